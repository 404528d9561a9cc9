#include "SqliteLookup.h"

#include <gtest/gtest.h>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbBackend.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Each test runs on its own new database file. The registered functions are locals of the tests,
// so they end before conn_ does.
class SqliteLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("run.mdb");
        CreateSqliteDatabaseFile(path_);
        conn_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_ + ";OLE DB Services = -6");
        conn_.Open();
    }
    // Each row of a query as "v1|v2|...", NULL as "null".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        auto ds = conn_.ExecuteQuery(sql);
        for (; !ds->Eof(); ds->Next()) {
            std::string row;
            // NULL gets a word of its own so that it cannot pass for an empty text in the
            // comparisons.
            for (int i = 0; i < ds->FieldCount(); ++i)
                row += (i ? "|" : "") + (ds->Fields(i).IsNull() ? std::string("null") : ds->Fields(i).AsString());
            rows.push_back(row);
        }
        return rows;
    }
    // The sql column is included, so a changed CREATE text shows up as well as a lost index; the
    // ordering makes two snapshots comparable.
    std::vector<std::string> Schema() { return Rows("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"); }
    test::TempDir dir_;
    std::string path_;
    TAdoConnection conn_;
};

TEST_F(SqliteLookupTest, TextIdsGiveEachTextItsIdAndFailTheStatementOtherwise) {
    conn_.Execute("CREATE TABLE T ([a] TEXT(20), [k] INTEGER)");
    conn_.Execute("INSERT INTO T VALUES ('x', 1), (NULL, 2), ('', 3), ('X', 4), ('y', 5), (X'78', 6)");
    // NULL and '' share the entry for the empty text, so rows 2 and 3 both give 2, while 'x' and
    // 'X' are different keys.
    auto ids = TSqliteLookupFunction::Register(conn_.Session(), "Ids", {{"x", 1}, {"", 2}, {"X", 3}});
    ASSERT_TRUE(ids);
    EXPECT_EQ(Rows("SELECT Ids([a]) FROM T WHERE [k] <= 4 ORDER BY [k]"),
              (std::vector<std::string>{"1", "2", "2", "3"}));
    EXPECT_FALSE(ids->Missed());
    // A failure of another kind is no miss.
    EXPECT_THROW(Rows("SELECT Ids([none]) FROM T"), EDatabaseError);
    EXPECT_FALSE(ids->Missed());
    // A text the map lacks, and a value that is no text (a blob of the same bytes).
    for (int k : {5, 6}) {
        // Registered under the name that ids still holds; this smaller map answers, as 'y' and the
        // blob X'78' must both miss.
        auto again = TSqliteLookupFunction::Register(conn_.Session(), "Ids", {{"x", 1}});
        EXPECT_THROW(Rows("SELECT Ids([a]) FROM T WHERE [k] = " + std::to_string(k)), EDatabaseError) << k;
        EXPECT_TRUE(again->Missed()) << k;
    }
    // Gone with the object.
    ids.reset();
    EXPECT_THROW(Rows("SELECT Ids('x')"), EDatabaseError);
}

TEST_F(SqliteLookupTest, PairIdsKeepTheFirstValueWhereThePairHasNoId) {
    // First values close together, and far apart.
    for (int64_t far : {int64_t(7), int64_t(1) << 40}) {
        TSqliteLookupFunction::TPairIds pairs{{{1, 2}, 10}, {{1, 4}, 11}, {{-1, -1}, -2}, {{far, 3}, 12}};
        auto ids = TSqliteLookupFunction::Register(conn_.Session(), "PairId", std::move(pairs));
        ASSERT_TRUE(ids);
        const std::string f = std::to_string(far);
        // The two -2 results differ in origin: the third is the id stored for (-1, -1), the
        // seventh is the first argument of (-2, 3), which has no id. A NULL first value stays
        // NULL, and a NULL second value leaves 5 as it is.
        EXPECT_EQ(Rows("SELECT PairId(1, 2), PairId(1, 4), PairId(-1, -1), PairId(" + f + ", 3), PairId(1, 3), " +
                       "PairId(" + f + ", 2), PairId(-2, 3), PairId(" + f + " + 1, 3), PairId(NULL, 2), PairId(5, NULL)"),
                  (std::vector<std::string>{"10|11|-2|12|1|" + f + "|-2|" + std::to_string(far + 1) + "|null|5"}))
            << far;
        EXPECT_FALSE(ids->Missed());
        // A fraction is no key and is not passed through as a first value: the statement fails and
        // counts as a miss.
        EXPECT_THROW(Rows("SELECT PairId(1.5, 2)"), EDatabaseError);
        EXPECT_TRUE(ids->Missed());
    }
}

TEST_F(SqliteLookupTest, RebuildKeepsRowidsCreateTextsAndIndexes) {
    conn_.Execute("CREATE TABLE [R t] ([a] INTEGER, [b] TEXT(20), [c] FLOAT)");
    conn_.Execute("CREATE INDEX [r_b] ON [R t] ([b])");
    conn_.Execute("INSERT INTO [R t] VALUES (1, 'one', 1.5), (2, NULL, 2.5), (3, 'three', NULL), (4, 'four', 4.5)");
    // Leaves a gap in the rowids (1, 3, 4), which a copy that numbered its rows anew would close
    // to 1, 2, 3.
    conn_.Execute("DELETE FROM [R t] WHERE [a] = 2");
    const std::vector<std::string> schema = Schema();
    // Table and column are named in another case than they were created with, and the expression
    // reads the old value: 1 becomes 10.
    ASSERT_TRUE(RebuildSqliteTable(conn_.Session(), "r T", {{"A", "\"a\" * 10"}}));
    EXPECT_EQ(Schema(), schema);
    EXPECT_EQ(Rows("SELECT rowid, [a], [b], [c] FROM [R t] ORDER BY rowid"),
              (std::vector<std::string>{"1|10|one|1.5", "3|30|three|null", "4|40|four|4.5"}));
    // Searches by the indexed column, where an index out of step with the new rows could show.
    EXPECT_EQ(Rows("SELECT [a] FROM [R t] WHERE [b] = 'four'"), (std::vector<std::string>{"40"}));
}

TEST_F(SqliteLookupTest, RebuildIsAllOrNothing) {
    conn_.Execute("CREATE TABLE R ([a] INTEGER, [b] INTEGER)");
    conn_.Execute("CREATE INDEX [r_a] ON R ([a])");
    conn_.Execute("INSERT INTO R VALUES (1, 1), (2, 2), (3, 3)");
    // SQLite keeps 2.5 as a float in an INTEGER column. The rebuild can thus compute 7 for row (1,
    // 1) and 2 for row (2, 2) before PairId(3, 2.5) fails.
    conn_.Execute("UPDATE R SET [b] = 2.5 WHERE [a] = 3");
    const std::vector<std::string> schema = Schema();
    const std::vector<std::string> rows = Rows("SELECT rowid, [a], [b] FROM R ORDER BY rowid");
    auto ids = TSqliteLookupFunction::Register(conn_.Session(), "PairId", TSqliteLookupFunction::TPairIds{{{1, 1}, 7}});
    EXPECT_THROW(RebuildSqliteTable(conn_.Session(), "R", {{"a", "PairId(\"a\", \"b\")"}}), EDatabaseError);
    EXPECT_TRUE(ids->Missed());
    EXPECT_EQ(Schema(), schema);
    EXPECT_EQ(Rows("SELECT rowid, [a], [b] FROM R ORDER BY rowid"), rows);

    // Not rebuilt, nothing changed: no such table, a primary key, a view in the database.
    EXPECT_FALSE(RebuildSqliteTable(conn_.Session(), "None", {}));
    conn_.Execute("CREATE TABLE K ([id] INTEGER PRIMARY KEY, [v] INTEGER)");
    EXPECT_FALSE(RebuildSqliteTable(conn_.Session(), "K", {}));
    conn_.Execute("CREATE VIEW V AS SELECT [a] FROM R");
    const std::vector<std::string> withView = Schema();
    // R has no primary key, and the earlier rebuild got as far as running its expression; the view
    // is what turns it down now.
    EXPECT_FALSE(RebuildSqliteTable(conn_.Session(), "R", {}));
    EXPECT_EQ(Schema(), withView);
}

TEST_F(SqliteLookupTest, DropOfACopiedTableRestoresSecureDeletion) {
    conn_.Execute("CREATE TABLE D ([a] INTEGER)");
    // Taken before the drop, so the test holds whatever the connection's default is.
    const std::vector<std::string> setting = Rows("PRAGMA secure_delete");
    ASSERT_TRUE(DropCopiedSqliteTable(conn_.Session(), "D"));
    EXPECT_TRUE(Rows("SELECT name FROM sqlite_master WHERE name = 'D'").empty());
    EXPECT_EQ(Rows("PRAGMA secure_delete"), setting);
    // A failed drop restores it too.
    EXPECT_THROW(DropCopiedSqliteTable(conn_.Session(), "D"), EDatabaseError);
    EXPECT_EQ(Rows("PRAGMA secure_delete"), setting);
}

}  // namespace
}  // namespace sba
