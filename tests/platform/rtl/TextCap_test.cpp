// The cut of a text to a number of characters: at a character's start, never inside a UTF-8
// sequence, and only when the text is longer.
#include <gtest/gtest.h>

#include "TextCap.h"

namespace sba {
namespace {

TEST(TextCapTest, TextsAreCutAtTheStartOfACharacter) {
    const std::string euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    const struct Case {
        std::string text;
        size_t max;
        std::string cut;
        bool longer;
    } cases[] = {
        {"abc", 3, "abc", false},
        {"abcd", 3, "abc", true},
        {"", 0, "", false},
        {"a", 0, "", true},
        {euro + euro + euro, 2, euro + euro, true},
        {euro + euro, 2, euro + euro, false},
        {"a" + clef + "b", 2, "a" + clef, true},
        {clef + clef, 1, clef, true},
        {"\x80\x80x", 1, "\x80\x80x", false},  // stray continuation bytes belong to no character
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CapText(text, c.max), c.longer) << c.text;
        EXPECT_EQ(text, c.cut) << c.text;
        EXPECT_LE(Utf8Length(text), c.max) << c.text;
    }
    std::string huge(1 << 20, 'x');
    EXPECT_TRUE(CapText(huge));
    EXPECT_EQ(huge.size(), kMaxChartTextChars);
}

TEST(TextCapTest, CharactersAreCountedWhole) {
    // "\xC3\xA9" is two bytes, "\xE2\x82\xAC" three; stray continuation bytes join the character
    // before them and belong to none at the start.
    const struct {
        std::string text;
        size_t length;
        size_t take;
        std::string head;
    } cases[] = {
        {"", 0, 3, ""},
        {"abc", 3, 2, "ab"},
        {"abc", 3, 5, "abc"},
        {"\xC3\xA9\xE2\x82\xAC" "x", 3, 2, "\xC3\xA9\xE2\x82\xAC"},
        {"\xC3\xA9\xE2\x82\xAC" "x", 3, 0, ""},
        {"a\x80\x80" "b", 2, 1, "a\x80\x80"},
        {"\x80" "a", 1, 1, "\x80" "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
        EXPECT_EQ(c.text.substr(0, Utf8PrefixBytes(c.text, c.take)), c.head) << c.text << " " << c.take;
    }
}

}  // namespace
}  // namespace sba
