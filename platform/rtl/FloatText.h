#pragma once
// Decimal digits of a double, shared by FloatToStr, FloatToStrF, FormatFloat and Format.
#include <string>

namespace sba::detail {

// value = 0.d1d2d3... x 10^exponent; digits has no trailing zeros; zero has no digits.
struct DecimalDigits {
    bool negative = false;
    bool nan = false;
    bool infinite = false;
    std::string digits;
    int exponent = 0;
};

// The value with at most `precision` significant digits (1..18).
DecimalDigits ToDecimal(double v, int precision);

// Rounds to `keep` significant digits (keep may be <= 0), halves to the even neighbour.
void RoundDigits(DecimalDigits& d, int keep);

// Inserts thousandSeparator every three digits into a run of integer digits.
std::string GroupThousands(const std::string& intDigits, char thousandSeparator);

}  // namespace sba::detail
