/*
 * Runs the loader's metadata module against a real copy of the empty analysis database and checks
 * the catalogue answers, the rows that reach the tables and the SQL errors that are collected. The
 * fixture opens the copy through a database module and connects the loader module to it; the tests
 * then call the loader and prepare or inspect rows with plain SQL on the same database. Failures
 * show in two places, the module's own error list and a dialog counter fed by a hook, so many
 * tests finish by looking at the list. The cells given to the insert and read calls carry a
 * declared kind and a size, and these decide how each text is stored, cut or read.
 */
#include "SbaLoaderMetadataDataModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Dialogs.h"
#include "SbaDatabaseDataModule.h"
#include "JetText.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A copy of the empty analysis database with a loader module connected to it. SQL error dialogs
// are counted, not shown.
class LoaderModule : public ::testing::Test {
protected:
    // The file has to be in place before Connect opens it, and the loader module is handed a
    // database module that is already connected. When an ASSERT fails here the test body is
    // skipped but TearDown still runs, possibly with md_ still null, which reset accepts.
    void SetUp() override {
        const std::string templ = test::BinaryDir() + "/data/loader.mdb";
        ASSERT_TRUE(std::filesystem::exists(templ)) << templ;
        path_ = dir_.file("run.mdb");
        std::filesystem::copy_file(templ, path_);
        DBConfigRec config;
        config.DBPath = path_;
        // Type 0 goes with DBPath, a database file. Server sessions use type 2 with a server and a
        // database name instead.
        config.DBType = 0;
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        ASSERT_TRUE(db_->Connect(false));
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(db_.get());
    }
    // Frees the loader module while the dialog hook is still installed. Members are destroyed in
    // reverse order, so without this line answers_ would be gone before md_.
    void TearDown() override { md_.reset(); }

    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }
    // Reads through the module under test, not the bare connection. The result is indexed by row
    // and then by column, so rows[0][1] is the second selected column of the first row.
    TMatrix Rows(const std::string& sql) {
        TMatrix rows;
        md_->QueryToArray(sql, rows);
        return rows;
    }

    // Declared first and therefore destroyed last: the folder holds run.mdb, which db_ keeps open
    // until it is freed itself.
    test::TempDir dir_;
    std::string path_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
    // Has to stand before answers_, whose callback increments it.
    int dialogs_ = 0;
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        // Only the SQL error form is counted. Other requests get mrOk as well, so no test waits
        // for a user.
        if (r.Kind == TDialogKind::ModalForm && r.FormClass == "TSQLErrorForm") ++dialogs_;
        return mrOk;
    }};
};

TEST_F(LoaderModule, FieldTypesFollowTheCatalogue) {
    // The same struct serves all three calls, which also shows that a table without catalogue rows
    // sets Count back to 0 instead of leaving the previous table's count. Types are in field
    // number order, so index 2 is the third field: a float in Event_meter, a text in Event_map.
    TSba_FieldTypes types;
    md_->GetFieldTypes("Event_meter", types);
    ASSERT_EQ(types.Count, 17);
    EXPECT_EQ(types.Types[0], CellKindInteger);
    EXPECT_EQ(types.Types[2], CellKindFloat);
    md_->GetFieldTypes("Event_map", types);
    EXPECT_EQ(types.Types[2], CellKindText);
    md_->GetFieldTypes("NoSuchTable", types);
    EXPECT_EQ(types.Count, 0);
}

TEST_F(LoaderModule, KeyFieldsAndJoins) {
    // The starting values differ from the expected ones, -5 against 0 and 0 against -1, so an
    // argument that the call leaves alone is noticed.
    int32_t id = -5, count = 0, shortName = 0;
    std::vector<int32_t> index(51, -1);
    TStringList joins;
    md_->GetKeyFields("Event_map", id, index, count, shortName, joins);
    EXPECT_EQ(id, 0);
    EXPECT_GE(count, 1);
    EXPECT_EQ(shortName, -1);

    // The two vectors run in parallel. The caller sizes them and the call fills them from the
    // front, so Event_map at index 0 belongs with the number 1.
    std::vector<std::string> names(101);
    std::vector<int32_t> numbers(101);
    const int32_t n = md_->GetJoinTables("Event_meter", names, numbers);
    ASSERT_GT(n, 0);
    EXPECT_EQ(names[0], "Event_map");
    EXPECT_EQ(numbers[0], 1);
    // The relation has a direction: the fact table is the first argument and the joined map table
    // the second, so the swapped pair is false.
    EXPECT_TRUE(md_->IsJoinTableOf("Event_meter", "Event_map"));
    EXPECT_FALSE(md_->IsJoinTableOf("Event_map", "Event_meter"));
    // Room for fewer names than rows: the count is still the row count.
    std::vector<std::string> one(1);
    std::vector<int32_t> oneNumber(1);
    EXPECT_EQ(md_->GetJoinTables("Event_meter", one, oneNumber), n);

    std::vector<std::string> mains(31), secondaries(101);
    // The 13 comes from the catalogue rows of the shipped template and has to follow when a main
    // fact table is added there.
    EXPECT_EQ(md_->GetMainFactTables(mains), 13);
    EXPECT_GT(md_->GetSecondaryTables(secondaries), 0);

    TStringList fields;
    fields.Add("Event ID");
    TStringList tables;
    EXPECT_TRUE(md_->GetJoinTablesOfFields(fields, tables));
    EXPECT_GE(tables.IndexOf("Event_map"), 0);

    TSba_FieldNumbers other, named;
    // Event ID is listed in fields, so its number goes to named. It is the same 1 that
    // GetJoinTables gave for Event_map.
    md_->GetJoinFieldNumbers("Event_meter", fields, other, named);
    ASSERT_EQ(named.Count, 1);
    EXPECT_EQ(named.Numbers[0], 1);
    // Count is kept apart from the vector, so the two are checked against each other.
    EXPECT_EQ(other.Count, static_cast<int32_t>(other.Numbers.size()));
    EXPECT_TRUE(md_->GetSqlErrors().Count() == 0) << md_->GetSqlErrors().Text();
}

TEST_F(LoaderModule, ResultIds) {
    // Zero stands for no result in both lookups: the highest id of an empty table and the id of an
    // unknown name.
    EXPECT_EQ(md_->GetMaxResultId(), 0);
    EXPECT_EQ(md_->GetResultId("absent"), 0);
    Exec("INSERT INTO [Result] ([Result ID], [Result Name]) VALUES (4, 'it''s')");
    Exec("INSERT INTO [Result] ([Result ID], [Result Name]) VALUES (9, 'b')");
    // The quote is doubled in the INSERT above but passed plainly here, so the module has to do
    // the quoting for its own statement.
    EXPECT_EQ(md_->GetResultId("it's"), 4);
    EXPECT_EQ(md_->GetMaxResultId(), 9);
}

TEST_F(LoaderModule, FailingStatementsAreCollectedWithTheProviderError) {
    TSba_FieldTypes types;
    // With the catalogue table gone, the queries below fail at the provider and not in the
    // module's own checks.
    Exec("DROP TABLE [MetaData]");
    md_->GetFieldTypes("Event_meter", types);
    EXPECT_EQ(dialogs_, 1);
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1);
    const std::string& e = md_->GetSqlErrors()[0];
    // A search that starts backwards from position 0 can only match there, so this compares the
    // beginning of the text. What the provider adds after the statement is left open.
    EXPECT_EQ(e.rfind("SQL Error: SELECT DISTINCT [Field Number] ,[Field Type]   FROM MetaData WHERE [Table Name] = "
                      "'Event_meter' order by [Field Number]; ADO :(",
                      0),
              0u)
        << e;
    // Hidden SQL errors show no dialog; statements without a dialog neither.
    db_->SetHideSqlErrors(true);
    std::vector<std::string> names(3);
    // A failed query answers -1. The error is still recorded, so the list grows from 1 to 2 while
    // the dialog count stays at 1.
    EXPECT_EQ(md_->GetMainFactTables(names), -1);
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(md_->GetSqlErrors().Count(), 2);
}

TEST_F(LoaderModule, TheThousandAndFirstErrorIsNotRecorded) {
    // AddSqlError tells by its result whether the text was kept. The texts e0 to e999 fill the
    // 1000 places, so e1000 is refused and the entry at index 999 is still e999: a full list does
    // not push out older errors.
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(md_->AddSqlError("e" + IntToStr(i), nullptr));
    EXPECT_FALSE(md_->AddSqlError("e1000", nullptr));
    EXPECT_EQ(md_->GetSqlErrors().Count(), 1000);
    EXPECT_EQ(md_->GetSqlErrors()[999], "e999");
}

TEST_F(LoaderModule, NotificationValuesSplitOrAreReplaced) {
    // The lengths sit on both sides of two limits. The first column takes 250 characters, so 251
    // leave one for the second; 499 still come back whole, while a value of 500 is replaced by the
    // dummy texts.
    for (size_t length : {size_t{250}, size_t{251}, size_t{499}, size_t{500}}) {
        std::string value(length, 'v');
        // Marking both ends makes a character that is lost or misplaced at the split visible. The
        // closing z is also what the 251 case finds alone in the second column.
        value[0] = 'a';
        value[length - 1] = 'z';
        ASSERT_TRUE(md_->WriteNotification("P" + IntToStr(static_cast<int64_t>(length)), value, 1.5, -2.25, 7, "info"));
        // The record is key and result at once: the property name goes in, and ReadNotification
        // fills the other fields.
        TDBNotificationRec rec;
        rec.PropertyName = "P" + IntToStr(static_cast<int64_t>(length));
        ASSERT_TRUE(md_->ReadNotification(rec));
        EXPECT_EQ(rec.Value, length < 500 ? value : "Dummy1,Dummy2") << length;
        EXPECT_DOUBLE_EQ(rec.FVal1, 1.5);
        EXPECT_DOUBLE_EQ(rec.FVal2, -2.25);
        EXPECT_EQ(rec.IntVal, 7);
        EXPECT_EQ(rec.AddInfo, "info");
        TMatrix rows = Rows("SELECT [Property Value1], [Property Value2] FROM [Notifications] WHERE [Property Name] = '" +
                            rec.PropertyName + "'");
        ASSERT_EQ(rows.size(), 1u);
        // When the first column holds everything, the second gets two blanks. The comparison of
        // rec.Value above shows that they are not read back as part of the value.
        if (length == 250) { EXPECT_EQ(rows[0][1], "  "); }
        if (length == 251) { EXPECT_EQ(rows[0][1], "z"); }
        if (length == 500) { EXPECT_EQ(rows[0][0], "Dummy1"); }
    }
    // Writing again replaces the row; a quote in the name stays inside its literal.
    ASSERT_TRUE(md_->WriteNotification("it's", "one", 0, 0, 0, ""));
    ASSERT_TRUE(md_->WriteNotification("it's", "two", 0, 0, 0, ""));
    EXPECT_EQ(Rows("SELECT [Property Value1] FROM [Notifications] WHERE [Property Name] = 'it''s'").size(), 1u);
    TDBNotificationRec missing;
    missing.PropertyName = "none";
    EXPECT_FALSE(md_->ReadNotification(missing));
}

TEST_F(LoaderModule, FloatsOfNotificationsUseThePointWhateverTheRegion) {
    // The write runs between the two decimal point calls and the read after them, so the stored
    // text must not depend on that state. The 1e-7 covers a number whose text may need an
    // exponent.
    SetDecimalPoint();
    ASSERT_TRUE(md_->WriteNotification("F", "x", 0.125, 1e-7, 1, ""));
    RestoreDecimalPoint();
    TDBNotificationRec rec;
    rec.PropertyName = "F";
    ASSERT_TRUE(md_->ReadNotification(rec));
    EXPECT_DOUBLE_EQ(rec.FVal1, 0.125);
    EXPECT_DOUBLE_EQ(rec.FVal2, 1e-7);
}

// Cells of an Event_map row: id, type, name, describe id.
std::vector<TSba_DbCell> MapCells(int32_t id, const std::string& name, int32_t nameSize) {
    std::vector<TSba_DbCell> cells(4);
    // The first and the last cell keep their default kind and are used through IntValue.
    cells[0].IntValue = id;
    cells[1].DeclaredKind = CellKindText;
    cells[1].TextValue = "Transaction";
    cells[2].DeclaredKind = CellKindText;
    cells[2].TextValue = name;
    // The limit for cutting the text; 0 means no limit.
    cells[2].Size = nameSize;
    cells[3].IntValue = -1;
    return cells;
}

TEST_F(LoaderModule, InsertRecordTruncatesLongTextsKeepingTheId) {
    struct Case {
        int32_t Id;
        size_t Length;
        int32_t Size;
        std::string Expected;
    };
    const std::string long60(60, 'n');
    // A text longer than Size is cut so that the id fits behind it: Size minus the digits of the
    // id are kept, but never fewer than 0. With size 50, id 1234567 leaves 50 - 7 = 43 characters.
    // Long names that begin alike thus stay distinct by their ids.
    const std::vector<Case> cases = {
        {12, 60, 50, std::string(48, 'n') + "12"},         // two digits: 48 characters kept
        {1234567, 60, 50, std::string(43, 'n') + "1234567"},  // a large id still fits the column
        {123456, 60, 4, "123456"},                         // more digits than room: no negative length
        {5, 50, 50, std::string(50, 'n')},                 // not longer than Size: unchanged
        {5, 60, 0, long60},                                // no Size: unchanged
    };
    auto table = md_->OpenTable("Event_map");
    for (const Case& c : cases) {
        auto cells = MapCells(c.Id, std::string(c.Length, 'n'), c.Size);
        md_->InsertRecord(*table, cells);
        TMatrix rows = Rows("SELECT [Event Name] FROM [Event_map] WHERE [Event ID] = " + IntToStr(c.Id));
        ASSERT_EQ(rows.size(), 1u) << c.Id;
        EXPECT_EQ(rows[0][0], c.Expected) << c.Id << " " << c.Size;
        // The limit can only hold where the id itself fits. Id 123456 with size 4 stores six
        // characters and is left out of this check.
        if (c.Size > 0 && static_cast<size_t>(c.Size) >= IntToStr(c.Id).size()) {
            EXPECT_LE(rows[0][0].size(), static_cast<size_t>(c.Size));
        }
        // InsertRecord leaves the cell as it was.
        EXPECT_EQ(cells[2].TextValue.size(), c.Length);
        // Two cases share id 5, so the row must go before the next case or the query could meet
        // both.
        Exec("DELETE FROM [Event_map]");
    }
    md_->CloseTable(table);
    // CloseTable also sets the caller's variable to null.
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0);
}

TEST_F(LoaderModule, InsertCleanedRecordCleansEveryTextButTheUntouchedOne) {
    struct Case {
        int32_t DontTouch;
        std::string In;
        std::string Type;  // the cleaned type cell (index 1)
        std::string Name;  // the name cell (index 2)
    };
    // A value of 0 or more is the index of the cell to leave alone, while the negative ones choose
    // how to clean. With -3 a colon becomes a bar, a comma a blank, and a run of blanks shrinks to
    // one; -2 turns the comma into an underscore instead; -1 also leaves the colon. The @ becomes
    // an underscore in each cleaned cell.
    const std::vector<Case> cases = {
        {-3, "a:b,c@d      e", "a|b c_d e", "a|b c_d e"},
        {-2, "a:b,c@d", "a|b_c_d", "a|b_c_d"},
        {-1, "a:b,c@d", "a:b_c_d", "a:b_c_d"},
        {2, "a:b,c@d", "a:b_c_d", "a:b,c@d"},
    };
    auto table = md_->OpenTable("Event_map");
    int32_t id = 1;
    for (const Case& c : cases) {
        auto cells = MapCells(id, c.In, 0);
        // Both text cells get the same input, so the expected columns differ only where DontTouch
        // names one of them. Size 0 keeps truncation out of these cases.
        cells[1].TextValue = c.In;
        // Unlike InsertRecord this changes the caller's cells, so the cleaned text is checked both
        // in the cell and in the stored row.
        md_->InsertCleanedRecord(*table, cells, c.DontTouch);
        EXPECT_EQ(cells[1].TextValue, c.Type) << c.DontTouch;
        EXPECT_EQ(cells[2].TextValue, c.Name) << c.DontTouch;
        TMatrix rows = Rows("SELECT [Event Type], [Event Name] FROM [Event_map] WHERE [Event ID] = " + IntToStr(id));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], c.Type);
        EXPECT_EQ(rows[0][1], c.Name);
        ++id;
    }
    // The truncated text is written back into the cell.
    auto cells = MapCells(77, std::string(60, 'x'), 10);
    md_->InsertCleanedRecord(*table, cells, -1);
    // Size 10 less the two digits of 77 leaves eight characters.
    EXPECT_EQ(cells[2].TextValue, std::string(8, 'x') + "77");
    md_->CloseTable(table);
}

TEST_F(LoaderModule, ReadRecordFollowsTheDeclaredKinds) {
    Exec("INSERT INTO [Event_map] VALUES (3, 'T', 'first', 8)");
    Exec("INSERT INTO [Event_map] VALUES (4, 'T', 'second', 9)");
    auto table = md_->OpenTable("Event_map");
    EXPECT_EQ(md_->GetRecordCount(*table), 2);
    auto cells = MapCells(0, "", 0);
    // Reads the current row into the first Count cells and then moves to the next row, so the
    // second call meets the second row and leaves the table at its end.
    md_->ReadRecord(*table, cells, 4);
    EXPECT_EQ(cells[0].IntValue, 3);
    EXPECT_EQ(cells[2].TextValue, "first");
    EXPECT_EQ(cells[3].IntValue, 8);
    md_->ReadRecord(*table, cells, 3);
    EXPECT_EQ(cells[2].TextValue, "second");
    EXPECT_EQ(cells[3].IntValue, 8);  // beyond Count: untouched
    EXPECT_TRUE(table->Eof());
    md_->CloseTable(table);
}

TEST_F(LoaderModule, DeleteResultRows) {
    Exec("INSERT INTO [Event_meter] ([Event ID], [Result ID]) VALUES (1, 0)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [Result ID]) VALUES (2, 1)");
    // With false, the rows of the given result go. Event 2 belongs to result 1 and is deleted;
    // event 1 under result 0 stays and decides which map rows are orphans below.
    md_->DeleteResultRows("Event_meter", 1, false);
    EXPECT_EQ(Rows("SELECT [Event ID] FROM [Event_meter]").size(), 1u);

    // Orphans: map rows no logged fact table refers to.
    for (int i = 1; i <= 3; ++i) Exec("INSERT INTO [Event_map] VALUES (" + IntToStr(i) + ", 'T', 'e', 0)");
    int32_t id = 0, count = 0, shortName = 0;
    std::vector<int32_t> index(51);
    TStringList joins;
    // Nothing here reads what the two lookups return. They run ahead of the orphan delete, which
    // goes by the fact tables logged so far.
    md_->GetKeyFields("Event_map", id, index, count, shortName, joins);
    std::vector<std::string> names(101);
    std::vector<int32_t> numbers(101);
    md_->GetJoinTables("Event_meter", names, numbers);
    // With true, a map row goes when its event is in no fact row. Event_meter has only event 1
    // left, so 2 and 3 are deleted.
    md_->DeleteResultRows("Event_map", 0, true);
    TMatrix left = Rows("SELECT [Event ID] FROM [Event_map]");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0][0], "1");
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();

    // A table whose name holds "Status" is never touched.
    Exec("INSERT INTO [VuserStatus] VALUES (77, 'x')");
    // Compared with the count before the call, since the template may bring rows of its own.
    const size_t before = Rows("SELECT * FROM [VuserStatus]").size();
    md_->DeleteResultRows("VuserStatus", 0, false);
    EXPECT_EQ(Rows("SELECT * FROM [VuserStatus]").size(), before);
}

TEST_F(LoaderModule, OrphansOfATableNoLoggedFactTableJoinsGoByResultId) {
    Exec("INSERT INTO [Event_meter] ([Event ID], [Result ID]) VALUES (1, 3)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [Result ID]) VALUES (1, 4)");
    // The same flag as for the map table, but no logged fact table joins Event_meter, so the
    // result id decides: both rows have event 1, yet only the one of result 3 goes.
    md_->DeleteResultRows("Event_meter", 3, true);
    TMatrix left = Rows("SELECT [Result ID] FROM [Event_meter]");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0][0], "4");
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0);
}

TEST_F(LoaderModule, InsertValuesReportsFailures) {
    // The values are SQL literals and enter the statement as they are, which is why the text
    // brings its own quotes.
    TStringList values;
    values.Add("1");
    values.Add("'x'");
    Exec("CREATE TABLE [Plain] ([a] Long, [b] Text (10))");
    EXPECT_TRUE(md_->InsertValues("Plain", values));
    // A failing insert is reported by the result and the error list, not by an exception.
    EXPECT_FALSE(md_->InsertValues("NoTable", values));
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1);
    EXPECT_EQ(md_->GetSqlErrors()[0].rfind("SQL Error: INSERT INTO NoTable VALUES (1,'x');", 0), 0u);
}

TEST_F(LoaderModule, BulkImportStatements) {
    // Only the statement texts are compared. Nothing is run, so the paths need not exist.
    EXPECT_EQ(md_->JetImportSql("Event_meter", "/tmp/x/", "12Event_meter.txt"),
              "Insert into Event_meter select * FROM [Text; database=/tmp/x/].12Event_meter.txt;");
    // BulkInsertSql takes its field terminator from this global, so it has to be set before the
    // call.
    ListDelimiter = ',';
    EXPECT_EQ(md_->BulkInsertSql("Event_meter", "/s/f.txt"),
              "BULK INSERT .dbo.[Event_meter] FROM '/s/f.txt' WITH (FIELDTERMINATOR =',',ROWTERMINATOR = '\\n')");
    // Each kind of quoting doubles its own closing character: the bracket in the table name, the
    // apostrophe in the path.
    EXPECT_EQ(md_->BulkInsertSql("a]b", "/s/it's.txt"),
              "BULK INSERT .dbo.[a]]b] FROM '/s/it''s.txt' WITH (FIELDTERMINATOR =',',ROWTERMINATOR = '\\n')");
}

TEST_F(LoaderModule, ImportWithoutThreadLoadsTheFile) {
    // The file below is separated by commas, so the program's delimiter and the one for Jet text
    // files are both set to a comma.
    ListDelimiter = ',';
    SetJetTextDelimiter(',');
    Exec("CREATE TABLE [Plain] ([a] Long, [b] Text (10))");
    dir_.write("1Plain.txt", "a,b\r\n5,\"x\"\r\n6,y\r\n");
    md_->ImportDataFromFileNoThread(nullptr, "Plain", dir_.str() + "/", "1Plain.txt");
    EXPECT_EQ(Rows("SELECT * FROM [Plain]").size(), 2u);
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
    // The missing file ends up as one entry in the error list; the call itself returns normally,
    // and no import counts as running afterwards.
    md_->ImportDataFromFileNoThread(nullptr, "Plain", dir_.str() + "/", "missing.txt");
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1);
    EXPECT_EQ(md_->GetSqlErrors()[0].rfind("SQL Error: Insert into Plain select * FROM [Text; database=", 0),
              0u);
    EXPECT_FALSE(md_->IsImportRunning());
}

TEST_F(LoaderModule, ARowTheImportLeavesOutIsOneSqlError) {
    ListDelimiter = ',';
    SetJetTextDelimiter(',');
    Exec("CREATE TABLE [Plain] ([a] Long, [b] Text (10))");
    dir_.write("2Plain.txt", "a,b\r\n5,\"x\r\n6,y\r\n");
    md_->ImportDataFromFileNoThread(nullptr, "Plain", dir_.str() + "/", "2Plain.txt");
    EXPECT_EQ(Rows("SELECT * FROM [Plain]").size(), 1u);
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1) << md_->GetSqlErrors().Text();
    EXPECT_EQ(md_->GetSqlErrors()[0], "The text file '" + dir_.str() + "/2Plain.txt': the row on line 2 is left out: "
                                      "its quoted text that opens on line 2 is not closed");
}

TEST_F(LoaderModule, LoaderQuery) {
    // A null result has two causes, a query without rows and a failed statement. Only the second
    // adds an SQL error, so the list holds one entry although null came back twice.
    EXPECT_EQ(md_->OpenLoaderQuery("SELECT * FROM [Event_map]", false), nullptr);
    Exec("INSERT INTO [Event_map] VALUES (1, 'T', 'e', 0)");
    TAdoDataSet* q = md_->OpenLoaderQuery("SELECT [Event Name] FROM [Event_map]", true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Fields(0).AsString(), "e");
    EXPECT_EQ(md_->OpenLoaderQuery("SELECT nonsense FROM nowhere", false), nullptr);
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1);
    EXPECT_EQ(md_->GetSqlErrors()[0].rfind("SQL Error: SELECT nonsense FROM nowhere", 0), 0u);
}

}  // namespace
}  // namespace sba
