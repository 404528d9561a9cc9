// The chart factory with single graphs built over a session database of either kind: the cached
// copy has rows of its own, one graph per result, and the cache section naming tables that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AnalysisDatabaseConfig.h"
#include "Apartment.h"
#include "IniFiles.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaChartDataInit.h"
#include "SbaChartFactory.h"
#include "SbaChartTemplate.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaGroupBy.h"
#include "SbaOverlayData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new test::TPgAnalysisTemplateCleanup);

// A response-time graph of the transactions.
std::string Definition(const std::string& name, const std::string& extra = "") {
    return "[BasicInfo]\nChartGroup=Transactions\nTemplateName=" + name + "\nTitle=" + name +
           "\n[Graph Definitions]\nMainFactTableName=Event_meter\nDefaultDisplayType=Line\nNumSelectStrings=1\n"
           "BasicGroupBy=Transaction Name\nHasGranularity=1\nTimeBasedXAxis=1\n" + extra +
           "[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nTitle=RT\n"
           "[Granularity]\nDimension=Scenario Elapsed Time\n";
}

// The response times of the transactions by percent; options "Divide" counts them by buckets.
std::string Percentile(const std::string& name, const std::string& options = "") {
    return "[BasicInfo]\nChartGroup=Transactions\nTemplateName=" + name + "\nTitle=" + name +
           "\n[Graph Definitions]\nMainFactTableName=Event_meter\nDefaultDisplayType=Line\nNumSelectStrings=0\n"
           "Percentile=1\nBasicGroupBy=Transaction Name\nHasGranularity=0\nTimeBasedXAxis=0\n"
           "[Percentile]\nValueField=Value\nResultSetColumnName=Value\nDivideInQuery=" + options + "\n";
}

class ChartFactoryQueries : public ::testing::TestWithParam<bool> {
protected:
    ChartFactoryQueries()
        : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")),
          windows_("SBA_WINDOWS_DIR", dir_.file("windows")),
          tmp_("TMPDIR", dir_.str()),
          mgr_(true) {}

    void SetUp() override {
        SetMainThread();
        HideMessages = true;
        ChartDataInitialize();
        fs::create_directories(dir_.file("data"));
        fs::create_directories(dir_.file("windows"));
        fs::create_directories(dir_.file("session"));
        fs::copy_file(test::BinaryDir() + "/data/ChartGroups.ini", dir_.file("data/ChartGroups.ini"));
        dir_.write("data/GeneralSettings.txt", "[DataBase]\nSqlSrvDefDb=" + test::PgDefaultDatabase() + "\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        if (GetParam()) {
            SBA_REQUIRE_PG_SERVER();
            static int counter = 0;
            pgName_ = test::PgTestDbName("factory" + IntToStr(++counter));
        }
        mgr_.DBConfig = test::FreshAnalysisDatabase(GetParam(), server_, pgName_, dir_.file("session.mdb"),
                                                    dir_.file("session.sba"));
        mgr_.SessionFile = dir_.file("session.sba");
        mgr_.IsSummaryData = false;
        mgr_.SessionStartTime = 0;
        mgr_.SessionEndTime = 100;
        {
            TSba_DatabaseDataModule db(mgr_.DBConfig);
            if (GetParam()) db.SetAttached(true);
            ASSERT_TRUE(db.Connect(false));
            Fill(db);
        }
        dir_.write("data/Resp.def", Definition("Resp"));
        dir_.write("data/Pct.def", Percentile("Pct"));
        mgr_.OpenDatabase();
        ASSERT_NE(mgr_.GetDatabase(), nullptr);
        result_ = AddResult(dir_.file("run/run1.lrr"));
    }

    void TearDown() override {
        factory_.ClearCache();
        results_.clear();
        mgr_.CloseDatabase();
        if (!pgName_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + pgName_ + "]");
        FreeSettingsIniFiles();
        ChartDataFinalize();
        HideMessages = false;
    }

    TSba_Result* AddResult(const std::string& path) {
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", path);
        results_.push_back(std::make_unique<TSba_Result>(ini, "Result0", &mgr_));
        results_.back()->DefaultGranularity = 1;
        results_.back()->ElapsedEnd = 100;
        return results_.back().get();
    }

    static void Fill(TSba_DatabaseDataModule& db) {
        auto exec = [&db](const std::string& sql) { db.Connection().Execute(sql); };
        exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (0, 'Transaction', 'login', -1)");
        exec("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name], [Time Zone], [Start Time], [Stop Time]) "
             "VALUES (0, 'scenario', 'run1.lrr', 0, 0, 100)");
        for (int t = 0; t < 50; ++t)
            exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], [Tree Path ID], "
                 "[Result ID]) VALUES (" + IntToStr(t) + ", 0, " + IntToStr(t) + ", " + IntToStr(1 + t % 4) + ", 1, 0)");
    }

    std::unique_ptr<TSba_ChartTemplate> Template(const std::string& name) {
        return TSba_ChartTemplate::CreateFromFile(dir_.file("data/" + name + ".def"));
    }
    int Rows(const std::string& table) {
        return mgr_.GetDatabase()->Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsInteger();
    }
    bool TableExists(const std::string& name) {
        for (const auto& t : mgr_.GetDatabase()->Connection().GetTableNames())
            if (SameText(t, name)) return true;
        return false;
    }
    static TSba_SingleChartData& Single(TSba_ChartData& data) { return dynamic_cast<TSba_SingleChartData&>(data); }

    test::TempDir dir_;
    test::ScopedEnv registry_;
    test::ScopedEnv windows_;
    test::ScopedEnv tmp_;
    TAdoConnection server_;
    std::string pgName_;
    TSba_ResultMgr mgr_;
    std::vector<std::unique_ptr<TSba_Result>> results_;
    TSba_Result* result_ = nullptr;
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
        EXPECT_EQ(std::vector<double>(s.XValues(), s.XValues() + s.Count()), times);
        EXPECT_EQ(std::vector<double>(s.YValues(), s.YValues() + s.Count()), expected[static_cast<size_t>(i)]);
    }
    EXPECT_NE(info->GetAxisTitle(1).find("Average"), std::string::npos) << info->GetAxisTitle(1);
}

// In a session of two results a graph opened for one of them from a template compares the results
// (grouped by "Result Name"); a graph saved with a session (Result<i>_Graph<j>) keeps to its own.
TEST_P(ChartFactoryQueries, ResultNameGroupByOfTemplatesOnly) {
    TAdoConnection& c = mgr_.GetDatabase()->Connection();
    c.Execute("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name], [Time Zone], [Start Time], [Stop Time]) "
              "VALUES (1, 'scenario', 'run2.lrr', 0, 0, 100)");
    for (int t = 0; t < 10; ++t)
        c.Execute("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], [Tree Path ID], "
                  "[Result ID]) VALUES (" + IntToStr(100 + t) + ", 0, " + IntToStr(t) + ", 7, 1, 1)");
    mgr_.CloseDatabase();
    mgr_.OpenDatabase();  // the metadata now sees two result names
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

INSTANTIATE_TEST_SUITE_P(Kinds, ChartFactoryQueries, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Server" : "Jet"; });

}  // namespace
}  // namespace sba
