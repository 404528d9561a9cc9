// A single chart data without a database: granularity, the select list with its statistics
// columns, the select order, group-by and filter values, and the series-info pair.
#include "SbaColumnsInfo.h"
#include "SbaSingleChartData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Registry.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Prepares a chart bound to an empty result, with its DataPath in a temporary directory. A test
// that needs RealStatData.ini writes it there; the others run on the built-in statistics columns.
class SingleChartData : public ::testing::Test {
protected:
    SingleChartData() : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")) {
        dir_.write("data/GeneralSettings.txt", "");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        // Must come before any use of Data, which the next line already dereferences; a chart
        // without this call has nothing to filter and GetFilter throws.
        chart_.SetResult(nullptr);
        // The table name also decides which section of RealStatData.ini is used for the statistics
        // columns.
        chart_.Data->MainFactTableName = "Event_meter";
    }

    TSba_SelectStringData& Select() { return chart_.Data->SelectString.Data; }
    // Adds with flag 0, the mark of a requested column. Columns generated for statistics carry
    // flag 1, which is how the listings below tell them apart.
    void AddEntry(const std::string& expression, uint8_t aggregate, const std::string& count,
                  uint8_t role = rsYValue, const std::string& title = "RT") {
        Select().AddSelect(expression, aggregate, count, role, title, 0);
    }
    // "expression|aggregate|count|role|title|flag" per entry.
    std::vector<std::string> Entries() {
        std::vector<std::string> lines;
        // Walks the select order and not the order of adding, so generated columns appear directly
        // behind the entry they belong to.
        for (int32_t p = 0; p < Select().OrderCount(); ++p) {
            std::string e, c, t;
            uint8_t a = 0, r = 0, f = 0;
            Select().GetSelect(p, e, a, c, r, t, f);
            lines.push_back(e + "|" + AggregateFunctionName(a) + "|" + c + "|" + ResultSetAggregateFunctionName(r) +
                            "|" + t + "|" + IntToStr(f));
        }
        return lines;
    }
    // The metadata takes a copy, so the local dimension may go out of scope here.
    void AddMetadataDimension(const std::string& name) {
        TSba_DiscreteDimension d(name, "Event_map", nullptr);
        chart_.Data->Metadata.AddDimensionCopy(d);
    }

    test::TempDir dir_;
    test::ScopedEnv registry_;
    TSba_SingleChartData chart_;
};

TEST_F(SingleChartData, Construction) {
    EXPECT_EQ(chart_.GetTypeName(), "Simple Graph");
    EXPECT_EQ(chart_.ClassName(), "TSba_SingleChartData");
    EXPECT_EQ(chart_.MinimumGranularity, 1);
    EXPECT_TRUE(chart_.UserGranularity);
    EXPECT_TRUE(chart_.Standalone);
    EXPECT_TRUE(chart_.IdsToStrs);
    EXPECT_TRUE(chart_.Modified);
    EXPECT_EQ(chart_.FatherIdColumn, -1);
    EXPECT_TRUE(chart_.ParentIds.Sorted());
    // "Measurement" is the fallback while DataColumnTitle is empty; a title of its own replaces
    // it.
    EXPECT_EQ(chart_.GetDataColumnTitle(), "Measurement");
    chart_.DataColumnTitle = "Host";
    EXPECT_EQ(chart_.GetDataColumnTitle(), "Host");
    TDisplayOptions options;
    chart_.GetDefaultDisplayOptions(options);
    EXPECT_EQ(options.DisplayType, sbNone);
    EXPECT_TRUE(options.Values.Empty());
    chart_.SetAbsoluteTime(true);
    // Asked again because the absolute time set on the chart has to show up in its default
    // options.
    chart_.GetDefaultDisplayOptions(options);
    EXPECT_TRUE(options.AbsoluteTime);
    EXPECT_TRUE(chart_.IsAbsoluteTime());

    // Never given a result: GetFilter throws, while IsVuserEventMeter simply answers false.
    TSba_SingleChartData unbound;
    EXPECT_THROW(unbound.GetFilter(), ESba_SingleChartDataException);
    EXPECT_FALSE(unbound.IsVuserEventMeter());
    chart_.Data->MainFactTableName = "VuserEvent_meter";
    EXPECT_TRUE(chart_.IsVuserEventMeter());
}

TEST_F(SingleChartData, GranularityValue) {
    // Reading the name or the value throws as long as there is no granularity entry, so one has to
    // be set first.
    EXPECT_THROW(chart_.GetGranularityName(), ESba_SingleChartDataException);
    double value = 0;
    int32_t unit = 0;
    try {
        chart_.GetGranularity(value, unit);
        FAIL() << "no exception";
    } catch (const ESba_SingleChartDataException& e) {
        EXPECT_STREQ(e.what(), "No granularity set");
    }
    const struct {
        int32_t Unit;
        double Value;
        double Seconds;
    } cases[] = {{tsMilliseconds, 1500, 1}, {tsMilliseconds, 999, 1}, {tsMilliseconds, 2500, 2},
                 {tsHours, 2, 7200},        {tsMinutes, 3, 180},      {tsSeconds, 0, 1},
                 {tsDefault, 15, 15},       {tsSeconds, 5, 5}};
    // Values are turned into whole seconds with a minimum of 1: 1500 ms is 1.5 and loses its
    // fraction, 999 ms would be 0 and is raised to 1, 2 hours are 2 * 3600 = 7200. tsDefault
    // counts as seconds.
    for (const auto& c : cases) {
        chart_.SetGranularityValue("End Time", c.Unit, c.Value);
        EXPECT_EQ(chart_.GetGranularityValue(), c.Seconds) << c.Unit << " " << c.Value;
    }
    EXPECT_EQ(chart_.GetGranularityName(), "End Time");
    EXPECT_EQ(chart_.GetGranularityList()->Count(), 1);  // entry 0 replaced, not added to

    // Cleared so that the flag checked next can come from SetGranularityScale alone.
    chart_.SetModified(false);
    chart_.SetGranularityScale(60);
    EXPECT_TRUE(chart_.Modified);
    EXPECT_EQ(chart_.GetGranularityValue(), 60);
    TSba_SingleChartData other;
    other.SetResult(nullptr);
    other.SetModified(false);
    other.SetGranularityScale(60);  // no entry: nothing happens
    EXPECT_FALSE(other.Modified);
}

// Four requested entries go in. Regenerating puts the statistics columns of an entry right behind
// it, and which ones it gets depends on its aggregate and on whether it has a count field and a
// title.
TEST_F(SingleChartData, StatisticsColumns) {
    chart_.ProduceRealStatis = true;
    AddEntry("Value", agAvg, "Acount");
    AddEntry("Value", agCountG, "");
    AddEntry("Value", agSum, "", rsYValue, "");
    AddEntry("Value", agMax, "", rsYValue, "!Peak [ms]");
    chart_.RegenerateSelectString();
    // Avg with a count field gets its count as the sum of Acount, and Sum without one counts Value
    // itself. CountG gets an interval column and nothing else. An entry with an empty title lends
    // its expression to the generated titles, hence "Minimum - Value".
    const std::vector<std::string> expected = {
        "Value|Avg|Acount|Y Value|RT|0",
        "Value|Min||Min Value|Minimum - RT|1",
        "Value|Max||Max Value|Maxsimum - RT|1",
        "Acount|Sum||Count Value|Count of - RT|1",
        "Value|SumSquares|Acount|Sum Squares Value|SSqr - RT|1",
        "Value|CountG||Y Value|RT|0",
        "1|Interval||Count Value|Interval - RT|1",
        "Value|Sum||Y Value||0",
        "Value|Min||Min Value|Minimum - Value|1",
        "Value|Max||Max Value|Maxsimum - Value|1",
        "Value|Count||Count Value|Count of - Value|1",
        "Value|SumSquares||Sum Squares Value|SSqr - Value|1",
        "Value|Max||Y Value|!Peak [ms]|0",  // Max makes no statistics
    };
    EXPECT_EQ(Entries(), expected);
    chart_.RegenerateSelectString();  // the generated columns are made again, not doubled
    EXPECT_EQ(Entries(), expected);

    chart_.DisableStatistics();
    // 0, 5, 7 and 12 are the positions of the requested entries, so disabling leaves exactly
    // those, in their old order.
    EXPECT_EQ(Entries(), (std::vector<std::string>{expected[0], expected[5], expected[7], expected[12]}));
    chart_.EnableStatistics();
    EXPECT_EQ(Entries(), expected);

    chart_.ProduceRealStatis = false;
    chart_.RegenerateSelectString();
    // Regenerating with ProduceRealStatis off also drops the generated columns and adds none back.
    EXPECT_EQ(Entries().size(), 4u);
}

// Statistics that would pass the list's capacity are refused: the flag and the list stay as they
// were, so the flag never reads as enabled over a list without statistics columns.
TEST_F(SingleChartData, EnablingStatisticsPastTheCapacityChangesNothing) {
    chart_.ProduceRealStatis = true;
    // Set directly, before the entries are regenerated, so the list stays bare. EnableStatistics
    // would then need five places per entry, about 5/4 of Capacity.
    chart_.StatisticsDisabled = true;
    const int32_t entries = TSba_SelectStringData::Capacity / 4;  // each gets four statistics columns
    for (int32_t i = 0; i < entries; ++i) AddEntry("Value", agAvg, "Acount", rsYValue, "RT" + IntToStr(i));
    chart_.RegenerateSelectString();
    const std::vector<std::string> before = Entries();
    // Makes sure that the bare list fits and holds no statistics yet; otherwise the exception
    // below would prove nothing.
    ASSERT_EQ(static_cast<int32_t>(before.size()), entries);
    EXPECT_THROW(chart_.EnableStatistics(), EBadIniData);
    EXPECT_TRUE(chart_.StatisticsDisabled);
    // The list must come back whole, without the columns generated before the limit was reached.
    EXPECT_EQ(Entries(), before);
}

// With a matching file entry the statistics come from the listed columns instead of the value
// column. [General] leads from Event_meter to [Events], where Value_0 matches the expression
// written in brackets, and Min_0 to SSqr_0 give expression, aggregate and optional count field.
TEST_F(SingleChartData, StatisticsTitlesAndFile) {
    dir_.write("data/RealStatData.ini",
               "[General]\nEvent_meter=Events\n[Events]\nNumVals=1\nValue_0=[Value]\nMin_0=Amin,Min\n"
               "Max_0=Amax,Max\nCount_0=Acount,Sum\nSSqr_0=AsumSq,Sum,Acount\n");
    chart_.ProduceRealStatis = true;
    AddEntry("Value", agAvg, "Acount", rsYValue, "!Response [Time]");
    chart_.RegenerateSelectString();
    // The leading "!" and the brackets stay in the requested title but are dropped from the
    // generated ones, giving "Response Time".
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Value|Avg|Acount|Y Value|!Response [Time]|0",
                                                   "Amin|Min||Min Value|Minimum - Response Time|1",
                                                   "Amax|Max||Max Value|Maximum - Response Time|1",
                                                   "Acount|Sum||Count Value|Count of - Response Time|1",
                                                   "AsumSq|Sum|Acount|Sum Squares Value|SSqr - Response Time|1"}));
}

// FindValue must succeed before an entry can be selected, because it sets the index that completes
// the key names: [Value] is Value_1 here, so the minimum is read from Min_1.
TEST_F(SingleChartData, ColumnsInfoEntries) {
    dir_.write("data/RealStatData.ini",
               "[General]\nEvent_meter=Events\n[Events]\nNumVals=2\nValue_0=[Other]\nValue_1=[Value]\n"
               "Min_1=Amin\nMax_1=Amax,Max,Acount\n[Web_meter]\nNumVals=1\nValue_0=[Value]\n");
    TSba_ColumnsInfo none("Event_meter");
    EXPECT_FALSE(none.SelectForAggregate(agMax));  // before a value was found
    EXPECT_FALSE(none.FindValue("[Missing]"));
    // A failed search leaves -1, and selecting stays false afterwards.
    EXPECT_EQ(none.Index, -1);
    EXPECT_FALSE(none.SelectForAggregate(agMin));

    TSba_ColumnsInfo columns("Event_meter");
    EXPECT_EQ(columns.Section, "Events");
    ASSERT_TRUE(columns.FindValue("[Value]"));
    EXPECT_EQ(columns.Index, 1);
    // "Amin" has neither aggregate nor count field, so Aggregate is 0 and CountField empty. Parts
    // is still filled up to three items, so all three can be read whatever the length of the
    // entry.
    ASSERT_TRUE(columns.SelectForAggregate(agMin));  // a single item
    EXPECT_EQ(columns.Expression, "Amin");
    EXPECT_EQ(columns.Aggregate, 0);
    EXPECT_EQ(columns.CountField, "");
    EXPECT_EQ(columns.Parts.Count(), 3);
    ASSERT_TRUE(columns.SelectForAggregate(agMax));
    EXPECT_EQ(columns.Expression, "Amax");
    EXPECT_EQ(columns.Aggregate, agMax);
    EXPECT_EQ(columns.CountField, "Acount");
    // The section has no entry for an average, so the answer is false even though the value was
    // found.
    EXPECT_FALSE(columns.SelectForAggregate(agAvg));

    // A name without its [General] key is its own section.
    TSba_ColumnsInfo web("Web_meter");
    EXPECT_EQ(web.Section, "Web_meter");
    EXPECT_TRUE(web.FindValue("[Value]"));
    EXPECT_EQ(web.Index, 0);
}

TEST_F(SingleChartData, ShippedStatisticsColumns) {
    // Puts the shipped file under the fixture's DataPath, so the reader is tested on the real
    // entries.
    std::filesystem::copy_file(test::SourceDir() + "/data/RealStatData.ini", dir_.file("data/RealStatData.ini"));
    // Every table whose rows may stand for several samples takes its statistics from the aggregate columns.
    for (const char* table : {"J2EETBD_meter", "J2EETBD_Net_meter", "Event_meter", "WebEvent_meter", "DataPoint_meter",
                              "Monitor_meter", "Error_meter", "URL_meter", "SARM_meter", "SARM_Net_meter"}) {
        TSba_ColumnsInfo columns(table);
        // Checked first, since LoadEntry below builds on the index found here.
        ASSERT_TRUE(columns.FindValue("[Value]")) << table;
        // Count and sum of squares use agSum because a row may already stand for several samples:
        // rows with counts 3 and 4 hold 7 samples, not 2.
        const struct {
            const char* prefix;
            const char* expression;
            uint8_t aggregate;
        } sets[] = {{"Min_", "Aminimum", agMin}, {"Max_", "Amaximum", agMax}, {"Count_", "Acount", agSum},
                    {"SSqr_", "AsumSq", agSum}};
        for (const auto& s : sets) {
            columns.LoadEntry(s.prefix);
            EXPECT_EQ(columns.Expression, s.expression) << table << " " << s.prefix;
            EXPECT_EQ(columns.Aggregate, s.aggregate) << table << " " << s.prefix;
            EXPECT_EQ(columns.CountField, "") << table << " " << s.prefix;
        }
    }
    // Rows that never stand for more than one sample keep the statistics of their value column.
    for (const char* table : {"Breakdown_meter", "SQLBD_meter", "VuserEvent_meter"})
        EXPECT_FALSE(TSba_ColumnsInfo(table).FindValue("[Value]")) << table;
}

// The entry, its four statistics and the Describe ID column make 6. That column comes last, is
// grouped and not aggregated, and disappears once PercentileSet is true, leaving 5.
TEST_F(SingleChartData, DescribeIdColumn) {
    chart_.ProduceRealStatis = true;
    chart_.Data->NamesMap.AddName("Transaction Name", "Event Name");
    AddEntry("Value", agAvg, "");
    chart_.Data->GroupBy.Basic.Add("Transaction Name");
    chart_.RegenerateSelectString();
    const std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.back(), "Describe ID|GroupBy||Describe ID|RT - Describe ID|1");
    chart_.Data->PercentileSet = true;
    chart_.RegenerateSelectString();
    EXPECT_EQ(Entries().size(), 5u);
}

// An Avg entry takes five places, itself and four statistics. Twenty of them fill 100 and pass;
// the twenty-first would need 105 and is refused with an exception rather than cut short.
TEST_F(SingleChartData, SelectListCapacity) {
    chart_.ProduceRealStatis = true;
    for (int i = 0; i < 20; ++i) AddEntry("Value" + IntToStr(i), agAvg, "Acount");
    chart_.RegenerateSelectString();
    EXPECT_EQ(Select().OrderCount(), 100);
    AddEntry("Value", agAvg, "Acount");
    try {
        chart_.RegenerateSelectString();
        FAIL() << "no exception";
    } catch (const EBadIniData& e) {
        EXPECT_STREQ(e.what(), "NumSelectStrings");
    }
}

// The list is Avg at 0 with statistics at 1 to 4, then CountG at 5 with its interval column at 6.
// From 0 the next value column is 5, and from there the index becomes 7, the length of the list,
// which means that none is left.
TEST_F(SingleChartData, NextValueColumn) {
    chart_.ProduceRealStatis = true;
    AddEntry("Value", agAvg, "Acount");
    AddEntry("Value", agCountG, "");
    chart_.RegenerateSelectString();
    int32_t index = 0;
    chart_.NextValueColumn(index);
    EXPECT_EQ(index, 5);
    chart_.NextValueColumn(index);
    EXPECT_EQ(index, 7);
    // Starting on a statistics column is an error, and the index must keep its value when the
    // exception is thrown.
    index = 1;  // a "Min Value" entry
    try {
        chart_.NextValueColumn(index);
        FAIL() << "no exception";
    } catch (const ESba_InvalidSelectOrder& e) {
        EXPECT_STREQ(e.what(), "First column for series need to be Y Value");
    }
    EXPECT_EQ(index, 1);
}

// "Result Name" can be added when the metadata has it and it is not grouped by yet, so the calls
// give false, true, false.
TEST_F(SingleChartData, GroupBy) {
    EXPECT_FALSE(chart_.AddResultNameGroupBy());  // no "Result Name" in the metadata
    AddMetadataDimension("Result Name");
    AddMetadataDimension("Host Name");
    AddMetadataDimension("Transaction Name");
    chart_.AddGroupBy("Transaction Name", true);
    EXPECT_TRUE(chart_.AddResultNameGroupBy());
    EXPECT_FALSE(chart_.AddResultNameGroupBy());
    EXPECT_EQ(chart_.GetAdditionalGroupBy()->Count(), 1);
    // With true the list has the basic group-by first and the additional one behind it; with false
    // it has the additional part alone.
    EXPECT_EQ(chart_.GetGroupByList(true)->Text(), "Transaction Name\nResult Name\n");
    EXPECT_EQ(chart_.GetGroupByList(false)->Text(), "Result Name\n");
    // Metadata dimensions that neither list uses yet, which leaves the host.
    EXPECT_EQ(chart_.GetAvailableGroupBy()->Text(), "Host Name\n");
}

// The last argument chooses between adding to the held values (false) and replacing them (true).
// Modified is raised when the filter really changes, so a repeated value does not count as a
// change.
TEST_F(SingleChartData, AddFilterValue) {
    AddMetadataDimension("Transaction Name");
    // A name missing from the metadata gives null and no filter dimension.
    EXPECT_EQ(chart_.AddFilterValue("Unknown", std::string("x"), false, false), nullptr);
    chart_.SetModified(false);
    TSba_Dimension* d = chart_.AddFilterValue("Transaction Name", std::string("login"), false, false);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(chart_.Modified);
    EXPECT_EQ(d->GetCount(), 1);

    chart_.SetModified(false);
    chart_.AddFilterValue("Transaction Name", std::string("login"), false, false);
    EXPECT_FALSE(chart_.Modified);  // already held
    chart_.SetModified(true);
    chart_.AddFilterValue("Transaction Name", std::string("login"), false, false);
    EXPECT_TRUE(chart_.Modified);  // a pending change stays pending

    chart_.SetModified(false);
    chart_.AddFilterValue("Transaction Name", std::string("logout"), false, false);
    EXPECT_EQ(d->GetCount(), 2);
    EXPECT_TRUE(chart_.Modified);
    // Replaces login and logout by logout alone, so the count falls from 2 to 1.
    chart_.AddFilterValue("Transaction Name", std::string("logout"), false, true);
    EXPECT_EQ(d->GetCount(), 1);
    chart_.SetModified(false);
    chart_.AddFilterValue("Transaction Name", std::string("logout"), false, true);
    EXPECT_FALSE(chart_.Modified);  // exactly this value already
    // Null is no value to add, so the held one stays; with replacing switched on, as below, null
    // empties the dimension.
    chart_.AddFilterValue("Transaction Name", Variant::Null(), false, false);
    EXPECT_EQ(d->GetCount(), 1);
    chart_.AddFilterValue("Transaction Name", Variant::Null(), false, true);
    EXPECT_EQ(d->GetCount(), 0);
    EXPECT_TRUE(chart_.Modified);
    // A dimension without values no longer counts as part of the filter.
    EXPECT_EQ(chart_.Data->Filter.Basic.GetDimensionCount(), 0);
}

// A chart data whose series infos are counted, and can be made to fail.
class CountingChartData : public TSba_SingleChartData {
public:
    // Returns a new info that the caller takes over. The counter goes up before the possible
    // throw, so failed attempts count too.
    TSba_SeriesInfo* BuildSeriesInfo() override {
        ++Builds;
        if (Fail) throw Exception("no rows");
        auto* info = new TSba_SeriesInfo;
        // The requested options are not seen here, so a test has to set Made to the kind it is
        // about to ask for.
        info->DisplayOptions = Made;
        return info;
    }
    int Builds = 0;
    bool Fail = false;
    TDisplayOptions Made;
};

// The chart keeps a pair of infos, the current one and a saved one. A request is served from the
// pair or by conversion where possible, and Builds shows when the rows had to be read again.
TEST(SingleChartSeriesInfo, UpdateSeriesInfo) {
    CountingChartData chart;
    TDisplayOptions line;
    line.DisplayType = sbLine;
    chart.Made = line;
    TSba_SeriesInfo* first = chart.UpdateSeriesInfo(line);
    ASSERT_NE(first, nullptr);
    // The same options give the same object, not an equal copy, so the pointer can be compared.
    EXPECT_EQ(chart.UpdateSeriesInfo(line), first);
    EXPECT_EQ(chart.Builds, 1);
    EXPECT_FALSE(chart.SeriesInfosStale);

    TDisplayOptions bar = line;
    bar.DisplayType = sbBar;
    chart.Made = bar;
    TSba_SeriesInfo* second = chart.UpdateSeriesInfo(bar);  // the line info converted, not built again
    EXPECT_EQ(chart.Builds, 1);
    EXPECT_EQ(second->DisplayOptions.DisplayType, sbBar);
    EXPECT_EQ(chart.UpdateSeriesInfo(line), first);  // the saved line info serves again
    EXPECT_EQ(chart.Builds, 1);
    // A bar info built from the rows cannot be shown as a line: built again.
    chart.SetModified(true);
    chart.Made = bar;
    EXPECT_EQ(chart.UpdateSeriesInfo(bar)->DisplayOptions.DisplayType, sbBar);
    EXPECT_EQ(chart.Builds, 2);
    chart.Made = line;
    EXPECT_EQ(chart.UpdateSeriesInfo(line)->DisplayOptions.DisplayType, sbLine);
    EXPECT_EQ(chart.Builds, 3);

    // Makes the kept infos outdated and the rebuild fail, to see what is left behind: the slot
    // remains, but without an old info that could pass for a current one.
    chart.SetModified(true);
    chart.Fail = true;
    EXPECT_THROW(chart.UpdateSeriesInfo(line), Exception);
    EXPECT_EQ(chart.SeriesInfoCount(), 1);
    // Both start non-null so that the nulls written by GetPair are visible; first serves as a mere
    // value here and is not dereferenced.
    TSba_SeriesInfo* current = first;
    TSba_SeriesInfo* saved = first;
    chart.SeriesInfos.GetPair(0, current, saved);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(saved, nullptr);
    // Nothing outdated is held any more, so the stale mark is off even though the build failed.
    EXPECT_FALSE(chart.SeriesInfosStale);
}

}  // namespace
}  // namespace sba
