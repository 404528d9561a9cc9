#pragma once
// The longest text a chart needs: titles, captions and legend texts read from definition, settings
// and session files are cut to it, so that no file can make the text layout allocate without
// bound. A cut never splits a UTF-8 sequence.
#include <cstddef>
#include <string>
#include <string_view>

namespace sba {

inline constexpr size_t kMaxChartTextChars = 4096;

// The bytes of the first MaxChars characters of Text (a character: a byte that is no UTF-8
// continuation byte, with the continuation bytes after it).
size_t Utf8PrefixBytes(std::string_view text, size_t maxChars);

// The number of characters of Text.
size_t Utf8Length(std::string_view text);

// Cuts Text to MaxChars characters; true when it was longer.
bool CapText(std::string& text, size_t maxChars = kMaxChartTextChars);

}  // namespace sba
