#pragma once
// The system's ANSI code page, chosen by the default language of the regional settings, and the one
// encoder of the engine's UTF-8 text into it. Pages and spreadsheets written for the host's readers
// are single-byte (or double-byte for the East Asian pages) text in that code page.
#include <cstdint>
#include <string>

namespace sba {

// 932 for 0x0411, 949 for 0x0412, 936 for 0x0804, 950 for 0x0404, 1252 for any other language.
uint32_t AnsiCodePageOfLanguage(uint16_t languageId);
// The code page of RegionalSettings().LanguageId().
uint32_t AnsiCodePage();
// The iconv name of a code page ("CP932"...); "CP1252" for one this engine does not write.
std::string CodePageCharsetName(uint32_t codePage);

// Text (UTF-8) in the code page: a character the page lacks, and every byte of a broken UTF-8
// sequence, becomes "?". Raises Exception when the converter cannot be opened.
std::string EncodeToCodePage(const std::string& utf8, uint32_t codePage);
// EncodeToCodePage with AnsiCodePage().
std::string EncodeToAnsi(const std::string& utf8);

}  // namespace sba
