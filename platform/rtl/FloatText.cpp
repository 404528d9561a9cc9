#include "FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace sba::detail {

bool ShortestDigits15(double a, char (&digits)[17], int& count, int& exponent) {
    a = std::fabs(a);
    if (!(a >= std::numeric_limits<double>::min()) || !std::isfinite(a)) return false;
    // The common value, a few decimals: m / 10^k for a whole m below 10^15. The division of exact
    // operands rounds as reading the decimal does, so the test is exact.
    static constexpr double Tens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    for (int k = 0; k < 10; ++k) {
        const double x = a * Tens[k];
        if (x >= 1e15) break;
        const int64_t whole = static_cast<int64_t>(x + 0.5);  // exact below 2^50
        const double m = static_cast<double>(whole);
        // A cheap look first: far from a whole number is no candidate.
        if (whole < 1 || std::fabs(x - m) > x * 1e-15 || m / Tens[k] != a) continue;
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, whole);
        const int length = static_cast<int>(r.ptr - buf);
        int n = length;
        while (n > 1 && buf[n - 1] == '0') --n;
        for (int i = 0; i < n; ++i) digits[i] = buf[i];
        count = n;
        exponent = length - k;
        return true;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    if (r.ec != std::errc()) return false;
    // buf: d[.ddd]e[+-]xx
    int n = 0;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p == '.') continue;
        if (n == 15) return false;
        digits[n++] = *p;
    }
    if (p >= r.ptr) return false;
    int e = 0;
    const char* q = p + 2;
    for (; q < r.ptr; ++q) e = e * 10 + (*q - '0');
    if (p[1] == '-') e = -e;
    while (n > 1 && digits[n - 1] == '0') --n;
    count = n;
    exponent = e + 1;
    return true;
}

namespace {

// The digits of m (at least 1) without its trailing zeros; answers the length with them.
int DigitsWithoutTrailingZeros(uint64_t m, char (&digits)[17], int& count) {
    int zeros = 0;
    for (const int power : {8, 4, 2, 1}) {
        static constexpr uint64_t Tens[] = {1, 10, 100, 0, 10000, 0, 0, 0, 100000000};
        if (m % Tens[power] == 0) {
            m /= Tens[power];
            zeros += power;
        }
    }
    count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
    return count + zeros;
}

// The common value of a run, a time or a duration of a few decimals: m / 10^k read back as a for a
// whole m below 10^15. Those digits are a rounded to 15 significant digits: a double lies nearer the
// decimal it was read from than an eighth of the step between decimals of 15 digits there.
bool FewDecimalDigits(double a, char (&digits)[17], int& count, int& exponent) {
    static constexpr double Tens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    if (!(a >= 1e-3 && a < 1e8)) return false;
    for (int k = 0; k < static_cast<int>(std::size(Tens)); ++k) {
        const double x = a * Tens[k];
        const auto whole = static_cast<uint64_t>(x + 0.5);  // x is below 10^14: exact
        const double m = static_cast<double>(whole);
        // A cheap look first: far from a whole number is no candidate.
        if (whole < 1 || std::fabs(x - m) > x * 1e-15 || m / Tens[k] != a) continue;
        exponent = DigitsWithoutTrailingZeros(whole, digits, count) - k;
        return true;
    }
    return false;
}

}  // namespace

bool RoundedDigits15(double a, char (&digits)[17], int& count, int& exponent) {
    a = std::fabs(a);
    if (!(a >= 1e-7 && a < 1e15)) return false;
    if (FewDecimalDigits(a, digits, count, exponent)) return true;
    // Every power of ten used is exact: a x 10^k with k in 0..22.
    static constexpr double Tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int binary = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    // floor(binary x log10(2)): the decimal exponent or one below it.
    const int estimate = (binary * 78913) >> 18;
    int k = 14 - estimate;
    double hi = a * Tens[k];
    if (hi >= 1e15) hi = a * Tens[--k];
    // The exact product is hi + lo; scaled to 15 digits (at least 2^46) hi has no bits below 2^-6,
    // so hi's fraction alone decides the rounding unless it is a half, when lo's sign does.
    const double lo = std::fma(a, Tens[k], -hi);
    const double whole = std::floor(hi);
    const double fraction = hi - whole;
    auto n = static_cast<uint64_t>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (lo > 0 || (lo == 0 && (n & 1) != 0)))) ++n;
    exponent = DigitsWithoutTrailingZeros(n, digits, count) - k;
    return true;
}

std::from_chars_result DecimalFromChars(const char* b, const char* e, double& out) {
    // A whole number below 10^15 and a power of ten up to 10^15 are exact doubles, so their quotient
    // is the correctly rounded value of the decimal, as std::from_chars gives it.
    static constexpr double Tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = b;
    const bool negative = p < e && *p == '-';
    if (negative) ++p;
    uint64_t m = 0;
    int digits = 0, fraction = 0;
    const char* whole = p;
    for (; p < e && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits) m = m * 10 + static_cast<unsigned>(*p - '0');
    if (p == whole) return std::from_chars(b, e, out);
    if (p < e && *p == '.') {
        const char* first = ++p;
        for (; p < e && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits)
            m = m * 10 + static_cast<unsigned>(*p - '0');
        fraction = static_cast<int>(p - first);
        if (fraction == 0) return std::from_chars(b, e, out);
    }
    if (digits > 15 || (p < e && (*p == 'e' || *p == 'E'))) return std::from_chars(b, e, out);
    const double v = static_cast<double>(m) / Tens[fraction];
    out = negative ? -v : v;
    return {p, std::errc()};
}

DecimalDigits ToDecimal(double v, int precision) {
    DecimalDigits d;
    if (std::isnan(v)) { d.nan = true; return d; }
    d.negative = std::signbit(v);
    if (std::isinf(v)) { d.infinite = true; return d; }
    if (v == 0.0) { d.negative = false; return d; }
    if (precision < 1) precision = 1;
    if (precision > 18) precision = 18;
    if (precision == 15) {
        char shortest[17];
        int count = 0, exponent = 0;
        if (ShortestDigits15(v, shortest, count, exponent)) {
            d.digits.assign(shortest, static_cast<size_t>(count));
            d.exponent = exponent;
            return d;
        }
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, precision - 1);
    *res.ptr = 0;
    // buf: d[.ddd]e[+-]xx
    std::string digits;
    digits.reserve(static_cast<size_t>(precision));
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    d.digits = digits;
    d.exponent = exp10 + 1;
    if (d.digits.empty()) d.negative = false;
    return d;
}

void RoundDigits(DecimalDigits& d, int keep) {
    if (d.nan || d.infinite || static_cast<int>(d.digits.size()) <= keep) return;
    if (keep < 0) { d.digits.clear(); d.exponent = 0; d.negative = false; return; }
    const std::string& s = d.digits;
    char next = s[keep];
    bool restNonZero = s.find_first_not_of('0', keep + 1) != std::string::npos;
    bool lastOdd = keep > 0 ? ((s[keep - 1] - '0') % 2 == 1) : false;
    bool up = next > '5' || (next == '5' && (restNonZero || lastOdd));
    std::string kept = s.substr(0, keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && kept[i] == '9') { kept[i] = '0'; --i; }
        if (i < 0) { kept.insert(kept.begin(), '1'); d.exponent += 1; }
        else kept[i] = static_cast<char>(kept[i] + 1);
    }
    while (!kept.empty() && kept.back() == '0') kept.pop_back();
    d.digits = kept;
    if (d.digits.empty()) { d.exponent = 0; d.negative = false; }
}

std::string GroupThousands(const std::string& intDigits, char thousandSeparator) {
    std::string out;
    int n = static_cast<int>(intDigits.size());
    for (int i = 0; i < n; ++i) {
        out += intDigits[i];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += thousandSeparator;
    }
    return out;
}

}  // namespace sba::detail
