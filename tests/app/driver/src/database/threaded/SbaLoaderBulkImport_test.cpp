/*
 * Runs bulk imports of comma-separated Event_meter rows into a database in a temporary folder and
 * into a server database. A test writes a text file, starts the import through md_, polls until no
 * import is running, and only then counts the rows and the recorded SQL errors. The fixtures share
 * one set of columns and one row writer. They free md_ before its database goes, because md_ works
 * on the database module it was connected to.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "JetText.h"
#include "PgTestServer.h"
#include "SbaDatabaseDataModule.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// The order is shared by three places: the header line, the values of each written row and the
// CREATE TABLE of the server fixture, which picks column types by index. Move a column in all of
// them together.
const char* const EventMeterColumns[] = {"Event Instance ID", "Event ID", "End Time", "Value", "Status1",
                                         "Group ID", "Vuser ID", "Host ID", "Script ID", "Result ID",
                                         "Think Time", "Wasted Time", "Tree Path ID", "Amaximum", "Aminimum",
                                         "AsumSq", "Acount"};

// A loader text file of Event_meter rows (header line only for the file databases).
std::string WriteEventMeterFile(const std::string& path, int rows, bool header) {
    // The stream closes when the function returns, so the file is complete before a caller starts
    // an import.
    std::ofstream out(path, std::ios::binary);
    if (header) {
        for (size_t i = 0; i < std::size(EventMeterColumns); ++i) out << (i ? "," : "") << EventMeterColumns[i];
        out << "\n";
    }
    // Each row has 17 values, one per column. Row 3 starts with 3,1,1.5,2.25. The ids restart at 0
    // in every file.
    for (int r = 0; r < rows; ++r) {
        out << r << ",1," << (0.5 * r) << ",2.25,0,1,1,1,1,1,0,0,-1,2.25,2.25,5.0625,1\n";
    }
    return path;
}

// Waits the way a loader does: polling, without serving the main thread's queue.
bool WaitForImportEnd(const TSba_LoaderMetadataDataModule& md) {
    // Gives up after 20000 sleeps of at least 1 ms, so after 20 seconds or more. The return line
    // asks once more, which makes a timeout come back as false.
    for (int i = 0; i < 20000 && md.IsImportRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !md.IsImportRunning();
}

// Lets the end notifications of finished threads run.
void ServeMainThread() {
    // Works for a fixed time, at least 100 ms in total, and does not check whether anything was
    // waiting in the queue.
    for (int i = 0; i < 50; ++i) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class BulkImport : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string templ = test::BinaryDir() + "/data/loader.mdb";
        ASSERT_TRUE(fs::exists(templ)) << templ;
        path_ = dir_.file("run.mdb");
        // The tests write into a copy, so the template stays unchanged for the next test.
        fs::copy_file(templ, path_);
        DBConfigRec config;
        config.DBPath = path_;
        config.DBType = 0;
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        ASSERT_TRUE(db_->Connect(false));
        db_->SetHideSqlErrors(true);
        // Both delimiters have to match the commas that WriteEventMeterFile puts between the
        // values.
        ListDelimiter = ',';
        SetJetTextDelimiter(',');
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(db_.get());
    }
    void TearDown() override {
        // db_ is still open at this point, so an import that is still running can finish against
        // it. The queue is served afterwards, when no new notifications can come from md_.
        md_.reset();
        ServeMainThread();
    }
    int Rows() {
        return db_->Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsInteger();
    }

    // Members are destroyed in reverse order, so the folder goes last, after the database that
    // lies in it.
    test::TempDir dir_;
    std::string path_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
};

TEST_F(BulkImport, ThreeRowsAreInTheTableWhenTheImportEnds) {
    WriteEventMeterFile(dir_.file("17Event_meter.txt"), 3, true);
    // The loader runs on a thread of its own; the main thread serves nothing meanwhile.
    std::thread loader([&] {
        auto table = md_->OpenTable("Event_meter");
        md_->ImportDataFromFile(table.get(), "Event_meter", dir_.str() + "/", "17Event_meter.txt");
        // The table handed in is already inactive when the call returns, not only when the import
        // ends.
        EXPECT_FALSE(table->Active());
        ASSERT_TRUE(WaitForImportEnd(*md_));
        md_->CloseTable(table);
    });
    // The main thread blocks here, so an import that needed its queue to finish would run into the
    // timeout of WaitForImportEnd.
    loader.join();
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
    ServeMainThread();
    EXPECT_FALSE(md_->IsImportRunning());
}

TEST_F(BulkImport, ImportsFollowOneAnother) {
    // The imports are started without waiting in between, and no table is passed. The files hold
    // 100, 101 and 102 rows, 303 together, so none may be lost or replace another.
    for (int i = 0; i < 3; ++i) {
        const std::string name = IntToStr(i) + "Event_meter.txt";
        WriteEventMeterFile(dir_.file(name), 100 + i, true);
        md_->ImportDataFromFile(nullptr, "Event_meter", dir_.str() + "/", name);
    }
    ASSERT_TRUE(WaitForImportEnd(*md_));
    EXPECT_EQ(Rows(), 303);
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
}

TEST_F(BulkImport, AFailedImportEndsAndIsRecorded) {
    md_->ImportDataFromFile(nullptr, "Event_meter", dir_.str() + "/", "missing.txt");
    ASSERT_TRUE(WaitForImportEnd(*md_));
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1);
    // rfind with position 0 finds only a match at the very start, so this tests the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(md_->GetSqlErrors()[0].rfind("SQL Error: Insert into Event_meter select * FROM [Text; database=", 0), 0u)
        << md_->GetSqlErrors()[0];
    EXPECT_EQ(Rows(), 0);
}

TEST_F(BulkImport, ARowTheImportLeavesOutIsOneSqlError) {
    WriteEventMeterFile(dir_.file("3Event_meter.txt"), 3, true);
    std::string text = test::ReadWholeFile(dir_.file("3Event_meter.txt"));
    text.insert(text.find('\n') + 1, "\"7\r\n");
    dir_.write("3Event_meter.txt", text);
    md_->ImportDataFromFile(nullptr, "Event_meter", dir_.str() + "/", "3Event_meter.txt");
    ASSERT_TRUE(WaitForImportEnd(*md_));
    EXPECT_EQ(Rows(), 3);
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1) << md_->GetSqlErrors().Text();
    EXPECT_NE(md_->GetSqlErrors()[0].find("3Event_meter.txt': the row on line 2 is left out"), std::string::npos)
        << md_->GetSqlErrors()[0];
}

TEST_F(BulkImport, StopImportLeavesAllOrNothing) {
    const int rows = 300000;
    WriteEventMeterFile(dir_.file("1Event_meter.txt"), rows, true);
    // fast is declared before clock, so it outlives the scope object that refers to it.
    TScaledClock fast(10);
    TScopedClock clock(fast);
    md_->ImportDataFromFile(nullptr, "Event_meter", dir_.str() + "/", "1Event_meter.txt");
    md_->StopImport();
    ASSERT_TRUE(WaitForImportEnd(*md_));
    // How far the import got before the stop is not fixed, so n may be 0 or 300000. The later
    // count is therefore checked relative to n.
    const int n = Rows();
    EXPECT_TRUE(n == 0 || n == rows) << n;
    // The module imports again afterwards.
    WriteEventMeterFile(dir_.file("2Event_meter.txt"), 3, true);
    md_->ImportDataFromFile(nullptr, "Event_meter", dir_.str() + "/", "2Event_meter.txt");
    ASSERT_TRUE(WaitForImportEnd(*md_));
    EXPECT_EQ(Rows(), n + 3);
}

TEST_F(BulkImport, FreeingTheModuleWaitsForTheRunningImport) {
    WriteEventMeterFile(dir_.file("5Event_meter.txt"), 50000, true);
    md_->ImportDataFromFile(nullptr, "Event_meter", dir_.str() + "/", "5Event_meter.txt");
    // There is no wait before this on purpose: the row count below is complete only if the
    // destructor lets the import finish.
    md_.reset();
    EXPECT_EQ(Rows(), 50000);
}

// The same road into a server database.
class ServerBulkImport : public ::testing::Test {
protected:
    void SetUp() override {
        SBA_REQUIRE_PG_SERVER();
        name_ = test::PgTestDbName("bulk");
        // This second connection goes to the default database, because PostgreSQL cannot drop a
        // database from a session connected to it.
        server_.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
        server_.Open();
        // Clears a database of the same name that an interrupted run may have left behind.
        server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
        server_.Execute("CREATE DATABASE [" + name_ + "]");
        DBConfigRec config;
        config.DBType = 2;
        config.CurrServer = test::PgServerSource();
        config.DataBaseName = name_;
        config.WinIntSec = true;
        // Both settings name the same folder, so a file written to dir_ is found under either of
        // them.
        config.StorageLoc = dir_.str() + "/";
        config.PhStorageLoc = dir_.str() + "/";
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        db_->SetHideSqlErrors(true);
        ASSERT_TRUE(db_->Connect(true));
        std::string sql = "CREATE TABLE [Event_meter] (";
        for (size_t i = 0; i < std::size(EventMeterColumns); ++i) {
            // The float columns are End Time, Value, Think Time, Wasted Time and the four from
            // Amaximum on. Index 12, Tree Path ID, stays an integer.
            const bool isFloat = i == 2 || i == 3 || i == 10 || i == 11 || i >= 13;
            sql += std::string(i ? ", " : "") + "[" + EventMeterColumns[i] + "] " + (isFloat ? "Float" : "Integer");
        }
        db_->Connection().Execute(sql + ")");
        ListDelimiter = ',';
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(db_.get());
    }
    void TearDown() override {
        md_.reset();
        ServeMainThread();
        // TearDown also runs when SetUp stopped early, hence the two checks. The connection closes
        // first, since PostgreSQL refuses to drop a database that is in use.
        if (db_) db_->Connection().Close();
        if (server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
    }

    test::TempDir dir_;
    std::string name_;
    TAdoConnection server_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
};

TEST_F(ServerBulkImport, ThreeRowsAreInTheTableWhenTheImportEnds) {
    WriteEventMeterFile(dir_.file("17Event_meter.txt"), 3, false);
    std::thread loader([&] {
        md_->ImportDataFromFile(nullptr, "Event_meter", dir_.str() + "/", "17Event_meter.txt");
        ASSERT_TRUE(WaitForImportEnd(*md_));
    });
    loader.join();
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
    EXPECT_EQ(db_->Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsInteger(), 3);
    // The chunked road of a remote server: the file already lies in the server's folder.
    WriteEventMeterFile(dir_.file("18Event_meter.txt"), 2, false);
    md_->ImportDataFromRemoteFile("Event_meter", "18Event_meter.txt", "", "", false);
    ASSERT_TRUE(WaitForImportEnd(*md_));
    // Needs no wait, as it runs without a thread. It loads the first file a second time, which
    // gives 3 + 2 + 3 = 8 rows.
    md_->ImportDataFromFileNoThread(nullptr, "Event_meter", dir_.str() + "/", "17Event_meter.txt");
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
    EXPECT_EQ(db_->Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsInteger(), 8);
}

TEST_F(ServerBulkImport, ACopyOntoAFullShareIsAFailedJobThatKeepsTheRows) {
    fs::create_directories(dir_.path() / "local");
    // A row takes at least 49 bytes, so the file exceeds 2.4 MB and cannot be copied under the
    // limit of 1048576 bytes. It has to be written before the limit is set.
    const std::string source = WriteEventMeterFile(dir_.file("local/19Event_meter.txt"), 50000, false);
    const std::string rows = test::ReadWholeFile(source);
    const std::string target = dir_.file("19Event_meter.txt");
    // The share fills up after 1 MB: writes beyond that size fail.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    small.rlim_cur = 1 << 20;
    // By default this signal ends the process. When it is ignored, the write fails with an error
    // that the import can record.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    md_->ImportDataFromRemoteFile("Event_meter", "19Event_meter.txt", source, target, true);
    // The result is kept and asserted later, because a failing ASSERT returns at once and would
    // leave the limit and the handler in place for later tests.
    const bool ended = WaitForImportEnd(*md_);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended);
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1);
    EXPECT_EQ(md_->GetSqlErrors()[0].rfind("SQL Error: BULK INSERT ", 0), 0u) << md_->GetSqlErrors()[0];
    EXPECT_NE(md_->GetSqlErrors()[0].find(target), std::string::npos) << md_->GetSqlErrors()[0];
    EXPECT_EQ(db_->Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsInteger(), 0);
    // The source file must survive the failed copy, so that the rows are not lost.
    EXPECT_EQ(test::ReadWholeFile(source), rows);
}

}  // namespace
}  // namespace sba
