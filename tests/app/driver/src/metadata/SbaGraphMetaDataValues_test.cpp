// Graph and global metadata reading values through filter conditions expanded by the names map,
// on SQLite and on the PostgreSQL server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "AnalysisDatabaseConfig.h"
#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "PrivateInstallation.h"
#include "SbaDatabaseDataModule.h"
#include "SbaFilter.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

using test::TBackend;

// Turns a dimension into one comparable string, with a space after each value: values T1 and T2
// give "T1 T2 ". A null pointer gives "(none)" and a dimension with no values gives "", so the two
// cases stay apart in an expectation.
std::string Texts(const TSba_Dimension* d) {
    if (!d) return "(none)";
    std::string r;
    for (int i = 0; i < d->NumValues; ++i) {
        std::string t;
        d->GetValueText(i, t);
        r += t + " ";
    }
    return r;
}

// Runs the same rows and chart groups on both backends. SetUp fills the tables first, builds the
// metadata over the open connection, then writes the chart groups that the global metadata is made
// from.
class GraphMetaDataValues : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        ResetSettingsGlobals();
        FreeSettingsIniFiles();
        if (GetParam().Server) {
            SBA_REQUIRE_PG_SERVER();
            // The counter gives each server test of this process its own database, gmd1, gmd2 and
            // so on. On SQLite name_ stays empty, which TearDown reads as nothing to drop.
            static int counter = 0;
            name_ = test::PgTestDbName("gmd" + IntToStr(++counter));
        }
        const std::string path = dir_.file("run.mdb");
        db_ = std::make_unique<TSba_DatabaseDataModule>(
            test::FreshAnalysisDatabase(GetParam().Server, server_, name_, path, path));
        db_->SetAttached(true);
        ASSERT_TRUE(db_->Connect(false));
        // Events 1 and 2 are transactions and event 3 is a rendezvous. The meter rows below pair
        // event n with host n, so a condition on one host or one event type selects known rows.
        for (const char* row : {"1, 'Transaction', 'T1', -1", "2, 'Transaction', 'T2', -1", "3, 'Rendezvous', 'R1', -1"})
            Exec(std::string("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (") +
                 row + ")");
        // The doubled quote stores the host name h'3. A filter on it works only if the condition
        // built from the value escapes the quote again.
        for (const char* row : {"1, 'h1', 'l1'", "2, 'h2', 'l2'", "3, 'h''3', 'l3'"})
            Exec(std::string("INSERT INTO [Host] ([Host ID], [Host Name], [Host Location]) VALUES (") + row + ")");
        for (const char* row : {"1, 1, 1.0, 1", "2, 2, 2.0, 2", "3, 3, 3.0, 3"})
            Exec(std::string("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Host ID]) "
                             "VALUES (") +
                 row + ")");
        metadata_ = std::make_unique<TSba_MetadataInfo>(db_.get());
        ASSERT_NE(metadata_->FindFactTable("Event_meter")->FindDimension("Host Location"), nullptr);

        // The names map sections let a filter or a graph say Transaction or Host where the tables
        // have Event Name and Host Name. The file has to be in place before the call below, which
        // reads it again.
        dir_.write("data/ChartGroups.ini",
                   "[MetaDataGroups]\nGroupNames=Trans,Rendezvous\n"
                   "[Trans]\nDimension=Event Type\nDimensionTableName=Event_map\nDimensionValue=Transaction\n"
                   "MainFactTableName=Event_meter\n"
                   "[Trans_NamesMap]\nTransaction=Event Name\nHost=Host Name\n"
                   "[Rendezvous]\nDimension=Event Type\nDimensionTableName=Event_map\nDimensionValue=Rendezvous\n"
                   "MainFactTableName=Event_meter\n"
                   "[Rendezvous_NamesMap]\nRendezvous=Event Name\n");
        GetChartGroupsIni(true);
    }
    void TearDown() override {
        // metadata_ was built on the raw pointer of db_, so it goes first. db_ then closes its
        // connection before the drop, because PostgreSQL refuses to drop a database that still has
        // sessions.
        metadata_.reset();
        db_.reset();
        if (!name_.empty() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
        FreeSettingsIniFiles();
        ResetSettingsGlobals();
    }
    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }

    test::TPrivateInstallation install_;
    // A reference into install_, so install_ must stay declared above it.
    const test::TempDir& dir_ = install_.Dir;
    TAdoConnection server_;
    std::string name_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    std::unique_ptr<TSba_MetadataInfo> metadata_;
};

// The filter names Host, the map turns that into Host Name, and the values checked are those of
// another column of the same table. Host h1 leaves location l1. The unknown host leaves "" and not
// "(none)": the dimension stays, with no values.
TEST_P(GraphMetaDataValues, FilterOnAJoinedTable) {
    struct {
        const char* Host;
        const char* Location;
    } cases[] = {{"h1", "l1 "}, {"h'3", "l3 "}, {"none", ""}};
    for (const auto& c : cases) {
        TSba_NamesMap map;
        map.AddName("Host", "Host Name");
        TSba_FilterData filter;
        filter.AddNewDimension(0, "Host", "Host", "Host", "")->AddValue(c.Host);
        TSba_GraphMetaDataInfo info;
        info.Build(metadata_->FindFactTable("Event_meter"), filter, &map, "Trans", "");
        EXPECT_EQ(Texts(info.FindAnyDimension("Host Location")), c.Location) << c.Host;
        // Event_map is not filtered.
        EXPECT_EQ(Texts(info.FindAnyDimension("Event Name")), "R1 T1 T2 ") << c.Host;
    }
}

TEST_P(GraphMetaDataValues, GroupsTakeTheValuesOfTheirEventTypes) {
    DataCollectionCfgRec config;
    auto global = TSba_GlobalMetaDataInfo::Create(*metadata_, config);
    const TSba_Dimension* trans = global->FindAnyDimension("Transaction");
    EXPECT_EQ(Texts(trans), "T1 T2 ");
    // Rendezvous's Event Name holds R1 alone: a single-value dimension of its own name.
    EXPECT_EQ(Texts(global->FindSingleValueDimension("Rendezvous")), "R1 ");
    // Host h'3 occurs only with the rendezvous event, yet it is listed: the event type condition
    // of Trans narrows Event Name but not the hosts. The apostrophe sorts before the digits, so
    // h'3 comes first.
    EXPECT_EQ(Texts(global->FindAnyDimension("Host")), "h'3 h1 h2 ");
    EXPECT_EQ(metadata_->MetadataModule()->ValueCacheCount(), 0);

    TSba_GraphMetaDataInfo info;
    global->FillGraphMetaData(info, "Trans", global->GetNamesMap("Trans"), false);
    EXPECT_EQ(Texts(info.FindDimension("Transaction")), "T1 T2 ");
}

// Both tests run once for each backend, and the lambda puts the backend's name at the end of the
// test name in place of an index.
INSTANTIATE_TEST_SUITE_P(Kinds, GraphMetaDataValues,
                         ::testing::Values(TBackend{"SQLite", false}, TBackend{"PostgreSQL", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace sba
