// The configuration of summary-data monitor graphs and their measurement definitions, without a
// database.
#include <gtest/gtest.h>

#include "IniFiles.h"
#include "SbaSDConfig.h"
#include "SbaSDMon.h"
#include "SbaSDMonConfig.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Each text becomes one item through Add, in the order given, so the item numbers the tests rely
// on are the argument positions: in {"m", "5", "-1"} item 0 is "m" and item 2 is "-1".
TStringList Items(std::initializer_list<const char*> texts) {
    TStringList list;
    for (const char* t : texts) list.Add(t);
    return list;
}

// The text is a comma-separated list of column<--source entries. A quoted source is a literal; a
// bare number is an index into the record's Values, counted from 0. GetInt and GetFloat look up
// the column and convert the value it names.
TEST(SDMonValuesProfile, ColumnsTakeLiteralsOrRecordValues) {
    TSba_ValuesProfile profile;
    profile.SetText("7<--\"1\",3<--2,noarrow,4<--5<--6,9<--\"\",10<--\"2.5\"");
    // The vector reaches up to the highest column named, 10, so it has entries 0 to 10; columns
    // without a source read as 0.
    ASSERT_EQ(profile.Columns.size(), 11u);
    EXPECT_EQ(profile.Columns[7].Kind, sdcLiteral);
    EXPECT_EQ(profile.Columns[7].Value.AsString(), "1");
    EXPECT_EQ(profile.Columns[3].Kind, sdcRecordIndex);
    EXPECT_EQ(profile.Columns[4].Kind, sdcEmpty);  // three parts: ignored
    EXPECT_EQ(profile.Columns[9].Kind, sdcLiteral);
    EXPECT_EQ(profile.Columns[9].Value.AsString(), "");

    TSDEvent record;
    // Column 3 takes Values[2], which is 3. The profile reads through its Record pointer, so the
    // record must stay alive, and a later change of Count is seen by the next read.
    record.Values = {Variant(17), Variant(1010.5), Variant(3), Variant(2.75)};
    record.Count = 4;
    profile.Record = &record;
    EXPECT_EQ(profile.GetInt(7), 1);
    EXPECT_EQ(profile.GetFloat(7), 1.0);
    EXPECT_EQ(profile.GetInt(3), 3);
    EXPECT_EQ(profile.GetFloat(10), 2.5);
    EXPECT_EQ(profile.GetInt(0), 0);   // no entry
    EXPECT_EQ(profile.GetInt(40), 0);  // beyond the entries
    EXPECT_EQ(profile.GetFloat(5), 0.0);

    // A source beyond the record's values, also one the array still holds from a longer record.
    profile.SetText("3<--4,5<--1");
    profile.Record = &record;
    // With Count at 4 the last usable index is 3, so source 4 throws instead of giving the 0 of an
    // unmapped column.
    EXPECT_THROW(profile.GetInt(3), EInvalidSummaryData);
    record.Count = 1;
    EXPECT_THROW(profile.GetFloat(5), EInvalidSummaryData);
    profile.Clear();
    EXPECT_TRUE(profile.Columns.empty());
    EXPECT_EQ(profile.Record, nullptr);
}

// The column number is converted and range-checked by SetText, while a source is first converted
// when a getter needs it. A wrong source can therefore pass the loading of a definition and fail
// at the first record.
TEST(SDMonValuesProfile, BadColumnsAndSources) {
    TSba_ValuesProfile profile;
    EXPECT_THROW(profile.SetText("x<--1"), EConvertError);
    EXPECT_THROW(profile.SetText("-1<--1"), EInvalidSummaryData);
    // Columns is sized to the highest column plus one, so this single entry would call for
    // 2147483648 elements.
    EXPECT_THROW(profile.SetText("2147483647<--1"), EInvalidSummaryData);
    profile.SetText("3<--abc");
    TSDEvent record;
    record.Values = {Variant(1), Variant(2.0)};
    record.Count = 2;
    profile.Record = &record;
    EXPECT_THROW(profile.GetInt(3), EConvertError);
    profile.SetText("3<--\"many\"");
    EXPECT_THROW(profile.GetInt(3), EConvertError);
    profile.SetText("");
    EXPECT_TRUE(profile.Columns.empty());
}

// ReadKeyValue reads a list in sequence: pos is the item to look at next, and a matching name
// takes its value and moves pos on by one. On another name, an empty message makes the field
// optional, and any other message makes it mandatory and becomes the exception's text.
TEST(SDMonReadKeyValue, NamesValuesAndTheEnd) {
    const TStringList items = Items({"SecondaryTable=Host", "FactColumnName=", "alone"});
    int pos = 0;
    std::string value;
    EXPECT_TRUE(ReadKeyValue(items, pos, "SecondaryTable", "missing", value));
    EXPECT_EQ(value, "Host");
    EXPECT_EQ(pos, 1);
    EXPECT_TRUE(ReadKeyValue(items, pos, "Other", "", value));  // another name: empty, stays
    EXPECT_EQ(value, "");
    EXPECT_EQ(pos, 1);
    try {
        ReadKeyValue(items, pos, "Other", "Other Field not found", value);
        ADD_FAILURE();
    } catch (const EInvalidSummaryData& e) {
        EXPECT_EQ(e.Message(), "Other Field not found");
    }
    EXPECT_TRUE(ReadKeyValue(items, pos, "FactColumnName", "", value));
    EXPECT_EQ(pos, 2);
    EXPECT_TRUE(ReadKeyValue(items, pos, "alone", "", value));  // a name without "="
    EXPECT_EQ(value, "");
    EXPECT_EQ(pos, 3);
    // False is the sign that the list is used up, which differs from the true with an empty value
    // that a mismatch gives.
    EXPECT_FALSE(ReadKeyValue(items, pos, "x", "", value));
    EXPECT_THROW(ReadKeyValue(items, pos, "x", "x Field not found", value), EInvalidSummaryData);
    // Names compare exactly.
    pos = 0;
    // True here means that an item was present, not that it matched; the unchanged pos shows that
    // nothing was consumed.
    EXPECT_TRUE(ReadKeyValue(items, pos, "secondarytable", "", value));
    EXPECT_EQ(pos, 0);
}

// A condition is index=value or name=value. An index picks a whole item, counted from the end when
// negative, and a name picks the value of a name=value item. One condition that holds is enough.
TEST(SDMonFilter, ConditionsByIndexAndByName) {
    const TStringList items = Items({"CPU", "host=a"});
    const struct {
        const char* filter;
        bool matches;
    } cases[] = {
        {"1=host=a", true},     // item 1 is that whole text
        {"host=a", true},       // by name
        {"HOST=a", true},       // names ignore letter case
        {"host=A", false},      // values do not
        {"-1=host=a", true},    // the last item
        {"-2=CPU", true},
        {"5=host=a", false},    // no such item
        {"-3=CPU", false},
        {"0=cpu", false},
        {"port=", true},        // a missing name gives the empty value
        {"x=1,0=CPU", true},    // any condition
        {"", false},            // no conditions
    };
    for (const auto& c : cases) {
        // The condition text goes through an ini file, so each case covers the parsing by Init as
        // well as the matching.
        TMemIniFile ini;
        ini.SetText(std::string("[f]\nFilter=") + c.filter + "\n");
        TSba_SDMonFilter filter;
        filter.Init(ini, "f", nullptr);
        EXPECT_EQ(filter.Matches(items), c.matches) << c.filter;
    }
    TMemIniFile ini;
    ini.SetText("[f]\nFilter=-1=v,name=w,-100=x\nESName=Sub\nValuesProfile=3<--2\n");
    TSba_SDMonFilter filter;
    filter.Init(ini, "f", nullptr);
    ASSERT_EQ(filter.Conditions.size(), 3u);
    EXPECT_EQ(filter.Conditions[0].Index, -1);
    EXPECT_EQ(filter.Conditions[0].Value, "v");
    EXPECT_EQ(filter.Conditions[1].Index, SDFilterByName);
    EXPECT_EQ(filter.Conditions[1].Name, "name");
    EXPECT_EQ(filter.Conditions[2].Index, -100);  // an integer name is an index, even this one
    EXPECT_EQ(filter.TableInfo.ESName, "Sub");
    // The highest column in "3<--2" is 3, which gives entries 0 to 3.
    EXPECT_EQ(filter.ValuesProfile.Columns.size(), 4u);
    // The section names no fact table, so there is no result column to find either, and -1 stands
    // for none.
    EXPECT_EQ(filter.SecondaryTables.FactTable, nullptr);
    EXPECT_EQ(filter.SecondaryTables.ResultIdColumn, -1);
}

// With "-1,-2" the last item is the parent's id and the one before it the measurement's own id.
// SetPathId stores a path row id under the own id, and GetPathId looks it up under the parent's:
// {"m", "5", "-1"} stores 40 under 5, and {"m", "6", "5"} then finds 40.
TEST(SDMonTreePath, OffsetsCountFromTheEndOfTheItems) {
    TSDMonTreePath path;
    path.Init("-1,-2");
    EXPECT_EQ(path.ParentOffset, -1);
    EXPECT_EQ(path.ItemOffset, -2);
    EXPECT_EQ(path.GetPathId(Items({"m", "5", "-1"})), -1);  // a root
    EXPECT_EQ(path.GetPathId(Items({"m", "6", "5"})), -2);   // parent not stored yet
    path.SetPathId(Items({"m", "5", "-1"}), 40);
    EXPECT_EQ(path.GetPathId(Items({"m", "6", "5"})), 40);
    path.SetPathId(Items({"m", "5", "-1"}), 41);  // overwritten
    EXPECT_EQ(path.GetPathId(Items({"m", "6", "5"})), 41);
    EXPECT_THROW(path.GetPathId(Items({"m", "6", "x"})), EConvertError);
    // One item is too few: offset -2 would point at item -1, before the start of the list.
    EXPECT_THROW(path.SetPathId(Items({"5"}), 1), EStringListError);

    // None of these texts gives two parts; the quotes hold "1 2" together as one.
    for (const char* bad : {"1", "", "\"1 2\""}) {
        TSDMonTreePath p;
        try {
            p.Init(bad);
            ADD_FAILURE() << bad;
        } catch (const EInvalidSummaryData& e) {
            EXPECT_EQ(e.Message(), "TreePath string invalid");
        }
    }
    TSDMonTreePath p;
    // Two parts that are not integers fail in the conversion, so the caller sees another exception
    // class than for a wrong number of parts.
    EXPECT_THROW(p.Init("a,1"), EConvertError);
}

TEST(SDMonMsrsLoader, FilterSectionsTreePathsAndProfileData) {
    TMemIniFile ini;
    ini.SetText(
        "[graph_0]\nESName=G\nFactTableName=\nValuesProfile=3<--2\nTreePath_0=-1,-2\nTreePath_1=-2,-3\nTreePath_3=0,0\n"
        "ProfileData_0=\nProfileData_1=SecondaryTable=Host\n"
        "[graph_0_sub_0]\nFilter=0=a\n[graph_0_1]\nFilter=0=b\n[graph_0_sub_1]\nFilter=0=c\n[graph_0_3]\nFilter=0=d\n"
        "[graph_1]\nESName=H\n[graph_1_1]\nFilter=0=e\n[graph_1_sub_1]\nFilter=0=f\n");
    // No database loader is needed: the fact table name is empty, and the one entry naming a
    // secondary table stands behind the empty ProfileData_0.
    TMsrsLoader loader(nullptr);
    loader.Init(ini, "graph_0");
    EXPECT_EQ(loader.TableInfo.Section, "graph_0");
    EXPECT_EQ(loader.TableInfo.ESName, "G");
    ASSERT_EQ(loader.Filters.size(), 2u);  // "_sub_0", then "_1"; "_3" follows a gap
    EXPECT_EQ(loader.Filters[0]->Conditions[0].Value, "a");
    // After filter 0 the section name has no "_sub_" in it, so the second filter comes from
    // "graph_0_1" with "b", and "graph_0_sub_1" with "c" is passed over.
    EXPECT_EQ(loader.Filters[1]->Conditions[0].Value, "b");
    ASSERT_EQ(loader.TreePaths.Count(), 2);  // while the keys exist
    EXPECT_EQ(loader.TreePaths[1].ParentOffset, -2);
    EXPECT_THROW(loader.TreePaths[2], EStringListError);
    EXPECT_EQ(loader.SecondaryTables.Count(), 0);  // an empty ProfileData_0 ends the list

    TMsrsLoader other(nullptr);
    other.Init(ini, "graph_1");
    EXPECT_TRUE(other.Filters.empty());  // without "_sub_0" no filter is read

    TMemIniFile bad;
    bad.SetText("[g]\nTreePath_0=7\n");
    TMsrsLoader failing(nullptr);
    EXPECT_THROW(failing.Init(bad, "g"), EInvalidSummaryData);
}

// The last item of a measurement text is its id and the items before it are its values. A text
// without a comma, a negative id or an empty text is skipped without ending the loop, so the later
// definitions still load.
TEST(SDMonDefinitions, MeasurementTextsDefineMeasurementsOnce) {
    TMemIniFile sum;
    // Measurement_num is 9, so the numbers 0 to 8 are read and number 9 is not. The ini text
    // itself holds a doubled backslash and a backslash followed by "n", which the loading turns
    // into one backslash and a line break.
    sum.SetText(
        "[graph_3]\nMeasurement_num=9\n"
        "Measurement_0=CPU,host=a,17\n"
        "Measurement_1=no comma\n"
        "Measurement_2=Other,17\n"
        "Measurement_3=Negative,-4\n"
        "Measurement_4=\n"
        "Measurement_5=\"Disk time\",host=b\\\\c,2000000000\n"
        "Measurement_6=\"line\\nbreak\",3\n"
        "Measurement_7=,5\n"
        "Measurement_9=NotRead,6\n");
    TSba_SDMon mon(nullptr);
    mon.SetIni(&sum);
    mon.SetSection("graph_3");
    mon.LoadMeasurements();
    TMsrsLoader& l = *mon.MsrsLoader;
    // The ids 17, 2000000000, 3 and 5 remain.
    EXPECT_EQ(l.Measurements.size(), 4u);
    const TSba_SDMonEventProps* m = l.FindMeasurement(17);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count, 2);
    EXPECT_EQ(m->Values[0].AsString(), "CPU");  // the first definition wins
    EXPECT_EQ(m->Values[1].AsString(), "host=a");
    // Loading the definitions builds no rows: the filter choice and the assignments stay at their
    // starting values until a record needs the measurement.
    EXPECT_FALSE(m->Resolved);
    EXPECT_EQ(m->FilterIndex, -1);
    EXPECT_TRUE(m->Assignments.empty());
    EXPECT_EQ(l.FindMeasurement(-4), nullptr);

    // A huge id is one entry like any other.
    const TSba_SDMonEventProps* big = l.FindMeasurement(2000000000);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->Count, 2);
    EXPECT_EQ(big->Values[0].AsString(), "Disk time");
    EXPECT_EQ(big->Values[1].AsString(), "host=b\\c");
    const TSba_SDMonEventProps* lines = l.FindMeasurement(3);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Values[0].AsString(), "line\nbreak");
    const TSba_SDMonEventProps* empty = l.FindMeasurement(5);
    ASSERT_NE(empty, nullptr);
    // Nothing stands before the comma, so the measurement exists but has no values.
    EXPECT_EQ(empty->Count, 0);
    EXPECT_EQ(l.FindMeasurement(6), nullptr);

    TMemIniFile broken;
    // An id that is no number is not skipped like a missing comma; it ends the loading with a
    // conversion error.
    broken.SetText("[g]\nMeasurement_num=1\nMeasurement_0=CPU,x7\n");
    TSba_SDMon failing(nullptr);
    failing.SetIni(&broken);
    failing.SetSection("g");
    EXPECT_THROW(failing.LoadMeasurements(), EConvertError);
}

TEST(SDMonReader, PropertiesAndFactory) {
    auto mon = CreateSDMon(nullptr);
    TMemIniFile ini;
    mon->SetIni(&ini);
    mon->SetSection("graph_2");
    // The reader keeps the caller's pointer, so the ini file must live as long as the reader uses
    // it.
    EXPECT_EQ(mon->GetIni(), &ini);
    EXPECT_EQ(mon->GetSection(), "graph_2");
    EXPECT_EQ(mon->GetFileScan(), nullptr);
    EXPECT_EQ(mon->GetLoader(), nullptr);
    // Without a loader and a scan there is nothing to read.
    mon->Load();
}

}  // namespace
}  // namespace sba
