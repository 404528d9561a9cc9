/*
 * Pins the exact text and errors of the number, format, string and path helpers. Most tests feed
 * literal input and compare the whole result, so a change in rounding, padding or sign shows up at
 * once. Numbers go out through FloatToStr, FloatToStrF, FormatFloat and Format, and come in
 * through the StrTo functions, which throw EConvertError on bad text unless the Def form supplies
 * a fallback. Separators are passed as arguments where a test departs from the point and comma.
 */
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sba {

TEST(FloatToStr, GeneralFormatWith15SignificantDigits) {
    // Rounding to 15 digits comes before the choice of form: 999999999999999.9 has 16 digits,
    // becomes 1E15 and is then written with an exponent, while 1e14 still fits in plain digits.
    // Small values switch between 0.0001 and 1E-5. The sum 0.3 + 0.6 is slightly below 0.9 in
    // binary, and the rounding hides that.
    struct Case { double in; const char* out; } cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1.0, "1"}, {-1.5, "-1.5"}, {0.1, "0.1"}, {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"}, {1e-5, "1E-5"}, {1.5e-5, "1.5E-5"}, {0.0001, "0.0001"},
        {0.00012345, "0.00012345"}, {1e15, "1E15"}, {1e14, "100000000000000"},
        {123456789012345678.0, "1.23456789012346E17"}, {123456789012345.0, "123456789012345"},
        {-2.5e-10, "-2.5E-10"}, {1.7976931348623157e308, "1.79769313486232E308"}, {0.3 + 0.6, "0.9"},
        {100.25, "100.25"}, {999999999999999.9, "1E15"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.in), c.out) << c.out;
    EXPECT_EQ(FloatToStr(1.5, ','), "1,5");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(FloatToDotText(2.25), "2.25");
}

TEST(FloatToStrF, FixedNumberExponent) {
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffFixed, 15, 2), "1234.57");
    EXPECT_EQ(FloatToStrF(0.125, TFloatFormat::ffFixed, 15, 2), "0.12");  // halves to even
    EXPECT_EQ(FloatToStrF(0.135, TFloatFormat::ffFixed, 15, 2), "0.14");
    // A negative value that rounds to zero loses its sign.
    EXPECT_EQ(FloatToStrF(-0.001, TFloatFormat::ffFixed, 15, 2), "0.00");
    EXPECT_EQ(FloatToStrF(5, TFloatFormat::ffFixed, 15, 0), "5");
    EXPECT_EQ(FloatToStrF(0.05, TFloatFormat::ffFixed, 15, 3), "0.050");
    EXPECT_EQ(FloatToStrF(1234567.891, TFloatFormat::ffNumber, 15, 2), "1,234,567.89");
    // Grouping follows rounding: 999.999 carries to 1000.00 and so gains a separator.
    EXPECT_EQ(FloatToStrF(-999.999, TFloatFormat::ffNumber, 15, 2), "-1,000.00");
    // Here the third argument counts significant digits and the last one the least exponent
    // digits, so 2 gives E+03 and 0 gives E-4 below.
    EXPECT_EQ(FloatToStrF(1234.56, TFloatFormat::ffExponent, 4, 2), "1.235E+03");
    EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2), "1.234E+03");  // halves to even
    EXPECT_EQ(FloatToStrF(0.00012, TFloatFormat::ffExponent, 3, 0), "1.20E-4");
}

TEST(FormatFloat, Patterns) {
    // A 0 forces a digit and a # drops it when it is not needed, hence ".5" and "1". Sections
    // after semicolons serve negative and zero values; 0.01 rounds to 0.0 in the first section and
    // therefore takes the zero text. A negative section prints no minus of its own, and an empty
    // pattern falls back to the general form.
    struct Case { const char* fmt; double v; const char* out; } cases[] = {
        {"0.00", 3.14159, "3.14"}, {"0.00", 0.5, "0.50"}, {"0.00", -2, "-2.00"}, {"#.##", 0.5, ".5"},
        {"#.##", 1, "1"}, {"0", 2.5, "2"}, {"0", 3.5, "4"}, {"#,##0.###", 1234567.1234, "1,234,567.123"},
        {"#,##0", 999, "999"}, {"000", 7, "007"}, {"0.0E+00", 12345, "1.2E+04"}, {"0.00E-0", 0.000123, "1.23E-4"},
        {"0.0;(0.0)", -3.25, "(3.2)"}, {"0.0;(0.0);'zero'", 0, "zero"}, {"0.0;(0.0);'zero'", 0.01, "zero"},
        {"0.0%", 12.34, "12.3%"}, {"'Value: '0", 42, "Value: 42"}, {"0.00", -0.001, "0.00"}, {"", 0.1, "0.1"},
        {"0.###", 2.0, "2"}, {"00.00", 123.456, "123.46"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.fmt, c.v), c.out) << c.fmt << " " << c.v;
    // The pattern keeps ',' and '.' in their usual roles; the arguments change only what is
    // written.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, ',', '.'), "1.234,50");
}

TEST(StrToInt, ValidAndInvalid) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -17 "), -17);
    EXPECT_EQ(StrToInt("+5"), 5);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    // Hex digits may fill all 32 bits, so this wraps to -1, whereas decimal 2147483648 is refused
    // below.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    // The last entry exceeds even 64 bits, so an overflow while parsing must not pass as a small
    // number.
    for (const char* bad : {"", " ", "abc", "1.5", "12a", "2147483648", "-", "$", "1 2", "9223372036854775808"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
        EXPECT_EQ(StrToIntDef(bad, -7), -7) << bad;
    }
    try {
        StrToInt("x1");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
    }
}

TEST(StrToFloat, ValidAndInvalid) {
    struct Case { const char* in; double out; } cases[] = {
        {"1.5", 1.5}, {" -2.25 ", -2.25}, {"1e3", 1000}, {"1E-3", 0.001}, {".5", 0.5}, {"5.", 5.0}, {"+7", 7},
        {"0", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToFloat(c.in), c.out) << c.in;
    EXPECT_DOUBLE_EQ(StrToFloat("1,5", ','), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat("1e-400"), 0.0);  // underflow is zero, not an error
    // EXPECT_DOUBLE_EQ holds 0.0 and -0.0 equal, so the sign of the result is not checked.
    EXPECT_DOUBLE_EQ(StrToFloat("-0"), 0.0);
    // "1,5" fails only because the separator is the point here. Overflow, as in 1e999, is an error
    // although underflow is not, and the words for infinity and NaN are refused.
    for (const char* bad : {"", "abc", "1.2.3", "1e", "e5", "1,5", "inf", "nan", "1e999", "."}) {
        EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 2.5), 2.5);
    try {
        StrToFloat("zz");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'zz' is not a valid floating point value");
    }
}

TEST(Format, IndexedArgumentsAndTypes) {
    EXPECT_EQ(Format("%0:s has %1:d rows", {"T", 3}), "T has 3 rows");
    // An explicit index also moves the running position: after %0:s the plain %s takes argument 1,
    // "b".
    EXPECT_EQ(Format("%1:s-%0:s-%s", {"a", "b", "c"}), "b-a-b");
    EXPECT_EQ(Format("%s%s", {"x", "y"}), "xy");
    EXPECT_EQ(Format("100%%", {}), "100%");
    // Width pads with spaces, on the right after a minus; precision on an integer pads with zeros.
    EXPECT_EQ(Format("%5d|%-5d|%.3d", {42, 42, 7}), "   42|42   |007");
    // The star takes its width from the arguments, so 4 is used up before 9 is printed.
    EXPECT_EQ(Format("%*d", {4, 9}), "   9");
    EXPECT_EQ(Format("%.2f", {3.14159}), "3.14");
    EXPECT_EQ(Format("%f", {2.0}), "2.00");
    EXPECT_EQ(Format("%n", {1234567.5}), "1,234,567.50");
    EXPECT_EQ(Format("%x %.4x", {255, 10}), "FF 000A");
    EXPECT_EQ(Format("%g", {0.1}), "0.1");
    // Without a precision, 15 significant digits and at least three exponent digits are written.
    EXPECT_EQ(Format("%e", {1234.5}), "1.23450000000000E+003");
    EXPECT_EQ(Format("%.3s", {"abcdef"}), "abc");
    EXPECT_EQ(Format("%d", {int64_t(-9000000000)}), "-9000000000");
    // The int argument is read as 32 unsigned bits, giving 4294967295 and not a 64-bit value.
    EXPECT_EQ(Format("%u", {-1}), "4294967295");
    EXPECT_EQ(Format("%s", {1.5}), "1.5");
    // %d converts neither text nor a fraction, though %s above accepts a number.
    EXPECT_THROW(Format("%d", {"x"}), EConvertError);
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%s %s", {"x"}), EConvertError);
    EXPECT_THROW(Format("%", {1}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
}

TEST(Text, CaseTrimQuoteReplace) {
    // The bytes of a non-ASCII letter must come through unchanged.
    EXPECT_EQ(UpperCase("abcÄz"), "ABCÄZ");
    EXPECT_EQ(LowerCase("ABC"), "abc");
    EXPECT_EQ(CompareText("abc", "ABD"), -1);
    EXPECT_EQ(CompareText("B", "a"), 1);
    EXPECT_EQ(CompareText("ab", "AB"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_TRUE(SameText("Stormbench", "STORMBENCH"));
    EXPECT_FALSE(SameText("a", "ab"));
    // Case counts here: 'B' is 66 and 'a' is 97, the reverse of what CompareText gives.
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x "), "  x");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    // The first flag replaces every match, the second ignores case.
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", true, true), "a-b-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-"), "aXb-c");
    EXPECT_EQ(StringReplace("aaa", "a", "b", false), "baa");
    // An empty search text matches nothing, so the input comes back.
    EXPECT_EQ(StringReplace("abc", "", "z"), "abc");
    // One pass: a value that holds a placeholder stays as it is.
    EXPECT_EQ(ReplacePlaceholders("[%T%] = %ID%;", {{"%T%", "x%ID%"}, {"%ID%", "5"}}), "[x%ID%] = 5;");
    // Both %A% become "%B", which is not scanned again; only the %B of the input turns into "b".
    EXPECT_EQ(ReplacePlaceholders("%A%%A%%B", {{"%A%", "%B"}, {"%B", "b"}}), "%B%Bb");
    EXPECT_EQ(ReplacePlaceholders("", {{"%A%", "a"}}), "");
}

TEST(Paths, BothSeparators) {
    EXPECT_EQ(ExtractFilePath("C:\\dir\\file.txt"), "C:\\dir\\");
    EXPECT_EQ(ExtractFilePath("/a/b/c.ini"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("plain"), "");
    EXPECT_EQ(ExtractFileName("a\\b/c.lrr"), "c.lrr");
    // A path of this system keeps the backslashes of its names.
    EXPECT_EQ(ExtractFilePath("/x/a\\b\\c/a\\b\\c.sbr"), "/x/a\\b\\c/");
    EXPECT_EQ(ExtractFileName("/x/a\\b\\c/a\\b\\c.sbr"), "a\\b\\c.sbr");
    // A dot in a folder name starts no extension.
    EXPECT_EQ(ExtractFileExt("/x.y/file"), "");
    EXPECT_EQ(ExtractFileExt("/x/file.tar.gz"), ".gz");
    EXPECT_EQ(ChangeFileExt("/x/a.lra", ".mdb"), "/x/a.mdb");
    // With no extension to replace, the new one is appended.
    EXPECT_EQ(ChangeFileExt("/x/a", ".mdb"), "/x/a.mdb");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
    // A backslash already counts as a trailing delimiter, so no slash is added.
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/x/"), "/x");
}

TEST(Exceptions, AssertionNamesUnitAndLine) {
    try {
        SBA_ASSERT(1 + 1 == 3);
        FAIL();
    } catch (const EAssertionFailed& e) {
        // The message carries the source file's name, so renaming this test file means changing
        // this text too.
        EXPECT_NE(e.Message().find("SysUtils_test.cpp"), std::string::npos);
        EXPECT_NE(e.Message().find("line"), std::string::npos);
    }
    EInOutError io("disk");
    EXPECT_STREQ(io.what(), "disk");
}

}  // namespace sba
