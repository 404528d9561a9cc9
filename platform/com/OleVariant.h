#pragma once
// An owned VARIANT, the conversions to and from the runtime's Variant, and the names of the
// variant types.
#include <string>
#include <utility>

#include "OleAuto.h"
#include "Variant.h"

namespace sba {

class OleVariant {
public:
    OleVariant() noexcept { VariantInit(&v_); }
    OleVariant(int32_t i) noexcept : OleVariant() { v_.vt = VT_I4, v_.lVal = i; }
    OleVariant(double d) noexcept : OleVariant() { v_.vt = VT_R8, v_.dblVal = d; }
    OleVariant(bool b) noexcept : OleVariant() { v_.vt = VT_BOOL, v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; }
    OleVariant(CY c) noexcept : OleVariant() { v_.vt = VT_CY, v_.cyVal = c; }
    OleVariant(const std::string& text);
    OleVariant(const char* text) : OleVariant(std::string(text ? text : "")) {}
    // Adds a reference.
    explicit OleVariant(IDispatch* dispatch) noexcept;
    explicit OleVariant(const VARIANT& v);  // a deep copy
    OleVariant(const OleVariant& o) : OleVariant(o.v_) {}
    OleVariant(OleVariant&& o) noexcept : v_(std::exchange(o.v_, VARIANT{})) {}
    OleVariant& operator=(OleVariant o) noexcept {
        std::swap(v_, o.v_);
        return *this;
    }
    ~OleVariant() { VariantClear(&v_); }

    static OleVariant Null() noexcept {
        OleVariant r;
        r.v_.vt = VT_NULL;
        return r;
    }
    // Takes over an array (VT_ARRAY | its element type).
    static OleVariant FromArray(SAFEARRAY* array) noexcept;
    // Takes over a VARIANT the caller owns (an out value), leaving it empty.
    static OleVariant Adopt(VARIANT& v) noexcept {
        OleVariant r;
        r.v_ = std::exchange(v, VARIANT{});
        return r;
    }

    VARTYPE Type() const noexcept { return v_.vt; }
    const VARIANT& Raw() const noexcept { return v_; }
    VARIANT* Ptr() noexcept { return &v_; }
    // Clears and answers the address for an out parameter.
    VARIANT* PutOut() noexcept {
        VariantClear(&v_);
        return &v_;
    }
    // Hands the value to the caller's VARIANT (not cleared first: an out parameter).
    void DetachTo(VARIANT* out) noexcept { *out = std::exchange(v_, VARIANT{}); }

    // The value as another kind; raises EOleSysError with the conversion's HRESULT.
    OleVariant As(VARTYPE vt) const;
    int32_t AsInt() const { return As(VT_I4).v_.lVal; }
    double AsDouble() const { return As(VT_R8).v_.dblVal; }
    bool AsBool() const { return As(VT_BOOL).v_.boolVal != VARIANT_FALSE; }
    std::string AsString() const;

private:
    VARIANT v_;
};

// Empty, Null, Bool, Int32, Double, Text and Date map to their kinds; an Int64 becomes VT_I4 when
// it fits, else VT_R8. The caller owns *out (not cleared first).
void VariantToOle(const Variant& value, VARIANT* out);
// I2 and I4 give Int32, CY and R8 give Double, BSTR gives Text; BYREF values are read through.
// Interfaces and arrays raise EConvertError.
Variant OleToVariant(const VARIANT& value);

// "Empty", "Null", "Smallint", "Integer", "Double", "Currency", "Date", "OleStr", "Dispatch",
// "Boolean", "Variant", "Unknown", "Error"; arrays as "Array " + the element's name; a code of no
// kind as "$" + four hex digits.
std::string VarTypeAsText(VARTYPE vt);

}  // namespace sba
