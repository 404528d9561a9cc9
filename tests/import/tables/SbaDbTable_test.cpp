/*
 * Follows fact rows from their cells through a text file in the temporary folder into the
 * database, on kinds 0 and 2. Cells are set one by one, WriteRow(true) appends the row to the
 * file, and ImportTextFile loads it. Kind 0 writes a header line and quotes texts where needed;
 * the server kind has neither and blanks out the characters that would break a row. HideMessages,
 * a flag of the whole process, selects the short or the long number form. The remaining tests make
 * files fail, to show that lost rows are remembered and that an incomplete file is not loaded.
 */
#include "SbaDbTable.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <memory>

#include "ImportTestSession.h"
#include "SbaDbFactTable.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Splits at CR LF and checks that nothing follows the last one. A quoted text holding a line break
// would be cut in two here, so the tests that write such texts search the whole file instead.
std::vector<std::string> Lines(const std::string& path) {
    const std::string text = test::ReadWholeFile(path);
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
    return lines;
}

class DbTableTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(GetParam()));
        // Note_meter has an id, a text and a number, which gives the tests a text column to write.
        session_.AddNoteTable();
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(&session_.Db());
    }
    void TearDown() override {
        // An import may still be using the module, so it has to end before the module goes. The
        // pointer is null when SetUp stopped early, because GoogleTest runs TearDown even then.
        if (md_) test::ImportSession::WaitForImport(*md_);
        md_.reset();
    }
    bool Server() const { return GetParam() == 2; }

    test::ImportSession session_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
};

TEST_P(DbTableTest, FactFileHeaderFloatsAndImport) {
    TSba_DbFactTable table(md_.get(), "Event_meter");
    ASSERT_EQ(table.ColumnCount, 17);
    table.Open();
    EXPECT_EQ(table.FindColumn("event name"), -1);
    // Column names are found whatever their letter case, unlike table names in the loader.
    EXPECT_EQ(table.FindColumn("END TIME"), 2);
    EXPECT_EQ(table.ACountColumn, 16);
    EXPECT_EQ(table.AMinimumColumn, 14);
    EXPECT_EQ(table.GetColumnName(1), Server() ? "event id" : "Event ID");
    for (int row = 0; row < 3; ++row) {
        // Rows 0 and 2 are written in the short form and row 1 in the long one, which shows that
        // the form is chosen per row and not per file.
        HideMessages = row != 1;
        for (int c = 0; c < table.ColumnCount; ++c) {
            // Integer cells get row * 100 + column, so row 1 starts with 100,101, while float
            // cells hold 150 in every row.
            if (table.Cells[static_cast<size_t>(c)].DeclaredKind == CellKindFloat) table.SetFloat(c, 150.0);
            else table.SetInt(c, row * 100 + c);
        }
        table.WriteRow(true);
    }
    HideMessages = false;
    EXPECT_EQ(table.RowCount, 3);
    const std::string path = table.TempDir + table.FileName;
    EXPECT_EQ(table.TempDir, session_.TempFolder());
    EXPECT_TRUE(table.FileName.ends_with("Event_meter.txt"));
    table.CloseTextFile();
    const std::vector<std::string> lines = Lines(path);
    // Three rows, with a header line in front on kind 0.
    ASSERT_EQ(lines.size(), Server() ? 3u : 4u);
    if (!Server()) {
        EXPECT_EQ(lines[0], "Event Instance ID,Event ID,End Time,Value,Status1,Group ID,Vuser ID,Host ID,"
                                            "Script ID,Result ID,Think Time,Wasted Time,Tree Path ID,Amaximum,"
                                            "Aminimum,AsumSq,Acount");
    }
    const size_t first = Server() ? 0 : 1;
    EXPECT_EQ(lines[first].substr(0, 12), "0,1,150,150,");
    // 56 characters: "100,101," takes 8, and each long number takes 23 and a comma. The blank in
    // front of the digits is the place of the sign.
    EXPECT_EQ(lines[first + 1].substr(0, 56), "100,101, 1.50000000000000E+0002, 1.50000000000000E+0002,");

    table.ImportTextFile(table.TempDir, false);
    // Both number forms load as the same value, so the three rows all match.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [End Time] = 150"), 3);
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
    table.Close(true);
    EXPECT_FALSE(fs::exists(path));
}

// A text never shifts its row's columns: quoted on the Jet kinds, blanked on the server kind.
TEST_P(DbTableTest, TextsStayInTheirColumns) {
    // jetLine is the text as it must stand in the file on kind 0; serverStored is what the server
    // kind gives back after the import.
    struct Case {
        std::string text, jetLine, serverStored;
    };
    // A comma, a line break or a leading quote brings quotes on kind 0, with inner quotes doubled;
    // a quote further inside does not. On the server kind CR and LF each become a blank, hence the
    // two blanks in "line  break".
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"a,b", "\"a,b\"", "a b"},
        {"line\r\nbreak", "\"line\r\nbreak\"", "line  break"},
        {"\"quoted\" lead", "\"\"\"quoted\"\" lead\"", "\"quoted\" lead"},
        {"inner \"q\"", "inner \"q\"", "inner \"q\""},
        {"O'Brien; -- ]", "O'Brien; -- ]", "O'Brien; -- ]"},
    };
    TSba_DbFactTable table(md_.get(), "Note_meter");
    ASSERT_EQ(table.ColumnCount, 3);
    int id = 0;
    for (const Case& c : cases) {
        table.SetInt(0, id++);
        table.SetString(1, c.text);
        table.SetFloat(2, 0.5);
        table.WriteRow(true);
    }
    table.CloseTextFile();
    const std::string text = test::ReadWholeFile(table.TempDir + table.FileName);
    if (!Server()) {
        // The header of a table that was never opened.
        EXPECT_FALSE(table.IsOpen());
        EXPECT_EQ(text.substr(0, text.find("\r\n")), "Note ID,Note,Value");
        // The commas on both sides are part of the search, so a plain text that was quoted
        // needlessly would not be found.
        for (const Case& c : cases) EXPECT_NE(text.find("," + c.jetLine + ","), std::string::npos) << c.text;
    }
    table.ImportTextFile(table.TempDir, false);
    ASSERT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
    TMatrix rows;
    md_->QueryToArray("SELECT [Note ID], [Note], [Value] FROM [Note_meter] ORDER BY [Note ID]", rows);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        // On kind 0 the load undoes the quoting and the text comes back unchanged; the server kind
        // returns the blanked text.
        EXPECT_EQ(rows[i][1], Server() ? cases[i].serverStored : cases[i].text) << cases[i].text;
        EXPECT_DOUBLE_EQ(StrToFloat(rows[i][2]), 0.5) << cases[i].text;
    }
}

// A fact table holds none of the rows of earlier results, yet keeps its column sizes and adds rows both ways.
TEST_P(DbTableTest, FactTableOpensWithoutEarlierRows) {
    for (int id = 0; id < 3; ++id)
        session_.Exec("INSERT INTO [Note_meter] ([Note ID], [Note], [Value]) VALUES (" + IntToStr(id) + ", 'earlier', 1)");
    TSba_DbFactTable table(md_.get(), "Note_meter");
    table.Open();
    ASSERT_TRUE(table.IsOpen());
    EXPECT_EQ(md_->GetRecordCount(*table.DataSet), 0);
    EXPECT_TRUE(table.DataSet->Eof());
    // Opened through the module, the same table shows its three rows, so the empty view belongs to
    // the fact table object and no row was deleted.
    auto full = md_->OpenTable("Note_meter");
    EXPECT_EQ(md_->GetRecordCount(*full), 3);
    ASSERT_EQ(table.ColumnCount, full->FieldCount());
    // The empty view must still describe its columns like the full one, since the sizes cannot be
    // taken from rows.
    for (int c = 0; c < table.ColumnCount; ++c)
        EXPECT_EQ(table.GetColumnSize(full->Fields(c).FieldName()), full->Fields(c).Size()) << c;
    EXPECT_EQ(table.GetColumnSize("Note"), 255);
    md_->CloseTable(full);

    table.SetInt(0, 3);
    table.SetString(1, "direct");
    table.SetFloat(2, 2);
    // With false the row goes straight into the open table; with true, as for the next row, it
    // waits in the text file until ImportTextFile.
    table.WriteRow(false);
    table.SetInt(0, 4);
    table.SetString(1, "filed");
    table.WriteRow(true);
    table.ImportTextFile(table.TempDir, false);
    ASSERT_EQ(md_->GetSqlErrors().Count(), 0) << md_->GetSqlErrors().Text();
    TMatrix rows;
    md_->QueryToArray("SELECT [Note ID], [Note] FROM [Note_meter] ORDER BY [Note ID]", rows);
    ASSERT_EQ(rows.size(), 5u);
    // Ids 0 to 2 are the rows planted first, 3 came in directly and 4 through the file.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][1], i < 3 ? "earlier" : i == 3 ? "direct" : "filed") << i;
    table.Close(true);
}

TEST_P(DbTableTest, GettersCheckKinds) {
    TSba_DbFactTable table(md_.get(), "Note_meter");
    table.SetInt(0, 7);
    EXPECT_EQ(table.GetInt(0), 7);
    // An integer cell can also be read as text; the cases below show that a float cell cannot.
    EXPECT_EQ(table.GetString(0), "7");
    EXPECT_EQ(table.GetCellKind(0), CellKindInteger);
    struct Case {
        int column;
        int which;  // 0 GetInt, 1 GetFloat, 2 GetString
        const char* message;
    };
    table.SetFloat(2, 1.5);
    // Column 1 was never set, and both number getters refuse it.
    const Case cases[] = {{1, 0, "The Field type must be integer"},
                          {2, 0, "The Field type must be integer"},
                          {0, 1, "The Field type must be double"},
                          {1, 1, "The Field type must be double"},
                          {2, 2, "The Field type must be string"}};
    for (const Case& c : cases) {
        try {
            if (c.which == 0) table.GetInt(c.column);
            else if (c.which == 1) table.GetFloat(c.column);
            else table.GetString(c.column);
            // Reached only when the getter returned instead of raising.
            ADD_FAILURE() << "no exception for column " << c.column;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.column;
        }
    }
    // The first index past the cells raises instead of writing beyond them.
    EXPECT_THROW(table.SetInt(MaxTableColumns, 1), Exception);
}

TEST_P(DbTableTest, EventIdByNameTakesAnyCharacter) {
    // Doubled quotes are SQL's way to write one quote, so the stored names are O'Brien and, in the
    // next statement, x' OR '1'='1.
    session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (4, 'T', "
                  "'O''Brien', -1)");
    session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (5, 'T', "
                  "'x'' OR ''1''=''1', -1)");
    TSba_DbFactTable table(md_.get(), "Note_meter");
    EXPECT_EQ(table.GetEventId("O'Brien", "Event_map"), 4);
    EXPECT_EQ(table.GetEventId("x' OR '1'='1", "Event_map"), 5);
    // Taken as part of the statement, this text would make the condition true for both rows; the
    // -1 shows that it is compared as a name.
    EXPECT_EQ(table.GetEventId("' OR ''='", "Event_map"), -1);
    EXPECT_EQ(table.GetEventId("Nobody", "Event_map"), -1);
    // A table that does not exist gives -1 as well, not an exception.
    EXPECT_EQ(table.GetEventId("O'Brien", "No_such_map"), -1);
}

// Aggregated rows: the kind of each cell decides, only numbers are written.
TEST_P(DbTableTest, WriteValuesByCellKind) {
    TSba_DbFactTable table(md_.get(), "Note_meter");
    table.SetInt(0, 0);
    table.SetString(1, "skipped");
    table.SetFloat(2, 0);
    HideMessages = true;
    // Each value carries an integer and a float, and the cell's kind picks one: cell 0 takes 12,
    // the text cell 1 skips its pair, and cell 2 takes 2.25. The skipped cell leaves no empty
    // field in the line.
    const TSba_NumericValue values[] = {{12, 0}, {99, 9.9}, {0, 2.25}};
    table.WriteValues(values);
    table.CloseTextFile();
    const std::vector<std::string> lines = Lines(table.TempDir + table.FileName);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "12,2.25");
}

// The bytes of a small table's file, fixed in both number forms, so that a faster writer cannot drift.
TEST_P(DbTableTest, FileBytesInBothNumberForms) {
    struct TRow {
        const char* text;
        double value;
    };
    const TRow rows[] = {{"plain", 1.5},      {"a,b", -0.001},         {"\"lead", 0},         {"", 1.0 / 3.0},
                         {"x", 1e20},         {"y", 123456.789},       {"z", 2.5e-7},         {"w", -1234567890123456789.0},
                         {"v", 0.1 + 0.2},    {"u", 5e-324}};
    const std::string jetHeader = "Note ID,Note,Value\r\n";
    // The short form keeps at most 15 significant digits and drops trailing zeros, so 0.1 + 0.2,
    // which is not exactly 0.3 as a double, is written as 0.3. Very large and very small values
    // switch to an exponent.
    const std::string shortForm[] = {"0,plain,1.5",     "1,\"a,b\",-0.001",     "2,\"\"\"lead\",0",
                                     "3,,0.333333333333333", "4,x,1E20",          "5,y,123456.789",
                                     "6,z,2.5E-7",      "7,w,-1.23456789012346E18", "8,v,0.3",
                                     "9,u,4.94065645841247E-324"};
    // The long form has 15 significant digits at all times, a blank or minus in front and four
    // exponent digits. 5e-324 is the smallest positive double, and its stored value prints as
    // 4.94065645841247E-0324.
    const std::string longForm[] = {"0,plain, 1.50000000000000E+0000",   "1,\"a,b\",-1.00000000000000E-0003",
                                    "2,\"\"\"lead\", 0.00000000000000E+0000", "3,, 3.33333333333333E-0001",
                                    "4,x, 1.00000000000000E+0020",      "5,y, 1.23456789000000E+0005",
                                    "6,z, 2.50000000000000E-0007",      "7,w,-1.23456789012346E+0018",
                                    "8,v, 3.00000000000000E-0001",      "9,u, 4.94065645841247E-0324"};
    for (const bool hidden : {true, false}) {
        HideMessages = hidden;
        TSba_DbFactTable table(md_.get(), "Note_meter");
        int id = 0;
        for (const TRow& row : rows) {
            table.SetInt(0, id++);
            table.SetString(1, row.text);
            table.SetFloat(2, row.value);
            table.WriteRow(true);
        }
        table.CloseTextFile();
        std::string want = Server() ? "" : jetHeader;
        // The expected lines are those of kind 0. Only rows 1 and 2 hold characters that need
        // quoting, so only these two are rewritten for the server kind.
        for (const std::string& line : hidden ? shortForm : longForm) {
            std::string l = line;
            // The server kind has no quoting: the delimiter turns into a blank.
            if (Server() && l == "1,\"a,b\",-0.001") l = "1,a b,-0.001";
            else if (Server() && l == "1,\"a,b\",-1.00000000000000E-0003") l = "1,a b,-1.00000000000000E-0003";
            else if (Server() && l.starts_with("2,\"\"\"lead\",")) l = "2,\"lead," + l.substr(l.find("\",") + 2);
            want += l + "\r\n";
        }
        EXPECT_EQ(test::ReadWholeFile(table.TempDir + table.FileName), want) << (hidden ? "short" : "long");
        table.Close(true);
    }
    // The flag outlives the test, so it is put back for those that follow.
    HideMessages = false;
}

// While it lives, writes past `bytes` of a file fail (EFBIG) as writes into a full folder do.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Ignored before the limit drops, because the default action of SIGXFSZ ends the process
        // and the write would never return its error.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // The hard limit is kept, so the destructor may raise the soft one again.
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before it restores the handler; the other way round, a write in between
    // could still end the process.
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another guard is
    // active.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// A text file that lost rows (never created, or a write that failed during the load) is never
// bulk-loaded: the import raises with the table and the file named, and no row reaches the table.
TEST_P(DbTableTest, AFileThatLostRowsIsNeverLoaded) {
    for (const bool created : {false, true}) {
        SCOPED_TRACE(created ? "a write fails" : "the file cannot be created");
        TSba_DbFactTable table(md_.get(), "Event_meter");
        table.Open();
        // Takes effect although the table is already open, because the file is created by the
        // first row written and not by Open.
        if (!created) table.TempDir = session_.Dir().file("missing") + "/";
        {
            // Beyond the writer's buffer, so the failing write falls amid the rows.
            ScopedFileSizeLimit limit(created ? 64 * 1024 : RLIM_INFINITY);
            // A line holds 17 columns of at least one digit, 16 commas and CR LF, so 20000 rows
            // need at least 700000 bytes, far beyond the 65536 allowed.
            for (int row = 0; row < 20000; ++row) {
                for (int c = 0; c < table.ColumnCount; ++c) table.SetInt(c, row);
                table.WriteRow(true);
            }
        }
        EXPECT_TRUE(table.FileFailed());
        // Tells the two failures apart: false when no file was created, true when a created file
        // failed later.
        EXPECT_EQ(table.FileStarted, created);
        const std::string path = table.TempDir + table.FileName;
        try {
            table.ImportTextFile(table.TempDir, false);
            ADD_FAILURE() << "a file that lost rows was loaded";
        } catch (const Exception& e) {
            const std::string what = e.what();
            // The exception carries the table's own failure text, so both ways of asking give the
            // same answer.
            EXPECT_EQ(what, table.FileFailureText());
            EXPECT_NE(what.find("table Event_meter"), std::string::npos) << what;
            EXPECT_NE(what.find(path), std::string::npos) << what;
        }
        // Rows written before the failure are not loaded either; the file counts as a whole.
        EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter]"), 0);
        // After this nothing is left on disk, the incomplete file included.
        table.Close(true);
        EXPECT_FALSE(fs::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DbTableTest, ::testing::Values(0, 2), test::KindName);

// A text file that cannot be created loses no row unnoticed: one error, and the table reports it.
TEST(DbTableFiles, FailedFileIsRecordedOnce) {
    test::ImportSession session;
    ASSERT_TRUE(session.Open(0));
    TSba_LoaderMetadataDataModule md;
    md.Connect(&session.Db());
    struct Case {
        const char* name;
        // A function, since the path depends on the session's folder, which exists only at run
        // time.
        std::function<std::string(const test::TempDir&)> folder;
    };
    const Case cases[] = {
        {"missing folder", [](const test::TempDir& d) { return d.file("missing") + "/"; }},
        {"read-only folder", [](const test::TempDir& d) {
             const std::string f = d.file("ro");
             fs::create_directories(f);
             ::chmod(f.c_str(), 0555);
             return f + "/";
         }},
    };
    for (const Case& c : cases) {
        // The module is shared by the cases and its error list grows, so each case counts from
        // here.
        const int before = md.GetSqlErrors().Count();
        TSba_DbFactTable table(&md, "Event_meter");
        table.TempDir = c.folder(session.Dir());
        if (::geteuid() == 0 && std::string(c.name) == "read-only folder") continue;  // root writes anyway
        for (int i = 0; i < 3; ++i) table.WriteRow(true);
        EXPECT_TRUE(table.FileFailed()) << c.name;
        // Each of the three rows is counted as dropped, while the error list grows by a single
        // entry.
        EXPECT_EQ(table.DroppedRows(), 3) << c.name;
        EXPECT_FALSE(table.FileStarted) << c.name;
        ASSERT_EQ(md.GetSqlErrors().Count(), before + 1) << c.name;
        EXPECT_NE(md.GetSqlErrors()[before].find("Event_meter"), std::string::npos) << c.name;
    }
}

// A link or a FIFO planted at the file's name is never written through.
TEST(DbTableFiles, PlantedNamesAreRefused) {
    test::TempDir dir;
    const std::string target = dir.write("victim.txt", "keep");
    const std::string link = dir.file("link.txt");
    fs::create_symlink(target, link);
    const std::string fifo = dir.file("fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The third path is the folder itself, which cannot be a text file. Opening a FIFO for writing
    // normally blocks until a reader comes, so the refusal must not depend on one.
    for (const std::string& path : {link, fifo, dir.str()}) {
        TSba_ImportTextWriter writer;
        EXPECT_FALSE(writer.Create(path)) << path;
        EXPECT_NE(writer.Error().find(path), std::string::npos) << writer.Error();
    }
    // Opening through the link and truncating would have emptied this file.
    EXPECT_EQ(test::ReadWholeFile(target), "keep");
    TSba_ImportTextWriter writer;
    // A plain file that already exists is accepted and replaced. Its old content is longer than
    // the new line, so bytes left over from it would show in the comparison.
    const std::string plain = dir.write("plain.txt", "old content that is longer");
    ASSERT_TRUE(writer.Create(plain));
    writer.PutInt(-5);
    writer.EndLine();
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadWholeFile(plain), "-5\r\n");
}

}  // namespace
}  // namespace sba
