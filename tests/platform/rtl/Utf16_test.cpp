/*
 * Checks the conversion between UTF-8 and UTF-16 both ways. Well-formed texts go out and back
 * unchanged, with the number of code units checked on the way. Broken input never fails: each bad
 * piece becomes U+FFFD and reading goes on behind it.
 */
#include "Utf16.h"

#include <gtest/gtest.h>

using namespace sba;

TEST(Utf16, TextsRoundTrip) {
    struct Case {
        std::string utf8;
        size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\x84", 1},                        // Ä
        {"\xE2\x82\xAC", 1},                    // €
        {"\xF0\x9F\x98\x80", 2},                // U+1F600: a surrogate pair
        {std::string("a\0b", 3), 3},            // embedded zero kept
        {"x\xF4\x8F\xBF\xBFy", 4},              // U+10FFFF
    };
    for (const Case& c : cases) {
        std::u16string u = Utf8ToUtf16(c.utf8);
        EXPECT_EQ(u.size(), c.units) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(u), c.utf8);
    }
    // The pair by hand: 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, give D83D and its
    // lower ten, 0x200, give DE00.
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
}

TEST(Utf16, MalformedInputBecomesReplacementCharacter) {
    struct Case {
        std::string utf8;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a\xFF" "b", u"a\xFFFD" "b"},
        {"\xC3", u"\xFFFD"},                      // truncated
        {"\xE2\x82", u"\xFFFD"},                  // truncated
        {"\xC0\xAF", u"\xFFFD\xFFFD"},            // overlong lead bytes
        {"\xE0\x80\xAF", u"\xFFFD"},              // overlong
        {"\xED\xA0\x80", u"\xFFFD"},              // encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD"},          // above U+10FFFF
        {"\xE2\x82" "A", u"\xFFFD" "A"},          // next byte starts afresh
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8;
    // Lone surrogates in UTF-16.
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
    // EF BF BD is U+FFFD in UTF-8, so a low surrogate without a high one is replaced like the high
    // one above.
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}
