/*
 * Measures and cuts UTF-8 text by characters, counting the bytes that are not of the form
 * 10xxxxxx; CapText takes its cut position from Utf8PrefixBytes.
 */
#include "TextCap.h"

namespace sba {

size_t Utf8PrefixBytes(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Reached only at the start of a character, so the one before is kept whole: "aéb" with
        // maxChars 2 returns 3.
        if (chars == maxChars) return i;
        ++chars;
    }
    return text.size();
}

size_t Utf8Length(std::string_view text) {
    size_t chars = 0;
    for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return chars;
}

bool CapText(std::string& text, size_t maxChars) {
    // A text of no more bytes than MaxChars has no more characters.
    if (text.size() <= maxChars) return false;
    const size_t bytes = Utf8PrefixBytes(text, maxChars);
    if (bytes == text.size()) return false;
    text.resize(bytes);
    return true;
}

}  // namespace sba
