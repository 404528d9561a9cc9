/*
 * Tests the OleVariant wrapper and the VARIANT functions under it: copying, type conversion, type
 * names and exchange with the runtime Variant. Reference counts on small test objects show whether
 * copies and clears of interface values are balanced. Conversions are checked in a table that
 * gives the target type, the result code and the resulting text.
 */
#include "OleVariant.h"

#include <gtest/gtest.h>

#include "ComObject.h"
#include "SafeCall.h"
#include "TestDispatch.h"
#include "WideString.h"

using namespace sba;

namespace {

struct IPing : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{0E6C1A50-3B1F-4C2A-9F7D-5A1B2C3D4E5F}");
    using InterfaceBase = IUnknown;
    virtual HRESULT Ping() = 0;
};

class TPing : public TComImplements<TComObject, IPing> {
public:
    HRESULT Ping() override { return S_OK; }
};

}  // namespace

TEST(OleVariant, CopiedTextIsIndependentAndCopiedInterfaceIsCounted) {
    OleVariant text(std::string("abc"));
    OleVariant copy = text;
    ASSERT_EQ(copy.Type(), VT_BSTR);
    // Each variant needs a string buffer of its own. With a shared one, the write below would
    // change both, and both would free it.
    EXPECT_NE(copy.Raw().bstrVal, text.Raw().bstrVal);
    copy.Ptr()->bstrVal[0] = u'X';
    EXPECT_EQ(text.AsString(), "abc");
    EXPECT_EQ(copy.AsString(), "Xbc");

    TComPtr<TPing> ping = NewComObject<TPing>();
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_UNKNOWN;
        // Detach hands the new reference to the raw variant without releasing it, so the later
        // VariantClear is what gives it back.
        v.punkVal = ping.As<IUnknown>().Detach();
        EXPECT_EQ(ping->RefCount(), 2u);
        VARIANT w;
        VariantInit(&w);
        EXPECT_EQ(VariantCopy(&w, &v), S_OK);
        // ping, v and w hold one reference each. Clearing w and v brings the count back to 1.
        EXPECT_EQ(ping->RefCount(), 3u);
        VariantClear(&w);
        VariantClear(&v);
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    EXPECT_EQ(ping->RefCount(), 1u);

    TComPtr<test::TTestDisp> disp = NewComObject<test::TTestDisp>();
    {
        OleVariant d(static_cast<IDispatch*>(disp.Get()));
        EXPECT_EQ(d.Type(), VT_DISPATCH);
        OleVariant copy = d;
        // disp, d and copy each hold a reference to the same object, so copying an interface value
        // adds a count and not a second object.
        EXPECT_EQ(disp->RefCount(), 3u);
        EXPECT_EQ(copy.Raw().pdispVal, d.Raw().pdispVal);
    }
    EXPECT_EQ(disp->RefCount(), 1u);
}

TEST(OleVariant, CurrencyHoldsTimesTenThousand) {
    OleVariant c = OleVariant(1.5).As(VT_CY);
    // Currency is a 64-bit integer scaled by 10000, so 1.5 is stored as 15000, and -100000000
    // reads back as -10000.
    EXPECT_EQ(c.Raw().cyVal.int64, 15000);
    EXPECT_EQ(OleVariant(CY{-100000000}).AsDouble(), -10000.0);
    EXPECT_EQ(OleVariant(CY{15000}).AsString(), "1.5");
}

TEST(OleVariant, ChangeTypeTable) {
    struct Case {
        OleVariant from;
        VARTYPE to;
        HRESULT hr;
        std::string text;  // the result as text
    };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Spaces
    // around a number are accepted, but a comma isn't a decimal point. True becomes -1 as a
    // number, Empty converts to 0 or to an empty text, and Null is refused.
    const Case cases[] = {
        {OleVariant("abc"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {OleVariant(1e10), VT_I4, DISP_E_OVERFLOW, ""},
        {OleVariant(-1e10), VT_I4, DISP_E_OVERFLOW, ""},
        {OleVariant(2.5), VT_I4, S_OK, "2"},
        {OleVariant(3.5), VT_I4, S_OK, "4"},
        {OleVariant(-2.5), VT_I4, S_OK, "-2"},
        {OleVariant("12.75"), VT_R8, S_OK, "12.75"},
        {OleVariant(" 42 "), VT_I4, S_OK, "42"},
        {OleVariant("1,5"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {OleVariant(0.1), VT_BSTR, S_OK, "0.1"},
        {OleVariant(int32_t(-7)), VT_R8, S_OK, "-7"},
        {OleVariant(true), VT_I4, S_OK, "-1"},
        {OleVariant(true), VT_BSTR, S_OK, "True"},
        {OleVariant(int32_t(0)), VT_BOOL, S_OK, "False"},
        {OleVariant(int32_t(5)), VT_BOOL, S_OK, "True"},
        {OleVariant("false"), VT_BOOL, S_OK, "False"},
        {OleVariant(), VT_I4, S_OK, "0"},
        {OleVariant(), VT_BSTR, S_OK, ""},
        {OleVariant::Null(), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {OleVariant(int32_t(40000)), VT_I2, DISP_E_OVERFLOW, ""},
    };
    for (const Case& c : cases) {
        // Starts as 99, so a failed conversion can be seen to leave the target alone.
        OleVariant out(int32_t(99));
        HRESULT hr = VariantChangeType(out.Ptr(), &c.from.Raw(), 0, c.to);
        EXPECT_EQ(hr, c.hr) << c.from.AsString() << " to " << c.to;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(out.Type(), c.to);
            EXPECT_EQ(out.AsString(), c.text);
        } else {
            EXPECT_EQ(out.AsInt(), 99) << "the target is unchanged on failure";
        }
    }
    // In place.
    OleVariant v("17");
    // Source and target are the same variant, so the old string must be read before its place is
    // taken by the number.
    EXPECT_EQ(VariantChangeType(v.Ptr(), v.Ptr(), 0, VT_I4), S_OK);
    EXPECT_EQ(v.Type(), VT_I4);
    EXPECT_EQ(v.Raw().lVal, 17);
    // Through a reference.
    int32_t target = 12;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    // Wrapping a reference keeps it a reference. Only the conversion below follows it to target
    // and gets the text "12".
    EXPECT_EQ(OleVariant(ref).Type(), VT_BYREF | VT_I4);
    OleVariant asText;
    EXPECT_EQ(VariantChangeType(asText.Ptr(), &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(asText.AsString(), "12");
    // The wrapper's accessors turn a failed conversion into an exception, where VariantChangeType
    // returns a code.
    EXPECT_THROW(OleVariant("abc").AsDouble(), EOleSysError);
}

TEST(OleVariant, TypeNames) {
    struct Case {
        VARTYPE vt;
        const char* name;
    };
    const Case cases[] = {
        {VT_EMPTY, "Empty"},     {VT_NULL, "Null"},         {VT_I2, "Smallint"},  {VT_I4, "Integer"},
        {VT_R8, "Double"},       {VT_CY, "Currency"},       {VT_DATE, "Date"},    {VT_BSTR, "OleStr"},
        {VT_DISPATCH, "Dispatch"}, {VT_BOOL, "Boolean"},    {VT_VARIANT, "Variant"}, {VT_UNKNOWN, "Unknown"},
        {VT_ARRAY | VT_BSTR, "Array OleStr"}, {VT_ARRAY | VT_VARIANT, "Array Variant"},
        {VT_ARRAY | VT_R8, "Array Double"},
    };
    for (const Case& c : cases) EXPECT_EQ(VarTypeAsText(c.vt), c.name);
}

TEST(OleVariant, RuntimeVariantRoundTrip) {
    const Variant values[] = {Variant(), Variant::Null(), Variant(true), Variant(int32_t(-5)), Variant(2.25),
                              Variant(std::string("\xE2\x82\xAC x")), Variant::FromDate(25569.5)};
    for (const Variant& value : values) {
        VARIANT v;
        VariantToOle(value, &v);
        Variant back = OleToVariant(v);
        // The type is compared as well as the value, because a value that came back equal under
        // another type would otherwise pass.
        EXPECT_EQ(back.Type(), value.Type());
        EXPECT_TRUE(back == value) << value.AsString();
        VariantClear(&v);
    }
    VARIANT big;
    // 2 to the power of 40 doesn't fit in 32 bits, so it is passed as a double, which holds whole
    // numbers of this size exactly.
    VariantToOle(Variant(int64_t(1) << 40), &big);
    EXPECT_EQ(big.vt, VT_R8);
    EXPECT_EQ(OleToVariant(OleVariant(CY{15000}).Raw()).AsDouble(), 1.5);
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1);
    OleVariant arr = OleVariant::FromArray(array);
    // Arrays have no counterpart in this conversion and are refused with an exception. arr still
    // holds the array afterwards.
    EXPECT_THROW(OleToVariant(arr.Raw()), EConvertError);
}
