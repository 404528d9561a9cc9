/*
 * Follows an error across a COM boundary and back. SafeCall runs a body and turns whatever it
 * throws into an HRESULT plus error info kept for the thread; SafeCallCheck turns that HRESULT
 * back into an EOleException with the same text. The error info outlives the call that set it and
 * reading it clears it, so the tests take it out where a leftover could reach a later check. Out
 * pointers given after the body are emptied before it runs and released again if it throws.
 */
#include "SafeCall.h"

#include <gtest/gtest.h>

#include "ComObject.h"
#include "OleVariant.h"
#include "WideString.h"

using namespace sba;

namespace {

constexpr IID kIID = MakeGUID("{3D2B4C10-77A1-4E3C-8B5A-0F1E2D3C4B5A}");
constexpr const char* kProgID = "Test.Thing";

struct IThing : IUnknown {
    static constexpr IID InterfaceID = kIID;
    using InterfaceBase = IUnknown;
    virtual HRESULT Ping() = 0;
};

class TThing : public TComImplements<TComObject, IThing> {
public:
    HRESULT Ping() override { return S_OK; }
};

}  // namespace

TEST(SafeCall, RaisedMessageBecomesUnexpectedWithErrorInfo) {
    HRESULT hr = SafeCall(kProgID, kIID, [] { throw Exception("Missing graph definition file x.def"); });
    EXPECT_EQ(hr, MakeHResult(0x8000FFFFu));
    TErrorInfoTexts info = TakeErrorInfoTexts();
    ASSERT_TRUE(info.present);
    EXPECT_EQ(info.description, "Missing graph definition file x.def");
    EXPECT_EQ(info.source, kProgID);
    EXPECT_EQ(info.guid, kIID);
    EXPECT_FALSE(TakeErrorInfoTexts().present) << "GetErrorInfo clears it";

    // OleCheck raises with a code of its own, so the caller gets E_INVALIDARG (0x80070057) and not
    // the general E_UNEXPECTED (0x8000FFFF) that a plain message gives.
    EXPECT_EQ(SafeCall(kProgID, kIID, [] { OleCheck(E_INVALIDARG); }), MakeHResult(0x80070057u));
    EXPECT_EQ(SafeCall(kProgID, kIID, [] { throw std::runtime_error("std"); }), E_UNEXPECTED);
    EXPECT_EQ(TakeErrorInfoTexts().description, "std");
    // Even a thrown int must end here as an HRESULT, since no C++ exception may cross the COM
    // boundary.
    EXPECT_EQ(SafeCall(kProgID, kIID, [] { throw 5; }), E_UNEXPECTED);
    // A non-failing code in an EOleSysError still reports failure.
    EXPECT_EQ(SafeCall(kProgID, kIID, [] { throw EOleSysError("odd", S_FALSE); }), E_UNEXPECTED);
    TakeErrorInfoTexts();
}

TEST(SafeCall, OutValuesClearedOnEntryAndFreedOnException) {
    TComPtr<TThing> thing = NewComObject<TThing>();
    int32_t number = 41;
    HRESULT hrOut = S_FALSE;
    BSTR text = reinterpret_cast<BSTR>(0x1);  // garbage on entry: never freed
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = reinterpret_cast<BSTR>(0x1);
    IThing* iface = reinterpret_cast<IThing*>(0x1);
    HRESULT hr = SafeCall(
        kProgID, kIID,
        [&] {
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(v.vt, VT_EMPTY);
            EXPECT_EQ(iface, nullptr);
            // Plain numbers and HRESULTs are not cleared: they own nothing, and they keep their
            // entry values of 41 and S_FALSE.
            EXPECT_EQ(number, 41);
            EXPECT_EQ(hrOut, S_FALSE);
            text = BstrFromUtf8("partial");
            OleVariant("half").DetachTo(&v);
            iface = thing.As<IThing>().Detach();
            throw Exception("failed late");
        },
        &text, &v, &iface, &number, &hrOut);
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(iface, nullptr);
    // Detach left one extra reference in iface. The count is back at 1, the one held by thing,
    // only because SafeCall released the other.
    EXPECT_EQ(thing->RefCount(), 1u) << "the out interface was released";
    EXPECT_EQ(number, 41);
    TakeErrorInfoTexts();

    // Success keeps the out values; a plain-HRESULT body gives its own result.
    hr = SafeCall(kProgID, kIID, [&] { text = BstrFromUtf8("ok"); return S_FALSE; }, &text);
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(BstrToUtf8(text), "ok");
    // After a success the out text belongs to the caller, who frees it.
    SysFreeString(text);
    EXPECT_EQ(SafeCall(kProgID, kIID, [] { return E_FAIL; }), E_FAIL);
}

TEST(SafeCall, CallerSideRaisesWithTheErrorInfoText) {
    HRESULT hr = SafeCall(kProgID, kIID, [] { throw Exception("Session path is null"); });
    try {
        SafeCallCheck(hr);
        FAIL() << "no exception";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ErrorCode(), E_UNEXPECTED);
        EXPECT_EQ(e.Message(), "Session path is null");
        EXPECT_EQ(e.Source(), kProgID);
    }
    try {
        // The first check used up the error info, so this one has no text to take and falls back
        // to the general text for the code.
        SafeCallCheck(E_NOTIMPL);
        FAIL() << "no exception";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), OleErrorText(E_NOTIMPL));
    }
    EXPECT_NO_THROW(SafeCallCheck(S_FALSE));
    EXPECT_EQ(OleErrorText(MakeHResult(0x80041234u)), "OLE error 80041234");
}
