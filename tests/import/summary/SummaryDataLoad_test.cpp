// The summary-data import of the older-generation loader: generated runs against their manifest,
// and small "sum_data" folders that show single rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Clock.h"
#include "GenRun.h"
#include "ImportTestSession.h"
#include "LoaderFixture.h"
#include "IniFiles.h"
#include "SbaDbLoader6.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaRCDimensionData.h"
#include "TokenFiles.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> SmallRun = {"seed=7",       "groups=2",     "vusers=5",         "hosts=2",
                                          "rendezvous=3", "pauses=0",     "duration=600",     "start=1700000000",
                                          "transactions=3", "iterations=10", "monitors=8", "monitor_samples=20"};
using test::ReadFile;
using test::Start;
using test::TextFilesIn;

// Records every fixed wait with the progress shown when it began.
class TRecordingClock : public TClock {
public:
    void Sleep(uint32_t ms) override { waits.emplace_back(ms, LastProgress.load()); }
    std::vector<std::pair<uint32_t, int32_t>> waits;
};

class SummaryBase : public test::LoaderBase<TSba_DbLoader6> {
protected:
    void SetUp() override {
        LoaderBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::copy_file(std::string(std::getenv("SBA_SOURCE_DIR")) + "/data/SummaryData.ini",
                      session_.DataDir() + "SummaryData.ini", fs::copy_options::overwrite_existing);
    }

    // A run folder of the generator without its summary data, and the summary data given.
    std::string HandMadeRun(const std::string& sumDat, const std::vector<std::pair<std::string, std::vector<test::Record>>>& files) {
        const std::string sbr = GenerateRun({"seed=3", "groups=1", "vusers=2", "hosts=1", "rendezvous=0", "pauses=0",
                                             "duration=100", "start=" + std::to_string(Start), "sum_graphs=0"});
        const std::string folder = session_.Dir().file("run/sum_data/");
        session_.Dir().write("run/sum_data/sum_dat.ini", sumDat);
        for (const auto& [name, records] : files) test::WriteRecords(folder + name, records);
        return sbr;
    }
};

class SummaryKinds : public SummaryBase, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    int Kind() const override { return std::get<0>(GetParam()); }
    bool Remote() const { return std::get<1>(GetParam()); }
};

TEST_P(SummaryKinds, GeneratedRunGivesTheRowsOfItsSummaryManifest) {
    if (Remote() && Kind() != 2) GTEST_SKIP() << "the remote transfer belongs to the server kind";
    // Three graphs: the ignored total, the response times and the running vusers.
    std::vector<std::string> knobs = SmallRun;
    knobs.push_back("sum_graphs=3");
    const std::string sbr = GenerateRun(knobs);
    TScaledClock fast(1000);
    TScopedClock scoped(fast);
    auto loader = NewLoader();
    if (Remote()) loader->LoaderMetadata->SetRemoteServer(true);
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);

    for (const char* table : {"Result", "VuserEvent_meter", "Event_meter", "Event_map", "VuserGroup", "VuserId", "Script",
                              "Host", "RTSInfo", "DataPoint_meter", "WebEvent_meter", "Monitor_meter", "Description"})
        EXPECT_EQ(Rows(table), manifest_.Count("SummaryTables", table)) << table;
    // The monitor files as in a full import, their breakdowns included; the monitors' events carry
    // their descriptions.
    EXPECT_GT(manifest_.Count("Monitors", "BreakdownRows"), 0);
    EXPECT_EQ(Rows("Monitor_meter"), manifest_.Count("Monitors", "Monitor_meter"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] e, [Description] d WHERE e.[Describe ID] = d.[Describe ID] AND "
                    "e.[Event Type] = 'UnixResources'"),
              Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'UnixResources'"));
    EXPECT_GT(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'UnixResources'"), 0);
    EXPECT_NE(Log(*loader).find("75001 Monitor Data Point : undefined_counter."), std::string::npos);
    // The network points get no Event_map rows in this mode.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'network'"), 0);
    // Per graph one row for every record, in its fact table.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] m, [Event_map] e WHERE m.[Event ID] = e.[Event ID] AND "
                    "e.[Event Type] = 'Transaction'"),
              manifest_.Count("SummaryData", "Records graph_1"));
    EXPECT_EQ(Rows("DataPoint_meter"), manifest_.Count("SummaryData", "Records graph_2"));
    // The rows belong to the "Aggregated Data" vuser and carry the result id.
    EXPECT_EQ(Count("SELECT Count(*) FROM [VuserId] WHERE [Vuser ID] = -1"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] m, [Event_map] e WHERE m.[Event ID] = e.[Event ID] AND "
                    "e.[Event Type] = 'Transaction' AND m.[Vuser ID] = -1 AND m.[Result ID] = 0"),
              manifest_.Count("SummaryData", "Records graph_1"));
    // Without a web graph no web hits are written.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Web'"), 0);
    EXPECT_EQ(TextFilesIn(session_.TempFolder()), 0);
    EXPECT_GE(ranges_.RecordCount(), 3);
}

TEST_P(SummaryKinds, WebGraphsAbortsAndTheRestOfAFullSummary) {
    if (Remote()) GTEST_SKIP() << "the local and remote transfer are shown by the three-graph run";
    const std::string sbr = GenerateRun(SmallRun);
    auto loader = NewLoader();
    TScaledClock fast(1000);
    TScopedClock scoped(fast);
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    for (const char* table : {"Event_meter", "Event_map", "DataPoint_meter", "WebEvent_meter", "Monitor_meter"})
        EXPECT_EQ(Rows(table), manifest_.Count("SummaryTables", table)) << table;
    // "HTTP_RC" is loaded beside "mic_conn"; its "NON_HTTP" is the web hits' row.
    EXPECT_EQ(Rows("WebEvent_meter"), manifest_.Count("SummaryData", "Records graph_5"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Web' AND [Event Name] = 'Hits'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 'NON_HTTP'"), 0);
    // Aborted transactions have status 2.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Status1] = 2"),
              manifest_.Count("SummaryData", "Records graph_4"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SummaryKinds, ::testing::Combine(::testing::Values(0, 2), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == 2 ? "Server" : "Jet") +
                                    (std::get<1>(info.param) ? "Remote" : "Local");
                         });

using SummaryLoad = SummaryBase;

TEST_F(SummaryLoad, CurrentGenerationInheritsTheSummaryImport) {
    const std::string sbr = GenerateRun({"generation=7", "seed=11", "groups=2", "vusers=3", "hosts=2", "rendezvous=2",
                                         "pauses=0", "duration=600", "start=1700000000", "wan=1", "monitors=1"});
    // Beside the generated monitor file of the plain monitor, one whose record lies after the scenario end.
    test::WriteRecords(session_.Dir().file("run/late_mon_server1.dat"), {{"mon1_counter1", Start + 100000, 7.0}});
    TScaledClock fast(1000);
    TScopedClock scoped(fast);
    TSba_DbLoader7 loader(&session_.Db(), dirs_.get());
    loader.SetRangeHolder(&ranges_);
    loader.LoadSummaryData(sbr);
    ASSERT_EQ(loader.Status(), 0) << Log(loader);
    for (const char* table : {"Result", "VuserEvent_meter", "Event_meter", "Event_map", "Host", "DataPoint_meter",
                              "WebEvent_meter", "Description", "Monitor_meter"})
        EXPECT_EQ(Rows(table), manifest_.Count("SummaryTables", table)) << table;
    EXPECT_GT(Rows("Monitor_meter"), 0);
    // The counters' rows share the event of the monitor's title, described by the first counter.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] m, [Event_map] e, [Description] d WHERE m.[Event ID] = "
                    "e.[Event ID] AND e.[Describe ID] = d.[Describe ID] AND d.[DescText] = 'Counter 1 of monitor 1'"),
              manifest_.Count("Monitors", "PlainRows"));
    EXPECT_NE(Log(loader).find("75000 Monitor Data Point : mon1_counter1"), std::string::npos);
}

// Measurement 1 of a graph of running vusers ("DataPoint_meter").
const char* VusersIni =
    "[General]\nGraphsNumber=1\n[graph_0]\nGraphType=es_tr_runtime_vusers\nMeasurement_num=1\nMeasurement_0=Running,1\n";

TEST_F(SummaryLoad, RecordTimesAreCutToTheScenarioAndTheWindow) {
    // Scenario of the hand-made run: 100 s; the end row sets the duration to 101.
    const std::string sbr = HandMadeRun(VusersIni, {{"graph_0.dat",
                                                     {{1, Start - 50, 3.0},
                                                      {1, Start + 10, 4.0},
                                                      {1, Start + 500, 5.0},
                                                      {7, Start + 20, 6.0},  // an id without a name
                                                      {1, Start + 60, 7.0}}}});
    auto loader = NewLoader();
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_EQ(Rows("DataPoint_meter"), 4);
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [End Time] = 0 AND [Value] = 3"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [End Time] = " + std::to_string(loader->FDuration) +
                    " AND [Value] = 5"),
              1);

    // A window from 10 to 60 s keeps both of its edges and nothing outside.
    session_.WriteProductIni(
        "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\nFilterEdge=1\nFSartTime=10\nFEndTime=60\n");
    const std::string again = HandMadeRun(VusersIni, {{"graph_0.dat",
                                                       {{1, Start + 9, 1.0},
                                                        {1, Start + 10, 2.0},
                                                        {1, Start + 60, 3.0},
                                                        {1, Start + 61, 4.0}}}});
    auto second = NewLoader();
    second->LoadSummaryData(again);
    ASSERT_EQ(second->Status(), 0) << Log(*second);
    EXPECT_EQ(Count("SELECT Count(*) FROM [DataPoint_meter] WHERE [Result ID] = 1"), 2);
    EXPECT_EQ(Count("SELECT Sum([Value]) FROM [DataPoint_meter] WHERE [Result ID] = 1"), 5);
}

TEST_F(SummaryLoad, MeasurementNamesRangesAndMessages) {
    const std::string ini =
        "[General]\nGraphsNumber=4\nVersion=0\n"
        "[graph_0]\nGraphType=es_tr_response_time\nMeasurement_num=3\n"
        "Measurement_0=log,in,1#9#0.5#8.5#0\nMeasurement_1=,2#1#1#1#0\nMeasurement_2=search,3#1#1#2#0\n"
        "[graph_1]\nGraphType=es_tr_aborted\nMeasurement_num=1\nMeasurement_0=aborted one,4\n"
        "[graph_2]\nGraphType=HTTP_RC\nMeasurement_num=1\nMeasurement_0=NON_HTTP,5\n"
        "[graph_3]\nGraphType=es_tr_runtime_vusers\nMeasurement_num=1\nMeasurement_0=Running,6\n";
    // graph_3 has no token file: no rows and no message.
    const std::string sbr = HandMadeRun(
        ini, {{"graph_0.dat", {{1, Start + 1, 2.0, 1.0, 0.1, 0.2, 4.0}, {3, Start + 2, 1.5, 1.0, 0.3, 0.4, 2.25}}},
              {"graph_1.dat", {{4, Start + 3, 1000.0}}},
              {"graph_2.dat", {{5, Start + 4, 12.0}}}});
    auto loader = NewLoader();
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    const std::string log = Log(*loader);
    EXPECT_NE(log.find("Empty transaction name in graph_0"), std::string::npos) << log;
    EXPECT_EQ(log.find("graph_3"), std::string::npos) << log;

    // The name's comma is stored as "_"; the ranges replace minimum and maximum.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 'log_in'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Aminimum] = 0.5 AND [Amaximum] = 8.5"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Aminimum] = 1 AND [Amaximum] = 2"), 1);
    // "NON_HTTP" is "Hits"; with "HTTP_RC" the web hits' row is that same row.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Web'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [WebEvent_meter] m, [Event_map] e WHERE m.[Event ID] = e.[Event ID] AND "
                    "e.[Event Name] = 'Hits'"),
              1);
    // The aborted graph writes its row but leaves the value ranges alone.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Status1] = 2"), 1);
    const int32_t aborted = Count("SELECT [Event ID] FROM [Event_map] WHERE [Event Name] = 'aborted one'");
    EXPECT_TRUE(aborted >= ranges_.RecordCapacity() || ranges_.IsUnset(aborted));
    const int32_t login = Count("SELECT [Event ID] FROM [Event_map] WHERE [Event Name] = 'log_in'");
    ASSERT_LT(login, ranges_.RecordCapacity());
    EXPECT_FALSE(ranges_.IsUnset(login));
}

TEST_F(SummaryLoad, WithoutHttpCodesTheConnectionsGraphIsLoadedAndNoWebHitsRowWritten) {
    const std::string sbr = HandMadeRun(
        "[General]\nGraphsNumber=1\n[graph_0]\nGraphType=mic_conn\nMeasurement_num=1\nMeasurement_0=mic_conn,1\n",
        {{"graph_0.dat", {{1, Start + 1, 2.0}, {1, Start + 2, 3.0}}}});
    auto loader = NewLoader();
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_FALSE(loader->GetSDConfig().WebHits);
    EXPECT_EQ(Rows("WebEvent_meter"), 2);
    // The graph's own name for its measurements.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Web' AND [Event Name] = 'Hits'"), 1);
}

TEST_F(SummaryLoad, VersionOneKeepsTheRecordsOwnMinimumAndMaximum) {
    const std::string sbr = HandMadeRun(
        "[General]\nGraphsNumber=1\nVersion=1\n[graph_0]\nGraphType=es_tr_response_time\nMeasurement_num=1\n"
        "Measurement_0=login,1#9#0.5#8.5#0\n",
        {{"graph_0.dat", {{1, Start + 1, 2.0, 1.0, 0.1, 0.2, 4.0}}}});
    auto loader = NewLoader();
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Aminimum] = 0.1 AND [Amaximum] = 0.2"), 1);
}

TEST_F(SummaryLoad, HugeIdsAndHostileSectionsAreHandledSafely) {
    // An id near the 32-bit limit needs no table of that size; a section naming another folder is
    // not read.
    const std::string sbr = HandMadeRun(
        "[General]\nGraphsNumber=2\n[graph_0]\nGraphType=es_tr_runtime_vusers\nMeasurement_num=1\n"
        "Measurement_0=Running,2147483000\n[../escape]\nGraphType=es_tr_runtime_vusers\nMeasurement_num=1\n"
        "Measurement_0=Other,3\n",
        {{"graph_0.dat", {{2147483000, Start + 1, 2.0}}}});
    test::WriteRecords(session_.Dir().file("run/escape.dat"), {{3, Start + 1, 9.0}});
    auto loader = NewLoader();
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    EXPECT_EQ(Rows("DataPoint_meter"), 1);
    EXPECT_NE(Log(*loader).find("is not a plain file name"), std::string::npos);
}

TEST_F(SummaryLoad, FailuresAndCancel) {
    {
        auto loader = NewLoader();
        loader->LoadSummaryData(session_.Dir().file("none/none.sbr"));
        EXPECT_EQ(loader->Status(), 2);
        EXPECT_NE(Log(*loader).find("Error 75010: Can't find file"), std::string::npos);
    }
    // A start or stop time before any real run.
    for (const auto& [key, error] : {std::pair<std::string, std::string>{"Start_time=", "Error 75011"},
                                     {"Stop_time=", "Error 75012"}}) {
        const std::string sbr = HandMadeRun(VusersIni, {});
        std::string text = ReadFile(sbr);
        text.replace(text.find(key), key.size() + 10, key + "12");
        session_.Dir().write("run/" + fs::path(sbr).filename().string(), text);
        auto loader = NewLoader();
        loader->LoadSummaryData(sbr);
        EXPECT_EQ(loader->Status(), 2) << key;
        EXPECT_NE(Log(*loader).find(error), std::string::npos) << key;
    }
    {
        // A measurement text without an id fails the load.
        const std::string sbr = HandMadeRun(
            "[General]\nGraphsNumber=1\n[graph_0]\nGraphType=es_tr_runtime_vusers\nMeasurement_num=1\n"
            "Measurement_0=Running\n",
            {});
        auto loader = NewLoader();
        loader->LoadSummaryData(sbr);
        EXPECT_EQ(loader->Status(), 2);
        EXPECT_NE(Log(*loader).find("Error: "), std::string::npos);
        EXPECT_EQ(TextFilesIn(session_.TempFolder()), 0);
    }
    {
        // A cancel during the graphs: status 1 and no fact rows of the result.
        const std::string sbr = HandMadeRun(VusersIni, {{"graph_0.dat", {{1, Start + 1, 2.0}}}});
        auto loader = NewLoader();
        CancelProgress();
        loader->LoadSummaryData(sbr);
        EXPECT_EQ(loader->Status(), 1);
        EXPECT_EQ(Rows("DataPoint_meter"), 0);
        EXPECT_EQ(Rows("Event_meter"), 0);
        EXPECT_EQ(TextFilesIn(session_.TempFolder()), 0);
    }
}

TEST_F(SummaryLoad, LocalTransferOfNoFactRowsShowsFortyNineThenEighty) {
    // No controller rows either: a controller file with no scenario start or end.
    const std::string sbr = HandMadeRun("[General]\nGraphsNumber=0\n", {});
    test::WriteRecords(session_.Dir().file("run/_t_rep.eve"), {});
    TRecordingClock clock;
    TScopedClock scoped(clock);
    auto loader = NewLoader();
    loader->LoadSummaryData(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    ASSERT_EQ(clock.waits.size(), TSba_DbLoader6::TransferOrder().size() + 1);
    for (size_t i = 0; i + 1 < clock.waits.size(); ++i) EXPECT_EQ(clock.waits[i], std::make_pair(200u, 49));
    EXPECT_EQ(clock.waits.back(), std::make_pair(200u, 80));
}

}  // namespace
}  // namespace sba
