#pragma once
// Text routines shared by the engine: delimited lists, replacing and escaping, tests and searches,
// numbers as text, null-terminated texts and shortening for display. Texts are UTF-8 bytes; a
// "character" is a byte, and no cut ever splits a multi-byte sequence.
#include <cstdint>
#include <string>

#include "StringList.h"

namespace sba {

// ---- Splitting and joining (all append to List)

// The pieces of S between occurrences of Delim (with regard to case, left to right, no overlap);
// the text after the last delimiter is always a piece. With Unique a piece that List already holds
// (compared as the list compares) is skipped. An empty Delim gives S as the one piece.
void SplitString(const std::string& s, TStringList& list, const std::string& delim, bool unique);
void SplitCommaList(const std::string& s, TStringList& list, bool unique);
// Delim, or DelStr when Delim is empty.
void SplitDelStrList(const std::string& s, TStringList& list, const std::string& delim, bool unique);
// "," with UseComma, else DataDelimiter; never unique.
void SplitDataDelimList(const std::string& s, TStringList& list, bool useComma);
void SplitOnColon(TStringList& list, const std::string& s);
// At the first "=": Name before, Value after. Without "=": Name := S (Value empty) when
// NameWhenAlone, else Value := S (Name empty).
void SplitNameValue(const std::string& s, std::string& name, std::string& value, bool nameWhenAlone);
std::string JoinCommaList(const TStringList& list);

// ---- Replacing and escaping

std::string RemoveChar(const std::string& s, char ch);
std::string ReplaceCRWithSpace(const std::string& s);
// Every occurrence of Old replaced by New, left to right, without overlap and without searching
// inside inserted text; an empty Old changes nothing.
std::string ReplaceAll(const std::string& s, const std::string& oldText, const std::string& newText);
// Each of ; , : ( ) * $ @ # ! [ ] \ / replaced by "_".
std::string ReplaceSpecialChars(const std::string& s);
// Line feed -> \n, backslash -> \\, with EscapeComma a comma -> \c.
std::string EscapeText(const std::string& s, bool escapeComma);
// The reverse; "\" followed by any other character gives that character; a final lone "\" is dropped.
std::string UnescapeText(const std::string& s, bool escapeComma);
// Leading blanks removed, every pair of backslashes made one; a text that began with two
// backslashes keeps one extra in front.
std::string CollapseDoubleBackslashes(const std::string& s);

// ---- Tests and searches

bool StartsWith(const std::string& s, const std::string& prefix);
bool EndsWith(const std::string& s, const std::string& suffix);
bool SameUpperText(const std::string& a, const std::string& b);
bool IsAllDigits(const std::string& s);  // true for an empty text
int CountChar(const std::string& s, char ch);
// 1-based positions of the last and second-to-last Ch (-1 when missing); true when both exist.
bool FindLastTwoChars(const std::string& s, char ch, int& last, int& prev);
// Integer parts (truncated) first, then the fractions times 10^Decimals truncated: -1, 0 or 1.
int CompareAtPrecision(int decimals, double x, double y);

// ---- Numbers as text (the decimal point "." text of numbers is FloatToDotText of the runtime)

// The number format with thousands separators, Precision significant digits and Digits decimals,
// the regional separators of the settings, then trailing "0"s and a final DecimalChar removed.
std::string FormatFloatTrimmed(int precision, int digits, double value);
// Writes Value in decimal at Buffer + Used of a 255-character buffer; the number of characters
// written (0 when Used is outside the buffer; cut at the buffer's end). Not terminated.
constexpr int FormatIntBufferSize = 255;
int FormatIntToBuffer(int used, char* buffer, int64_t value);

// ---- Null-terminated texts (the pointers live as long as S)

std::string PCharToStr(const char* p);  // empty for nullptr
const char* PCharOrNil(const std::string& s);
const char* PCharOrEmpty(const std::string& s);

// ---- Shortening for display

// The first MaxBytes bytes of S, fewer when the cut would split a multi-byte sequence.
std::string Utf8Head(const std::string& s, size_t maxBytes);

// Unchanged when not longer than MaxLen; otherwise the root (network "\\server", drive "c:\" or
// "/") with the first folder, " ... " and the last separator with the name after it. The result
// may still be longer than MaxLen.
std::string ShortenPath(const std::string& path, int maxLen);
// A URL without its scheme shortened to head + "..." + tail (the short names of web resources).
std::string ShortenURL(const std::string& url, int maxLen);
// First h + "..." + last t characters, h = (MaxLen - 3) div 2, t = MaxLen - 3 - h; unchanged when
// S fits or MaxLen is below 5.
std::string MiddleEllipsis(const std::string& s, int maxLen);

}  // namespace sba
