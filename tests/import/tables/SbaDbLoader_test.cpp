/*
 * Checks how a loader turns the catalogue table [MetaData] into fact and secondary table objects
 * and joins their columns to one another. Construction reads the catalogue, so tests that alter it
 * do so with SQL before they build the loader. Joins of fact columns are then already in place,
 * while those of a secondary table are made by a separate LinkSecondaryColumns call. The
 * parameterized tests run on database kinds 0 and 2; the last test uses kind 0 to show how
 * settings sections change the limits of secondary tables.
 */
#include "SbaDbLoader.h"

#include <gtest/gtest.h>

#include <memory>

#include "ImportTestSession.h"
#include "SbaLoaderMgr.h"
#include "SysUtils.h"

namespace sba {
namespace {

class DbLoaderTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Kind 2 needs a running server, so this is checked before the session tries to open a
        // database on it.
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(GetParam()));
    }
    test::ImportSession session_;
};

TEST_P(DbLoaderTest, OneObjectPerCatalogueTableWithTheirJoins) {
    TSba_DbLoader loader(&session_.Db(), nullptr);
    ASSERT_FALSE(loader.Fatal);
    // The catalogue describes tables field by field, so the expected number comes from distinct
    // table names, not from rows.
    EXPECT_EQ(loader.SecondaryCount,
              session_.Count("SELECT Count(*) FROM (SELECT DISTINCT [Table Name] FROM [MetaData] WHERE [Main Fact Table "
                             "Flag] = 'no') AS t"));
    EXPECT_EQ(loader.FactCount, session_.Count("SELECT Count(*) FROM (SELECT DISTINCT [Table Name] FROM [MetaData] "
                                               "WHERE [Main Fact Table Flag] = 'yes') AS t"));
    EXPECT_EQ(static_cast<int32_t>(loader.SecondaryTables.size()), loader.SecondaryCount);
    EXPECT_EQ(static_cast<int32_t>(loader.FactTables.size()), loader.FactCount);

    auto* fact = dynamic_cast<TSba_DbFactTable*>(loader.FindTable("Event_meter"));
    // The cast doubles as a check of the class: a table built as the other kind would give null
    // here.
    ASSERT_NE(fact, nullptr);
    EXPECT_EQ(fact->ColumnJoins[1], loader.FindTable("Event_map"));
    EXPECT_EQ(fact->ColumnJoins[7], loader.FindTable("Host"));
    EXPECT_EQ(fact->ColumnJoins[2], nullptr);
    EXPECT_NE(dynamic_cast<TSba_DbSecondaryTable*>(loader.FindTable("Host")), nullptr);
    EXPECT_EQ(loader.FindTable("event_meter"), nullptr);  // names compare exactly
    EXPECT_EQ(loader.FindTable("Nothing"), nullptr);
    EXPECT_EQ(loader.GetFactTable(0), loader.FactTables[0].get());
    // An index just past the end and a negative one both give null instead of raising.
    EXPECT_EQ(loader.GetFactTable(loader.FactCount), nullptr);
    EXPECT_EQ(loader.GetFactTable(-1), nullptr);

    int calls = 0;
    loader.SetTransactionRowHandler([&](TSba_DbFactTable*) { ++calls; });
    EXPECT_TRUE(loader.TransactionHookSet);
    loader.TransactionRowHandler(fact);
    EXPECT_EQ(calls, 1);

    auto* methods = dynamic_cast<TSba_DbSecondaryTable*>(loader.FindTable("J2EE_Methods"));
    ASSERT_NE(methods, nullptr);
    loader.LinkSecondaryColumns(*methods);
    EXPECT_EQ(methods->GetLinkedTable(0), nullptr);
    EXPECT_EQ(methods->GetLinkedTable(1), loader.FindTable("J2EE_LayerNames"));
    EXPECT_EQ(methods->GetLinkedTable(4), loader.FindTable("J2EE_SQLs"));
    // The linked table is already open when it is handed out, not merely found.
    EXPECT_TRUE(methods->GetLinkedTable(4)->IsOpen());
    EXPECT_EQ(methods->GetLinkedTable(99), nullptr);
    EXPECT_EQ(methods->GetLinkName(99), "");
}

// The module counts the database as remote exactly when the loader manager does.
TEST_P(DbLoaderTest, RemoteAsTheManagerDecides) {
    // IsRemoteServer is one static hook for the whole process; it is saved here and put back at
    // the end so that later tests get the usual answer.
    const auto saved = TSba_LoaderMgr::IsRemoteServer;
    for (const bool remote : {false, true}) {
        TSba_LoaderMgr::IsRemoteServer = [remote](const TSba_DatabaseDataModule&) { return remote; };
        TSba_DbLoader loader(&session_.Db(), nullptr);
        EXPECT_EQ(loader.LoaderMetadata->RemoteServer(), remote);
    }
    TSba_LoaderMgr::IsRemoteServer = saved;
}

TEST_P(DbLoaderTest, ALinkToAFactTableIsAnInvalidCast) {
    // The join now names a table that exists but is a fact table, so the failure comes from its
    // class and not from a missing name.
    session_.Exec("UPDATE [MetaData] SET [Join Table Name] = 'Event_meter' WHERE [Table Name] = 'J2EE_Methods' AND "
                  "[Field Number] = 4");
    TSba_DbLoader loader(&session_.Db(), nullptr);
    auto* methods = dynamic_cast<TSba_DbSecondaryTable*>(loader.FindTable("J2EE_Methods"));
    ASSERT_NE(methods, nullptr);
    // Building the loader succeeds with the bad join; the error appears only when the columns are
    // linked.
    EXPECT_THROW(loader.LinkSecondaryColumns(*methods), EInvalidCast);
}

TEST_P(DbLoaderTest, AnUnreadableCatalogueIsFatal) {
    session_.Exec("DROP TABLE [MetaData]");
    TSba_DbLoader loader(&session_.Db(), nullptr);
    EXPECT_TRUE(loader.Fatal);
    // The count stays at -1, not 0, when the catalogue cannot be read.
    EXPECT_EQ(loader.SecondaryCount, -1);
    EXPECT_TRUE(loader.SecondaryTables.empty());
    EXPECT_TRUE(loader.FactTables.empty());
    EXPECT_GE(loader.LoaderMetadata->GetSqlErrors().Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DbLoaderTest, ::testing::Values(0, 2), test::KindName);

TEST(DbLoaderSettings, SectionsSetTheLimitsOfTheirTables) {
    test::ImportSession session;
    ASSERT_TRUE(session.Open(0));
    // An empty section keeps the defaults, [host] reaches Host despite its letter case, a section
    // for an unknown table is ignored, and a value that is not a number leaves the default.
    session.WriteLoaderSettings(
        "[Event_map]\n"
        "[host]\nMaxRecords=3\nDontTouchCol=2\nDefaultStr=other\n"
        "[No_such_table]\nMaxRecords=1\n"
        "[Script]\nMaxRecords=not a number\n");
    TSba_DbLoader loader(&session.Db(), nullptr);
    struct Case {
        const char* table;
        int32_t maxRecords;
        int32_t dontTouch;
        const char* defaultStr;
    };
    // 2147483647 is the largest int32_t, in effect no limit, and -1 is no column index, so by
    // default no column is exempt from DefaultStr.
    const Case cases[] = {{"Event_map", 2147483647, -1, "N\\A"},
                          {"Host", 3, 2, "other"},
                          {"Script", 2147483647, -1, "N\\A"},
                          {"VuserGroup", 2147483647, -1, "N\\A"}};
    for (const Case& c : cases) {
        auto* table = dynamic_cast<TSba_DbSecondaryTable*>(loader.FindTable(c.table));
        ASSERT_NE(table, nullptr) << c.table;
        EXPECT_EQ(table->MaxRecords, c.maxRecords) << c.table;
        EXPECT_EQ(table->DontTouchCol, c.dontTouch) << c.table;
        EXPECT_EQ(table->DefaultStr, c.defaultStr) << c.table;
    }
}

}  // namespace
}  // namespace sba
