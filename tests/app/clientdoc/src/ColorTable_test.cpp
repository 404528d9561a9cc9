/*
 * Checks how a colour table draws on a 35-colour palette: which entries the configured backgrounds
 * remove, how usage counts steer the next colour, and which names get fixed colours. The fixture
 * writes the settings first, and a table must be constructed after the settings it is meant to
 * see. The last test covers the free conversion and palette routines.
 */
#include "ColorTable.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PrivateInstallation.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {

class ColorTableTest : public ::testing::Test {
protected:
    void SetUp() override { UseSettings(""); }
    // Drops the loaded settings so that the next test does not inherit them.
    void TearDown() override { FreeSettingsIniFiles(); }

    void UseSettings(const std::string& text) {
        install.WriteGeneralSettings(text);
    }

    test::TPrivateInstallation install;
    const test::TempDir& dir = install.Dir;
};

TEST_F(ColorTableTest, WhiteBackgroundsKeepTheWholePalette) {
    TColorTable table;
    ASSERT_EQ(table.Count(), 35);
    for (int i = 0; i < 35; ++i) EXPECT_EQ(table.Color(i), GetPaletteColor(i)) << i;
}

TEST_F(ColorTableTest, BackgroundsLeaveColoursOut) {
    struct Case { const char* settings; int count; std::vector<TColor> absent; };
    const Case cases[] = {
        {"[Display]\nDefBackColor=0\n", 34, {0x000000, 0x00FFFF, 0xF0FBFF}},
        {"[Display]\nWindowsColor=0\n", 34, {0x000000}},
        {"[Display]\nDefBackColor=0x6633CC\nWindowsColor=0x990000\n", 33, {0x6633CC, 0x990000}},
        {"[Display]\nDefBackColor=15925247\n", 35, {}},  // 0xF2FFFF: also white, which is no palette colour
        {"[Display]\nDefBackColor=0xFF3399\n", 35, {}},   // palette 0 always stays
    };
    // count and absent are checked separately: the first case lists three colours but loses one
    // entry, since only black is in the palette, at index 16.
    for (const auto& c : cases) {
        UseSettings(c.settings);
        TColorTable table;
        EXPECT_EQ(table.Count(), c.count) << c.settings;
        for (TColor a : c.absent)
            for (int i = 0; i < table.Count(); ++i) EXPECT_NE(table.Color(i), a) << c.settings;
    }
}

TEST_F(ColorTableTest, NextColorHandsOutEveryColourOnceBeforeAnyTwice) {
    TColorTable table;
    for (int i = 0; i < 35; ++i) EXPECT_EQ(table.NextColor(), GetPaletteColor(i)) << i;
    // All 35 entries now have count 1, so nothing matches level 0; the level rises to 1 and the
    // search starts again at entry 0.
    EXPECT_EQ(table.NextColor(), GetPaletteColor(0));
    EXPECT_EQ(table.Level(), 1);
    EXPECT_EQ(table.NextColor(), GetPaletteColor(1));
    table.ResetUsage();
    EXPECT_EQ(table.Level(), 0);
    table.MarkUsed(0);
    table.MarkColorUsed(GetPaletteColor(1));
    EXPECT_EQ(table.NextColor(), GetPaletteColor(2));
    table.MarkUsed(99);  // outside the table: nothing
    // An unknown colour gives 0, the same answer as a real match on entry 0.
    EXPECT_EQ(table.IndexOfColor(0x123456), 0);
    EXPECT_EQ(table.IndexOfColor(GetPaletteColor(34)), 34);
}

TEST_F(ColorTableTest, NextIndexGivesZeroWhenNothingMatchesTwice) {
    TColorTable table;
    // Leaves every entry at count 2 while the level is still 0, two steps behind.
    for (int i = 0; i < 35; ++i) {
        table.MarkUsed(i);
        table.MarkUsed(i);
    }
    // Level 0 and then 1 find nothing: 0 uncounted.
    EXPECT_EQ(table.NextIndex(), 0);
    EXPECT_EQ(table.Usage(0).Count, 2);
    EXPECT_EQ(table.NextIndex(), 0);  // level 2 matches entry 0 now
    EXPECT_EQ(table.Usage(0).Count, 3);
}

TEST_F(ColorTableTest, NamesWithWordsGetFixedColours) {
    struct Case { const char* name; TColor colour; };
    const Case cases[] = {
        {"Trans Failed", 0x6633CC},   {"stop", 0x0066FF},          {"WebServer Hits", 0x6633CC},
        {"Web Server Hits", 0x33CCFF}, {"Database calls", 0xFF3399}, {"SiebelServer cpu", 0x669933},
        {"Client", 0x660099},          {"dns lookup", 0x0066FF},     {"Running Vusers", 0x006600},
    };
    // Each name gets a fresh table, because a fixed colour already taken is not handed out again.
    for (const auto& c : cases) {
        TColorTable table;
        EXPECT_EQ(table.GetColorForName(c.name), c.colour) << c.name;
    }
    // One shared table shows the fallback: names without a free fixed colour take the next unused
    // palette entries, here 0, 1 and 2.
    TColorTable table;
    EXPECT_EQ(table.GetColorForName("Passed"), 0x006600u);
    EXPECT_EQ(table.GetColorForName("PASS2"), GetPaletteColor(0));  // the fixed one is taken
    EXPECT_EQ(table.GetColorForName("Hits"), GetPaletteColor(1));
    EXPECT_EQ(table.GetColorForName(""), GetPaletteColor(2));
}

TEST(ColorRoutinesTest, Conversions) {
    EXPECT_EQ(SwapRedBlue(0x0000FF), 0xFF0000u);
    EXPECT_EQ(SwapRedBlue(0x123456), 0x563412u);
    // The top byte is dropped before the swap, but a value with the high bit set, as in the next
    // check, gives 0.
    EXPECT_EQ(SwapRedBlue(0x7F123456), 0x563412u);
    EXPECT_EQ(SwapRedBlue(0x80000005), 0u);
    EXPECT_EQ(InvertColor(0), 0xFFFFFFu);
    EXPECT_EQ(InvertColor(0xFF123456), 0xEDCBA9u);
    // The index wraps around the 35 entries: 35 lands on entry 0 and -1 on entry 34.
    EXPECT_EQ(GetPaletteColor(35), 0xFF3399u);
    EXPECT_EQ(GetPaletteColor(34), 0x996666u);
    EXPECT_EQ(GetPaletteColor(16), 0x000000u);
    EXPECT_EQ(GetPaletteColor(-1), 0x996666u);
}

}  // namespace sba
