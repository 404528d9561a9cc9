#pragma once
// UTF-8 and UTF-16 text. Malformed input (bad or truncated sequences, overlong forms, lone
// surrogates, code points above U+10FFFF) becomes U+FFFD; embedded zeros are kept.
#include <string>
#include <string_view>

namespace sba {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace sba
