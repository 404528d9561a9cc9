/*
 * Runs statements on a SQLite database from two threads at once. One case shares a single
 * connection: a worker executes a very long query while the calling thread keeps cancelling it.
 * The other gives each thread its own connection to the same database and starts a second writer
 * while the first holds a transaction open. Results come back through atomics, or through a string
 * that is read only after the worker has been joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "TestSupport.h"

namespace sba {
namespace {

std::string JetConnectionString(const std::string& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";OLE DB Services = -6";
}

TEST(SqliteThreads, LongStatementIsCancelledFromTheCallersThread) {
    test::TempDir dir;
    std::string path = dir.file("run.mdb");
    CreateSqliteDatabaseFile(path);
    TAdoConnection conn;
    conn.SetConnectionString(JetConnectionString(path));
    conn.Open();
    std::atomic<bool> done{false};
    std::atomic<uint32_t> number{0};
    std::thread worker([&] {
        try {
            conn.Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c LIMIT 4000000000) "
                         "SELECT Count(*) FROM c;");
        } catch (const EDatabaseError& e) {
            number = e.Number();
        }
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    // The cancel is repeated because the first one may arrive before the worker's statement has
    // started. A lost cancel would leave join waiting for a count over four billion rows.
    while (!done) {
        conn.Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    EXPECT_EQ(number.load(), DB_E_CANCELED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The connection stays usable.
    EXPECT_EQ(conn.ExecuteQuery("SELECT 1")->Fields(0).AsInteger(), 1);
}

TEST(SqliteThreads, SecondConnectionOnAnotherThreadWaitsForTheWriter) {
    test::TempDir dir;
    std::string path = dir.file("run.mdb");
    CreateSqliteDatabaseFile(path);
    TAdoConnection main;
    main.SetConnectionString(JetConnectionString(path));
    main.Open();
    main.Execute("CREATE TABLE [T] ([a] Integer)");
    main.BeginTrans();
    main.Execute("INSERT INTO [T] VALUES (1)");

    // No row count can be -1, so a reader that never ran is told from one that saw 0 rows.
    std::atomic<int> seenWhileWriting{-1};
    std::atomic<bool> inserted{false};
    std::string failure;
    std::thread other([&] {
        try {
            TAdoConnection second;
            second.SetConnectionString(JetConnectionString(path));
            second.Open();
            // A reader is not blocked by the open write transaction and does not see its rows.
            seenWhileWriting = second.ExecuteQuery("SELECT Count(*) FROM [T]")->Fields(0).AsInteger();
            // A writer waits for the first one (busy timeout) instead of failing.
            second.Execute("INSERT INTO [T] VALUES (2)");
            inserted = true;
        } catch (const EDatabaseError& e) {
            failure = e.Message();
        }
    });
    // The pause gives the second thread time to count and reach its insert while the transaction
    // is open. The commit has to come before join, because that insert waits for this connection
    // to finish writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    main.CommitTrans();
    other.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(seenWhileWriting.load(), 0);
    EXPECT_TRUE(inserted.load());
    EXPECT_EQ(main.ExecuteQuery("SELECT Count(*) FROM [T]")->Fields(0).AsInteger(), 2);
}

}  // namespace
}  // namespace sba
