#include "SbaLoaderDataHandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "ImportTestSession.h"
#include "ScriptedLoader.h"
#include "SbaDbFactTable.h"
#include "SbaDbLoader.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {
namespace {

// A base loader that the import run sees as its loader.
struct HookedLoader : TSba_DbLoader, test::ScriptedLoader {
    explicit HookedLoader(TSba_DatabaseDataModule* db)
        : TSba_DbLoader(db, nullptr), test::ScriptedLoader(6, {}, std::make_shared<test::LoaderRecord>()) {}
};

class LoaderDataHandlerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(GetParam()));
        session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (1, 'login')");
        session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Name]) VALUES (2, 'logout')");
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(&session_.Db());
        meter_ = std::make_unique<TSba_DbFactTable>(md_.get(), "Event_meter");
    }
    void WriteDef(const std::string& text) {
        std::ofstream(session_.DataDir() + PercentileDefFileName, std::ios::binary) << text;
    }
    // One transaction row: Event_map id, response time, status.
    void Row(TSba_DbLoader& loader, int32_t id, double value, int32_t status) {
        for (int c = 0; c < meter_->ColumnCount; ++c) meter_->SetInt(c, 0);
        meter_->SetInt(1, id);
        meter_->SetFloat(3, value);
        meter_->SetInt(4, status);
        ASSERT_TRUE(loader.TransactionRowHandler);
        loader.TransactionRowHandler(meter_.get());
    }
    bool TableExists() {
        try {
            session_.Count("SELECT COUNT(*) FROM [BasicTransactionPercentile]");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    int Rows(const std::string& name) {
        return session_.Count("SELECT COUNT(*) FROM [BasicTransactionPercentile] WHERE [Event Name] = '" + name + "'");
    }

    test::ImportSession session_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
    std::unique_ptr<TSba_DbFactTable> meter_;
};

TEST_P(LoaderDataHandlerTest, FirstFullResultWritesOneHundredRowsPerTransaction) {
    HookedLoader loader(&session_.Db());
    TSba_LoaderDataHandler handler;
    handler.SetDatabase(&session_.Db());
    handler.Prepare(&loader, 0, false);
    ASSERT_TRUE(handler.HookInstalled());
    for (int i = 1; i <= 50; ++i) {
        Row(loader, 1, i * 0.1, 1);
        Row(loader, 2, i * 0.2, 1);
    }
    Row(loader, 3, 1.0, 1);  // an id without a name in Event_map
    handler.Finish();
    EXPECT_EQ(Rows("login"), 100);
    EXPECT_EQ(Rows("logout"), 100);
    EXPECT_EQ(Rows(""), 100);
}

TEST_P(LoaderDataHandlerTest, LaterResultsAndSummaryModeDropTheTable) {
    struct Case {
        int32_t results;
        bool summary;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        session_.Exec("CREATE TABLE [BasicTransactionPercentile] ([Event Name] Text (255))");
        HookedLoader loader(&session_.Db());
        TSba_LoaderDataHandler handler;
        handler.SetDatabase(&session_.Db());
        handler.Prepare(&loader, c.results, c.summary);
        EXPECT_FALSE(handler.HookInstalled());
        EXPECT_FALSE(loader.TransactionRowHandler);
        handler.Finish();
        EXPECT_FALSE(TableExists()) << c.results << " " << c.summary;
    }
}

TEST_P(LoaderDataHandlerTest, FiltersAndTheirFile) {
    struct Case {
        const char* def;  // nullptr: no file
        int loginRows;    // rows counted under login (status 1 and status 0 each once)
    };
    for (const Case c : {Case{"[LoaderInfo]\nNumFilters=1\nFilterField0=4\nFilterValues0=1\n", 1},
                         Case{"[LoaderInfo]\nNumFilters=1\nFilterField0=4\nFilterValues0=0, 1\n", 2},
                         Case{nullptr, 2}}) {
        if (c.def) WriteDef(c.def);
        else std::remove((session_.DataDir() + PercentileDefFileName).c_str());
        HookedLoader loader(&session_.Db());
        TSba_LoaderDataHandler handler;
        handler.Prepare(&loader, 0, false);
        Row(loader, 1, 1.0, 1);
        Row(loader, 1, 1.0, 0);
        TSba_RangeValueCount* counter = handler.PercentFromLoader().Groups().FindGroup("1");
        ASSERT_NE(counter, nullptr);
        EXPECT_DOUBLE_EQ(counter->Total(), c.loginRows) << (c.def ? c.def : "no file");
    }
}

TEST_P(LoaderDataHandlerTest, AnEmptyOrNonIntegerValueListFailsThePreparation) {
    for (const char* values : {"", "1,x"}) {
        WriteDef(std::string("[LoaderInfo]\nNumFilters=1\nFilterField0=4\nFilterValues0=") + values + "\n");
        HookedLoader loader(&session_.Db());
        TSba_LoaderDataHandler handler;
        EXPECT_THROW(handler.Prepare(&loader, 0, false), std::exception) << values;
    }
}

TEST_P(LoaderDataHandlerTest, ADeferredTransactionDropsTheTableInsteadOfWritingIt) {
    session_.Exec("CREATE TABLE [BasicTransactionPercentile] ([Event Name] Text (255))");
    HookedLoader loader(&session_.Db());
    TSba_LoaderDataHandler handler;
    handler.SetDatabase(&session_.Db());
    handler.Prepare(&loader, 0, false);
    for (int id = 1; id <= PercentileMaxGroups + 1; ++id) Row(loader, id, 1.0, 1);
    EXPECT_GT(handler.PercentFromLoader().Groups().GetDeferredCount(), 0);
    Row(loader, 1, 2.0, 1);  // no longer counted
    handler.Finish();
    EXPECT_FALSE(TableExists());
}

TEST_P(LoaderDataHandlerTest, AnUnpreparedHandlerFinishesWithoutTouchingTheTable) {
    session_.Exec("CREATE TABLE [BasicTransactionPercentile] ([Event Name] Text (255))");
    TSba_LoaderDataHandler handler;
    handler.SetDatabase(&session_.Db());
    handler.Finish();
    EXPECT_TRUE(TableExists());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoaderDataHandlerTest, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
