/*
 * Builds an interface that can be called directly or through IDispatch from one macro list, and an
 * object that implements it. Each method runs its body inside Guard, which turns an exception into
 * a failing HRESULT, so bodies report errors by throwing. Repeat and Fail also record the thread
 * they ran on, which lets a test see where a call was carried out.
 */
#pragma once
// A small dual interface and its object for the dispatch and apartment tests.
#include <atomic>
#include <string>
#include <thread>

#include "AutoObject.h"
#include "WideString.h"

namespace sba::test {

// A row holds the dispatch id, the kind of member, the C++ method, the name seen through
// IDispatch, a text and the parameters. Get_Level and Set_Level share id 0x2 and the name Level,
// so together they are one property and only the kind of call tells them apart. A change to a row
// needs the same change in TTestDisp's override.
#define SBA_ITESTDISP_METHODS(M)                                                                        \
    M(0x1, Method, Repeat, Repeat, "Repeats a text", (In, BSTR, Text), (In, int32_t, Count),           \
      (RetVal, BSTR*, Joined))                                                                          \
    M(0x2, PropertyGet, Get_Level, Level, "", (RetVal, int32_t*, Value))                                \
    M(0x2, PropertyPut, Set_Level, Level, "", (In, int32_t, Value))                                     \
    M(0x3, Method, GetRange, GetRange, "the ", (Out, int32_t*, Low), (Out, int32_t*, High),             \
      (RetValHr, HRESULT*, Result))                                                                     \
    M(0x4, Method, Fail, Fail, "", (In, BSTR, Message))                                                 \
    M(0x5, Method, Untouched, Untouched, "", (Out, int32_t*, Value))                                    \
    M(0x6, Method, IsOn, IsOn, "", (RetVal, VARIANT_BOOL*, On))                                         \
    M(0x7, Method, Sum, Sum, "", (In, VARIANT, Values), (RetVal, double*, Total))                       \
    M(0x8, Method, GetSelf, GetSelf, "", (RetVal, IDispatch**, Self))                                   \
    M(0x9, PropertyPutRef, Set_Peer, Peer, "", (In, IDispatch*, Value))
SBA_DISP_INTERFACE(ITestDisp, "{5B0F2E7A-1C44-4B0D-9E2E-7A61C9D04A11}", "Test dispatch interface",
                   SBA_ITESTDISP_METHODS)

class TTestDisp : public TAutoImplements<ITestDisp> {
public:
    TTestDisp() { SetProgID("Test.TestDisp"); }

    // The default id belongs to no thread, so a value still equal to it means that no recording
    // body has run.
    std::atomic<std::thread::id> lastThread{};
    int32_t level = 0;
    TComPtr<IDispatch> peer;

    // The text "ab" with a count of 2 gives "abab"; a count of 0 gives the empty text, which is a
    // null BSTR. Handing joined to Guard as well lets it empty the value when the call is refused.
    HRESULT Repeat(BSTR text, int32_t count, BSTR* joined) override {
        return Guard(ITestDisp::InterfaceID, [&] {
            lastThread = std::this_thread::get_id();
            if (count < 0) throw Exception("Count below zero");
            std::string s;
            for (int32_t i = 0; i < count; ++i) s += BstrToUtf8(text);
            *joined = BstrFromUtf8(s);
        }, joined);
    }
    HRESULT Get_Level(int32_t* value) override {
        return Guard(ITestDisp::InterfaceID, [&] { *value = level; });
    }
    HRESULT Set_Level(int32_t value) override {
        return Guard(ITestDisp::InterfaceID, [&] { level = value; });
    }
    // The call itself succeeds while result carries a failing code, so a caller must keep the
    // returned HRESULT apart from the one that is only data.
    HRESULT GetRange(int32_t* low, int32_t* high, HRESULT* result) override {
        return Guard(ITestDisp::InterfaceID, [&] {
            *low = -3;
            *high = 9;
            *result = E_INVALIDARG;
        });
    }
    HRESULT Fail(BSTR message) override {
        return Guard(ITestDisp::InterfaceID, [&] {
            lastThread = std::this_thread::get_id();
            throw Exception(BstrToUtf8(message));
        });
    }
    // The body never sees the pointer, so a direct caller's variable keeps the value it had.
    HRESULT Untouched(int32_t*) override { return Guard(ITestDisp::InterfaceID, [] {}); }
    HRESULT IsOn(VARIANT_BOOL* on) override {
        return Guard(ITestDisp::InterfaceID, [&] { *on = VARIANT_TRUE; });
    }
    HRESULT Sum(VARIANT values, double* total) override {
        return Guard(ITestDisp::InterfaceID, [&] {
            *total = 0;
            // The type must match exactly: an array of variants or of integers is refused, and so
            // is a single double.
            if (values.vt != (VT_ARRAY | VT_R8)) throw Exception("Values is not an array of doubles");
            // With these starting values the loop runs zero times for bounds that were not filled
            // in. An array that starts at another index than 0 works too, as the loop uses the
            // array's own bounds.
            int32_t lo = 0, hi = -1;
            SafeArrayGetLBound(values.parray, 1, &lo);
            SafeArrayGetUBound(values.parray, 1, &hi);
            for (int32_t i = lo; i <= hi; ++i) {
                double d = 0;
                OleCheck(SafeArrayGetElement(values.parray, &i, &d));
                *total += d;
            }
        });
    }
    HRESULT GetSelf(IDispatch** self) override {
        return Guard(ITestDisp::InterfaceID, [&] {
            *self = static_cast<ITestDisp*>(this);
            // The pointer handed out is a reference of its own, which the caller releases later.
            AddRef();
        }, self);
    }
    HRESULT Set_Peer(IDispatch* value) override {
        return Guard(ITestDisp::InterfaceID, [&] { peer = TComPtr<IDispatch>(value); });
    }
};

}  // namespace sba::test
