/*
 * Implements the conversions and the equality of Variant, each by a switch or tests on the type
 * tag that decide which stored field is read. Text is parsed at the time of the call, and text
 * that does not parse raises EConvertError instead of giving zero. AsInt builds on AsInt64, so
 * both share the same rules for booleans, rounding and text.
 */
#include "Variant.h"

#include <cmath>

#include "Rounding.h"
#include "SysUtils.h"

namespace sba {

namespace {

[[noreturn]] void NotANumber(const std::string& s) {
    throw EConvertError("Could not convert variant of type (String) into type (Double): '" + s + "'");
}

// The limits are not symmetric: the literal is 2^63 as a double, one past the largest int64_t,
// while -2^63 itself still fits. NaN and infinities are turned away before the rounding.
int64_t RoundToInt64(double d) {
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        throw EConvertError("Invalid variant operation: " + FloatToStr(d) + " is out of the integer range");
    return RoundHalfEven(static_cast<long double>(d));
}

}  // namespace

int64_t Variant::AsInt64() const {
    switch (type_) {
    case VarType::Empty: case VarType::Null: return 0;
    // True converts to -1 here and in AsDouble, although i_ holds 1.
    case VarType::Bool: return i_ ? -1 : 0;
    case VarType::Int32: case VarType::Int64: return i_;
    case VarType::Double: case VarType::Date: return RoundToInt64(d_);
    case VarType::Text: {
        int64_t v;
        // The integer parse comes first because a double would lose digits of integers beyond
        // 2^53; text such as "2.5" gets its chance as a float afterwards.
        if (TryStrToInt64(s_, v)) return v;
        double d;
        if (TryStrToFloat(s_, d)) return RoundToInt64(d);
        NotANumber(s_);
    }
    }
    return 0;
}

int32_t Variant::AsInt() const {
    int64_t v = AsInt64();
    // An Int64 such as 3000000000 raises here instead of being cut to 32 bits.
    if (v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("Invalid variant operation: " + std::to_string(v) + " is out of the integer range");
    return static_cast<int32_t>(v);
}

double Variant::AsDouble() const {
    switch (type_) {
    case VarType::Empty: case VarType::Null: return 0.0;
    case VarType::Bool: return i_ ? -1.0 : 0.0;
    case VarType::Int32: case VarType::Int64: return static_cast<double>(i_);
    case VarType::Double: case VarType::Date: return d_;
    case VarType::Text: {
        double d;
        if (TryStrToFloat(s_, d)) return d;
        NotANumber(s_);
    }
    }
    return 0.0;
}

bool Variant::AsBool() const {
    switch (type_) {
    case VarType::Empty: case VarType::Null: return false;
    case VarType::Bool: case VarType::Int32: case VarType::Int64: return i_ != 0;
    case VarType::Double: case VarType::Date: return d_ != 0.0;
    case VarType::Text: {
        // The two words match in either case; other text counts as true when it parses to a
        // nonzero number.
        if (SameText(s_, "True")) return true;
        if (SameText(s_, "False")) return false;
        double d;
        if (TryStrToFloat(s_, d)) return d != 0.0;
        throw EConvertError("Could not convert variant of type (String) into type (Boolean): '" + s_ + "'");
    }
    }
    return false;
}

std::string Variant::AsString() const {
    switch (type_) {
    case VarType::Empty: case VarType::Null: return "";
    case VarType::Bool: return i_ ? "True" : "False";
    case VarType::Int32: case VarType::Int64: return std::to_string(i_);
    case VarType::Double: case VarType::Date: return FloatToStr(d_);
    case VarType::Text: return s_;
    }
    return "";
}

bool Variant::operator==(const Variant& o) const {
    // Text equals only identical text, byte by byte, so "1" differs from the integer 1 and "a"
    // from "A".
    if (type_ == VarType::Text || o.type_ == VarType::Text)
        return type_ == o.type_ && s_ == o.s_;
    // Empty equals Empty and Null equals Null, but the two differ from each other and from 0.
    if (IsEmptyOrNull() || o.IsEmptyOrNull()) return type_ == o.type_;
    bool intA = type_ == VarType::Int32 || type_ == VarType::Int64 || type_ == VarType::Bool;
    bool intB = o.type_ == VarType::Int32 || o.type_ == VarType::Int64 || o.type_ == VarType::Bool;
    // A boolean equals only a boolean, so true matches neither 1 nor -1.
    if (type_ == VarType::Bool || o.type_ == VarType::Bool) return type_ == o.type_ && i_ == o.i_;
    if (intA && intB) return i_ == o.i_;
    // Reached when at least one side is a double or a date: Int32 2 equals 2.0, and a date equals
    // the plain number of its days.
    return AsDouble() == o.AsDouble();
}

}  // namespace sba
