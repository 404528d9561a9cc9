/*
 * Sends Jet and T-SQL statements to a live PostgreSQL server and checks the rows, column kinds,
 * row counts and errors that a caller gets back. Two connections share the work: server_ creates
 * and drops the test's database from outside, and conn_ works inside it. Execute answers a row
 * count and ExecuteQuery a data set, while TAdoTable and the session's InsertRow and UpdateRow
 * write rows without a statement from the caller. The conn_ connection has to close before the
 * drop, since PostgreSQL does not drop a database in use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "PgSession.h"
#include "PgTestServer.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A fresh database per test on the test server, dropped afterwards.
class PgConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SBA_REQUIRE_PG_SERVER();
        name_ = test::PgTestDbName(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server_.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
        server_.Open();
        // A run that was broken off may have left a database of this name, and CREATE DATABASE
        // would fail on it.
        server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
        server_.Execute("CREATE DATABASE [" + name_ + "]");
        conn_.SetConnectionString(test::PgConnectionString(name_));
        conn_.Open();
    }
    void TearDown() override {
        conn_.Close();
        // TearDown also runs when SetUp ended early, and then server_ may never have been opened.
        if (server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
    }
    // Reads the first column of the first row. It returns a plain double, so a test for null has
    // to ask the field itself.
    double Scalar(const std::string& sql) { return conn_.ExecuteQuery(sql)->Fields(0).AsFloat(); }

    std::string name_;
    // Stays outside the test's database, because a session cannot drop the database it is
    // connected to.
    TAdoConnection server_;
    TAdoConnection conn_;
};

// The T-SQL forms of the statements the engine builds, computed by the server.
TEST_F(PgConnectionTest, TsqlFunctionsAndAggregateKinds) {
    struct {
        const char* expr;
        double value;
    } cases[] = {
        {"sqrt(16)", 4.0},          {"FLOOR(-2.5)", -3.0},        {"FLOOR( 2.7)", 2.0},    {"SIGN(-3.2)", -1.0},
        {"SIGN(0)", 0.0},           {"SIGN(5)", 1.0},             {"LOG(100)", std::log(100.0)},
        {"Round(2.5,0)", 3.0},      {"Round(-2.5,0)", -3.0},      {"Round(1.2345,2)", 1.23}, {"7/2", 3.0},
        {"7/2.0", 3.5},             {"ABS(-2)", 2.0},             {"CAST( 3 AS FLOAT)/2", 1.5},
    };
    // The T-SQL meaning counts where the two differ: LOG is the natural logarithm, so LOG(100) is
    // about 4.605, while PostgreSQL's own log gives 2. Halves round away from zero, so -2.5 gives
    // -3, and 7/2 stays an integer division.
    for (const auto& c : cases)
        EXPECT_NEAR(Scalar(std::string("SELECT ") + c.expr), c.value, 1e-12) << c.expr;

    conn_.Execute("CREATE TABLE V ([x] Double, [n] Long)");
    for (int v : {2, 4, 4, 4, 5, 5, 7, 9})
        conn_.Execute("INSERT INTO V VALUES (" + std::to_string(v) + ", " + std::to_string(v) + ")");
    // The mean is 5 and the squared deviations add up to 9+1+1+1+0+0+4+16 = 32. Std divides by n -
    // 1 = 7.
    EXPECT_NEAR(Scalar("SELECT Std([x]) FROM V"), std::sqrt(32.0 / 7.0), 1e-12);
    EXPECT_NEAR(Scalar("SELECT Round(Avg([X]),0) FROM V"), 5.0, 1e-12);
    // A single row leaves n - 1 at 0, so there is no deviation to give and the result is null.
    EXPECT_TRUE(conn_.ExecuteQuery("SELECT Std([x]) FROM V WHERE [x] = 2")->Fields(0).IsNull());

    auto ds = conn_.ExecuteQuery(
        "SELECT Count(*) AS [c], CAST( COUNT(*) AS FLOAT)/5 AS [cg], Sum([n]) AS [s], Avg([n]) AS [a], "
        "Sum([x]) AS [sx], Max([n]) AS [mx], 'lit' AS [l] FROM V");
    // PostgreSQL itself gives bigint for a count or a sum of integers and numeric for their
    // average. Callers must still see Int32 and Double, both in the field's kind and in the value
    // it holds. The name "CG" also finds the column [cg].
    struct {
        const char* name;
        TFieldType kind;
        VarType value;
    } kinds[] = {{"c", TFieldType::ftInteger, VarType::Int32},  {"CG", TFieldType::ftFloat, VarType::Double},
                 {"s", TFieldType::ftInteger, VarType::Int32},  {"a", TFieldType::ftFloat, VarType::Double},
                 {"sx", TFieldType::ftFloat, VarType::Double},  {"mx", TFieldType::ftInteger, VarType::Int32},
                 {"l", TFieldType::ftMemo, VarType::Text}};
    for (const auto& k : kinds) {
        EXPECT_EQ(ds->FieldByName(k.name).DataType(), k.kind) << k.name;
        EXPECT_EQ(ds->FieldByName(k.name).Value().Type(), k.value) << k.name;
    }
    EXPECT_EQ(ds->FieldByName("c").AsInteger(), 8);
    // The cast makes 8/5 a floating division; without it the result would be 1.
    EXPECT_DOUBLE_EQ(ds->FieldByName("cg").AsFloat(), 1.6);
    EXPECT_DOUBLE_EQ(ds->FieldByName("a").AsFloat(), 5.0);
    EXPECT_THROW(Scalar("SELECT LOG(0)"), EDatabaseError);
}

// Statements in the forms the graph builder writes for a server database run as written.
TEST_F(PgConnectionTest, GraphStatementFormsRunOnTheServer) {
    conn_.Execute("CREATE TABLE [Event_meter] ([Event ID] Long, [End Time] Double, [Value] Double)");
    conn_.Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (255), [Describe ID] Long)");
    // With a width of 5 the end times 0.5 and 4.9 fall into group 0, 5.0 into group 5 and 12.25
    // into group 10, which makes the three rows of G2.
    const char* rows[] = {"(1, 0.5, 2)", "(1, 4.9, 4)", "(1, 5.0, 6)", "(2, 12.25, 1)"};
    for (const char* r : rows) conn_.Execute(std::string("INSERT INTO [Event_meter] VALUES ") + r);
    conn_.Execute("INSERT INTO [Event_map] VALUES (1, 'Login', 10)");
    conn_.Execute("INSERT INTO [Event_map] VALUES (2, 'Logout', 20)");
    // Statements without a row count answer -1.
    struct {
        const char* sql;
        int64_t affected;
    } statements[] = {
        {"SELECT TOP 10 [Event ID], CAST( COUNT(*) AS FLOAT)/5/2 as [CountGAll], Std([Value]) as [StdAll], "
         "Sum([Value]) as [AggSum] INTO [G1] From Event_meter group by [Event ID] order by [Event ID];", 2},
        {"SELECT ((( FLOOR( ([End Time]-0)/5))*5) + 0) as [Granu], Count(*) as [n] INTO [G2] From Event_meter "
         "group by ((( FLOOR( ([End Time]-0)/5))*5) + 0);", 3},
        {"Create Table [G3] ( [Y Value] Float, [Event Name] nvarchar(180));", -1},
        {"UPDATE [G1] SET [G1].[AggSum] = (SELECT [Describe ID] from Event_map Where [G1].[Event ID] = "
         "[Event_map].[Event ID]);", 2},
        {"ALTER TABLE [G1] ADD [Describe ID] Integer;", -1},
        {"INSERT INTO [G3] SELECT sqrt(Sum([Value]*[Value])/Count(*)), 'x' FROM Event_meter;", 1},
    };
    // The order matters: the first statement creates G1, which later ones update and alter, and G3
    // must exist before the INSERT fills it.
    for (const auto& st : statements) EXPECT_EQ(conn_.Execute(st.sql), st.affected) << st.sql;
    auto g1 = conn_.ExecuteQuery("SELECT * FROM [G1] ORDER BY [Event ID]");
    ASSERT_EQ(g1->RecordCount(), 2);
    // Event 1 has three rows, and 3/5/2 is 0.3.
    EXPECT_DOUBLE_EQ(g1->FieldByName("CountGAll").AsFloat(), 0.3);
    // The values 2, 4 and 6 have the mean 4 and squared deviations of 8 in all; 8/2 is 4, whose
    // root is 2.
    EXPECT_DOUBLE_EQ(g1->FieldByName("StdAll").AsFloat(), 2.0);
    // The sum was 12 until the UPDATE replaced it with the event's Describe ID.
    EXPECT_DOUBLE_EQ(g1->FieldByName("AggSum").AsFloat(), 10.0);
    EXPECT_EQ(g1->FieldByName("Event ID").DataType(), TFieldType::ftInteger);
    EXPECT_DOUBLE_EQ(Scalar("SELECT Max([Granu]) FROM [G2]"), 10.0);
    // The squares 4, 16, 36 and 1 add up to 57 over four rows.
    EXPECT_DOUBLE_EQ(Scalar("SELECT [Y Value] FROM [G3]"), std::sqrt(57.0 / 4.0));
}

TEST_F(PgConnectionTest, OneColumnUnderEveryCaseAndSelectInto) {
    conn_.Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (50))");
    // The columns are named in another case than they were created in. The doubled quote gives one
    // quote, and the backslash is an ordinary character.
    EXPECT_EQ(conn_.Execute("INSERT INTO [Event_map] ([Event Id], [event name]) VALUES (7, N'it''s \\ here')"), 1);
    auto ds = conn_.ExecuteQuery("SELECT [EVENT ID], [Event Name] FROM Event_Map WHERE [Event ID] = 7");
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->Fields(0).AsInteger(), 7);
    EXPECT_EQ(ds->FieldByName("Event Name").AsString(), "it's \\ here");
    EXPECT_EQ(ds->FieldByName("Event Name").Size(), 50);

    // The answer is the number of rows written to the new table, here one group; its x is 1/2 =
    // 0.5.
    EXPECT_EQ(conn_.Execute("SELECT [Event ID], CAST( COUNT(*) AS FLOAT)/2 as [x] INTO [G1] From Event_map group by [Event ID];"), 1);
    EXPECT_DOUBLE_EQ(Scalar("SELECT [X] FROM [g1]"), 0.5);
    // No row has an Event ID above 7, yet the table is created, with the columns and no rows.
    EXPECT_EQ(conn_.Execute("SELECT TOP 1 * INTO [G2] From Event_map WHERE [Event ID] > 7"), 0);
    EXPECT_EQ(conn_.ExecuteQuery("SELECT * FROM [G2]")->RecordCount(), 0);
    // G1 already exists, and SELECT INTO does not replace it.
    EXPECT_THROW(conn_.Execute("SELECT * INTO [G1] from [Event_map];"), EDatabaseError);
    auto names = conn_.GetTableNames();
    // The names come back in lower case, which is how one table can be found under different
    // spellings.
    EXPECT_EQ(names, (std::vector<std::string>{"event_map", "g1", "g2"}));
}

TEST_F(PgConnectionTest, BulkInsertKeepsBackslashesAndQuotes) {
    conn_.Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (100), [v] Double)");
    test::TempDir dir;
    // Quotes, backslashes and \N are plain text in such a file. PostgreSQL's COPY in its text
    // format would take the backslash as an escape and \N as null, so the loader has to keep them
    // from being read that way.
    std::string file = dir.write("ev.txt", "1,C:\\dir\\file,1.5\n2,\"quoted\" 'single',\n3,tab\there\\N,-2e-3\n");
    EXPECT_EQ(conn_.Execute("BULK INSERT " + name_ + ".dbo.[Event_map] FROM '" + file +
                            "' WITH (FIELDTERMINATOR =',',ROWTERMINATOR = '\\n')"),
              3);
    auto ds = conn_.ExecuteQuery("SELECT [Event Name], [v] FROM [Event_map] ORDER BY [Event ID]");
    ASSERT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->Fields(0).AsString(), "C:\\dir\\file");
    EXPECT_DOUBLE_EQ(ds->Fields(1).AsFloat(), 1.5);
    ds->Next();
    EXPECT_EQ(ds->Fields(0).AsString(), "\"quoted\" 'single'");
    // The second line ends right after its last comma, and an empty number field is stored as
    // null.
    EXPECT_TRUE(ds->Fields(1).IsNull());
    ds->Next();
    EXPECT_EQ(ds->Fields(0).AsString(), "tab\there\\N");

    // Rows that do not fit the table store nothing.
    std::string bad = dir.write("bad.txt", "4,x,1\n5,y,notanumber\n");
    EXPECT_THROW(conn_.Execute("BULK INSERT [Event_map] FROM '" + bad + "' WITH (FIELDTERMINATOR =',')"), EDatabaseError);
    EXPECT_THROW(conn_.Execute("BULK INSERT [Event_map] FROM '" + dir.file("missing.txt") + "'"), EDatabaseError);
    // Only into the connected database.
    EXPECT_THROW(conn_.Execute("BULK INSERT OtherDB.dbo.[Event_map] FROM '" + file + "' WITH (FIELDTERMINATOR =',')"),
                 EDatabaseError);
    // Still the three rows of the first load. Row 4 of bad.txt fits the table, but it is dropped
    // together with row 5, which does not.
    EXPECT_DOUBLE_EQ(Scalar("SELECT Count(*) FROM [Event_map]"), 3);
}

// A file larger than the blocks it is read in: rows that straddle a block's end, CR LF line ends
// split between two blocks, and a last row without its terminator all arrive whole.
TEST_F(PgConnectionTest, BulkInsertOfAFileLargerThanItsReadBlocks) {
    conn_.Execute("CREATE TABLE [Event_map] ([Event ID] Long, [Event Name] Text (100), [v] Double)");
    test::TempDir dir;
    std::string text;
    const int rows = 150000;  // about 6 MB, past the 4 MB block
    // The name's length follows i % 17, so lines differ in length and blocks end at varying places
    // within them. It also lets the check below work out each name from the id alone.
    for (int i = 1; i <= rows; ++i)
        text += std::to_string(i) + "|name " + std::string(static_cast<size_t>(i % 17), 'x') + "|" +
                std::to_string(i % 100) + ".5" + (i < rows ? "\r\n" : "");
    const std::string file = dir.write("big.txt", text);
    // The lines end in CR LF although the statement names only \n as the terminator; both line
    // ends must be accepted.
    EXPECT_EQ(conn_.Execute("BULK INSERT [Event_map] FROM '" + file + "' WITH (FIELDTERMINATOR ='|',ROWTERMINATOR = '\\n')"),
              rows);
    EXPECT_DOUBLE_EQ(Scalar("SELECT Count(*) FROM [Event_map]"), rows);
    // The sum of 1 to n is n(n+1)/2. It shows a row that was lost while another arrived twice,
    // which the count alone would miss.
    EXPECT_DOUBLE_EQ(Scalar("SELECT Sum([Event ID]) FROM [Event_map]"), static_cast<double>(rows) * (rows + 1) / 2);
    auto ds = conn_.ExecuteQuery("SELECT [Event ID], [Event Name] FROM [Event_map]");
    int checked = 0;
    for (; !ds->Eof(); ds->Next(), ++checked) {
        const int id = ds->Fields(0).AsInteger();
        // ASSERT stops at the first wrong row, where EXPECT could report thousands.
        ASSERT_EQ(ds->Fields(1).AsString(), "name " + std::string(static_cast<size_t>(id % 17), 'x')) << id;
    }
    EXPECT_EQ(checked, rows);
    // The last row, the one without a line end: 150000 % 100 is 0, so v is 0.5.
    EXPECT_DOUBLE_EQ(Scalar("SELECT [v] FROM [Event_map] WHERE [Event ID] = 150000"), 0.5);
}

TEST_F(PgConnectionTest, TableDataSetAppendEditDeleteAndBatch) {
    conn_.Execute("CREATE TABLE [T] ([Id] Long, [Name] nvarchar(20))");
    TAdoTable t;
    t.SetConnection(&conn_);
    t.SetTableName("T");
    t.Open();
    EXPECT_EQ(t.FieldByName("name").DataType(), TFieldType::ftWideString);
    EXPECT_EQ(t.FieldByName("NAME").Size(), 20);
    t.Append();
    t.FieldByName("Id").SetAsInteger(1);
    t.FieldByName("Name").SetAsString("one");
    t.Post();
    // Edited twice: the second edit still finds the row.
    t.Edit();
    t.FieldByName("Name").SetAsString("un");
    t.Post();
    t.Edit();
    t.FieldByName("Name").SetAsString("uno");
    t.Post();
    // From here on Post only keeps the row in the data set, and UpdateBatch writes all pending
    // rows.
    t.LockType = TLockType::ltBatchOptimistic;
    for (int i = 2; i <= 4; ++i) {
        t.Append();
        t.FieldByName("Id").SetAsInteger(i);
        t.Post();
    }
    t.UpdateBatch();
    t.Close();
    // The filter is set while the table is closed and takes effect when it opens, leaving rows 3
    // and 4.
    t.SetFilter("[Id] >= 3");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    // Removes the current row. The table has no declared order, so the checks below do not depend
    // on which of the two it was.
    t.Delete();
    t.Close();
    auto ds = conn_.ExecuteQuery("SELECT Count(*), Max([Name]) FROM [T]");
    EXPECT_EQ(ds->Fields(0).AsInteger(), 3);
    // Rows 2 to 4 never got a name, and Max skips nulls, so this is the last edit of row 1.
    EXPECT_EQ(ds->Fields(1).AsString(), "uno");
}

TEST_F(PgConnectionTest, ABatchGoesInChunksAndEveryRowKeepsItsKey) {
    // 2500 rows: more than one statement's chunk, and a row without a name now and then, which
    // sets other columns and starts a chunk of its own.
    conn_.Execute("CREATE TABLE [B] ([Id] Long, [Name] nvarchar(20))");
    TAdoTable t;
    t.SetConnection(&conn_);
    t.SetTableName("B");
    t.LockType = TLockType::ltBatchOptimistic;
    t.Open();
    const int rows = 2500;
    for (int i = 1; i <= rows; ++i) {
        t.Append();
        t.FieldByName("Id").SetAsInteger(i);
        // Rows 700, 1400 and 2100 stay without a name. The others hold a quote, which must survive
        // the way into the statement.
        if (i % 700 != 0) t.FieldByName("Name").SetAsString("n'" + std::to_string(i));
        t.Post();
    }
    t.UpdateBatch();
    // Each row is found again through the key its insert answered.
    t.First();
    // The steps add up from row 1 to rows 1, 700, 701, 2001 and 2500: the first, one without a
    // name, the one right after it, one further on and the last. A key given to the wrong row
    // would show as an edit under another id.
    for (int step : {0, 699, 1, 1300, 499}) {
        for (int k = 0; k < step; ++k) t.Next();
        const int id = t.FieldByName("Id").AsInteger();
        t.Edit();
        t.FieldByName("Name").SetAsString("edited " + std::to_string(id));
        t.Post();
    }
    t.Close();
    EXPECT_EQ(Scalar("SELECT Count(*) FROM [B]"), rows);
    EXPECT_EQ(Scalar("SELECT Count([Name]) FROM [B]"), rows - 3 + 1);  // three without a name, one edited
    std::string edited;
    for (auto ds = conn_.ExecuteQuery("SELECT [Id], [Name] FROM [B] WHERE [Name] LIKE 'edited%' ORDER BY [Id]");
         !ds->Eof(); ds->Next())
        edited += ds->Fields(0).AsString() + "=" + ds->Fields(1).AsString() + ";";
    EXPECT_EQ(edited, "1=edited 1;700=edited 700;701=edited 701;2001=edited 2001;2500=edited 2500;");
    // Row 2499 was not edited and keeps its name with the single quote.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM [B] WHERE [Name] = 'n''2499'"), 1);
}

TEST_F(PgConnectionTest, NonFiniteNumbersAreRefusedAtTheWrite) {
    conn_.Execute("CREATE TABLE [F] ([x] Double, [n] Long)");
    // PostgreSQL would store these values in a double column, so the refusal has to come from the
    // session.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_THROW(conn_.Session().InsertRow("F", {"x"}, {Variant(bad)}), EDatabaseError) << bad;
    // InsertRow answers the key of the new row, which UpdateRow needs to find it again.
    Variant key = conn_.Session().InsertRow("F", {"x"}, {Variant(1.5)});
    EXPECT_THROW(conn_.Session().UpdateRow("F", key, {"x"}, {Variant(std::nan(""))}), EDatabaseError);
    // One row with its first value: the refused inserts and the refused update left nothing
    // behind.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM [F]"), 1);
    EXPECT_EQ(Scalar("SELECT [x] FROM [F]"), 1.5);
}

TEST_F(PgConnectionTest, StatementsTransactionsAndErrors) {
    conn_.Execute("CREATE TABLE T ([a] Integer)");
    // Errors may hold entries from before; clearing them ties the check below to the next
    // statement.
    conn_.ClearErrors();
    EXPECT_THROW(conn_.Execute("INSERT INTO T VALUES (1); DROP TABLE T;"), EDatabaseError);
    ASSERT_FALSE(conn_.Errors().empty());
    EXPECT_EQ(conn_.Errors().back().Number, DB_E_ERRORSINCOMMAND);
    // A rejected statement inside a transaction leaves the transaction usable.
    conn_.BeginTrans();
    conn_.Execute("INSERT INTO T VALUES (1)");
    // By itself PostgreSQL gives up a transaction at its first error and refuses everything until
    // a rollback. The connection must prevent that, or the next INSERT and the commit would fail.
    EXPECT_THROW(conn_.Execute("INSERT INTO Missing VALUES (1)"), EDatabaseError);
    conn_.Execute("INSERT INTO T VALUES (2)");
    EXPECT_TRUE(conn_.InTransaction());
    conn_.CommitTrans();
    EXPECT_FALSE(conn_.InTransaction());
    // The two rows give 1 + 2. Had the first half of the refused text run, its row would make this
    // 4.
    EXPECT_DOUBLE_EQ(Scalar("SELECT Sum([a]) FROM T"), 3);
    EXPECT_EQ(conn_.Execute("UPDATE [T] SET [T].[a] = [a] * 10"), 2);
    EXPECT_EQ(conn_.Execute("DELETE FROM T WHERE [A] = 10"), 1);
}

TEST_F(PgConnectionTest, ServerProceduresAndWrongCredentials) {
    // TearDown knows only name_, so the test drops this second database itself.
    std::string other = name_ + "_x";
    server_.Execute("DROP DATABASE IF EXISTS [" + other + "]");
    // Attach creates a missing database and reports one that exists as the server does.
    EXPECT_EQ(server_.Execute("sp_attach_db @dbname = N'" + other + "',@filename1 = N'/x/a.mdf',@filename2 = N'/x/a.ldf'"), 0);
    server_.ClearErrors();
    EXPECT_THROW(server_.Execute("sp_attach_db @dbname = N'" + other + "'"), EDatabaseError);
    ASSERT_FALSE(server_.Errors().empty());
    EXPECT_EQ(server_.Errors().front().Number, DB_E_ERRORSINCOMMAND);
    // 42P04 is PostgreSQL's code for a database that already exists.
    EXPECT_EQ(server_.Errors().front().SQLState, "42P04");

    // Detach closes this program's connections to the database, so that it can be copied and dropped.
    TAdoConnection user;
    user.SetConnectionString(test::PgConnectionString(other));
    user.Open();
    EXPECT_NO_THROW(server_.Execute("sp_detach_db '" + other + "', 'true'"));
    // The connection was closed from the other side, so its next query must fail and not quietly
    // connect again.
    EXPECT_THROW(user.ExecuteQuery("SELECT 1"), EDatabaseError);
    user.Close();
    // PostgreSQL copies a database only while no other session is in it, so this succeeds only if
    // detach really closed them.
    EXPECT_NO_THROW(server_.Execute("CREATE DATABASE [" + other + "_c] TEMPLATE [" + other + "]"));
    server_.Execute("DROP DATABASE [" + other + "_c]");
    server_.Execute("DROP DATABASE [" + other + "]");
    // The database is gone by now, and detaching a missing one is an error.
    EXPECT_THROW(server_.Execute("sp_detach_db '" + other + "', 'true'"), EDatabaseError);
    // The database a connection is in cannot be detached through it.
    EXPECT_THROW(conn_.Execute("sp_detach_db '" + name_ + "', 'true'"), EDatabaseError);

    // The server-level database of the default settings.
    TAdoConnection master;
    master.SetConnectionString(test::PgConnectionString("master"));
    master.Open();
    // The name "master" leads to PostgreSQL's own default database.
    EXPECT_EQ(master.ExecuteQuery("SELECT current_database()")->Fields(0).AsString(), "postgres");

    auto drives = server_.ExecuteQuery("xp_fixeddrives");
    EXPECT_EQ(drives->FieldCount(), 2);
    // Drives and free space differ from machine to machine, so only the form is checked: a
    // one-letter name and a number that is not negative.
    for (; !drives->Eof(); drives->Next()) {
        EXPECT_EQ(drives->Fields(0).AsString().size(), 1u);
        EXPECT_GE(drives->Fields(1).AsInteger(), 0);
    }

    // A failed log-on names neither password nor connection string.
    TAdoConnection bad;
    bad.SetConnectionString("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=no_such_role;Password=S3cret!;"
                            "Initial Catalog=" + name_ + ";Data Source=" + test::PgServerSource() + ";OLE DB Services = -2");
    try {
        bad.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().find("S3cret"), std::string::npos) << e.Message();
    }
}

}  // namespace
}  // namespace sba
