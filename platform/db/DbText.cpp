/*
 * Tells whether bytes are valid UTF-8 and converts those that are not, reading each stray byte as
 * a code page 1252 character. The check and the conversion both walk the text with SequenceAt, so
 * they agree on what is valid. DbText checks first and copies valid text as it is; only other text
 * goes through AppendDbText. No state is kept between calls.
 */
#include "DbText.h"

#include <cstdint>

namespace sba {
namespace {

// The length of the UTF-8 sequence at text[i] (1 for ASCII), 0 when none starts there: no
// overlong forms, no surrogates, nothing above U+10FFFF.
size_t SequenceAt(std::string_view text, size_t i) {
    // The cast matters where char is signed: a byte such as 0xe9 would be negative and fail the
    // range tests below.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t c = byte(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    // These bounds apply to the second byte only. Four lead bytes narrow them; later bytes may use
    // all of 0x80 to 0xbf.
    uint8_t low = 0x80, high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) n = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        // A second byte below 0xa0 would encode a value under 0x800, which fits in two bytes and
        // so is overlong.
        if (c == 0xe0) low = 0xa0;
        // ED A0 and above would encode the surrogates from U+D800.
        if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // Must come before the reads of the following bytes. A sequence cut off by the end of the text
    // counts as invalid.
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return n;
}

// Code page 1252's characters for 0x80 to 0x9f; the five it leaves undefined stand for themselves.
constexpr char16_t Cp1252High[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                     0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                     0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                     0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

// Writes two or three bytes, so cp must lie between 0x80 and 0xffff, as the caller's values do.
// For 0x20ac the bytes are e2 82 ac.
void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
    } else {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    }
    out += static_cast<char>(0x80 | (cp & 0x3f));
}

}  // namespace

bool IsDbText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t n = SequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Valid stretches are copied whole: from marks the first byte not yet copied. For 61 e9 62 it
// appends 61, then c3 a9 for the stray e9, then 62. The text must not view out's own buffer, since
// appending may move it.
void AppendDbText(std::string& out, std::string_view text) {
    size_t from = 0;
    for (size_t i = 0; i < text.size();) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t n = SequenceAt(text, i);
        if (n > 0) {
            i += n;
            continue;
        }
        out.append(text.data() + from, i - from);
        const uint8_t c = static_cast<uint8_t>(text[i]);
        // ASCII was skipped above, so c is at least 0x80 and the table index stays within 0 to 31.
        // From 0xa0 on, a code page 1252 byte equals its code point.
        AppendCodePoint(out, c < 0xa0 ? Cp1252High[c - 0x80] : c);
        from = ++i;
    }
    out.append(text.data() + from, text.size() - from);
}

std::string DbText(std::string_view text) {
    std::string out;
    if (IsDbText(text)) return std::string(text);
    out.reserve(text.size() + 8);
    AppendDbText(out, text);
    return out;
}

}  // namespace sba
