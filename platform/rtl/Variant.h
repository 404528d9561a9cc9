/*
 * Declares a value that carries its type in a tag beside one storage field for each kind of
 * representation. The constructors choose the tag from the C++ type of the argument and allow
 * implicit conversion, so plain values can be passed where a Variant is expected. The As methods
 * convert on reading and leave the stored value and tag unchanged.
 */
#pragma once
// A tagged value: empty, null, boolean, 32- and 64-bit integers, double, text, date.
#include <cstdint>
#include <string>
#include <vector>

namespace sba {

enum class VarType { Empty, Null, Bool, Int32, Int64, Double, Text, Date };

class Variant {
public:
    Variant() = default;                          // Empty
    Variant(bool v) : type_(VarType::Bool), i_(v ? 1 : 0) {}
    Variant(int32_t v) : type_(VarType::Int32), i_(v) {}
    Variant(int64_t v) : type_(VarType::Int64), i_(v) {}
    // Widened to Int64, as values above 2147483647 do not fit an Int32.
    Variant(uint32_t v) : type_(VarType::Int64), i_(v) {}
    Variant(long long v) : type_(VarType::Int64), i_(static_cast<int64_t>(v)) {}
    Variant(uint64_t v) : type_(VarType::Int64), i_(static_cast<int64_t>(v)) {}
    Variant(double v) : type_(VarType::Double), d_(v) {}
    // Without this overload a string literal would pick the bool constructor. A null pointer gives
    // empty text, not Null.
    Variant(const char* v) : type_(VarType::Text), s_(v ? v : "") {}
    Variant(std::string v) : type_(VarType::Text), s_(std::move(v)) {}

    static Variant Null() { Variant v; v.type_ = VarType::Null; return v; }
    // Built as a double and then retagged, so the days lie in d_.
    static Variant FromDate(double dateTime) { Variant v(dateTime); v.type_ = VarType::Date; return v; }

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == VarType::Empty; }
    bool IsNull() const { return type_ == VarType::Null; }
    bool IsEmptyOrNull() const { return type_ == VarType::Empty || type_ == VarType::Null; }
    // Booleans count as numeric; dates do not, though AsDouble reads both.
    bool IsNumeric() const { return type_ == VarType::Int32 || type_ == VarType::Int64 || type_ == VarType::Double || type_ == VarType::Bool; }

    // Conversions: text parses (EConvertError when it is no number); empty/null convert to 0 / "" / false.
    int32_t AsInt() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBool() const;
    std::string AsString() const;  // doubles through FloatToStr, dates as days

    bool operator==(const Variant& o) const;

private:
    VarType type_ = VarType::Empty;
    // Holds Bool (0 or 1), Int32 and Int64 values.
    int64_t i_ = 0;
    // Holds Double and Date values.
    double d_ = 0.0;
    std::string s_;
};

using TArrayOfVars = std::vector<Variant>;

}  // namespace sba
