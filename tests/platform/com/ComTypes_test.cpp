/*
 * Checks the conversion of GUIDs to and from text and the text form of standard interface ids and
 * result codes. Parsing has a throwing form, StringToGUID, and a form that reports failure by its
 * return value, TryStringToGUID. Both are given the same malformed inputs.
 */
#include "ComTypes.h"

#include <gtest/gtest.h>

#include "SysUtils.h"

using namespace sba;

TEST(ComTypes, GuidTextRoundTripsUpperCaseAndReadsAnyCase) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"{00000000-0000-0000-C000-000000000046}", "{00000000-0000-0000-C000-000000000046}"},
        {"{00020400-0000-0000-c000-000000000046}", "{00020400-0000-0000-C000-000000000046}"},
        {"{a1b2c3d4-e5f6-0718-293a-4b5c6d7e8f90}", "{A1B2C3D4-E5F6-0718-293A-4B5C6D7E8F90}"},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
    };
    for (const Case& c : cases) {
        // Lower-case digits are accepted, but the output is upper case, so the expected text can
        // differ from the input. Parsing that output again must give the same GUID.
        GUID g = StringToGUID(c.in);
        EXPECT_EQ(GUIDToString(g), c.out) << c.in;
        EXPECT_EQ(StringToGUID(GUIDToString(g)), g) << c.in;
    }
    GUID g = StringToGUID("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    // The first three groups are read as whole numbers, while the last two fill Data4 byte by byte
    // in text order, from 0x01 to 0xEF.
    EXPECT_EQ(g.Data1, 0x01234567u);
    EXPECT_EQ(g.Data2, 0x89ABu);
    EXPECT_EQ(g.Data3, 0xCDEFu);
    EXPECT_EQ(g.Data4[0], 0x01);
    EXPECT_EQ(g.Data4[7], 0xEF);
}

TEST(ComTypes, MalformedGuidTextIsRefused) {
    const char* bad[] = {
        "",
        "00000000-0000-0000-C000-000000000046",    // no braces
        "{00000000-0000-0000-C000-000000000046",   // missing closing brace
        "00000000-0000-0000-C000-000000000046}",   // missing opening brace
        "{00000000-0000-0000-C000-00000000004G}",  // bad digit
        "{0000000-00000-0000-C000-000000000046}",  // dash misplaced
        "{00000000-0000-0000-C000-0000000000460}", // too long
        "{00000000 0000-0000-C000-000000000046}",
        "{+0000000-0000-0000-C000-000000000046}",
    };
    for (const char* text : bad) {
        // Starts from a known id, so a parser that stores some fields before it finds the bad
        // character would be caught.
        GUID g = IID_IDispatch;
        EXPECT_FALSE(TryStringToGUID(text, g)) << text;
        EXPECT_EQ(g, IID_IDispatch) << "out value untouched for " << text;
        EXPECT_THROW(StringToGUID(text), EConvertError) << text;
    }
}

TEST(ComTypes, StandardIdsAndCodes) {
    EXPECT_EQ(GUIDToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(GUIDToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(GUIDToString(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
    EXPECT_EQ(HResultToText(E_UNEXPECTED), "0x8000FFFF");
    EXPECT_EQ(HResultToText(E_INVALIDARG), "0x80070057");
    EXPECT_EQ(HResultToText(S_FALSE), "0x00000001");
    EXPECT_EQ(HResultToText(DISP_E_BADINDEX), "0x8002000B");
    EXPECT_EQ(HResultToText(RPC_E_WRONG_THREAD), "0x8001010E");
    // S_FALSE is 1, and success is decided by the sign of the code, so it counts as success
    // although it isn't S_OK.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
}
