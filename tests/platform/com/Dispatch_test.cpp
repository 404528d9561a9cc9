/*
 * Drives the IDispatch side of the test object TTestDisp: its method table, name lookup, argument
 * conversion and error reporting. TArgs builds the argument block, Call runs Invoke, and TCall
 * receives the result, exception texts and argument error index. The fixture supplies a new object
 * for each test and reaches it both directly, to look at its state, and through IDispatch, as an
 * automation caller would.
 */
#include "Dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "OleVariant.h"
#include "TestDispatch.h"

using namespace sba;
using namespace sba::test;

namespace {

// Arguments given first-first, passed last-first as the caller does.
struct TArgs {
    std::vector<VARIANT> vars;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    explicit TArgs(std::vector<OleVariant> args, bool put = false) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            vars.push_back(VARIANT{});
            // Moves the value into the new slot, so the destructor below becomes responsible for
            // clearing it.
            it->DetachTo(&vars.back());
        }
        // Taken only after the loop, because push_back can move the vector's storage and leave an
        // earlier pointer dangling.
        params.rgvarg = vars.data();
        params.cArgs = static_cast<uint32_t>(vars.size());
        if (put) {
            // A property put passes its new value as a named argument with the id
            // DISPID_PROPERTYPUT, so the block has to carry that one name.
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
    }
    ~TArgs() {
        for (VARIANT& v : vars) VariantClear(&v);
    }
};

struct TCall {
    HRESULT hr;
    OleVariant result;
    EXCEPINFO excep{};
    // 99 is no valid index in these calls, so finding it afterwards shows that Invoke blamed no
    // argument.
    uint32_t argErr = 99;
    // The caller owns the strings in EXCEPINFO. The struct starts zeroed, so after a call without
    // an exception these calls get null, which SysFreeString accepts.
    ~TCall() {
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
    }
};

void Call(IDispatch* d, DISPID id, uint16_t flags, DISPPARAMS* params, TCall& out) {
    out.hr = d->Invoke(id, GUID_NULL, 0, flags, params, out.result.PutOut(), &out.excep, &out.argErr);
}

class DispatchTest : public ::testing::Test {
protected:
    // The fixture itself holds two references, obj and disp, and the reference count checked
    // further down includes both.
    TComPtr<TTestDisp> obj = NewComObject<TTestDisp>();
    TComPtr<IDispatch> disp = obj.As<IDispatch>();
};

}  // namespace

TEST_F(DispatchTest, TableFollowsTheDefinition) {
    // The null pointer carries only the interface type. No object is needed to get the table.
    const TInterfaceInfo& info = DispInfoOf(static_cast<ITestDisp*>(nullptr));
    EXPECT_EQ(info.name, "ITestDisp");
    EXPECT_EQ(info.help, "Test dispatch interface");
    ASSERT_EQ(info.methods.size(), 10u);
    const TMethodInfo& repeat = info.methods[0];
    EXPECT_EQ(repeat.dispid, 1);
    EXPECT_EQ(repeat.kind, TInvokeKind::Method);
    EXPECT_EQ(repeat.help, "Repeats a text");
    ASSERT_EQ(repeat.params.size(), 3u);
    EXPECT_EQ(repeat.params[0].name, "Text");
    EXPECT_EQ(repeat.params[0].vt, VT_BSTR);
    EXPECT_EQ(repeat.params[0].flags, PARAMFLAG_FIN);
    EXPECT_EQ(repeat.params[1].vt, VT_I4);
    EXPECT_EQ(repeat.params[2].flags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    // The return value is listed as a third parameter but isn't an argument the caller passes, so
    // 3 parameters give 2 arguments.
    EXPECT_EQ(repeat.ArgCount(), 2u);
    EXPECT_EQ(info.methods[2].kind, TInvokeKind::PropertyPut);
    EXPECT_EQ(info.methods[3].params[2].vt, VT_HRESULT);
    EXPECT_EQ(info.methods[3].params[0].flags, PARAMFLAG_FOUT);
    EXPECT_EQ(info.methods[6].params[0].vt, VT_BOOL);
    EXPECT_EQ(info.methods[7].params[0].vt, VT_VARIANT);
    EXPECT_EQ(info.methods[8].params[0].vt, VT_DISPATCH);
    EXPECT_EQ(info.methods[9].kind, TInvokeKind::PropertyPutRef);
    // The object answers its interface, IDispatch and IUnknown as one.
    EXPECT_TRUE(SameComObject(disp.Get(), obj.As<ITestDisp>().Get()));
}

TEST_F(DispatchTest, NamesIgnoreCase) {
    struct Case {
        std::u16string member;
        std::u16string param;
        HRESULT hr;
        DISPID id;
        DISPID paramId;
    };
    const Case cases[] = {
        {u"Repeat", u"count", S_OK, 1, 1},
        {u"REPEAT", u"TEXT", S_OK, 1, 0},
        {u"level", u"", S_OK, 2, 0},
        {u"nope", u"", MakeHResult(0x80020006u), DISPID_UNKNOWN, 0},
        {u"Repeat", u"Times", DISP_E_UNKNOWNNAME, 1, DISPID_UNKNOWN},
    };
    for (const Case& c : cases) {
        // GetIDsOfNames takes pointers to writable characters, so the const table strings are
        // copied first.
        std::u16string m = c.member, p = c.param;
        OLECHAR* names[2] = {m.data(), p.data()};
        // Starts with 7, an id no row expects, so a slot left unwritten would show up.
        DISPID ids[2] = {7, 7};
        // An empty param asks for the member name alone. The paramId of such a row isn't checked.
        const uint32_t n = c.param.empty() ? 1 : 2;
        EXPECT_EQ(disp->GetIDsOfNames(GUID_NULL, names, n, 0, ids), c.hr);
        EXPECT_EQ(ids[0], c.id);
        if (n == 2) {
            EXPECT_EQ(ids[1], c.paramId);
        }
    }
}

TEST_F(DispatchTest, InvokeConvertsArgumentsAndGivesRetval) {
    {
        TArgs args({OleVariant("ab"), OleVariant("3")});  // a number given as text is converted
        TCall call;
        Call(disp.Get(), 1, DISPATCH_METHOD, &args.params, call);
        ASSERT_EQ(call.hr, S_OK);
        EXPECT_EQ(call.result.Type(), VT_BSTR);
        EXPECT_EQ(call.result.AsString(), "ababab");
    }
    {
        TArgs put({OleVariant(int32_t(7))}, true);
        TCall call;
        Call(disp.Get(), 2, DISPATCH_PROPERTYPUT, &put.params, call);
        EXPECT_EQ(call.hr, S_OK);
        EXPECT_EQ(obj->level, 7);
        TArgs none({});
        TCall get;
        // Passes both flags, as callers do when their syntax can't tell a method call from a
        // property read. The getter must still be found.
        Call(disp.Get(), 2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none.params, get);
        EXPECT_EQ(get.hr, S_OK);
        EXPECT_EQ(get.result.Type(), VT_I4);
        EXPECT_EQ(get.result.AsInt(), 7);
    }
    {
        // Out longs by reference; an HRESULT retval comes back as VT_I4.
        int32_t low = 1, high = 2;
        VARIANT vars[2];
        // Arguments are stored last first, so the method's first argument, low, belongs in vars[1]
        // and high in vars[0].
        vars[1].vt = VT_BYREF | VT_I4, vars[1].plVal = &low;
        vars[0].vt = VT_BYREF | VT_I4, vars[0].plVal = &high;
        DISPPARAMS params{vars, nullptr, 2, 0};
        TCall call;
        Call(disp.Get(), 3, DISPATCH_METHOD, &params, call);
        ASSERT_EQ(call.hr, S_OK);
        EXPECT_EQ(low, -3);
        EXPECT_EQ(high, 9);
        EXPECT_EQ(call.result.Type(), VT_I4);
        EXPECT_EQ(call.result.AsInt(), E_INVALIDARG);
        // An out number the method does not write stays as it was; a VARIANT reference also works.
        int32_t kept = 41;
        VARIANT ref;
        ref.vt = VT_BYREF | VT_I4, ref.plVal = &kept;
        DISPPARAMS one{&ref, nullptr, 1, 0};
        TCall untouched;
        Call(disp.Get(), 5, DISPATCH_METHOD, &one, untouched);
        EXPECT_EQ(untouched.hr, S_OK);
        EXPECT_EQ(kept, 41);
        OleVariant holder(int32_t(5));
        VARIANT byVariant;
        byVariant.vt = VT_BYREF | VT_VARIANT, byVariant.pvarVal = holder.Ptr();
        // Only the first argument is replaced. params still points at vars, so the second call
        // writes -3 into the variant inside holder, while high is still passed as a plain long
        // reference.
        vars[1] = byVariant;
        Call(disp.Get(), 3, DISPATCH_METHOD, &params, call);
        EXPECT_EQ(holder.AsInt(), -3);
    }
    {
        TArgs none({});
        TCall on;
        Call(disp.Get(), 6, DISPATCH_METHOD, &none.params, on);
        EXPECT_EQ(on.result.Type(), VT_BOOL);
        // Automation's true is -1, not 1, so the raw field is compared with VARIANT_TRUE.
        EXPECT_EQ(on.result.Raw().boolVal, VARIANT_TRUE);
        TCall self;
        Call(disp.Get(), 8, DISPATCH_METHOD, &none.params, self);
        EXPECT_EQ(self.result.Type(), VT_DISPATCH);
        // The count is obj, disp and the interface pointer held in self.result, 1 + 1 + 1 = 3.
        EXPECT_EQ(obj->RefCount(), 3u);
    }
    {
        SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 1, 3);
        for (int32_t i = 1; i <= 3; ++i) {
            // The cells are 0.5, 1.0 and 1.5, which add up to the 3.0 expected below.
            double d = i * 0.5;
            SafeArrayPutElement(a, &i, &d);
        }
        TArgs args({OleVariant::FromArray(a)});
        TCall sum;
        Call(disp.Get(), 7, DISPATCH_METHOD, &args.params, sum);
        EXPECT_EQ(sum.hr, S_OK);
        EXPECT_EQ(sum.result.AsDouble(), 3.0);
    }
    {
        TArgs ref({OleVariant(static_cast<IDispatch*>(disp.Get()))}, true);
        TCall call;
        Call(disp.Get(), 9, DISPATCH_PROPERTYPUTREF, &ref.params, call);
        EXPECT_EQ(call.hr, S_OK);
        EXPECT_EQ(obj->peer, disp);
        // peer refers to the object itself here. Clearing it keeps a self-reference from holding
        // the object alive, and lets the next put prove that it sets peer again.
        obj->peer = nullptr;
        TCall asPut;  // the same property written with a plain put
        Call(disp.Get(), 9, DISPATCH_PROPERTYPUT, &ref.params, asPut);
        EXPECT_EQ(asPut.hr, S_OK);
        EXPECT_EQ(obj->peer, disp);
        obj->peer = nullptr;
    }
    {
        // A reference argument without its storage is refused, not followed.
        VARIANT vars[2];
        vars[1].vt = VT_BYREF | VT_I4, vars[1].plVal = nullptr;
        vars[0].vt = VT_BYREF | VT_I4, vars[0].plVal = nullptr;
        DISPPARAMS params{vars, nullptr, 2, 0};
        TCall call;
        Call(disp.Get(), 3, DISPATCH_METHOD, &params, call);
        EXPECT_EQ(call.hr, DISP_E_TYPEMISMATCH);
        // The index counts within the reversed array, so 1 is the method's first argument. Both
        // references are null, and the first in method order is the one reported.
        EXPECT_EQ(call.argErr, 1u);
        VARIANT nullRef;
        nullRef.vt = VT_BYREF | VT_DISPATCH, nullRef.ppdispVal = nullptr;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put{&nullRef, &named, 1, 1};
        Call(disp.Get(), 9, DISPATCH_PROPERTYPUTREF, &put, call);
        // For an object property, a null reference is accepted and leaves peer empty, unlike the
        // number references above.
        EXPECT_EQ(call.hr, S_OK);
        EXPECT_FALSE(obj->peer);
    }
}

TEST_F(DispatchTest, InvokeErrors) {
    struct Case {
        DISPID id;
        uint16_t flags;
        std::vector<OleVariant> args;
        HRESULT hr;
        uint32_t argErr;
    };
    std::vector<Case> cases;
    // Each row gives a member, call flags, arguments, the expected code and the expected argument
    // index, where 99 means the index stays untouched.
    cases.push_back({99, DISPATCH_METHOD, {}, MakeHResult(0x80020003u), 99});
    cases.push_back({1, DISPATCH_METHOD, {OleVariant("ab")}, MakeHResult(0x8002000Eu), 99});
    cases.push_back({1, DISPATCH_METHOD, {OleVariant("a"), OleVariant("b"), OleVariant("c")}, DISP_E_BADPARAMCOUNT, 99});
    // "x" is the second argument but sits at index 0 of the reversed array, so the error index is
    // 0.
    cases.push_back({1, DISPATCH_METHOD, {OleVariant("ab"), OleVariant("x")}, DISP_E_TYPEMISMATCH, 0});
    // 1e12 is a valid number but lies above the 32-bit limit of 2147483647, so the code is
    // overflow and not type mismatch.
    cases.push_back({1, DISPATCH_METHOD, {OleVariant("ab"), OleVariant(1e12)}, DISP_E_OVERFLOW, 0});
    // Repeat exists but isn't a property, so the flags have to match the kind of member as well as
    // its id.
    cases.push_back({1, DISPATCH_PROPERTYPUT, {OleVariant("ab"), OleVariant(int32_t(1))}, DISP_E_MEMBERNOTFOUND, 99});
    cases.push_back({9, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 99});
    // The failure comes from the method itself, not from argument conversion, so it is reported as
    // an exception and no argument is blamed.
    cases.push_back({7, DISPATCH_METHOD, {OleVariant(int32_t(3))}, DISP_E_EXCEPTION, 99});
    for (Case& c : cases) {
        // The arguments are moved out of the row, so only its codes and id may be used after this.
        TArgs args(std::move(c.args));
        TCall call;
        Call(disp.Get(), c.id, c.flags, &args.params, call);
        EXPECT_EQ(call.hr, c.hr) << "dispid " << c.id;
        EXPECT_EQ(call.argErr, c.argErr) << "dispid " << c.id;
        EXPECT_EQ(call.result.Type(), VT_EMPTY);
    }
    // Named arguments only for a property put.
    TArgs named({OleVariant("ab"), OleVariant(int32_t(1))}, true);
    TCall call;
    Call(disp.Get(), 1, DISPATCH_METHOD, &named.params, call);
    EXPECT_EQ(call.hr, DISP_E_NONAMEDARGS);
}

TEST_F(DispatchTest, FailingMethodGivesExceptionWithItsTexts) {
    TArgs args({OleVariant("Missing graph definition file x.def")});
    TCall call;
    Call(disp.Get(), 4, DISPATCH_METHOD, &args.params, call);
    EXPECT_EQ(call.hr, MakeHResult(0x80020009u));
    // Invoke returns the general exception code, while the method's own failure code travels in
    // scode beside the texts.
    EXPECT_EQ(call.excep.scode, E_UNEXPECTED);
    EXPECT_EQ(BstrToUtf8(call.excep.bstrDescription), "Missing graph definition file x.def");
    EXPECT_EQ(BstrToUtf8(call.excep.bstrSource), "Test.TestDisp");
    // Invoke has already taken the error info to fill excep, so none is left for a later call to
    // pick up by mistake.
    EXPECT_FALSE(TakeErrorInfoTexts().present);

    // Through the interface, the same failure is the method's HRESULT with the error info.
    WideString text("Count");
    // A junk address that must never be freed or read. The failing call has to replace it with
    // null.
    BSTR joined = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(obj->Repeat(text.Get(), -1, &joined), E_UNEXPECTED);
    EXPECT_EQ(joined, nullptr);
    EXPECT_EQ(TakeErrorInfoTexts().description, "Count below zero");
}
