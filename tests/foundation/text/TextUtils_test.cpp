/*
 * Table-driven checks of the text helpers: splitting and joining lists, escaping, searching,
 * number formatting and shortening long texts. Most tests run one function over a list of inputs
 * with expected results. A few helpers depend on the globals DataDelimiter and DecimalChar, so the
 * tests that change these put the old value back. The last test runs the shortening functions over
 * multi-byte text at many lengths and uses ValidUtf8 to see that no character is cut in half.
 */
#include "TextUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SbaSettings.h"

namespace sba {
namespace {

// Copies the list into a vector so that whole lists can be compared and printed on failure.
std::vector<std::string> Items(const TStringList& l) { return {l.begin(), l.end()}; }

TEST(TextUtils, SplitString) {
    struct Case { std::string s; std::string delim; bool unique; std::vector<std::string> pieces; };
    const Case cases[] = {
        {"a,b,,c", ",", false, {"a", "b", "", "c"}},
        {"a,A,b", ",", true, {"a", "b"}},
        {"", ",", false, {""}},
        {"a,", ",", false, {"a", ""}},
        {"x<#>y<#>z", "<#>", false, {"x", "y", "z"}},
        {"aXXXb", "XX", false, {"a", "Xb"}},
        {"aXb", "x", false, {"aXb"}},
        {"ab", "", false, {"ab"}},
    };
    // An empty text still yields one empty piece, and an empty delimiter splits nothing. Matching
    // goes from the left: "aXXXb" cut at "XX" leaves "a" and "Xb". With unique set, "A" counts as
    // a repeat of "a", and the first spelling is kept.
    for (const auto& c : cases) {
        TStringList l;
        SplitString(c.s, l, c.delim, c.unique);
        EXPECT_EQ(Items(l), c.pieces) << c.s;
    }
    TStringList pre;
    pre.Add("B");
    // "b" is dropped because "B" is already there, so only "a" is added after it.
    SplitCommaList("a,b", pre, true);  // unique also against what the list held
    EXPECT_EQ(Items(pre), (std::vector<std::string>{"B", "a"}));
}

TEST(TextUtils, SplitVariants) {
    TStringList l;
    // Here an empty delimiter means "<#>", unlike in SplitString, where it means no split. Each
    // call adds to the same list, so the final check covers all four.
    SplitDelStrList("a<#>b", l, "", false);
    SplitDelStrList("c;d", l, ";", false);
    SplitDataDelimList("e,f", l, true);
    SplitOnColon(l, "g:h");
    EXPECT_EQ(Items(l), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // The delimiter is a global, so it is saved here and restored below; otherwise later tests
    // would split at ';'.
    char saved = DataDelimiter;
    DataDelimiter = ';';
    TStringList m;
    SplitDataDelimList("a;a,b", m, false);
    EXPECT_EQ(Items(m), (std::vector<std::string>{"a", "a,b"}));
    DataDelimiter = saved;
    // Pieces are joined without quoting: "a" and "a,b" give "a,a,b", which would split again into
    // three pieces.
    EXPECT_EQ(JoinCommaList(m), "a,a,b");
    EXPECT_EQ(JoinCommaList(TStringList()), "");
}

TEST(TextUtils, SplitNameValue) {
    // The flag decides where a text without '=' goes: into the name when true, into the value when
    // false. Only the first '=' splits, so "k=v=w" gives "k" and "v=w".
    struct Case { const char* s; bool alone; const char* name; const char* value; };
    const Case cases[] = {
        {"k=v", true, "k", "v"}, {"k=v=w", false, "k", "v=w"}, {"=v", true, "", "v"},
        {"k", true, "k", ""},    {"k", false, "", "k"},        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start non-empty to prove that they are overwritten even when the result is
        // empty.
        std::string name = "old", value = "old";
        SplitNameValue(c.s, name, value, c.alone);
        EXPECT_EQ(name, c.name) << c.s;
        EXPECT_EQ(value, c.value) << c.s;
    }
}

TEST(TextUtils, ReplacingAndEscaping) {
    EXPECT_EQ(RemoveChar("a-b-c", '-'), "abc");
    // Only the carriage return becomes a space; the line feed after it stays.
    EXPECT_EQ(ReplaceCRWithSpace("a\r\nb\r"), "a \nb ");
    // Replaced text is not scanned again. Otherwise "a" to "aa" would never end; here three
    // characters become six.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("abab", "ab", "x"), "xx");
    EXPECT_EQ(ReplaceAll("aBab", "ab", "x"), "aBx");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceSpecialChars("a;b,c:d(e)f*g$h@i#j!k[l]m\\n/o.p-q"), "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o.p-q");

    struct Case { std::string plain; bool comma; std::string escaped; };
    const Case cases[] = {
        {"a\n,\\", true, "a\\n\\c\\\\"},
        {"a\n,\\", false, "a\\n,\\\\"},
        {"", true, ""},
        {"x\\ny", true, "x\\\\ny"},
    };
    // Each case runs in both directions. The comma flag must be the same both ways, since "\c"
    // stands for a comma only when it is set.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeText(c.plain, c.comma), c.escaped);
        EXPECT_EQ(UnescapeText(c.escaped, c.comma), c.plain);
    }
    // Without the comma flag "\c" is not an escape: the backslash goes and the 'c' stays.
    EXPECT_EQ(UnescapeText("a\\c", false), "ac");
    // An unknown escape loses its backslash, and so does a lone one at the end.
    EXPECT_EQ(UnescapeText("a\\qb\\", true), "aqb");

    EXPECT_EQ(CollapseDoubleBackslashes("  c:\\\\dir\\\\f"), "c:\\dir\\f");
    // A leading pair of backslashes marks a network path and stays double, while later pairs
    // collapse. Leading spaces are removed first, so the pair is also recognised after a blank.
    EXPECT_EQ(CollapseDoubleBackslashes("\\\\server\\\\share"), "\\\\server\\share");
    EXPECT_EQ(CollapseDoubleBackslashes(" \\\\srv\\x"), "\\\\srv\\x");
    EXPECT_EQ(CollapseDoubleBackslashes("   "), "");
}

TEST(TextUtils, TestsAndSearches) {
    EXPECT_TRUE(StartsWith("abc", "ab"));
    EXPECT_FALSE(StartsWith("abc", "AB"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_TRUE(EndsWith("abc", "bc"));
    EXPECT_FALSE(EndsWith("c", "bc"));
    EXPECT_TRUE(SameUpperText("aBc", "AbC"));
    EXPECT_FALSE(SameUpperText("abc", "abd"));
    // An empty text holds no non-digit, so it passes; callers that need a number must test for
    // empty themselves.
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("-1"));
    EXPECT_EQ(CountChar("a#b#c", '#'), 2);

    struct Case { const char* s; bool both; int last; int prev; };
    // Positions count from 1, not 0: in "a/b/c/d" the last slash is character 6 and the one before
    // it character 4. A missing one is -1, and the result is true only when both exist.
    const Case cases[] = {{"a/b/c/d", true, 6, 4}, {"a/b", false, 2, -1}, {"ab", false, -1, -1}, {"//", true, 2, 1}};
    for (const auto& c : cases) {
        int last = 0, prev = 0;
        EXPECT_EQ(FindLastTwoChars(c.s, '/', last, prev), c.both) << c.s;
        EXPECT_EQ(last, c.last) << c.s;
        EXPECT_EQ(prev, c.prev) << c.s;
    }
}

TEST(TextUtils, CompareAtPrecision) {
    // Digits beyond the precision are cut off, not rounded: at 3 decimals 1.0004 and 1.0009 both
    // become 1.000 and are equal, while 1.999 stays below 2.0.
    struct Case { int decimals; double x; double y; int result; };
    const Case cases[] = {
        {3, 1.0004, 1.0009, 0}, {3, 1.0014, 1.0009, 1}, {3, 1.999, 2.0, -1}, {5, 1.000011, 1.000019, 0},
        {7, 0.12345678, 0.12345671, 0}, {7, 0.1234568, 0.1234567, 1}, {3, 5.0, 5.0, 0}, {3, 2.5, 1.9, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareAtPrecision(c.decimals, c.x, c.y), c.result) << c.x << " vs " << c.y;
}

TEST(TextUtils, FormatFloatTrimmed) {
    // The second number is the most decimals shown; the value is rounded to it and trailing zeros
    // go. With 3 digits, 2.0006 gives "2.001" and 0.0004 gives "0".
    struct Case { int precision; int digits; double value; const char* text; };
    const Case cases[] = {
        {15, 3, 2.5, "2.5"}, {15, 3, 4, "4"}, {15, 4, 1234.5678, "1,234.5678"}, {15, 3, 1000, "1,000"},
        {15, 3, 0.0004, "0"}, {15, 3, 2.0006, "2.001"}, {15, 3, -3.25, "-3.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloatTrimmed(c.precision, c.digits, c.value), c.text) << c.value;
    char saved = DecimalChar;
    DecimalChar = '.';
    EXPECT_EQ(FormatFloatTrimmed(15, 3, 12.10), "12.1");
    DecimalChar = saved;
}

TEST(TextUtils, FormatIntToBuffer) {
    char buf[FormatIntBufferSize + 1];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(FormatIntToBuffer(0, buf, 1234), 4);
    EXPECT_EQ(std::string(buf, 4), "1234");
    // The offset continues where the first call ended, as its return value of 4 says.
    EXPECT_EQ(FormatIntToBuffer(4, buf, -5), 2);
    EXPECT_EQ(std::string(buf, 6), "1234-5");
    EXPECT_EQ(FormatIntToBuffer(253, buf, 123456), 2);  // cut at the buffer's end
    EXPECT_EQ(std::string(buf + 253, 2), "12");
    // Only two of six digits fitted at offset 253, so the usable part ends at 255 and this byte
    // must keep its fill value. No terminator is written there either.
    EXPECT_EQ(buf[255], 'x');
    // An offset at the end, a negative one and a null buffer all write nothing and return 0.
    EXPECT_EQ(FormatIntToBuffer(255, buf, 1), 0);
    EXPECT_EQ(FormatIntToBuffer(-1, buf, 1), 0);
    EXPECT_EQ(FormatIntToBuffer(0, nullptr, 1), 0);
}

TEST(TextUtils, NullTerminatedTexts) {
    EXPECT_EQ(PCharToStr(nullptr), "");
    EXPECT_EQ(PCharToStr("abc"), "abc");
    std::string empty, text = "x";
    // The two helpers differ only for an empty text: one gives a null pointer, the other a pointer
    // to an empty string.
    EXPECT_EQ(PCharOrNil(empty), nullptr);
    EXPECT_STREQ(PCharOrNil(text), "x");
    ASSERT_NE(PCharOrEmpty(empty), nullptr);
    EXPECT_STREQ(PCharOrEmpty(empty), "");
}

// One input, its length limit and the expected text, shared by the three shortening tests.
struct CutCase {
    std::string in;
    int maxLen;
    std::string out;
};

// The limit triggers shortening but does not cap the result: root, first folder and file name are
// kept whole. With a limit of 20, "c:\Results ... \res.sbr" is still 23 characters. A path with
// nothing between those parts comes back unchanged.
TEST(TextUtils, ShortenPath) {
    const CutCase cases[] = {
        {"c:\\short.txt", 42, "c:\\short.txt"},
        {"c:\\Results\\Long folder\\deeper\\and deeper\\res.sbr", 20, "c:\\Results ... \\res.sbr"},
        {"\\\\server\\share\\folder\\deep\\deeper\\res.sbr", 20, "\\\\server ... \\res.sbr"},
        {"/home/user/results/run one/second/res.sbr", 20, "/home ... /res.sbr"},
        {"c:\\Results\\res.sbr", 5, "c:\\Results\\res.sbr"},
        {"averyveryverylongfilename.sbr", 10, "averyveryverylongfilename.sbr"},
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortenPath(c.in, c.maxLen), c.out) << c.in;
}

TEST(TextUtils, ShortenURL) {
    const CutCase cases[] = {
        {"reports/daily/summary/index.htm", 25, "report...ummary/index.htm"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", 25, "abcdefgh...wxyz0123456789"},
        {"http://host/page.htm", 25, "host/page.htm"},
        {"https://host/dir/", 25, "host/dir"},
        {"HTTP://host/x", 25, "HTTP://host/x"},
        {"http://www.example.test/a/b/c/d/e/f/g/h/index.html", 30, "www.example..../g/h/index.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortenURL(c.in, c.maxLen), c.out) << c.in;
    // Long enough texts come out exactly MaxLen long.
    for (int maxLen : {15, 20, 25, 30, 40}) {
        std::string r = ShortenURL("host.test/a/bb/ccc/dddd/eeeee/ffffff/ggggggg/hhhhhhhh.htm", maxLen);
        EXPECT_EQ(static_cast<int>(r.size()), maxLen) << r;
    }
}

TEST(TextUtils, MiddleEllipsis) {
    // The three dots take their share of the limit and the rest is divided, an odd byte going to
    // the tail: limit 8 leaves 5, so 2 in front and 3 behind. Below 5 the text comes back whole.
    const CutCase cases[] = {
        {"abcdefghij", 7, "ab...ij"}, {"abcdefghij", 10, "abcdefghij"}, {"abcdefghij", 5, "a...j"},
        {"abcdefghij", 4, "abcdefghij"}, {"abcdefghij", 8, "ab...hij"}, {"", 3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MiddleEllipsis(c.in, c.maxLen), c.out) << c.in << " " << c.maxLen;
}

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the sequence. A continuation byte in this place gives
        // 0, which is what a tail cut in mid-character would start with.
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(TextUtils, CutsNeverSplitUtf8) {
    // "é" is two bytes, "€" three.
    const std::string texts[] = {
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
        "r\xE2\x82\xAC" "ports/da\xE2\x82\xAC" "ly/s\xC3\xA9mmary/ind\xC3\xA9x\xE2\x82\xAC.htm",
        "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
    };
    for (const auto& t : texts) {
        // Limits run from 1 to one more than the text's length, so too small, cutting and
        // non-cutting limits all occur.
        for (int maxLen = 1; maxLen < static_cast<int>(t.size()) + 2; ++maxLen) {
            std::string m = MiddleEllipsis(t, maxLen);
            EXPECT_TRUE(ValidUtf8(m)) << maxLen;
            // Smaller limits return the text uncut, so the length bound holds only from 5 up.
            if (maxLen >= 5) {
                EXPECT_LE(static_cast<int>(m.size()), maxLen);
            }
            if (maxLen >= 10) {
                EXPECT_TRUE(ValidUtf8(ShortenURL(t, maxLen))) << maxLen;
            }
        }
    }
    // Limit 7 leaves 4 bytes beside the dots, 2 on each side: exactly one two-byte character at
    // each end.
    EXPECT_EQ(MiddleEllipsis("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 7), "\xC3\xA9...\xC3\xA9");
}

}  // namespace
}  // namespace sba
