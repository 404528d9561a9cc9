// sba_grouped gives the rows of its grouped statement, value for value and type for type: from its
// one pass where the pass can, else from the grouped statement itself. A grouped statement that
// answers a sentinel row tells which of the two answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbTypes.h"
#include "SqliteGroupedScan.h"
#include "TestSupport.h"

namespace sba {
namespace {

using TTypedRows = std::vector<std::vector<std::string>>;

class GroupedScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = dir_.file("grouped.mdb");
        CreateSqliteDatabaseFile(path);
        conn_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
        conn_.Open();
        conn_.Execute("CREATE TABLE F ([k1] Integer, [k2] Integer, [v] Double, [w] Integer, [t] Text (10))");
        for (const char* row : {"1, 1, 0.1, 5, 'a'", "1, 1, 0.2, 7, 'b'", "1, 2, 0.7, NULL, 'c'", "NULL, 1, 2.5, 3, 'd'",
                                "2, NULL, NULL, NULL, 'e'", "1, 1, 0.3, -2, '7'", "NULL, 1, 1.0, 1, 'f'", "3, 3, 1.0, 1, 'g'", "3, 3, 1.0, 1, 'h'"})
            conn_.Execute("INSERT INTO F VALUES (" + std::string(row) + ")");
    }

    // Every cell as "type:value", the value as SQLite quotes it (floats to the last bit).
    TTypedRows Typed(const std::string& select, int columns) {
        std::string list;
        for (int i = 0; i < columns; ++i)
            list += std::string(i ? ", " : "") + "typeof(x" + IntToStr(i) + ") || ':' || quote(x" + IntToStr(i) + ")";
        std::string named;
        for (int i = 0; i < columns; ++i) named += std::string(i ? ", " : "") + "x" + IntToStr(i);
        TTypedRows rows;
        for (auto set = conn_.ExecuteQuery("WITH q(" + named + ") AS (" + select + ") SELECT " + list + " FROM q");
             !set->Eof(); set->Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < set->FieldCount(); ++i) row.push_back(set->Fields(i).AsString());
            rows.push_back(row);
        }
        return rows;
    }

    // The function's columns: one per letter of the layout.
    static int Letters(const std::string& layout) {
        return static_cast<int>(
            std::count_if(layout.begin(), layout.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }));
    }
    std::string Function(const std::string& scan, const std::string& grouped, const std::string& layout) {
        std::string columns;
        for (int i = 0; i < Letters(layout); ++i) columns += std::string(i ? ", " : "") + "c" + IntToStr(i);
        return "SELECT " + columns + " FROM sba_grouped(" + QuoteSqlString(scan) + ", " + QuoteSqlString(grouped) + ", " +
               QuoteSqlString(layout) + ")";
    }

    test::TempDir dir_;
    TAdoConnection conn_;
};

TEST_F(GroupedScanTest, GivesTheRowsOfTheGroupedStatementFromOnePassOrFromThatStatement) {
    struct TCase {
        const char* Name;
        std::string Keys, Arguments, Aggregates, Layout, Where;
        bool Pass;  // the one pass answers (else the grouped statement)
        std::string ScanKeys = std::string();  // the keys' columns of the scan, where they are not Keys
    };
    const TCase cases[] = {
        {"every aggregate, null keys and values", "[k1], [k2]", "[w], [v]",
         "Count(*), Count([w]), Sum([v]), Sum([w]), Min([v]), Max([w]), Max([v])", "k0k1cn2s3s2m3M2M3", "", true},
        {"sums of whole numbers and of floats with them", "[k2]", "[w], [w]*1.5, [v]*[w]",
         "Sum([w]), Sum([w]*1.5), Sum([v]*[w])", "k0s1s2s3", "", true},
        // Nulls among the factors; whole numbers multiplied as whole numbers, with floats as floats.
        {"sums of products of columns", "[k2]", "[w], [v]", "Sum([w]*[v]), Sum([v]*[w]*[w]), Sum([w]*[w])",
         "k0s1*2s2*1*1s1*1", "", true},
        {"a text multiplied", "[k1]", "[v], [t]", "Sum([v]*[t])", "k0s1*2", "", false},
        // In group 3 a whole 1 comes before a float 1.0: the first of equal values stays.
        {"ties of 1 and 1.0", "[k1]", "IIf([t] = 'g', [w], [v])",
         "Min(IIf([t] = 'g', [w], [v])), Max(IIf([t] = 'g', [w], [v]))", "k0m1M1", "", true},
        {"a condition in the dialect", "[k1]", "[v]", "Count(*), Sum([v])", "k0cs1", " WHERE [w] / 2 > 1", true},
        {"a text to sum", "[k1]", "[t]", "Sum([t])", "k0s1", "", false},
        {"a text to take the minimum of", "[k2]", "[t]", "Min([t])", "k0m1", "", false},
        {"a text counted", "[k2]", "[t]", "Count([t])", "k0n1", "", true},
        {"a float key", "[v]", "", "Count(*)", "k0c", "", false},
        {"a text key", "[t]", "[w]", "Sum([w])", "k0s1", "", false},
        // Time buckets as a granularity writes them; 0.3 / 0.1 falls just below 3.
        {"buckets of a float column finer than its values", "[k1], (((int(([v]-0)/0.1))*0.1) + 0)", "[w]",
         "Count(*), Sum([w])", "k0b1/0/0.1cs2", "", true, "[k1], [v]"},
        {"buckets of whole numbers with nulls below a negative lower end", "(((int(([w]-(-3))/2))*2) + -3)", "[v]",
         "Min([v]), Max([v]), Count(*)", "b0/-3/2m1M1c", "", true, "[w]"},
        {"buckets of a text", "(((int(([t]-0)/2))*2) + 0)", "", "Count(*)", "b0/0/2c", "", false, "[t]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string items = c.Keys + ", " + c.Aggregates;
        const std::string grouped = "SELECT " + items + " FROM F" + c.Where + " GROUP BY " + c.Keys;
        const std::string scan = "SELECT " + (c.ScanKeys.empty() ? c.Keys : c.ScanKeys) +
                                 (c.Arguments.empty() ? "" : ", " + c.Arguments) + " FROM F" + c.Where;
        const int columns = Letters(c.Layout);
        const TTypedRows expected = Typed(grouped, columns);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Typed(Function(scan, grouped, c.Layout), columns), expected);
        // A grouped statement of one other row tells which road answered.
        std::string sentinel = "SELECT -9";
        for (int i = 1; i < columns; ++i) sentinel += ", -9";
        const TTypedRows other = Typed(Function(scan, sentinel, c.Layout), columns);
        EXPECT_EQ(other == expected, c.Pass);
        EXPECT_EQ(other == Typed(sentinel, columns), !c.Pass);
    }
}

TEST_F(GroupedScanTest, BeyondWhatThePassHoldsTheGroupedStatementAnswers) {
    conn_.Execute("CREATE TABLE G ([k] Integer, [v] Integer)");
    conn_.Execute("INSERT INTO G WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT " +
                  IntToStr(static_cast<int64_t>(GroupedScanMaxGroups) + 1) + ") SELECT x, x FROM n");
    const std::string grouped = "SELECT [k], Sum([v]) FROM G GROUP BY [k]";
    const std::string select = Function("SELECT [k], [v] FROM G", grouped, "k0s1");
    const TTypedRows rows = Typed(select, 2);
    EXPECT_EQ(rows.size(), GroupedScanMaxGroups + 1);
    EXPECT_EQ(rows, Typed(grouped, 2));
    // A sum past 64 bits: SQLite's own error.
    conn_.Execute("INSERT INTO G VALUES (1, 9223372036854775807)");
    try {
        conn_.ExecuteQuery(select);
        ADD_FAILURE() << "no overflow";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("integer overflow"), std::string::npos) << e.Message();
    }
    // A whole-number product past 64 bits: SQLite's float.
    conn_.Execute("DELETE FROM G WHERE [k] > 2");
    const std::string squares = "SELECT [k], Sum([v]*[v]) FROM G GROUP BY [k]";
    EXPECT_EQ(Typed(Function("SELECT [k], [v] FROM G", squares, "k0s1*1"), 2), Typed(squares, 2));
}

TEST_F(GroupedScanTest, JoinedRowsAndFailures) {
    conn_.Execute("CREATE TABLE M ([k1] Integer, [name] Text (10))");
    conn_.Execute("INSERT INTO M VALUES (1, 'one')");
    conn_.Execute("INSERT INTO M VALUES (2, 'two')");
    conn_.Execute("INSERT INTO M VALUES (3, 'three')");
    // Joined to another table, as a star statement reads it: the rows of the grouped statement's join.
    const std::string grouped = "SELECT [k1], Sum([v]) FROM F GROUP BY [k1]";
    const auto joined = [&](const std::string& inner) {
        return Typed("SELECT [name], Sum(s) FROM M INNER JOIN (" + inner +
                         ") AS g ON (g.k = M.[k1]) GROUP BY [name] ORDER BY [name]",
                     2);
    };
    const TTypedRows rows = joined("SELECT c0 AS k, c1 AS s FROM sba_grouped(" + QuoteSqlString("SELECT [k1], [v] FROM F") +
                                   ", " + QuoteSqlString(grouped) + ", 'k0s1')");
    EXPECT_EQ(rows, joined("SELECT [k1] AS k, Sum([v]) AS s FROM F GROUP BY [k1]"));
    EXPECT_EQ(rows.size(), 3u);

    const char* const bad[] = {
        "SELECT c0 FROM sba_grouped('SELECT [k1], [v] FROM F', 'SELECT 1', 'k0')",     // a scan column too many
        "SELECT c0 FROM sba_grouped('SELECT [k1] FROM F', 'SELECT 1', 'k0s1')",        // a scan column short
        "SELECT c0 FROM sba_grouped('SELECT [k1] FROM F', 'SELECT 1', 'k0x')",         // an unknown letter
        "SELECT c0 FROM sba_grouped('SELECT [k1], [v] FROM F', 'SELECT 1', 'k0s')",    // a sum of no column
        "SELECT c0 FROM sba_grouped('SELECT [k1], [v] FROM F', 'SELECT 1', 'k0m1*1')",  // a product to compare
        "SELECT c0 FROM sba_grouped('SELECT [none] FROM F', 'SELECT 1', 'k0')",        // no such column
        "SELECT c0 FROM sba_grouped('SELECT [k1] FROM F', 'SELECT 1')",                // an argument short
        "SELECT c0 FROM sba_grouped('SELECT [v] FROM F', 'SELECT 1', 'b0c')",          // a bucket without its ends
        "SELECT c0 FROM sba_grouped('SELECT [v] FROM F', 'SELECT 1', 'b0/0/0c')",      // a bucket of no width
        "SELECT c0 FROM sba_grouped('SELECT [v] FROM F', 'SELECT 1', 'b0/0/1.5.2c')",  // a width that is no number
    };
    for (const char* sql : bad) EXPECT_THROW(conn_.ExecuteQuery(sql), EDatabaseError) << sql;
    // Statement texts that would change the database are refused before they run, from the grouped
    // statement (which answers when the pass refuses a text value) as from the scan; and no view
    // a database file holds may call the function.
    for (const char* changing : {"DELETE FROM M", "DROP TABLE M", "INSERT INTO M VALUES (9, 'nine')"}) {
        EXPECT_THROW(conn_.ExecuteQuery(Function("SELECT [k1], [t] FROM F", changing, "k0s1")), EDatabaseError) << changing;
        EXPECT_THROW(conn_.ExecuteQuery(Function(changing, grouped, "k0s1")), EDatabaseError) << changing;
    }
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM M")->Fields(0).AsInteger(), 3);
    conn_.Execute("CREATE VIEW V AS SELECT c0 FROM sba_grouped('SELECT [k1], [v] FROM F', " + QuoteSqlString(grouped) +
                  ", 'k0s1')");
    EXPECT_THROW(conn_.ExecuteQuery("SELECT * FROM V"), EDatabaseError);

    // The time limit ends the pass like any statement.
    conn_.CommandTimeout = 1;
    try {
        conn_.Execute(Function("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 4000000000) "
                                    "SELECT x % 3, x FROM n",
                                    "SELECT 1, 1", "k0s1"));
        ADD_FAILURE() << "no timeout";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Query timeout expired");
    }
    conn_.CommandTimeout = 0;
}

}  // namespace
}  // namespace sba
