#pragma once
// The system's stock GUI font as far as the engine asks for it: its character set, which follows
// the system's default language.
#include <cstdint>

namespace sba {

constexpr uint16_t JapaneseLanguageId = 1041;
constexpr uint8_t AnsiCharset = 0;
constexpr uint8_t ShiftJisCharset = 128;

// The character set of the default GUI font: Shift-JIS (128) while the system language of
// RegionalSettings() is Japanese (1041), else ANSI (0).
uint8_t DefaultGuiFontCharset();

}  // namespace sba
