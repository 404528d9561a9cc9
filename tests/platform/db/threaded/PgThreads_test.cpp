/*
 * Uses a real PostgreSQL server from two threads: one test cancels a statement that another thread
 * is executing, the other lets a second connection work while the first holds a transaction open.
 * Results come back through atomics, or through a string read only after the join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "PgTestServer.h"

namespace sba {
namespace {

TEST(PgThreads, LongStatementIsCancelledFromTheCallersThread) {
    SBA_REQUIRE_PG_SERVER();
    TAdoConnection conn;
    conn.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    conn.Open();
    std::atomic<bool> done{false};
    std::atomic<uint32_t> number{0};
    std::thread worker([&] {
        try {
            conn.Execute("SELECT pg_sleep(60)");
        } catch (const EDatabaseError& e) {
            // Stays 0 if the statement ends without an error, which then fails the check for
            // DB_E_CANCELED.
            number = e.Number();
        }
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    // The first Cancel may come before the worker has begun its statement, so it is repeated until
    // the worker reports its end.
    while (!done) {
        conn.Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    EXPECT_EQ(number.load(), DB_E_CANCELED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The connection stays usable.
    EXPECT_EQ(conn.ExecuteQuery("SELECT 1")->Fields(0).AsInteger(), 1);
}

TEST(PgThreads, SecondConnectionOnAnotherThreadWorksBesideTheFirst) {
    SBA_REQUIRE_PG_SERVER();
    std::string name = test::PgTestDbName("two");
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    server.Execute("CREATE DATABASE [" + name + "]");
    {
        // This scope closes the connection before the final DROP DATABASE, which PostgreSQL
        // refuses while sessions are open.
        TAdoConnection main;
        main.SetConnectionString(test::PgConnectionString(name));
        main.Open();
        main.Execute("CREATE TABLE [T] ([a] Integer)");
        main.BeginTrans();
        main.Execute("INSERT INTO [T] VALUES (1)");
        // -1 tells a count that never ran from the expected 0.
        std::atomic<int> seenWhileWriting{-1};
        std::string failure;
        std::thread other([&] {
            try {
                TAdoConnection second;
                second.SetConnectionString(test::PgConnectionString(name));
                second.Open();
                seenWhileWriting = second.ExecuteQuery("SELECT Count(*) FROM [T]")->Fields(0).AsInteger();
                second.Execute("INSERT INTO [T] VALUES (2)");
            } catch (const EDatabaseError& e) {
                failure = e.Message();
            }
        });
        // Joining before the commit keeps the first row uncommitted, hence invisible, while the
        // other thread counts.
        other.join();
        main.CommitTrans();
        EXPECT_EQ(failure, "");
        EXPECT_EQ(seenWhileWriting.load(), 0);
        EXPECT_EQ(main.ExecuteQuery("SELECT Count(*) FROM [T]")->Fields(0).AsInteger(), 2);
    }
    server.Execute("DROP DATABASE [" + name + "]");
}

}  // namespace
}  // namespace sba
