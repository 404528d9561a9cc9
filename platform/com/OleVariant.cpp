/*
 * Moves values between the runtime's Variant, raw VARIANTs and the owning OleVariant. The
 * constructors fill a VARIANT that starts out empty, and As converts into a fresh OleVariant, so
 * the source keeps its value and kind. VariantToOle and OleToVariant switch on the kind and copy
 * the payload, with text passing between UTF-8 and BSTR. A failing HRESULT surfaces as
 * EOleSysError, a kind OleToVariant cannot map as EConvertError.
 */
#include "OleVariant.h"

#include "SafeCall.h"
#include "SysUtils.h"
#include "Unknown.h"
#include "WideString.h"

namespace sba {

// vt is set only after the allocation succeeded: if BstrFromUtf8 raises, the destructor still runs
// (the delegated constructor has finished) and finds VT_EMPTY.
OleVariant::OleVariant(const std::string& text) : OleVariant() {
    v_.bstrVal = BstrFromUtf8(text);
    v_.vt = VT_BSTR;
}

// A null dispatch still gives VT_DISPATCH, not VT_EMPTY.
OleVariant::OleVariant(IDispatch* dispatch) noexcept : OleVariant() {
    v_.vt = VT_DISPATCH;
    v_.pdispVal = dispatch;
    if (dispatch) v_.punkVal->AddRef();
}

OleVariant::OleVariant(const VARIANT& v) : OleVariant() { OleCheck(VariantCopy(&v_, &v)); }

// Null gives VT_EMPTY; an array of VT_I4 gets vt 0x2003.
OleVariant OleVariant::FromArray(SAFEARRAY* array) noexcept {
    OleVariant r;
    if (!array) return r;
    r.v_.vt = static_cast<VARTYPE>(VT_ARRAY | array->vt);
    r.v_.parray = array;
    return r;
}

OleVariant OleVariant::As(VARTYPE vt) const {
    OleVariant r;
    OleCheck(VariantChangeType(&r.v_, &v_, 0, vt));
    return r;
}

// The converted temporary lives to the end of the full expression, so its BSTR is still valid
// while BstrToUtf8 reads it.
std::string OleVariant::AsString() const { return BstrToUtf8(As(VT_BSTR).v_.bstrVal); }

void VariantToOle(const Variant& value, VARIANT* out) {
    VariantInit(out);
    switch (value.Type()) {
    case VarType::Empty: break;
    case VarType::Null: out->vt = VT_NULL; break;
    case VarType::Bool:
        out->vt = VT_BOOL;
        out->boolVal = value.AsBool() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VarType::Int32:
        out->vt = VT_I4;
        out->lVal = value.AsInt();
        break;
    case VarType::Int64: {
        int64_t i = value.AsInt64();
        // 3000000000 exceeds INT32_MAX (2147483647) and goes out as the double 3000000000.0;
        // beyond 2^53 the double may round.
        if (i >= INT32_MIN && i <= INT32_MAX) {
            out->vt = VT_I4;
            out->lVal = static_cast<int32_t>(i);
        } else {
            out->vt = VT_R8;
            out->dblVal = static_cast<double>(i);
        }
        break;
    }
    case VarType::Double:
        out->vt = VT_R8;
        out->dblVal = value.AsDouble();
        break;
    case VarType::Date:
        out->vt = VT_DATE;
        out->date = value.AsDouble();
        break;
    case VarType::Text:
        out->bstrVal = BstrFromUtf8(value.AsString());
        out->vt = VT_BSTR;
        break;
    }
}

Variant OleToVariant(const VARIANT& value) {
    // A reference to a VARIANT recurses, so a BYREF inside it is followed too. Only the BYREF bit
    // is masked off, which leaves VT_ARRAY in place and sends arrays to the default case.
    if (value.vt & VT_BYREF) {
        if (!value.byref) throw EConvertError("Invalid variant type conversion");
        if ((value.vt & ~VT_BYREF) == VT_VARIANT) return OleToVariant(*value.pvarVal);
        switch (value.vt & ~VT_BYREF) {
        case VT_I2: return Variant(static_cast<int32_t>(*value.piVal));
        case VT_I4: return Variant(*value.plVal);
        case VT_R8: return Variant(*value.pdblVal);
        case VT_CY: return Variant(static_cast<double>(value.pcyVal->int64) / 10000.0);
        case VT_DATE: return Variant::FromDate(*value.pdate);
        case VT_BOOL: return Variant(*value.pboolVal != VARIANT_FALSE);
        case VT_BSTR: return Variant(BstrToUtf8(*value.pbstrVal));
        default: throw EConvertError("Invalid variant type conversion");
        }
    }
    switch (value.vt) {
    case VT_EMPTY: return Variant();
    case VT_NULL: return Variant::Null();
    case VT_I2: return Variant(static_cast<int32_t>(value.iVal));
    case VT_I4: return Variant(value.lVal);
    case VT_R8: return Variant(value.dblVal);
    // An int64 of 12345 gives 1.2345.
    case VT_CY: return Variant(static_cast<double>(value.cyVal.int64) / 10000.0);
    case VT_DATE: return Variant::FromDate(value.date);
    case VT_BOOL: return Variant(value.boolVal != VARIANT_FALSE);
    case VT_BSTR: return Variant(BstrToUtf8(value.bstrVal));
    default: throw EConvertError("Invalid variant type conversion (" + VarTypeAsText(value.vt) + ")");
    }
}

std::string VarTypeAsText(VARTYPE vt) {
    std::string prefix = (vt & VT_ARRAY) ? "Array " : "";
    switch (vt & VT_TYPEMASK) {
    case VT_EMPTY: return prefix + "Empty";
    case VT_NULL: return prefix + "Null";
    case VT_I2: return prefix + "Smallint";
    case VT_I4: return prefix + "Integer";
    case VT_R8: return prefix + "Double";
    case VT_CY: return prefix + "Currency";
    case VT_DATE: return prefix + "Date";
    case VT_BSTR: return prefix + "OleStr";
    case VT_DISPATCH: return prefix + "Dispatch";
    case VT_ERROR: return prefix + "Error";
    case VT_BOOL: return prefix + "Boolean";
    case VT_VARIANT: return prefix + "Variant";
    case VT_UNKNOWN: return prefix + "Unknown";
    // VT_HRESULT (25) comes out as "$0019"; the mask also drops VT_BYREF, so 0x4003 reads
    // "Integer".
    default: return prefix + "$" + IntToHex(vt & VT_TYPEMASK, 4);
    }
}

}  // namespace sba
