// The ANSI code page by the system language and the encoder of UTF-8 text into it.
#include <gtest/gtest.h>

#include <string>

#include "AnsiCodePage.h"
#include "RegionalSettings.h"

namespace sba {
namespace {

TEST(AnsiCodePage, FollowsTheDefaultLanguage) {
    // The whole identifier decides: 0x0804 and 0x0404 share their low byte but get pages 936 and
    // 950. Language 0 falls back to 1252.
    const std::pair<uint16_t, uint32_t> cases[] = {
        {0x0411, 932}, {0x0412, 949}, {0x0804, 936}, {0x0404, 950}, {1033, 1252}, {0x0407, 1252}, {0, 1252}};
    for (const auto& [language, page] : cases) EXPECT_EQ(AnsiCodePageOfLanguage(language), page) << language;
    RegionalSettings().SetSystemLanguage("Korean", 0x0412);
    EXPECT_EQ(AnsiCodePage(), 949u);
    // The setting is shared by the whole program, so it is put back for later tests.
    RegionalSettings().Reset();
    EXPECT_EQ(AnsiCodePage(), 1252u);
}

TEST(AnsiCodePage, EncodesWhatThePageHasAndMarksTheRest) {
    struct Case {
        const char* name;
        std::string utf8;
        uint32_t page;
        std::string expected;
    };
    const Case cases[] = {
        {"ascii", "a<b&c \"x\"", 1252, "a<b&c \"x\""},
        {"latin letters and the euro", "\xC3\xA9\xC3\x9F \xE2\x82\xAC", 1252, "\xE9\xDF \x80"},
        {"a character the page lacks", "\xE6\x97\xA5x", 1252, "?x"},
        {"a four-byte character", "\xF0\x9F\x98\x80!", 1252, "?!"},
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", 932, "\x93\xFA\x96\x7B"},
        {"Korean", "\xED\x95\x9C", 949, "\xC7\xD1"},
        {"simplified Chinese", "\xE4\xB8\xAD", 936, "\xD6\xD0"},
        {"traditional Chinese", "\xE4\xB8\xAD", 950, "\xA4\xA4"},
        {"Japanese lacks the e-acute", "\xC3\xA9", 932, "?"},
        {"a stray continuation byte", std::string("a\x80" "b"), 1252, "a?b"},
        {"a cut sequence at the end", "a\xE6\x97", 1252, "a??"},
        {"a lead without its continuation", "\xE6" "ab", 1252, "?ab"},
        {"empty", "", 932, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeToCodePage(c.utf8, c.page), c.expected) << c.name;
}

}  // namespace
}  // namespace sba
