/*
 * Serves the name lookup and the invoke of a dispatch interface from its method table. A lookup
 * turns member and parameter names into ids. An invoke picks the table entry by dispid and call
 * flags, checks the shape of the arguments and runs the entry's thunk, which converts the
 * arguments, calls the C++ method and stores out values through the helpers in detail. A failure
 * before the method is entered goes back under its own code; a failure of the method becomes
 * DISP_E_EXCEPTION, with its details in EXCEPINFO.
 */
#include "Dispatch.h"

#include "SafeCall.h"
#include "SysUtils.h"
#include "Utf16.h"
#include "WideString.h"

namespace sba {

size_t TMethodInfo::ArgCount() const {
    size_t n = params.size();
    // A RetVal is left out only in last place: for (a, b, sum) with sum as RetVal the count is 2,
    // which is the cArgs a caller must pass.
    if (n && (params.back().flags & PARAMFLAG_FRETVAL)) --n;
    return n;
}

namespace detail {

const VARIANT* DispArgument(const TMethodInfo& method, DISPPARAMS* params, size_t i) {
    const size_t n = method.ArgCount();
    // The RetVal parameter has index n and so gives null too. With n = 3, parameter 0 is found at
    // rgvarg[2].
    if (i >= n || !params || params->cArgs != n || !params->rgvarg) return nullptr;
    // Last-first; for a property put the value (the last parameter) is the named argument at 0.
    return &params->rgvarg[n - 1 - i];
}

void DispStoreReference(VARIANT* arg, VARIANT& value) {
    if (arg->vt == (VT_BYREF | VT_VARIANT)) {
        // The caller's VARIANT may hold a string or an interface, which would leak if it were
        // overwritten without this.
        VariantClear(arg->pvarVal);
        *arg->pvarVal = std::exchange(value, VARIANT{});
        return;
    }
    // arg is VT_BYREF | value.vt (checked when the argument was loaded).
    switch (value.vt) {
    case VT_I2: *arg->piVal = value.iVal; break;
    case VT_I4: *arg->plVal = value.lVal; break;
    case VT_R8: *arg->pdblVal = value.dblVal; break;
    case VT_CY: *arg->pcyVal = value.cyVal; break;
    case VT_BOOL: *arg->pboolVal = value.boolVal; break;
    // The string pointer moves to the caller's variable without a copy, so the old string is freed
    // first.
    case VT_BSTR:
        SysFreeString(*arg->pbstrVal);
        *arg->pbstrVal = value.bstrVal;
        break;
    // The reference that value holds passes to the caller's variable, hence a Release of the old
    // pointer but no AddRef of the new one.
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (*arg->ppunkVal) (*arg->ppunkVal)->Release();
        *arg->ppunkVal = value.punkVal;
        break;
    default: VariantClear(&value); return;
    }
    // Emptied without VariantClear, which would free the string or release the interface just
    // handed over.
    value = VARIANT{};
}

}  // namespace detail

namespace {

const TMethodInfo* FindMember(const TInterfaceInfo& info, DISPID dispid, uint16_t flags) {
    // Zero flags count as a method call, so they do not match a property get.
    if (flags == 0) flags = DISPATCH_METHOD;
    const uint16_t puts = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
    const TMethodInfo* otherPut = nullptr;
    for (const TMethodInfo& m : info.methods) {
        if (m.dispid != dispid) continue;
        const uint16_t kind = static_cast<uint16_t>(m.kind);
        if (flags & puts) {
            // An entry of the requested put kind wins wherever it stands in the table; the first
            // put of the other kind is only a fallback.
            if (flags & kind & puts) return &m;
            if ((kind & puts) && !otherPut) otherPut = &m;
        } else if (flags & kind & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
            return &m;
        }
    }
    // A put of an interface-valued property may come as put or as putref.
    return otherPut;
}

void FillExcepInfo(EXCEPINFO* excep, HRESULT hr) {
    *excep = EXCEPINFO{};
    // The method's own code is kept here because Invoke itself returns DISP_E_EXCEPTION. It is set
    // before the texts, so it survives if building one of them throws.
    excep->scode = hr;
    TErrorInfoTexts texts = TakeErrorInfoTexts();
    try {
        excep->bstrSource = BstrFromUtf8(texts.source);
        excep->bstrDescription = BstrFromUtf8(texts.present && !texts.description.empty() ? texts.description
                                                                                           : OleErrorText(hr));
    } catch (...) {
    }
}

}  // namespace

HRESULT DispatchGetIDsOfNames(const TInterfaceInfo& info, OLECHAR** names, uint32_t count, DISPID* dispids) noexcept {
    if (!dispids || (count && !names)) return E_POINTER;
    // Set before any lookup, so that a name that is not found stays marked on each later return.
    for (uint32_t k = 0; k < count; ++k) dispids[k] = DISPID_UNKNOWN;
    if (count == 0) return S_OK;
    try {
        auto nameAt = [&](uint32_t k) {
            std::u16string_view u;
            // A null name is looked up as empty text.
            if (names[k])
                for (size_t len = 0;; ++len)
                    if (!names[k][len]) {
                        u = std::u16string_view(names[k], len);
                        break;
                    }
            return Utf16ToUtf8(u);
        };
        const std::string member = nameAt(0);
        const TMethodInfo* found = nullptr;
        // The first entry with the name decides both the dispid and the parameter names that are
        // known, also when a get and a put share the name.
        for (const TMethodInfo& m : info.methods)
            if (SameText(std::string(m.name), member)) {
                found = &m;
                break;
            }
        if (!found) return DISP_E_UNKNOWNNAME;
        dispids[0] = found->dispid;
        HRESULT hr = S_OK;
        for (uint32_t k = 1; k < count; ++k) {
            const std::string param = nameAt(k);
            // A parameter's id is its index in declaration order: for (a, b), b gets 1.
            for (size_t i = 0; i < found->params.size(); ++i)
                if (SameText(std::string(found->params[i].name), param)) dispids[k] = static_cast<DISPID>(i);
            // The loop goes on after an unknown name, so the caller still gets the ids of the
            // parameters that exist.
            if (dispids[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT DispatchInvoke(const TInterfaceInfo& info, void* iface, DISPID dispid, uint16_t flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr) noexcept {
    // Whatever result held is overwritten, not freed.
    if (result) VariantInit(result);
    const TMethodInfo* m = FindMember(info, dispid, flags);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{};
    if (!params) params = &none;
    const bool put = (static_cast<uint16_t>(m->kind) & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    // The one named argument accepted is the value of a put. A put that passes its value unnamed
    // is accepted as well.
    if (params->cNamedArgs) {
        if (!put || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }
    if (params->cArgs != m->ArgCount()) return DISP_E_BADPARAMCOUNT;
    if (params->cArgs && !params->rgvarg) return E_POINTER;
    // The thunk sets this just before it enters the method, which separates argument errors from
    // errors of the method.
    bool called = false;
    HRESULT hr;
    try {
        hr = m->thunk(iface, *m, params, result, argErr, &called);
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        // For example, an argument that cannot be converted comes back as DISP_E_TYPEMISMATCH,
        // with its rgvarg index in argErr.
        if (!called) return hr;
        if (excepInfo) FillExcepInfo(excepInfo, hr);
        return DISP_E_EXCEPTION;
    }
    // Other success codes of the method, such as S_FALSE, end here as S_OK.
    return S_OK;
}

}  // namespace sba
