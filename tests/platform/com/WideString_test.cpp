/*
 * Checks bare BSTRs, which their holder must free, and WideString, which owns one and can give it
 * up or take one over. Lengths count UTF-16 units, not characters or UTF-8 bytes.
 */
#include "WideString.h"

#include <gtest/gtest.h>

using namespace sba;

TEST(WideString, BstrHoldsLengthAndTextAndRoundTrips) {
    const std::string texts[] = {"", "\xC3\x84", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", std::string("a\0b", 3)};
    // The last character but one lies above U+FFFF and takes two units; the null inside "a\0b"
    // counts like any other.
    const uint32_t units[] = {0, 1, 1, 2, 3};
    for (size_t i = 0; i < std::size(texts); ++i) {
        BSTR b = BstrFromUtf8(texts[i]);
        EXPECT_EQ(SysStringLen(b), units[i]);
        EXPECT_EQ(SysStringByteLen(b), units[i] * 2);
        if (b) {
            EXPECT_EQ(b[units[i]], u'\0');
        }
        EXPECT_EQ(BstrToUtf8(b), texts[i]);
        SysFreeString(b);
    }
    EXPECT_EQ(BstrFromUtf8(""), nullptr);  // null is the empty text
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(BstrToUtf8(nullptr), "");
    SysFreeString(nullptr);
}

TEST(WideString, OwnedTextCopiesAndHandsOver) {
    WideString a("K\xC3\xA4se");
    WideString b = a;
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.Length(), 4u);
    // Detach hands the BSTR over and leaves b empty. Adopt then makes c its owner, so out needs no
    // SysFreeString.
    BSTR out = b.Detach();
    EXPECT_TRUE(b.IsEmpty());
    WideString c = WideString::Adopt(out);
    EXPECT_EQ(c.ToUtf8(), "K\xC3\xA4se");
    *c.PutOut() = SysAllocString(u"xy");
    EXPECT_EQ(c.ToUtf8(), "xy");
    BSTR z = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(SysStringLen(z), 3u);
    EXPECT_EQ(z[0], u'\0');
    SysFreeString(z);
}
