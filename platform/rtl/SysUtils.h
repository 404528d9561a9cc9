#pragma once
// Runtime basics: the exception family, conversions between text and numbers, indexed Format.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Variant.h"

namespace sba {

// Base of every exception the engine raises; Message() is the English text shown to callers.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EConvertError : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };
class EAbort : public Exception { using Exception::Exception; };
// An object used as a class it is not ("Invalid class typecast").
class EInvalidCast : public Exception { using Exception::Exception; };
// A division by zero that the code tests for itself ("Floating point division by zero").
class EZeroDivide : public Exception { using Exception::Exception; };

// A failed internal assumption; the message names the source unit and line.
class EAssertionFailed : public Exception {
public:
    EAssertionFailed(const std::string& what, const char* file, int line);
};

#define SBA_ASSERT(cond)                                                           \
    do {                                                                           \
        if (!(cond)) throw ::sba::EAssertionFailed(#cond, __FILE__, __LINE__);    \
    } while (0)

// ---- Text to numbers: raise EConvertError ("'x' is not a valid integer value") on bad input.
int32_t StrToInt(const std::string& s);
int64_t StrToInt64(const std::string& s);
int32_t StrToIntDef(const std::string& s, int32_t def);
int64_t StrToInt64Def(const std::string& s, int64_t def);
bool TryStrToInt(const std::string& s, int32_t& out);
bool TryStrToInt64(const std::string& s, int64_t& out);
// Accepts an optional sign, digits, the decimal point "." (or decimalSeparator), exponent; surrounding blanks.
double StrToFloat(const std::string& s, char decimalSeparator = '.');
double StrToFloatDef(const std::string& s, double def, char decimalSeparator = '.');
bool TryStrToFloat(const std::string& s, double& out, char decimalSeparator = '.');

// ---- Numbers to text
std::string IntToStr(int64_t v);
std::string IntToHex(uint64_t v, int digits);
// General format, 15 significant digits, "." or decimalSeparator ("0.1", "1E-5", "1E15", "1.23456789012346E17").
std::string FloatToStr(double v, char decimalSeparator = '.');
// FloatToStr with "." always: for text written into files and SQL.
inline std::string FloatToDotText(double v) { return FloatToStr(v, '.'); }
// Format-string numbers ("0.00", "#,##0.###", "0.0E+00", sections with ";", quoted text).
// The value is taken at 15 significant digits, then rounded to the places shown, halves to even.
std::string FormatFloat(const std::string& format, double v, char decimalSeparator = '.', char thousandSeparator = ',');
// ffFixed / ffNumber / ffGeneral style with precision and digits (FloatToStrF).
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits,
                        char decimalSeparator = '.', char thousandSeparator = ',');

// ---- Indexed Format: "%s", "%d", "%f", "%.2f", "%x", "%g", "%e", "%n", "%m", "%u", "%0:s", "%-10s", "%*d", "%%".
// Arguments are Variants: Format("%0:s has %1:d rows", {"T", 3}).
std::string Format(const std::string& format, const std::vector<Variant>& args);
std::string Format(const std::string& format, std::initializer_list<Variant> args);

// ---- ASCII-only case handling (UTF-8 bytes above 127 are left alone).
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
int CompareText(const std::string& a, const std::string& b);  // <0, 0, >0 without regard to case
bool SameText(const std::string& a, const std::string& b);
int CompareStr(const std::string& a, const std::string& b);   // byte by byte
std::string Trim(const std::string& s);       // removes characters <= ' ' at both ends
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string QuotedStr(const std::string& s);  // 'it''s'
// Replaces every (or the first) occurrence; ignoreCase compares ASCII without regard to case.
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          bool replaceAll = true, bool ignoreCase = false);
// Every placeholder of the template replaced by its value in one pass from left to right: text that
// a value brings in is never searched for placeholders again. At one position the first matching
// placeholder of the list wins.
std::string ReplacePlaceholders(const std::string& text,
                                const std::vector<std::pair<std::string, std::string>>& values);

// ---- Paths: "/" and "\\" both count as separators when taking paths apart.
std::string ExtractFilePath(const std::string& path);   // up to and including the last separator
std::string ExtractFileName(const std::string& path);   // after the last separator
std::string ExtractFileExt(const std::string& path);    // ".ext" or ""
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);  // adds "/" when missing
std::string ExcludeTrailingPathDelimiter(const std::string& path);

}  // namespace sba
