// The chart factory with single graphs built over a session database of either kind: the cached
// copy has rows of its own, one graph per result, and the cache section naming tables that exist.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChartSessionTest.h"
#include "SbaChartFactory.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaGroupBy.h"
#include "SbaOverlayData.h"

namespace sba {
namespace {

using test::Definition;
using test::Percentile;
namespace fs = std::filesystem;

class ChartFactoryQueries : public test::TChartSessionTest {
protected:
    void TearDown() override {
        factory_.ClearCache();
        TChartSessionTest::TearDown();
    }
    // A second result "run2.lrr" in the session: login at t = 0..9 with Value 7.
    void AddSecondResult() {
        TAdoConnection& c = mgr_.GetDatabase()->Connection();
        c.Execute("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name], [Time Zone], [Start Time], "
                  "[Stop Time]) VALUES (1, 'scenario', 'run2.lrr', 0, 0, 100)");
        AddEventRows(100, 0, 10, 7, 1);
        mgr_.CloseDatabase();
        mgr_.OpenDatabase();  // the metadata now sees two result names
        mgr_.ResultPaths.Add(result_->ResultPath);
        mgr_.ResultPaths.Add(dir_.file("run/run2.lrr"));
    }
    static std::vector<double> Xs(const TSba_Series& s) { return {s.XValues(), s.XValues() + s.Count()}; }
    static std::vector<double> Ys(const TSba_Series& s) { return {s.YValues(), s.YValues() + s.Count()}; }

    TSba_ChartFactory factory_;
};

TEST_P(ChartFactoryQueries, TheSecondChartIsACopyWithRowsOfItsOwn) {
    const auto tmpl = Template("Resp");
    auto first = factory_.CreateChartDataForTemplate(*tmpl, {result_});
    ASSERT_EQ(factory_.CacheCount(), 1);
    ASSERT_FALSE(first->NotReady) << Single(*first).Data->Driver().Sql();
    const std::string cachedTable = factory_.CachedGraph(0).ResultTable;
    const int rows = Rows(cachedTable);
    EXPECT_GT(rows, 0);

    mgr_.GetDatabase()->Connection().Execute("DELETE FROM [Event_meter]");
    auto second = factory_.CreateChartDataForTemplate(*tmpl, {result_});
    ASSERT_NE(second.get(), &factory_.CachedGraph(0));
    EXPECT_NE(second->ResultTable, cachedTable);
    EXPECT_EQ(Rows(second->ResultTable), rows);
    EXPECT_EQ(second->Build(), 0);  // opens its own table: no statement reads the emptied fact table
    EXPECT_EQ(Rows(second->ResultTable), rows);

    second->DropResultTable();
    EXPECT_TRUE(TableExists(cachedTable));  // a copy never drops the cached graph's table
}

TEST_P(ChartFactoryQueries, TwoResultsGiveAnOverlayOfSingleGraphs) {
    TSba_Result* second = AddResult(dir_.file("run/run2.lrr"));
    auto two = factory_.CreateChartDataFromTemplate(*Template("Resp"), {result_, second}, false, false);
    auto* overlay = dynamic_cast<TSba_OverlayData*>(two.get());
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->GetGraphCount(), 2);
    EXPECT_EQ(overlay->BaseGraphs[0]->ClassName(), kSingleChartDataClass);
    EXPECT_EQ(overlay->BaseGraphs[1]->GetResult(), second);
}

TEST_P(ChartFactoryQueries, CacheOfTheImport) {
    EXPECT_TRUE(factory_.CacheTemplateGraph("Resp", {result_}));
    EXPECT_FALSE(factory_.CacheTemplateGraph("Resp", {result_}));
    EXPECT_TRUE(factory_.CacheTemplateGraph("Pct", {result_}));
    ASSERT_EQ(factory_.CacheCount(), 1);
    factory_.SaveCacheIndex(*result_);
    // The session file: the session folder's own name with ".sba".
    TMemIniFile ini(dir_.file(dir_.path().filename().string() + ".sba"));
    EXPECT_EQ(ini.ReadInteger("ExsistTemplateGraphs", "NumberOfGraphs", 0), 1);
    EXPECT_EQ(ini.ReadString("Graph_0", "TemplateName", ""), "Resp");
    const std::string table = ini.ReadString("Graph_0", "TableNum", "");
    EXPECT_EQ(table, factory_.CachedGraph(0).ResultTable);
    EXPECT_TRUE(TableExists(table));
    factory_.ClearCache();
    EXPECT_TRUE(TableExists(table));  // the cache's tables stay
}

TEST_P(ChartFactoryQueries, TemplateGraphsOfAMultiGraphAreSingleGraphs) {
    const std::string file = dir_.write("Multi.def",
                                        "[BasicInfo]\nTitle=Multi\nTemplateGraphs=Resp,Pct\n"
                                        "[Resp]\nTitle=\nXAxisTitle=Seconds\nYAxisTitle=\n");
    auto overlay = TSba_OverlayData::CreateFromFile(result_, file, false);
    ASSERT_EQ(overlay->GetGraphCount(), 2);
    auto& resp = Single(*overlay->BaseGraphs[0]);
    EXPECT_EQ(resp.Title, "Resp");
    EXPECT_EQ(resp.XAxisTitle, "Seconds");
    EXPECT_TRUE(Single(*overlay->BaseGraphs[1]).Percentile);
    EXPECT_EQ(overlay->GetGranularityValue(), resp.GetGranularityValue());
}

TEST_P(ChartFactoryQueries, AnOverlayBuildsEachBaseGraphIntoATableOfItsOwn) {
    const std::string file = dir_.write("Twice.def", "[BasicInfo]\nTitle=Twice\nTemplateGraphs=Resp,Resp\n");
    auto overlay = TSba_OverlayData::CreateFromFile(result_, file, false);
    ASSERT_EQ(overlay->Build(), 0);
    EXPECT_FALSE(overlay->NotReady);
    const std::string first = overlay->BaseGraphs[0]->ResultTable;
    const std::string second = overlay->BaseGraphs[1]->ResultTable;
    EXPECT_NE(first, second);
    EXPECT_GT(Rows(first), 0);
    EXPECT_EQ(Rows(first), Rows(second));
}

// A built base graph keeps no cursor open: on the file kind an open one made every later DROP TABLE
// on the session connection fail with "database table is locked".
TEST_P(ChartFactoryQueries, BaseGraphsThatDropTablesBuildAfterOthers) {
    dir_.write("data/Buckets.def", Percentile("Buckets", "Divide"));  // counted in a bucket table, then dropped
    std::string sum = Definition("Sum");
    sum.replace(sum.find("AggregateFunction=Avg"), 21, "AggregateFunction=Sum\nResultSetAggregateFunction=AggSum");
    dir_.write("data/Sum.def", sum);  // a running sum through a dropped work table
    for (const std::string mix : {"Resp,Buckets", "Pct,Buckets", "Resp,Sum", "Sum,Buckets,Resp"}) {
        SCOPED_TRACE(mix);
        const std::string file = dir_.write("Mix.def", "[BasicInfo]\nTitle=Mix\nTemplateGraphs=" + mix + "\n");
        auto overlay = TSba_OverlayData::CreateFromFile(result_, file, false);
        for (int round = 0; round < 2; ++round) {  // the second round rebuilds over the kept tables
            ASSERT_EQ(overlay->Build(), 0);
            for (auto& g : overlay->BaseGraphs) {
                EXPECT_FALSE(Single(*g).Data->Driver().GraphTable.Active());
                const std::unique_ptr<TSba_SeriesInfo> info(g->BuildSeriesInfo());
                EXPECT_GT(info->SeriesCount(), 0) << g->Title;
            }
        }
    }
}

// Response times 1 + t % 4 at t = 0..49, one row a second: paired with the load of the same seconds
// (their sum, and one row each), every response time meets itself and a count of 1.
TEST_P(ChartFactoryQueries, CorrelationOfTwoSingleGraphs) {
    std::string load = Definition("Load");
    load.replace(load.find("NumSelectStrings=1"), 18, "NumSelectStrings=2");
    load.replace(load.find("AggregateFunction=Avg\nTitle=RT"), 30,
                 "AggregateFunction=Sum\nTitle=Load\n[SelectString1]\nDimension=Value\nAggregateFunction=Count\nTitle=Hits");
    dir_.write("data/Load.def", load);
    auto x = TSba_SingleChartData::CreateFromFile(result_, dir_.file("data/Resp.def"), false);
    auto y = TSba_SingleChartData::CreateFromFile(result_, dir_.file("data/Load.def"), false);
    auto merged = factory_.MergeChartData(ctCorrelate, x.get(), y.get(), "RT by load");
    ASSERT_EQ(merged->ClassName(), kCorrelateDataClass);
    ASSERT_EQ(merged->Build(), 0);
    const std::unique_ptr<TSba_SeriesInfo> info(merged->BuildSeriesInfo());
    ASSERT_EQ(info->SeriesCount(), 2);
    const std::vector<double> times{1, 2, 3, 4};
    const std::vector<std::vector<double>> expected{times, {1, 1, 1, 1}};
    for (int32_t i = 0; i < 2; ++i) {
        const TSba_Series& s = *info->GetSeries(i);
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(Xs(s), times);
        EXPECT_EQ(Ys(s), expected[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(info->GetAxisTitle(1), "Load (Average)");  // the Y graph's title, its y-axis title being empty
}

// In a session of two results a graph opened for one of them from a template compares the results
// (grouped by "Result Name"); a graph saved with a session (Result<i>_Graph<j>) keeps to its own.
TEST_P(ChartFactoryQueries, ResultNameGroupByOfTemplatesOnly) {
    AddSecondResult();
    fs::copy_file(dir_.file("data/Resp.def"), dir_.file("Result2_Graph5.def"));
    const struct {
        std::string file, groupBy;
        std::vector<std::pair<std::string, int32_t>> series;
    } cases[] = {
        {dir_.file("data/Resp.def"), "Result Name", {{"login:run1.lrr", 50}, {"login:run2.lrr", 10}}},
        {dir_.file("Result2_Graph5.def"), "", {{"login", 50}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        auto graph = factory_.CreateChartDataForFile(k.file, {result_});
        std::string groupBy;
        Single(*graph).Data->GroupBy.Additional.GetText(groupBy);
        EXPECT_EQ(groupBy, k.groupBy);
        ASSERT_EQ(graph->Build(), 0);
        const std::unique_ptr<TSba_SeriesInfo> info(graph->BuildSeriesInfo());
        std::vector<std::pair<std::string, int32_t>> series;
        for (int32_t i = 0; i < info->SeriesCount(); ++i)
            series.emplace_back(info->GetSeries(i)->Name, info->GetSeries(i)->Count());
        EXPECT_EQ(series, k.series);
    }
}

// In a session of two results the template graphs group by result name, and the correlation pairs
// each result's values with its own: run1's response times 1..4 with themselves, run2's 7 with 7.
TEST_P(ChartFactoryQueries, CorrelationPerResult) {
    AddSecondResult();
    auto x = factory_.CreateChartDataForFile(dir_.file("data/Resp.def"), {result_});
    auto y = factory_.CreateChartDataForFile(dir_.file("data/Resp.def"), {result_});
    auto merged = factory_.MergeChartData(ctCorrelate, x.get(), y.get(), "RT by RT");
    ASSERT_EQ(merged->Build(), 0);
    const std::unique_ptr<TSba_SeriesInfo> info(merged->BuildSeriesInfo());
    ASSERT_EQ(info->SeriesCount(), 2);
    const std::vector<std::vector<double>> expected{{1, 2, 3, 4}, {7}};
    for (int32_t i = 0; i < 2; ++i) {
        const TSba_Series& s = *info->GetSeries(i);
        SCOPED_TRACE(s.Name);
        EXPECT_NE(s.Name.find(i == 0 ? "run1.lrr" : "run2.lrr"), std::string::npos);
        EXPECT_EQ(Xs(s), expected[static_cast<size_t>(i)]);
        EXPECT_EQ(Ys(s), expected[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(info->GetAxisTitle(1), "Resp (Average)");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChartFactoryQueries, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Server" : "Jet"; });

}  // namespace
}  // namespace sba
