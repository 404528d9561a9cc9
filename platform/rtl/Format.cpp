/*
 * Expands a pattern over a list of Variants in one scan from left to right. Plain characters are
 * copied; a % starts a specifier read in a fixed order (index and colon, minus, width, point and
 * precision, type letter), whose converted text goes through Pad into the output. Two cursors
 * carry the state: i in the pattern and next in the arguments, the latter moved by an index, by
 * each * and by each value. A mismatch ends in EConvertError, so a half-built text is not
 * returned.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "FloatText.h"
#include "SysUtils.h"

namespace sba {

namespace {

[[noreturn]] void BadFormat(const std::string& format) {
    throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

bool IsIntegral(const Variant& v) {
    return v.Type() == VarType::Int32 || v.Type() == VarType::Int64 || v.Type() == VarType::Bool;
}

// Does not shorten: a text as long as the width, or a width of -1 (none given), comes back
// unchanged. The width counts bytes.
std::string Pad(std::string s, int width, bool left) {
    if (width > static_cast<int>(s.size())) {
        if (left) s.append(width - s.size(), ' ');
        else s.insert(0, width - s.size(), ' ');
    }
    return s;
}

}  // namespace

std::string Format(const std::string& format, std::initializer_list<Variant> args) {
    return Format(format, std::vector<Variant>(args));
}

std::string Format(const std::string& format, const std::vector<Variant>& args) {
    std::string out;
    size_t next = 0;  // the argument taken by a specifier without index
    const size_t n = format.size();
    size_t i = 0;
    auto takeArg = [&](size_t idx) -> const Variant& {
        if (idx >= args.size()) throw EConvertError("No argument for format '" + format + "'");
        return args[idx];
    };
    // False leaves value as it was, so a missing width stays -1. A * uses up an argument of its
    // own: "%*d" with 5 and 42 takes 5 as the width and gives "   42".
    auto readNumber = [&](int& value) -> bool {  // digits or "*"
        if (i < n && format[i] == '*') {
            ++i;
            const Variant& a = takeArg(next++);
            if (!IsIntegral(a)) BadFormat(format);
            value = a.AsInt();
            return true;
        }
        if (i < n && format[i] >= '0' && format[i] <= '9') {
            value = 0;
            while (i < n && format[i] >= '0' && format[i] <= '9') value = value * 10 + (format[i++] - '0');
            return true;
        }
        return false;
    };

    while (i < n) {
        char c = format[i];
        if (c != '%') { out += c; ++i; continue; }
        ++i;
        if (i < n && format[i] == '%') { out += '%'; ++i; continue; }
        bool left = false;
        int width = -1, prec = -1;
        // Leading digits may be an index or a width, and the character after them tells which.
        // Without a colon the scan goes back here and readNumber reads them again as the width.
        size_t save = i;
        int num = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') num = num * 10 + (format[i++] - '0');
        // The index also moves the later specifiers: "%1:s %s" takes arguments 1 and 2.
        if (i > save && i < n && format[i] == ':') { ++i; next = static_cast<size_t>(num); }
        else i = save;
        if (i < n && format[i] == '-') { left = true; ++i; }
        if (readNumber(num)) width = num;
        if (i < n && format[i] == '.') {
            ++i;
            // A point without digits means 0, not the default: "%.f" asks for no decimals, "%f"
            // for two.
            if (!readNumber(prec)) prec = 0;
        }
        if (i >= n) BadFormat(format);
        char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i++])));
        const Variant& a = takeArg(next++);
        std::string s;
        switch (type) {
        case 'd': {
            if (!IsIntegral(a)) BadFormat(format);
            int64_t v = a.AsInt64();
            // Negating the lowest int64 would overflow, so one is added before and again,
            // unsigned, after the negation. The zeros of the precision then go in ahead of the
            // sign: "%.4d" of -7 gives "-0007".
            std::string digits = std::to_string(v < 0 ? -(v + 1) + uint64_t(1) : static_cast<uint64_t>(v));
            if (prec > static_cast<int>(digits.size())) digits.insert(0, prec - digits.size(), '0');
            s = (v < 0 ? "-" : "") + digits;
            break;
        }
        case 'u': {
            if (!IsIntegral(a)) BadFormat(format);
            // An Int32 is widened from 32 bits, so -1 gives 4294967295; as an Int64 it gives
            // 18446744073709551615.
            uint64_t v = a.Type() == VarType::Int64 ? static_cast<uint64_t>(a.AsInt64())
                                                    : static_cast<uint32_t>(a.AsInt());
            s = std::to_string(v);
            if (prec > static_cast<int>(s.size())) s.insert(0, prec - s.size(), '0');
            break;
        }
        case 'x': {
            if (!IsIntegral(a)) BadFormat(format);
            uint64_t v = a.Type() == VarType::Int64 ? static_cast<uint64_t>(a.AsInt64())
                                                    : static_cast<uint32_t>(a.AsInt());
            s = IntToHex(v, prec < 0 ? 0 : prec);
            break;
        }
        case 'e': case 'f': case 'g': case 'n': case 'm': {
            if (!a.IsNumeric() && a.Type() != VarType::Date) BadFormat(format);
            double v = a.AsDouble();
            // The precision counts significant digits for e and g (15 by default), but decimals
            // for f, n and m (2 by default).
            if (type == 'e') s = FloatToStrF(v, TFloatFormat::ffExponent, prec < 0 ? 15 : prec, 3);
            else if (type == 'f') s = FloatToStrF(v, TFloatFormat::ffFixed, 15, prec < 0 ? 2 : prec);
            else if (type == 'g') s = FloatToStrF(v, TFloatFormat::ffGeneral, prec < 0 ? 15 : prec, 3);
            else if (type == 'n') s = FloatToStrF(v, TFloatFormat::ffNumber, 15, prec < 0 ? 2 : prec);
            else {
                std::string body = FloatToStrF(std::fabs(v), TFloatFormat::ffNumber, 15, prec < 0 ? 2 : prec);
                // Brackets need a digit other than zero: -5 gives "($5.00)", but -0.001 rounds to
                // "0.00" and gives "$0.00".
                s = (v < 0 && body.find_first_not_of("0.,") != std::string::npos) ? "($" + body + ")" : "$" + body;
            }
            break;
        }
        case 's': {
            s = a.AsString();
            if (prec >= 0 && prec < static_cast<int>(s.size())) s.resize(static_cast<size_t>(prec));
            break;
        }
        default:
            BadFormat(format);
        }
        out += Pad(std::move(s), width, left);
    }
    return out;
}

}  // namespace sba
