#pragma once
// Decimal digits of a double, shared by FloatToStr, FloatToStrF, FormatFloat and Format.
#include <charconv>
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

// The shortest digits that read back as a (finite, not below the least normal double), when they
// are at most 15: they are then also a rounded to 15 significant digits, since every decimal of up
// to 15 digits survives the trip through a double. a = 0.d1d2d3... x 10^exponent; the digits have
// no trailing zeros. False (nothing set) for zero, subnormals, non-finite values and values that
// need more digits.
bool ShortestDigits15(double a, char (&digits)[17], int& count, int& exponent);

// The digits of a rounded to 15 significant digits, halves to the even neighbour, as the C library
// rounds them, for 1E-7 <= |a| < 1E15 (false outside, nothing set). a = 0.d1d2d3... x 10^exponent;
// the digits have no trailing zeros. Where ShortestDigits15 answers, both give the same digits.
bool RoundedDigits15(double a, char (&digits)[17], int& count, int& exponent);

// Reads a number at [b, e) as std::from_chars does in its general format: the same value and the
// same end, the same errors. The common short form (a "-", up to 15 digits with a "." among them,
// no exponent) is read directly, the rest by std::from_chars.
std::from_chars_result DecimalFromChars(const char* b, const char* e, double& out);

// The value with at most `precision` significant digits (1..18).
DecimalDigits ToDecimal(double v, int precision);

// Rounds to `keep` significant digits (keep may be <= 0), halves to the even neighbour.
void RoundDigits(DecimalDigits& d, int keep);

// Inserts thousandSeparator every three digits into a run of integer digits.
std::string GroupThousands(const std::string& intDigits, char thousandSeparator);

}  // namespace sba::detail
