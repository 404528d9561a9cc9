/*
 * Builds a throwaway session around each parameterized test. The constructor points the registry,
 * Windows and temp locations into a temporary folder; SetUp writes the settings, creates and fills
 * the database, and only then opens the result manager on it. TearDown releases the results before
 * the manager's database, then drops a server database. The helpers work on the manager's open
 * connection, so they are usable only between those two steps.
 */
#pragma once
// Graphs over a real session database of either kind: the session, its result manager and result,
// and the graph definitions the tests open.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdoDataSet.h"
#include "AnalysisDatabaseConfig.h"
#include "Apartment.h"
#include "IniFiles.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaChartDataInit.h"
#include "SbaChartTemplate.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba::test {

namespace fs = std::filesystem;

// A response-time graph of the transactions.
inline std::string Definition(const std::string& name, const std::string& extra = "") {
    // extra lands at the end of the [Graph Definitions] section, so it must consist of whole
    // Key=Value lines, each ending in a newline; without the last newline the [SelectString0]
    // header would be glued to it.
    return "[BasicInfo]\nChartGroup=Transactions\nTemplateName=" + name + "\nTitle=" + name +
           "\n[Graph Definitions]\nMainFactTableName=Event_meter\nDefaultDisplayType=Line\nNumSelectStrings=1\n"
           "BasicGroupBy=Transaction Name\nHasGranularity=1\nTimeBasedXAxis=1\n" + extra +
           "[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nTitle=RT\n"
           "[Granularity]\nDimension=Scenario Elapsed Time\n";
}

// The response times of the transactions by percent; options "Divide" counts them by buckets.
inline std::string Percentile(const std::string& name, const std::string& options = "") {
    // options becomes the value of DivideInQuery, so the default leaves that key present but
    // empty.
    return "[BasicInfo]\nChartGroup=Transactions\nTemplateName=" + name + "\nTitle=" + name +
           "\n[Graph Definitions]\nMainFactTableName=Event_meter\nDefaultDisplayType=Line\nNumSelectStrings=0\n"
           "Percentile=1\nBasicGroupBy=Transaction Name\nHasGranularity=0\nTimeBasedXAxis=0\n"
           "[Percentile]\nValueField=Value\nResultSetColumnName=Value\nDivideInQuery=" + options + "\n";
}

// A session of the file kind (false) or the server kind (true) with one transaction "login" of 50
// rows (End Time t = 0..49, Value 1 + t % 4) of result "run1.lrr", the graph definitions Resp.def
// (Definition) and Pct.def (Percentile) in the data folder, its result manager open and one result.
class TChartSessionTest : public ::testing::TestWithParam<bool> {
protected:
    TChartSessionTest()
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
        fs::copy_file(BinaryDir() + "/data/ChartGroups.ini", dir_.file("data/ChartGroups.ini"));
        // The settings file, the chart groups and the DataPath entry are put in place before the
        // two ini getters below are called.
        dir_.write("data/GeneralSettings.txt", "[DataBase]\nSqlSrvDefDb=" + PgDefaultDatabase() + "\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        if (GetParam()) {
            SBA_REQUIRE_PG_SERVER();
            // The counter lives as long as the process, so successive server tests use the names
            // session1, session2 and so on. For the file kind pgName_ stays empty, which TearDown
            // takes as nothing to drop.
            static int counter = 0;
            pgName_ = PgTestDbName("session" + IntToStr(++counter));
        }
        mgr_.DBConfig = FreshAnalysisDatabase(GetParam(), server_, pgName_, dir_.file("session.mdb"),
                                                    dir_.file("session.sba"));
        mgr_.SessionFile = dir_.file("session.sba");
        mgr_.IsSummaryData = false;
        mgr_.SessionStartTime = 0;
        mgr_.SessionEndTime = 100;
        {
            // The block destroys this module once the rows are in, before mgr_ opens the same
            // database.
            TSba_DatabaseDataModule db(mgr_.DBConfig);
            if (GetParam()) db.SetAttached(true);
            // A failed assertion leaves SetUp at once; the test body is then skipped but TearDown
            // still runs, on a partly built session.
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
        // The results were constructed with a pointer to mgr_, so they go before its database is
        // closed.
        results_.clear();
        mgr_.CloseDatabase();
        // Comes after CloseDatabase because PostgreSQL refuses to drop a database that still has
        // connections.
        if (!pgName_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + pgName_ + "]");
        FreeSettingsIniFiles();
        ChartDataFinalize();
        HideMessages = false;
    }

    // Each result reads its path from its own in-memory ini, so the section name Result0 can be
    // reused. results_ owns the result; the returned pointer survives later additions and dies in
    // TearDown.
    TSba_Result* AddResult(const std::string& path) {
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", path);
        results_.push_back(std::make_unique<TSba_Result>(ini, "Result0", &mgr_));
        results_.back()->DefaultGranularity = 1;
        results_.back()->ElapsedEnd = 100;
        return results_.back().get();
    }

    // Takes the module as a parameter because it runs before mgr_ has a database open. The meter
    // rows refer to event 0 and result 0, the ids inserted first.
    static void Fill(TSba_DatabaseDataModule& db) {
        auto exec = [&db](const std::string& sql) { db.Connection().Execute(sql); };
        exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (0, 'Transaction', 'login', -1)");
        exec("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name], [Time Zone], [Start Time], [Stop Time]) "
             "VALUES (0, 'scenario', 'run1.lrr', 0, 0, 100)");
        // The values cycle 1, 2, 3, 4, giving 13 ones, 13 twos, 12 threes and 12 fours: a sum of
        // 123 and an average of 2.46.
        for (int t = 0; t < 50; ++t)
            exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], [Tree Path ID], "
                 "[Result ID]) VALUES (" + IntToStr(t) + ", 0, " + IntToStr(t) + ", " + IntToStr(1 + t % 4) + ", 1, 0)");
    }

    // Count rows of event EventId in result ResultId at End Time 0 .. Count - 1 with Value, their
    // instance ids from FirstId.
    void AddEventRows(int firstId, int eventId, int count, int value, int resultId) {
        // Writes Event_meter rows only, so a new event or result id gets no Event_map or Result
        // row here. Fill already uses instance ids 0 to 49; a firstId of 50 or more keeps them
        // distinct. For example firstId 100 and count 3 give ids 100..102 at times 0..2.
        TAdoConnection& c = mgr_.GetDatabase()->Connection();
        for (int t = 0; t < count; ++t)
            c.Execute("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], [Tree Path ID], "
                      "[Result ID]) VALUES (" + IntToStr(firstId + t) + ", " + IntToStr(eventId) + ", " + IntToStr(t) +
                      ", " + IntToStr(value) + ", 1, " + IntToStr(resultId) + ")");
    }

    // name is the file name without folder or extension, such as Resp or Pct from SetUp.
    std::unique_ptr<TSba_ChartTemplate> Template(const std::string& name) {
        return TSba_ChartTemplate::CreateFromFile(dir_.file("data/" + name + ".def"));
    }
    int Rows(const std::string& table) {
        // The brackets are added here, so table is passed without them.
        return mgr_.GetDatabase()->Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsInteger();
    }
    bool TableExists(const std::string& name) {
        for (const auto& t : mgr_.GetDatabase()->Connection().GetTableNames())
            if (SameText(t, name)) return true;
        return false;
    }
    // The cast is to a reference, so a graph of another kind throws std::bad_cast instead of
    // yielding null.
    static TSba_SingleChartData& Single(TSba_ChartData& data) { return dynamic_cast<TSba_SingleChartData&>(data); }

    // Declared first: the environment members take their paths from it, and reverse destruction
    // makes the folder outlive them and the manager.
    TempDir dir_;
    ScopedEnv registry_;
    ScopedEnv windows_;
    ScopedEnv tmp_;
    TAdoConnection server_;
    std::string pgName_;
    TSba_ResultMgr mgr_;
    std::vector<std::unique_ptr<TSba_Result>> results_;
    // The result SetUp adds, owned by results_.
    TSba_Result* result_ = nullptr;
};

}  // namespace sba::test
