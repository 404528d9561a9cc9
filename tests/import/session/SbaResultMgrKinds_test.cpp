// A generated run added to a session on both database kinds through the older loader: the
// database made from the template, the vuser-run file, the drop of a never saved session's
// database, the copy of a saved session's database and its metadata cache, and the catalogue
// values of later results merged from the rows they add, with the table sizes the file kind's
// planner is given after each import.
#include "Clock.h"
#include "SbaResultMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "AdoConnection.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "ImportTestSession.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader6.h"
#include "SbaDbLoader7.h"
#include "SbaMetadataDataModule.h"
#include "SbaMainFactTableInfo.h"
#include "SbaMetadataInfo.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaResult.h"
#include "SbaResultError.h"
#include "SbaTableRowCounts.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// A case of many imports takes several minutes under ThreadSanitizer; one import's threads are
// checked there by the other cases, and these run in the other builds.
#if defined(__SANITIZE_THREAD__)
#define SKIP_MANY_IMPORTS_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "many imports: not under ThreadSanitizer"
#else
#define SKIP_MANY_IMPORTS_UNDER_THREAD_SANITIZER() (void)0
#endif

class ResultMgrKinds : public ::testing::TestWithParam<int> {
protected:
    bool Server() const { return GetParam() == 2; }
    void SetUp() override {
        if (Server()) SBA_REQUIRE_PG_SERVER();
        InstallDbLoader6();
        session_.WriteProductIni("[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");
        HideMessages = true;
        const std::string folder = session_.Dir().file("run");
        manifest_ = gen::GenerateRun(gen::KnobsFromArgs({"seed=7", "groups=2", "vusers=5", "hosts=2", "rendezvous=3",
                                                         "pauses=0", "duration=600"}),
                                     folder);
        sbr_ = folder + "/" + gen::ResultFileName(folder);
        mgr_ = std::make_unique<TSba_ResultMgr>();
        mgr_->IsSummaryData = false;
        mgr_->DataConfig.CollectionMode = 2;
        mgr_->DataConfig.FEndTime = 84600;
        DBConfigRec& c = mgr_->DBConfig;
        if (Server()) {
            c.DBType = 2;
            c.CurrServer = test::PgServerSource();
            c.WinIntSec = true;
            c.StorageLoc = c.PhStorageLoc = session_.ServerFolder();
            c.DataBaseName = test::PgTestDbName("rmkind");
            server_.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
            server_.Open();
            DropOnServer(c.DataBaseName);
        } else {
            c.DBType = 0;
        }
    }
    void TearDown() override {
        mgr_.reset();
        for (const std::string& name : created_) DropOnServer(name);
    }

    void UseSession(const std::string& sessionFile, const std::string& workingPath) {
        mgr_->SessionFile = sessionFile;
        mgr_->WorkingPath = workingPath;
        fs::create_directories(ExtractFilePath(sessionFile));
    }
    std::string Mdb() const { return TSba_ResultMgr::SessionStem(mgr_->SessionFile) + "mdb"; }
    void DropOnServer(const std::string& name) {
        if (server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    }
    bool ServerHas(const std::string& name) {
        auto rows = server_.ExecuteQuery("SELECT Count(*) FROM pg_database WHERE datname = '" + LowerCase(name) + "'");
        return rows->Fields(0).AsInteger() == 1;
    }
    // The database exists where its kind keeps it.
    bool DatabaseExists() {
        return Server() ? ServerHas(mgr_->DBConfig.DataBaseName) : FileExists(Mdb());
    }
    int Rows(TSba_DatabaseDataModule& db, const std::string& table) {
        return db.Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsInteger();
    }
    TSba_Result* Import() { return Import(sbr_); }
    TSba_Result* Import(const std::string& sbr) {
        // The import's fixed pauses are no part of what these tests look at.
        TScaledClock fast(20);
        TScopedClock clock(fast);
        TSba_Result* r = mgr_->AddResult(sbr);
        if (Server()) created_.push_back(mgr_->DBConfig.DataBaseName);
        return r;
    }

    // A further run in its own folder (an import changes its folder).
    std::string GenerateFurther(const std::string& name, const std::vector<std::string>& knobs) {
        const std::string folder = session_.Dir().file(name);
        std::vector<std::string> args = {"groups=2", "vusers=5", "hosts=2", "rendezvous=3", "pauses=0", "duration=600"};
        args.insert(args.end(), knobs.begin(), knobs.end());
        gen::GenerateRun(gen::KnobsFromArgs(args), folder);
        return folder + "/" + gen::ResultFileName(folder);
    }

    // Every fact table's "Value" records (name, min, max, in order), one line each.
    static std::vector<std::string> ValueRecords(const TSba_MetadataInfo& info) {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < info.Count(); ++i) {
            const TSba_MainFactTableInfo* t = info.GetFactTable(i);
            const TSba_Dimension* d = t->FindDimension("Value");
            lines.push_back(t->TableName() + (d ? ": " + IntToStr(d->NumValues) + " values" : ": none"));
            for (int32_t j = 0; d && j < d->NumValues; ++j) {
                TRelatedContinuousDimensionValue r;
                d->GetValueRecord(j, r);
                lines.push_back("  " + r.Name + " " + FloatToStr(r.Min) + " " + FloatToStr(r.Max));
            }
        }
        return lines;
    }
    // The whole catalogue as its cache file holds it.
    std::string CatalogueText(TSba_MetadataInfo& info) {
        const std::string path = session_.Dir().file("catalogue.mdb");
        fs::remove(TSba_MetadataInfo::MetadataCacheName(path));
        info.SaveMetadataCache(path);
        return test::ReadWholeFile(TSba_MetadataInfo::MetadataCacheName(path));
    }
    // The catalogue loaded from every row of the session's database.
    std::string FullLoadText() {
        TSba_MetadataInfo full(mgr_->GetDatabase());
        full.LoadTimeRange(mgr_->SessionStartTime, mgr_->SessionEndTime);
        full.LoadValueDimensions(nullptr);
        return CatalogueText(full);
    }
    // The values a catalogue loaded from every row of the session's database gives.
    std::vector<std::string> FullLoadRecords() {
        TSba_MetadataInfo full(mgr_->GetDatabase());
        full.LoadTimeRange(mgr_->SessionStartTime, mgr_->SessionEndTime);
        full.LoadValueDimensions(nullptr);
        return ValueRecords(full);
    }

    test::ImportSession session_;
    TAdoConnection server_;
    gen::TGenManifest manifest_;
    std::string sbr_;
    std::unique_ptr<TSba_ResultMgr> mgr_;
    std::vector<std::string> created_;
};

TEST_P(ResultMgrKinds, ANeverSavedSessionImportsARunAndDropsItsDatabaseWithTheLastResult) {
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    TSba_Result* r = Import();
    ASSERT_NE(r, nullptr) << mgr_->LastImportError;
    EXPECT_EQ(r->ResultID, 0);
    ASSERT_TRUE(DatabaseExists());
    TSba_DatabaseDataModule& db = *mgr_->GetDatabase();
    for (const char* table : {"Result", "VuserEvent_meter", "Event_meter", "Event_map", "VuserId", "Host"})
        EXPECT_EQ(Rows(db, table), manifest_.Count("Tables", table)) << table;
    // The vuser-run statement ran on this kind: its file is written and its work table is gone.
    EXPECT_TRUE(FileExists(ExtractFilePath(sbr_) + "Data/vurun.txt"));
    EXPECT_FALSE(mgr_->GetMetadataInfo()->MetadataModule()->TableExists("IntegWithCW"));

    mgr_->DeleteResult(0, true);
    EXPECT_EQ(mgr_->GetDatabase(), nullptr);
    if (Server())
        EXPECT_FALSE(ServerHas(created_.back()));
    else
        EXPECT_FALSE(FileExists(TSba_ResultMgr::SessionStem(work) + "mdb"));
    EXPECT_FALSE(FileExists(work));
}

TEST_P(ResultMgrKinds, ASavedSessionCopiesItsDatabaseAndWritesItsMetadataCache) {
    UseSession(session_.Dir().file("saved/s.sba"), session_.Dir().file("work/u.sba"));
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    const std::string before = mgr_->DBConfig.DataBaseName;

    const std::string copy = session_.Dir().file("copy/c.mdb");
    fs::create_directories(ExtractFilePath(copy));
    ASSERT_TRUE(mgr_->SaveDatabaseAs(copy));
    EXPECT_EQ(mgr_->DBConfig.DBPath, copy);
    DBConfigRec copied = mgr_->DBConfig;
    if (Server()) {
        created_.push_back(mgr_->DBConfig.DataBaseName);
        EXPECT_NE(mgr_->DBConfig.DataBaseName, before);
        EXPECT_EQ(mgr_->DBConfig.DataBaseName.substr(0, 4), before.substr(0, 4));
        EXPECT_TRUE(ServerHas(mgr_->DBConfig.DataBaseName));
        EXPECT_TRUE(ServerHas(before));  // the source stays attached
    } else {
        copied.DBPath = copy;
    }
    {
        TSba_DatabaseDataModule db(copied);
        db.SetHideSqlErrors(true);
        db.SetKeepDatabase(true);
        ASSERT_TRUE(db.Connect(false));
        EXPECT_EQ(Rows(db, "VuserEvent_meter"), manifest_.Count("Tables", "VuserEvent_meter"));
        db.Disconnect();
    }

    // The session moves beside the copy; its cache follows. On the server kind the cache also
    // stands in for the database file; a file database is never overwritten.
    mgr_->SessionFile = session_.Dir().file("copy/c.sba");
    mgr_->SaveMetadataCache();
    const std::string mtd = session_.Dir().file("copy/c.mtd");
    ASSERT_TRUE(FileExists(mtd));
    const std::string mdbText = test::ReadWholeFile(copy);
    if (Server())
        EXPECT_EQ(mdbText, test::ReadWholeFile(mtd));
    else
        EXPECT_EQ(mdbText.rfind("SQLite format 3", 0), 0u);

    // The last result of a saved session leaves its database in place.
    mgr_->DeleteResult(0, true);
    if (Server())
        EXPECT_TRUE(ServerHas(before));
    else
        EXPECT_TRUE(FileExists(session_.Dir().file("saved/s.mdb")));
}

TEST_P(ResultMgrKinds, LaterResultsGiveTheCatalogueValuesOfAFullLoad) {
    SKIP_MANY_IMPORTS_UNDER_THREAD_SANITIZER();
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    // Other response times; then more transaction names, which fall between the known ones; then
    // the first run's values again.
    const std::vector<std::vector<std::string>> later = {{"seed=8"}, {"seed=9", "transactions=12", "iterations=40"},
                                                         {"seed=7"}};
    size_t names = 0;
    for (size_t i = 0; i < later.size(); ++i) {
        ASSERT_NE(Import(GenerateFurther("later" + std::to_string(i), later[i])), nullptr) << mgr_->LastImportError;
        const std::vector<std::string> merged = ValueRecords(*mgr_->GetMetadataInfo());
        EXPECT_EQ(merged, FullLoadRecords()) << "after result " << i + 2;
        if (i == 1) {
            EXPECT_GT(merged.size(), names) << "the third result adds groups";
        }
        names = merged.size();
    }
    // A result removed with its rows: the catalogue is loaded from the remaining rows.
    mgr_->DeleteResult(2, true);
    EXPECT_EQ(ValueRecords(*mgr_->GetMetadataInfo()), FullLoadRecords());
    EXPECT_LT(ValueRecords(*mgr_->GetMetadataInfo()).size(), names);
    // The next result after the removal is merged again from a loaded catalogue.
    ASSERT_NE(Import(GenerateFurther("after", {"seed=10", "transactions=4"})), nullptr) << mgr_->LastImportError;
    EXPECT_EQ(ValueRecords(*mgr_->GetMetadataInfo()), FullLoadRecords());
}

TEST_P(ResultMgrKinds, ATableMergesTheRowsAddedAfterItsMark) {
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    TSba_DatabaseDataModule* db = mgr_->GetDatabase();
    TSba_MetadataInfo previous(db);
    previous.LoadValueDimensions(nullptr);
    const TSba_MetadataInfo::TRowMarks marks = previous.MarkRows();
    const auto mark = std::find_if(marks.begin(), marks.end(), [](const auto& m) { return m.Table == "Event_meter"; });
    ASSERT_NE(mark, marks.end());
    EXPECT_EQ(mark->Mark < 0, Server());
    EXPECT_TRUE(mark->HadRows);

    // Rows of a further result: a known transaction widened below and above, and names that need
    // quoting, which sort first and last.
    TAdoConnection& c = db->Connection();
    c.Execute("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES "
              "(9001, 'Transaction', ' it''s ]; -- x', 0), (9002, 'Transaction', '~\"last\"]]', 0)");
    const std::string columns = "([Event Instance ID], [Event ID], [End Time], [Value], [Result ID])";
    c.Execute("INSERT INTO [Event_meter] " + columns + " VALUES (900, 9001, 1, 2.5, 7), (901, 9002, 1, -3, 7), "
              "(902, 9002, 2, 4, 7)");
    c.Execute("INSERT INTO [Event_meter] " + columns + " SELECT 903, [Event ID], 1, -100, 7 FROM [Event_map] "
              "WHERE [Event ID] = (SELECT MIN([Event ID]) FROM [Event_meter] WHERE [Event ID] >= 0)");
    c.Execute("INSERT INTO [Event_meter] " + columns + " SELECT 904, [Event ID], 1, 1e6, 7 FROM [Event_map] "
              "WHERE [Event ID] = (SELECT MIN([Event ID]) FROM [Event_meter] WHERE [Event ID] >= 0)");

    TSba_MetadataInfo full(db);
    full.LoadValueDimensions(nullptr);
    TSba_MetadataInfo merged(db);
    TSba_MainFactTableInfo* table = merged.FindFactTable("Event_meter");
    const std::string added = TSba_MetadataDataModule::AddedRowsCondition("Event_meter", mark->Mark, 7);
    ASSERT_TRUE(table->MergeValueDimension(*previous.FindFactTable("Event_meter"), added));
    const TSba_Dimension* want = full.FindFactTable("Event_meter")->FindDimension("Value");
    const TSba_Dimension* got = table->FindDimension("Value");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->NumValues, want->NumValues);
    EXPECT_EQ(want->NumValues, previous.FindFactTable("Event_meter")->FindDimension("Value")->NumValues + 2);
    for (int32_t i = 0; i < want->NumValues; ++i) {
        TRelatedContinuousDimensionValue a, b;
        want->GetValueRecord(i, a);
        got->GetValueRecord(i, b);
        EXPECT_EQ(b.Name, a.Name) << i;
        EXPECT_EQ(b.Min, a.Min) << a.Name;
        EXPECT_EQ(b.Max, a.Max) << a.Name;
    }
    // Nothing to name the added rows by, or a condition the database refuses: no merge, no change.
    TSba_MetadataInfo unmerged(db);
    TSba_MainFactTableInfo* other = unmerged.FindFactTable("Event_meter");
    for (const std::string& condition : {std::string(), std::string("[No Such Column] > 0")})
        EXPECT_FALSE(other->MergeValueDimension(*previous.FindFactTable("Event_meter"), condition)) << condition;
    EXPECT_TRUE(other->FindDimension("Value")->IsEmpty());
}

// The range of a whole table merges the rows added to it: into an empty table, none at all, a wider
// one, and after rows that held no value (their 0 .. 0 range is no bound of the added ones).
TEST_P(ResultMgrKinds, ATableRangeMergesTheRowsAddedAfterItsMark) {
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    TSba_DatabaseDataModule* db = mgr_->GetDatabase();
    const std::string insert = "INSERT INTO [SARM_meter] ([Event Instance ID], [End Time], [Value], [Result ID]) VALUES ";
    struct Step {
        const char* rows;  // of the result id 7, 8, ... of the step
        const char* range;  // the merged "Value" range
    };
    for (const auto& steps : {std::vector<Step>{{"(1, 1, 3, 7), (2, 1, 5, 7)", "3 5"}, {"", "3 5"},
                                                {"(3, 2, -1, 9)", "-1 5"}},
                              std::vector<Step>{{"(1, 1, NULL, 7)", "0 0"}, {"(2, 1, 4, 8), (3, 1, 6, 8)", "4 6"}}}) {
        db->Connection().Execute("DELETE FROM [SARM_meter]");
        int32_t resultId = 7;
        for (const Step& step : steps) {
            TSba_MetadataInfo previous(db);
            previous.LoadValueDimensions(nullptr);
            const TSba_MetadataInfo::TRowMarks marks = previous.MarkRows();
            if (*step.rows) db->Connection().Execute(insert + step.rows);
            TSba_MetadataInfo merged(db, previous, marks, resultId++);
            merged.MergeValueDimensions(previous, marks, resultId - 1);
            TSba_MetadataInfo full(db);
            full.LoadValueDimensions(nullptr);
            EXPECT_EQ(CatalogueText(merged), CatalogueText(full)) << step.rows;
            TContinuousDimensionValue range;
            merged.FindFactTable("SARM_meter")->FindDimension("Value")->GetValueRange(0, range);
            EXPECT_EQ(FloatToStr(range.Min) + " " + FloatToStr(range.Max), step.range) << step.rows;
        }
    }
}

// A further import on the file kind merges with the values the import before kept of its rows: it
// reads none of those rows again (a value changed in them meanwhile is not seen).
TEST_P(ResultMgrKinds, AFurtherImportReadsNoneOfTheRowsBefore) {
    if (Server()) GTEST_SKIP() << "the server kind finds a result's rows by an index over every row";
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    ASSERT_TRUE(mgr_->GetMetadataInfo()->RowValuesKept);
    TAdoConnection& c = mgr_->GetDatabase()->Connection();
    c.Execute("CREATE TABLE [kept] AS SELECT m.rowid AS [r], m.[Value] AS [v] FROM [Event_meter] m "
              "JOIN [Event_map] e ON e.[Event ID] = m.[Event ID] ORDER BY m.rowid LIMIT 1");
    c.Execute("UPDATE [Event_meter] SET [Value] = 1e9 WHERE rowid = (SELECT [r] FROM [kept])");
    ASSERT_NE(Import(GenerateFurther("second", {"seed=8"})), nullptr) << mgr_->LastImportError;
    const std::vector<std::string> merged = ValueRecords(*mgr_->GetMetadataInfo());
    EXPECT_NE(merged, FullLoadRecords()) << "a load from every row sees the changed value";
    c.Execute("UPDATE [Event_meter] SET [Value] = (SELECT [v] FROM [kept]) WHERE rowid = (SELECT [r] FROM [kept])");
    EXPECT_EQ(merged, FullLoadRecords());
}

// Removing a result's rows forgets the rows the imports counted, which would be stale.
TEST_P(ResultMgrKinds, RemovingAResultsRowsForgetsTheRecordedRowCounts) {
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    ASSERT_NE(Import(GenerateFurther("second", {"seed=8"})), nullptr) << mgr_->LastImportError;
    TAdoConnection& c = mgr_->GetDatabase()->Connection();
    WriteTableRowCounts(c, {{"EVENT_METER", {Rows(*mgr_->GetDatabase(), "Event_meter"), 1}}});
    ASSERT_EQ(ReadTableRowCounts(c).size(), 1u);
    mgr_->DeleteResult(1, true);
    EXPECT_TRUE(ReadTableRowCounts(mgr_->GetDatabase()->Connection()).empty());
}

// Every fact table of a current-generation run (transactions, errors, data points, web and SQL
// breakdown, the server breakdown's SARM and J2EE tables) merges the rows a further result adds.
TEST_P(ResultMgrKinds, TenCurrentGenerationResultsGiveTheCatalogueOfAFullLoad) {
    SKIP_MANY_IMPORTS_UNDER_THREAD_SANITIZER();
    test::ScopedEnv home("SBA_HOME", fs::absolute(test::BinaryDir() + "/bin").string());
    InstallDbLoader7();
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    const std::vector<std::string> knobs = {"generation=7", "groups=1", "vusers=4", "hosts=2", "duration=300",
                                            "start=1700000000", "eve_datapoints=0", "eve_transactions=8",
                                            "eve_errors=3", "eve_web=2", "server_bd=1", "sqlbd=2",
                                            "sqlbd_transactions=4"};
    for (int i = 0; i < 10; ++i) {
        std::vector<std::string> run = knobs;
        run.push_back("seed=" + std::to_string(20 + i));
        // Some results name more transactions, which fall between the known ones.
        if (i % 3 == 2) run.push_back("transactions=" + std::to_string(4 + i));
        ASSERT_NE(Import(GenerateFurther("cur" + std::to_string(i), run)), nullptr) << mgr_->LastImportError;
        // The first result's catalogue holds the ranges its import collected.
        if (i == 0) continue;
        TSba_MetadataInfo& merged = *mgr_->GetMetadataInfo();
        EXPECT_TRUE(merged.ValuesFromRows);
        EXPECT_EQ(CatalogueText(merged), FullLoadText()) << "after result " << i + 1;
    }
    // The server kind finds a result's rows by an index.
    if (Server()) {
        auto indexes = mgr_->GetDatabase()->Connection().ExecuteQuery(
            "SELECT Count(*) FROM pg_indexes WHERE indexname IN ('event_meter_result_id', 'breakdown_meter_result_id', "
            "'sarm_meter_result_id')");
        EXPECT_EQ(indexes->Fields(0).AsInteger(), 3);
    }
}

// A temporary folder that takes no text file fails the import of either generation by the table
// and the file: nothing is reported as imported, the session keeps what it had and imports again.
TEST_P(ResultMgrKinds, AnImportWhoseTextFilesLostRowsFailsByName) {
    test::ScopedEnv home("SBA_HOME", fs::absolute(test::BinaryDir() + "/bin").string());
    InstallDbLoader7();
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    ASSERT_NE(Import(), nullptr) << mgr_->LastImportError;
    const int events = Rows(*mgr_->GetDatabase(), "Event_meter");
    const std::string missing = session_.Dir().file("no-such-folder");
    for (const char* generation : {"generation=6", "generation=7"}) {
        SCOPED_TRACE(generation);
        const std::string further = GenerateFurther(std::string("lost-") + generation, {generation, "seed=9"});
        {
            test::ScopedEnv temp("TMPDIR", missing);
            try {
                Import(further);
                ADD_FAILURE() << "reported as imported";
            } catch (const ESba_ResultError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find("Rows of table "), std::string::npos) << what;
                EXPECT_NE(what.find(missing + "/"), std::string::npos) << what;
            }
        }
        EXPECT_EQ(mgr_->GetCount(), 1);
        EXPECT_EQ(Rows(*mgr_->GetDatabase(), "Result"), 1);
        EXPECT_EQ(Rows(*mgr_->GetDatabase(), "Event_meter"), events);
    }
    EXPECT_NE(Import(GenerateFurther("after", {"seed=10"})), nullptr) << mgr_->LastImportError;
    EXPECT_EQ(mgr_->GetCount(), 2);
}

// The file kind's planner knows the table sizes after every import. Without them it takes every
// table for equally large and joins a fact table to its small map tables by an index it builds
// over the whole fact table, for every statement, at a cost that grows with every result.
TEST_P(ResultMgrKinds, ThePlannerKnowsTheTableSizesAfterEveryImport) {
    if (Server()) GTEST_SKIP() << "the server keeps its own statistics";
    const std::string work = session_.Dir().file("work/u.sba");
    UseSession(work, work);
    for (const char* seed : {"seed=8", "seed=9"}) {
        SCOPED_TRACE(seed);
        ASSERT_NE(Import(GenerateFurther(std::string("run-") + seed, {seed})), nullptr) << mgr_->LastImportError;
        TSba_DatabaseDataModule& db = *mgr_->GetDatabase();
        for (const char* table : {"Event_meter", "VuserEvent_meter", "Event_map", "TransactionEndStatus"}) {
            auto stat = db.Connection().ExecuteQuery("SELECT [stat] FROM [sqlite_stat1] WHERE [tbl] = '" +
                                                     std::string(table) + "'");
            ASSERT_FALSE(stat->Eof()) << table;
            EXPECT_EQ(stat->Fields(0).AsString(), std::to_string(Rows(db, table))) << table;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultMgrKinds, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
