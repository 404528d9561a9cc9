/*
 * Lays a number out by a picture of placeholders and literal text. FormatFloat cuts the picture at
 * its semicolons into sections for positive, negative and zero values and picks one by the sign.
 * Apply lets Analyse count the section's placeholders, rounds the digits to that count, then walks
 * the section a second time to print them. Whether a value is shown as zero is known only after
 * this rounding, so Apply reports it in isZero and FormatFloat may format again with the third
 * section.
 */
#include <cmath>

#include "FloatText.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Quote marks stay in the sections because Analyse and Apply read them again; a semicolon inside
// quotes does not split. There is always a first section, and "0;;z" gives an empty second one.
std::vector<std::string> SplitSections(const std::string& format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// What a section asks for. intPlaceholders counts both 0 and #, intZeros the zeros alone; fracMin
// and fracMax bound the number of decimals shown.
struct Layout {
    int intPlaceholders = 0;
    int intZeros = 0;
    int fracMax = 0;
    int fracMin = 0;
    bool thousands = false;
    bool scientific = false;
};

Layout Analyse(const std::string& sec) {
    Layout l;
    bool afterPoint = false;
    char quote = 0;
    for (size_t i = 0; i < sec.size(); ++i) {
        char c = sec[i];
        if (quote) { if (c == quote) quote = 0; continue; }
        if (c == '"' || c == '\'') { quote = c; continue; }
        // Placeholders after the exponent mark belong to the exponent, so they must not add to the
        // mantissa's counts.
        if (l.scientific) continue;
        if (c == '0' || c == '#') {
            if (afterPoint) {
                ++l.fracMax;
                // The last 0 sets the minimum, even with a # before it: "0.0#0#" has fracMax 4 and
                // fracMin 3.
                if (c == '0') l.fracMin = l.fracMax;
            } else {
                ++l.intPlaceholders;
                if (c == '0') ++l.intZeros;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            if (!afterPoint) l.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
            l.scientific = true;
        }
    }
    return l;
}

// Formats |v| with one section; `isZero` tells whether every digit shown is zero.
std::string Apply(const std::string& sec, double v, char ds, char ts, bool& isZero) {
    Layout l = Analyse(sec);
    detail::DecimalDigits d = detail::ToDecimal(std::fabs(v), 15);
    int expValue = 0;
    if (l.scientific) {
        int keep = l.intPlaceholders + l.fracMax;
        if (keep < 1) keep = 1;
        // Rounding comes before the exponent is worked out, since a carry changes it. With
        // "0.00E+00", 9.999 is kept to 3 digits and becomes 0.1 x 10^2, so expValue is 2 - 1 = 1
        // and the result "1.00E+01".
        detail::RoundDigits(d, keep);
        if (!d.digits.empty()) expValue = d.exponent - l.intPlaceholders;
        d.exponent = d.digits.empty() ? 0 : l.intPlaceholders;
    } else {
        // From 10^18 up the section is set aside and the plain text of the number is returned.
        if (d.exponent > 18) { isZero = false; return FloatToStr(std::fabs(v), ds); }
        // The count can be 0 or less. With two decimals 0.006 has exponent -2 and keeps 0 digits,
        // yet carries up to 0.01; 0.004 becomes zero.
        detail::RoundDigits(d, d.exponent + l.fracMax);
    }
    isZero = d.digits.empty();
    std::string intStr, fracStr;
    if (!d.digits.empty() && d.exponent > 0) {
        size_t ip = static_cast<size_t>(d.exponent);
        intStr = d.digits.substr(0, std::min(ip, d.digits.size()));
        if (intStr.size() < ip) intStr.append(ip - intStr.size(), '0');
        if (d.digits.size() > ip) fracStr = d.digits.substr(ip);
    } else if (!d.digits.empty()) {
        // A negative exponent stands for zeros after the point: digits "5" with exponent -1 give
        // "05".
        fracStr = std::string(static_cast<size_t>(-d.exponent), '0') + d.digits;
    }
    if (static_cast<int>(intStr.size()) < l.intZeros) intStr.insert(0, l.intZeros - intStr.size(), '0');
    if (static_cast<int>(fracStr.size()) < l.fracMin) fracStr.append(l.fracMin - fracStr.size(), '0');
    if (static_cast<int>(fracStr.size()) > l.fracMax) fracStr.resize(static_cast<size_t>(l.fracMax));

    std::string out;
    const int len = static_cast<int>(intStr.size());
    // Below zero when there are more digits than placeholders. The first placeholder then prints
    // the surplus as well: "##0" with 1234 has pad -1 and prints "12", "3", "4". With a positive
    // pad the leading placeholders print nothing.
    const int pad = l.intPlaceholders - len;
    // Groups are counted from the digits still to come, not from where the comma stands in the
    // section.
    auto emitInt = [&](int j) {
        out += intStr[j];
        int remaining = len - 1 - j;
        if (l.thousands && remaining > 0 && remaining % 3 == 0) out += ts;
    };
    int intSeen = 0, fracSeen = 0;
    bool afterPoint = false, expDone = false;
    char quote = 0;
    for (size_t i = 0; i < sec.size(); ++i) {
        char c = sec[i];
        if (quote) {
            if (c == quote) quote = 0;
            else out += c;
            continue;
        }
        if (c == '"' || c == '\'') { quote = c; continue; }
        if ((c == 'E' || c == 'e') && !expDone && l.scientific && i + 1 < sec.size() &&
            (sec[i + 1] == '+' || sec[i + 1] == '-')) {
            expDone = true;
            bool plus = sec[i + 1] == '+';
            i += 2;
            int zeros = 0;
            while (i < sec.size() && (sec[i] == '0' || sec[i] == '#')) { if (sec[i] == '0') ++zeros; ++i; }
            // The loop's own ++i moves past the last exponent placeholder.
            --i;
            out += c;
            if (expValue < 0) out += '-';
            else if (plus) out += '+';
            std::string es = std::to_string(std::abs(expValue));
            if (static_cast<int>(es.size()) < zeros) es.insert(0, zeros - es.size(), '0');
            out += es;
            continue;
        }
        if (c == '0' || c == '#') {
            if (!afterPoint) {
                int k = intSeen++;
                int j = k - pad;
                if (k == 0) for (int q = 0; q <= j && q < len; ++q) emitInt(q);
                else if (j >= 0 && j < len) emitInt(j);
            } else {
                int m = fracSeen++;
                if (m < static_cast<int>(fracStr.size())) out += fracStr[m];
            }
            continue;
        }
        if (c == '.') {
            if (!afterPoint) {
                afterPoint = true;
                // Without a placeholder before the point the whole part is printed here,
                // ungrouped: ".00" with 12.5 gives "12.50".
                if (l.intPlaceholders == 0 && !intStr.empty()) out += intStr;
                // The point depends on decimals being there: "0.##" of 3 gives "3".
                if (!fracStr.empty()) out += ds;
            }
            continue;
        }
        if (c == ',') continue;
        out += c;
    }
    return out;
}

}  // namespace

std::string FormatFloat(const std::string& format, double v, char decimalSeparator, char thousandSeparator) {
    if (format.empty()) return FloatToStr(v, decimalSeparator);
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    std::vector<std::string> sections = SplitSections(format);
    auto usable = [&](size_t k) { return k < sections.size() && !sections[k].empty(); };
    bool isZero = false;
    if (v == 0.0 && usable(2)) return Apply(sections[2], v, decimalSeparator, thousandSeparator, isZero);
    if (v < 0 && usable(1)) {
        // A negative section shows the sign in its own way, so no minus is added: "0.0;(0.0)" of
        // -2.5 gives "(2.5)".
        std::string r = Apply(sections[1], v, decimalSeparator, thousandSeparator, isZero);
        if (isZero && usable(2)) return Apply(sections[2], 0.0, decimalSeparator, thousandSeparator, isZero);
        return r;
    }
    std::string r = Apply(sections[0], v, decimalSeparator, thousandSeparator, isZero);
    // Catches values that only round to zero: 0.001 with "0.00;;nil" gives "nil".
    if (isZero && usable(2)) return Apply(sections[2], 0.0, decimalSeparator, thousandSeparator, isZero);
    // The minus goes before the section's literals, "$0" of -5 giving "-$5", and is left off when
    // just zeros are shown.
    if (v < 0 && !isZero) r = std::string(1, '-') + r;
    return r;
}

}  // namespace sba
