// A single chart data loaded from small definitions and built over a session database of either
// kind with the shipped chart groups: result codes, result tables kept across rebuilds until the
// commit, tables named by the definition, the query-cache switch and the father-id map.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "AnalysisDatabaseConfig.h"
#include "Apartment.h"
#include "IniFiles.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WiseQuery.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// A response-time graph of the transactions; Display and Extra change it.
std::string Definition(const std::string& display = "Line", const std::string& extra = "") {
    // Extra goes in before [SelectString0], so its plain keys land in [Graph Definitions]. An
    // extra may also open sections of its own, but the plain keys must then come first, because a
    // key after a section header belongs to that section.
    return "[BasicInfo]\nChartGroup=Transactions\nTemplateName=Graph\n[Graph Definitions]\n"
           "MainFactTableName=Event_meter\nDefaultDisplayType=" + display + "\nNumSelectStrings=1\n"
           "BasicGroupBy=Transaction Name\nHasGranularity=1\nTimeBasedXAxis=1\n" + extra +
           "[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nTitle=RT\n"
           "[Granularity]\nDimension=Scenario Elapsed Time\n";
}

// Each test runs twice: with false over a session file of the Jet kind, with true over a database
// on the PostgreSQL test server. GetParam() is the only switch between the two, so the expected
// codes, tables and row counts are the same for both.
class SingleChartBuild : public ::testing::TestWithParam<bool> {
protected:
    // The three environment variables take paths from dir_, so they depend on it being constructed
    // first. They are also set before mgr_ is constructed.
    SingleChartBuild()
        : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")),
          windows_("SBA_WINDOWS_DIR", dir_.file("windows")),
          tmp_("TMPDIR", dir_.str()),
          mgr_(true) {}

    // The order matters: the data files and the DataPath key are written before the settings are
    // read, the database is filled before the manager opens it, and the result comes last because
    // it is given the manager.
    void SetUp() override {
        SetMainThread();
        HideMessages = true;
        fs::create_directories(dir_.file("data"));
        fs::create_directories(dir_.file("windows"));
        fs::copy_file(test::BinaryDir() + "/data/ChartGroups.ini", dir_.file("data/ChartGroups.ini"));
        dir_.write("data/GeneralSettings.txt", "[DataBase]\nSqlSrvDefDb=" + test::PgDefaultDatabase() + "\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        // These two calls come after DataPath is written, so that the settings and chart groups
        // come from this test's own folder.
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        if (GetParam()) {
            SBA_REQUIRE_PG_SERVER();
            // The counter lives as long as the process, so each server run gets another database
            // name: single1, single2 and so on. Databases of two tests cannot collide.
            static int counter = 0;
            pgName_ = test::PgTestDbName("single" + IntToStr(++counter));
        }
        mgr_.DBConfig = test::FreshAnalysisDatabase(GetParam(), server_, pgName_, dir_.file("session.mdb"),
                                                    dir_.file("session.sba"));
        mgr_.SessionFile = dir_.file("session.sba");
        mgr_.IsSummaryData = false;
        mgr_.SessionStartTime = 0;
        // The session spans 0 to 1200 seconds, which takes in the latest row that Fill writes, at
        // 1100.
        mgr_.SessionEndTime = 1200;
        {
            // The module has a block of its own, so it is destroyed before mgr_ opens the same
            // database below.
            TSba_DatabaseDataModule db(mgr_.DBConfig);
            if (GetParam()) db.SetAttached(true);
            ASSERT_TRUE(db.Connect(false));
            Fill(db);
        }
        // The template every definition here names; the basic group-by comes from it.
        dir_.write("data/Graph.def", Definition());
        // Graph.def is in the data folder by now; the definitions loaded later name it in
        // TemplateName.
        mgr_.OpenDatabase();
        ASSERT_NE(mgr_.GetDatabase(), nullptr);
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", dir_.file("run/run1.lrr"));
        result_ = std::make_unique<TSba_Result>(ini, "Result0", &mgr_);
        // A granularity of one second keeps each fact row apart. With a coarser one, rows would be
        // averaged together and the counts of 1004, 1001 and 1000 in the tests would no longer
        // hold.
        result_->DefaultGranularity = 1;
        result_->ElapsedEnd = 1200;
    }

    // Teardown runs against the order of SetUp: the result goes before the manager it points to,
    // and the session is closed before its database is dropped.
    void TearDown() override {
        result_.reset();
        mgr_.CloseDatabase();
        // The name is empty for the Jet kind, and also when SetUp ended before choosing one, so
        // there is nothing to drop then.
        if (!pgName_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + pgName_ + "]");
        FreeSettingsIniFiles();
        HideMessages = false;
    }

    // Two transactions: "login" with one row a second for 1001 seconds, "logout" with three rows.
    virtual void Fill(TSba_DatabaseDataModule& db) {
        auto exec = [&db](const std::string& sql) { db.Connection().Execute(sql); };
        exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (0, 'Transaction', 'login', -1)");
        exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (1, 'Transaction', 'logout', -1)");
        // This id is in Breakdown_map only. FatherIdColumn relies on that to tell which of the two
        // maps the father names were read from.
        exec("INSERT INTO [Breakdown_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (7, 'Page', 'home', -1)");
        exec("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name], [Time Zone], [Start Time], [Stop Time]) "
             "VALUES (0, 'scenario', 'run1.lrr', 0, 0, 1200)");
        // The instance id runs on over both transactions, from 0 to 1003, so no two fact rows
        // share one.
        int instance = 0;
        auto fact = [&](int event, int time, double value) {
            exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], [Tree Path ID], [Result ID]) VALUES (" +
                 IntToStr(instance++) + ", " + IntToStr(event) + ", " + IntToStr(time) + ", " + FloatToDotText(value) +
                 ", 1, 0)");
        };
        // Both ends are included, which gives 1001 rows. The values repeat 1, 2, 3, and the count
        // lies just one above what PieRowLimit accepts.
        for (int t = 0; t <= 1000; ++t) fact(0, t, 1 + t % 3);
        fact(1, 10, 2);
        fact(1, 20, 4);
        fact(1, 1100, 6);
    }

    // The text is written under graphs and loaded from there. Loading again under the same name
    // overwrites the file, so tests that compare several definitions mostly pass a name for each.
    // The chart gets a plain pointer to result_, so it must not outlive the fixture's result.
    std::unique_ptr<TSba_SingleChartData> Load(const std::string& text, const std::string& name = "Graph.def") {
        dir_.write("graphs/" + name, text);
        return TSba_SingleChartData::CreateFromFile(result_.get(), dir_.file("graphs/" + name), false);
    }
    // What the series layouts do after reading the rows: the graph table is closed, so that other
    // graphs can drop tables.
    static void Done(TSba_SingleChartData& chart) { chart.Data->Driver().GraphTable.Close(); }
    // Names are compared without regard to case, so a database that reports its tables in another
    // case still matches.
    bool TableExists(const std::string& name) {
        for (const auto& t : mgr_.GetDatabase()->Connection().GetTableNames())
            if (SameText(t, name)) return true;
        return false;
    }
    // The count is taken from the session database itself and not from the chart's open table, so
    // it shows what was really stored.
    int Rows(const std::string& table) {
        return mgr_.GetDatabase()->Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsInteger();
    }

    // Members are constructed in this order and destroyed in reverse. dir_ must stay ahead of the
    // variables that use its paths, and mgr_ ahead of result_, which holds a pointer to it.
    test::TempDir dir_;
    test::ScopedEnv registry_;
    test::ScopedEnv windows_;
    test::ScopedEnv tmp_;
    TAdoConnection server_;
    std::string pgName_;
    TSba_ResultMgr mgr_;
    std::unique_ptr<TSba_Result> result_;
};

TEST_P(SingleChartBuild, BuildsIntoItsTable) {
    auto chart = Load(Definition());
    EXPECT_EQ(chart->GetGranularityValue(), 1);
    EXPECT_EQ(chart->XAxisTitle, "Elapsed scenario time mm:ss");
    for (bool cache : {true, false}) {
        // The global is set to the opposite of the chart's own switch, so a build that left its
        // own setting behind would show up in the check below.
        AllowWiseQuery = !cache;
        chart->SetUseQueryCache(cache);
        // Without this the second pass would only open the table of the first one, and the build
        // without the cache would not be tested.
        chart->SetModified(true);
        ASSERT_EQ(chart->Build(), 0) << chart->Data->Driver().Sql();
        EXPECT_EQ(AllowWiseQuery.load(), !cache);  // back to its value
    }
    AllowWiseQuery = true;
    EXPECT_FALSE(chart->NotReady);
    EXPECT_FALSE(chart->Modified);
    EXPECT_EQ(chart->Recordset, nullptr);
    EXPECT_EQ(chart->FatherIdColumn, -1);
    ASSERT_TRUE(TableExists(chart->ResultTable));
    // The 1001 seconds of "login" and the 3 of "logout" stay separate rows, even at times 10 and
    // 20, where both have a value.
    EXPECT_EQ(Rows(chart->ResultTable), 1001 + 3);  // one row per transaction and second
    const std::string sql = chart->Data->Driver().Sql();
    EXPECT_NE(sql.find("[Event Name]"), std::string::npos) << sql;

    // Built again without a change: the table is only opened.
    const std::string table = chart->ResultTable;
    EXPECT_EQ(chart->Build(), 0);
    EXPECT_EQ(chart->ResultTable, table);
}

TEST_P(SingleChartBuild, NoRows) {
    auto chart = Load(Definition());
    chart->SetUseQueryCache(false);
    // No event is called "nobody", so the statement is valid but selects nothing. Code 1 then
    // means no data, and no table is left behind.
    ASSERT_NE(chart->AddFilterValue("Transaction Name", std::string("nobody"), false, true), nullptr);
    EXPECT_EQ(chart->Build(), 1);
    EXPECT_TRUE(chart->NotReady);
    EXPECT_FALSE(TableExists(chart->ResultTable));
}

TEST_P(SingleChartBuild, PieRowLimit) {
    // One pie value per second: 1001 seconds of "login".
    auto chart = Load(Definition("Pie", "NumBasicFilters=1\n[BasicFilter0]\nDimension=Transaction Name\n"
                                        "DimensionType=Discrete\nDimensionTableName=Event_map\n"
                                        "InternalDimName=Event Name\nValues=login\n"));
    chart->SetUseQueryCache(false);
    // The filter leaves 1001 "login" rows, one too many for a pie. Code 3 is distinct from the
    // code 1 of an empty result, and the table is gone here as well.
    EXPECT_EQ(chart->Build(), 3);
    EXPECT_FALSE(TableExists(chart->ResultTable));
    EXPECT_TRUE(chart->NotReady);

    // Removing the row at second 1000 leaves seconds 0 to 999, exactly 1000 rows, so the limit
    // itself is still accepted. The chart cannot know of this direct change, hence SetModified
    // before the next build.
    mgr_.GetDatabase()->Connection().Execute("DELETE FROM [Event_meter] WHERE [End Time] = 1000");
    chart->SetModified(true);
    EXPECT_EQ(chart->Build(), 0);
    EXPECT_EQ(Rows(chart->ResultTable), 1000);
}

TEST_P(SingleChartBuild, SummaryDataWithoutPermission) {
    mgr_.IsSummaryData = true;
    // The 12 characters replaced are "[BasicInfo]" and its line end, so EnabledInSD becomes the
    // first key of that section and the rest of the definition stays as it was.
    auto chart = Load(Definition("Line", "").replace(0, 12, "[BasicInfo]\nEnabledInSD=0\n"));
    ASSERT_FALSE(chart->EnabledInSD);
    // An empty result gives code 1 too. The empty statement and FirstRun below show that this
    // build stopped before any query.
    EXPECT_EQ(chart->Build(), 1);
    EXPECT_EQ(chart->Data->Driver().Sql(), "");  // no statement
    EXPECT_TRUE(chart->Data->FirstRun);
    // The same summary session builds a definition without the key, so a graph is allowed unless
    // it says otherwise.
    auto allowed = Load(Definition());
    EXPECT_EQ(allowed->Build(), 0);
}

TEST_P(SingleChartBuild, TablesNamedByTheDefinition) {
    auto first = Load(Definition());
    ASSERT_EQ(first->Build(), 0);
    Done(*first);

    // A saved graph opens its table without a statement.
    auto saved = Load(Definition("Line", "TableName=" + first->ResultTable + "\n"), "Saved.def");
    // Naming a table makes the chart start out unmodified and committed, and this is why Build can
    // open the table without composing a statement.
    EXPECT_FALSE(saved->Modified);
    EXPECT_TRUE(saved->Committed);
    EXPECT_EQ(saved->ResultTable, first->ResultTable);
    EXPECT_EQ(saved->Build(), 0);
    Done(*saved);
    EXPECT_EQ(saved->Data->Driver().Sql(), "");

    // A basic table seeds a new table with its rows; no query runs.
    auto seeded = Load(Definition("Line", "BasicTableName=" + first->ResultTable + "\n"), "Seeded.def");
    // Unlike TableName, BasicTableName does not share the table: the rows are already in a new one
    // right after loading, before Build is called.
    EXPECT_NE(seeded->ResultTable, first->ResultTable);
    EXPECT_EQ(seeded->ResultTable.front(), 'T');
    EXPECT_EQ(seeded->ResultTable.back(), 'T');
    EXPECT_FALSE(seeded->Modified);
    EXPECT_TRUE(seeded->Committed);
    ASSERT_TRUE(TableExists(seeded->ResultTable));
    EXPECT_EQ(Rows(seeded->ResultTable), Rows(first->ResultTable));
    EXPECT_EQ(seeded->Build(), 0);
    Done(*seeded);
    EXPECT_EQ(seeded->Data->Driver().Sql(), "");

    // A copy gets a table of its own with the rows.
    auto copy = TSba_SingleChartData::CreateCopy(*first);
    EXPECT_NE(copy->ResultTable, first->ResultTable);
    EXPECT_EQ(Rows(copy->ResultTable), Rows(first->ResultTable));
    EXPECT_EQ(copy->TemplateName, first->TemplateName);
    // Dropping the copy's table must leave the source's alone. ResultTable still holds the dropped
    // name afterwards, which the next check uses.
    copy->DropResultTable();
    EXPECT_FALSE(TableExists(copy->ResultTable));
    EXPECT_TRUE(TableExists(first->ResultTable));
}

TEST_P(SingleChartBuild, CommittedTableKeptUntilCommit) {
    auto built = Load(Definition());
    ASSERT_EQ(built->Build(), 0);
    Done(*built);
    // Loading by TableName gives a chart whose table counts as committed. The chart built above
    // serves only to create that table.
    auto chart = Load(Definition("Line", "TableName=" + built->ResultTable + "\n"), "Saved.def");
    chart->SetUseQueryCache(false);
    ASSERT_EQ(chart->Build(), 0);
    Done(*chart);
    const std::string committed = chart->ResultTable;

    // The filter marks the chart as modified, so the next build needs a new table. The committed
    // one is remembered in KeptResultTable, not overwritten.
    chart->AddFilterValue("Transaction Name", std::string("logout"), false, true);
    ASSERT_TRUE(chart->Modified);
    ASSERT_EQ(chart->Build(), 0);
    Done(*chart);
    EXPECT_EQ(chart->KeptResultTable, committed);
    EXPECT_NE(chart->ResultTable, committed);
    EXPECT_TRUE(TableExists(committed));
    EXPECT_EQ(Rows(chart->ResultTable), 3);

    // A further change replaces the new table; the committed one still stays.
    const std::string second = chart->ResultTable;
    // The new value replaces "logout" and does not join it: the build gives 1001 rows, where both
    // together would give 1004.
    chart->AddFilterValue("Transaction Name", std::string("login"), false, true);
    ASSERT_EQ(chart->Build(), 0);
    Done(*chart);
    EXPECT_EQ(chart->KeptResultTable, committed);
    EXPECT_TRUE(TableExists(committed));
    EXPECT_EQ(chart->ResultTable, second);
    EXPECT_EQ(Rows(chart->ResultTable), 1001);

    // Only the commit drops the kept table and clears its name. The table built last then stands
    // alone, and the chart's data object must name the same one.
    chart->CommitResultTable();
    EXPECT_TRUE(chart->KeptResultTable.empty());
    EXPECT_FALSE(TableExists(committed));
    EXPECT_TRUE(TableExists(chart->ResultTable));
    EXPECT_EQ(chart->Data->GetResultTableName(), chart->ResultTable);
}

TEST_P(SingleChartBuild, FatherIdColumn) {
    const std::string father = "NumSelectStrings=2\n[SelectString1]\nDimension=Tree Path ID\nAggregateFunction=Max\n"
                               "ResultSetAggregateFunction=Describe ID\nTitle=Father ID\n";
    std::string text = Definition("Line", father);
    // The 19 characters are the key "NumSelectStrings=1" and its line end. They are taken out so
    // that only the count of 2 from the extra remains. The search cannot hit that one, since it
    // ends in 2.
    text.replace(text.find("NumSelectStrings=1\n"), 19, "");
    auto chart = Load(text);
    ASSERT_EQ(chart->Build(), 0) << chart->Data->Driver().Sql();
    ASSERT_GE(chart->FatherIdColumn, 0) << chart->Data->Driver().Sql();
    chart->Data->Driver().GraphTable.Open();
    EXPECT_TRUE(SameText(chart->Data->Driver().GraphTable.Fields(chart->FatherIdColumn).FieldName(), "Father ID"));
    // The ids and names are those of the transactions in Event_map.
    EXPECT_EQ(chart->ParentIds.Text(), "0=login\n1=logout\n");

    // BreakdownTree has to precede father, which opens [SelectString1]; after it, the key would
    // fall into that section. With this key the names come from Breakdown_map, hence 7=home.
    std::string bd = Definition("Line", "BreakdownTree=1\n" + father);
    bd.replace(bd.find("NumSelectStrings=1\n"), 19, "");
    auto tree = Load(bd, "Tree.def");
    ASSERT_EQ(tree->Build(), 0) << tree->Data->Driver().Sql();
    EXPECT_EQ(tree->ParentIds.Text(), "7=home\n");
    // TransactionBreakdownGraph turns the choice back to Event_map although BreakdownTree is still
    // set.
    std::string trx = Definition("Line", "BreakdownTree=1\nTransactionBreakdownGraph=1\n" + father);
    trx.replace(trx.find("NumSelectStrings=1\n"), 19, "");
    auto transactions = Load(trx, "Trx.def");
    ASSERT_EQ(transactions->Build(), 0);
    EXPECT_EQ(transactions->ParentIds.Text(), "0=login\n1=logout\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SingleChartBuild, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Server" : "Jet"; });

}  // namespace
}  // namespace sba
