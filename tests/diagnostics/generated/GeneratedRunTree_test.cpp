// The breakdown manager over a generated current-generation run with the server-side breakdown,
// imported into an SQLite analysis database: one tree item per MsrsTreePath row, the J2EE methods
// named through the layer, class and method tables, the SARM areas with their data objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Apartment.h"
#include "BreakdownMgr.h"
#include "Clock.h"
#include "DiagnosticsFixture.h"
#include "Dialogs.h"
#include "GenRun.h"
#include "J2EEMsrData.h"
#include "SARMMsrData.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderCallbacks.h"
#include "SbaLoaderMgr.h"
#include "SbaRCDimensionData.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Everything lives in a temporary installation and one SQLite file: SetUp connects the database,
// Import fills it through the real loader, and the test then reads it both with plain SQL and
// through the breakdown manager. Members are destroyed in reverse order, so metadata_, which
// points at the database, goes before db_.
class GeneratedRunTree : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        fs::create_directories(dir_.file("work"));
        install_.CopyShippedData({"loader.mdb"});
        install_.WriteGeneralSettings("[General]\n");
        ListDelimiter = ',';
        dir_.write("windows/RORudozaro80.ini", "[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");
        // The import writes into this copy, so the shipped data/loader.mdb stays as it was
        // installed.
        fs::copy_file(dir_.file("data/loader.mdb"), dir_.file("run.mdb"));
        DBConfigRec config;
        config.DBPath = dir_.file("run.mdb");
        config.DBType = 0;
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        db_->SetHideSqlErrors(true);
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown must not
        // rely on dirs_.
        ASSERT_TRUE(db_->Connect(true));
        metadata_.SetDatabase(db_.get());
        SetProgressMode(1);
        CloseProgress();
        SetProgress(0);
        dirs_ = std::make_unique<TSba_DirsCollection>(dir_.file("work/DirsDef.def"), false, false);
    }
    void TearDown() override {
        ClearCurrentLoader();
        CloseProgress();
        // Several rounds also give messages posted while an earlier round ran a chance to be
        // handled before the members are destroyed.
        for (int i = 0; i < 3; ++i) ProcessMessages();
        // Detaches the metadata module while the database object still exists.
        metadata_.SetDatabase(nullptr);
        metadata_.ClearValueCache();
        GetGeneralSettingsIni(true);
    }

    // Generates a run folder and loads its result file into db_. An ASSERT_ that fails here leaves
    // only this function; the caller goes on to its own row counts.
    void Import() {
        const std::string folder = dir_.file("run");
        // The layers and kinds the test expects belong to this set of knobs, so changing one may
        // mean changing the expected map as well.
        gen::GenerateRun(gen::KnobsFromArgs({"generation=7", "seed=5", "groups=1", "vusers=2", "hosts=1", "duration=300",
                                             "start=1700000000", "eve_datapoints=4", "eve_transactions=8",
                                             "eve_web=2", "server_bd=1"}),
                         folder);
        // Not each run need have this file, and copy_file throws when its source is missing.
        if (fs::exists(folder + "/" + gen::UserDefinedPointsFile))
            fs::copy_file(folder + "/" + gen::UserDefinedPointsFile, dir_.file("data/") + gen::UserDefinedPointsFile);
        // Stays in scope until Import returns, which covers installing, creating and running the
        // loader.
        test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
        InstallDbLoader7();
        TSba_LoaderMgr mgr(false);
        ASSERT_TRUE(mgr.CreateLoader(7, db_.get(), dirs_.get()));
        auto* loader = dynamic_cast<TSba_DbLoader7*>(mgr.Loader());
        ASSERT_NE(loader, nullptr);
        // Has to be set before Load. The holder is a fixture member, so it outlives the local
        // loader manager.
        loader->SetRangeHolder(&ranges_);
        mgr.Load(folder + "/" + gen::ResultFileName(folder));
        ASSERT_EQ(loader->Status(), 0);
    }
    // Reads the first field of the first row, so it suits queries that give a single number.
    int Count(const std::string& sql) { return db_->Connection().ExecuteQuery(sql)->Fields(0).AsInteger(); }

    test::TPrivateInstallation install_;
    const test::TempDir& dir_ = install_.Dir;
    // Must be declared before clock_, which is built from it.
    TScaledClock fast_{1000};
    TScopedClock clock_{fast_};
    // Dialogs raised during the import get their default answer, so none waits for a user.
    TScopedModalAnswer answers_{[](const TDialogRequest& r) { return DefaultAnswer(r); }};
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule metadata_;
    std::unique_ptr<TSba_DirsCollection> dirs_;
    TSba_RCDimensionData ranges_;
};

TEST_F(GeneratedRunTree, EveryPathRowIsAnItemAndTheMethodsAreNamed) {
    Import();
    const int paths = Count("SELECT Count(*) FROM [MsrsTreePath]");
    // Without methods and areas in the database the checks inside the loop below would pass
    // without testing anything.
    ASSERT_GT(Count("SELECT Count(*) FROM [J2EE_Methods]"), 0);
    ASSERT_GT(Count("SELECT Count(*) FROM [SARM_Areas]"), 0);
    test::ScopedActiveSession session(&metadata_, nullptr);
    TBreakdownMgr mgr;
    mgr.SetData(db_.get());

    int items = 0;
    std::map<std::string, std::set<int>> layerKinds;
    int areas = 0;
    for (const TMsrTreeItem* item = mgr.Tree().GetFirstItem(); item; item = item->GetNext()) {
        ++items;
        // Also proves the ids unique: of two items sharing an id, the lookup could return only
        // one, and the other would fail.
        EXPECT_EQ(mgr.Tree().FindById(item->Id), item);
        if (item->Kind == MsrKindJ2EEMethod) {
            auto data = AsJ2EEMsrData(item->Data.Get());
            ASSERT_TRUE(data) << item->Id;
            layerKinds[data->GetLayerName()].insert(data->GetKind());
            EXPECT_FALSE(data->GetMethodName().empty()) << item->Id;
            EXPECT_NE(data->GetClassName(), item->Fields[1]) << item->Id;  // a name, not the id
        }
        if (item->Kind == MsrKindSarmArea) {
            auto data = AsSARMMsrData(item->Data.Get());
            ASSERT_TRUE(data) << item->Id;
            EXPECT_EQ(data->GetKind(), 0) << data->GetLayerName();
            ++areas;
        }
    }
    EXPECT_EQ(items, paths);
    EXPECT_GT(areas, 0);
    // Comparing the whole map catches a missing layer, an unexpected one, and a layer whose
    // methods have more than one kind.
    const std::map<std::string, std::set<int>> expected = {{"Servlet", {7}}, {"JDBC", {7}}, {"EJB", {4}}};
    EXPECT_EQ(layerKinds, expected);
    EXPECT_EQ(mgr.Tree().UnlinkedCount(), 0);
}

}  // namespace
}  // namespace sba
