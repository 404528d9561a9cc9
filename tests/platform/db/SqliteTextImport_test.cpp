// The Jet text import on SQLite under hostile input: sources that are not regular files, rows that
// cross the reader's blocks, and folder names that the source clause must carry unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "JetText.h"
#include "TestSupport.h"

namespace sba {
namespace {

class TextImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("run.mdb");
        CreateSqliteDatabaseFile(path_);
        conn_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_ + ";OLE DB Services = -6");
        conn_.Open();
        conn_.Execute("CREATE TABLE [T] ([ID] Long, [Name] Text (80), [Value] Double)");
    }
    int64_t Import(const std::string& folder, const std::string& file) {
        return conn_.Execute("INSERT INTO [T] SELECT * FROM " + JetTextSource(folder) + "." + file);
    }
    int Count() { return conn_.ExecuteQuery("SELECT Count(*) FROM [T]")->Fields(0).AsInteger(); }
    test::TempDir dir_;
    std::string path_;
    TAdoConnection conn_;
};

TEST_F(TextImportTest, RowsCrossingTheReadBlocksArriveWhole) {
    // More than one read block, with quoted values holding line ends and doubled quotes.
    std::string text = "ID,Name,Value\n";
    const int n = 300000;
    for (int i = 1; i <= n; ++i)
        text += std::to_string(i) + ",\"line " + std::to_string(i) + "\n\"\"second\"\"\"," + std::to_string(i) + ".5\r\n";
    dir_.write("big.txt", text);
    ASSERT_GT(text.size(), 8u << 20);
    EXPECT_EQ(Import(dir_.str(), "big.txt"), n);
    auto ds = conn_.ExecuteQuery("SELECT Count(*), Sum([ID]), Sum([Value]) FROM [T] WHERE [Name] = 'line ' || [ID] || "
                                 "char(10) || '\"second\"'");
    EXPECT_EQ(ds->Fields(0).AsInteger(), n);
    EXPECT_DOUBLE_EQ(ds->Fields(1).AsFloat(), static_cast<double>(n) * (n + 1) / 2);
    EXPECT_DOUBLE_EQ(ds->Fields(2).AsFloat(), static_cast<double>(n) * (n + 1) / 2 + n * 0.5);
}

TEST_F(TextImportTest, OnlyRegularFilesAreRead) {
    // A FIFO nobody writes to would block the import for ever; a folder is no file either.
    ASSERT_EQ(::mkfifo(dir_.file("fifo.txt").c_str(), 0600), 0);
    std::filesystem::create_directories(dir_.file("folder.txt"));
    for (const std::string name : {"fifo.txt", "folder.txt", "none.txt"}) {
        try {
            Import(dir_.str(), name);
            ADD_FAILURE() << name;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(dir_.file(name)), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Count(), 0);
}

TEST_F(TextImportTest, FoldersWithSeparatorsQuotesAndBlanksNameTheirOwnFile) {
    // "res" holds a file of the same name: a folder cut at ";" or "]" would load that one.
    dir_.write("res/ev.txt", "ID,Name,Value\n99,wrong,0\n");
    const std::vector<std::string> folders = {"res;1", "res]x", "res]]", "it's", " res ", "res\"q", "res;Database=x"};
    int id = 0;
    for (const std::string& name : folders) {
        ++id;
        dir_.write(name + "/ev.txt", "ID,Name,Value\n" + std::to_string(id) + "," + name + ",1\n");
        const std::string folder = dir_.file(name);
        // The statement's reader gives back exactly the folder.
        TDbStatementPlan plan = conn_.Session().Dialect().Translate("INSERT INTO [T] SELECT * FROM " +
                                                                    JetTextSource(folder) + ".ev.txt");
        EXPECT_EQ(plan.File, folder + "/ev.txt") << name;
        EXPECT_EQ(Import(folder, "ev.txt"), 1) << name;
        EXPECT_EQ(conn_.ExecuteQuery("SELECT [Name] FROM [T] WHERE [ID] = " + std::to_string(id))->Fields(0).AsString(),
                  name);
    }
    EXPECT_EQ(Count(), static_cast<int>(folders.size()));
    // A plain folder keeps the statement's text as it was.
    EXPECT_EQ(JetTextSource("/tmp/x/"), "[Text; Database=/tmp/x/]");
}

TEST_F(TextImportTest, NumberFieldsGiveTheSameValueWhereverTheyStand) {
    // Each field stands once before a delimiter (an integer column) and once at a line's end (a
    // floating-point column), the lines ending in CR LF and in LF by turns.
    conn_.Execute("CREATE TABLE [N] ([ID] Long, [L] Long, [D] Double)");
    struct TCase {
        const char* field;
        const char* asLong;
        const char* asDouble;
    };
    const std::vector<TCase> cases = {
        {"12", "12", "12.0"},           {"+12", "12", "12.0"},          {" 12 ", "12", "12.0"},
        {"-7", "-7", "-7.0"},           {"1.5", "1.5", "1.5"},          {"1e3", "1000", "1000.0"},
        {"-0", "0", "0.0"},             {"12abc", "NULL", "NULL"},      {"", "NULL", "NULL"},
        {"\"12\"", "12", "12.0"},       {"99999999999999999999", "1.0e+20", "1.0e+20"},
        {" 1.50000000000000E+0002", "150", "150.0"},                    {"-2.5E-0001", "-0.25", "-0.25"},
        {"1.5.5", "NULL", "NULL"},      {"0x10", "NULL", "NULL"},       {"\t+7", "7", "7.0"},
        {"+ 7", "NULL", "NULL"},        {"7 ", "7", "7.0"},
    };
    std::string text = "ID,L,D\r\n";
    for (size_t i = 0; i < cases.size(); ++i)
        text += std::to_string(i) + "," + cases[i].field + "," + cases[i].field + (i % 2 ? "\n" : "\r\n");
    dir_.write("n.txt", text);
    ASSERT_EQ(conn_.Execute("INSERT INTO [N] SELECT * FROM " + JetTextSource(dir_.str()) + ".n.txt"),
              static_cast<int64_t>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        auto ds = conn_.ExecuteQuery("SELECT quote([L]), quote([D]) FROM [N] WHERE [ID] = " + std::to_string(i));
        EXPECT_EQ(ds->Fields(0).AsString(), cases[i].asLong) << cases[i].field;
        EXPECT_EQ(ds->Fields(1).AsString(), cases[i].asDouble) << cases[i].field;
    }
}


TEST_F(TextImportTest, CarriageReturnsAloneStopTheImportNamingTheLine) {
    struct TCase {
        const char* text;
        const char* error;  // empty: the file imports
        int rows;
    };
    const std::vector<TCase> cases = {
        {"ID,Name,Value\r1,a,1\r2,b,2\r", "line 1 ends with a carriage return", 0},
        {"ID,Name,Value\r", "line 1 ends with a carriage return", 0},
        {"ID,Name,Value\r\n1,a,1\r\n2,b,2\r3,c,3\r\n", "line 3 ends with a carriage return", 0},
        {"ID,Name,Value\n1,a,1\n\r2,b,2\n", "line 3 ends with a carriage return", 0},
        {"ID,Name,Value\n1,\"a\nb\",1\n2,b\r", "line 4 ends with a carriage return", 0},
        {"ID,Name,Value\n1,\"x\"\r,1\n", "line 2 ends with a carriage return", 0},
        // Quoted texts keep their line ends, a CR alone among them; CR LF and LF end lines alike.
        {"ID,Name,Value\r\n1,\"a\rb\",1\r\n2,\"c\r\nd\",2\n\r\n3,e,3", "", 3},
    };
    for (const TCase& c : cases) {
        conn_.Execute("DELETE FROM [T]");
        dir_.write("lines.txt", c.text);
        try {
            EXPECT_EQ(Import(dir_.str(), "lines.txt"), c.rows) << c.text;
            EXPECT_EQ(*c.error, '\0') << c.text;
        } catch (const EDatabaseError& e) {
            const std::string what = e.what();
            EXPECT_NE(*c.error, '\0') << what;
            if (*c.error) {
                EXPECT_NE(what.find(c.error), std::string::npos) << what;
            }
            EXPECT_NE(what.find(dir_.file("lines.txt")), std::string::npos) << what;
        }
        EXPECT_EQ(Count(), c.rows) << c.text;
    }
    EXPECT_EQ(conn_.ExecuteQuery("SELECT [Name] FROM [T] WHERE [ID] = 1")->Fields(0).AsString(), "a\rb");
    EXPECT_EQ(conn_.ExecuteQuery("SELECT [Name] FROM [T] WHERE [ID] = 2")->Fields(0).AsString(), "c\r\nd");
}

TEST_F(TextImportTest, ARowWithAQuotedTextLeftOpenIsOneErrorLineAndTheRowsAfterItsLineAreRead) {
    struct TCase {
        const char* text;
        const char* ids;      // the rows imported
        const char* warning;  // the error line's row and quote ("" none)
    };
    const std::vector<TCase> cases = {
        {"ID,Name,Value\n1,a,1\n2,\"open,2\n3,c,3\n", "1,3", "the row on line 3 is left out: its quoted text that opens on line 3 "},
        // A later quote does not close it: the quote a delimiter or line end does not follow.
        {"ID,Name,Value\n1,\"abc,1\n2,x,2\n3,\"c\",3\n", "2,3", "the row on line 2 is left out: its quoted text that opens on line 2 "},
        {"ID,Name,Value\n1,\"x\"y,1\n2,b,2\n", "2", "the row on line 2 "},
        {"ID,Name,Value\n1,\"a\r\nb\",1\n2,\"\"\"", "1", "the row on line 4 is left out: its quoted text that opens on line 4 "},
        // Open on the second line of its row, after a quoted text with a line end.
        {"ID,Name,Value\r\n1,\"a\nb\",\"9\r\n2,c,2\r\n", "2", "the row on line 2 is left out: its quoted text that opens on line 3 "},
        {"ID,Name,Value\n1,\"a\nb\",1\n2,\"c\"\"\",2\n", "1,2", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        conn_.Execute("DELETE FROM [T]");
        conn_.ClearErrors();
        dir_.write("open.txt", c.text);
        const std::string ids = c.ids;
        EXPECT_EQ(Import(dir_.str(), "open.txt"), static_cast<int64_t>(std::count(ids.begin(), ids.end(), ',') + 1));
        auto ds = conn_.ExecuteQuery("SELECT group_concat([ID]) FROM (SELECT [ID] FROM [T] ORDER BY [ID])");
        EXPECT_EQ(ds->Fields(0).AsString(), ids);
        const std::vector<TDbError> errors = conn_.Errors();
        ASSERT_EQ(errors.size(), *c.warning ? 1u : 0u);
        if (*c.warning) {
            EXPECT_NE(errors[0].Description.find("'" + dir_.file("open.txt") + "'"), std::string::npos)
                << errors[0].Description;
            EXPECT_NE(errors[0].Description.find(c.warning), std::string::npos) << errors[0].Description;
        }
    }
    EXPECT_EQ(conn_.ExecuteQuery("SELECT [Name] FROM [T] WHERE [ID] = 2")->Fields(0).AsString(), "c\"");
}

TEST_F(TextImportTest, QuotesLeftOpenFarBehindTheFirstBlockNameTheirLinesAndKeepTheOtherRows) {
    // The rows cross several read blocks; every 2000th row and the last hold a quote left open.
    // The lines stop at a hundred and one that tells of the rest.
    std::string text = "ID,Name,Value\n";
    const int n = 400000;
    for (int i = 1; i <= n; ++i)
        text += std::to_string(i) + (i % 2000 ? ",\"t\n" + std::to_string(i) + "\",1\r\n" : std::string(",\"open,1\r\n"));
    text += "0,\"open\n";
    dir_.write("far.txt", text);
    EXPECT_EQ(Import(dir_.str(), "far.txt"), n - n / 2000);
    EXPECT_EQ(Count(), n - n / 2000);
    const std::vector<TDbError> errors = conn_.Errors();
    ASSERT_EQ(errors.size(), 101u);
    // Row 2000 starts on line 2 + 2 * 1999; the next quote, at the start of a text of the row
    // after it, does not close its quote.
    EXPECT_NE(errors[0].Description.find("the row on line " + std::to_string(2 + 2 * 1999) + " "), std::string::npos)
        << errors[0].Description;
    EXPECT_NE(errors[100].Description.find("further rows"), std::string::npos) << errors[100].Description;
    EXPECT_EQ(conn_.ExecuteQuery("SELECT Count(*) FROM [T] WHERE [ID] % 2000 = 0")->Fields(0).AsInteger(), 0);
}

}  // namespace
}  // namespace sba
