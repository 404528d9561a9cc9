// Imports through the data builder and its worker thread: generations, outcome, cancel, failures,
// the libraries kept between runs, both database kinds.
#include "SbaDataBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ImportFixture.h"
#include "ScriptedLoader.h"
#include "AdoConnection.h"
#include "PgTestServer.h"
#include "SbaDatabaseDataModule.h"
#include "SbaLoaderMgr.h"
#include "SbaLoaderThread.h"
#include "SbaRCDimensionData.h"
#include "WaitRecorder.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::ImportScene;
using test::LoaderScript;
using test::ScopedScriptedLoaders;

// A builder over the scene's session database with a reporter that records progress.
struct Builder {
    explicit Builder(ImportScene& scene) {
        b.DBConfig = scene.DbConfig();
        b.SetPaths(scene.Root() + "/", scene.Root() + "/DirsDef.def");
    }
    LoadInfoRec Import(ImportScene& scene, bool summary = false) {
        SetProgress(0);
        b.Build(scene.ResultPath(), summary);
        return b.LoadInfo;
    }
    TSbaDataBuilder b;
};

void ExpectIdle(TSbaDataBuilder& b) {
    TLoaderThread& t = b.Thread();
    EXPECT_TRUE(t.Done);
    EXPECT_FALSE(t.HoldsDatabase());
    EXPECT_FALSE(t.HoldsDirsCollection());
    ASSERT_NE(t.LoaderMgr(), nullptr);
    EXPECT_EQ(t.LoaderMgr()->Loader(), nullptr);
    EXPECT_TRUE(t.LoaderMgr()->LibrariesLoaded());
    EXPECT_FALSE(t.LoaderMgr()->InitFailed());
    EXPECT_TRUE(b.RunEnded());
}

TEST(DataBuilder, ImportsThroughTheLoaderOfTheResultsGeneration) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    scene.WriteEventFile("a.eve", 5);
    Builder builder(scene);
    struct {
        const char* resultFile;
        int32_t generation;
    } cases[] = {{"[Scenario]\nDaylight_Bias=60\n", 6},
                 {"[Scenario]\nVersion=5.0\nDaylight_Bias=60\n", 6},
                 {"[Scenario]\nVersion=6.5.0.0\nDaylight_Bias=60\n", 6},
                 {"[Scenario]\nVersion=\nDaylight_Bias=60\n", 6},
                 {"[Scenario]\nVersion=7.0\nDaylight_Bias=60\n", 7},
                 {"[Scenario]\nVersion=8.1\nDaylight_Bias=60\n", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resultFile);
        scene.WriteResultFile(c.resultFile);
        const int before = loaders.record->Calls("DataPoint");
        const LoadInfoRec info = builder.Import(scene);
        EXPECT_EQ(info.Status, 0);
        EXPECT_EQ(loaders.generations.back(), c.generation);
        EXPECT_EQ(loaders.record->Calls("DataPoint") - before, c.generation == 7 ? 5 : 0);
        EXPECT_EQ(info.DaylightSavingSecsAddition, -3600);
        EXPECT_EQ(info.ScenarioStartTime, 1000 - 3600);
        EXPECT_EQ(info.ScenarioEndTime, 1600 - 3600);
        EXPECT_EQ(info.WebGran, 5);
        EXPECT_EQ(info.ErrorText, "");
        ExpectIdle(builder.b);
    }
    EXPECT_EQ(loaders.record->created, 6);
    EXPECT_EQ(loaders.record->destroyed, 6);
    EXPECT_EQ(loaders.record->Calls("WebGran4,4"), 0);
    // Web granularities that are not fixed reach the loader.
    DataCollectionCfgRec dataConfig;
    dataConfig.WebGranularityValue = 4;
    dataConfig.FixedWebGranularity = false;
    builder.b.SetDataConfig(dataConfig);
    EXPECT_EQ(builder.Import(scene).Status, 0);
    EXPECT_EQ(loaders.record->Calls("WebGran4,4"), 1);
    EXPECT_EQ(loaders.record->Calls("NoRangeHolder"), 7);
    // The range holder reaches the loader.
    TSba_RCDimensionData ranges;
    builder.b.SetRangeHolder(&ranges);
    EXPECT_EQ(builder.Import(scene).Status, 0);
    EXPECT_EQ(loaders.record->Calls("RangeHolder"), 1);
    // The extension files reached the result folder; one that cannot be copied stops nothing.
    EXPECT_TRUE(fs::exists(scene.ResultDir() + "an_paths.def"));
    EXPECT_TRUE(fs::exists(scene.ResultDir() + "an_t_out.def"));
    fs::remove(scene.Root() + "/data/sb_ext/an_paths.def");
    fs::remove(scene.ResultDir() + "an_paths.def");
    fs::remove(scene.ResultDir() + "an_t_out.def");
    EXPECT_EQ(builder.Import(scene).Status, 0);
    EXPECT_FALSE(fs::exists(scene.ResultDir() + "an_paths.def"));
    EXPECT_TRUE(fs::exists(scene.ResultDir() + "an_t_out.def"));
}

TEST(DataBuilder, CancelBeforeTheStartAndDuringTheRead) {
    ImportScene scene;
    {
        ScopedScriptedLoaders loaders;
        Builder builder(scene);
        SetProgress(0);
        CancelProgress();
        builder.b.Build(scene.ResultPath(), false);
        EXPECT_EQ(builder.b.LoadInfo.Status, 1);
        EXPECT_EQ(loaders.record->created, 0);
    }
    LoaderScript script;
    script.cancelAtRecord = 1;
    ScopedScriptedLoaders loaders(script);
    scene.WriteEventFile("a.eve", 30);
    Builder builder(scene);
    const LoadInfoRec info = builder.Import(scene);
    EXPECT_EQ(info.Status, 1);
    EXPECT_EQ(loaders.record->Calls("DataPoint") + loaders.record->Calls("Transaction") +
                  loaders.record->Calls("TraceRoute") + loaders.record->Calls("NetworkSegment") +
                  loaders.record->Calls("Error") + loaders.record->Calls("SqlBreakdownInfo") +
                  loaders.record->Calls("WebBreakdown"),
              50);
    EXPECT_EQ(loaders.record->Calls("CloseFactTables"), 1);
    EXPECT_EQ(loaders.record->Calls("FlushSecondaryTables"), 1);
    // A second cancel after the run does nothing more.
    builder.b.Thread().Cancel();
    EXPECT_EQ(builder.b.Thread().LoadInfo().Status, 1);
    ExpectIdle(builder.b);
}

// The builder's waits end with what they wait for, each by its condition even with the intervals
// stretched to a minute: the poll loop when the worker is done, the look for an idle worker before
// the next run when the worker has suspended itself, the stop wait when the builder is freed with
// the worker parked.
TEST(DataBuilder, ItsWaitsEndWhenTheWorkerIsDone) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    scene.WriteEventFile("a.eve", 3);
    test::TWaitRecorder waits;
    {
        TScopedClock stretched(waits);
        Builder builder(scene);
        for (int run = 0; run < 3; ++run) EXPECT_EQ(builder.Import(scene).Status, 0);
        ExpectIdle(builder.b);
    }
    EXPECT_EQ(loaders.record->Calls("DataPoint"), 9);
    EXPECT_EQ(waits.WaitsOf(1500).size(), 1u);
    EXPECT_FALSE(waits.WaitsOf(50).empty());
    for (const auto& w : waits.Waits()) {
        EXPECT_TRUE(w.Ended) << w.Ms;
        EXPECT_TRUE(w.OnMainThread) << w.Ms;
    }
}

// The worker's idle wait for a request ends at the request: a stop request ends the worker.
TEST(DataBuilder, TheIdleWorkerLooksAtOnceWhenAskedToStop) {
    test::TWaitRecorder waits;
    TScopedClock stretched(waits);
    TLoaderThread worker;
    worker.Resume();  // no run requested: the worker idles
    while (waits.Begun() == 0) std::this_thread::yield();
    worker.StopRequested = true;
    worker.Request();
    worker.WaitFor();
    ASSERT_EQ(waits.WaitsOf(1000).size(), 1u);
    EXPECT_TRUE(waits.AllEnded(1000));
    EXPECT_FALSE(waits.Waits()[0].OnMainThread);
}

TEST(DataBuilder, AFailureIsReportedOnceAndNotCarriedIntoTheNextRun) {
    ImportScene scene;
    scene.WriteEventFile("a.eve", 2);
    LoaderScript failing;
    failing.throwInLoad = true;
    auto scripted = std::make_unique<ScopedScriptedLoaders>(failing);
    Builder builder(scene);
    LoadInfoRec info = builder.Import(scene);
    EXPECT_EQ(info.Status, 2);
    EXPECT_EQ(info.ErrorText, "Ana_test.log");
    EXPECT_EQ(scripted->record->logLines, std::vector<std::string>{"Error: scripted load failure"});
    ExpectIdle(builder.b);
    // The next, successful run reports no log.
    scripted.reset();
    scripted = std::make_unique<ScopedScriptedLoaders>();
    info = builder.Import(scene);
    EXPECT_EQ(info.Status, 0);
    EXPECT_EQ(info.ErrorText, "");
    // A fatal state after the load: "Fatal Error" in the log and Status 2.
    LoaderScript fatal;
    fatal.fatalAfterLoad = true;
    scripted.reset();
    scripted = std::make_unique<ScopedScriptedLoaders>(fatal);
    info = builder.Import(scene);
    EXPECT_EQ(info.Status, 2);
    EXPECT_EQ(scripted->record->logLines, std::vector<std::string>{"Fatal Error"});
    EXPECT_EQ(info.ErrorText, "Ana_test.log");
}

TEST(DataBuilder, WithoutTheReadingLibraryEveryImportFails) {
    ImportScene scene(std::map<std::string, std::string>{{"libtrans_server.so", "-"}});
    ScopedScriptedLoaders loaders;
    Builder builder(scene);
    for (int run = 0; run < 2; ++run) {
        const LoadInfoRec info = builder.Import(scene);
        EXPECT_EQ(info.Status, 2);
        EXPECT_EQ(info.ErrorText, "");
    }
    EXPECT_EQ(scene.Asked(), std::vector<std::string>{"Failed to load dll " + scene.HomeDir() + "libtrans_server.so"});
    EXPECT_EQ(loaders.record->created, 0);
    EXPECT_FALSE(builder.b.Thread().HoldsDatabase());
}

TEST(DataBuilder, SilentSummaryRunThenACompleteDataRun) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    scene.WriteEventFile("a.eve", 3);
    HideMessages = true;
    Builder builder(scene);
    scene.WriteResultFile("[Scenario]\nVersion=6.5\n");
    EXPECT_EQ(builder.Import(scene, true).Status, 0);
    EXPECT_FALSE(builder.b.Thread().LoaderMgr()->LibrariesLoaded());
    EXPECT_EQ(loaders.record->Calls("LoadSummaryData"), 1);
    // The first current-generation loader loads them.
    scene.WriteResultFile("[Scenario]\nVersion=7.0\n");
    EXPECT_EQ(builder.Import(scene, false).Status, 0);
    EXPECT_TRUE(builder.b.Thread().LoaderMgr()->LibrariesLoaded());
    EXPECT_EQ(loaders.record->Calls("DataPoint"), 3);
    HideMessages = false;
}

// The server kind: the thread's own connection to the session database on the server (marked
// attached), no size question, and the remote transfer through the seam that counts it as remote.
TEST(DataBuilder, ServerKindWithTheRemoteTransfer) {
    SBA_REQUIRE_PG_SERVER();
    ImportScene scene;
    for (const char* name : {"loader.sql"}) fs::copy_file(test::BinaryDir() + "/data/" + name, scene.Root() + "/data/" + name);
    scene.WriteSettings("AccessLimit=0\n[DataBase]\nSqlSrvDefDb=" + test::PgDefaultDatabase() + "\n");
    DBConfigRec config;
    config.DBType = 2;
    config.CurrServer = test::PgServerSource();
    config.WinIntSec = true;
    config.DataBaseName = test::PgTestDbName("import");
    config.StorageLoc = scene.Root() + "/";
    config.PhStorageLoc = scene.Root() + "/";
    {
        TSba_DatabaseDataModule session(config);
        ASSERT_TRUE(session.CreateDatabase());
    }
    LoaderScript script;
    const std::string pending = scene.Root() + "/pending.txt";
    std::ofstream(pending) << "rows\n";
    script.copyFiles = {pending};
    ScopedScriptedLoaders loaders(script);
    scene.WriteEventFile("a.eve", 3);
    auto previous = TSba_LoaderMgr::IsRemoteServer;
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        // The loopback server is local; the seam counts it as remote.
        if (remote) TSba_LoaderMgr::IsRemoteServer = [](const TSba_DatabaseDataModule&) { return true; };
        loaders.record->calls.clear();
        loaders.record->stepProgress.clear();
        LoadInfoRec info;
        {
            Builder builder(scene);
            builder.b.DBConfig = config;
            info = builder.Import(scene);
            ExpectIdle(builder.b);
        }
        EXPECT_EQ(info.Status, 0);
        EXPECT_EQ(scene.AskedCount("The result directory is too large"), 0);
        EXPECT_EQ(loaders.record->Calls("DataPoint"), 3);
        EXPECT_EQ(loaders.record->Calls("StartPending0"), remote ? 1 : 0);
        EXPECT_EQ(loaders.record->Calls("ImportFrom Event_meter Event_meter.txt"), remote ? 1 : 0);
        EXPECT_EQ(loaders.record->Calls("Import Event_meter"), remote ? 0 : 1);
        EXPECT_EQ(loaders.record->stepProgress.back(), 80);
    }
    TSba_LoaderMgr::IsRemoteServer = previous;
    TAdoConnection server;
    server.SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
    server.Open();
    server.Execute("DROP DATABASE IF EXISTS [" + config.DataBaseName + "]");
}

}  // namespace
}  // namespace sba
