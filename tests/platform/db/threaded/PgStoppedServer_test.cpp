// Server connections whose statements run too long or whose server stops answering: the time limit
// and a cancel end them, and a cancel from another thread never waits for the statement's thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "FreezableRelay.h"
#include "PgTestServer.h"
#include "TestSupport.h"

namespace sba {
namespace {

using Clock = std::chrono::steady_clock;
using test::TFreezableRelay;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string ThroughRelay(const TFreezableRelay& relay, const std::string& database) {
    return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=" + database +
           ";Data Source=127.0.0.1:" + std::to_string(relay.Port());
}

TEST(PgStoppedServer, TheTimeLimitEndsALongStatementAndTheConnectionGoesOn) {
    SBA_REQUIRE_PG_SERVER();
    TAdoConnection c;
    c.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    c.Open();
    c.CommandTimeout = 1;
    Clock::time_point start = Clock::now();
    try {
        c.Execute("SELECT pg_sleep(20)");
        ADD_FAILURE() << "no timeout";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Query timeout expired");
    }
    EXPECT_LT(SecondsSince(start), 15.0);  // pg_sleep(20) unless the limit ended it
    c.CommandTimeout = 0;
    EXPECT_EQ(c.ExecuteQuery("SELECT 41 + 1")->Fields(0).AsInteger(), 42);
}

TEST(PgStoppedServer, ACancelReturnsAtOnceAndTheStatementEndsWhenTheServerStops) {
    SBA_REQUIRE_PG_SERVER();
    TFreezableRelay relay;
    TAdoConnection c;
    c.SetConnectionString(ThroughRelay(relay, test::PgDefaultDatabase()));
    c.Open();
    c.CommandTimeout = 0;
    ASSERT_EQ(c.ExecuteQuery("SELECT 1")->Fields(0).AsInteger(), 1);
    relay.Freeze();
    std::atomic<bool> done{false};
    std::string error;
    std::thread worker([&] {
        try {
            c.Execute("SELECT 1");
        } catch (const EDatabaseError& e) {
            error = e.Message();
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done.load());
    Clock::time_point start = Clock::now();
    c.Cancel();
    // Bounds that tell a hang (the frozen server never answers) from a loaded machine.
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_TRUE(c.Connected());  // the connection's lock is free while the statement waits
    worker.join();
    EXPECT_LT(SecondsSince(start), 8.0);
    EXPECT_EQ(error.rfind("Operation cancelled", 0), 0u) << error;
    // The connection that lost its server fails at once from now on.
    start = Clock::now();
    EXPECT_THROW(c.Execute("SELECT 1"), EDatabaseError);
    EXPECT_LT(SecondsSince(start), 10.0);
}

TEST(PgStoppedServer, TheTimeLimitHoldsWhenTheServerStops) {
    SBA_REQUIRE_PG_SERVER();
    TFreezableRelay relay;
    TAdoConnection c;
    c.SetConnectionString(ThroughRelay(relay, test::PgDefaultDatabase()));
    c.Open();
    relay.Freeze();
    TAdoQuery q;
    q.SetConnection(&c);
    q.CommandTimeout = 1;
    q.SetSQL("SELECT 1");
    Clock::time_point start = Clock::now();
    try {
        q.Open();
        ADD_FAILURE() << "no timeout";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Query timeout expired", 0), 0u) << e.what();
        EXPECT_NE(e.Message().find("the server 127.0.0.1:" + std::to_string(relay.Port()) + " does not answer"),
                  std::string::npos)
            << e.Message();
    }
    EXPECT_LT(SecondsSince(start), 9.0);
}

// Statements that end close to their time limit, on a loaded server: the cancel sent for one of
// them never ends the statement after it.
TEST(PgStoppedServer, ACancelNeverEndsTheNextStatement) {
    SBA_REQUIRE_PG_SERVER();
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int k = 0; k < 3; ++k)
        load.emplace_back([&] {
            TAdoConnection busy;
            busy.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
            busy.Open();
            while (!stop) busy.ExecuteQuery("SELECT count(*) FROM generate_series(1, 200000)");
        });
    TAdoConnection c;
    c.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    c.Open();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        c.CommandTimeout = 1;
        try {
            // Around the limit: some end by themselves, some by the cancel.
            c.Execute("SELECT pg_sleep(" + std::to_string(0.97 + 0.005 * i) + ")");
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), "Query timeout expired");
        }
        c.CommandTimeout = 0;
        EXPECT_EQ(c.ExecuteQuery("SELECT 41 + 1")->Fields(0).AsInteger(), 42);
        c.CommandTimeout = 30;
        EXPECT_EQ(c.ExecuteQuery("SELECT pg_sleep(0.05), 7")->Fields(1).AsInteger(), 7);
    }
    stop = true;
    for (auto& t : load) t.join();
}

// A database of its own with an empty table [T] and a file of 600000 rows for it, dropped at the end
// once the relayed backend of a stopped copy has gone.
struct TBulkCopyDatabase {
    std::string Name;
    TAdoConnection Server, Direct;
    test::TempDir Dir;
    std::string File;

    explicit TBulkCopyDatabase(const std::string& tag) : Name(test::PgTestDbName(tag)) {
        Server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
        Server.Open();
        Server.Execute("DROP DATABASE IF EXISTS [" + Name + "]");
        Server.Execute("CREATE DATABASE [" + Name + "]");
        Direct.SetConnectionString(test::PgConnectionString(Name));
        Direct.Open();
        Direct.Execute("CREATE TABLE [T] ([a] Long, [b] Text (40))");
        std::string rows;
        for (int i = 0; i < 600000; ++i) rows += std::to_string(i) + ",row text of some length\n";
        File = Dir.write("rows.txt", rows);
    }
    ~TBulkCopyDatabase() {
        try {
            Direct.Close();
        } catch (const EDatabaseError&) {
        }
        for (int i = 0; i < 100; ++i) {
            try {
                Server.Execute("DROP DATABASE IF EXISTS [" + Name + "]");
                break;
            } catch (const EDatabaseError&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    std::string BulkInsert() const {
        return "BULK INSERT [T] FROM '" + File + "' WITH (FIELDTERMINATOR = ',', ROWTERMINATOR = '\\n')";
    }
    int64_t Rows() { return Direct.ExecuteQuery("SELECT Count(*) FROM [T]")->Fields(0).AsInteger(); }
};

// A bulk copy whose server stops in the middle: a cancel ends it within seconds, the error names
// the server, and the server keeps none of its rows.
TEST(PgStoppedServer, ACancelEndsABulkCopyWhoseServerStopped) {
    SBA_REQUIRE_PG_SERVER();
    TBulkCopyDatabase db("bc");
    {
        TFreezableRelay relay;
        TAdoConnection c;
        c.SetConnectionString(ThroughRelay(relay, db.Name));
        c.Open();
        c.CommandTimeout = 0;
        relay.FreezeAfter(2 << 20);
        std::atomic<bool> done{false};
        std::string error;
        std::thread worker([&] {
            try {
                c.Execute(db.BulkInsert());
            } catch (const EDatabaseError& e) {
                error = e.Message();
            }
            done = true;
        });
        while (!relay.Frozen()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(done.load());
        const Clock::time_point start = Clock::now();
        c.Cancel();
        worker.join();
        EXPECT_LT(SecondsSince(start), 10.0);
        // Between two chunks the cancel ends the copy at once; in a wait the server is given up.
        EXPECT_EQ(error.rfind("Operation cancelled", 0), 0u) << error;
        // The connection fails at once from now on, and so does its clean-up.
        const Clock::time_point again = Clock::now();
        EXPECT_THROW(c.Execute("SELECT 1"), EDatabaseError);
        c.Close();
        EXPECT_LT(SecondsSince(again), 2.0);
    }
    EXPECT_EQ(db.Rows(), 0);
}

// A server that leaves the log-in waiting: a cancel from another thread ends the connect, and a
// further connect to that server fails at once instead of waiting for its time limit.
TEST(PgStoppedServer, ACancelEndsAConnectTheServerLeavesWaiting) {
    SBA_REQUIRE_PG_SERVER();
    TFreezableRelay relay;
    relay.Freeze();
    TAdoConnection c;
    c.ConnectionTimeout = 120;
    c.SetConnectionString(ThroughRelay(relay, test::PgDefaultDatabase()));
    std::string error;
    std::atomic<bool> done{false};
    std::thread opener([&] {
        try {
            c.Open();
        } catch (const EDatabaseError& e) {
            error = e.Message();
        }
        done = true;
    });
    while (relay.Accepted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done.load());
    const Clock::time_point start = Clock::now();
    c.Cancel();
    opener.join();
    // Bounds that tell a hang (the connect's own limit is two minutes) from a loaded machine.
    EXPECT_LT(SecondsSince(start), 30.0);
    EXPECT_FALSE(c.Connected());
    EXPECT_NE(error.find("Operation cancelled: the server 127.0.0.1:" + std::to_string(relay.Port()) + " does not answer"),
              std::string::npos)
        << error;
    const Clock::time_point again = Clock::now();
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_LT(SecondsSince(again), 30.0);
}

// The process's answer limit for the length of a test.
class TAnswerLimitScope {
public:
    explicit TAnswerLimitScope(int seconds) : before_(ServerAnswerTimeout()) { SetServerAnswerTimeout(seconds); }
    ~TAnswerLimitScope() { SetServerAnswerTimeout(before_); }
    TAnswerLimitScope(const TAnswerLimitScope&) = delete;
    TAnswerLimitScope& operator=(const TAnswerLimitScope&) = delete;

private:
    int before_;
};

// A statement without a time limit of its own that gets nothing back within the answer limit is
// cancelled: a server that answers the cancel keeps the connection usable; from one that answers
// nothing the statement returns by itself within the limit and the cancel's grace, naming the server.
TEST(PgStoppedServer, TheAnswerLimitEndsAStatementThatGetsNothingBack) {
    SBA_REQUIRE_PG_SERVER();
    const TAnswerLimitScope limit(1);
    {
        TAdoConnection c;
        c.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
        c.Open();
        c.CommandTimeout = 0;
        const Clock::time_point start = Clock::now();
        try {
            c.Execute("SELECT pg_sleep(20)");
            ADD_FAILURE() << "no answer limit";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message().rfind("Query timeout expired: the server ", 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find(" sent nothing for 1 s"), std::string::npos) << e.Message();
        }
        EXPECT_LT(SecondsSince(start), 15.0);
        EXPECT_EQ(c.ExecuteQuery("SELECT 41 + 1")->Fields(0).AsInteger(), 42);
    }
    TFreezableRelay relay;
    TAdoConnection c;
    c.SetConnectionString(ThroughRelay(relay, test::PgDefaultDatabase()));
    c.Open();
    c.CommandTimeout = 0;
    relay.Freeze();
    const Clock::time_point start = Clock::now();
    std::string error;
    try {
        c.Execute("SELECT 1");
    } catch (const EDatabaseError& e) {
        error = e.Message();
    }
    // The limit and the cancel's grace of 5 s; the rest tells a hang from a loaded machine.
    EXPECT_LT(SecondsSince(start), 1 + 5 + 10.0);
    EXPECT_NE(error.find("the server 127.0.0.1:" + std::to_string(relay.Port()) +
                         " sent nothing for 1 s and does not answer its cancel"),
              std::string::npos)
        << error;
}

// A bulk copy whose server stops taking its rows ends by itself once the answer limit passed, and
// the server keeps none of them.
TEST(PgStoppedServer, TheAnswerLimitEndsABulkCopyWhoseServerStopped) {
    SBA_REQUIRE_PG_SERVER();
    const TAnswerLimitScope limit(1);
    TBulkCopyDatabase db("al");
    {
        TFreezableRelay relay;
        TAdoConnection c;
        c.SetConnectionString(ThroughRelay(relay, db.Name));
        c.Open();
        c.CommandTimeout = 0;
        relay.FreezeAfter(2 << 20);
        const Clock::time_point start = Clock::now();
        std::string error;
        try {
            c.Execute(db.BulkInsert());
        } catch (const EDatabaseError& e) {
            error = e.Message();
        }
        EXPECT_TRUE(relay.Frozen());
        EXPECT_LT(SecondsSince(start), 1 + 5 + 15.0);
        EXPECT_NE(error.find("sent nothing for 1 s and does not answer its cancel"), std::string::npos) << error;
        c.Close();
    }
    EXPECT_EQ(db.Rows(), 0);
}

// A log-in the server leaves waiting ends at the connect's limit, naming the server; a further
// connect to it fails at once. No connection of the process reached that server.
TEST(PgStoppedServer, TheConnectLimitEndsALogInTheServerLeavesWaiting) {
    SBA_REQUIRE_PG_SERVER();
    TFreezableRelay relay;
    relay.Freeze();
    const std::string source = "127.0.0.1:" + std::to_string(relay.Port());
    TAdoConnection c;
    c.ConnectionTimeout = 1;
    c.SetConnectionString(ThroughRelay(relay, test::PgDefaultDatabase()));
    const Clock::time_point start = Clock::now();
    std::string error;
    try {
        c.Open();
    } catch (const EDatabaseError& e) {
        error = e.Message();
    }
    EXPECT_LT(SecondsSince(start), 1 + 10.0);
    EXPECT_NE(error.find("the server " + source + " does not answer within 1 s"), std::string::npos) << error;
    const Clock::time_point again = Clock::now();
    c.ConnectionTimeout = 60;
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_LT(SecondsSince(again), 2.0);
    EXPECT_FALSE(ServerEverReached(source));
    EXPECT_TRUE(ServerEverReached(test::PgServerSource()));
}

// Work on one thread that another cancels through the watch: the statement running then ends, and
// so does one begun after the cancel; a connection no longer enlisted is left alone.
TEST(PgStoppedServer, TheCancelWatchEndsEveryStatementOfAnEnlistedConnection) {
    SBA_REQUIRE_PG_SERVER();
    TAdoConnection c;
    c.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    c.Open();
    c.CommandTimeout = 0;
    std::atomic<bool> cancelled{false};
    {
        const TEnlistedConnection enlisted(c);
        const TConnectionCancelWatch watch([&] { return cancelled.load(); });
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancelled = true;
        });
        for (int statement = 0; statement < 2; ++statement) {
            const Clock::time_point start = Clock::now();
            try {
                c.Execute("SELECT pg_sleep(30)");
                ADD_FAILURE() << "not cancelled: " << statement;
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message().rfind("Operation cancelled", 0), 0u) << e.Message();
            }
            EXPECT_LT(SecondsSince(start), 20.0) << statement;
        }
        canceller.join();
    }
    EXPECT_EQ(c.ExecuteQuery("SELECT 41 + 1")->Fields(0).AsInteger(), 42);
}

// A server that goes away: the statement fails at once with an error that names it.
TEST(PgStoppedServer, AVanishedServerIsNamedInTheError) {
    SBA_REQUIRE_PG_SERVER();
    TFreezableRelay relay;
    TAdoConnection c;
    c.SetConnectionString(ThroughRelay(relay, test::PgDefaultDatabase()));
    c.Open();
    c.CommandTimeout = 0;
    ASSERT_EQ(c.ExecuteQuery("SELECT 1")->Fields(0).AsInteger(), 1);
    relay.Drop();
    const Clock::time_point start = Clock::now();
    try {
        c.Execute("SELECT pg_sleep(2)");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("the server 127.0.0.1:" + std::to_string(relay.Port()) + " does not answer"),
                  std::string::npos)
            << e.Message();
    }
    EXPECT_LT(SecondsSince(start), 30.0);
}

TEST(PgStoppedServer, ABackslashStaysInItsLiteralWhateverTheServersDefault) {
    SBA_REQUIRE_PG_SERVER();
    const std::string name = test::PgTestDbName("sc");
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    server.Execute("CREATE DATABASE [" + name + "]");
    server.Execute("ALTER DATABASE [" + name + "] SET standard_conforming_strings = off");
    {
        TAdoConnection c;
        c.SetConnectionString(test::PgConnectionString(name));
        c.Open();
        c.Execute("CREATE TABLE [T] ([s] Text (40), [n] Long)");
        // With the setting off, the value's last backslash would escape the closing quote.
        c.Execute("INSERT INTO [T] VALUES ('C:\\run\\', 1)");
        EXPECT_EQ(c.ExecuteQuery("SELECT [s] FROM [T] WHERE [n] = 1")->Fields(0).AsString(), "C:\\run\\");
    }
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
}

}  // namespace
}  // namespace sba
