/*
 * Checks the query thread on SQLite files: a thread gets a driver job or a loader job, is resumed,
 * and the test then waits for its end. A driver job runs a statement or a percentile build and
 * reports through Done and Succeeded. A loader job copies a text file, imports it over a second
 * connection, and then deletes the files or, on failure, records the statement and keeps them. The
 * job has to be set before Resume, and the waiting thread mostly serves the apartment queue
 * meanwhile. The last test covers the form that shows SQL errors.
 */
#include "SbaExecuteQueryThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "AdoDataSet.h"
#include "Apartment.h"
#include "SbaDatabaseDataModule.h"
#include "SbaSettings.h"
#include "SqlErrorForm.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Stands in for the graph query driver with plain fields. A test fills sql and percentile before
// Resume and leaves them alone afterwards, so these need no lock; the build counter is atomic
// because the build may be called from the query thread.
class TTestDriver : public TSba_QueryThreadDriver {
public:
    explicit TTestDriver(TSba_DatabaseDataModule* db) : db_(db) {}
    bool PercentileMode() const override { return percentile; }
    void BuildPercentileTable() override { ++percentileBuilds; }
    std::string Sql() const override { return sql; }
    TSba_DatabaseDataModule* Database() const override { return db_; }
    std::string sql;
    bool percentile = false;
    std::atomic<int> percentileBuilds{0};

private:
    TSba_DatabaseDataModule* db_;
};

// Collects what the loader job reports. The error list is guarded because the report may come from
// the query thread, and the tests read the list after the thread has signalled its end.
class TTestLoader : public TSba_QueryThreadLoader {
public:
    TAdoConnection& Alternatative() override { return alt; }
    bool AddSqlError(const std::string& text, TAdoConnection*) override {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(text);
        return true;
    }
    TAdoConnection alt;
    std::mutex mutex;
    std::vector<std::string> errors;
};

class QueryThreadTest : public ::testing::Test {
protected:
    QueryThreadTest() : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")) {}
    void SetUp() override {
        SetMainThread();
        path_ = dir_.file("run.mdb");
        CreateSqliteDatabaseFile(path_);
        DBConfigRec c;
        // The settings name run.sba while the SQLite file made above is run.mdb beside it;
        // JetString later points the loader's second connection at that same file.
        c.DBPath = dir_.file("run.sba");
        db_ = std::make_unique<TSba_DatabaseDataModule>(c);
        ASSERT_TRUE(db_->Connect(false));
        db_->Connection().Execute("CREATE TABLE [S] ([v] Integer)");
        // Three rows, an odd number, so that halving the count in the first test gives a fraction.
        for (int v : {1, 2, 3}) db_->Connection().Execute("INSERT INTO [S] VALUES (" + std::to_string(v) + ")");
    }
    // Polls Done as the graph query driver does, serving the apartment queue.
    static void WaitDone(TSba_ExecuteQueryThread& t) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!t.Done() && std::chrono::steady_clock::now() < until) {
            ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string JetString() const { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_; }
    test::TempDir dir_;
    test::ScopedEnv registry_;
    std::string path_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
};

TEST_F(QueryThreadTest, DriverJobRunsTheStatementAndReopensTheConnection) {
    TTestDriver driver(db_.get());
    driver.sql = "SELECT Count(*)/2 as [x] INTO [T1T] From S;";
    TSba_ExecuteQueryThread t;
    t.SetDriverJob(&driver);
    t.Resume();
    WaitDone(t);
    ASSERT_TRUE(t.Done());
    EXPECT_TRUE(t.Succeeded());
    // Joins the thread before this one uses the connection again, so the two don't work on it at
    // the same time.
    t.WaitFor();
    ASSERT_TRUE(db_->Connection().Connected());
    // 3 / 2 must be 1.5 as in Access SQL. SQLite's own division of two integers would give 1, so
    // the statement has to be adapted on its way to the database.
    EXPECT_DOUBLE_EQ(db_->Connection().ExecuteQuery("SELECT [x] FROM [T1T]")->Fields(0).AsFloat(), 1.5);
}

TEST_F(QueryThreadTest, FailingStatementEndsDoneWithoutSuccess) {
    TTestDriver driver(db_.get());
    driver.sql = "SELECT [nope] INTO [T2T] From NoSuchTable;";
    TSba_ExecuteQueryThread t;
    t.SetDriverJob(&driver);
    t.Resume();
    WaitDone(t);
    // Done has to be set after a failure too, because a caller polling it would otherwise wait for
    // good; Succeeded tells the two endings apart.
    EXPECT_TRUE(t.Done());
    EXPECT_FALSE(t.Succeeded());
}

TEST_F(QueryThreadTest, PercentileModeBuildsThePercentileTable) {
    TTestDriver driver(db_.get());
    // No statement is set, so success can come only from the build, which must be called exactly
    // once.
    driver.percentile = true;
    TSba_ExecuteQueryThread t;
    t.SetDriverJob(&driver);
    t.Resume();
    WaitDone(t);
    EXPECT_TRUE(t.Succeeded());
    EXPECT_EQ(driver.percentileBuilds.load(), 1);
}

TEST_F(QueryThreadTest, StoppedBeforeItStartsStillEndsDone) {
    TTestDriver driver(db_.get());
    driver.sql = "SELECT * INTO [Never] FROM [S];";
    TSba_ExecuteQueryThread t;
    t.SetDriverJob(&driver);
    // Terminate comes before Resume, so the thread finds the stop request as it starts. It must
    // skip the statement, which the missing table [Never] shows, and still set Done for whoever is
    // polling.
    t.Terminate();
    t.Resume();
    WaitDone(t);
    EXPECT_TRUE(t.Done());
    EXPECT_FALSE(t.Succeeded());
    auto tables = db_->Connection().GetTableNames();
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "Never"), tables.end());
}

TEST_F(QueryThreadTest, LongStatementIsCancelledFromTheCallersThread) {
    TTestDriver driver(db_.get());
    // Counting 4000000000 generated rows takes far longer than the 30 seconds allowed below, so
    // the test can pass only if the statement is broken off.
    driver.sql = "SELECT Count(*) AS [n] INTO [Big] FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                 "LIMIT 4000000000) SELECT x FROM c);";
    TSba_ExecuteQueryThread t;
    t.SetDriverJob(&driver);
    t.Resume();
    auto start = std::chrono::steady_clock::now();
    while (!t.Done()) {
        // Repeated in a loop because the statement may not have started yet: a cancel sent to
        // SQLite with nothing running has no effect on a statement that starts later.
        db_->Connection().Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(t.Succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(QueryThreadTest, LoaderJobImportsCopiesAndDeletesItsFiles) {
    db_->Connection().Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (50))");
    std::string source = dir_.write("out/ev.txt", "Event ID,Event Name\n1,a\n2,b\n");
    // The statement reads the file from srv, where nothing exists yet. The two imported rows
    // therefore prove that the copy was made before the import.
    std::string target = dir_.file("srv/ev.txt");
    fs::create_directories(dir_.file("srv"));
    TTestLoader loader;
    loader.alt.SetConnectionString(JetString());
    loader.alt.Open();
    std::atomic<bool> ended{false};
    // Made with new and not deleted here, unlike the driver threads on the stack. After Resume the
    // test doesn't touch the pointer again and learns of the end through OnTerminate.
    auto* t = new TSba_ExecuteQueryThread;
    t->SetLoaderJob(&loader);
    t->SQL = "Insert into Event_map select * FROM [Text; database=" + dir_.file("srv") + "].ev.txt;";
    t->CopyFirst = true;
    t->SourcePath = source;
    t->TargetPath = target;
    // Sets a local of the test, so the test must not return before the handler has run. It is
    // atomic because the handler and the loop may be on different threads, and it has to be
    // assigned before Resume.
    t->OnTerminate = [&](TThread&) { ended = true; };
    t->Resume();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < until) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(loader.errors.empty());
    // The job closes the loader's second connection when it ends, after success and after failure
    // alike.
    EXPECT_FALSE(loader.alt.Connected());
    EXPECT_EQ(db_->Connection().ExecuteQuery("SELECT Count(*) FROM [Event_map]")->Fields(0).AsInteger(), 2);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(QueryThreadTest, LoaderJobWhoseTargetIsItsSourceImportsWithoutACopy) {
    db_->Connection().Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (50))");
    std::string source = dir_.write("srv/ev.txt", "Event ID,Event Name\n1,a\n2,b\n3,c\n");
    TTestLoader loader;
    loader.alt.SetConnectionString(JetString());
    loader.alt.Open();
    std::atomic<bool> ended{false};
    auto* t = new TSba_ExecuteQueryThread;
    t->SetLoaderJob(&loader);
    t->SQL = "Insert into Event_map select * FROM [Text; database=" + dir_.file("srv") + "].ev.txt;";
    t->CopyFirst = true;
    t->SourcePath = source;
    // Names the same file as the source in another spelling, so comparing the two texts isn't
    // enough to see it. Copying a file onto itself could fail or lose its contents; three imported
    // rows show that it was left whole.
    t->TargetPath = dir_.file("srv/./ev.txt");
    t->OnTerminate = [&](TThread&) { ended = true; };
    t->Resume();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < until) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(loader.errors.empty());
    EXPECT_EQ(db_->Connection().ExecuteQuery("SELECT Count(*) FROM [Event_map]")->Fields(0).AsInteger(), 3);
    EXPECT_FALSE(fs::exists(source));
}

TEST_F(QueryThreadTest, FailedLoaderJobRecordsTheStatementAndKeepsItsFiles) {
    std::string source = dir_.write("out/bad.txt", "a,b\n1,2\n");
    std::string target = dir_.file("srv/bad.txt");
    fs::create_directories(dir_.file("srv"));
    TTestLoader loader;
    loader.alt.SetConnectionString(JetString());
    loader.alt.Open();
    std::atomic<bool> ended{false};
    auto* t = new TSba_ExecuteQueryThread;
    t->SetLoaderJob(&loader);
    // The copy can succeed but the import can't, since the table doesn't exist. That brings the
    // job to its failure path with both files in place.
    t->SQL = "Insert into NoSuchTable select * FROM [Text; database=" + dir_.file("srv") + "].bad.txt;";
    t->CopyFirst = true;
    t->SourcePath = source;
    t->TargetPath = target;
    t->OnTerminate = [&](TThread&) { ended = true; };
    t->Resume();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < until) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ended);
    ASSERT_EQ(loader.errors.size(), 1u);
    // The recorded text is a fixed prefix followed by the whole statement, so the failed import
    // can be identified from it.
    EXPECT_EQ(loader.errors[0], "SQL Error: " + std::string("Insert into NoSuchTable select * FROM [Text; database=") +
                                    dir_.file("srv") + "].bad.txt;");
    EXPECT_FALSE(loader.alt.Connected());
    EXPECT_TRUE(fs::exists(source));
    // The copy in srv is there, so the copy step did run. Both files stay because the rows have
    // not reached the database.
    EXPECT_TRUE(fs::exists(target));
}

TEST(SqlErrorForm, LayoutAndHiddenMessages) {
    TSQLErrorForm form;
    EXPECT_EQ(form.Caption(), "SQL Error");
    EXPECT_EQ(form.ClientWidth, 653);
    EXPECT_EQ(form.ClientHeight, 267);
    EXPECT_EQ(form.Panel1.Height, 219);
    EXPECT_EQ(form.SqlMemo.Height, 177);
    EXPECT_EQ(form.CloseButton.Caption(), "Close");
    form.SqlMemo.SetText("SELECT 1");
    int asked = 0;
    TScopedModalAnswer hook([&](const TDialogRequest& r) {
        ++asked;
        EXPECT_EQ(r.FormClass, "TSQLErrorForm");
        return mrCancel;
    });
    // With messages hidden, ShowModal must return 1 without reaching the hook; once they are shown
    // again, the hook's answer comes back. The flag is global, so it has to be cleared again for
    // whatever runs next.
    HideMessages = true;
    EXPECT_EQ(form.ShowModal(), 1);
    EXPECT_EQ(asked, 0);
    HideMessages = false;
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace sba
