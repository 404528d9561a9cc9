#include "SbaDbLoader6.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DbText.h"
#include "GenRun.h"
#include "IniFiles.h"
#include "ImportTestSession.h"
#include "LoaderFixture.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderDataHandler.h"
#include "SbaLoaderDataHandler.h"
#include "SbaRCDimensionData.h"
#include "TokenFiles.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// The acceptance run: 10 vusers in 2 groups, 2 scripts, 2 hosts, no pauses, 3 rendezvous; each vuser
// with 100 transactions of 3 names and "mic_conn" samples every second from 0 to 599 s.
const std::vector<std::string> SmallRun = {"seed=7",         "groups=2",       "vusers=5",           "hosts=2",
                                          "rendezvous=3",   "pauses=0",       "duration=600",       "start=1700000000",
                                          "iterations=100", "transactions=3", "vuser_web=600",      "vuser_datapoints=0"};
// Every kind of data point besides.
std::vector<std::string> MixedRun() {
    std::vector<std::string> knobs = SmallRun;
    knobs.back() = "vuser_datapoints=40";
    knobs.push_back("network=2");
    knobs.push_back("timeouts=1");
    return knobs;
}
const char* const AllTables[] = {"Result",  "VuserEvent_meter", "Event_meter",     "Event_map",     "VuserGroup",
                                 "VuserId", "Script",           "Host",            "RTSInfo",       "WebEvent_meter",
                                 "DataPoint_meter",             "Monitor_meter",   "Description"};

using test::Controller;
using test::ReadFile;
using test::TextFilesIn;
using Loader6Base = test::LoaderBase<TSba_DbLoader6>;

class Loader6Test : public Loader6Base, public ::testing::WithParamInterface<int> {
protected:
    int Kind() const override { return GetParam(); }
};

TEST_P(Loader6Test, AGeneratedRunGivesTheRowsOfItsManifest) {
    const std::string sbr = GenerateRun(SmallRun);
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_FALSE(loader->Fatal());

    for (const char* table : AllTables) EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    EXPECT_EQ(Rows("VuserEvent_meter"), 70);
    // 1000 transactions, the scenario start and end, 3 rendezvous.
    EXPECT_EQ(Rows("Event_meter"), 1005);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Transaction'"), 3);
    // Passed and failed transactions.
    EXPECT_GT(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [Status1] = 1"), 800);
    EXPECT_GT(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [Status1] = 0"), 0);
    // Per vuser 100 web rows: 99 intervals of 6 samples closed by the next sample, each at its start
    // (0, 6, 12, ...), and the last one (594 to 599) written at the end.
    EXPECT_EQ(Rows("WebEvent_meter"), 1000);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [WebEvent_meter] WHERE [End Time] = 594"), 10);
    EXPECT_EQ(session_.Count("SELECT Count(DISTINCT [End Time]) FROM [WebEvent_meter]"), 100);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [WebEvent_meter] WHERE [Vuser ID] < 0 OR [Acount] <> 1"), 0);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Rendezvous'"), 3);
    EXPECT_EQ(Rows("Host"), 2);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Host] WHERE [Host Location] = 'N/A'"), 0);

    // The scenario end row: 600 s after the start.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [End Time] = 601 AND [Event ID] = -1"), 1);
    const LoadInfoRec outcome = loader->Outcome();
    EXPECT_EQ(outcome.ElapsedEnd, 601);
    EXPECT_EQ(outcome.ScenarioStartTime, 1700000000);
    EXPECT_EQ(outcome.ScenarioEndTime, 1700000601);
    // Every state's in and out flags add up to the users still in it at the end: all ended.
    EXPECT_EQ(session_.Count("SELECT Sum([InOut Flag]) FROM [VuserEvent_meter] WHERE [Vuser Status ID] = 4"), 10);
    EXPECT_EQ(session_.Count("SELECT Sum([InOut Flag]) FROM [VuserEvent_meter] WHERE [Vuser Status ID] <> 4"), 0);
    // Instance ids run through the fact rows once.
    EXPECT_EQ(session_.Count("SELECT Count(DISTINCT [Event Instance ID]) FROM [Event_meter]"), 1005);
    EXPECT_EQ(session_.Count("SELECT Max([Event Instance ID]) FROM [WebEvent_meter]") + 1, 2005);

    TDBNotificationRec rec;
    rec.PropertyName = "VuserID";
    ASSERT_TRUE(loader->LoaderMetadata->ReadNotification(rec));
    EXPECT_EQ(rec.Value, "1-10,Dummy2");
    EXPECT_EQ(rec.AddInfo, "*");
    EXPECT_EQ(rec.IntVal, -1);
    EXPECT_EQ(TextFilesIn(session_.TempFolder()), 0);
    // The rendezvous values reached the value ranges.
    EXPECT_GE(ranges_.RecordCount(), 1);

    // A second result in the same session gets the next id and merges the vuser ids.
    loader.reset();
    const std::string second = GenerateRun({"seed=8", "groups=1", "vusers=12", "hosts=1", "pauses=0"}, "second");
    auto next = NewLoader();
    next->Load(second);
    ASSERT_EQ(next->Status(), 0) << Log(*next);
    EXPECT_EQ(next->FResultId, 1);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Result] WHERE [Result ID] = 1"), 1);
    ASSERT_TRUE(next->LoaderMetadata->ReadNotification(rec));
    EXPECT_EQ(rec.Value, "1-12,Dummy2");
}

TEST_P(Loader6Test, EveryKindOfDataPointGivesTheRowsOfItsManifest) {
    const std::string sbr = GenerateRun(MixedRun());
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    for (const char* table : AllTables) EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    EXPECT_GT(Rows("DataPoint_meter"), 0);
    EXPECT_GT(Rows("Monitor_meter"), 0);
    // A name in no definition set is a "DataPoint"; a segment's name carries three blanks, its
    // value range does not; network rows exist before their first value.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'DataPoint' AND "
                             "[Event Name] = 'dp_plain'"),
              1);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 'Segment 1   '"), 1);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'network'"), 2);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Monitor_meter] WHERE [Host ID] <> -1"), 0);
    bool segmentRange = false;
    for (int i = 0; i < ranges_.RecordCapacity(); ++i) segmentRange = segmentRange || ranges_.Record(i).Name == "Segment 1";
    EXPECT_TRUE(segmentRange);
    // Hits, Throughput and HTTP_200 each keep an id of their own.
    for (const char* web : {"Hits", "Throughput", "HTTP_200"})
        EXPECT_EQ(session_.Count(std::string("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = '") + web + "'"), 1)
            << web;
    // Instance ids are unique over all fact tables.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM (SELECT [Event Instance ID] FROM [Event_meter] UNION SELECT [Event "
                             "Instance ID] FROM [WebEvent_meter] UNION SELECT [Event Instance ID] FROM "
                             "[DataPoint_meter] UNION SELECT [Event Instance ID] FROM [Monitor_meter]) AS ids"),
              Rows("Event_meter") + Rows("WebEvent_meter") + Rows("DataPoint_meter") + Rows("Monitor_meter"));
}

TEST_P(Loader6Test, AggregatedImportGivesTheAggregatedCountsOfItsManifest) {
    session_.WriteProductIni(
        "[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\nAggSecGran=5\n");
    const std::string sbr = GenerateRun(MixedRun());
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_TRUE(loader->Outcome().Aggregated);
    EXPECT_EQ(Rows("Event_meter"), manifest_.Count("VuserFiles", "AggEvent_meter") + 5);
    EXPECT_EQ(Rows("WebEvent_meter"), manifest_.Count("VuserFiles", "AggWebEvent_meter"));
    EXPECT_EQ(Rows("DataPoint_meter"), manifest_.Count("VuserFiles", "AggDataPoint_meter"));
    EXPECT_EQ(Rows("Monitor_meter"), manifest_.Count("Tables", "Monitor_meter"));
    EXPECT_EQ(Rows("VuserId"), manifest_.Count("Tables", "VuserId") + 1);
    const std::string transactions = "FROM [Event_meter] WHERE [Event ID] IN (SELECT [Event ID] FROM [Event_map] "
                                     "WHERE [Event Type] = 'Transaction')";
    EXPECT_EQ(session_.Count("SELECT Count(*) " + transactions + " AND [Vuser ID] <> -1"), 0);
    EXPECT_EQ(session_.Count("SELECT Sum([Acount]) " + transactions), 1000);
}

TEST_P(Loader6Test, MonitorFilesWithTheirBreakdownsGiveTheRowsOfTheManifest) {
    std::vector<std::string> knobs = MixedRun();
    knobs.push_back("monitors=8");
    knobs.push_back("monitor_samples=600");
    const std::string sbr = GenerateRun(knobs);
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    for (const char* table : AllTables) EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    EXPECT_GT(manifest_.Count("Monitors", "BreakdownRows"), 0);
    // The monitors' hosts have their Host rows without a location.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Host] WHERE [Host Name] LIKE 'mon_server%' AND [Host Location] = 'N/A'"), 2);
    // COM and .NET: the interface (class) and method rows; the breakdown rows carry the interface id
    // in column 1, the method id in column 5 and a count of 5 s times the call rate.
    for (const char* pair : {"comp_interface' AND [Event Name] = 'IOrder", "dotnet_class' AND [Event Name] = '\\Orders",
                             "ejb_class' AND [Event Name] = 'Cart"}) {
        SCOPED_TRACE(pair);
        const std::string outer = std::string("(SELECT [Event ID] FROM [Event_map] WHERE [Event Type] = '") + pair + "')";
        EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [Event ID] = " + outer), 599);
        EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [Event ID] = " + outer + " AND [Acount] < 1"), 0);
    }
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'comp_method' AND [Event Name] = 'Submit'"), 1);
    // EJB counters write no plain rows.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] LIKE '/EJB/%'"), 0);
    // The counter without definition is named once; the short file is not read.
    const std::string log = Log(*loader);
    const std::string line = "75001 Monitor Data Point : undefined_counter. DataPoint .def file is missing or empty.";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Monitor Data Point : ."), std::string::npos) << log;
}

TEST_P(Loader6Test, TheFirstFullImportCountsTheTransactionPercentiles) {
    // As an import run does: a handler per import, freed with the loader after it.
    const auto import = [&](const std::string& name, int32_t resultCount) {
        const std::string sbr = GenerateRun(SmallRun, name);
        auto loader = NewLoader();
        TSba_LoaderDataHandler handler;
        handler.SetDatabase(&session_.Db());
        handler.Prepare(loader.get(), resultCount, false);
        // Every full-mode result counts: its share of the kept distributions.
        EXPECT_TRUE(handler.HookInstalled());
        loader->Load(sbr);
        ASSERT_EQ(loader->Status(), 0) << Log(*loader);
        const LoadInfoRec outcome = loader->Outcome();
        loader.reset();
        handler.Finish(outcome);
    };
    import("run", 0);
    for (const char* name : {"trans_1", "trans_2", "trans_3"})
        EXPECT_EQ(Count(std::string("SELECT Count(*) FROM [BasicTransactionPercentile] WHERE [Event Name] = '") + name +
                        "'"),
                  100)
            << name;
    EXPECT_EQ(Count("SELECT Count(*) FROM [BasicTransactionPercentile]"), 300);
    // A second result of the session drops the table.
    import("second", 1);
    EXPECT_THROW(Count("SELECT Count(*) FROM [BasicTransactionPercentile]"), std::exception);
}

TEST_P(Loader6Test, RemoteTransferOfTheSameRun) {
    if (GetParam() != 2) GTEST_SKIP() << "the remote transfer belongs to the server kind";
    const std::string sbr = GenerateRun(SmallRun);
    auto loader = NewLoader();
    loader->LoaderMetadata->SetRemoteServer(true);
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    for (const char* table : AllTables) EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    EXPECT_EQ(TextFilesIn(session_.TempFolder()), 0);
    EXPECT_EQ(TextFilesIn(session_.ServerFolder()), 0);
}

TEST_P(Loader6Test, CancelDuringTheControllerFileRemovesTheTextFiles) {
    const std::string sbr = GenerateRun(SmallRun);
    auto loader = NewLoader();
    CancelProgress();
    loader->Load(sbr);
    EXPECT_EQ(loader->Status(), 1);
    EXPECT_EQ(TextFilesIn(session_.TempFolder()), 0);
    EXPECT_EQ(Rows("VuserEvent_meter"), 0);
    EXPECT_EQ(Rows("Event_meter"), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Loader6Test, ::testing::Values(0, 2), test::KindName);

using Loader6Jet = Loader6Base;

TEST_F(Loader6Jet, ResultFileCases) {
    struct Case {
        const char* scenario;  // [Scenario] lines besides the defaults
        int status;
        const char* logged;    // a text of the error log ("" none)
    };
    const Case cases[] = {
        {"Start_time=757375200\nStop_time=757375800\n", 0, ""},
        {"Start_time=757375200\nStop_time=757375800\nDaylight_Bias=1\n", 2, "the Start_time is 757375200"},
        {"Start_time=\nStop_time=757375800\n", 2, "Error 75011: in file @ the Start_time is empty"},
        {"Start_time=757375800\nStop_time=5\n", 2, "Error 75012: in file @ the Stop_time is 5"},
        {"Start_time=757375800\n", 2, "the Stop_time is 0"},
        {"Start_time=757375800\nStop_time=757376800\nTime_Zone=east\n", 2, "Error: "},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const std::string name = "case" + std::to_string(i++);
        const std::string folder = session_.Dir().file(name);
        const std::string sbr = folder + "/case.sbr";
        session_.Dir().write(name + "/case.sbr", std::string("[Scenario]\n") + c.scenario);
        test::WriteRecords(folder + "/_t_rep.eve", {Controller(1011, {757375200}), Controller(1012, {757375500})});
        const int rowsBefore = Rows("VuserEvent_meter") + Rows("Event_meter") + Rows("Result");
        auto loader = NewLoader();
        loader->Load(sbr);
        EXPECT_EQ(loader->Status() == 0 && !loader->Fatal() ? 0 : 2, c.status);
        const std::string log = Log(*loader);
        std::string expected = c.logged;
        if (const size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, sbr);
        if (!expected.empty()) {
            EXPECT_NE(log.find(expected), std::string::npos) << log;
        }
        if (c.status == 0) {
            auto q = session_.Db().Connection().ExecuteQuery("SELECT [Scenario Name], [Result Name] FROM [Result]");
            EXPECT_EQ(q->Fields(0).AsString(), "Not available");
            EXPECT_EQ(q->Fields(1).AsString(), "case.sbr");
        }
        if (c.status != 0) {
            EXPECT_EQ(Rows("VuserEvent_meter") + Rows("Event_meter") + Rows("Result"), rowsBefore);
        }
    }
    // A result file that does not exist leaves the database as it was.
    const int before = Rows("Result");
    auto loader = NewLoader();
    loader->Load(session_.Dir().file("nowhere/none.sbr"));
    EXPECT_EQ(loader->Status(), 2);
    EXPECT_NE(Log(*loader).find("Error 75010: Can't find file " + session_.Dir().file("nowhere/none.sbr")),
              std::string::npos);
    EXPECT_EQ(Rows("Result"), before);
}

TEST_F(Loader6Jet, ControllerEventEdgeCases) {
    const std::string folder = session_.Dir().file("edge");
    fs::create_directories(folder);
    session_.Dir().write("edge/edge.sbr", "[Scenario]\nStart_time=1700000000\nStop_time=1700000900\n");
    // No scenario start record: the first load sets the start; no scenario end: the last vuser time ends it.
    test::WriteRecords(folder + "/_t_rep.eve",
                       {Controller(1004, {"g", 1, 1700000010, 0, "s", "h1"}),
                        Controller(1004, {"g", 1, 1700000011, 0, "s", "h1"}),  // a second load of the same user
                        Controller(1004, {"sb_mon", 1, 1700000012, 0, "mon", "h2"}),
                        Controller(1000, {"g", 1, 1700000013, 0}),
                        Controller(1002, {"nobody", 9, 1700000014, 0}),  // unknown users are skipped
                        Controller(1001, {"g", 1, 1700000050, 0, 3}),
                        Controller(1001, {"sb_mon", 1, 1700000060, 0, 0})});
    auto loader = NewLoader();
    loader->Load(folder + "/edge.sbr");
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_EQ(loader->FScenarioStart, 1700000010);
    EXPECT_EQ(loader->FDuration, 40);
    EXPECT_EQ(loader->FScenarioEnd, 1700000050);
    // 1 + 2 (second load: leave and enter state 0) + 2 (ready) + 2 (end); the monitor user writes none.
    EXPECT_EQ(Rows("VuserEvent_meter"), 7);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [VuserEvent_meter] WHERE [Vuser End Status ID] <> 0"), 1);
    // The end status (file 3 is stored as 1) sits in the entering row of the end only.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [VuserEvent_meter] WHERE [Vuser End Status ID] = 1 AND "
                             "[Vuser Status ID] = 4 AND [InOut Flag] = 1 AND [End Time] = 40"),
              1);
    EXPECT_EQ(Rows("VuserGroup"), 1);
    EXPECT_EQ(Rows("VuserId"), 1);
    EXPECT_EQ(Rows("Host"), 2);  // the monitor's host too
    // One user in VuserId: no notification.
    TDBNotificationRec rec;
    rec.PropertyName = "VuserID";
    EXPECT_FALSE(loader->LoaderMetadata->ReadNotification(rec));
}

// With aggregation asked for, the vuser id dimension gets its "Aggregated Data" row; controller
// rows are written as before.
TEST_F(Loader6Jet, AggregationAddsTheAggregatedDataRowOfTheIgnoredFields) {
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\n");
    const std::string sbr = GenerateRun(SmallRun);
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_TRUE(loader->AggregatesDuringImport());
    EXPECT_EQ(loader->Outcome().AggSecGran, -1);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [VuserId] WHERE [Vuser ID] = -1 AND [Vuser Name] = 'Aggregated Data'"), 1);
    EXPECT_EQ(Rows("VuserId"), manifest_.Count("Tables", "VuserId") + 1);
    EXPECT_EQ(Rows("VuserEvent_meter"), 70);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Rendezvous'"), 3);
    // Scenario and rendezvous rows are written as they are (count 0), not merged into slots; the
    // transactions are.
    EXPECT_EQ(Rows("Event_meter"), manifest_.Count("Tables", "Event_meter") -
                                       manifest_.Count("VuserFiles", "Event_meter") +
                                       manifest_.Count("VuserFiles", "AggEvent_meter"));
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [End Time] = 601 AND [Event ID] = -1 "
                             "AND [Acount] = 0"),
              1);
}

// The first full import of a session counts the percentiles of the transactions the loader writes,
// with and without aggregation; the shipped definition counts only the passed ones.
TEST_F(Loader6Jet, ThePercentilesAreCountedWhileTheTransactionsAreWritten) {
    fs::copy_file(test::SourceDir() + "/data/" + PercentileDefFileName, session_.DataDir() + PercentileDefFileName);
    for (const char* aggregation : {"0", "1"}) {
        SCOPED_TRACE(aggregation);
        session_.WriteProductIni(std::string("[Data Config]\nAutoLoadConfig=0\nUseAggregation=") + aggregation + "\n");
        const std::string sbr = GenerateRun(SmallRun);
        auto loader = NewLoader();
        TSba_LoaderDataHandler handler;
        handler.SetDatabase(&session_.Db());
        handler.Prepare(loader.get(), 0, false);
        ASSERT_TRUE(handler.HookInstalled());
        loader->Load(sbr);
        ASSERT_EQ(loader->Status(), 0) << Log(*loader);
        handler.Finish(loader->Outcome());
        // Every transaction name has passed samples: 100 percent rows each, named from Event_map (the
        // table is rebuilt by each first import).
        EXPECT_EQ(Rows("BasicTransactionPercentile"), 300);
        for (const std::string name : {"trans_1", "trans_2", "trans_3"})
            EXPECT_EQ(session_.Count("SELECT Count(*) FROM [BasicTransactionPercentile] WHERE [Event Name] = '" + name +
                                     "'"),
                      100)
                << name;
    }
}

// [Data Config] NoAggOnFailedVu reaches the aggregation decision only when the user chose the
// aggregation; the automatic choice turns it off.
TEST_F(Loader6Jet, TheDataConfigurationSetsTheAggregationDecision) {
    const struct {
        const char* dataConfig;
        bool aggregates, noAggOnFailed;
    } cases[] = {
        {"AutoLoadConfig=0\nUseAggregation=1\nNoAggOnFailedVu=1\n", true, true},
        {"AutoLoadConfig=0\nUseAggregation=1\n", true, false},
        {"AutoLoadConfig=0\nUseAggregation=0\nNoAggOnFailedVu=1\n", false, false},
        {"AutoLoadConfig=1\nNoAggOnFailedVu=1\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataConfig);
        session_.WriteProductIni(std::string("[Data Config]\n") + c.dataConfig);
        fs::create_directories(session_.Dir().file("agg"));
        auto loader = NewLoader();
        loader->FResultDir = session_.Dir().file("agg");
        loader->FDuration = 3600;
        HideMessages = true;  // automatic without summary data: 5 s
        loader->ReadDataConfig(false);
        HideMessages = false;
        EXPECT_EQ(loader->AggregatesDuringImport(), c.aggregates);
        EXPECT_EQ(loader->FAggDecision.NoAggOnFailedVu, c.noAggOnFailed);
    }
}

TEST_F(Loader6Jet, AMissingControllerFileFails) {
    session_.Dir().write("empty/empty.sbr", "[Scenario]\nStart_time=1700000000\nStop_time=1700000900\n");
    auto loader = NewLoader();
    loader->Load(session_.Dir().file("empty/empty.sbr"));
    EXPECT_EQ(loader->Status(), 2);
    EXPECT_NE(Log(*loader).find("Error: Corrupted result directory: " + session_.Dir().file("empty") + "."),
              std::string::npos);
}

TEST_F(Loader6Jet, AutomaticAggregationGranularity) {
    struct Case {
        const char* sumDat;  // "" no sum_dat.ini
        bool hidden;
        const char* general;
        int expected;
    };
    const std::string tprange = "[graph_1]\nGraphType=es_tr_tprange_pass\nMeasurement_num=10\n";
    const std::string total500k = "[General]\nGraphsNumber=2\n[graph_0]\nGraphType=es_tr_total_trpass\n"
                                  "Measurement_0=Total#138.8889#x\n" + tprange;
    const std::string total100k = "[General]\nGraphsNumber=2\n[graph_0]\nGraphType=es_tr_total_trpass\n"
                                  "Measurement_0=Total#27.7#x\n" + tprange;
    const std::string badRate = "[General]\nGraphsNumber=2\n[graph_0]\nGraphType=es_tr_total_trpass\n"
                                "Measurement_0=Total#fast#x\n" + tprange;
    const Case cases[] = {
        {total500k.c_str(), false, "", 1},
        {total500k.c_str(), false, "StartAgg=0", 1},  // counts as 200000
        {total500k.c_str(), false, "StartAgg=-5", 1},
        {total100k.c_str(), false, "", -1},           // E below 200000
        {badRate.c_str(), false, "", -1},
        {"", true, "", 5},
        {"", false, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sumDat) + c.general + (c.hidden ? " hidden" : ""));
        session_.WriteGeneralSettings(c.general);
        fs::remove_all(session_.Dir().file("agg"));
        fs::create_directories(session_.Dir().file("agg"));
        if (*c.sumDat) session_.Dir().write("agg/sum_data/sum_dat.ini", c.sumDat);
        auto loader = NewLoader();
        loader->FResultDir = session_.Dir().file("agg");
        loader->FDuration = 3600;
        loader->FVuserIndex.SetIndex("g1", 1, 0);
        loader->FVuserIndex.SetIndex("g2", 2, 1);
        TSba_DbSecondaryTable* scripts = dynamic_cast<TSba_DbSecondaryTable*>(loader->FindTable("Script"));
        for (const char* s : {"a", "b", "c"}) {
            scripts->SetString(1, s);
            scripts->WriteRow(false);
        }
        HideMessages = c.hidden;
        EXPECT_EQ(loader->GetAutoAggGranularity(), c.expected);
        HideMessages = false;
    }
}

TEST_F(Loader6Jet, RunTimeSettingsAreCopiedOnceAndOnlyUnderPlainNames) {
    const std::string folder = session_.Dir().file("rts");
    session_.Dir().write("rts/rts.sbr",
                         "[Scenario]\nStart_time=1700000000\nStop_time=1700000900\n"
                         "[Scripts_Types]\n1st script=\n../evil=QTWeb\na -- b /* c=QTWeb\nback\\slash=QTWeb\n"
                         "[Scripts]\n1st script=C:\\s\\1st script\n");
    session_.Dir().write("rts/1st script.cfg", "[General]\nAedFile=rec.aed\n");
    session_.Dir().write("rts/1st script.usp", "new");
    session_.Dir().write("rts/rec.aed", "recorded");
    session_.Dir().write("evil.cfg", "outside");
    // A user of the script names it as the result file does: one Script row for both.
    test::WriteRecords(folder + "/_t_rep.eve",
                       {Controller(1011, {1700000000}), Controller(1004, {"g", 1, 1700000000, 0, "1st script", "h1"})});
    // An earlier copy stays as it is.
    session_.Dir().write("work/RunTimeSettings0/1st script.usp", "old");

    auto loader = NewLoader();
    loader->Load(folder + "/rts.sbr");
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    auto q = session_.Db().Connection().ExecuteQuery(
        "SELECT [Script Name], [File Name], [Script Type], [PathToScript] FROM [Script], [RTSInfo] WHERE "
        "[Script].[Script ID] = [RTSInfo].[Script ID] ORDER BY [Script].[Script ID]");
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Fields(0).AsString(), "1st script");  // the name the vusers' records give
    EXPECT_EQ(q->Fields(1).AsString(), "RunTimeSettings0\\1st script");
    EXPECT_EQ(q->Fields(2).AsString(), "TAPESTEP");
    EXPECT_EQ(q->Fields(3).AsString(), "C:\\s\\1st script");
    // Every script keeps its row, also one whose name names no single file (nothing copied for it).
    for (const char* name : {"../evil", "a -- b /* c", "back\\slash"}) {
        q->Next();
        ASSERT_FALSE(q->Eof()) << name << Log(*loader);
        EXPECT_EQ(q->Fields(0).AsString(), name);
        EXPECT_EQ(q->Fields(1).AsString(), std::string("RunTimeSettings0\\") + name);
        EXPECT_EQ(q->Fields(2).AsString(), "QTWeb");
    }
    EXPECT_EQ(Rows("RTSInfo"), 4);
    EXPECT_EQ(Rows("Script"), 4);
    const std::string copies = session_.Dir().file("work/RunTimeSettings0/");
    EXPECT_EQ(ReadFile(copies + "1st script.cfg"), "[General]\nAedFile=rec.aed\n");
    EXPECT_EQ(ReadFile(copies + "1st script.usp"), "old");
    EXPECT_EQ(ReadFile(copies + "rec.aed"), "recorded");
    EXPECT_FALSE(fs::exists(session_.Dir().file("work/evil.cfg")));
    EXPECT_NE(Log(*loader).find("'../evil'"), std::string::npos);
    // The load lists the copies it made, not the folder it found nor the copy it kept; the folder it
    // found unlisted is listed now.
    EXPECT_EQ(loader->Outcome().WorkFilesMade, (std::vector<std::string>{copies + "1st script.cfg", copies + "rec.aed"}));
    EXPECT_EQ(loader->Outcome().WorkDirKeysMade, std::vector<std::string>{"RunTimeSettings0"});
    // A session saved under a new name carries the copies.
    dirs_->SaveToFile(session_.Dir().file("saved/DirsDef.def"));
    EXPECT_EQ(ReadFile(session_.Dir().file("saved/RunTimeSettings0/rec.aed")), "recorded");
    EXPECT_EQ(ReadFile(session_.Dir().file("saved/RunTimeSettings0/1st script.usp")), "old");
    EXPECT_EQ(TMemIniFile(session_.Dir().file("saved/DirsDef.def")).ReadString("Directories", "RunTimeSettings0", ""),
              "RunTimeSettings0");
}

TEST_F(Loader6Jet, DeleteResultRemovesOnlyTheRowsOfItsId) {
    for (const char* name : {"one", "two"}) {
        const std::string sbr = GenerateRun(SmallRun, name);
        auto loader = NewLoader();
        loader->Load(sbr);
        ASSERT_EQ(loader->Status(), 0) << Log(*loader);
        // Each load makes and lists the work folder of its id first.
        const std::string key = std::string("RunTimeSettings") + (*name == 'o' ? "0" : "1");
        const std::vector<std::string> made = loader->Outcome().WorkFilesMade;
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.front(), session_.Dir().file("work/" + key));
        EXPECT_EQ(loader->Outcome().WorkDirKeysMade, std::vector<std::string>{key});
    }
    session_.Dir().write("work/RunTimeSettings1/script.usp", "copy");
    const int perResult = Rows("VuserEvent_meter") / 2;
    ASSERT_EQ(perResult, 70);
    {
        auto loader = NewLoader();
        loader->DeleteResult("C:\\x\\unknown.sbr");  // not found: nothing
    }
    EXPECT_EQ(Rows("VuserEvent_meter"), 140);
    EXPECT_EQ(Rows("Result"), 2);
    {
        auto loader = NewLoader();
        loader->DeleteResult("whatever.sbr", 1);
    }
    EXPECT_EQ(Rows("VuserEvent_meter"), 70);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [VuserEvent_meter] WHERE [Result ID] = 0"), 70);
    EXPECT_EQ(Rows("Result"), 1);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [RTSInfo] WHERE [Result ID] = 1"), 0);
    // The work folder of the id is emptied and no longer listed; the folder itself stays.
    EXPECT_TRUE(fs::is_directory(session_.Dir().file("work/RunTimeSettings1")));
    EXPECT_TRUE(fs::is_empty(session_.Dir().file("work/RunTimeSettings1")));
    EXPECT_FALSE(dirs_->HasDirectory("RunTimeSettings1"));
    EXPECT_TRUE(dirs_->HasDirectory("RunTimeSettings0"));
    {
        auto loader = NewLoader();
        loader->DeleteResult("C:\\runs\\one.sbr", -1, true);  // by name, keeping the work folder
    }
    EXPECT_EQ(Rows("VuserEvent_meter"), 0);
    EXPECT_TRUE(fs::exists(session_.Dir().file("work/RunTimeSettings0")));
    EXPECT_TRUE(dirs_->HasDirectory("RunTimeSettings0"));
}

TEST(DimentionDataHolder, FirstUpdateSetsBothEnds) {
    TSba_DimentionDataHolder h;
    TBreakdownValues v{};
    v.fill(5.0);
    h.UpdateMinMax(v);
    EXPECT_EQ(h.Min(0), 5.0);
    EXPECT_EQ(h.Max(10), 5.0);
    v[0] = 5.0;   // equal to the maximum: nothing changes
    v[1] = 9.0;   // a new maximum
    v[2] = 1.0;   // a new minimum
    h.UpdateMinMax(v);
    EXPECT_EQ(h.Min(0), 5.0);
    EXPECT_EQ(h.Max(0), 5.0);
    EXPECT_EQ(h.Max(1), 9.0);
    EXPECT_EQ(h.Min(1), 5.0);
    EXPECT_EQ(h.Min(2), 1.0);
    EXPECT_EQ(h.Record(3).Name, "Server");
}

TEST_F(Loader6Jet, SummaryDataConfigurationIsReadOnceForTheLoader) {
    auto loader = NewLoader();
    TSba_SDConfigData& config = loader->GetSDConfig();
    config.Version = 3;
    EXPECT_EQ(&loader->GetSDConfig(), &config);
    EXPECT_EQ(loader->GetSDConfig().Version, 3);
}

}  // namespace
}  // namespace sba


namespace sba {
namespace {

// Transaction and data-point records of a vuser's event file.
test::Record Transaction(const std::string& name, int endSec, int endMs, int status = 0) {
    return {27, 1, 0, 0, name, endSec - 1, endMs, endSec, endMs, 10, 250, 0, 0, status};
}
test::Record DataPoint(const std::string& name, double value, int sec, int ms = 0) {
    return {40, 1, 0, name, value, sec, ms};
}

class VuserRecords : public Loader6Base {
protected:
    static constexpr int Start = 1700000000;
    // A further group that names no folder (empty: none).
    std::string extraGroup_;
    // A result whose user g/1 has the records; g/2 has no event file; "a b/.." names no folder.
    std::string WriteResult(const std::string& name, const std::vector<test::Record>& records) {
        const std::string folder = session_.Dir().file(name);
        fs::create_directories(folder + "/g/1");
        session_.Dir().write(name + "/" + name + ".sbr", "[Scenario]\nStart_time=1700000000\nStop_time=1700000100\n");
        std::vector<test::Record> controller = {Controller(1011, {Start}),
                                                Controller(1004, {"g", 1, Start, 0, "s", "h1"}),
                                                Controller(1004, {"g", 2, Start, 0, "s", "h1"}),
                                                Controller(1004, {"..", 3, Start, 0, "s", "h1"})};
        if (!extraGroup_.empty()) controller.push_back(Controller(1004, {extraGroup_, 4, Start, 0, "s", "h1"}));
        controller.push_back(Controller(1012, {Start + 100}));
        test::WriteRecords(folder + "/_t_rep.eve", controller);
        test::WriteRecords(folder + "/g/1/_t_rep.eve", records);
        return folder + "/" + name + ".sbr";
    }
};

TEST_F(VuserRecords, RecordRules) {
    const std::vector<test::Record> records = {
        Transaction("t_zero", Start, 0),           // t0 = 0: kept
        Transaction("t_before", Start - 1, 500),   // half a second before the start: skipped
        Transaction("t_ms", Start + 12, 345, 1),   // 12.345 s, failed
        Transaction("t_end", Start + 20, 0),       // at the window's end
        DataPoint("dp_x", 7.0, Start + 20),        // in no definition set
        DataPoint("mic_conn", 1.0, Start + 30),    // opens an interval of 5 s
        DataPoint("mic_conn", 2.0, Start + 35),    // at its end, included
        DataPoint("mic_conn", 4.0, Start + 41),    // closes it: a row at 30 with 3, and opens one at 41
        {40, 1, 0, "short"},                       // a short record
    };
    extraGroup_ = "a\\b";
    const std::string sbr = WriteResult("rules", records);
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    const std::string log = Log(*loader);
    // A group that can name no folder, and one whose folder is missing, make the result incomplete.
    EXPECT_NE(log.find("File :<" + session_.Dir().file("rules/..") + ">: is not read: the group's name can name no folder."),
              std::string::npos)
        << log;
    // A backslash is a character of a group's folder name: its folder is missing (g/2 has only no
    // file of its own, which a vuser that ran nothing lacks).
    EXPECT_NE(log.find("File :<" + session_.Dir().file("rules/a\\b") + ">: is missing"), std::string::npos) << log;
    EXPECT_EQ(test::CountOf(log, "File :<"), 2) << log;

    // The controller's start and end rows take ids 0 and 1.
    struct Row {
        const char* table;
        int instance;
        double time;
        double value;
    };
    const Row rows[] = {
        {"Event_meter", 2, 0.0, 0.99},   {"Event_meter", 3, 12.345, 0.99}, {"Event_meter", 4, 20.0, 0.99},
        {"DataPoint_meter", 5, 20.0, 7.0}, {"WebEvent_meter", 6, 30.0, 3.0}, {"WebEvent_meter", 7, 41.0, 4.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.table) + " " + std::to_string(r.instance));
        EXPECT_EQ(Count(std::string("SELECT Count(*) FROM [") + r.table + "] WHERE [Event Instance ID] = " +
                        std::to_string(r.instance) + " AND Abs([End Time] - " + FloatToStr(r.time) +
                        ") < 1e-9 AND Abs([Value] - " + FloatToStr(r.value) + ") < 1e-9 AND [Acount] = 1"),
                  1);
    }
    EXPECT_EQ(Rows("Event_meter"), 5);
    EXPECT_EQ(Rows("DataPoint_meter"), 1);
    EXPECT_EQ(Rows("WebEvent_meter"), 2);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Status1] = 0 AND [Think Time] = 0.25 AND "
                    "[Wasted Time] = 0.01"),
              1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'DataPoint' AND [Event Name] = 'dp_x'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Web' AND [Event Name] = 'Hits'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 't_before'"), 0);
}

TEST_F(VuserRecords, RecordsOutsideTheRunOrNotFiniteAreRefusedWithAWarning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    const std::string sbr = WriteResult(
        "odd", {Transaction("t_kept", Start + 1, 0), DataPoint("dp", nan, Start + 2), DataPoint("dp", inf, Start + 3),
                DataPoint("dp", -inf, Start + 4), DataPoint("dp", 1e300, Start + 5), DataPoint("dp", -1e300, Start + 6),
                Transaction("t_minus", -1, 0), Transaction("t_min", min + 1, 0), Transaction("t_max", max, 0),
                Transaction("t_last", Start + 7, 0)});
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    const std::string log = Log(*loader);
    // The controller's two rows, t_kept and t_last; t_max lies years after the run.
    EXPECT_EQ(Rows("Event_meter"), 4);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [End Time] = " + FloatToStr(double(max) - Start)), 0);
    // Values of 1e300 are no measurement either: their squares are no number.
    EXPECT_EQ(Rows("DataPoint_meter"), 0);
    size_t notFinite = 0;
    for (size_t at = log.find("is not a finite number."); at != std::string::npos;
         at = log.find("is not a finite number.", at + 1))
        ++notFinite;
    EXPECT_EQ(notFinite, 3u) << log;
    EXPECT_EQ(test::CountOf(log, "is beyond 1e150 in magnitude."), 2) << log;
    EXPECT_NE(log.find("75002 Data Point : dp Vuser info:"), std::string::npos) << log;
    for (const char* name : {"<t_minus>", "<t_min>", "<t_max>"})
        EXPECT_NE(log.find(std::string("75004 Transaction : ") + name), std::string::npos) << name << log;
    EXPECT_NE(log.find("<t_max> VUser info:"), std::string::npos) << log;
    EXPECT_NE(log.find("Transaction end time is after the scenario end time"), std::string::npos) << log;
}

TEST_F(VuserRecords, TextsWithANulByteAreRefusedAndCutTextsAreWarnedAbout) {
    const std::string withNul("t\0u", 3);
    const std::string sbr = WriteResult("texts", {Transaction(withNul, Start + 1, 0),
                                                  Transaction(std::string(5000, 'x'), Start + 2, 0),
                                                  Transaction("plain", Start + 3, 0)});
    auto loader = NewLoader();
    loader->Load(sbr);
    const std::string log = Log(*loader);
    ASSERT_EQ(loader->Status(), 0) << log;
    // The controller's two rows and the two transactions whose names can be kept.
    EXPECT_EQ(Rows("Event_meter"), 4);
    std::vector<std::string> names;
    auto rs = session_.Db().Connection().ExecuteQuery("SELECT [Event Name] FROM [Event_map] WHERE [Event Type] = "
                                                      "'Transaction' ORDER BY [Event ID]");
    for (; !rs->Eof(); rs->Next()) names.push_back(rs->Fields(0).AsString());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].substr(0, 100), std::string(100, 'x'));
    EXPECT_EQ(names[1], "plain");
    EXPECT_NE(log.find("75017 Text : 1 record of " + session_.Dir().file("texts/g/1/_t_rep.eve") +
                       " holds a NUL byte in a text, which no name can keep: refused (record 1)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("75015 Text : 1 records of "), std::string::npos) << log;
    EXPECT_NE(log.find("g/1/_t_rep.eve hold a text longer than 2047 bytes, cut to that length"), std::string::npos)
        << log;
    // Then to the size of its column.
    EXPECT_EQ(names[0].size(), 255u);
    EXPECT_NE(log.find("75016 Text : 1 texts for table <Event_map> column <Event Name> are longer than its 255 bytes"),
              std::string::npos)
        << log;
}

// A name in code page 1252 is cut to its column as the database stores it, in UTF-8: between
// characters, with its warning; one that fits once converted stays whole.
TEST_F(VuserRecords, NamesInCodePage1252AreCutAsTheyAreStored) {
    const std::string e200(200, '\xE9'), e120(120, '\xE9'), z = "Z\xFCrich";
    const std::string sbr = WriteResult("cp1252", {Transaction(e200, Start + 1, 0), Transaction(e120, Start + 2, 0),
                                                   Transaction(z, Start + 3, 0)});
    auto loader = NewLoader();
    loader->Load(sbr);
    const std::string log = Log(*loader);
    ASSERT_EQ(loader->Status(), 0) << log;
    std::vector<std::string> names;
    auto rs = session_.Db().Connection().ExecuteQuery("SELECT [Event Name] FROM [Event_map] WHERE [Event Type] = "
                                                      "'Transaction' ORDER BY [Event ID]");
    for (; !rs->Eof(); rs->Next()) names.push_back(rs->Fields(0).AsString());
    ASSERT_EQ(names.size(), 3u);
    std::string e;
    for (int i = 0; i < 120; ++i) e += "\xC3\xA9";
    EXPECT_LE(names[0].size(), 255u);
    EXPECT_TRUE(IsDbText(names[0])) << names[0];
    EXPECT_EQ(names[0].substr(0, 240), e.substr(0, 240));
    EXPECT_EQ(names[1], e.substr(0, 240));
    EXPECT_EQ(names[2], "Z\xC3\xBCrich");
    EXPECT_EQ(test::CountOf(log, "75016 Text : 1 texts for table <Event_map> column <Event Name> are longer than its 255 bytes"),
              1)
        << log;
}

TEST_F(VuserRecords, TheTimeWindowKeepsItsEnds) {
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n"
                             "FilterEdge=1\nFSartTime=10\nFEndTime=20\n");
    const std::string sbr = WriteResult("window", {Transaction("t_early", Start + 9, 999), Transaction("t_first", Start + 10, 0),
                                                   Transaction("t_ms", Start + 12, 345), Transaction("t_end", Start + 20, 0),
                                                   Transaction("t_late", Start + 20, 1), DataPoint("dp_x", 7.0, Start + 20)});
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Event ID] >= 0"), 3);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 't_early'"), 0);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 't_late'"), 0);
    EXPECT_EQ(Rows("DataPoint_meter"), 1);
}

// A monitor definition file with one counter.
std::string MonitorDefinition(const std::string& title, const std::string& type, const std::string& label,
                              const std::string& description) {
    return "[Graph definition]\nGraphTitle=" + title + "\nGraphType=" + type + "\nHostName=srv\nDataPointLabel_1=" +
           label + "\nLineTitle_1=line\nDataPointDescr_1=" + description + "\n";
}

TEST_F(VuserRecords, MonitorRecordRules) {
    // The skipped user's line and one warning 75000 fill the log.
    session_.WriteGeneralSettings("MaxErrInLog=2");
    const std::string sbr = WriteResult("mon", {});
    session_.Dir().write("mon/offl_cpu.def", MonitorDefinition("Unix - srv", "UnixResources1", "cpu", "processor time"));
    // The scenario lasts 101 s (its end record plus one).
    test::WriteRecords(session_.Dir().file("mon/b.dat"),
                       {{"cpu", Start, 5.0},
                        {"cpu", Start + 101, 6.0},           // at the scenario's end: written
                        {0, 0, "cpu", 7.0, Start + 101, 1},  // a millisecond later: warning 75000
                        {"cpu", Start + 102, 8.0},           // beyond the log's limit: not logged
                        {"cpu", Start + 50, -1.0},           // negative: skipped silently
                        {"ghost", Start + 1, 1.0},
                        {"ghost", Start + 2, 1.0}});
    // Read before b.dat (name order): its rows come first.
    test::WriteRecords(session_.Dir().file("mon/a.dat"), {{"cpu", Start + 3, 4.0}, {"cpu", Start + 4, 4.5}});
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    const std::string log = Log(*loader);
    EXPECT_EQ(Rows("Monitor_meter"), 4);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] WHERE [End Time] = 101 AND [Value] = 6"), 1);
    EXPECT_EQ(Count("SELECT Min([Event Instance ID]) FROM [Monitor_meter] WHERE [End Time] = 3"),
              Count("SELECT Min([Event Instance ID]) FROM [Monitor_meter]"));
    const size_t warning = log.find("75000 Monitor Data Point : cpu end time: 101.00");
    ASSERT_NE(warning, std::string::npos) << log;
    EXPECT_EQ(log.find(" reported after scenario end time (101)", warning), log.find('\r', warning) - 39) << log;
    EXPECT_EQ(log.find("end time: 102"), std::string::npos) << log;
    EXPECT_NE(log.find("75001 Monitor Data Point : ghost. DataPoint .def file is missing or empty."), std::string::npos)
        << log;
    // The monitor's host, its event and the event's description.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] m, [Host] h WHERE m.[Host ID] = h.[Host ID] AND "
                    "h.[Host Name] = 'srv' AND h.[Host Location] = 'N/A'"),
              4);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] e, [Description] d WHERE e.[Describe ID] = d.[Describe ID] AND "
                    "e.[Event Type] = 'UnixResources' AND e.[Event Name] = 'Unix - srv' AND d.[DescText] = "
                    "'processor time'"),
              1);
}

// Counters of very long names keep every sample: the names are cut, the rows are not.
TEST_F(VuserRecords, MonitorCountersWithLongNamesKeepTheirRows) {
    const std::string longName(5000, 'm'), other = "cpu";
    const std::string sbr = WriteResult("monlong", {});
    session_.Dir().write("monlong/offl_cpu.def",
                         "[Graph definition]\nGraphTitle=Unix - srv\nGraphType=UnixResources1\nHostName=srv\n"
                         "DataPointLabel_1=" + longName + "\nLineTitle_1=" + longName + "\nDataPointDescr_1=" + longName +
                         "\nDataPointLabel_2=cpu\nLineTitle_2=cpu\nDataPointDescr_2=d\n");
    std::vector<test::Record> records;
    for (int i = 0; i < 10; ++i) {
        records.push_back({longName, Start + i, 1.0 + i});
        records.push_back({other, Start + i, 2.0 + i});
    }
    test::WriteRecords(session_.Dir().file("monlong/a.dat"), records);
    auto loader = NewLoader();
    loader->Load(sbr);
    const std::string log = Log(*loader);
    ASSERT_EQ(loader->Status(), 0) << log;
    EXPECT_EQ(Rows("Monitor_meter"), 20) << log;
}

TEST_F(VuserRecords, LongMonitorTitlesAreShortened) {
    // A listed type with a quote reaches the statement of stored names as a text.
    session_.WriteGeneralSettings("\n[Loader]\nLongEvents=cm_j2ee,o'brien\nTailSize=26");
    const std::string sbr = WriteResult("long", {});
    const std::string prefix = "/App/" + std::string(250, 'x');
    const std::string stored = "/Stored/" + std::string(250, 'y') + "/Calls";
    // A title of an earlier result, stored as the description of its event.
    session_.Exec("INSERT INTO [Description] ([Describe ID], [DescText]) VALUES (77, '" + stored + "')");
    session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (900, "
                  "'cm_j2ee', 'stored name', 77)");
    const struct {
        const char* file;
        std::string title;
        const char* label;
    } defs[] = {{"offl_a.def", prefix + "/Calls", "a"},
                {"offl_b.def", prefix + "/Time", "b"},
                {"offl_c.def", std::string(260, 'z'), "c"},
                {"offl_d.def", stored, "d"},
                {"offl_e.def", "/App/short/Calls", "e"}};
    for (const auto& d : defs) session_.Dir().write(std::string("long/") + d.file, MonitorDefinition(d.title, "cm_j2ee", d.label, "x"));
    session_.Dir().write("long/offl_q.def", MonitorDefinition("/Q/" + std::string(260, 'q') + "/end", "o'brien", "q", "x"));
    std::vector<test::Record> samples;
    for (const char* label : {"a", "b", "c", "d", "e", "q"}) samples.push_back({label, Start + 5, 1.0});
    test::WriteRecords(session_.Dir().file("long/m.dat"), samples);
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    // Width 255, tail 26: the first 219 characters, " <k> " and the last "/" part; one k per prefix.
    const std::string head = prefix.substr(0, 219);
    for (const std::string& name : {head + " <0> /Calls", head + " <0> /Time", std::string(219, 'z') + " <1> ",
                                    std::string("stored name"), std::string("/App/short/Calls")})
        EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'cm_j2ee' AND [Event Name] = '" + name +
                        "'"),
                  1)
            << name.substr(0, 20) << "..." << name.substr(name.size() > 10 ? name.size() - 10 : 0);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'o''brien' AND [Event Name] = '/Q/" +
                    std::string(216, 'q') + " <2> /end'"),
              1);
    // A shortened title keeps the old one up to its last "/" as its description.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Description] WHERE [DescText] = '" + prefix + "'"), 1);
}

TEST_F(Loader6Jet, NoAggregationForFailedUsersKeepsTheirRows) {
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\n"
                             "AggSecGran=5\nNoAggOnFailedVu=1\n");
    const std::vector<std::string> knobs = MixedRun();
    const std::string sbr = GenerateRun(knobs);
    int failed = 0;
    // File end status 1 is stored as 3, the failed status.
    for (const gen::TGenVuser& u : gen::MakeRunModel(gen::KnobsFromArgs(knobs)).vusers) failed += u.endStatus == 1;
    ASSERT_GT(failed, 0);
    auto loader = NewLoader();
    loader->Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [Vuser ID] <> -1 AND [Acount] = 1"), 100 * failed);
    EXPECT_EQ(session_.Count("SELECT Sum([Acount]) FROM [Event_meter] WHERE [Event ID] >= 0 AND [Event ID] IN (SELECT [Event "
                    "ID] FROM [Event_map] WHERE [Event Type] = 'Transaction')"),
              1000);
}

}  // namespace
}  // namespace sba
