// The summary-data monitor graphs of a generated run, imported with the shipped
// data/SummaryData.ini in complete and in summary mode: the rows the manifest counts, on both
// database kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "GenRun.h"
#include "ImportTestSession.h"
#include "IniFiles.h"
#include "LoaderFixture.h"
#include "SbaDbLoader6.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaRCDimensionData.h"
#include "SbaSDConfig.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// The first three use the older loader: Load for Complete, LoadSummaryData for the two summary
// modes, with the remote server flag set for SummaryRemote. CurrentComplete pairs a generation 7
// run with TSba_DbLoader7. ModeName uses these values as array indexes, so a new mode must be
// added in both places at the same position.
enum TMode { Complete, Summary, SummaryRemote, CurrentComplete };

// The test parameter is a pair of database kind and import mode. Kind hands the first half to the
// base fixture, and the test body branches on the second.
class SDMonImport : public test::LoaderBase<TSba_DbLoader6>,
                    public ::testing::WithParamInterface<std::tuple<int, TMode>> {
protected:
    int Kind() const override { return std::get<0>(GetParam()); }
    TMode Mode() const { return std::get<1>(GetParam()); }
    void SetUp() override {
        LoaderBase::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone.
        // Without this check the copy below would go on with a session that may not have been
        // opened.
        if (IsSkipped() || HasFatalFailure()) return;
        // The shipped definitions must be in the session's data folder before the loader runs.
        // Overwriting is allowed because copy_file otherwise reports an error when the file is
        // already there.
        fs::copy_file(test::SourceDir() + "/data/SummaryData.ini", session_.DataDir() + "SummaryData.ini",
                      fs::copy_options::overwrite_existing);
    }
};

// The manifest returned by the generator supplies the expected counts, so the checks follow the
// generated run instead of fixed row numbers. The same queries run after every mode, apart from
// the whole-table totals, which CurrentComplete leaves out.
TEST_P(SDMonImport, AGeneratedRunGivesTheMonitorRowsOfItsManifest) {
    // The parameters are a full cross product, so the pair of the remote mode and kind 0 exists
    // and has to be skipped here.
    if (Mode() == SummaryRemote && Kind() != 2) GTEST_SKIP() << "the remote transfer belongs to the server kind";
    const std::string folder = session_.Dir().file("run");
    std::vector<std::string> knobs = {"seed=4",           "groups=1",     "vusers=3",
                                      "hosts=1",          "rendezvous=0", "pauses=0",
                                      "start=1700000000", "duration=200", "sum_granularity=10",
                                      "sum_monitors=1"};
    if (Mode() == CurrentComplete) knobs.push_back("generation=7");
    const gen::TGenManifest manifest = gen::GenerateRun(gen::KnobsFromArgs(knobs), folder);
    TMemIniFile sum(folder + "/sum_data/sum_dat.ini");
    // These checks make sure that the run holds monitor graphs at all; otherwise the counts
    // further down would prove little. With nine graphs, 7 and 8 are the last two.
    EXPECT_EQ(sum.ReadInteger("General", "GraphsNumber", 0), 9);
    EXPECT_EQ(sum.ReadString("graph_7", "GraphType", ""), "J2EE_SD");
    EXPECT_EQ(sum.ReadString("graph_8", "GraphType", ""), "SD_ServerResources");
    // The plain graph reader never takes a monitor graph, not even as a catch-all.
    const TSba_SDConfigData config(TMemIniFile(session_.DataDir() + "SummaryData.ini"));
    EXPECT_EQ(config.FindGraphMeta("J2EE_SD", true, false), nullptr);
    // The same type is found with the two flags swapped, so the null above does not come from a
    // missing definition.
    EXPECT_NE(config.FindGraphMeta("J2EE_SD", false, true), nullptr);

    // The clock is declared before its scope object and is therefore destroyed after it.
    TScaledClock fast(1000);
    TScopedClock scoped(fast);
    std::unique_ptr<TSba_DbLoader6> loader;
    if (Mode() == CurrentComplete) loader = std::make_unique<TSba_DbLoader7>(&session_.Db(), dirs_.get());
    else loader = std::make_unique<TSba_DbLoader6>(&session_.Db(), dirs_.get());
    loader->SetRangeHolder(&ranges_);
    // The flag has to be set before the load starts, as the load is what the mode is meant to
    // change.
    if (Mode() == SummaryRemote) loader->LoaderMetadata->SetRemoteServer(true);
    const std::string sbr = folder + "/" + gen::ResultFileName(folder);
    if (Mode() == Complete || Mode() == CurrentComplete) loader->Load(sbr);
    else loader->LoadSummaryData(sbr);
    // A failed load stops the test here and prints the loader's log, before the row counts could
    // fail without an explanation.
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    if (Mode() == CurrentComplete) {
        // The end of the event files and the transfer, as the loader manager does them.
        loader->FinishEventFile(true);
        loader->FlushSecondaryTables();
        // Each fact table is imported and finished before the next one, and the tables are closed
        // after the last, since the loop still works on them by index.
        for (int32_t j = 0; j < loader->FactTableCount(); ++j) {
            loader->ImportFactTable(j);
            loader->FinishFactTableImport(j);
        }
        loader->CloseFactTables();
    }

    // Tables only the monitor graphs fill.
    for (const char* table : {"J2EETBD_meter", "MsrsTreePath", "J2EE_Methods", "J2EE_LayerNames", "J2EE_ClassNames",
                              "J2EE_MethodNames", "J2EE_SQLs", "AppHost"})
        EXPECT_EQ(Rows(table), manifest.Count("SummaryMonitorTables", table)) << table;
    // Tables they share with the rest of the import: the monitors' own rows, and for the older
    // generation the rest as the run's manifest counts it.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] m, [Event_map] e WHERE m.[Event ID] = e.[Event ID] AND "
                    "e.[Event Type] = 'Transaction' AND e.[Event Name] IN ('Order', 'Pay')"),
              manifest.Count("SummaryMonitorTables", "Event_meter"));
    // The monitors' transaction is a path, so its levels Shop, Order and Pay each have a map row
    // of their own.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'System Resources' OR ([Event Type] = "
                    "'Transaction' AND [Event Name] IN ('Shop', 'Order', 'Pay'))"),
              manifest.Count("SummaryMonitorTables", "Event_map"));
    EXPECT_EQ(Count("SELECT Count(*) FROM [Host] WHERE [Host Name] = 'sdmon_server'"),
              manifest.Count("SummaryMonitorTables", "Host"));
    if (Mode() != CurrentComplete) {
        // A complete import and a summary import bring different rows of their own into these
        // shared tables, so the base count is taken from a different manifest section.
        const std::string base = Mode() == Complete ? "Tables" : "SummaryTables";
        for (const char* table : {"Event_meter", "Event_map", "Host"})
            EXPECT_EQ(Rows(table), manifest.Count(base, table) + manifest.Count("SummaryMonitorTables", table))
                << table;
    }
    EXPECT_EQ(Count("SELECT Count(*) FROM [Monitor_meter] m, [Event_map] e WHERE m.[Event ID] = e.[Event ID] AND "
                    "e.[Event Type] = 'System Resources'"),
              manifest.Count("SummaryMonitorTables", "Monitor_meter"));
    // The line break in the SQL text must reach the database as a real line break, not as a
    // backslash and an "n".
    EXPECT_EQ(Count("SELECT Count(*) FROM [J2EE_SQLs] WHERE [SQL Text] = 'select *\nfrom cards where id = ?'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [J2EE_SQLs] WHERE [SQL ID] = -1 AND [SQL Name] = 'No SQL'"), 1);
    // The transaction records before and after the scenario: at 0 and at the run's end.
    const int order = Count("SELECT [Event ID] FROM [Event_map] WHERE [Event Type] = 'Transaction' AND [Event Name] = "
                            "'Order'");
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [End Time] = 0 AND [Event ID] = " + std::to_string(order)),
              1);
    // The comparison is exact: a late record gets the duration itself as its time.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] WHERE [Event ID] = " + std::to_string(order) +
                    " AND [End Time] = " + std::to_string(loader->FDuration)),
              1);
    // The whole table was compared with this same count above, so equality here means that no row
    // has another result or Vuser id.
    EXPECT_EQ(Count("SELECT Count(*) FROM [J2EETBD_meter] WHERE [Result ID] = 0 AND [Vuser ID] = -1"),
              manifest.Count("SummaryMonitorTables", "J2EETBD_meter"));

    // Each record dropped for a missing value or a zero count leaves one line with this prefix, so
    // the number of lines is the number of dropped records.
    int lines = 0;
    std::stringstream log(Log(*loader));
    for (std::string line; std::getline(log, line);) lines += line.find("Error. Measurement") != std::string::npos;
    EXPECT_EQ(lines, manifest.Count("SummaryData", "DroppedMonitorRecords")) << log.str();
}

// GoogleTest needs parameter names that are unique and free of punctuation; kind 2 with
// SummaryRemote becomes "ServerSummaryRemote".
std::string ModeName(const ::testing::TestParamInfo<std::tuple<int, TMode>>& info) {
    static const char* const modes[] = {"Complete", "Summary", "SummaryRemote", "CurrentComplete"};
    return std::string(std::get<0>(info.param) == 2 ? "Server" : "Jet") + modes[std::get<1>(info.param)];
}

// Two kinds and four modes give eight tests, one of which skips itself.
INSTANTIATE_TEST_SUITE_P(Kinds, SDMonImport,
                         ::testing::Combine(::testing::Values(0, 2), ::testing::Values(Complete, Summary, SummaryRemote, CurrentComplete)),
                         ModeName);

}  // namespace
}  // namespace sba
