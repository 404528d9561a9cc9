/*
 * Checks a table writer that gathers rows and loads them into a database, together with the number
 * texts it puts into its import files. On a file database (mode 1) posted rows go to a temporary
 * text file that Commit imports and deletes; on the server (mode 2) they are held back and sent as
 * a batch per commit. Columns are added first; then each row takes Append, SetValue and Post, and
 * Commit delivers what was posted. The form of the numbers depends on the global HideMessages and
 * the separator on ListDelimiter, so the tests set what they need and put HideMessages back.
 */
#include "SbaTextFileTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "JetText.h"
#include "PgTestServer.h"
#include "SbaDatabaseDataModule.h"
#include "SbaOsConstants.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

TEST(ImportFileFloatText, FixedScientificUnlessMessagesAreHidden) {
    const bool hidden = HideMessages.load();
    // With false the text has a fixed width of 23: a minus or a blank, one digit, the point,
    // fourteen digits, E, a sign and four exponent digits. With true it is the short form without
    // padding.
    HideMessages = false;
    EXPECT_EQ(ImportFileFloatText(1.5), " 1.50000000000000E+0000");
    EXPECT_EQ(ImportFileFloatText(150), " 1.50000000000000E+0002");
    EXPECT_EQ(ImportFileFloatText(-0.001), "-1.00000000000000E-0003");
    EXPECT_EQ(ImportFileFloatText(0), " 0.00000000000000E+0000");
    EXPECT_EQ(ImportFileFloatText(1.5).size(), 23u);
    HideMessages = true;
    EXPECT_EQ(ImportFileFloatText(1.5), "1.5");
    EXPECT_EQ(ImportFileFloatText(-0.25), "-0.25");
    HideMessages = hidden;
}

std::vector<double> SampleValues() {
    // Chosen edges: both zeros, values around 1e-4 and 1e15, where a text of fifteen digits in C
    // changes to an exponent, very small and very large doubles, infinity and NaN.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1e-4, 1.2345e-4, 9.99999999999999e-5, 1e-5, 123456789012345.0,
                                  999999999999999.9, 1e15, 1e16, 0.1 + 0.2, 1e-4, 9.999e-5, 99999999999999.9, 123.456, 2.5e-308, 1.5e300, -2.5e-300, 5e-324, 0.5, 2.675, 1.0 / 3.0,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // A 64-bit xorshift generator with a fixed start, so the values are the same in each run and a
    // failure can be repeated. The start must not be 0, because shifts and XORs would never leave
    // it.
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double v;
        // Taking the random bits as a double reaches exponents over the whole range, NaN and
        // infinity included. A copy of the bytes is the defined way to do this.
        std::memcpy(&v, &x, sizeof v);
        // Every second value is an ordinary decimal instead: a whole number from -1000000000 to
        // 1000000000, divided by a power of ten from 0 to 18.
        if (i % 2) v = static_cast<double>(static_cast<int64_t>(x % 2000000001) - 1000000000) / std::pow(10.0, i % 19);
        values.push_back(v);
        // Full-precision values across the decimal exponents the fixed form spans, and around them.
        const double unit = static_cast<double>(x >> 11) / 9007199254740992.0;
        values.push_back(-unit * std::pow(10.0, i % 25 - 9));
    }
    // Exact halves at the fifteenth digit and the sixteenth digit: ties, rounded to the even neighbour.
    for (const double n : {123456789012345.0, 123456789012344.0, 999999999999999.0, 100000000000000.0})
        for (const double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.875}) values.insert(values.end(), {n + f, (n + f) / 1024});
    // Fourteen digits stand before the point, so the fifteenth is rounded from the fraction: .25
    // and .75 are exact ties, while .05 is not, since binary cannot hold it. Dividing by 8192, a
    // power of two, moves the value without a rounding error.
    for (const double n : {12345678901234.0, 12345678901235.0, 99999999999999.0})
        for (const double f : {0.05, 0.5, 0.25, 0.75, 0.125, 0.625, 0.9375, 0.96875})
            values.insert(values.end(), {n + f, (n + f) * 1e-10, (n + f) / 8192});
    return values;
}

// The texts are the runtime's, value for value, in both forms.
TEST(ImportFileFloatText, SameTextsAsTheRuntime) {
    const bool hidden = HideMessages.load();
    for (const double v : SampleValues()) {
        HideMessages = true;
        ASSERT_EQ(ImportFileFloatText(v), FloatToDotText(v)) << v;
        // Asked a second time with the same value, so an answer that depended on the call before
        // would show.
        ASSERT_EQ(ImportFileFloatText(v), FloatToDotText(v)) << v << " repeated";
        HideMessages = false;
        // The runtime's text has no sign for positive numbers, and the import form puts a blank
        // there. The test is v < 0, which is false for NaN and negative zero, so these get the
        // blank too.
        ASSERT_EQ(ImportFileFloatText(v), (v < 0 ? "" : " ") + FloatToStrF(v, TFloatFormat::ffExponent, 15, 4)) << v;
    }
    HideMessages = hidden;
}

// The C library's correctly rounded 15 digits, as an oracle apart from the runtime's own digits.
TEST(ImportFileFloatText, FifteenDigitsAsTheCLibraryRoundsThem) {
    const bool hidden = HideMessages.load();
    for (const double v : SampleValues()) {
        // C has its own spellings for infinity, NaN and negative zero, so it cannot serve as the
        // measure for them.
        if (!std::isfinite(v) || v == 0) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        // The short form is compared only where C writes no exponent. Below 1e-4, and where
        // rounding gives 1e15 or more, C changes its notation.
        if (!std::strchr(buf, 'e')) {
            HideMessages = true;
            ASSERT_EQ(ImportFileFloatText(v), buf) << v;
        }
        // This gives fifteen digits, one before the point. Only the exponent differs in form, as C
        // writes at least two digits and the import file four. So the part before E is copied and
        // the exponent printed anew: 150 gives 1.50000000000000E+02 and becomes
        // 1.50000000000000E+0002 after a blank.
        std::snprintf(buf, sizeof buf, "%.14E", std::fabs(v));
        const char* e = std::strchr(buf, 'E');
        const int exponent = std::atoi(e + 1);
        char want[64];
        std::snprintf(want, sizeof want, "%c%.*sE%c%04d", v < 0 ? '-' : ' ', static_cast<int>(e - buf), buf,
                      exponent < 0 ? '-' : '+', std::abs(exponent));
        HideMessages = false;
        ASSERT_EQ(ImportFileFloatText(v), want) << v;
    }
    HideMessages = hidden;
}

// An analysis database copy (kind 0) and a folder for the temporary text files.
class TextFileTable : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string templ = test::BinaryDir() + "/data/loader.mdb";
        ASSERT_TRUE(fs::exists(templ)) << templ;
        // TMPDIR has pointed to this folder since the fixture was constructed, so it must exist
        // before a test writes a file.
        fs::create_directories(tmp_.path() / "t");
        const std::string path = dir_.file("run.mdb");
        fs::copy_file(templ, path);
        DBConfigRec config;
        config.DBPath = path;
        config.DBType = 0;
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        ASSERT_TRUE(db_->Connect(false));
        // The file is written with the first delimiter and read back by the import with the
        // second, so both have to be the same character.
        ListDelimiter = ',';
        SetJetTextDelimiter(',');
        hidden_ = HideMessages.load();
        HideMessages = false;
    }
    void TearDown() override { HideMessages = hidden_; }

    int Count(const std::string& table) {
        return db_->Connection().ExecuteQuery("SELECT Count(*) FROM " + QuoteName(table))->Fields(0).AsInteger();
    }
    size_t TempFiles() {
        size_t n = 0;
        // Regular files alone are counted, which is enough to see whether a temporary file was
        // left behind.
        for (const auto& e : fs::directory_iterator(tmp_.path() / "t")) n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    test::TempDir dir_;
    test::TempDir tmp_;
    // Built from tmp_ and therefore declared after it, since members are initialised in the order
    // of their declaration.
    test::ScopedEnv tmpdir_{"TMPDIR", (tmp_.path() / "t").string()};
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    bool hidden_ = false;
};

TEST_F(TextFileTable, CreateTableStatements) {
    TSba_TextFileTable t(db_.get(), "T");
    t.AddField("a", TFieldType::ftString, 50);
    t.AddField("b", TFieldType::ftInteger, 0);
    EXPECT_EQ(t.CreateTableSql(), "Create Table [T] (  [a] Text (50), [b] Integer);");

    struct Case {
        TFieldType Kind;
        int32_t Size;
        const char* Jet;
        const char* Server;
    };
    // One field kind gives different column types on the two databases. A text without a size is
    // plain Text in the file database but nvarchar(120) on the server, and a date is stored as
    // text on both.
    const Case cases[] = {
        {TFieldType::ftString, 0, " Text", " nvarchar(120)"},
        {TFieldType::ftWideString, 50, " Text (50)", " nvarchar(50)"},
        {TFieldType::ftSmallint, 0, " Integer", " Integer"},
        {TFieldType::ftWord, 0, " Integer", " Integer"},
        {TFieldType::ftFloat, 0, " Float", " Float"},
        {TFieldType::ftMemo, 0, " Memo", " text"},
        {TFieldType::ftDateTime, 0, " Text", " nvarchar(120)"},
    };
    DBConfigRec server;
    server.DBType = 2;
    server.DataBaseName = "x";
    // Never connected: the choice of column types needs only the configured type.
    TSba_DatabaseDataModule serverDb(server);
    for (const Case& c : cases) {
        TSba_TextFileTable jet(db_.get(), "T");
        jet.AddField("c", c.Kind, c.Size);
        EXPECT_EQ(jet.CreateTableSql(), std::string("Create Table [T] (  [c]") + c.Jet + ");");
        TSba_TextFileTable srv(&serverDb, "T");
        EXPECT_EQ(srv.Mode(), 2);
        srv.AddField("c", c.Kind, c.Size);
        EXPECT_EQ(srv.CreateTableSql(), std::string("Create Table [T] (  [c]") + c.Server + ");");
    }
    // Names from callers stay names.
    TSba_TextFileTable odd(db_.get(), "a]b");
    // The closing bracket is doubled within the quoted name, so it cannot end the name early.
    odd.AddField("c]d", TFieldType::ftInteger, 0);
    EXPECT_EQ(odd.CreateTableSql(), "Create Table [a]]b] (  [c]]d] Integer);");
}

TEST_F(TextFileTable, RowTextByKind) {
    TSba_TextFileTable t(db_.get(), "T");
    EXPECT_EQ(t.Mode(), 1);
    t.AddField("s", TFieldType::ftString, 10);
    t.AddField("i", TFieldType::ftInteger, 0);
    t.AddField("f", TFieldType::ftFloat, 0);
    t.AddField("u", TFieldType::ftBlob, 0);
    t.AddField("m", TFieldType::ftMemo, 0);
    // Without values a text or memo field is still a pair of quotes and a number is empty. The
    // blob has no text even when a value is set, but its separator stays, so five fields give four
    // commas.
    EXPECT_EQ(t.RowText(), "\"\",,,,\"\"\r\n");
    t.SetValue(0, Variant("a\"b"));
    t.SetValue(1, Variant(int32_t{-42}));
    t.SetValue(2, Variant(1.5));
    t.SetValue(3, Variant("ignored"));
    // A number given to a memo field is written as quoted text, since the field's kind decides the
    // form and not the value's.
    t.SetValue(4, Variant(int32_t{7}));
    EXPECT_EQ(t.RowText(), "\"a\"\"b\",-42, 1.50000000000000E+0000,,\"7\"\r\n");
    HideMessages = true;
    SetDecimalPoint();
    // The row is formatted anew on each call. Only the float changes with HideMessages, and it
    // keeps its point after SetDecimalPoint.
    EXPECT_EQ(t.RowText(), "\"a\"\"b\",-42,1.5,,\"7\"\r\n");
    RestoreDecimalPoint();
    Variant v;
    t.GetValue(1, v);
    EXPECT_EQ(v.AsInt(), -42);
    // Five fields have the indexes 0 to 4, so 5 is the first one outside.
    EXPECT_THROW(t.SetValue(5, Variant(1)), Exception);
}

TEST_F(TextFileTable, ColumnsFromDataSetsAndChanges) {
    db_->Connection().Execute("CREATE TABLE [Src] ([n] Text (30), [k] Integer, [x] Float, [m] Memo)");
    auto rs = db_->Connection().ExecuteQuery("SELECT * FROM [Src]");
    TSba_TextFileTable a(db_.get(), "T");
    a.AddFieldsFromDataSet(*rs);
    ASSERT_EQ(a.GetFieldCount(), 4);
    EXPECT_EQ(a.GetFieldName(0), "n");
    TSba_TextFileTable b(db_.get(), "T");
    // The two ways of copying columns have to end in the same statement, with the text column
    // keeping its size of 30.
    b.AddFieldsFromRecordset(*rs);
    ASSERT_EQ(b.GetFieldCount(), 4);
    EXPECT_EQ(a.CreateTableSql(), b.CreateTableSql());
    EXPECT_EQ(a.CreateTableSql(), "Create Table [T] (  [n] Text (30), [k] Integer, [x] Float, [m] Memo);");

    a.SetValue(1, Variant(int32_t{3}));
    // The old name is found without regard to case, so K means k. Changing the column also
    // discards the value set before, which is why null is read below.
    a.ChangeField("K", "key", 0, TFieldType::ftString);
    EXPECT_EQ(a.GetFieldName(1), "key");
    Variant v;
    a.GetValue(1, v);
    EXPECT_TRUE(v.IsNull());
    const std::string before = a.CreateTableSql();
    // An unknown name is passed over without an error and without a change.
    a.ChangeField("nothing", "other", 5, TFieldType::ftInteger);
    EXPECT_EQ(a.CreateTableSql(), before);
}

TEST_F(TextFileTable, CommitWithoutRowsMakesNoFile) {
    TSba_TextFileTable t(db_.get(), "T");
    t.AddField("a", TFieldType::ftInteger, 0);
    // No row was appended, so there is nothing to import: no file appears and the table does not
    // count as open.
    t.Commit();
    EXPECT_FALSE(t.Opened());
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(TextFileTable, RowsReachTheTableAndEachCommitHasItsOwnFile) {
    TSba_TextFileTable t(db_.get(), "Rows");
    t.AddField("name", TFieldType::ftString, 20);
    t.AddField("n", TFieldType::ftInteger, 0);
    t.AddField("x", TFieldType::ftFloat, 0);
    t.CreateTable();
    std::vector<std::string> files;
    for (int commit = 0; commit < 2; ++commit) {
        for (int row = 0; row < 2; ++row) {
            t.Append();
            // Apostrophe, quote and comma all mean something in SQL or in the text file, so they
            // show whether a value passes both unchanged.
            t.SetValue(0, Variant(std::string("it's \"q\", ") + IntToStr(commit)));
            t.SetValue(1, Variant(int32_t{commit * 10 + row}));
            t.SetValue(2, Variant(0.1 * row - 2.5));
            t.Post();
        }
        ASSERT_TRUE(t.Opened());
        // Read while the file is open, since Commit closes and removes it.
        files.push_back(t.FileName());
        EXPECT_EQ(t.Folder(), (tmp_.path() / "t").string() + "/");
        t.Commit();
        EXPECT_FALSE(t.Opened());
        EXPECT_EQ(TempFiles(), 0u);
    }
    EXPECT_NE(files[0], files[1]);
    EXPECT_EQ(files[0].rfind("Temp", 0), 0u);
    // Both files kept their first row: each began with its own header line.
    ASSERT_EQ(Count("Rows"), 4);
    auto rs = db_->Connection().ExecuteQuery("SELECT [name], [n], [x] FROM [Rows] ORDER BY [n]");
    EXPECT_EQ(rs->Fields(0).AsString(), "it's \"q\", 0");
    EXPECT_DOUBLE_EQ(rs->Fields(2).AsFloat(), -2.5);
    rs->Last();
    EXPECT_EQ(rs->Fields(1).AsInteger(), 11);
    // The highest n belongs to commit 1, row 1: n is 1 * 10 + 1 = 11 and x is 0.1 - 2.5 = -2.4.
    EXPECT_DOUBLE_EQ(rs->Fields(2).AsFloat(), -2.4);
}

TEST_F(TextFileTable, ALineBreakInAColumnNameKeepsTheHeaderOneLine) {
    TSba_TextFileTable t(db_.get(), "Broken");
    // Written as it is, this break would split the header into two lines, and the second would be
    // read as a row. The count of 1 below rules that out.
    t.AddField("a\r\nb", TFieldType::ftInteger, 0);
    t.AddField("c\nd", TFieldType::ftString, 10);
    t.CreateTable();
    t.Append();
    t.SetValue(0, Variant(int32_t{7}));
    t.SetValue(1, Variant(std::string("x")));
    t.Post();
    t.Commit();
    ASSERT_EQ(Count("Broken"), 1);
    auto rs = db_->Connection().ExecuteQuery("SELECT * FROM [Broken]");
    EXPECT_EQ(rs->Fields(0).AsInteger(), 7);
    EXPECT_EQ(rs->Fields(1).AsString(), "x");
}

TEST_F(TextFileTable, AValueThatCannotBeConvertedLeavesNoHalfLine) {
    TSba_TextFileTable t(db_.get(), "Rows");
    t.AddField("name", TFieldType::ftString, 20);
    t.AddField("n", TFieldType::ftInteger, 0);
    t.CreateTable();
    t.Append();
    t.SetValue(0, Variant("first"));
    t.SetValue(1, Variant("not a number"));
    // The name could be converted, but nothing of the row may reach the file when a later field
    // fails. The row stays open, so correcting the number and posting again is enough, and the
    // name is still set.
    EXPECT_THROW(t.Post(), EConvertError);
    t.SetValue(1, Variant(int32_t{5}));
    t.Post();
    t.Commit();
    auto rs = db_->Connection().ExecuteQuery("SELECT [name], [n] FROM [Rows]");
    ASSERT_EQ(Count("Rows"), 1);
    EXPECT_EQ(rs->Fields(0).AsString(), "first");
    EXPECT_EQ(rs->Fields(1).AsInteger(), 5);
}

TEST_F(TextFileTable, ANonFiniteNumberIsRefusedAndLeavesNoLine) {
    TSba_TextFileTable t(db_.get(), "Rows");
    t.AddField("x", TFieldType::ftFloat, 0);
    t.CreateTable();
    // Neither NaN nor infinity has a number text that the import could read, so Post raises an
    // error. The following Append starts over without leaving a line of the refused row.
    for (double bad : {std::nan(""), HUGE_VAL}) {
        t.Append();
        t.SetValue(0, Variant(bad));
        EXPECT_THROW(t.Post(), EConvertError);
    }
    // There is no new Append: the row refused last is still open and only gets another value.
    t.SetValue(0, Variant(2.5));
    t.Post();
    t.Commit();
    ASSERT_EQ(Count("Rows"), 1);
    EXPECT_DOUBLE_EQ(db_->Connection().ExecuteQuery("SELECT [x] FROM [Rows]")->Fields(0).AsFloat(), 2.5);
}

TEST_F(TextFileTable, AFailingImportRaisesAndStillCleansUp) {
    TSba_TextFileTable t(db_.get(), "NoSuchTable");
    t.AddField("a", TFieldType::ftInteger, 0);
    t.Append();
    t.SetValue(0, Variant(int32_t{1}));
    t.Post();
    // The table was never created, so writing the file works and only the import inside Commit
    // fails. The exception reaches the caller, but the file is closed and deleted all the same.
    EXPECT_THROW(t.Commit(), Exception);
    EXPECT_FALSE(t.Opened());
    EXPECT_EQ(TempFiles(), 0u);
    // The connection still serves statements.
    EXPECT_GT(Count("MetaData"), 0);
}

TEST_F(TextFileTable, FreeingAnOpenTableDropsItsFile) {
    {
        TSba_TextFileTable t(db_.get(), "T");
        t.AddField("a", TFieldType::ftInteger, 0);
        t.Append();
        // Posted without a value and never committed, so the file exists when the block ends and
        // has to be removed by the destructor.
        t.Post();
        EXPECT_TRUE(t.Opened());
    }
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(TextFileTable, TempFoldersWithSqlAndPathCharactersLoadTheirOwnFile) {
    // The folder reaches the import statement exactly: ";" and "]" cannot cut it short.
    db_->Connection().Execute("CREATE TABLE [Rows] ([n] Integer)");
    for (const std::string folder : {"t;1", "t]x", "it's", " blank ", "a\"b", "t;Database=/tmp"}) {
        test::TempDir tmp;
        fs::create_directories(tmp.path() / folder);
        // Set before the table object is made, so the temporary file is created in this round's
        // folder.
        test::ScopedEnv env("TMPDIR", (tmp.path() / folder).string());
        TSba_TextFileTable t(db_.get(), "Rows");
        t.AddField("n", TFieldType::ftInteger, 0);
        t.Append();
        t.SetValue(0, Variant(int32_t{7}));
        t.Post();
        EXPECT_NO_THROW(t.Commit()) << folder;
    }
    // Six folders with one row each. A path cut at one of these characters would have failed or
    // looked for the file elsewhere.
    EXPECT_EQ(Count("Rows"), 6);
}

TEST_F(TextFileTable, APlantedLinkAtTheTempNameIsNeverWrittenThrough) {
    // With the counter as the unique name, the next temporary file's name is known in advance.
    test::TempDir reg;
    // A registry file of the test's own lets the counter start afresh, so the first file is
    // Temp1.txt, the name of the link below.
    test::ScopedEnv registry("SBA_REGISTRY_FILE", reg.file("registry.ini"));
    const std::string os = OSName;
    OSName = OSNameWin9x;
    const std::string victim = dir_.write("victim.txt", "keep me");
    fs::create_symlink(victim, tmp_.path() / "t" / "Temp1.txt");
    TSba_TextFileTable t(db_.get(), "T");
    t.AddField("a", TFieldType::ftInteger, 0);
    // Append must create the file itself and refuse a name that is taken, even by a link. Opening
    // it for writing would follow the link and overwrite victim.txt.
    EXPECT_THROW(t.Append(), EInOutError);
    OSName = os;
    EXPECT_EQ(test::ReadWholeFile(victim), "keep me");
}

// Mode 2: a table data set on the server database that sends its rows in one batch per commit.
TEST(ServerTextFileTable, RowsGoInBatches) {
    SBA_REQUIRE_PG_SERVER();
    const std::string name = test::PgTestDbName("tft");
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    // Removes what an interrupted earlier run may have left under the same name, since creating an
    // existing database fails.
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    server.Execute("CREATE DATABASE [" + name + "]");
    {
        // The session lives in this block so that its connection is gone before the last
        // statement: PostgreSQL does not drop a database in use.
        DBConfigRec config;
        config.DBType = 2;
        config.CurrServer = test::PgServerSource();
        config.DataBaseName = name;
        config.WinIntSec = true;
        TSba_DatabaseDataModule db(config);
        // The database was made with plain SQL and not by the session's CreateDatabase, so the
        // session has to be told that it is attached.
        db.SetAttached(true);
        ASSERT_TRUE(db.Connect(false));
        auto count = [&] {
            return db.Connection().ExecuteQuery("SELECT Count(*) FROM [Rows]")->Fields(0).AsInteger();
        };
        {
            TSba_TextFileTable t(&db, "Rows");
            ASSERT_EQ(t.Mode(), 2);
            t.AddField("name", TFieldType::ftString, 20);
            t.AddField("n", TFieldType::ftInteger, 0);
            t.AddField("x", TFieldType::ftFloat, 0);
            t.CreateTable();
            for (int commit = 0; commit < 2; ++commit) {
                for (int row = 0; row < 3; ++row) {
                    t.Append();
                    t.SetValue(0, Variant("it's \"q\""));
                    t.SetValue(1, Variant(int32_t{commit * 10 + row}));
                    t.SetValue(2, Variant(0.5 * row));
                    t.Post();
                }
                // Posted rows are not in the table yet: before the commits the count is 0 and then
                // 3, although three more rows are waiting each time.
                EXPECT_EQ(count(), commit * 3);
                t.Commit();
                // Unlike a table in mode 1, this one stays open after a commit and takes the next
                // rows.
                EXPECT_TRUE(t.Opened());
                EXPECT_EQ(count(), commit * 3 + 3);
            }
            // Rows posted after the last commit are dropped with the object.
            t.Append();
            t.SetValue(1, Variant(int32_t{99}));
            t.Post();
        }
        // Two commits of three rows. The row with 99 went away with the object.
        EXPECT_EQ(count(), 6);
        // The number 12 is commit 1, row 2, so x is 0.5 * 2 = 1.0.
        auto rs = db.Connection().ExecuteQuery("SELECT [name], [x] FROM [Rows] WHERE [n] = 12");
        EXPECT_EQ(rs->Fields(0).AsString(), "it's \"q\"");
        EXPECT_DOUBLE_EQ(rs->Fields(1).AsFloat(), 1.0);
        db.Connection().Close();
    }
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
}

}  // namespace
}  // namespace sba
