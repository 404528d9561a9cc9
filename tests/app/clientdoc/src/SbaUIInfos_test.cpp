/*
 * Checks the per-title display settings kept in TUIInfos lists and in TMultiUIInfos, which holds
 * several such lists. Entries are found or added by title and carry a generation number, which
 * decides what is trimmed when there are too many and what is written to an ini. Optional rules
 * attached to a list are told of each entry added or found. The saving tests write into a
 * TMyMemIniFile and read the sections back, so they also depend on how that class keeps its lines.
 */
#include "SbaUIInfos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "MyMemIniFile.h"
#include "RegionalSettings.h"

namespace sba {

namespace {

// Records the calls the lists make.
class RecordingRules : public TUIInfosRules {
public:
    // Holds the log by reference, so the log must outlive the rules, which the list owns once
    // SetRules has taken them.
    explicit RecordingRules(std::vector<std::string>& log) : log_(log) {}
    void EntryAdded(TUIInfo& e) override { log_.push_back("added " + e.Title); }
    void EntryFound(TUIInfo& e) override { log_.push_back("found " + e.Title); }

private:
    std::vector<std::string>& log_;
};

std::vector<std::string> SectionLines(const TCustomIniFile& ini, const std::string& section) {
    TStringList l;
    ini.ReadSectionValues(section, l);
    return l.Items();
}

// A new entry starts at generation 0, so the wanted number is set afterwards; for a title already
// present, this changes the existing entry. The list keeps ownership of the returned pointer.
TUIInfo* Add(TUIInfos& list, const std::string& title, int32_t generation) {
    bool added = false;
    TUIInfo* e = list.FindOrAdd(title, added);
    e->Generation = generation;
    return e;
}

// Titles in bucket order.
std::vector<std::string> Walk(const TUIInfos& list) {
    std::vector<std::string> r;
    const TUIInfosByTitle& t = list.ByTitle();
    // The walk follows the table's buckets and not the order of insertion, so tests take the order
    // from here instead of assuming it.
    for (TBucketPos p = t.FirstPos(); !t.IsEndPos(p); p = t.NextPos(p)) r.push_back(t.ItemAtPos(p)->Title);
    return r;
}

}  // namespace

// Titles are compared exactly, so "hits" is a second entry beside "Hits". Finding a title again
// returns the same object.
TEST(UIInfosTest, FindOrAddFindsTheSameEntryAndTellsTheRules) {
    std::vector<std::string> log;
    TUIInfos list;
    list.SetRules(std::make_unique<RecordingRules>(log));
    bool added = false;
    TUIInfo* first = list.FindOrAdd("Hits", added);
    EXPECT_TRUE(added);
    EXPECT_EQ(first->Flag, 0);
    EXPECT_EQ(first->Color, 0);
    EXPECT_FALSE(first->Active);
    EXPECT_EQ(first->Scale, 0.0);
    EXPECT_EQ(first->Generation, 0);
    TUIInfo* second = list.FindOrAdd("Hits", added);
    EXPECT_FALSE(added);
    EXPECT_EQ(first, second);
    TUIInfo* other = list.FindOrAdd("hits", added);
    EXPECT_TRUE(added);
    EXPECT_NE(other, first);
    EXPECT_EQ(list.EntryCount(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"added Hits", "found Hits", "added hits"}));

    // Without rules nothing is told; replacing the rules frees the former.
    std::vector<std::string> log2;
    list.SetRules(std::make_unique<RecordingRules>(log2));
    list.FindOrAdd("Hits", added);
    EXPECT_EQ(log2.size(), 1u);
    list.SetRules(nullptr);
    list.FindOrAdd("Hits", added);
    // The count is still 1 because the last lookup ran after the rules had been removed.
    EXPECT_EQ(log2.size(), 1u);
}

TEST(UIInfosTest, OldestGeneration) {
    TUIInfos list;
    // Starts out true so that the check for false proves the call sets it.
    bool hasOlder = true;
    // An empty list reports the largest int32 value, so it cannot win a search for the lowest
    // generation.
    EXPECT_EQ(list.OldestGeneration(hasOlder), INT32_MAX);
    EXPECT_FALSE(hasOlder);

    for (const char* t : {"a", "b", "c", "d"}) Add(list, t, 5);
    EXPECT_EQ(list.OldestGeneration(hasOlder), 5);
    EXPECT_FALSE(hasOlder);

    // The oldest entry may come first in bucket order: still older than the rest.
    const std::vector<std::string> order = Walk(list);
    list.ByTitle().Find(order.front())->Generation = 2;
    EXPECT_EQ(list.OldestGeneration(hasOlder), 2);
    EXPECT_TRUE(hasOlder);
    list.ByTitle().Find(order.front())->Generation = 5;
    list.ByTitle().Find(order.back())->Generation = 3;
    EXPECT_EQ(list.OldestGeneration(hasOlder), 3);
    EXPECT_TRUE(hasOlder);

    // Removes exactly the given generation, not everything up to it: the entry of generation 3
    // survives the removal of 5.
    list.RemoveGeneration(5);
    EXPECT_EQ(Walk(list), std::vector<std::string>{order.back()});
    EXPECT_EQ(list.EntryCount(), 1);
    list.RemoveGeneration(3);
    EXPECT_EQ(list.EntryCount(), 0);
    bool added = false;
    list.FindOrAdd(order.back(), added);
    EXPECT_TRUE(added);
}

TEST(UIInfosTest, ShrinkRemovesOldGenerationsDownToTheLimit) {
    TMultiUIInfos multi;
    multi.Limit = 4;
    multi.SetCount(2);
    for (int i = 0; i < 3; ++i) Add(*multi.GetItem(0), "old" + std::to_string(i), 1);
    for (int i = 0; i < 2; ++i) Add(*multi.GetItem(0), "new" + std::to_string(i), 2);
    Add(*multi.GetItem(1), "x", 1);
    Add(*multi.GetItem(1), "y", 3);
    // There are 3 + 2 + 1 + 1 = 7 entries against a limit of 4. The oldest generation is removed
    // as a whole, 3 entries from the first list and 1 from the second, so the total drops to 3,
    // below the limit.
    multi.Shrink();
    // Generation 1 goes from both lists, which leaves three entries.
    EXPECT_EQ(multi.TotalEntryCount(), 3);
    EXPECT_EQ(multi.GetItem(0)->EntryCount(), 2);
    EXPECT_EQ(multi.GetItem(1)->EntryCount(), 1);

    // Lists of one generation each are never trimmed.
    TMultiUIInfos same;
    same.Limit = 1;
    same.SetCount(2);
    Add(*same.GetItem(0), "a", 1);
    Add(*same.GetItem(0), "b", 1);
    Add(*same.GetItem(1), "c", 2);
    same.Shrink();
    // The limit of 1 stays exceeded, because neither list has an entry older than its others.
    // Without that stop the newest entries would be lost as well.
    EXPECT_EQ(same.TotalEntryCount(), 3);
}

TEST(UIInfosTest, SetCountAndItems) {
    TMultiUIInfos multi;
    EXPECT_EQ(multi.Count(), 0);
    multi.SetCount(3);
    EXPECT_EQ(multi.Count(), 3);
    TUIInfos* first = multi.GetItem(0);
    bool added = false;
    multi.FindOrAdd(0, "a", added);
    multi.SetCount(1);
    // Shrinking drops lists from the end and leaves the earlier ones in place, so pointers to them
    // remain valid.
    EXPECT_EQ(multi.GetItem(0), first);
    EXPECT_EQ(first->EntryCount(), 1);
    EXPECT_THROW(multi.GetItem(1), Exception);
    EXPECT_THROW(multi.GetItem(-1), Exception);
}

TEST(UIInfosTest, SaveToIniWritesOneSectionPerList) {
    TMultiUIInfos multi;
    multi.SetCount(2);
    TUIInfo* e = Add(*multi.GetItem(0), "Hits", 4);
    e->Active = true;
    e->Scale = 0.5;
    e->Color = 255;
    e->ScaleState = 2;
    TUIInfo* f = Add(*multi.GetItem(0), "Old", 1);
    f->ScaleState = 3;
    TUIInfo* g = Add(*multi.GetItem(1), "x=y;]", 4);
    g->Scale = 10;
    g->ScaleState = 1;

    TMyMemIniFile ini;
    // Leftover lines show that saving replaces a section as a whole, while a section numbered
    // beyond the current lists is not touched.
    ini.WriteString("UIInfo0", "Stale", "1");
    ini.WriteString("UIInfo5", "Other", "1");
    // The limit of 2 leaves out "Old" from generation 1 and keeps the two entries from generation
    // 4.
    multi.SaveToIni(ini, 2);
    EXPECT_EQ(ini.ReadInteger("MultiUIInfos", "Count", 0), 2);
    EXPECT_EQ(SectionLines(ini, "UIInfo0"),
              (std::vector<std::string>{"Title0=Hits", "Color0=255", "Active0=-1", "Scale0=0.5", "ScaleState0=Auto"}));
    EXPECT_EQ(SectionLines(ini, "UIInfo1"),
              (std::vector<std::string>{"Title0=x=y;]", "Color0=0", "Active0=0", "Scale0=10", "ScaleState0=User"}));
    // The title itself contains an equals sign; it survives because a line is split at the first
    // one.
    EXPECT_EQ(ini.ReadString("UIInfo1", "Title0", ""), "x=y;]");
    EXPECT_EQ(ini.ReadString("UIInfo1", "ScaleState0", ""), "User");
    EXPECT_EQ(ini.ReadString("UIInfo5", "Other", ""), "1");  // other sections stay

    // Every entry older: header-only sections.
    multi.SaveToIni(ini, 100);
    TStringList all;
    ini.GetStrings(all);
    EXPECT_TRUE(ini.SectionExists("UIInfo0"));
    EXPECT_TRUE(SectionLines(ini, "UIInfo0").empty());
    EXPECT_TRUE(SectionLines(ini, "UIInfo1").empty());
    EXPECT_EQ(ini.ReadInteger("MultiUIInfos", "Count", 0), 2);

    // Every scale state by name; the old entry comes back with a lower generation limit.
    multi.SaveToIni(ini, 0);
    std::vector<std::string> states;
    for (int j = 0; j < 2; ++j) states.push_back(ini.ReadString("UIInfo0", "ScaleState" + std::to_string(j), ""));
    // Entries are numbered as they are saved, in an order the test does not rely on, so the states
    // are sorted before the comparison.
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<std::string>{"Auto", "Std"}));
    EXPECT_STREQ(ScaleStateNames[0], "Undefined");
}

TEST(UIInfosTest, ScaleFollowsTheRegionalDecimalPoint) {
    TMultiUIInfos multi;
    multi.SetCount(1);
    Add(*multi.GetItem(0), "Hits", 0)->Scale = 0.5;
    // The separator is shared by the whole program. Reset follows straight after saving, so later
    // tests again write 0.5 with a point.
    RegionalSettings().SetDecimalSeparator(',');
    TMyMemIniFile ini;
    multi.SaveToIni(ini, 0);
    RegionalSettings().Reset();
    EXPECT_EQ(ini.ReadString("UIInfo0", "Scale0", ""), "0,5");
}

}  // namespace sba
