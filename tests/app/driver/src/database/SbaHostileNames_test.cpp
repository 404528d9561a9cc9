// Names from callers and files that hold brackets, quotes, ";", "--" or placeholders: the statements
// built from them keep their shape, and nothing but the named table is read or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AdoDataSet.h"
#include "Dialogs.h"
#include "JetText.h"
#include "SbaDatabaseDataModule.h"
#include "SbaGraphStatement.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SqlTokens.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

using namespace sqltok;

const std::vector<std::string> HostileNames = {
    "[a], (SELECT [Table Name] FROM MetaData) as [b]", "a]b", "[x", "y]", "Event_map --", "a; DROP TABLE MetaData",
    "it's", "\"q\"", "%EVENT_ID%", "[a]] as [b]"};

// The words of a statement outside its names and strings, upper-cased.
std::vector<std::string> Words(const std::string& sql) {
    std::vector<std::string> words;
    for (const TToken& t : TokenizeOneStatement(sql))
        if (t.Kind == TTok::Word) words.push_back(UpperCase(t.Text));
    return words;
}

TEST(HostileNames, AGraphAliasIsOneNameWhateverItHolds) {
    TSba_GraphStatement st;
    for (const std::string& alias : HostileNames) {
        const std::string item = st.SelectItem("[Value]", alias, "", agSum);
        auto toks = TokenizeOneStatement("SELECT " + item + " FROM T");
        std::vector<std::string> names;
        for (const TToken& t : toks)
            if (t.Kind == TTok::Bracket) names.push_back(t.Text);
        ASSERT_EQ(names.size(), 2u) << item;
        EXPECT_EQ(names[0], "Value");
        EXPECT_EQ(Words("SELECT " + item + " FROM T"), (std::vector<std::string>{"SELECT", "SUM", "AS", "FROM", "T"}))
            << item;
    }
    // One bracketed name stays as the caller wrote it.
    EXPECT_EQ(st.SelectItem("[Value]", "[a]]b]", "", agSum), "Sum([Value]) as [a]]b]");
}

// A database of the first kind with the catalogue and loader modules bound to it, a table that a
// statement must never read and rows that it must never delete.
class HostileNamesOnTheDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = dir_.file("run.mdb");
        std::filesystem::copy_file(test::BinaryDir() + "/data/loader.mdb", path);
        DBConfigRec config;
        config.DBPath = path;
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        ASSERT_TRUE(db_->Connect(false));
        db_->SetHideSqlErrors(true);
        md_.SetDatabase(db_.get());
        loader_.Connect(db_.get());
        Exec("CREATE TABLE [Secret] ([v] Long)");
        Exec("INSERT INTO [Secret] VALUES (4242)");
        Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (5, 'T', 'kept', -1)");
    }
    void TearDown() override { md_.SetDatabase(nullptr); }
    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }
    int Count(const std::string& table) {
        return db_->Connection().ExecuteQuery("SELECT Count(*) FROM " + QuoteName(table))->Fields(0).AsInteger();
    }

    test::TempDir dir_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule md_;
    TSba_LoaderMetadataDataModule loader_;
    TScopedModalAnswer answers_{[](const TDialogRequest& r) { return DefaultAnswer(r); }};
};

TEST_F(HostileNamesOnTheDatabase, LoaderTableNamesNeverChangeTheStatement) {
    for (const std::string& table : HostileNames) {
        loader_.DeleteResultRows(table, 1, false);
        TStringList values;
        values.Add("1");
        loader_.InsertValues(table, values);
        // The text import names exactly this table and this folder.
        const std::string sql = loader_.JetImportSql(table, dir_.str() + "/a;b]", "1.txt");
        TDbStatementPlan plan = db_->Connection().Session().Dialect().Translate(sql);
        EXPECT_EQ(plan.Kind, TDbStatementPlan::TKind::TextImport) << sql;
        EXPECT_EQ(plan.Table, table) << sql;
        EXPECT_EQ(plan.File, dir_.str() + "/a;b]/1.txt") << sql;
    }
    EXPECT_EQ(Count("Event_map"), 1);
    EXPECT_EQ(Count("Secret"), 1);
    EXPECT_GT(Count("MetaData"), 0);
}

TEST_F(HostileNamesOnTheDatabase, ACatalogueFieldIsOneNameAndReadsNoOtherTable) {
    Exec("CREATE TABLE [Dim] ([a] Long)");
    Exec("INSERT INTO [Dim] VALUES (1)");
    ASSERT_TRUE(md_.OpenDimensionValues("", "Dim", "[a]", 0, "", ""));
    EXPECT_EQ(md_.MetaDataQuery().Fields(0).AsInteger(), 1);
    for (const std::string field : {"[a] as DName, (SELECT Max([v]) FROM [Secret]) as [x]",
                                    "[a] as DName FROM [Secret] --", "[a]] as [b]"}) {
        if (md_.OpenDimensionValues("", "Dim", field, 0, "", "")) {
            for (; !md_.MetaDataQuery().Eof(); md_.MetaDataQuery().Next())
                for (int i = 0; i < md_.MetaDataQuery().FieldCount(); ++i)
                    EXPECT_NE(md_.MetaDataQuery().Fields(i).AsString(), "4242") << field;
        }
    }
}

TEST_F(HostileNamesOnTheDatabase, PlaceholdersInAValueAreNotReplacedAgain) {
    // A map table whose name holds the next placeholder: the one table of that name is read.
    Exec("CREATE TABLE [M%EVENT_ID%] ([Event ID] Long, [Event Name] Text (20))");
    Exec("INSERT INTO [M%EVENT_ID%] VALUES (5, 'right')");
    Exec("CREATE TABLE [M5] ([Event ID] Long, [Event Name] Text (20))");
    Exec("INSERT INTO [M5] VALUES (5, 'wrong')");
    std::string name;
    md_.GetEventName("M%EVENT_ID%", 5, name);
    EXPECT_EQ(name, "right");
}

}  // namespace
}  // namespace sba
