/*
 * Checks the ordered list of group-by names and the pair of lists, Basic and Additional, that is
 * read from and written back to an ini section. Names go in through Add or through the ini text,
 * and the tests read them back as one comma-separated string. UpdateNamesInIni loads both lists,
 * applies a map of old to new names and rewrites the ini values in normalised form.
 */
#include "SbaGroupBy.h"

#include <gtest/gtest.h>

#include "HashTables.h"
#include "IniFiles.h"
#include "SysUtils.h"

namespace sba {

namespace {
std::string Text(const TSba_GroupByData& g) {
    std::string t;
    g.GetText(t);
    return t;
}
}  // namespace

TEST(GroupByData, AddRemoveContains) {
    TSba_GroupByData g;
    EXPECT_EQ(Text(g), "");
    for (const char* n : {"Host", "Script", "Host", "Vuser ID"}) g.Add(n);
    EXPECT_EQ(Text(g), "Host, Script, Host, Vuser ID");
    EXPECT_TRUE(g.Contains("Script"));
    EXPECT_FALSE(g.Contains("script"));
    // Remove takes out both "Host" entries, the duplicate included, and the remaining names close
    // up, so "Vuser ID" moves to index 1.
    g.Remove("Host");
    EXPECT_EQ(Text(g), "Script, Vuser ID");
    g.Remove("nothing");
    EXPECT_EQ(g.Count(), 2);
    std::string name;
    g.GetItem(1, name);
    EXPECT_EQ(name, "Vuser ID");
    std::string prefix = "x: ";
    // GetText appends to the string it is given, which is why the Text helper starts from an empty
    // one.
    g.GetText(prefix);
    EXPECT_EQ(prefix, "x: Script, Vuser ID");
    EXPECT_THROW(g.GetItem(2, name), Exception);
    g.Clear();
    EXPECT_EQ(g.Count(), 0);
    EXPECT_FALSE(g.Contains("Script"));
}

TEST(GroupByData, StructureIsTheFieldMacro) {
    TSba_GroupByData g;
    g.Add("Host Name");
    TGroupByStructure s{"a", "b", "c"};
    // The structure starts with filler values so that the empty Alias proves the field is
    // overwritten, not left alone.
    g.GetGroupByStructure(0, s);
    EXPECT_EQ(s.Field, "@Host Name@");
    EXPECT_EQ(s.Expression, "@Host Name@");
    EXPECT_EQ(s.Alias, "");
    EXPECT_THROW(g.GetGroupByStructure(1, s), Exception);
}

TEST(GroupByData, CapacityAndCopies) {
    TSba_GroupByData g;
    for (int i = 0; i < MaxGroupByEntries; ++i) g.Add("D" + IntToStr(i));
    EXPECT_THROW(g.Add("D11"), Exception);
    EXPECT_EQ(g.Count(), MaxGroupByEntries);
    TSba_GroupByData copy(g);
    EXPECT_EQ(Text(copy), Text(g));
    TSba_GroupBy a, b;
    a.Basic.Add("Host");
    a.Additional.Add("Script");
    b.Basic.Add("Old");
    b.Basic.Add("Older");
    b.Assign(a);
    EXPECT_EQ(Text(b.Basic), "Host");
    EXPECT_EQ(Text(b.Additional), "Script");
}

TEST(GroupBy, UpdateNamesInIniNormalisesAndRenames) {
    TStrToStrMap empty(16);
    TMemIniFile ini;
    ini.SetText("[Graph Definitions]\nBasicGroupBy=  Host Name ,Script Name  \n");
    TSba_GroupBy g;
    // The result tells only whether a name was renamed: the spacing is rewritten here, yet it is
    // false.
    EXPECT_FALSE(g.UpdateNamesInIni(empty, ini));
    EXPECT_EQ(ini.ReadString("Graph Definitions", "BasicGroupBy", "?"), "Host Name, Script Name");
    EXPECT_FALSE(ini.ValueExists("Graph Definitions", "AdditionalGroupBy"));
    EXPECT_EQ(Text(g.Basic), "Host Name, Script Name");

    TStrToStrMap names(16);
    names.Add("Script Name", "Script");
    // A name mapped to an empty string keeps its old name.
    names.Add("Vuser", "");
    TMemIniFile old;
    old.SetText("[Graph Definitions]\nBasicGroupBy=Host Name\nAdditionalGroupBy=Vuser, Script Name,,\n");
    TSba_GroupBy renamed;
    EXPECT_TRUE(renamed.UpdateNamesInIni(names, old));
    EXPECT_EQ(old.ReadString("Graph Definitions", "BasicGroupBy", "?"), "Host Name");
    EXPECT_EQ(old.ReadString("Graph Definitions", "AdditionalGroupBy", "?"), "Vuser, Script");
    EXPECT_EQ(Text(renamed.Additional), "Vuser, Script");

    TMemIniFile none;
    TSba_GroupBy nothing;
    EXPECT_FALSE(nothing.UpdateNamesInIni(names, none));
    EXPECT_FALSE(none.ValueExists("Graph Definitions", "BasicGroupBy"));
}

}  // namespace sba
