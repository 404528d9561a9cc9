// The names map of a metadata group: pairs, hidden names, macro expansion and its capacity; the
// group lists that the filter dialogs read from the global metadata file.
#include "PrivateInstallation.h"
#include "SbaNamesMap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "SbaMetaDataIni.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Text outside macros is copied, and a name between two "@" becomes its column in brackets, or the
// name itself when no pair has it. After "@!" the text is copied without look-up up to "!@", and
// "@!@" gives a single "@".
TEST(NamesMap, ExpandsMacros) {
    TSba_NamesMap map;
    map.AddName("Transaction", "Event Name");
    // The "]" in this column tests doubling on a mapped name; "@x]y@" below tests it on an
    // unmapped one.
    map.AddName("Odd", "a]b");
    struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"(@Transaction@ = 'a@!@b')", "([Event Name] = 'a@b')"},
        {"@transaction@", "[Event Name]"},  // names compare without regard to case
        {"@Host@", "[Host]"},
        {"@@", "[]"},
        {"@!x!@", "x"},
        {"@!@", "@"},
        {"x @abc", "x "},          // an open macro is dropped
        {"", ""},
        {"@Odd@ and @x]y@", "[a]]b] and [x]]y]"},  // "]" inside the brackets is doubled
        {"@!a]b!@", "a]b"},        // the raw form stays as written
        {"@!@!@", "@!"},           // "@!@", a copied "!", then a macro left open
    };
    for (const auto& c : cases) EXPECT_EQ(map.ExpandMacros(c.Text), c.Expected) << c.Text;
    // The length 12 (6 + 1 + 5) carries the NUL and the second macro into the string. Built from
    // the literal alone, it would already stop at the NUL and prove nothing about ExpandMacros.
    EXPECT_EQ(map.ExpandMacros(std::string("@Host@\0@Odd@", 12)), "[Host]");  // NUL ends the text
}

TEST(NamesMap, PairsHiddenNamesAndCopies) {
    TSba_NamesMap map;
    map.AddName("Transaction", "Event Name");
    map.AddName("Transaction", "Other");  // no duplicate test: the first pair answers
    map.AddHiddenName("Host");
    std::string text;
    EXPECT_TRUE(map.GetColumnName("TRANSACTION", text));
    EXPECT_EQ(text, "Event Name");
    EXPECT_TRUE(map.GetDimensionName("other", text));
    EXPECT_EQ(text, "Transaction");
    // The reverse look-up searches the columns only, so a dimension name finds nothing there.
    EXPECT_FALSE(map.GetDimensionName("Transaction", text));
    EXPECT_TRUE(map.IsColumnName("event name"));
    EXPECT_FALSE(map.IsColumnName("Transaction"));
    EXPECT_TRUE(map.IsHiddenName("host"));

    TSba_NamesMap copy;
    // This pair must vanish: Assign replaces, so the count is 2 and not 3, with both "Transaction"
    // pairs carried over.
    copy.AddName("x", "y");
    copy.Assign(map);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_TRUE(copy.IsHiddenName("Host"));
    EXPECT_FALSE(copy.IsColumnName("y"));
}

TEST(NamesMap, RefusesPairsBeyondItsCapacity) {
    TSba_NamesMap map;
    for (int i = 0; i < TSba_NamesMap::MaxPairs; ++i) map.AddName("n" + IntToStr(i), "c" + IntToStr(i));
    EXPECT_THROW(map.AddName("one more", "column"), Exception);
    // The refused pair must leave no half entry: the count and the column list both stay at the
    // limit.
    EXPECT_EQ(map.Count(), TSba_NamesMap::MaxPairs);
    EXPECT_EQ(map.Columns.Count(), TSba_NamesMap::MaxPairs);
}

class MetaDataGroupLists : public ::testing::Test {
protected:
    // The settings files are shared by the whole process, so they are freed before and after each
    // test to keep one test's groups out of the next.
    void SetUp() override { FreeSettingsIniFiles(); }
    void TearDown() override { FreeSettingsIniFiles(); }
    void UseChartGroups(const std::string& text) {
        // The file has to be on disk before the global groups are read from it.
        dir.write("data/ChartGroups.ini", text);
        GetChartGroupsIni(true);
    }
    test::TPrivateInstallation install;
    // A reference into install, which must therefore stay declared above it.
    const test::TempDir& dir = install.Dir;
};

TEST_F(MetaDataGroupLists, TwoListsPerGroup) {
    UseChartGroups(
        "[MetaDataGroups]\nGroupNames=Trans,Web,Empty\n"
        "[Trans]\nDimensionValue=Transaction,Rendezvous\nDimensionValue1=ignored\n"
        "[Trans_NamesMap]\nTransaction=Event Name\nHost=Host Name\n"
        "[Web]\nDimensionValue=Web\n");
    TStringListMatrix lists(1);  // earlier content goes
    LoadMetaDataGroupLists(lists);
    ASSERT_EQ(lists.size(), 3u);
    ASSERT_EQ(lists[0].size(), 2u);
    // The first list holds the names left of "=" in the names map section, the second the entries
    // of DimensionValue. The numbered DimensionValue1 adds to neither.
    EXPECT_EQ(lists[0][0].CommaText(), "Transaction,Host");
    EXPECT_EQ(lists[0][1].CommaText(), "Transaction,Rendezvous");
    // Without a [Web_NamesMap] section the list is empty but still present, so both indexes stay
    // valid for every group here.
    EXPECT_EQ(lists[1][0].Count(), 0);
    EXPECT_EQ(lists[1][1].CommaText(), "Web");
    EXPECT_EQ(lists[2][0].Count(), 0);
    EXPECT_EQ(lists[2][1].Count(), 0);  // no value: no list entry
}

TEST_F(MetaDataGroupLists, ConditionsEndAtTheFirstMissingDimension) {
    UseChartGroups(
        "[G]\nDimension=Event Type\nDimensionTableName=Event_map\nDimensionValue=A,B\n"
        "Dimension1=URL Type\nDimensionTableName1=URL_map\nDimensionValue1=C\n"
        "Dimension3=Never\nDimensionValue3=D\n");
    // The section is found as "g" though written "[G]". Reading goes from the unnumbered keys to
    // suffix 1 and stops at the absent Dimension2, so Dimension3 is not reached.
    const auto conditions = ReadMetaDataGroupConditions(*GetChartGroupsIni(), "g");
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(conditions[0].Dimension, "Event Type");
    EXPECT_EQ(conditions[0].TableName, "Event_map");
    EXPECT_EQ(conditions[0].Values.CommaText(), "A,B");
    EXPECT_EQ(conditions[1].Dimension, "URL Type");
    EXPECT_EQ(conditions[1].Values.CommaText(), "C");
}

}  // namespace
}  // namespace sba
