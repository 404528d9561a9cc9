// Text as both kinds of database store it: UTF-8 stays as it is, a byte outside a UTF-8 sequence is
// read as code page 1252, and a text and a statement holding it give the same stored bytes.
#include <gtest/gtest.h>

#include <string>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbBackend.h"
#include "DbText.h"
#include "TestSupport.h"

namespace sba {
namespace {

TEST(DbText, BytesOutsideUtf8AreReadAsCodePage1252) {
    struct {
        std::string in, out;
    } const cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},  // UTF-8 stays
        {"Zq a \xff\xfe b Qz", "Zq a \xc3\xbf\xc3\xbe b Qz"},
        {"\x80\x81\x9f", "\xe2\x82\xac\xc2\x81\xc5\xb8"},             // the euro sign, an undefined byte, Y diaeresis
        {"\xc3", "\xc3\x83"},                                         // a sequence cut at the end
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                             // an overlong form
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},             // a surrogate
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},  // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DbText(c.in), c.out) << c.in;
        EXPECT_EQ(IsDbText(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(IsDbText(DbText(c.in))) << c.in;
    }
}

// A file database takes the text of a parameter and of a literal alike: one row is found by both.
TEST(DbText, AFileDatabaseStoresParametersAndLiteralsAlike) {
    test::TempDir dir;
    CreateSqliteDatabaseFile(dir.file("t.mdb"));
    TAdoConnection db;
    db.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file("t.mdb"));
    db.Open();
    db.Execute("CREATE TABLE [T] ([Name] Text (255))");
    const std::string odd = "Zq a \xff\xfe b Qz";
    db.Execute("INSERT INTO [T] VALUES ('" + odd + "')");
    EXPECT_EQ(db.ExecuteQuery("SELECT [Name] FROM [T]")->Fields(0).AsString(), DbText(odd));
    EXPECT_EQ(db.ExecuteQuery("SELECT Count(*) FROM [T] WHERE [Name] = '" + odd + "'")->Fields(0).AsInteger(), 1);
}

}  // namespace
}  // namespace sba
