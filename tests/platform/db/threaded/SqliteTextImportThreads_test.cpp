// The Jet text import and SELECT ... INTO on SQLite while another thread cancels them or cuts the
// file being read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "JetText.h"
#include "TestSupport.h"

namespace sba {
namespace {

using Clock = std::chrono::steady_clock;
// Past this a cancel that never arrived is told from a slow or loaded machine.
constexpr double HangSeconds = 60.0;

class TextImportThreads : public ::testing::Test {
protected:
    static constexpr int Rows = 2000000;
    void SetUp() override {
        CreateSqliteDatabaseFile(dir_.file("run.mdb"));
        conn_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.file("run.mdb"));
        conn_.Open();
        conn_.Execute("CREATE TABLE [T] ([ID] Long, [Name] Text (20), [Value] Double)");
        std::string text = "ID,Name,Value\n";
        text.reserve(static_cast<size_t>(Rows) * 24);
        for (int i = 0; i < Rows; ++i) text += std::to_string(i) + ",name,1.5\n";
        file_ = dir_.write("rows.txt", text);
    }
    // Runs the statement on a worker; during it, after a short start, `during(done)` runs on this thread.
    // Answers the error text ("" for success) and how long the statement went on after `during`.
    // The error tells that a cancel took effect; the time only tells a hang from a slow machine.
    // A statement starts by clearing an earlier cancel: on a loaded machine the worker may get there
    // after the first one, so a cancel is repeated until the statement ends, as the import command's
    // cancel watch does.
    template <class F>
    std::string RunWhile(const std::string& sql, F during, double& secondsAfter) {
        std::string error;
        std::atomic<bool> done{false};
        Clock::time_point end;
        std::thread worker([&] {
            try {
                conn_.Execute(sql);
            } catch (const EDatabaseError& e) {
                error = e.Message();
            }
            end = Clock::now();
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Clock::time_point at = Clock::now();
        bool early = done.load();
        during(done);
        worker.join();
        EXPECT_FALSE(early) << "the statement ended before the test could act on it";
        secondsAfter = std::chrono::duration<double>(end - at).count();
        return error;
    }
    void CancelUntilDone(const std::atomic<bool>& done) {
        while (!done) {
            conn_.Cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int Count(const std::string& table) {
        return conn_.ExecuteQuery("SELECT Count(*) FROM " + table)->Fields(0).AsInteger();
    }
    std::string ImportSql() { return "INSERT INTO [T] SELECT * FROM " + JetTextSource(dir_.str()) + ".rows.txt"; }
    test::TempDir dir_;
    TAdoConnection conn_;
    std::string file_;
};

TEST_F(TextImportThreads, ACancelEndsTheImportAtOnceWithNoRows) {
    double after = 0;
    std::string error =
        RunWhile(ImportSql(), [&](const std::atomic<bool>& done) { CancelUntilDone(done); }, after);
    EXPECT_EQ(error, "Operation cancelled");
    EXPECT_LT(after, HangSeconds);
    EXPECT_EQ(Count("[T]"), 0);
    // The connection serves the next import whole.
    dir_.write("few.txt", "ID,Name,Value\n1,a,1\n2,b,2\n");
    EXPECT_EQ(conn_.Execute("INSERT INTO [T] SELECT * FROM " + JetTextSource(dir_.str()) + ".few.txt"), 2);
}

TEST_F(TextImportThreads, ACancelEndsSelectIntoAtOnceWithNoTable) {
    // 2000 rows joined with themselves: 4,000,000 rows to write.
    std::string text = "ID,Name,Value\n";
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + ",name,1.5\n";
    dir_.write("some.txt", text);
    ASSERT_EQ(conn_.Execute("INSERT INTO [T] SELECT * FROM " + JetTextSource(dir_.str()) + ".some.txt"), 2000);
    double after = 0;
    std::string error =
        RunWhile("SELECT a.[ID], b.[Value] * 2 AS [V] INTO [Copy] FROM [T] a, [T] b",
                 [&](const std::atomic<bool>& done) { CancelUntilDone(done); }, after);
    EXPECT_EQ(error, "Operation cancelled");
    EXPECT_LT(after, HangSeconds);
    EXPECT_EQ(conn_.GetTableNames(), std::vector<std::string>{"T"});
}

TEST_F(TextImportThreads, AFileCutWhileItIsReadIsAnErrorWithNoRows) {
    double after = 0;
    std::string error =
        RunWhile(ImportSql(), [&](const std::atomic<bool>&) { ASSERT_EQ(::truncate(file_.c_str(), 100), 0); }, after);
    EXPECT_NE(error.find(file_), std::string::npos) << error;
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    EXPECT_EQ(Count("[T]"), 0);
}

}  // namespace
}  // namespace sba
