/*
 * Exercises the connection and data set classes against real SQLite files that are opened through
 * Jet-style connection strings. Most tests build small tables with Execute, then read them back
 * through queries or data sets, so that the SQL translation, the type mapping and the row counts
 * are checked by their results. Others check connection strings, open failures and time limits,
 * and the last group covers helpers that work on the connection's SQLite session. Each fixture
 * test starts from a new database file, so none depends on rows left by another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "JetText.h"
#include "SqliteLookup.h"
#include "SqlitePlannerStatistics.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Gives each test its own database file and an open connection to it. Members are destroyed in
// reverse order, so conn_ goes before dir_, the directory that holds its file.
class SqliteConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("run.mdb");
        // The file has to be created first, because Open fails on a missing one instead of making
        // it.
        CreateSqliteDatabaseFile(path_);
        conn_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_ + ";OLE DB Services = -6");
        conn_.Open();
    }
    // Reads the first field of the first row as a number. A NULL comes back as 0 here, so tests
    // that care about NULL use ExecuteQuery with IsNull.
    double Scalar(const std::string& sql) {
        auto ds = conn_.ExecuteQuery(sql);
        return ds->Fields(0).AsFloat();
    }
    test::TempDir dir_;
    std::string path_;
    TAdoConnection conn_;
};

TEST_F(SqliteConnectionTest, SelectIntoStoresFloatDivisionAndCountsRowsWritten) {
    conn_.Execute("CREATE TABLE S ([v] Integer);");
    EXPECT_EQ(conn_.Execute("INSERT INTO S VALUES (1);"), 1);
    conn_.Execute("INSERT INTO S VALUES (2);");
    conn_.Execute("INSERT INTO S VALUES (3);");
    // Starts at a value no count can have, so the 1 below must have been written by Execute.
    int32_t affected = -5;
    // Three rows give 3/2, which must be 1.5; the integer division SQLite uses for two integers
    // would store 1. The aggregate yields a single row, hence one row affected.
    conn_.Execute("SELECT Count(*)/2 as [x] INTO [T1T] From S;", affected);
    EXPECT_EQ(affected, 1);
    EXPECT_DOUBLE_EQ(Scalar("SELECT [x] FROM [T1T]"), 1.5);

    // Every row written counts; the copy keeps the source's declared column types.
    EXPECT_EQ(conn_.Execute("SELECT * INTO [Copy] from [S];"), 3);
    TAdoTable t;
    t.SetConnection(&conn_);
    t.SetTableName("Copy");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.Fields(0).DataType(), TFieldType::ftInteger);
    // An empty result still creates the table.
    EXPECT_EQ(conn_.Execute("SELECT [v] INTO [None] FROM S WHERE [v] > 10"), 0);
    EXPECT_EQ(conn_.ExecuteQuery("SELECT * FROM [None]")->RecordCount(), 0);
    // The target must not exist yet.
    EXPECT_THROW(conn_.Execute("SELECT * INTO [Copy] from [S];"), EDatabaseError);
}

TEST_F(SqliteConnectionTest, JetFunctions) {
    // int rounds down, so -2.5 gives -3 and not -2. Round sends ties to the even digit: 2.5 gives
    // 2, 3.5 gives 4, and 0.125 to two places gives 0.12. LOG is the natural logarithm, and 7/2
    // keeps its fraction.
    struct {
        const char* expr;
        double value;
    } cases[] = {
        {"int(-2.5)", -3.0},       {"int(2.7)", 2.0},         {"int(7)", 7.0},        {"Round(2.5,0)", 2.0},
        {"Round(3.5,0)", 4.0},     {"Round(-2.5)", -2.0},     {"Round(1.2345,2)", 1.23}, {"Round(0.125,2)", 0.12},
        {"LOG(100)", std::log(100.0)}, {"sqr(16)", 4.0},      {"SGN(-3.2)", -1.0},    {"SGN(0)", 0.0},
        {"SGN(5)", 1.0},           {"7/2", 3.5},              {"ABS(-2)", 2.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Scalar(std::string("SELECT ") + c.expr), c.value, 1e-12) << c.expr;
    // Repeats the logarithm against a written-out number, so the check does not rest on std::log
    // alone.
    EXPECT_NEAR(Scalar("SELECT LOG(100)"), 4.60517018598809, 1e-12);

    conn_.Execute("CREATE TABLE V ([x] Double)");
    for (int v : {2, 4, 4, 4, 5, 5, 7, 9}) conn_.Execute("INSERT INTO V VALUES (" + std::to_string(v) + ")");
    // Std is the sample deviation. The eight values add up to 40, their mean is 5 and the squared
    // distances add up to 32, which is divided by 8 - 1 = 7 before the root is taken.
    EXPECT_NEAR(Scalar("SELECT Std([x]) FROM V"), std::sqrt(32.0 / 7.0), 1e-12);
    // One matching row leaves a divisor of 0, and the result is NULL, not an error or 0.
    EXPECT_TRUE(conn_.ExecuteQuery("SELECT Std([x]) FROM V WHERE [x] = 2")->Fields(0).IsNull());
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM V")->Fields(0).AsInteger(), 8);
    // Outside its domain LOG fails the statement, unlike Std above.
    EXPECT_THROW(Scalar("SELECT LOG(0)"), EDatabaseError);
}

TEST_F(SqliteConnectionTest, SecondStatementIsRefusedAndNothingRuns) {
    conn_.Execute("CREATE TABLE T ([a] Integer)");
    // Empties the list first, so the entry read by back() below comes from the refused statement.
    conn_.ClearErrors();
    EXPECT_THROW(conn_.Execute("INSERT INTO T VALUES (1); DROP TABLE T;"), EDatabaseError);
    ASSERT_FALSE(conn_.Errors().empty());
    EXPECT_EQ(conn_.Errors().back().Number, DB_E_ERRORSINCOMMAND);
    // The count answers two questions at once: the query works, so the table was not dropped, and
    // it gives 0, so the INSERT in front of the second statement did not run either.
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM T")->Fields(0).AsInteger(), 0);
}

TEST_F(SqliteConnectionTest, MisspelledColumnFailsInsteadOfBecomingText) {
    conn_.Execute("CREATE TABLE S ([v] Integer);");
    conn_.Execute("INSERT INTO S VALUES (1);");
    // SQLite can take an unknown double-quoted name for a text value. Then this query would return
    // a row of text, and the update below would match nothing, both without an error.
    EXPECT_THROW(conn_.ExecuteQuery("SELECT [vv] FROM S"), EDatabaseError);
    EXPECT_THROW(conn_.Execute("UPDATE S SET [v] = 2 WHERE [w] = 1;"), EDatabaseError);
}

TEST_F(SqliteConnectionTest, MultiTableUpdateTopAndJoins) {
    conn_.Execute("CREATE TABLE [G] ([Father ID] Integer, [Describe ID] Long)");
    conn_.Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (50), [Describe ID] Long)");
    conn_.Execute("INSERT INTO [G] VALUES (1, -1)");
    conn_.Execute("INSERT INTO [G] VALUES (2, -1)");
    conn_.Execute("INSERT INTO [Event_map] VALUES (1, 'a', 10)");
    conn_.Execute("INSERT INTO [Event_map] VALUES (2, 'b', 20)");
    // Each [G] row meets the event whose ID equals its Father ID, so the two rows change from -1
    // to 10 and 20. That gives the count of 2 and the sum of 30.
    EXPECT_EQ(conn_.Execute("UPDATE [G],[Event_map] SET [G].[Describe ID] = [Event_map].[Describe ID] Where "
                            "[G].[Father ID] = [Event_map].[Event ID];"),
              2);
    EXPECT_DOUBLE_EQ(Scalar("SELECT Sum([Describe ID]) FROM [G]"), 30);
    // The limit applies after the sort: descending by Event ID puts event 2, named 'b', first.
    auto top = conn_.ExecuteQuery("SELECT TOP 1 [Event Name] FROM [Event_map] ORDER BY [Event ID] DESC;");
    EXPECT_EQ(top->RecordCount(), 1);
    EXPECT_EQ(top->Fields(0).AsString(), "b");
    // Joins are nested in parentheses, and the same table is joined a second time under an alias.
    // The name 'a' leaves Father ID 1, which E2 matches once, so its value 10 is added once and
    // not doubled.
    auto joined = conn_.ExecuteQuery(
        "SELECT Sum([G].[Describe ID]) as [s] From ((G inner join Event_map on (G.[Father ID] = Event_map.[Event ID])) "
        "inner join Event_map AS E2 on (G.[Father ID] = E2.[Event ID])) where (Event_map.[Event Name] = 'a') ");
    EXPECT_DOUBLE_EQ(joined->FieldByName("S").AsFloat(), 10);
}

TEST_F(SqliteConnectionTest, FieldKindsSizesAndCaseInsensitiveNames) {
    conn_.Execute("Create Table [K] ( [t] Text (50), [m] Memo, [i] Integer, [f] Float, [b] Byte, [d] DateTime)");
    conn_.Execute("INSERT INTO [K] VALUES ('x', 'memo', 3, 1.5, 2, 25569.5)");
    // Mixes declared columns with a count, a literal and a computed number, which have no column
    // declaration to take a kind from. The text literal is expected to report size 255, while [t]
    // keeps its declared 50.
    auto ds = conn_.ExecuteQuery("SELECT [K].*, Count(*) AS [n], 'lit' AS [l], 1.0/4 AS [q] FROM [K]");
    struct {
        const char* name;
        TFieldType kind;
        int size;
    } expected[] = {{"T", TFieldType::ftWideString, 50}, {"m", TFieldType::ftMemo, 0},
                    {"I", TFieldType::ftInteger, 0},     {"f", TFieldType::ftFloat, 0},
                    {"b", TFieldType::ftWord, 0},        {"d", TFieldType::ftDateTime, 0},
                    {"N", TFieldType::ftInteger, 0},     {"l", TFieldType::ftWideString, 255},
                    {"q", TFieldType::ftFloat, 0}};
    for (const auto& e : expected) {
        TAdoField& f = ds->FieldByName(e.name);
        EXPECT_EQ(f.DataType(), e.kind) << e.name;
        EXPECT_EQ(f.Size(), e.size) << e.name;
    }
    EXPECT_EQ(ds->FieldByName("t").AdoType(), TAdoDataType::adVarWChar);
    EXPECT_EQ(ds->FieldByName("m").AdoType(), TAdoDataType::adLongVarWChar);
    // The two lookups treat an unknown name differently: FindField returns null, which the caller
    // has to test, while FieldByName raises.
    EXPECT_EQ(ds->FindField("missing"), nullptr);
    EXPECT_THROW(ds->FieldByName("missing"), EDatabaseError);
}

TEST_F(SqliteConnectionTest, TableDataSetAppendEditDeleteAndBatch) {
    conn_.Execute("CREATE TABLE [Notifications] ([Property Name] Text (50), [FVal1] Double not null Default 0, "
                  "[IntVal] Integer not null Default -1)");
    TAdoTable t;
    t.SetConnection(&conn_);
    t.SetTableName("Notifications");
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
    t.Append();
    t.FieldByName("Property Name").SetAsString("a");
    t.Post();
    // Unset fields take the table's defaults.
    EXPECT_EQ(conn_.ExecuteQuery("SELECT [IntVal] FROM [Notifications]")->Fields(0).AsInteger(), -1);
    // The row just posted is still the current one, so Edit changes it and not a new row. Fields
    // counts from 0, which makes Fields(2) the [IntVal] column.
    t.Edit();
    t.Fields(2).SetAsInteger(7);
    t.Post();
    EXPECT_EQ(conn_.ExecuteQuery("SELECT [IntVal] FROM [Notifications]")->Fields(0).AsInteger(), 7);

    TAdoTable batch;
    batch.SetConnection(&conn_);
    batch.SetTableName("Notifications");
    // In this mode Post keeps the row in the data set, and nothing reaches the table until
    // UpdateBatch.
    batch.LockType = TLockType::ltBatchOptimistic;
    batch.Open();
    for (int i = 0; i < 3; ++i) {
        batch.Append();
        batch.Fields(0).SetAsString("b" + std::to_string(i));
        batch.Post();
    }
    // Still just the row 'a' from above: the three posted rows are pending. UpdateBatch then
    // writes them together, which makes 1 + 3 = 4.
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM [Notifications]")->Fields(0).AsInteger(), 1);
    batch.UpdateBatch();
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM [Notifications]")->Fields(0).AsInteger(), 4);

    // Reopening makes t read the table again, now with the rows written through batch.
    t.Close();
    t.Open();
    ASSERT_EQ(t.RecordCount(), 4);
    t.First();
    // Delete takes effect in the table at once, without a Post. It removes 'a' and leaves b0, b1
    // and b2, which the filters below rely on.
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM [Notifications]")->Fields(0).AsInteger(), 3);

    // The record-set filter narrows the rows; clearing it shows them all again.
    t.SetFilter("[Property Name] = 'b1'");
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Fields(0).AsString(), "b1");
    t.SetFilter("");
    EXPECT_EQ(t.RecordCount(), 3);

    // A filtered query keeps the order of its statement.
    TAdoQuery ordered;
    ordered.SetConnection(&conn_);
    ordered.SetSQL("SELECT * FROM [Notifications] ORDER BY [Property Name] DESC;");
    ordered.Open();
    // In descending order the rows are b2, b1, b0; without b1 the first two reads must give b2 and
    // then b0.
    ordered.SetFilter("[Property Name] <> 'b1'");
    ASSERT_EQ(ordered.RecordCount(), 2);
    EXPECT_EQ(ordered.Fields(0).AsString(), "b2");
    ordered.Next();
    EXPECT_EQ(ordered.Fields(0).AsString(), "b0");

    // A query data set is read only.
    TAdoQuery q;
    q.SetConnection(&conn_);
    q.SetSQL("SELECT * FROM [Notifications]");
    q.Open();
    // The refusal comes from Edit itself, before a field is set or a row posted.
    EXPECT_THROW(q.Edit(), EDatabaseError);
}

TEST_F(SqliteConnectionTest, NavigationStaticAndForwardOnly) {
    conn_.Execute("CREATE TABLE N ([i] Integer)");
    for (int i = 1; i <= 3; ++i) conn_.Execute("INSERT INTO N VALUES (" + std::to_string(i) + ")");
    // Both cursor types must walk the same rows in the same order. They differ in RecordCount,
    // which is 3 for the static cursor and -1 for the forward-only one, even after its last row
    // has been read.
    for (TCursorType ct : {TCursorType::ctStatic, TCursorType::ctOpenForwardOnly}) {
        TAdoQuery q;
        q.SetConnection(&conn_);
        q.CursorType = ct;
        q.SetSQL("SELECT [i] FROM N ORDER BY [i]");
        int closed = 0;
        // Counts the calls, to show that one Close raises the event exactly once.
        q.AfterClose = [&](TAdoDataSet&) { ++closed; };
        q.Open();
        std::vector<int> seen;
        while (!q.Eof()) {
            seen.push_back(q.Fields(0).AsInteger());
            q.Next();
        }
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(q.RecordCount(), ct == TCursorType::ctStatic ? 3 : -1);
        q.Close();
        EXPECT_EQ(closed, 1);
    }
    TAdoQuery q;
    q.SetConnection(&conn_);
    q.SetSQL("DELETE FROM N");
    EXPECT_THROW(q.Open(), EDatabaseError);  // no rows: raises and runs nothing
    // The same text runs through ExecSQL. Its count of 3 also proves that the failed Open above
    // deleted nothing.
    EXPECT_EQ(q.ExecSQL(), 3);
}

TEST_F(SqliteConnectionTest, ForwardOnlyReadsNumbersAndTextsAsTheStaticCursorDoes) {
    // A forward-only data set answers AsFloat and AsString straight from its cursor: the same
    // answers as the values of a static one, for numbers, texts, numeric texts and nulls.
    conn_.Execute("CREATE TABLE V ([r] Double, [i] Integer, [t] Text (20), [n] Text (20), [z] Double)");
    conn_.Execute("INSERT INTO V VALUES (2.5, 7, 'host:01', '12.25', NULL)");
    conn_.Execute("INSERT INTO V VALUES (-0.125, -3, '', '1e3', 4)");
    struct TRead {
        std::vector<std::string> Texts;
        std::vector<double> Numbers;
    };
    // Reads the whole table with the given cursor type and collects each field as text and, where
    // possible, as a number, so that the two cursors can be compared as plain lists.
    auto read = [&](TCursorType ct) {
        TAdoQuery q;
        q.SetConnection(&conn_);
        q.CursorType = ct;
        q.SetSQL("SELECT [r], [i], [t], [n], [z] FROM V ORDER BY [i] DESC");
        q.Open();
        TRead r;
        for (; !q.Eof(); q.Next()) {
            for (int c = 0; c < q.FieldCount(); ++c) {
                r.Texts.push_back(q.Fields(c).AsString());
                // Starting from "<" shows that AppendString adds to the string it is given and
                // does not replace its content.
                std::string appended = "<";
                q.Fields(c).AppendString(appended);
                EXPECT_EQ(appended, "<" + r.Texts.back());
                // Column 2 holds 'host:01' and an empty text, neither of which is a number. It is
                // left out here, and the check after the loop expects AsFloat to raise for it on
                // each row.
                if (c != 2) r.Numbers.push_back(q.Fields(c).AsFloat());
            }
            EXPECT_THROW(q.Fields(2).AsFloat(), EConvertError);
        }
        return r;
    };
    const TRead forward = read(TCursorType::ctOpenForwardOnly);
    const TRead fixed = read(TCursorType::ctStatic);
    EXPECT_EQ(forward.Texts, fixed.Texts);
    EXPECT_EQ(forward.Numbers, fixed.Numbers);
    // The comparison above would pass if both cursors were wrong in the same way, so the values
    // are also spelled out. Descending [i] puts the row with 7 first, and its NULL reads as an
    // empty text.
    EXPECT_EQ(forward.Texts,
              (std::vector<std::string>{"2.5", "7", "host:01", "12.25", "", "-0.125", "-3", "", "1e3", "4"}));
    // The NULL in [z] reads as 0, and the text '1e3' converts to 1000.
    EXPECT_EQ(forward.Numbers, (std::vector<double>{2.5, 7, 12.25, 0, -0.125, -3, 1000, 4}));
}

TEST_F(SqliteConnectionTest, TextImportLoadsTypedRowsInOneStatement) {
    conn_.Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (50), [Value] Double, [Describe ID] Long)");
    // The sample mixes the cases the loader must handle: a header line, a quoted field with a
    // comma and doubled quotes, exponents with four digits, an empty last field, a blank line, and
    // a last row that is one field short and ends in a bare line feed.
    std::string file = dir_.write("Temp1.txt",
                                  "Event ID,Event Name,Value,Describe ID\r\n"
                                  "1,\"a \"\"quoted\"\", name\", 1.50000000000000E+0000,-1\r\n"
                                  "2,plain,-2.5E-0001,\r\n"
                                  "\r\n"
                                  "3,,7\n");
    (void)file;
    int64_t rows = conn_.Execute("INSERT INTO [Event_map] SELECT * FROM [Text; Database=" + dir_.str() + "/].Temp1.txt");
    // Three rows for six lines of text: the header and the blank line are not counted.
    EXPECT_EQ(rows, 3);
    auto ds = conn_.ExecuteQuery("SELECT * FROM [Event_map] ORDER BY [Event ID]");
    ASSERT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->Fields(1).AsString(), "a \"quoted\", name");
    EXPECT_DOUBLE_EQ(ds->Fields(2).AsFloat(), 1.5);
    EXPECT_EQ(ds->Fields(3).AsInteger(), -1);
    ds->Next();
    EXPECT_EQ(ds->Fields(1).AsString(), "plain");
    // The file's -2.5E-0001 means -2.5 times 0.1, which is -0.25.
    EXPECT_DOUBLE_EQ(ds->Fields(2).AsFloat(), -0.25);
    EXPECT_TRUE(ds->Fields(3).IsNull());
    ds->Next();
    // In "3,,7" the empty name becomes NULL, not an empty text. The 7 belongs to [Value], and the
    // missing fourth field is NULL as well.
    EXPECT_TRUE(ds->Fields(1).IsNull());
    EXPECT_TRUE(ds->Fields(3).IsNull());
    EXPECT_EQ(ds->Fields(0).DataType(), TFieldType::ftInteger);

    // Another list delimiter, and the loader form without a trailing separator in the folder.
    SetJetTextDelimiter(';');
    // With the semicolon as delimiter the comma in "x,y" is ordinary text, so the line still has
    // four fields.
    dir_.write("sub/ev.txt", "a;b;c;d\n4;x,y;1;2\n");
    EXPECT_EQ(conn_.Execute("Insert into Event_map select * FROM [Text; database=" + dir_.str() + "/sub].ev.txt;"), 1);
    // The delimiter is set by a free function and not on the connection, so it is put back here
    // before other imports can meet it.
    SetJetTextDelimiter(',');
    EXPECT_EQ(conn_.ExecuteQuery("SELECT [Event Name] FROM Event_map WHERE [Event ID] = 4")->Fields(0).AsString(), "x,y");

    // A missing file fails and leaves the table as it was.
    EXPECT_THROW(conn_.Execute("INSERT INTO [Event_map] SELECT * FROM [Text; Database=" + dir_.str() + "].none.txt"),
                 EDatabaseError);
    // Three rows from the first import and one from the second.
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM Event_map")->Fields(0).AsInteger(), 4);
}

TEST_F(SqliteConnectionTest, TablesTransactionsAndClosedConnection) {
    conn_.Execute("CREATE TABLE [b] ([x] Integer)");
    conn_.Execute("CREATE TABLE [A] ([x] Integer)");
    // The tables were created as b, then A, so the list is sorted by name and does not follow the
    // order of creation.
    EXPECT_EQ(conn_.GetTableNames(), (std::vector<std::string>{"A", "b"}));
    conn_.BeginTrans();
    EXPECT_TRUE(conn_.InTransaction());
    conn_.Execute("INSERT INTO [A] VALUES (1)");
    conn_.RollbackTrans();
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM [A]")->Fields(0).AsInteger(), 0);
    conn_.Close();
    EXPECT_FALSE(conn_.Connected());
    // Once closed, the connection raises on Execute and does not reopen by itself.
    EXPECT_THROW(conn_.Execute("SELECT 1"), EDatabaseError);
}

TEST_F(SqliteConnectionTest, NonFiniteNumbersAreRefusedAtTheWrite) {
    conn_.Execute("CREATE TABLE [F] ([x] Double, [n] Long)");
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        try {
            // The bad value stands second in the column list, after a valid [n], so the message
            // has to name the column at fault and not simply the first one.
            conn_.Session().InsertRow("F", {"n", "x"}, {Variant(int32_t{1}), Variant(bad)});
            ADD_FAILURE() << bad;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("'x'"), std::string::npos) << e.what();
        }
    }
    // InsertRow returns the key of the new row, which UpdateRow needs to find it again.
    Variant key = conn_.Session().InsertRow("F", {"x"}, {Variant(1.5)});
    EXPECT_THROW(conn_.Session().UpdateRow("F", key, {"x"}, {Variant(std::nan(""))}), EDatabaseError);
    // One row means that none of the three refused inserts left anything behind, and the value 1.5
    // below shows that the refused update did not change it.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM [F]"), 1);
    EXPECT_EQ(Scalar("SELECT [x] FROM [F]"), 1.5);
}

TEST_F(SqliteConnectionTest, TheTimeLimitEndsALongStatementOnly) {
    // The limit is in seconds and is set on the connection, so it applies to the statements that
    // follow.
    conn_.CommandTimeout = 1;
    auto start = std::chrono::steady_clock::now();
    try {
        // Generates and counts four billion numbers without needing a table, which keeps SQLite
        // busy far beyond one second.
        conn_.Execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c LIMIT 4000000000) "
                      "SELECT Count(*) FROM c;");
        ADD_FAILURE() << "no timeout";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Query timeout expired");
    }
    // Without the limit the statement would run for minutes: the bound tells that from a slow machine.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
    // The limit belongs to that statement: later work past its end runs on.
    conn_.Execute("CREATE TABLE [F] ([x] Double)");
    // Waits longer than the one-second limit. If the deadline of an earlier statement were still
    // in force, it would have passed by now and would end the insert below.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_NO_THROW(conn_.Session().InsertRow("F", {"x"}, {Variant(1.0)}));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM [F]"), 1);
    conn_.CommandTimeout = 0;
}

TEST(SqliteOpen, MissingFileReadOnlyFileAndUnknownProvider) {
    test::TempDir dir;
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file("none.mdb"));
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(c.Errors().empty());
    // SQLite can create a file when it opens a missing one. A mistyped path must fail here and
    // leave no empty database behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.mdb")));

    c.SetConnectionString("Provider=No.Such.Provider;Data Source=" + dir.file("none.mdb"));
    EXPECT_THROW(c.Open(), EDatabaseError);
    EXPECT_FALSE(IsProviderAvailable("No.Such.Provider"));
    EXPECT_TRUE(IsProviderAvailable("Microsoft.Jet.OLEDB.4.0"));
    // Provider names are matched without regard to case, and the older Jet name is accepted too.
    EXPECT_TRUE(IsProviderAvailable("microsoft.jet.oledb.3.51"));
}

TEST(ConnectionStrings, PartsAndMasking) {
    std::string s = "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=Se_cret;Initial Catalog=db;"
                    "Data Source=host;OLE DB Services = -2";
    TDbOpenParams p = ParseConnectionString(s);
    EXPECT_EQ(p.Provider, "SQLOLEDB.1");
    EXPECT_EQ(p.UserId, "sa");
    EXPECT_EQ(p.Catalog, "db");
    EXPECT_EQ(p.DataSource, "host");
    std::string masked = MaskConnectionString(s);
    EXPECT_EQ(masked.find("Se_cret"), std::string::npos);
    EXPECT_NE(masked.find("Password=***"), std::string::npos);
    EXPECT_EQ(ConnectionStringValue("Provider=X;Data Source=/a/run.mdb;OLE DB Services = -6", "data source"), "/a/run.mdb");
    // Inside a quoted value a semicolon does not end the part, and a doubled quote stands for one.
    // The result comes back without its outer quotes.
    EXPECT_EQ(ConnectionStringValue("Provider=X;Data Source=\"/a;b/it\"\"s.mdb\";OLE DB Services = -6", "Data Source"),
              "/a;b/it\"s.mdb");
    // The spaces around the equals sign belong to neither the name nor the value.
    EXPECT_EQ(ConnectionStringValue("Provider=X;OLE DB Services = -6", "OLE DB Services"), "-6");
    // The mask must cover the whole quoted value; stopping at the first semicolon would leave b'
    // in the output.
    EXPECT_EQ(MaskConnectionString("User ID=u;Password='a;b';Data Source=h"), "User ID=u;Password=***;Data Source=h");

    // Another catalog replaces the part itself, never a look-alike inside a quoted value.
    const std::string tricky = "Provider=SQLOLEDB.1;User ID=u;Password=\"x;Initial Catalog=postgres\";"
                               "Initial Catalog=master;Data Source=h;OLE DB Services = -2";
    TDbOpenParams changed = ParseConnectionString(WithConnectionValue(tricky, "initial catalog", "work"));
    EXPECT_EQ(changed.Catalog, "work");
    EXPECT_EQ(changed.Password, "x;Initial Catalog=postgres");
    EXPECT_EQ(changed.DataSource, "h");
    // A part that does not exist yet is added, and a value with a semicolon is written so that
    // parsing returns it whole.
    EXPECT_EQ(ParseConnectionString(WithConnectionValue("Provider=X", "Initial Catalog", "a;b")).Catalog, "a;b");

    // A password never reaches the text of an open failure.
    TAdoConnection c;
    c.SetConnectionString("Provider=Unknown;Data Source=x;Password=Secret123");
    try {
        c.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).find("Secret123"), std::string::npos);
    }
    // The error list is a second way out for the text, so it is checked as well as the exception.
    for (const auto& err : c.Errors()) EXPECT_EQ(err.Description.find("Secret123"), std::string::npos);
}

// The SQLite-only helpers of the layer: look-up functions, the drop of a copied table, planner statistics.
class SqliteLookupTest : public SqliteConnectionTest {
protected:
    // Each row of a query as "v1|v2|...", NULL as "null".
    std::vector<std::string> Rows(const std::string& sql) {
        // Collects the rows in the order of the query, so callers that compare against a fixed
        // list sort in their SQL where order matters. A failing query raises through to the
        // caller.
        std::vector<std::string> rows;
        auto ds = conn_.ExecuteQuery(sql);
        for (; !ds->Eof(); ds->Next()) {
            std::string row;
            for (int i = 0; i < ds->FieldCount(); ++i)
                row += (i ? "|" : "") + (ds->Fields(i).IsNull() ? std::string("null") : ds->Fields(i).AsString());
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(SqliteLookupTest, TextIdsGiveEachTextItsIdAndFailTheStatementOtherwise) {
    conn_.Execute("CREATE TABLE T ([a] TEXT(20), [k] INTEGER)");
    // X'78' is a blob holding the single byte of the text 'x', so row 6 differs from row 1 in type
    // alone.
    conn_.Execute("INSERT INTO T VALUES ('x', 1), (NULL, 2), ('', 3), ('X', 4), ('y', 5), (X'78', 6)");
    // The keys are case-sensitive, so 'x' and 'X' have separate ids. NULL is looked up like the
    // empty text, which is why rows 2 and 3 both give 2.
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
        // Registers the name again with a map that holds just 'x', while the first object still
        // exists. Row 5 then fails because 'y' is not in the map, and row 6 because a blob is not
        // accepted as text.
        auto again = TSqliteLookupFunction::Register(conn_.Session(), "Ids", {{"x", 1}});
        EXPECT_THROW(Rows("SELECT Ids([a]) FROM T WHERE [k] = " + std::to_string(k)), EDatabaseError) << k;
        EXPECT_TRUE(again->Missed()) << k;
    }
    // Gone with the object.
    ids.reset();
    // Even a text that was in the map fails now, because the function itself no longer exists on
    // the connection.
    EXPECT_THROW(Rows("SELECT Ids('x')"), EDatabaseError);
}

TEST_F(SqliteLookupTest, PairIdsKeepTheFirstValueWhereThePairHasNoId) {
    // First values close together, and far apart.
    for (int64_t far : {int64_t(7), int64_t(1) << 40}) {
        TSqliteLookupFunction::TPairIds pairs{{{1, 2}, 10}, {{1, 4}, 11}, {{-1, -1}, -2}, {{far, 3}, 12}};
        auto ids = TSqliteLookupFunction::Register(conn_.Session(), "PairId", std::move(pairs));
        ASSERT_TRUE(ids);
        const std::string f = std::to_string(far);
        // The first four pairs have an id. The others fall back to their first value: (1, 3) gives
        // 1 and (-2, 3) gives -2. A NULL follows the same rule, so (NULL, 2) gives null and (5,
        // NULL) gives 5.
        EXPECT_EQ(Rows("SELECT PairId(1, 2), PairId(1, 4), PairId(-1, -1), PairId(" + f + ", 3), PairId(1, 3), " +
                       "PairId(" + f + ", 2), PairId(-2, 3), PairId(" + f + " + 1, 3), PairId(NULL, 2), PairId(5, NULL)"),
                  (std::vector<std::string>{"10|11|-2|12|1|" + f + "|-2|" + std::to_string(far + 1) + "|null|5"}))
            << far;
        EXPECT_FALSE(ids->Missed());
        // A fraction is not a valid part of a pair, so it fails the statement and counts as a miss
        // instead of falling back.
        EXPECT_THROW(Rows("SELECT PairId(1.5, 2)"), EDatabaseError);
        EXPECT_TRUE(ids->Missed());
    }
}

TEST_F(SqliteLookupTest, DropOfACopiedTableRestoresSecureDeletion) {
    conn_.Execute("CREATE TABLE D ([a] INTEGER)");
    // Read beforehand and not assumed, because the default of this setting depends on how SQLite
    // was built.
    const std::vector<std::string> setting = Rows("PRAGMA secure_delete");
    ASSERT_TRUE(DropCopiedSqliteTable(conn_.Session(), "D"));
    EXPECT_TRUE(Rows("SELECT name FROM sqlite_master WHERE name = 'D'").empty());
    EXPECT_EQ(Rows("PRAGMA secure_delete"), setting);
    // A failed drop restores it too.
    EXPECT_THROW(DropCopiedSqliteTable(conn_.Session(), "D"), EDatabaseError);
    EXPECT_EQ(Rows("PRAGMA secure_delete"), setting);
}


// Small tables and tables with an index are counted; a large one without an index gets its largest
// rowid, and an update replaces its row.
TEST_F(SqliteLookupTest, PlannerStatisticsCountSmallTablesAndEstimateLargeOnes) {
    conn_.Execute("CREATE TABLE [Small] ([a] INTEGER)");
    conn_.Execute("INSERT INTO [Small] VALUES (1), (2)");
    // In brackets a doubled ] stands for one, so the real name is Big o'k]x;--. Its quote,
    // bracket, semicolon and comment marks would break any statement that inserted the name
    // without proper quoting.
    conn_.Execute("CREATE TABLE [Big o'k]]x;--] ([a] INTEGER)");
    conn_.Execute("INSERT INTO [Big o'k]]x;--] VALUES (1), (2), (3), (4), (5)");
    // Leaves four rows while the largest rowid stays 5, so a count and an estimate give different
    // answers.
    conn_.Execute("DELETE FROM [Big o'k]]x;--] WHERE [a] = 3");
    conn_.Execute("CREATE TABLE [Indexed] ([a] INTEGER)");
    conn_.Execute("INSERT INTO [Indexed] VALUES (1), (2), (3), (4), (5)");
    conn_.Execute("CREATE INDEX [ix] ON [Indexed] ([a])");
    conn_.Execute("CREATE TABLE [Empty] ([a] INTEGER)");
    // Sorting by table and index gives a fixed order to compare with, and ifnull turns the missing
    // index name of a plain table into an empty text.
    const auto stats = [&] { return Rows("SELECT tbl, ifnull(idx, ''), stat FROM sqlite_stat1 ORDER BY tbl, idx"); };
    ASSERT_TRUE(UpdateSqlitePlannerStatistics(conn_.Session(), 4));
    // With 4 as the limit, the big table gets its largest rowid 5, although four rows are left.
    // [Indexed] is counted despite its five rows: "5 1" means five rows and one row per key value.
    // [Small] is counted as 2, and [Empty] gets no entry.
    EXPECT_EQ(stats(), (std::vector<std::string>{"Big o'k]x;--||5", "Indexed|ix|5 1", "Small||2"}));
    conn_.Execute("INSERT INTO [Big o'k]]x;--] VALUES (6), (7), (8)");
    conn_.Execute("INSERT INTO [Small] VALUES (3)");
    ASSERT_TRUE(UpdateSqlitePlannerStatistics(conn_.Session(), 4));
    // The new rows of the big table take rowids 6 to 8, so its estimate is 8 while it holds seven
    // rows. There is still one entry per table, so the second run replaced the old figures and did
    // not add to them.
    EXPECT_EQ(stats(), (std::vector<std::string>{"Big o'k]x;--||8", "Indexed|ix|5 1", "Small||3"}));
}

}  // namespace
}  // namespace sba
