// Graph and global metadata over fact tables read from a metadata cache file (no value query runs):
// groups and their event types, shared dimensions, single-value dimensions, negated filters,
// the scenario end, filling a graph's metadata and the group use of a filter.
#include <gtest/gtest.h>

#include <memory>

#include "PrivateInstallation.h"
#include "SbaConstants.h"
#include "SbaFilter.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaMainFactTableInfo.h"
#include "SbaMetadataInfo.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Event_meter: event types in a table no group condition names (so no value query runs), hosts
// and a related range on the fact table itself, single-valued dimensions; Monitor_meter with a
// later End Time.
const char* const kMetadataCache =
    "[General]\nTableCount=2\n"
    "[Table_0]\nFactTableName=Event_meter\nDimensionCount=9\n"
    "[Event_meter_Dim0]\nDimension=Event Type\nDimensionTableName=Event_map\nNumValues=2\nValues=Transaction,Rendezvous\n"
    "[Event_meter_Dim1]\nDimension=Event Name\nDimensionTableName=Event_map\nNumValues=3\nValues=T1,T2,T3\n"
    "[Event_meter_Dim2]\nDimension=Host\nDimensionTableName=Event_meter\nNumValues=3\nValues=a,b,c\n"
    "[Event_meter_Dim3]\nDimension=Response\nDimensionTableName=Event_meter\nDimensionType=RelatedContinuous\n"
    "BaseDimension=Host\nNumValues=3\nValues=1,2,a,3,4,b,5,6,c\n"
    "[Event_meter_Dim4]\nInternalDimName=Result Name\nDimension=Result Name\nDimensionTableName=Result\nNumValues=1\nValues=res1\n"
    "[Event_meter_Dim5]\nDimension=Script Name\nDimensionTableName=Script\nNumValues=1\nValues=s1\n"
    "[Event_meter_Dim6]\nDimension=Think\nDimensionTableName=Event_meter\nDimensionType=Continuous\n"
    "NumValues=1\nValues=5,5\n"
    "[Event_meter_Dim7]\nDimension=Scenario Elapsed Time\nDimensionTableName=Event_meter\n"
    "DimensionType=Continuous\nNumValues=1\nValues=10,100\n"
    "[Event_meter_Dim8]\nDimension=End Time\nDimensionTableName=Event_meter\nDimensionType=Continuous\n"
    "NumValues=1\nValues=0,90\n"
    "[Table_1]\nFactTableName=Monitor_meter\nDimensionCount=2\n"
    "[Monitor_meter_Dim0]\nDimension=End Time\nDimensionTableName=Monitor_meter\nDimensionType=Continuous\n"
    "NumValues=1\nValues=0,150\n"
    "[Monitor_meter_Dim1]\nDimension=Host\nDimensionTableName=Monitor_meter\nNumValues=1\nValues=m\n";

// The three groups differ in how their event types meet the cached values Transaction and
// Rendezvous. Trans names one that is there, Mon names one absent and one present, and Web names
// two absent ones. Mon also writes its fact table in lower case, so the table must be found
// without regard to case.
const char* const kChartGroups =
    "[MetaDataGroups]\nGroupNames=Trans,Mon,Web\nDimsDontShowOneValue=Result Name\n"
    "[Trans]\nDimension=Event Type\nDimensionTableName=Types\nDimensionValue=Transaction\n"
    "MainFactTableName=Event_meter\nHiddenDimensions=Event Type\nSDataHiddenDimensions=Think\n"
    "RawDataDimes=Transaction\nHiddenFunctions=Hidden\n"
    "[Trans_NamesMap]\nTransaction=Event Name\n"
    "[Trans_DimeFunc]\nDimeFuncCount=2\nDimeFuncType0=FuncPerCount\nFunctionName_UI0=Per\nOptions0=x,1\n"
    "DimeFuncType1=FuncPerCount\nFunctionName_UI1=Hidden\nOptions1=y,2\n"
    "[Mon]\nDimension=Event Type\nDimensionTableName=Types\nDimensionValue=Absent,Rendezvous\n"
    "MainFactTableName=monitor_meter\n"
    "[Mon_DimeFunc]\nDimeFuncCount=1\nDimeFuncType0=FuncPerCount\nFunctionName_UI0=Per\nOptions0=x,1\n"
    "[Web]\nDimension=Event Type\nDimensionTableName=Types\nDimensionValue=Web,Page\nMainFactTableName=Event_meter\n"
    "[Web_NamesMap]\nURL=URL Name\n"
    "[Web_DimeFunc]\nDimeFuncCount=1\nDimeFuncType0=FuncPerCount\nFunctionName_UI0=WebOnly\nOptions0=z,3\n";

// Joins the names in index order, each closed by a semicolon, so that a comparison checks the
// order and the absence of extra dimensions as well as the names.
std::string Names(const TSba_DimensionMetaDataInfo& info) {
    std::string r;
    for (int i = 0; i < info.DimensionCount(); ++i) r += info.GetDimension(i)->Dimension + ";";
    return r;
}

// Single-value dimensions are held in a list of their own with its own count, so Names does not
// show them.
std::string SingleNames(const TSba_DimensionMetaDataInfo& info) {
    std::string r;
    for (int i = 0; i < info.GetSingleValueCount(); ++i) r += info.GetSingleValueDimension(i)->Dimension + ";";
    return r;
}

// Asks for a value in all three forms and prints the one that was filled. A related range prints
// as "a:1..2 ", a plain text as "a " and a continuous range as "0..90 ". The variables are
// declared inside the loop so that nothing carries over from the value before.
std::string Values(const TSba_Dimension& d) {
    std::string r;
    for (int i = 0; i < d.NumValues; ++i) {
        std::string t;
        TContinuousDimensionValue range;
        TRelatedContinuousDimensionValue rec;
        d.GetValueText(i, t);
        d.GetValueRange(i, range);
        d.GetValueRecord(i, rec);
        // The named record is tested first and the bare range is the fallback, since a range of
        // numbers has no empty state to test for.
        if (!rec.Name.empty())
            r += rec.Name + ":" + FloatToDotText(rec.Min) + ".." + FloatToDotText(rec.Max) + " ";
        else if (!t.empty())
            r += t + " ";
        else
            r += FloatToDotText(range.Min) + ".." + FloatToDotText(range.Max) + " ";
    }
    return r;
}

// Gives each test the cached metadata and the default chart groups in a private installation. The
// settings are process-wide, so they are reset both before and after a test to keep one test's ini
// text out of the next.
class GraphMetaData : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsGlobals();
        FreeSettingsIniFiles();
        UseChartGroups(kChartGroups);
        dir.write("run.mtd", kMetadataCache);
        // The path given is that of the database, which does not exist here; the metadata comes
        // from run.mtd beside it. With a null database there is nothing a value query could run
        // on.
        metadata = TSba_MetadataInfo::CreateFromCache(dir.file("run.mdb"), nullptr);
        ASSERT_EQ(metadata->Count(), 2);
    }
    void TearDown() override {
        FreeSettingsIniFiles();
        ResetSettingsGlobals();
    }
    // Replaces the ini file and forces it to be read again. A test may call this after SetUp to
    // use other groups, but before it calls Global, which builds from the settings of that moment.
    void UseChartGroups(const std::string& text) {
        dir.write("data/ChartGroups.ini", text);
        GetChartGroupsIni(true);
    }
    // Builds new global metadata on each call, so a test can compare two collection modes over the
    // same fact tables.
    std::unique_ptr<TSba_GlobalMetaDataInfo> Global(int32_t collectionMode = 0) {
        DataCollectionCfgRec config;
        config.CollectionMode = collectionMode;
        return TSba_GlobalMetaDataInfo::Create(*metadata, config);
    }

    test::TPrivateInstallation install;
    const test::TempDir& dir = install.Dir;
    std::unique_ptr<TSba_MetadataInfo> metadata;
};

TEST_F(GraphMetaData, BuildsOneGraphFromItsFactTable) {
    TSba_NamesMap map;
    map.AddName("Transaction", "Event Name");
    map.AddHiddenName("Event Type");
    TSba_FilterData filter;
    // Event Name has the values T1, T2 and T3 in the cache. The single value cuts them to T2,
    // which moves the renamed dimension into the single-value list.
    filter.SingleValue = "T2";
    TSba_GraphMetaDataInfo info;
    info.AddDimensionCopy(*metadata->GetFactTable(0)->GetDimension(0));  // replaced, not added to
    // The table is found in spite of the capitals. The last argument names functions to leave out:
    // with "Hidden" one of the two Trans functions remains, and with "" in the second Build below
    // both do.
    info.Build(metadata->FindFactTable("EVENT_METER"), filter, &map, "Trans", "Hidden");

    EXPECT_EQ(info.MainFactTableName, "Event_meter");
    // Event Name is renamed and, with the single value, single-valued; Result Name and Script
    // Name hold one value; Think's one range has Min = Max.
    EXPECT_EQ(Names(info), "Host;Response;Scenario Elapsed Time;End Time;");
    // The dimensions that stay keep the order of the fact table, 2, 3, 7, 8, while those moved to
    // the single-value list arrive from the last to the first: 6, 5, 4, 1.
    EXPECT_EQ(SingleNames(info), "Think;Script Name;Result Name;Transaction;");
    EXPECT_EQ(Values(*info.FindSingleValueDimension("Transaction")), "T2 ");
    EXPECT_EQ(Values(*info.FindDimension("response")), "a:1..2 b:3..4 c:5..6 ");
    // Raw-data columns: the section's, then those shown, from the last dimension to the first;
    // Result Name's internal name keeps it out; Think stays.
    EXPECT_EQ(info.RawDataDimes.CommaText(),
              "Transaction,\"End Time\",\"Scenario Elapsed Time\",Think,\"Script Name\",Response,Host");
    EXPECT_EQ(info.DimsDontShowOneValue.CommaText(), "\"Result Name\"");
    ASSERT_EQ(info.Functions.GetCount(), 1);
    EXPECT_EQ(info.Functions.GetItem(0)->FunctionName, "Per");

    // The source is rebuilt to nothing further down, so the copy is compared before that.
    TSba_GraphMetaDataInfo copy;
    copy.Assign(info);
    EXPECT_EQ(copy.MainFactTableName, "Event_meter");
    EXPECT_EQ(Names(copy), Names(info));
    EXPECT_EQ(SingleNames(copy), SingleNames(info));

    info.Build(nullptr, filter, &map, "Trans", "");  // no fact table: no dimensions
    EXPECT_EQ(info.DimensionCount() + info.GetSingleValueCount(), 0);
    EXPECT_EQ(info.Functions.GetCount(), 2);
}

// The negated filter takes value a away from Host, which leaves b and c. Response has Host as its
// base dimension, so its range for a, 1..2, has to go as well; otherwise it would refer to a base
// value no longer offered.
TEST_F(GraphMetaData, NegatedFilterLeavesItsValuesOut) {
    TSba_FilterData filter;
    TSba_Dimension* host = filter.AddNewDimension(0, "Host", "Host", "Event_meter", "");
    host->AddValue("A");  // compared without regard to case
    host->Negated = true;
    TSba_NamesMap map;
    TSba_GraphMetaDataInfo info;
    info.Build(metadata->GetFactTable(0), filter, &map, "Trans", "");
    EXPECT_EQ(Values(*info.FindDimension("Host")), "b c ");
    EXPECT_EQ(Values(*info.FindDimension("Response")), "b:3..4 c:5..6 ");
}

// Hiding Host, again without regard to case, also removes Response, whose ranges are given per
// host and mean nothing without it. Event Name does not depend on Host and stays, under its own
// name because this map renames nothing.
TEST_F(GraphMetaData, RelatedDimensionWithoutItsBaseIsRemoved) {
    TSba_NamesMap map;
    map.AddHiddenName("host");
    TSba_FilterData filter;
    TSba_GraphMetaDataInfo info;
    info.Build(metadata->GetFactTable(0), filter, &map, "Trans", "");
    EXPECT_EQ(info.FindAnyDimension("Response"), nullptr);
    EXPECT_EQ(info.FindAnyDimension("Host"), nullptr);
    EXPECT_NE(info.FindAnyDimension("Event Name"), nullptr);
}

TEST_F(GraphMetaData, GlobalMetadataOfTheGroups) {
    auto global = Global();
    ASSERT_EQ(global->GroupNames.CommaText(), "Trans,Mon,Web");
    // Trans and Mon both bring Host and End Time: one global dimension each, with Trans's values.
    EXPECT_EQ(Names(*global), "Transaction;Host;Response;Scenario Elapsed Time;End Time;");
    EXPECT_EQ(Values(*global->FindDimension("Host")), "a b c ");
    EXPECT_EQ(Values(*global->FindDimension("End Time")), "0..90 ");
    // One row for each group, in the order of GroupNames, holding positions in the global
    // dimension list. Trans uses all five. Mon has 4 alone, the End Time it shares with Trans,
    // because its one-valued Host is in the single-value list.
    EXPECT_EQ(global->DimensionIndexes[0], (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(global->DimensionIndexes[1], (std::vector<int32_t>{4}));
    // Mon's Host holds one value there: a single-value dimension beside Trans's Host.
    EXPECT_EQ(SingleNames(*global), "Think;Script Name;Result Name;Host;");
    // The same function in two groups is held once.
    ASSERT_EQ(global->Functions.GetCount(), 1);
    EXPECT_EQ(global->FunctionIndexes[0], (std::vector<int32_t>{0}));
    EXPECT_EQ(global->FunctionIndexes[1], (std::vector<int32_t>{0}));
    // Web's event types are absent: nothing of it, not even its function.
    EXPECT_TRUE(global->DimensionIndexes[2].empty());
    EXPECT_TRUE(global->FunctionIndexes[2].empty());
    EXPECT_EQ(global->GroupRawDataDimes[2].Count(), 0);
    // Mon has no RawDataDimes key, so its columns come from the fact table alone, from the last
    // dimension to the first.
    EXPECT_EQ(global->GroupRawDataDimes[1].CommaText(), "Host,\"End Time\"");
    // The elapsed range ends at 100; Monitor_meter's End Time runs to 150.
    EXPECT_DOUBLE_EQ(global->ScenarioEnd, 150);
}

// Think is listed under SDataHiddenDimensions. Mode 0 ignores that key, and mode 1 adds its names
// to those of HiddenDimensions, so Event Type stays hidden too and Think is absent from both
// dimension lists.
TEST_F(GraphMetaData, HiddenNamesOfSummaryData) {
    EXPECT_FALSE(Global(0)->GetNamesMap("Trans")->IsHiddenName("Think"));
    auto global = Global(1);
    EXPECT_TRUE(global->GetNamesMap("trans")->IsHiddenName("Think"));
    EXPECT_TRUE(global->GetNamesMap("trans")->IsHiddenName("Event Type"));
    EXPECT_EQ(global->FindAnyDimension("Think"), nullptr);
}

TEST_F(GraphMetaData, FillsAGraphOfAGroup) {
    auto global = Global();
    TSba_GraphMetaDataInfo target;
    // The target starts with one dimension of each kind, which the fill must replace. If it only
    // added to them, Transaction and Think would show twice below.
    target.AddDimensionCopy(*global->GetDimension(0));
    target.AddSingleValueDimension(global->GetSingleValueDimension(0)->CreateCopy(false));

    TSba_NamesMap hideHost;
    hideHost.AddHiddenName("HOST");
    // The group name and the hidden name are both matched without regard to case. Hiding Host
    // removes the Trans dimension with three values, while the one-valued Host that came from Mon
    // is still listed among the single values.
    global->FillGraphMetaData(target, "TRANS", &hideHost, true);
    EXPECT_EQ(Names(target), "Transaction;Response;Scenario Elapsed Time;End Time;");
    // The graph's elapsed range is stretched from 100 to the scenario end, 150. This is done on
    // the graph's own copy, as the next expectation shows, so a later graph starts from the stored
    // range again.
    EXPECT_EQ(Values(*target.FindDimension("Scenario Elapsed Time")), "10..150 ");
    EXPECT_EQ(Values(*global->FindDimension("Scenario Elapsed Time")), "10..100 ");  // the global's stays
    EXPECT_EQ(SingleNames(target), "Think;Script Name;Result Name;Host;");
    EXPECT_EQ(target.Functions.GetCount(), 1);
    // Different addresses: the graph holds a copy of the function, so changing it there leaves the
    // global metadata as it was.
    EXPECT_NE(target.Functions.GetItem(0), global->Functions.GetItem(0));
    EXPECT_EQ(target.RawDataDimes.CommaText(), global->GroupRawDataDimes[0].CommaText());

    // The same target is filled again, this time without a names map. The dimensions of Trans are
    // gone and Mon's index list {4} gives End Time alone.
    global->FillGraphMetaData(target, "Mon", nullptr, false);
    EXPECT_EQ(Names(target), "End Time;");
    EXPECT_THROW(global->FillGraphMetaData(target, "Nowhere", nullptr, false), Exception);
}

// A filter uses a group when it names one of the group's dimensions or carries a function. The
// empty filter therefore uses none, and Host counts for Trans but not for Web, which has no
// dimensions here.
TEST_F(GraphMetaData, GroupUseOfAFilter) {
    auto global = Global();
    TSba_FilterData filter;
    EXPECT_FALSE(global->FilterUsesGroup("Trans", filter));
    filter.AddNewDimension(0, "Host", "Host", "Host", "");
    EXPECT_TRUE(global->FilterUsesGroup("trans", filter));
    EXPECT_FALSE(global->FilterUsesGroup("Web", filter));
    filter.DimeFuncs.AddCopy(*global->Functions.GetItem(0));
    EXPECT_TRUE(global->FilterUsesGroup("Web", filter));  // by its functions only

    // An unknown group raises an error instead of giving a null map, so callers need no null
    // check. The message is compared because other errors share the base class Exception.
    try {
        global->GetNamesMap("Nowhere");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Names Map not found");
    }
    EXPECT_THROW(global->FilterUsesGroup("Nowhere", filter), Exception);
}

// A key with nothing after the equals sign gives no field to rename to. Building the global
// metadata stops with the ini error, whose class and text are both checked, rather than dropping
// the key silently.
TEST_F(GraphMetaData, NamesMapKeyWithoutValue) {
    UseChartGroups("[MetaDataGroups]\nGroupNames=G\n[G_NamesMap]\nName=\n");
    try {
        Global();
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "NamesMap error in ini file");
    }
}

}  // namespace
}  // namespace sba
