/*
 * Checks how SQL in the Jet dialect becomes SQLite text. Translate takes one statement and returns
 * a plan whose Kind tells which fields count: Plain has a statement in Sql, SelectInto has a query
 * in Sql and its target in Table, and TextImport has a table and the file to load into it.
 * Unusable input raises EDatabaseError. The later tests cover the mapping of column types, from
 * Jet name to SQLite name to field kind, and the helpers that quote names and strings.
 */
#include "JetDialect.h"

#include <gtest/gtest.h>

#include "DbTypes.h"

namespace sba {
namespace {

using TKind = TDbStatementPlan::TKind;

// Input and expected output are compared as whole strings, so spacing and letter case count as
// well.
struct TJetCase {
    const char* input;
    const char* sqlite;
};

// The texts the engine writes for file databases and the SQLite text each becomes.
const TJetCase kJetCases[] = {
    {"select Distinct [Table Name] from MetaData where [Main Fact Table Flag] = 'yes';",
     "select Distinct \"Table Name\" from MetaData where \"Main Fact Table Flag\" = 'yes'"},
    {"SELECT [Event Name] FROM [Event_map] WHERE [Event ID] = 12;",
     "SELECT \"Event Name\" FROM \"Event_map\" WHERE \"Event ID\" = 12"},
    {"SELECT [a]]b] FROM [T]", "SELECT \"a]b\" FROM \"T\""},
    {"SELECT [x] FROM [T] WHERE [n] = 'it''s; not the end'", "SELECT \"x\" FROM \"T\" WHERE \"n\" = 'it''s; not the end'"},
    {"SELECT TOP 5 [a] FROM [T] order by [a];", "SELECT \"a\" FROM \"T\" order by \"a\" LIMIT 5"},
    {"SELECT TOP 0 [a] FROM [T]", "SELECT \"a\" FROM \"T\" LIMIT 0"},
    {"SELECT DISTINCT TOP 3 [a] FROM [T]", "SELECT DISTINCT \"a\" FROM \"T\" LIMIT 3"},
    {"SELECT [a] FROM [T] WHERE [b] IN (SELECT TOP 2 [b] FROM [U] ORDER BY [b])",
     "SELECT \"a\" FROM \"T\" WHERE \"b\" IN (SELECT \"b\" FROM \"U\" ORDER BY \"b\" LIMIT 2)"},
    {"SELECT Count(*)/5/2 as [CountGAll] FROM [T]", "SELECT Count(*)*1.0/5*1.0/2 as \"CountGAll\" FROM \"T\""},
    {"SELECT sum(([Value])*([Count]))/sum([Count]) as [AvgAll] From Event_meter",
     "SELECT sum((\"Value\")*(\"Count\"))*1.0/sum(\"Count\") as \"AvgAll\" From Event_meter"},
    {"SELECT ((( int( ([End Time]-0)/5))*5) + 0) as [Granu] From Event_meter",
     "SELECT ((( int( (\"End Time\"-0)*1.0/5))*5) + 0) as \"Granu\" From Event_meter"},
    {"Create Table [T] (  [a] Text (50), [b] Integer);", "Create Table \"T\" (  \"a\" VARCHAR(50), \"b\" INTEGER)"},
    {"CREATE TABLE MastersMap ([m_index] Integer,[m_part] Integer,[m_recordcount] Integer,[m_table] Text,[m_sql] Text);",
     "CREATE TABLE MastersMap (\"m_index\" INTEGER,\"m_part\" INTEGER,\"m_recordcount\" INTEGER,\"m_table\" VARCHAR(255),\"m_sql\" VARCHAR(255))"},
    {"CREATE TABLE [D] ([Describe ID] Long, [DescText] Memo, [f] Float, [g] Double, [h] Byte, [i] DateTime, [j] Bit, [k] Counter)",
     "CREATE TABLE \"D\" (\"Describe ID\" INTEGER, \"DescText\" TEXT, \"f\" DOUBLE, \"g\" DOUBLE, \"h\" TINYINT, \"i\" DATETIME, \"j\" BOOLEAN, \"k\" INTEGER PRIMARY KEY AUTOINCREMENT)"},
    {"CREATE TABLE [N] ([FVal1]float not null Default 0, [s] smallint, [c] char(50) NULL)",
     "CREATE TABLE \"N\" (\"FVal1\"DOUBLE not null Default 0, \"s\" SMALLINT, \"c\" VARCHAR(50) NULL)"},
    {"ALTER TABLE [Event_map] ADD COLUMN [Describe ID] Long;", "ALTER TABLE \"Event_map\" ADD COLUMN \"Describe ID\" INTEGER"},
    {"ALTER TABLE [Host] ADD [Host Location] Text(50)", "ALTER TABLE \"Host\" ADD COLUMN \"Host Location\" VARCHAR(50)"},
    {"UPDATE [G],[Event_map] SET [G].[Describe ID] = [Event_map].[Describe ID] Where [G].[Father ID] = [Event_map].[Event ID];",
     "UPDATE \"G\" SET \"Describe ID\" = \"Event_map\".\"Describe ID\" FROM \"Event_map\" Where \"G\".\"Father ID\" = \"Event_map\".\"Event ID\""},
    {"UPDATE [T] SET [a] = 1, [T].[b] = [c]/2", "UPDATE \"T\" SET \"a\" = 1, \"b\" = \"c\"*1.0/2"},
    {"DELETE FROM Event_meter WHERE [Result ID] =3;", "DELETE FROM Event_meter WHERE \"Result ID\" =3"},
    {"DROP INDEX [File ID] on [Error_meter];", "DROP INDEX \"File ID\""},
    {"UPDATE VuserEvent_meter, AllIds SET VuserEvent_meter.[Script ID] = [AllIds].[Script ID] WHERE (VuserEvent_meter.[Group ID]=[AllIds].[Group ID])",
     "UPDATE VuserEvent_meter SET \"Script ID\" = \"AllIds\".\"Script ID\" FROM AllIds WHERE (VuserEvent_meter.\"Group ID\"=\"AllIds\".\"Group ID\")"},
    {"Select T1.[Event ID] as 'transid' from [Event_map] T1", "Select T1.\"Event ID\" as 'transid' from \"Event_map\" T1"},
    {"SELECT [x] FROM [T] WHERE [v] >= 1E-5 and [w] <> 'a/b'", "SELECT \"x\" FROM \"T\" WHERE \"v\" >= 1E-5 and \"w\" <> 'a/b'"},
};

TEST(JetDialect, TranslatesTheEngineTexts) {
    TJetSqliteDialect d;
    // TOP n becomes a LIMIT at the end of its own SELECT, which for a subquery is inside the
    // parentheses. Each division gets *1.0 before the slash, because SQLite divides integers to an
    // integer: 7/2 would give 3, while 7*1.0/2 gives 3.5. So Count(*)/5/2 becomes
    // Count(*)*1.0/5*1.0/2.
    for (const auto& c : kJetCases) {
        // An UPDATE over two tables keeps the first as its target and moves the second to a FROM
        // clause. Columns on the left of SET lose their table name, which SQLite does not accept
        // there.
        TDbStatementPlan p = d.Translate(c.input);
        EXPECT_EQ(p.Kind, TKind::Plain) << c.input;
        // Quoted text is left alone: the slash in 'a/b' gets no *1.0, and the semicolon in 'it''s;
        // not the end' does not end the statement.
        EXPECT_EQ(p.Sql, c.sqlite) << c.input;
    }
}

// The INTO clause is cut out of the statement and its name freed of brackets. What remains in Sql
// is an ordinary query, and Table says where its rows go.
TEST(JetDialect, SelectIntoNamesItsTarget) {
    TJetSqliteDialect d;
    TDbStatementPlan p = d.Translate("SELECT Count(*)/2 as [x] INTO [T1T] From S;");
    EXPECT_EQ(p.Kind, TKind::SelectInto);
    EXPECT_EQ(p.Table, "T1T");
    // The blanks on both sides of the INTO clause stay, hence the two before From.
    EXPECT_EQ(p.Sql, "SELECT Count(*)*1.0/2 as \"x\"  From S");

    p = d.Translate("SELECT TOP 10 [a], 'Login' As EventName  INTO [G 1] From Event_map where ([b] = 1) group by [a] order by [a];");
    EXPECT_EQ(p.Kind, TKind::SelectInto);
    EXPECT_EQ(p.Table, "G 1");
    // Two blanks stood before INTO and one after its name, so three remain. The limit goes behind
    // ORDER BY, the only place SQLite takes it.
    EXPECT_EQ(p.Sql, "SELECT \"a\", 'Login' As EventName   From Event_map where (\"b\" = 1) group by \"a\" order by \"a\" LIMIT 10");

    p = d.Translate("SELECT * INTO [Copy]]1] from [Src];");
    // A doubled closing bracket stands for one, so [Copy]]1] names Copy]1.
    EXPECT_EQ(p.Table, "Copy]1");
    EXPECT_EQ(p.Sql, "SELECT *  from \"Src\"");

    // INSERT INTO ... SELECT is no SELECT ... INTO.
    p = d.Translate("INSERT INTO [G] ([a]) SELECT [a] From T");
    EXPECT_EQ(p.Kind, TKind::Plain);
}

// The folder is taken from the Database part of the bracketed source and the file name from what
// follows the dot.
TEST(JetDialect, TextImportForms) {
    TJetSqliteDialect d;
    struct {
        const char* input;
        const char* table;
        const char* file;
    } cases[] = {
        {"INSERT INTO [Event_map] SELECT * FROM [Text; Database=/tmp/x/].Temp12.txt", "Event_map", "/tmp/x/Temp12.txt"},
        {"Insert into Event_meter select * FROM [Text; database=/data/run].ev_1.txt;", "Event_meter", "/data/run/ev_1.txt"},
        {"insert into [My]]T] select * from [TEXT;Database=/a b/].[f.txt]", "My]T", "/a b/f.txt"},
        // Loader files start with a unique number.
        {"Insert into Event_meter select * FROM [Text; database=/t/].1234Event_meter.txt;", "Event_meter",
         "/t/1234Event_meter.txt"},
    };
    for (const auto& c : cases) {
        TDbStatementPlan p = d.Translate(c.input);
        EXPECT_EQ(p.Kind, TKind::TextImport) << c.input;
        EXPECT_EQ(p.Table, c.table) << c.input;
        // A slash is added only where the folder lacks one: /data/run and ev_1.txt give
        // /data/run/ev_1.txt, while /tmp/x/ is used as it stands. Brackets around the file name
        // and a closing semicolon are dropped.
        EXPECT_EQ(p.File, c.file) << c.input;
    }
}

TEST(JetDialect, OneStatementPerExecute) {
    TJetSqliteDialect d;
    // Anything but blanks after the first semicolon counts as a second statement, even a lone
    // dash. A text without a statement and an unclosed quote or bracket are refused in the same
    // way.
    const char* refused[] = {"DELETE FROM [T]; DROP TABLE [U];", "SELECT 1;SELECT 2", "SELECT 1; -", "", "   ;",
                             "SELECT 'unterminated", "SELECT [open"};
    for (const char* text : refused) {
        try {
            d.Translate(text);
            // ADD_FAILURE lets the loop go on to the other texts, where FAIL would leave the test.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Number(), DB_E_ERRORSINCOMMAND) << text;
        }
    }
    // One closing semicolon with blanks or line ends after it is still a single statement.
    EXPECT_NO_THROW(d.Translate("DROP TABLE [T];  \r\n"));
    EXPECT_NO_THROW(d.Translate("SELECT ';' FROM [T]"));
}

TEST(JetDialect, ColumnTypesAndKinds) {
    struct {
        const char* jet;
        // A size of -1 means that none was declared; Text then gets 255.
        int size;
        const char* sqlite;
        TFieldType kind;
        // Only the text columns with a length report a size; the others, Memo among them, give 0.
        int kindSize;
    } cases[] = {
        {"Text", 50, "VARCHAR(50)", TFieldType::ftWideString, 50},
        {"Text", -1, "VARCHAR(255)", TFieldType::ftWideString, 255},
        {"Memo", -1, "TEXT", TFieldType::ftMemo, 0},
        {"Integer", -1, "INTEGER", TFieldType::ftInteger, 0},
        {"Long", -1, "INTEGER", TFieldType::ftInteger, 0},
        {"smallint", -1, "SMALLINT", TFieldType::ftSmallint, 0},
        {"Byte", -1, "TINYINT", TFieldType::ftWord, 0},
        {"Float", -1, "DOUBLE", TFieldType::ftFloat, 0},
        {"Double", -1, "DOUBLE", TFieldType::ftFloat, 0},
        {"DateTime", -1, "DATETIME", TFieldType::ftDateTime, 0},
        {"Bit", -1, "BOOLEAN", TFieldType::ftBoolean, 0},
    };
    for (const auto& c : cases) {
        std::string t = JetTypeToSqlite(c.jet, c.size);
        EXPECT_EQ(t, c.sqlite) << c.jet;
        TFieldType kind;
        int size;
        // The declared SQLite name is all there is to tell the kind from, so both functions must
        // agree on the names. Byte, for example, becomes TINYINT and is read back as ftWord.
        FieldKindOfDeclaredType(t, kind, size);
        EXPECT_EQ(kind, c.kind) << c.jet;
        EXPECT_EQ(size, c.kindSize) << c.jet;
    }
    EXPECT_EQ(JetTypeToSqlite("nvarchar", 80), "VARCHAR(80)");
    // An unknown type passes through with its spelling unchanged.
    EXPECT_EQ(JetTypeToSqlite("Whatever", -1), "Whatever");
}

TEST(DbQuoting, NamesAndStrings) {
    EXPECT_EQ(QuoteName("Event_map"), "[Event_map]");
    // Only closing brackets are doubled. The name a]b] has two, which become four, and the fifth
    // one closes the quoted name.
    EXPECT_EQ(QuoteName("a]b]"), "[a]]b]]]");
    EXPECT_EQ(QuoteSqlString("it's"), "'it''s'");
    EXPECT_EQ(QuoteSqlString(""), "''");
    EXPECT_TRUE(IsPlainDbName("Run_01"));
    EXPECT_FALSE(IsPlainDbName("run.sba"));
    // Blanks, dots, quotes and the empty name are all refused, so a name that passes can stand in
    // a statement without brackets.
    EXPECT_FALSE(IsPlainDbName("a b"));
    EXPECT_FALSE(IsPlainDbName(""));
    EXPECT_FALSE(IsPlainDbName("x'];--"));
}

}  // namespace
}  // namespace sba
