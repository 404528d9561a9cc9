/*
 * Checks that a schema script is cut into separate statements and that running one is all or
 * nothing. The first test feeds the splitter plain text and needs no database. The second runs a
 * good script and then a failing one on the same connection, and looks at what is left.
 */
#include "SchemaScript.h"

#include <gtest/gtest.h>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "TestSupport.h"

namespace sba {
namespace {

TEST(SchemaScript, SplitsAtSemicolonsThatEndALine) {
    std::string text =
        "-- comment line; not a statement;\r\n"
        "CREATE TABLE [A] ([x] Integer);\r\n"
        "\n"
        "INSERT INTO [A] ([x])\n"
        "  VALUES (1);  \n"
        "   -- indented comment\n"
        "INSERT INTO [B] VALUES ('a;b', 'c');\n"
        "INSERT INTO [C] VALUES (2)";
    auto s = SplitSchemaStatements(text);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], "CREATE TABLE [A] ([x] Integer);");
    EXPECT_EQ(s[1], "INSERT INTO [A] ([x])\n  VALUES (1);");
    // The semicolon inside 'a;b' does not end its line, so it splits nothing.
    EXPECT_EQ(s[2], "INSERT INTO [B] VALUES ('a;b', 'c');");
    EXPECT_EQ(s[3], "INSERT INTO [C] VALUES (2)");
}

TEST(SchemaScript, RunsInOneTransactionAndNamesTheFailingStatement) {
    test::TempDir dir;
    CreateSqliteDatabaseFile(dir.file("t.mdb"));
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file("t.mdb"));
    c.Open();
    RunSchemaScript(c, "CREATE TABLE [MetaData] ([Table Name] Text (50), [Field Number] Long);\n"
                       "INSERT INTO [MetaData] ([Table Name], [Field Number]) VALUES ('Event_meter', 0);\n");
    EXPECT_EQ(c.ExecuteQuery("SELECT Count(*) FROM [MetaData]")->Fields(0).AsInteger(), 1);
    try {
        RunSchemaScript(c, "CREATE TABLE [X] ([a] Integer);\nINSERT INTO [Nope] VALUES (1);\n");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("INSERT INTO [Nope] VALUES (1);"), std::string::npos);
    }
    // The failing script had already created [X] when its second statement failed. Finding only
    // [MetaData] shows that the creation was rolled back too.
    auto tables = c.GetTableNames();
    EXPECT_EQ(tables, std::vector<std::string>{"MetaData"});
    EXPECT_FALSE(c.InTransaction());
}

}  // namespace
}  // namespace sba
