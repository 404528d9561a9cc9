// VARIANT lifetime, copies and the conversions between the scalar kinds.
#include <cmath>
#include <limits>
#include <string>

#include "OleAuto.h"
#include "Rounding.h"
#include "SysUtils.h"
#include "Utf16.h"

namespace sba {

namespace {

// The value a variant holds, with one level of BYREF resolved (a shallow view, owning nothing).
bool Deref(const VARIANT* src, VARIANT& view) {
    // Starts from an empty variant, so the members that are not set below hold no leftovers.
    view = VARIANT{};
    if (!(src->vt & VT_BYREF)) {
        view = *src;
        return true;
    }
    if (!src->byref) return false;
    const VARTYPE base = src->vt & ~VT_BYREF;
    // Must come before the switch: an array kind carries its element kind in the same word and
    // would match no case there.
    if (base & VT_ARRAY) {
        view.vt = base;
        view.parray = *src->pparray;
        return true;
    }
    view.vt = base;
    switch (base) {
    case VT_I2: view.iVal = *src->piVal; return true;
    case VT_I4: view.lVal = *src->plVal; return true;
    case VT_R8: view.dblVal = *src->pdblVal; return true;
    case VT_CY: view.cyVal = *src->pcyVal; return true;
    case VT_DATE: view.date = *src->pdate; return true;
    case VT_BSTR: view.bstrVal = *src->pbstrVal; return true;
    case VT_BOOL: view.boolVal = *src->pboolVal; return true;
    case VT_UNKNOWN: view.punkVal = *src->ppunkVal; return true;
    case VT_DISPATCH: view.pdispVal = *src->ppdispVal; return true;
    // The referenced variant must not itself be BYREF, which holds the recursion to one step and
    // rules out an endless chain of references.
    case VT_VARIANT: return !(src->pvarVal->vt & VT_BYREF) && Deref(src->pvarVal, view);
    default: return false;
    }
}

// None is a kind with no numeric reading, such as VT_NULL, and Mismatch is text that does not
// parse; both callers turn either into DISP_E_TYPEMISMATCH.
enum class TNum { None, Int, Real, Mismatch };

// A scalar as a number: Int (in i) for I2/I4/BOOL, Real (in d) for R8/DATE/CY/BSTR.
TNum NumberOf(const VARIANT& v, int64_t& i, long double& d) {
    switch (v.vt) {
    case VT_EMPTY: i = 0; return TNum::Int;
    case VT_I2: i = v.iVal; return TNum::Int;
    case VT_I4: i = v.lVal; return TNum::Int;
    // Any nonzero value counts as true, and true is -1 as a number.
    case VT_BOOL: i = v.boolVal ? -1 : 0; return TNum::Int;
    case VT_R8: d = v.dblVal; return TNum::Real;
    case VT_DATE: d = v.date; return TNum::Real;
    // The currency value is held in ten-thousandths: 12345 stands for 1.2345.
    case VT_CY: d = static_cast<long double>(v.cyVal.int64) / 10000.0L; return TNum::Real;
    case VT_BSTR: {
        // The length comes from the BSTR's prefix, and a null string reads as empty text.
        std::string text = Utf16ToUtf8(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)));
        double value;
        if (SameText(Trim(text), "true")) {
            i = -1;
            return TNum::Int;
        }
        if (SameText(Trim(text), "false")) {
            i = 0;
            return TNum::Int;
        }
        // The decimal separator is passed as a point, and text that parses to an infinity or NaN
        // is refused too.
        if (!TryStrToFloat(text, value, '.') || !std::isfinite(value)) return TNum::Mismatch;
        d = value;
        return TNum::Real;
    }
    default: return TNum::None;
    }
}

HRESULT ToInteger(const VARIANT& v, int64_t lo, int64_t hi, int64_t& out) {
    int64_t i = 0;
    long double d = 0;
    switch (NumberOf(v, i, d)) {
    case TNum::Int: break;
    case TNum::Real:
        // Filters out NaN, infinities and values too large to round into an int64. The margin of
        // one half lets 32767.4 through for VT_I2, as it rounds to 32767; a value that rounds to
        // 32768 is caught by the range test below.
        if (!std::isfinite(d) || d < static_cast<long double>(lo) - 0.5L || d > static_cast<long double>(hi) + 0.5L)
            return DISP_E_OVERFLOW;
        i = RoundHalfEven(d);
        break;
    case TNum::Mismatch:
    case TNum::None: return DISP_E_TYPEMISMATCH;
    }
    if (i < lo || i > hi) return DISP_E_OVERFLOW;
    out = i;
    return S_OK;
}

HRESULT ToReal(const VARIANT& v, long double& out) {
    int64_t i = 0;
    long double d = 0;
    switch (NumberOf(v, i, d)) {
    case TNum::Int: out = static_cast<long double>(i); return S_OK;
    case TNum::Real: out = d; return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Empty text gives an allocated string of length 0, not null, so ToText can read null as out of
// memory.
BSTR MakeBstr(const std::string& utf8) {
    std::u16string u = Utf8ToUtf16(utf8);
    return SysAllocStringLen(u.data(), static_cast<uint32_t>(u.size()));
}

HRESULT ToText(const VARIANT& v, BSTR& out) {
    switch (v.vt) {
    // Null is the proper result here, so it returns before the null test at the end.
    case VT_EMPTY: out = nullptr; return S_OK;
    case VT_I2: out = MakeBstr(IntToStr(v.iVal)); break;
    case VT_I4: out = MakeBstr(IntToStr(v.lVal)); break;
    case VT_R8: out = MakeBstr(FloatToStr(v.dblVal, '.')); break;
    case VT_DATE: out = MakeBstr(FloatToStr(v.date, '.')); break;
    case VT_CY: out = MakeBstr(FloatToStr(static_cast<double>(static_cast<long double>(v.cyVal.int64) / 10000.0L), '.')); break;
    case VT_BOOL: out = MakeBstr(v.boolVal ? "True" : "False"); break;
    case VT_BSTR: out = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal)); return (out || !v.bstrVal) ? S_OK : E_OUTOFMEMORY;
    default: return DISP_E_TYPEMISMATCH;
    }
    return out ? S_OK : E_OUTOFMEMORY;
}

// On success out holds the reference that QueryInterface added; v keeps its own. An empty variant
// or a null pointer becomes a null interface of the requested kind.
HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT& out) {
    IUnknown* unk = nullptr;
    if (v.vt == VT_UNKNOWN)
        unk = v.punkVal;
    else if (v.vt == VT_DISPATCH)
        unk = reinterpret_cast<IUnknown*>(v.pdispVal);
    else if (v.vt != VT_EMPTY)
        return DISP_E_TYPEMISMATCH;
    out.vt = vt;
    out.punkVal = nullptr;
    if (!unk) return S_OK;
    void* p = nullptr;
    HRESULT hr = unk->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
    // An object without IDispatch is reported as a failed conversion, not with its own error code.
    if (FAILED(hr)) return vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : hr;
    out.punkVal = static_cast<IUnknown*>(p);
    return S_OK;
}

// Takes a view without BYREF, as Deref makes it, and builds a value in out that owns its contents.
// The kind is written only after success, so a failed scalar conversion leaves out empty.
HRESULT Convert(const VARIANT& v, VARTYPE vt, VARIANT& out) {
    out = VARIANT{};
    // Comes before the refusals below, so VT_NULL and arrays can still be converted to their own
    // kind, which is a deep copy.
    if (v.vt == vt) return VariantCopy(&out, &v);
    if (v.vt == VT_NULL || (v.vt & VT_ARRAY) || (vt & (VT_ARRAY | VT_BYREF))) return DISP_E_TYPEMISMATCH;
    int64_t i = 0;
    long double d = 0;
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_EMPTY: return S_OK;
    case VT_I2:
        hr = ToInteger(v, INT16_MIN, INT16_MAX, i);
        out.iVal = static_cast<int16_t>(i);
        break;
    case VT_I4:
        hr = ToInteger(v, INT32_MIN, INT32_MAX, i);
        out.lVal = static_cast<int32_t>(i);
        break;
    case VT_R8:
    case VT_DATE:
        hr = ToReal(v, d);
        // A long double may be wider than a double, so the range is tested before the cast narrows
        // it.
        if (SUCCEEDED(hr) && std::fabs(d) > std::numeric_limits<double>::max()) hr = DISP_E_OVERFLOW;
        if (vt == VT_R8)
            out.dblVal = static_cast<double>(d);
        else
            out.date = static_cast<double>(d);
        break;
    case VT_CY:
        hr = ToReal(v, d);
        if (SUCCEEDED(hr)) {
            // Scales to ten-thousandths, so 1.5 is stored as 15000. The limit that follows is
            // about 2^63 and keeps the rounded result within an int64.
            d *= 10000.0L;
            if (std::fabs(d) >= 9.2233720368547758e18L)
                hr = DISP_E_OVERFLOW;
            else
                out.cyVal.int64 = RoundHalfEven(d);
        }
        break;
    case VT_BOOL: {
        hr = ToReal(v, d);
        // When ToReal fails, d is still 0; the value written here is then discarded by the failure
        // branch below.
        out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_BSTR: hr = ToText(v, out.bstrVal); break;
    case VT_UNKNOWN:
    // Returns directly because ToInterface sets the kind of out itself.
    case VT_DISPATCH: return ToInterface(v, vt, out);
    default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) {
        out = VARIANT{};
        return hr;
    }
    out.vt = vt;
    return S_OK;
}

}  // namespace

extern "C" {

// Overwrites without releasing, so it suits fresh memory; a variant that owns something needs
// VariantClear.
void VariantInit(VARIANT* v) {
    if (v) *v = VARIANT{};
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // A BYREF variant only points at a value owned elsewhere, so nothing is released and just the
    // variant itself is emptied.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            SafeArrayDestroy(v->parray);
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_UNKNOWN:
                if (v->punkVal) v->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (v->pdispVal) reinterpret_cast<IUnknown*>(v->pdispVal)->Release();
                break;
            default: break;
            }
        }
    }
    *v = VARIANT{};
    return S_OK;
}

// The copy is completed before dest is cleared. A failure therefore leaves dest unchanged, and src
// may even lie inside an array that dest owns. A BYREF source is copied as a reference to the same
// target.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    // Without this test, copying a variant onto itself would make a needless duplicate of its
    // contents.
    if (dest == src) return S_OK;
    VARIANT copy = *src;
    copy.wReserved1 = copy.wReserved2 = copy.wReserved3 = 0;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (src->parray) {
                HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (src->vt == VT_BSTR) {
            copy.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
            if (src->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
            // Both interface kinds are read through punkVal; the copied pointer needs a reference
            // of its own.
            src->punkVal->AddRef();
        }
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    VARIANT view;
    if (!Deref(src, view)) return DISP_E_BADVARTYPE;
    VARIANT out;
    HRESULT hr;
    // Helpers that build strings can throw, and an exception must not leave a C function; each one
    // becomes a type mismatch.
    try {
        hr = Convert(view, vt, out);
    } catch (...) {
        hr = DISP_E_TYPEMISMATCH;
    }
    // dest still holds its old value at this point.
    if (FAILED(hr)) return hr;
    VariantClear(dest);  // after the conversion: dest may be src
    *dest = out;
    return S_OK;
}

}  // extern "C"

}  // namespace sba
