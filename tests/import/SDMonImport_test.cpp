// The summary-data monitor graphs of a generated run, read with the shipped data/SummaryData.ini:
// the rows the manifest counts, on both database kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GenRun.h"
#include "ImportTestSession.h"
#include "IniFiles.h"
#include "SbaDbLoader6.h"
#include "SbaLexAnalyzer.h"
#include "SbaSDConfig.h"
#include "SbaSDMon.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Generates a run with summary monitor graphs, reads those graphs into a loader and checks the
// resulting rows against the generator's manifest, once per database kind. ReadMonitorGraphs gives
// each graph section its own reader, and the readers fill the loader's tables. Transfer then
// imports a fact table's text file into the session's database and counts the rows there. The
// order matters: all graphs are read before the first transfer, because a transfer closes its
// table. The error log is closed and read last, to count the dropped records.
class SDMonImport : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(GetParam()));
        session_.WriteProductIni("[General]\nEnableLog=1\n");
    }

    // Every monitor graph of the run's "sum_dat.ini", one reader after the other on one scan.
    void ReadMonitorGraphs(TSba_DbLoader6& loader) {
        const TSba_SDConfigData config(TMemIniFile(test::SourceDir() + "/data/SummaryData.ini"));
        // The plain graph reader never takes a monitor graph, not even as a catch-all.
        EXPECT_EQ(config.FindGraphMeta("J2EE_SD", true, false), nullptr);
        EXPECT_EQ(config.FindGraphMeta("SD_ServerResources", true, false), nullptr);
        TMemIniFile sum(loader.FResultDir + "/sum_data/sum_dat.ini");
        TSba_LexAnalyzer lex;
        // One lexer and one scan serve every reader in turn; each reader is destroyed at the end
        // of its loop pass, before the scan it points to.
        TSba_DelimitedFileScan scan(&lex);
        TMemIniFile definition;
        for (int i = 0; i < sum.ReadInteger("General", "GraphsNumber", 0); ++i) {
            const std::string section = "graph_" + std::to_string(i);
            TGraphSDMetaData* graph = config.FindGraphMeta(sum.ReadString(section, "GraphType", ""), false, true);
            // A graph type without a monitor definition gives null and is passed over, so sections
            // of other kinds may stand between the monitor graphs.
            if (!graph) continue;
            definition.SetStrings(graph->Lines);
            auto mon = CreateSDMon(&loader);
            mon->SetFileScan(&scan);
            mon->SetIni(&sum);
            mon->SetSection(section);
            // Init and Load come after the scan, the ini and the section are set, since the reader
            // has no other source for them.
            mon->Init(definition, graph->Name);
            mon->Load();
        }
    }
    // Call once per fact table, after the last graph is read: the rows are counted in the
    // database, not in the text file.
    int Transfer(TSba_DbLoader6& loader, const std::string& name) {
        auto* table = dynamic_cast<TSba_DbFactTable*>(loader.FindTable(name));
        table->ImportTextFile(table->TempDir, false);
        table->Close(true);
        return Rows(name);
    }
    int Rows(const std::string& table) { return session_.Count("SELECT Count(*) FROM [" + table + "]"); }

    test::ImportSession session_;
};

TEST_P(SDMonImport, AGeneratedRunGivesTheMonitorRowsOfItsManifest) {
    const std::string folder = session_.Dir().file("run");
    const gen::TGenManifest manifest = gen::GenerateRun(
        gen::KnobsFromArgs({"seed=4", "start=1700000000", "duration=200", "sum_granularity=10", "sum_monitors=1"}),
        folder);
    TMemIniFile sum(folder + "/sum_data/sum_dat.ini");
    EXPECT_EQ(sum.ReadInteger("General", "GraphsNumber", 0), 9);
    EXPECT_EQ(sum.ReadString("graph_7", "GraphType", ""), "J2EE_SD");
    EXPECT_EQ(sum.ReadString("graph_8", "GraphType", ""), "SD_ServerResources");

    auto loader = std::make_unique<TSba_DbLoader6>(&session_.Db(), nullptr);
    // The loader's own Load is not run here, so the folder, start and length are set by hand and
    // must equal the generator's knobs.
    loader->FResultDir = folder;
    loader->FScenarioStart = 1700000000;
    loader->FDuration = 200;
    ReadMonitorGraphs(*loader);
    for (const char* fact : {"Event_meter", "J2EETBD_meter", "Monitor_meter"})
        EXPECT_EQ(Transfer(*loader, fact), manifest.Count("SummaryMonitorTables", fact)) << fact;
    for (const char* table : {"Event_map", "MsrsTreePath", "J2EE_Methods", "J2EE_LayerNames", "J2EE_ClassNames",
                              "J2EE_MethodNames", "J2EE_SQLs", "AppHost", "Host"})
        EXPECT_EQ(Rows(table), manifest.Count("SummaryMonitorTables", table)) << table;
    // The statement must keep its line break: the literal holds a real newline between "select *"
    // and "from".
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [J2EE_SQLs] WHERE [SQL Text] = 'select *\nfrom cards where id = ?'"),
              1);
    // The records before and after the scenario: at 0 and at the run's length.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [End Time] = 0"), 1);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [End Time] = 200"), 1);

    const std::string logName = loader->CloseErrorLog();
    std::ifstream in(logName, std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    int lines = 0;
    // rfind with position 0 tests for a prefix, and the result adds 1 or 0; a line with the words
    // further in adds 0.
    for (std::string line; std::getline(log, line);) lines += line.rfind("Error. Measurement", 0) == 0;
    EXPECT_EQ(lines, manifest.Count("SummaryData", "DroppedMonitorRecords")) << log.str();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SDMonImport, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
