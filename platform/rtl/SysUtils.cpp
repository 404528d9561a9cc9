/*
 * Converts between texts and numbers and handles case, trimming, replacing and paths, with free
 * functions that share no state. Integer texts go through ParseInteger and floating ones through
 * TryStrToFloat; around them the Try forms answer false, the plain forms throw EConvertError and
 * the Def forms return the given default. In the other direction FloatToStrF gets decimal digits
 * from detail::ToDecimal and passes them to one of three formatters. Letters are folded byte by
 * byte in ASCII only, whatever the locale, so the bytes of UTF-8 characters pass unchanged.
 */
#include "SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FloatText.h"

namespace sba {

namespace {

// The cast matters where char is signed: bytes above 127 would be negative and count as blanks,
// and Trim would cut into UTF-8 characters.
bool IsTrimmedBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string BaseName(const char* file) {
    // A null file gives an empty name.
    std::string f = file ? file : "";
    auto pos = f.find_last_of("/\\");
    return pos == std::string::npos ? f : f.substr(pos + 1);
}

// Optional sign, then decimal digits or "$"/"0x" hexadecimal; blanks around are allowed.
bool ParseInteger(const std::string& text, int64_t& out) {
    std::string s = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { negative = s[i] == '-'; ++i; }
    bool hex = false;
    if (i < s.size() && s[i] == '$') { hex = true; ++i; }
    else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { hex = true; i += 2; }
    // Refuses an empty or blank text, a lone sign and a prefix without digits.
    if (i >= s.size()) return false;
    uint64_t acc = 0;
    // The largest magnitude allowed. A minus sign reaches 2^63, so that INT64_MIN can be read;
    // hexadecimal without a minus sign may use all 64 bits, so "$" and sixteen F give -1.
    const uint64_t limit = negative ? (uint64_t(1) << 63) : (hex ? UINT64_MAX : uint64_t(INT64_MAX));
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        unsigned base = hex ? 16 : 10;
        // Tested before the multiplication, which could wrap around. For the decimal limit
        // 9223372036854775807 and acc 922337203685477580, the digit 7 still passes, but 8 lowers
        // the quotient to 922337203685477579 and is refused.
        if (acc > (limit - digit) / base) return false;
        acc = acc * base + digit;
    }
    // The magnitude 2^63 has no positive int64_t to negate, so it is handled apart.
    if (negative) out = acc == (uint64_t(1) << 63) ? INT64_MIN : -static_cast<int64_t>(acc);
    else out = static_cast<int64_t>(acc);
    return true;
}

// The digits read as a fraction, 0.DIGITS times ten to the exponent: 12345 with exponent 3 is
// 123.45. An empty digit string stands for zero.
std::string FormatGeneral(const detail::DecimalDigits& d, int precision, int expDigits, char ds) {
    if (d.digits.empty()) return "0";
    std::string out = d.negative ? "-" : "";
    const std::string& g = d.digits;
    // Scientific form when the integer part needs more digits than the precision, or when more
    // than three zeros would follow the point: digits 1 with exponent -3 give 0.0001, with
    // exponent -4 they give 1E-5.
    if (d.exponent > precision || d.exponent < -3) {
        out += g[0];
        if (g.size() > 1) { out += ds; out += g.substr(1); }
        int e = d.exponent - 1;
        out += 'E';
        if (e < 0) out += '-';
        std::string es = std::to_string(std::abs(e));
        if (static_cast<int>(es.size()) < expDigits) es.insert(0, expDigits - es.size(), '0');
        out += es;
    } else if (d.exponent <= 0) {
        out += '0';
        out += ds;
        out.append(static_cast<size_t>(-d.exponent), '0');
        out += g;
    } else {
        size_t ip = static_cast<size_t>(d.exponent);
        // Fewer digits than integer places are filled up with zeros: 12 with exponent 4 gives
        // 1200.
        if (g.size() <= ip) {
            out += g;
            out.append(ip - g.size(), '0');
        } else {
            out += g.substr(0, ip);
            out += ds;
            out += g.substr(ip);
        }
    }
    return out;
}

std::string FormatExponent(const detail::DecimalDigits& d, int precision, int expDigits, char ds) {
    std::string g = d.digits;
    int e = g.empty() ? 0 : d.exponent - 1;
    // The mantissa is padded to the full precision, and since the caller passes at least 1, g[0]
    // exists even for zero. Digits 15 with exponent 2, precision 4 and two exponent digits give
    // 1.500E+01.
    if (static_cast<int>(g.size()) < precision) g.append(precision - g.size(), '0');
    std::string out = d.negative ? "-" : "";
    out += g[0];
    if (g.size() > 1) { out += ds; out += g.substr(1); }
    out += 'E';
    out += e < 0 ? '-' : '+';
    std::string es = std::to_string(std::abs(e));
    if (static_cast<int>(es.size()) < expDigits) es.insert(0, expDigits - es.size(), '0');
    return out + es;
}

std::string FormatFixed(detail::DecimalDigits d, int digits, bool grouped, char ds, char ts) {
    // The exponent counts the integer digits, so exponent plus digits is the number of digits to
    // keep: exponent 2 with 3 places keeps 5. The code below must read d after this step, since
    // rounding can carry, as from 9.99 to 10.0.
    detail::RoundDigits(d, d.exponent + digits);
    std::string intPart, fracPart;
    const std::string& g = d.digits;
    if (g.empty() || d.exponent <= 0) {
        intPart = "0";
        std::string frac(static_cast<size_t>(digits), '0');
        // lead is the number of zeros between the point and the first digit: digit 5 with exponent
        // -1 and three places has lead 1 and gives 0.050.
        int lead = g.empty() ? 0 : -d.exponent;
        for (size_t k = 0; k < g.size() && lead + static_cast<int>(k) < digits; ++k) frac[lead + k] = g[k];
        fracPart = frac;
    } else {
        size_t ip = static_cast<size_t>(d.exponent);
        intPart = g.substr(0, std::min(ip, g.size()));
        if (intPart.size() < ip) intPart.append(ip - intPart.size(), '0');
        std::string rest = g.size() > ip ? g.substr(ip) : "";
        fracPart = rest;
        if (static_cast<int>(fracPart.size()) < digits) fracPart.append(digits - fracPart.size(), '0');
        fracPart.resize(static_cast<size_t>(digits));
    }
    if (grouped) intPart = detail::GroupThousands(intPart, ts);
    std::string out = d.negative ? "-" : "";
    out += intPart;
    if (digits > 0) { out += ds; out += fracPart; }
    return out;
}

}  // namespace

EAssertionFailed::EAssertionFailed(const std::string& what, const char* file, int line)
    : Exception("Assertion failed: " + what + " (" + BaseName(file) + ", line " + std::to_string(line) + ")") {}

// ---- Text to numbers

bool TryStrToInt64(const std::string& s, int64_t& out) { return ParseInteger(s, out); }

bool TryStrToInt(const std::string& s, int32_t& out) {
    int64_t v;
    if (!ParseInteger(s, v)) return false;
    // Hexadecimal texts may name the 32-bit pattern ("$FFFFFFFF" is -1).
    std::string t = Trim(s);
    // Only hexadecimal texts get the wider range, so "$80000000" gives INT32_MIN while the decimal
    // 2147483648 is refused.
    bool hex = t.find('$') != std::string::npos || t.find("0x") != std::string::npos || t.find("0X") != std::string::npos;
    if (hex && v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX)) v = static_cast<int32_t>(static_cast<uint32_t>(v));
    // out is written only on success; a refused text leaves it as it was.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const std::string& s) {
    int32_t v;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int64_t StrToInt64(const std::string& s) {
    int64_t v;
    if (!TryStrToInt64(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(const std::string& s, int32_t def) {
    int32_t v;
    // The default also stands in for numbers that do not fit the type.
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(const std::string& s, int64_t def) {
    int64_t v;
    return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToFloat(const std::string& text, double& out, char decimalSeparator) {
    std::string s = Trim(text);
    // The number is rebuilt in norm with "." as its point, because from_chars knows no other
    // separator.
    std::string norm;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    size_t mantissaDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { norm += s[i++]; ++mantissaDigits; }
    if (i < s.size() && s[i] == decimalSeparator) {
        norm += '.';
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { norm += s[i++]; ++mantissaDigits; }
    }
    // Digits on one side of the point are enough: ".5" and "5." pass, a lone "." does not.
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        norm += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { norm += s[i++]; ++expDigits; }
        if (expDigits == 0) return false;
    }
    // Anything left over refuses the whole text, so with "." as the separator "1,000" is no
    // number.
    if (i != s.size()) return false;
    const char* first = norm.c_str();
    // from_chars accepts a minus sign but no plus.
    if (*first == '+') ++first;
    double v = 0.0;
    auto res = std::from_chars(first, norm.c_str() + norm.size(), v);
    // from_chars does not say in which direction the value left the range and gives no result, so
    // strtod decides: "1e400" becomes infinite and is refused, "1e-400" gives 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small gives zero (or a denormal), too large is no valid value.
        v = std::strtod(norm.c_str(), nullptr);
        if (std::isinf(v)) return false;
    } else if (res.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

double StrToFloat(const std::string& s, char decimalSeparator) {
    double v;
    if (!TryStrToFloat(s, v, decimalSeparator)) throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(const std::string& s, double def, char decimalSeparator) {
    double v;
    return TryStrToFloat(s, v, decimalSeparator) ? v : def;
}

// ---- Numbers to text

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string IntToHex(uint64_t v, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The body runs once even for 0, which gives "0". digits is a minimum: 255 with 4 gives 00FF,
    // and longer numbers are not cut.
    do { out.insert(out.begin(), hex[v & 15]); v >>= 4; } while (v);
    if (static_cast<int>(out.size()) < digits) out.insert(0, digits - out.size(), '0');
    return out;
}

// The range test stands before the cast, since casting a double that int64_t cannot hold is
// undefined. NaN fails it and goes on to FloatToStrF. Negative zero passes as a whole number and
// prints "0".
std::string FloatToStr(double v, char decimalSeparator) {
    // Whole numbers below 1E15 print as integers; the common case of the import's text files.
    if (v > -1e15 && v < 1e15 && v == static_cast<double>(static_cast<int64_t>(v))) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
        return std::string(buf, res.ptr);
    }
    return FloatToStrF(v, TFloatFormat::ffGeneral, 15, 0, decimalSeparator);
}

// digits has two meanings: the least number of exponent digits for ffGeneral and ffExponent, the
// number of decimal places for ffFixed and ffNumber.
std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits,
                        char decimalSeparator, char thousandSeparator) {
    if (precision < 1) precision = 1;
    if (precision > 18) precision = 18;
    if (digits < 0) digits = 0;
    detail::DecimalDigits d = detail::ToDecimal(v, precision);
    // NaN and the infinities have no digits to lay out, so they must be answered before a
    // formatter is chosen.
    if (d.nan) return "NAN";
    if (d.infinite) return d.negative ? "-INF" : "INF";
    switch (format) {
    case TFloatFormat::ffGeneral:
        return FormatGeneral(d, precision, std::min(digits, 4), decimalSeparator);
    case TFloatFormat::ffExponent:
        return FormatExponent(d, precision, std::min(digits, 4), decimalSeparator);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
        // With more integer digits than the precision, fixed notation would show zeros in place of
        // unknown digits, so the number goes out in scientific form.
        if (d.exponent > precision) return FormatGeneral(d, precision, 0, decimalSeparator);
        return FormatFixed(d, std::min(digits, 18), format == TFloatFormat::ffNumber, decimalSeparator,
                           thousandSeparator);
    }
    return {};
}

// ---- Case and trimming

std::string UpperCase(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = AsciiUpper(c);
    return r;
}

std::string LowerCase(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = AsciiLower(c);
    return r;
}

int CompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Folding to upper case also settles where signs between the two alphabets sort: "a" comes
        // before "_", because A is 65 and _ is 95. The unsigned type places bytes above 127 after
        // ASCII.
        unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // One text begins the other, and the shorter one sorts first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string Trim(const std::string& s) {
    // The second loop stops at b, so a text of blanks alone gives an empty one.
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmedBlank(s[b])) ++b;
    while (e > b && IsTrimmedBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string TrimLeft(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmedBlank(s[b])) ++b;
    return s.substr(b);
}

std::string TrimRight(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && IsTrimmedBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

std::string QuotedStr(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        // A quote inside is doubled: it's becomes 'it''s'.
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          bool replaceAll, bool ignoreCase) {
    // An empty text would be found at every position without moving pos, and the loop would not
    // end.
    if (from.empty()) return s;
    // Only the search uses the folded copy; the output is cut from s, so its case survives. The
    // positions agree because folding keeps every byte in its place.
    const std::string hay = ignoreCase ? UpperCase(s) : s;
    const std::string needle = ignoreCase ? UpperCase(from) : from;
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = hay.find(needle, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out += to;
        // Goes on behind the match in the source, so inserted text is not searched again:
        // replacing aa by b in aaa gives ba.
        pos = hit + from.size();
        if (!replaceAll) break;
    }
    out.append(s, pos, std::string::npos);
    return out;
}

// Walks the text once and does not look for placeholders in the values it inserts, which a chain
// of StringReplace calls would do.
std::string ReplacePlaceholders(const std::string& text,
                                const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            // The first match in list order wins, so a placeholder that begins another must come
            // after it: with %1 ahead of %10, the text %10 becomes the value of %1 followed by 0.
            // An empty placeholder is passed over, as it would match without advancing pos.
            if (!placeholder.empty() && text.compare(pos, placeholder.size(), placeholder) == 0) {
                out += value;
                pos += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[pos++];
    }
    return out;
}

// ---- Paths

namespace {
// A path that holds a "/" is one of this system's: a backslash in it is part of a name. Without one
// it may be a stored path of the other system, whose separator the backslash is.
size_t LastDelimiter(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash != std::string::npos ? slash : path.rfind('\\');
}
}  // namespace

std::string ExtractFilePath(const std::string& path) {
    size_t p = LastDelimiter(path);
    // The delimiter stays with the folder, so this result and ExtractFileName together give the
    // path again: "/a/b.txt" splits into "/a/" and "b.txt".
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
    size_t p = LastDelimiter(path);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
    size_t p = path.find_last_of("./\\");
    // The delimiters are searched along with the dot so that a dot in a folder name does not
    // count: "/a.b/c" has no extension, while "x.tar.gz" has ".gz".
    if (p == std::string::npos || path[p] != '.') return {};
    return path.substr(p);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    size_t p = path.find_last_of("./\\");
    if (p == std::string::npos || path[p] != '.') return path + ext;
    // ext brings its own dot, and an empty ext removes the old extension: "a.txt" with ".xls"
    // gives "a.xls".
    return path.substr(0, p) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    // A backslash at the end counts as well, so a stored path of the other system gets no second
    // delimiter.
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return path;
    return path + "/";
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    // Takes off one delimiter only: "/a//" gives "/a/".
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return path.substr(0, path.size() - 1);
    return path;
}

}  // namespace sba
