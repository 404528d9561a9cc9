/*
 * Checks how SQL Server style text becomes PostgreSQL text, with no server involved: a test hands
 * one string to Translate and compares the returned TDbStatementPlan. The plan's Kind decides
 * which other fields count. Plain statements carry their text in Sql, SELECT INTO also puts its
 * target in Table, a bulk insert fills the file and terminator fields, and the attach and detach
 * procedures put the database name in Table. Text that can't become one plan has to end in
 * EDatabaseError. The last test calls the helper functions for types, names and terminators
 * directly.
 */
#include "TsqlDialect.h"

#include <gtest/gtest.h>

#include "DbTypes.h"

namespace sba {
namespace {

using TKind = TDbStatementPlan::TKind;

// One translation pair, compared byte for byte, so blanks and the case of untouched words count
// too. Bracketed names come out quoted and in lower case, while a bare Event_meter stays as
// written; both styles still meet the same table because PostgreSQL folds unquoted names to lower
// case.
struct TTsqlCase {
    const char* input;
    const char* pg;
};

// The texts the engine writes for server databases and the PostgreSQL text each becomes.
const TTsqlCase kTsqlCases[] = {
    {"select Distinct [Table Name] from MetaData where [Main Fact Table Flag] = 'yes';",
     "select Distinct \"table name\" from MetaData where \"main fact table flag\" = 'yes'"},
    {"SELECT [Event Name] FROM [Event_map] WHERE [Event ID] = 12 or [Event Id] = 13;",
     "SELECT \"event name\" FROM \"event_map\" WHERE \"event id\" = 12 or \"event id\" = 13"},
    {"SELECT [a\"b]]c] FROM \"T x\"", "SELECT \"a\"\"b]c\" FROM \"t x\""},
    {"SELECT [x] FROM [T] WHERE [n] = N'it''s; C:\\dir\\'", "SELECT \"x\" FROM \"t\" WHERE \"n\" = 'it''s; C:\\dir\\'"},
    {"SELECT TOP 5 [a] FROM [T] order by [a];", "SELECT \"a\" FROM \"t\" order by \"a\" LIMIT 5"},
    {"SELECT DISTINCT TOP 3 [a] FROM [T]", "SELECT DISTINCT \"a\" FROM \"t\" LIMIT 3"},
    {"SELECT LOG([Value]), Std([Value]), StDev([v]), sqrt([v]), SIGN([v]) FROM [T]",
     "SELECT ln(\"value\"), stddev_samp(\"value\"), stddev_samp(\"v\"), sqrt(\"v\"), SIGN(\"v\") FROM \"t\""},
    {"SELECT Round([v],0), Round(Sum([a])/2, 3), Round([v]) FROM [T]",
     "SELECT round(CAST((\"v\") AS numeric),0)::float8, round(CAST((Sum(\"a\")/2) AS numeric), 3)::float8, "
     "Round(\"v\") FROM \"t\""},
    {"SELECT ((( FLOOR( ([End Time]-0)/5))*5) + 0) as [Granu] From Event_meter",
     "SELECT ((( FLOOR( (\"end time\"-0)/5))*5) + 0) as \"granu\" From Event_meter"},
    {"SELECT CAST( COUNT(*) AS FLOAT)/5/2 as [CountGAll] FROM [T]",
     "SELECT CAST( COUNT(*) AS FLOAT)/5/2 as \"countgall\" FROM \"t\""},
    {"SELECT ISNULL([a], 0), LEN([b]), [T].[LOG] FROM [T]",
     "SELECT coalesce(\"a\", 0), length(\"b\"), \"t\".\"log\" FROM \"t\""},
    {"Create Table [G] (  [a] nvarchar(180), [b] Integer, [c] Float, [d] nvarchar(120));",
     "Create Table \"g\" (  \"a\" varchar(180), \"b\" integer, \"c\" double precision, \"d\" varchar(120))"},
    {"CREATE TABLE [D] ([Describe ID] Long, [DescText] Memo, [n] Text (50), [t] Text, [h] Byte, [j] Bit)",
     "CREATE TABLE \"d\" (\"describe id\" integer, \"desctext\" text, \"n\" varchar(50), \"t\" varchar(255), "
     "\"h\" smallint, \"j\" boolean)"},
    {"ALTER TABLE [Host] ADD [Host Location] Text(50)", "ALTER TABLE \"host\" ADD COLUMN \"host location\" varchar(50)"},
    {"UPDATE [G] SET [G].[Describe ID] = (SELECT [Describe ID] from Event_map Where [G].[Father ID] = "
     "[Event_map].[Event ID]);",
     "UPDATE \"g\" SET \"describe id\" = (SELECT \"describe id\" from Event_map Where \"g\".\"father id\" = "
     "\"event_map\".\"event id\")"},
    {"ALTER TABLE [Breakdown_meter] ADD [HTTPStatus] smallint, [ReatryCount] smallint, [ServerIP] int;",
     "ALTER TABLE \"breakdown_meter\" ADD COLUMN \"httpstatus\" smallint, ADD COLUMN \"reatrycount\" smallint, ADD COLUMN \"serverip\" int"},
    {"ALTER TABLE [VuserEvent_meter] ADD [Script ID] smallint not null default -1;",
     "ALTER TABLE \"vuserevent_meter\" ADD COLUMN \"script id\" smallint not null default -1"},
    {"ALTER TABLE Error_meter ADD [Value] float default 1", "ALTER TABLE Error_meter ADD COLUMN \"value\" double precision default 1"},
    {"CREATE TABLE RTSInfo ([RTS ID] smallint not null, [Result ID] tinyint not null, [File Name] char(50), [DescText] Text)",
     "CREATE TABLE RTSInfo (\"rts id\" smallint not null, \"result id\" smallint not null, \"file name\" varchar(50), \"desctext\" varchar(255))"},
    {"UPDATE VuserEvent_meter SET VuserEvent_meter.[Script ID] = [AllIds].[Script ID] FROM [AllIds] WHERE (VuserEvent_meter.[Host ID]=[AllIds].[Host ID]);",
     "UPDATE VuserEvent_meter SET \"script id\" = \"allids\".\"script id\" FROM \"allids\" WHERE (VuserEvent_meter.\"host id\"=\"allids\".\"host id\")"},
    {"Select T1.[Event ID] as 'transid' from [Event_map] T1", "Select T1.\"event id\" as \"transid\" from \"event_map\" T1"},
    {"DROP DATABASE [Sess_01DB]", "DROP DATABASE \"sess_01db\""},
    {"CREATE DATABASE [NewDB] TEMPLATE [OldDB]", "CREATE DATABASE \"newdb\" TEMPLATE \"olddb\""},
};

TEST(TsqlDialect, TranslatesTheEngineTexts) {
    TTsqlPgDialect d;
    // One dialect object serves every row, so anything a translation left behind in it could show
    // up in the next one.
    for (const auto& c : kTsqlCases) {
        TDbStatementPlan p = d.Translate(c.input);
        // Even CREATE DATABASE and DROP DATABASE stay Plain; only the forms in the tests below get
        // a kind of their own.
        EXPECT_EQ(p.Kind, TKind::Plain) << c.input;
        EXPECT_EQ(p.Sql, c.pg) << c.input;
    }
    EXPECT_TRUE(d.Translate("SELECT 1").ReturnsRows);
    EXPECT_FALSE(d.Translate("DELETE FROM [T]").ReturnsRows);
}

TEST(TsqlDialect, SelectIntoNamesItsFoldedTarget) {
    TTsqlPgDialect d;
    // TOP 2 has to end up behind the group by clause as LIMIT 2, since PostgreSQL takes the limit
    // at the end of the statement.
    TDbStatementPlan p = d.Translate("SELECT TOP 2 CAST( COUNT(*) AS FLOAT)/2 as [x] INTO [T1T] From S group by [a];");
    EXPECT_EQ(p.Kind, TKind::SelectInto);
    // The target is the bare folded name without quotes, unlike the names inside Sql.
    EXPECT_EQ(p.Table, "t1t");
    // The two blanks before From are those that stood on either side of the removed INTO clause.
    EXPECT_EQ(p.Sql, "SELECT CAST( COUNT(*) AS FLOAT)/2 as \"x\"  From S group by \"a\" LIMIT 2");
}

TEST(TsqlDialect, BulkInsertForms) {
    TTsqlPgDialect d;
    // Expected plan fields for each form. In the inputs a terminator such as '\\n' reaches the
    // dialect as a backslash and an n, and the plan must hold the single newline character. The
    // second case swaps the options and doubles a bracket and a quote; the third has no WITH,
    // which gives tab and newline as defaults.
    struct {
        const char* input;
        const char* table;
        const char* file;
        const char* field;
        const char* row;
    } cases[] = {
        {"BULK INSERT Sess1DB.dbo.[Event_meter] FROM '/srv/db/ev_1.txt' WITH (FIELDTERMINATOR =',',ROWTERMINATOR = '\\n')",
         "event_meter", "/srv/db/ev_1.txt", ",", "\n"},
        {"bulk insert [My]]T] from 'C:\\data\\it''s.txt' with (ROWTERMINATOR='|\\r\\n', FIELDTERMINATOR = '\\t');",
         "my]t", "C:\\data\\it's.txt", "\t", "|\r\n"},
        {"BULK INSERT T FROM '/x.txt'", "t", "/x.txt", "\t", "\n"},
    };
    for (const auto& c : cases) {
        TDbStatementPlan p = d.Translate(c.input);
        EXPECT_EQ(p.Kind, TKind::BulkCopy) << c.input;
        EXPECT_EQ(p.Table, c.table) << c.input;
        EXPECT_EQ(p.File, c.file) << c.input;
        EXPECT_EQ(p.FieldTerminator, c.field) << c.input;
        EXPECT_EQ(p.RowTerminator, c.row) << c.input;
    }
    // The first part of a three-part name is the database, folded like the table; a one-part name
    // leaves Database empty. These checks pick cases by index, so they depend on the order of the
    // array.
    EXPECT_EQ(d.Translate(cases[0].input).Database, "sess1db");
    EXPECT_EQ(d.Translate(cases[1].input).Database, "");
    // In order: no table name, a file name without quotes, an option other than the two
    // terminators, a four-part name, an empty terminator, and options without a comma between
    // them. Passing over FIRSTROW = 2 silently would load a row the statement meant to skip.
    const char* refused[] = {"BULK INSERT FROM 'x'", "BULK INSERT T FROM x", "BULK INSERT T FROM 'x' WITH (FIRSTROW = 2)", "BULK INSERT a.b.c.d FROM 'x'",
                             "BULK INSERT T FROM 'x' WITH (FIELDTERMINATOR = '')",
                             "BULK INSERT T FROM 'x' WITH (FIELDTERMINATOR = ',' ROWTERMINATOR = ';')"};
    for (const char* text : refused) EXPECT_THROW(d.Translate(text), EDatabaseError) << text;
}

TEST(TsqlDialect, ServerProcedures) {
    TTsqlPgDialect d;
    // Named arguments, without EXEC in front: @dbname supplies Table, and the call below shows the
    // same result from a positional argument.
    TDbStatementPlan p = d.Translate(
        "sp_attach_db @dbname = N'Sess_01DB',@filename1 = N'C:\\db\\Sess_01DB.mdf',@filename2 = N'C:\\db\\Sess_01DB.ldf'");
    EXPECT_EQ(p.Kind, TKind::AttachDatabase);
    EXPECT_EQ(p.Table, "sess_01db");
    p = d.Translate("EXEC sp_detach_db 'Sess_01DB', 'true'");
    EXPECT_EQ(p.Kind, TKind::DetachDatabase);
    EXPECT_EQ(p.Table, "sess_01db");
    p = d.Translate("xp_fixeddrives");
    EXPECT_EQ(p.Kind, TKind::FixedDrives);
    EXPECT_TRUE(p.ReturnsRows);
    // Argument counts are strict both ways: a detach needs its name, and xp_fixeddrives takes
    // nothing.
    EXPECT_THROW(d.Translate("sp_detach_db"), EDatabaseError);
    EXPECT_THROW(d.Translate("xp_fixeddrives 'C'"), EDatabaseError);
}

TEST(TsqlDialect, OneStatementPerExecute) {
    TTsqlPgDialect d;
    // A closing semicolon is fine in the tests above, but text after it is refused, also behind a
    // procedure call. Empty text and an unclosed quote or bracket are refused with the same
    // number.
    const char* refused[] = {"DELETE FROM [T]; DROP TABLE [U];", "SELECT 1;SELECT 2", "", "SELECT 'open", "SELECT [open",
                             "sp_detach_db 'a'; DROP DATABASE b"};
    for (const char* text : refused) {
        // EXPECT_THROW would check only the exception's type; the catch is needed to read its
        // number.
        try {
            d.Translate(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Number(), DB_E_ERRORSINCOMMAND) << text;
        }
    }
}

TEST(TsqlDialect, TypesNamesAndTerminators) {
    // A length of -1 means none was given. Type names match in any case, and an unknown one comes
    // back unchanged, capitals included.
    EXPECT_EQ(TsqlTypeToPg("nvarchar", 80), "varchar(80)");
    EXPECT_EQ(TsqlTypeToPg("Float", -1), "double precision");
    EXPECT_EQ(TsqlTypeToPg("Whatever", -1), "Whatever");
    EXPECT_EQ(PgQuotedName("Event ID"), "\"event id\"");
    EXPECT_EQ(PgQuotedName("a\"B"), "\"a\"\"b\"");
    EXPECT_EQ(DecodeTerminator("\\n"), "\n");
    // The input reads \t|\\x\q: the first pair becomes a tab, the doubled backslash a single one,
    // and the unknown pair \q keeps both its characters.
    EXPECT_EQ(DecodeTerminator("\\t|\\\\x\\q"), "\t|\\x\\q");
    EXPECT_EQ(DecodeTerminator(","), ",");
}

}  // namespace
}  // namespace sba
