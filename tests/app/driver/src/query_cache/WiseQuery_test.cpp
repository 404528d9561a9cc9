// The query-result cache on both database kinds: keys, misses and hits, limits, "NO_DATA",
// vanished masters, MastersMap read back by a new cache, hostile names from MastersMap, the
// process-wide switch, and two graphs served by one graph statement.
#include "WiseQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AnalysisDatabaseConfig.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "PrivateInstallation.h"
#include "SbaDriverDataModule.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// A cache that records its statements and, for chosen statements, reports another row count.
class TRecordingCache : public TWiseQuery {
public:
    using TWiseQuery::TWiseQuery;
    // Filled before the statement runs, so one that fails is listed too. Both graph statements and
    // the copies from a master pass through here.
    std::vector<std::string> Statements;
    // Keyed by the exact statement text. The graph table's name is part of it, so "T1T" and "T2T"
    // can report different counts.
    std::map<std::string, int32_t> Reported;

protected:
    // The statement runs in any case and only its count is replaced. The limits can thus be tested
    // with tables of three rows.
    int32_t RunSql(const std::string& sql) override {
        Statements.push_back(sql);
        const int32_t n = TWiseQuery::RunSql(sql);
        auto it = Reported.find(sql);
        return it == Reported.end() ? n : it->second;
    }
};

// The keyword is found in either case, but it needs a blank before it, so a table named [INTO] is
// not taken for a target. The target comes back in upper case, and KeyOf looks for just that text:
// [T1T] is replaced by the placeholder while [t1t] stays in the key. A doubled bracket belongs to
// the name and does not end it.
TEST(WiseQueryKeys, TargetsAndKeys) {
    const std::string p = "[#&%TABLE%@!]";
    struct Case {
        std::string sql, target, key;
    } cases[] = {
        {"SELECT Count(*) as [CountAll] INTO [T1T] From Event_meter ;", "[T1T]",
         "SELECT Count(*) as [CountAll] INTO " + p + " From Event_meter ;"},
        {"SELECT Count(*) as [CountAll] INTO [t1t] From Event_meter ;", "[T1T]",
         "SELECT Count(*) as [CountAll] INTO [t1t] From Event_meter ;"},
        {"SELECT a INTO   T5T;", "T5T", "SELECT a INTO   " + p + ";"},
        {"select a into [A B]]C] from x", "[A B]]C]", "select a into " + p + " from x"},
        {"SELECT a FROM [INTO]", "", "SELECT a FROM [INTO]"},
        {"UPDATE x SET a = 1", "", "UPDATE x SET a = 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TWiseQuery::TargetOf(c.sql), c.target) << c.sql;
        EXPECT_EQ(TWiseQuery::KeyOf(c.sql, TWiseQuery::TargetOf(c.sql)), c.key) << c.sql;
    }
}

// Scopes nest, and each puts back the value it found rather than a fixed one: the inner scope
// returns to false, the outer one to true.
TEST(WiseQuerySwitch, ScopeRestoresAlsoThroughAnException) {
    EXPECT_TRUE(AllowWiseQuery.load());
    try {
        TAllowWiseQueryScope off(false);
        EXPECT_FALSE(AllowWiseQuery.load());
        {
            TAllowWiseQueryScope on(true);
            EXPECT_TRUE(AllowWiseQuery.load());
        }
        EXPECT_FALSE(AllowWiseQuery.load());
        // Thrown while the outer scope is still open, so only its destructor can restore the
        // switch.
        throw Exception("the guarded code fails");
    } catch (const Exception&) {
    }
    EXPECT_TRUE(AllowWiseQuery.load());
}

using test::TBackend;

class WiseQueryTest : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        SetMainThread();
        HideMessages = false;
        // The data directory's settings: the cache on, with the default limits.
        install_.WriteGeneralSettings("[WiseQuery]\nUseWiseQuery=1\n[DataBase]\nSqlSrvDefDb=" +
                                      test::PgDefaultDatabase() + "\n");
        Open();
        // A skip or a failed assertion inside Open returns only from Open, so it has to be checked
        // here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The rows are (1, 10), (2, 20) and (3, 30); the counts of 3 in the tests come from here.
        Exec("CREATE TABLE [Src] ([x] Integer, [y] Float);");
        for (int i = 1; i <= 3; ++i)
            Exec("INSERT INTO [Src] ([x], [y]) VALUES (" + IntToStr(i) + ", " + IntToStr(i * 10) + ");");
    }

    void TearDown() override {
        // A test may have left a factory that refers to its own local variables, which no longer
        // exist by now.
        SetQueryCacheFactory([](TSba_DatabaseDataModule& db) { return std::make_unique<TWiseQuery>(db); });
        // The module has to let go of its connection first, because PostgreSQL refuses to drop a
        // database that is still in use.
        database_.reset();
        // The name is empty on SQLite, and after a skip the server connection may never have been
        // opened.
        if (!pgName_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + pgName_ + "]");
        GetGeneralSettingsIni(true);
    }

    // A connected module on a fresh analysis database of the backend.
    void Open() {
        if (GetParam().Server) {
            SBA_REQUIRE_PG_SERVER();
            // Shared by all tests of the process, so each one gets a database name of its own.
            static int counter = 0;
            pgName_ = test::PgTestDbName("wq" + IntToStr(++counter));
        }
        database_ = std::make_unique<TSba_DatabaseDataModule>(test::FreshAnalysisDatabase(
            GetParam().Server, server_, pgName_, dir_.file("session.mdb"), dir_.file("session.sba")));
        database_->SetAttached(true);
        ASSERT_TRUE(database_->Connect(false));
        ASSERT_TRUE(database_->UseWiseQuery());
    }

    // Goes straight to the connection and past the cache, so these statements are neither cached
    // nor listed in Statements.
    void Exec(const std::string& sql) { database_->Connection().Execute(sql); }
    int Count(const std::string& table) {
        return database_->Connection().ExecuteQuery("SELECT Count(*) FROM " + QuoteName(table))->Fields(0).AsInteger();
    }
    bool Exists(const std::string& table) {
        for (const auto& t : database_->Connection().GetTableNames())
            if (SameText(t, table)) return true;
        return false;
    }
    // MastersMap as (m_index, m_recordcount, m_table) rows.
    std::vector<std::string> Map() {
        std::vector<std::string> rows;
        // A statement stored in several parts gives one line per part, so the number of lines
        // equals the number of masters only while each statement fits in one part.
        auto q = database_->Connection().ExecuteQuery("SELECT * FROM [MastersMap] ORDER BY [m_index], [m_part];");
        for (; !q->Eof(); q->Next())
            rows.push_back(q->FieldByName("m_index").AsString() + " " + q->FieldByName("m_recordcount").AsString() +
                           " " + q->FieldByName("m_table").AsString());
        return rows;
    }
    // The results differ only in the target name. With upper-case names they share one key, which
    // is how the tests make a miss followed by a hit.
    static std::string Copy(const std::string& target) { return "SELECT * INTO [" + target + "] FROM [Src];"; }

    test::TPrivateInstallation install_;
    // Refers into install_, which must therefore be declared before it.
    const test::TempDir& dir_ = install_.Dir;
    TAdoConnection server_;
    std::string pgName_;
    std::unique_ptr<TSba_DatabaseDataModule> database_;
};

TEST_P(WiseQueryTest, MissHitAndStatementsRunDirectly) {
    TRecordingCache cache(*database_);
    // A value that no statement returns, so the check below proves that Execute has set it.
    int32_t n = -7;
    cache.Execute(Copy("T1T"), n);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(cache.Masters().size(), 1u);
    // A copy and not a reference, because the later calls add to the list and reorder it.
    const TMasterRec first = cache.Masters()[0];
    // The key stored is the statement with the placeholder in place of [T1T], so it fits any
    // upper-case graph table.
    EXPECT_EQ(first.SQL, "SELECT * INTO [#&%TABLE%@!] FROM [Src];");
    EXPECT_EQ(first.RecordCount, 3);
    EXPECT_EQ(first.TableName.front(), 'T');
    EXPECT_EQ(Count(first.TableName), 3);
    EXPECT_EQ(cache.TotalRecords(), 3);
    EXPECT_EQ(Map(), (std::vector<std::string>{"0 3 " + first.TableName}));

    // The WHERE clause makes this another key. The new master goes to the front, which puts the
    // first one second until its next hit.
    cache.Execute("SELECT [x] INTO [T9T] FROM [Src] WHERE [x] > 1;", n);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(cache.Masters().size(), 2u);

    // The first statement again with another graph table: one copy from its master, moved to the front.
    cache.Statements.clear();
    cache.Execute(Copy("T2T"), n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(cache.Statements, (std::vector<std::string>{"SELECT * INTO [T2T] FROM [" + first.TableName + "];"}));
    EXPECT_EQ(cache.Masters()[0].TableName, first.TableName);
    EXPECT_EQ(Count("T2T"), 3);
    EXPECT_EQ(Map().size(), 2u);
    // In memory the master with three rows is now in front, while the table still has the one with
    // two rows at index 0.
    EXPECT_EQ(Map()[0].substr(0, 4), "0 2 ");  // not rewritten for the move

    // Run directly, never cached: without " INTO ", a lower-case target is its own key, switched off.
    cache.Statements.clear();
    cache.Execute("UPDATE [Src] SET [y] = [y] + 1;", n);
    EXPECT_EQ(n, 3);
    cache.Execute(Copy("t3t"), n);
    // This one does get a master, but its key still holds [t3t], so the same query for another
    // graph table would not find it.
    EXPECT_EQ(cache.Masters()[0].SQL, Copy("t3t"));
    {
        TAllowWiseQueryScope off(false);
        const size_t before = cache.Statements.size();
        cache.Execute(Copy("T4T"), n);
        // With the switch off the call takes one statement, and the three masters kept so far stay
        // as they are.
        EXPECT_EQ(cache.Statements.size(), before + 1);
        EXPECT_EQ(cache.Masters().size(), 3u);
    }
    EXPECT_EQ(Count("T4T"), 3);
}

TEST_P(WiseQueryTest, LimitsWithTheDefaults) {
    TRecordingCache cache(*database_);
    ASSERT_EQ(cache.MaxSingle(), 50000);
    ASSERT_EQ(cache.MaxAll(), 100000);
    // The first two statements share a key. The result of T1T is too large to be kept, so T2T is a
    // miss again, runs itself and gets its own count.
    cache.Reported = {{Copy("T1T"), 50001}, {Copy("T2T"), 50000}, {"SELECT [x] INTO [T3T] FROM [Src];", 50000},
                      {"SELECT [y] INTO [T4T] FROM [Src];", 10}};
    int32_t n = 0;
    cache.Execute(Copy("T1T"), n);
    EXPECT_EQ(n, 50001);
    // One row above the limit for a single result: the caller still gets the rows and their count,
    // but no master is kept.
    EXPECT_TRUE(cache.Masters().empty());
    cache.Execute(Copy("T2T"), n);
    cache.Execute("SELECT [x] INTO [T3T] FROM [Src];", n);
    ASSERT_EQ(cache.Masters().size(), 2u);
    // Both limits are inclusive: a result of exactly 50000 is kept, and so is a total of exactly
    // 100000.
    EXPECT_EQ(cache.TotalRecords(), 100000);
    // Read before the next statement, since that one removes the entry. New masters go to the
    // front, so the oldest is at the back.
    const std::string oldest = cache.Masters()[1].TableName;
    cache.Execute("SELECT [y] INTO [T4T] FROM [Src];", n);
    ASSERT_EQ(cache.Masters().size(), 2u);
    // 100000 + 10 goes over the limit, so the oldest master with its 50000 is given up, which
    // leaves 50010. Its table is dropped as well, not just its entry.
    EXPECT_EQ(cache.TotalRecords(), 50010);
    EXPECT_FALSE(Exists(oldest));
    EXPECT_EQ(Map().size(), 2u);
}

TEST_P(WiseQueryTest, NoDataAndVanishedMasters) {
    TRecordingCache cache(*database_);
    // A count of -1 is what makes Execute throw "NO_DATA".
    cache.Reported = {{Copy("T1T"), -1}};
    int32_t n = 5;
    // The first pass is a miss that runs and fails. The second has the same key and gets the same
    // error from the remembered entry. Both set the count to 0.
    for (int i = 0; i < 2; ++i) {
        try {
            cache.Execute(Copy(i == 0 ? "T1T" : "T2T"), n);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "NO_DATA");
        }
        EXPECT_EQ(n, 0);
    }
    // The repetition did not run.
    EXPECT_EQ(std::count(cache.Statements.begin(), cache.Statements.end(), Copy("T2T")), 0);
    EXPECT_EQ(Map(), (std::vector<std::string>{"0 -1 NO_DATA"}));

    // A master whose table vanished is forgotten at its hit; the statement runs again.
    Exec("CREATE TABLE [Other] ([x] Integer);");
    const std::string sql = "SELECT * INTO [T5T] FROM [Other];";
    // [Other] is empty, but a count of 0 is not "NO_DATA": the result gets a master table like any
    // other.
    cache.Execute(sql, n);
    const std::string master = cache.Masters()[0].TableName;
    Exec("DROP TABLE " + QuoteName(master) + ";");
    cache.Statements.clear();
    cache.Execute("SELECT * INTO [T6T] FROM [Other];", n);
    ASSERT_FALSE(cache.Statements.empty());
    // The original statement comes first in the list, so no copy from the missing table was sent
    // through RunSql before it.
    EXPECT_EQ(cache.Statements[0], "SELECT * INTO [T6T] FROM [Other];");
    EXPECT_NE(cache.Masters()[0].TableName, master);
    // These are the "NO_DATA" entry and the new master; the entry of the vanished one is gone.
    EXPECT_EQ(cache.Masters().size(), 2u);
}

TEST_P(WiseQueryTest, ANewCacheReadsMastersMap) {
    int32_t n = 0;
    std::string master;
    {
        TWiseQuery cache(*database_);
        cache.Execute(Copy("T1T"), n);
        // Noted before the block ends. The master table and its row in MastersMap outlive the
        // cache object, and the next cache depends on that.
        master = cache.Masters()[0].TableName;
    }
    TRecordingCache reopened(*database_);
    ASSERT_EQ(reopened.Masters().size(), 1u);
    EXPECT_EQ(reopened.TotalRecords(), 3);
    reopened.Execute(Copy("T2T"), n);
    EXPECT_EQ(reopened.Statements, (std::vector<std::string>{"SELECT * INTO [T2T] FROM [" + master + "];"}));

    // Parts of one m_index join in m_part order; the stored escapes read back.
    Exec("DELETE FROM [MastersMap];");
    // Part 1 is inserted before part 0 on purpose, so the order of insertion can't give the right
    // text by chance.
    Exec("INSERT INTO [MastersMap] ([m_index], [m_part], [m_recordcount], [m_table], [m_sql]) VALUES (0, 1, 4, 'TaT', 'b');");
    Exec("INSERT INTO [MastersMap] ([m_index], [m_part], [m_recordcount], [m_table], [m_sql]) VALUES (0, 0, 4, 'TaT', 'x&#@y_&^');");
    Exec("INSERT INTO [MastersMap] ([m_index], [m_part], [m_recordcount], [m_table], [m_sql]) VALUES (1, 0, 2, 'TbT', 'z');");
    // A row without an m_index is left out: the total below is 4 + 2 = 6, without its 9.
    Exec("INSERT INTO [MastersMap] ([m_index], [m_part], [m_recordcount], [m_table], [m_sql]) VALUES (NULL, 0, 9, 'TcT', 'w');");
    reopened.LoadMastersMap();
    ASSERT_EQ(reopened.Masters().size(), 2u);
    // The escapes at both places of part 0 are turned back, and part 1 follows directly: the blank
    // before "b" comes from the end of part 0.
    EXPECT_EQ(reopened.Masters()[0].SQL, std::string("x") + GetListDelimiter() + "y b");
    EXPECT_EQ(reopened.Masters()[1].SQL, "z");
    EXPECT_EQ(reopened.TotalRecords(), 6);
    reopened.ClearList();
    EXPECT_TRUE(reopened.Masters().empty());
    EXPECT_EQ(reopened.TotalRecords(), 0);

    // Without MastersMap a save creates it.
    Exec("DROP TABLE [MastersMap];");
    // A missing MastersMap is no error for a new cache; it starts empty.
    TWiseQuery fresh(*database_);
    EXPECT_TRUE(fresh.Masters().empty());
    fresh.Execute(Copy("T7T"), n);
    EXPECT_EQ(Map().size(), 1u);
}

TEST_P(WiseQueryTest, NamesFromMastersMapAreQuoted) {
    // The doubled bracket is the quoted form, so the table's real name is a]b, and that is how
    // MastersMap holds it below.
    Exec("CREATE TABLE [a]]b] ([x] Integer);");
    Exec("INSERT INTO [a]]b] ([x]) VALUES (1);");
    Exec("CREATE TABLE [victim] ([x] Integer);");
    Exec("DELETE FROM [MastersMap];");
    Exec("INSERT INTO [MastersMap] ([m_index], [m_part], [m_recordcount], [m_table], [m_sql]) VALUES (0, 0, 1, 'a]b', "
         "'SELECT * INTO [#&%TABLE%@!] FROM [victim];');");
    TRecordingCache cache(*database_);
    int32_t n = 0;
    // The key in the map matches, so this is a hit that copies from the mapped table instead of
    // [victim]. The name has to be quoted again for that: put between brackets as it is, it would
    // end at its own bracket.
    cache.Execute("SELECT * INTO [T1T] FROM [victim];", n);
    EXPECT_EQ(cache.Statements, (std::vector<std::string>{"SELECT * INTO [T1T] FROM [a]]b];"}));
    EXPECT_EQ(Count("T1T"), 1);
    cache.DropAllMasters();
    EXPECT_TRUE(cache.Masters().empty());
    // The map names no table the cache may drop unless it is of the names the engine gives its tables.
    EXPECT_TRUE(Exists("a]b"));
    EXPECT_TRUE(Exists("victim"));
}

TEST_P(WiseQueryTest, TwoGraphsOneStatement) {
    Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (1, 'Transaction', 'A', -1);");
    // The instances have the end times 0, 3, 6 and 9 and the values 1, 2, 3 and 4.
    for (int i = 0; i < 4; ++i)
        Exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value]) VALUES (" + IntToStr(i) +
             ", 1, " + IntToStr(i * 3) + ", " + IntToStr(i + 1) + ");");
    // Does not own the cache: the factory hands it to its caller, and this pointer is only for
    // looking at it afterwards.
    TRecordingCache* cache = nullptr;
    SetQueryCacheFactory([&cache](TSba_DatabaseDataModule& db) {
        auto c = std::make_unique<TRecordingCache>(db);
        cache = c.get();
        return c;
    });
    TScaledClock fast(100);
    TScopedClock clock(fast);
    std::vector<std::vector<std::string>> tables;
    for (const char* name : {"G1T", "G2T"}) {
        // A new driver for each graph, with the same settings except for the table name. The two
        // share nothing but the database module and its cache.
        TSba_DriverDataModule driver;
        driver.SetDatabase(database_.get());
        driver.SetGraphTableName(name);
        driver.MainFactTable = "Event_meter";
        driver.AddSelect("[Value]", "", "", agSum, rsYValue);
        driver.AddGranularity("[End Time]", "5", "", false, 0, 0);
        driver.AddGroupBy("[Event Name]", "[Event Name]", "");
        ASSERT_TRUE(driver.Execute()) << name;
        std::vector<std::string> rows;
        // Sorts by the second column, the start of the time step, so that both tables can be
        // compared row by row.
        auto q = database_->Connection().ExecuteQuery(std::string("SELECT * FROM [") + name + "] ORDER BY 2;");
        for (; !q->Eof(); q->Next()) rows.push_back(q->Fields(0).AsString() + "/" + q->Fields(1).AsString());
        tables.push_back(rows);
    }
    // With steps of 5, the times 0 and 3 fall in the step at 0 and give 1 + 2 = 3, while 6 and 9
    // fall in the step at 5 and give 3 + 4 = 7.
    EXPECT_EQ(tables[0], (std::vector<std::string>{"3/0", "7/5"}));
    EXPECT_EQ(tables[0], tables[1]);
    ASSERT_NE(cache, nullptr);
    int graphStatements = 0;
    // Adds 1 for each statement that contains the aggregate. Copies to or from a master have none,
    // so a total of 1 means the second graph was filled from the first one's master.
    for (const std::string& s : cache->Statements) graphStatements += s.find("Sum(") != std::string::npos;
    EXPECT_EQ(graphStatements, 1);
    EXPECT_EQ(cache->Masters().size(), 1u);
}

// The flag in each value chooses the server, and the name becomes the ending of the test names.
INSTANTIATE_TEST_SUITE_P(Backends, WiseQueryTest,
                         ::testing::Values(TBackend{"Sqlite", false}, TBackend{"Postgres", true}),
                         [](const ::testing::TestParamInfo<TBackend>& info) { return info.param.Name; });

}  // namespace
}  // namespace sba
