// Results added to a session through the data builder and a scripted loader: a successful import,
// a cancelled and a failed one, removal of rows by the result's own id, and the empty session again.
#include "SbaResultMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <vector>

#include "ImportFixture.h"
#include "ScriptedLoader.h"
#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "FileSystem.h"
#include "Forms.h"
#include "IniFiles.h"
#include "SbaDatabaseDataModule.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaResultError.h"
#include "SbaResultSeams.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::ImportScene;
using test::LoaderScript;
using test::ScopedScriptedLoaders;

// Records the ids the session asks to remove.
struct RemovedRows {
    RemovedRows()
        : previous(SetResultRowRemover([this](TSba_DatabaseDataModule&, TSba_DirsCollection&,
                                              const std::string& path, int32_t id, bool) {
              paths.push_back(path);
              ids.push_back(id);
          })) {}
    ~RemovedRows() { SetResultRowRemover(previous); }
    std::vector<std::string> paths;
    std::vector<int32_t> ids;
    TSba_ResultRowRemover previous;
};

struct Session {
    explicit Session(ImportScene& scene, bool saved = false) {
        // The session's template holds the rows an import would write: one transaction of one result.
        const std::string templ = scene.Root() + "/data/loader.mdb";
        fs::copy_file(test::BinaryDir() + "/data/loader.mdb", templ);
        {
            DBConfigRec c;
            c.DBPath = templ;
            TSba_DatabaseDataModule db(c);
            EXPECT_TRUE(db.Connect(false));
            db.Connection().Execute("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) "
                                    "VALUES (1, 'Transaction', 'Login', -1)");
            db.Connection().Execute("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], "
                                    "[Result ID]) VALUES (1, 1, 2.5, 1.5, 0)");
            db.Connection().Execute("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name]) "
                                    "VALUES (0, 's', 'run')");
            db.Disconnect();
        }
        mgr.WorkingPath = scene.Root() + "/work/u.sba";
        mgr.SessionFile = saved ? scene.Root() + "/saved/s.sba" : mgr.WorkingPath;
        fs::create_directories(ExtractFilePath(mgr.SessionFile));
        std::ofstream(mgr.SessionFile) << "[Workspace]\n";
        mgr.DBConfig.DBType = 0;
        mgr.DataConfig.CollectionMode = 2;  // complete data: the loader's Load runs
        scene.WriteResultFile("[Scenario]\nVersion=6.5.0.0\n");
    }
    std::string Mdb() const { return TSba_ResultMgr::SessionStem(mgr.SessionFile) + "mdb"; }
    TSba_ResultMgr mgr;
};

TEST(ResultMgr, AnImportedResultOpensTheSessionDatabase) {
    ImportScene scene;
    LoaderScript script;
    script.resultId = 3;
    script.elapsedEnd = 150;
    ScopedScriptedLoaders loaders(script);
    Session s(scene);
    scene.WriteResultFile("[Scenario]\nVersion=6.5.0.0\nProduct=Tuning Console\n");
    std::ofstream(scene.ResultDir() + "notes.txt") << "n";
    std::ofstream(scene.ResultDir() + "notes.ini") << "[N]\n";
    std::ofstream(scene.Root() + "/data/ChartGroups.ini")
        << "[MetaDataGroups]\nGroupNames=Trans\n"
           "[Trans]\nDimension=Event Type\nDimensionTableName=Event_map\nDimensionValue=Transaction\n"
           "MainFactTableName=Event_meter\n";
    GetChartGroupsIni(true);
    TSba_Result* r = s.mgr.AddResult(scene.ResultPath());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(s.mgr.GetCount(), 1);
    EXPECT_EQ(s.mgr.GetResult(0), r);
    EXPECT_THROW(s.mgr.GetResult(1), ESba_ResultError);
    EXPECT_THROW(s.mgr.GetResult(-1), ESba_ResultError);
    EXPECT_EQ(r->ResultID, 3);
    EXPECT_EQ(r->ElapsedEnd, 150);
    EXPECT_TRUE(r->IsKavelResult);
    EXPECT_TRUE(r->NotesCopied);
    EXPECT_EQ(test::ReadWholeFile(TSba_ResultMgr::SessionStem(s.mgr.SessionFile) + "unt"), "n");
    EXPECT_EQ(s.mgr.SessionEndTime, 150);
    ASSERT_NE(s.mgr.GetMetadataInfo(), nullptr);
    // The session's global metadata is built from "ChartGroups.ini" over the database.
    ASSERT_NE(s.mgr.GetGlobalMetaDataInfo(), nullptr);
    EXPECT_EQ(s.mgr.GetGlobalMetaDataInfo()->GroupNames.CommaText(), "Trans");
    EXPECT_NE(s.mgr.GetGlobalMetaDataInfo()->FindDimension("Transaction End Status"), nullptr);
    GetChartGroupsIni(true);
    EXPECT_TRUE(FileExists(s.Mdb()));
    EXPECT_EQ(s.mgr.DBConfig.DataBaseName.substr(0, 3), "run");
    EXPECT_EQ(s.mgr.DataConfig.CollectionMode, 2);
    EXPECT_NE(s.mgr.GetDirsCollection(), nullptr);

    TMemIniFile ini;
    r->SaveToIni(ini, "Result0");
    EXPECT_EQ(ini.ReadInteger("Result0", "ResultID", 0), 3);
}

TEST(ResultMgr, ACancelledOrFailedImportLeavesNoResultAndRemovesOnlyItsOwnRows) {
    struct {
        int32_t status;
        int32_t resultId;
        std::string message;
    } cases[] = {{1, 4, "Analysis of result directory %s aborted by user"},
                 {2, -1, "Analysis failed to analyze result directory %s"}};
    for (const auto& c : cases) {
        ImportScene scene;
        LoaderScript script;
        script.statusAfterLoad = c.status;
        script.resultId = c.resultId;
        ScopedScriptedLoaders loaders(script);
        RemovedRows removed;
        Session s(scene);
        std::string message;
        try {
            s.mgr.AddResult(scene.ResultPath());
        } catch (const ESba_ResultError& e) {
            message = e.Message();
        }
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, scene.ResultPath());
        EXPECT_EQ(message, expected);
        EXPECT_EQ(s.mgr.GetCount(), 0);
        EXPECT_EQ(s.mgr.ResultPaths.Count(), 0);
        EXPECT_EQ(s.mgr.GetDatabase(), nullptr);
        // The never saved session's database and session file are gone again.
        EXPECT_FALSE(FileExists(s.Mdb()));
        EXPECT_FALSE(FileExists(s.mgr.SessionFile));
        if (c.resultId == -1)
            EXPECT_TRUE(removed.ids.empty());
        else
            EXPECT_EQ(removed.ids, std::vector<int32_t>{c.resultId});
    }
}

TEST(ResultMgr, TwoResultsWithOneFileNameAreEachRemovedByTheirOwnId) {
    ImportScene scene;
    RemovedRows removed;
    Session s(scene, true);
    for (int32_t id : {7, 8}) {
        LoaderScript script;
        script.resultId = id;
        ScopedScriptedLoaders loaders(script);
        ASSERT_NE(s.mgr.AddResult(scene.ResultPath()), nullptr);
    }
    ASSERT_EQ(s.mgr.GetCount(), 2);
    EXPECT_TRUE(s.mgr.HasSeveralResults());
    s.mgr.DeleteResult(1, true);
    EXPECT_EQ(removed.ids, std::vector<int32_t>{8});
    ASSERT_NE(s.mgr.GetMetadataInfo(), nullptr);  // rebuilt over the remaining result
    // The last result of a saved session: database and session file stay, the cache is written.
    s.mgr.DeleteResult(0, true);
    EXPECT_EQ(removed.ids, (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(s.mgr.GetCount(), 0);
    EXPECT_TRUE(FileExists(s.Mdb()));
    EXPECT_TRUE(FileExists(s.mgr.SessionFile));
    EXPECT_TRUE(FileExists(TSba_ResultMgr::SessionStem(s.mgr.SessionFile) + "mtd"));
    EXPECT_EQ(s.mgr.SessionEndTime, -1);
    EXPECT_EQ(s.mgr.DBConfig.DataBaseName, "");
}

TEST(ResultMgr, AnAggregatedImportSetsTheCollectionMode) {
    ImportScene scene;
    LoaderScript script;
    script.aggregates = true;
    script.aggSecGran = 5;
    ScopedScriptedLoaders loaders(script);
    Session s(scene);
    s.mgr.DataConfig.TransAgg = false;
    ASSERT_NE(s.mgr.AddResult(scene.ResultPath()), nullptr);
    EXPECT_EQ(s.mgr.DataConfig.CollectionMode, 3);
    EXPECT_EQ(s.mgr.DataConfig.AggSecGran, 5);
    EXPECT_TRUE(s.mgr.DataConfig.TransAgg);
}

// Raises once on the main thread after the import thread began its load: an exception out of
// the data builder's wait that is not a result error. The import thread sleeps for real.
class ThrowingClock : public TClock {
public:
    ThrowingClock(std::shared_ptr<test::LoaderRecord> record, std::shared_ptr<std::atomic<bool>> thrown)
        : record_(std::move(record)), thrown_(std::move(thrown)) {}
    void Sleep(uint32_t ms) override {
        if (IsMainThread() && record_->Calls("Load6") > 0 && !thrown_->exchange(true))
            throw EInOutError("the result directory went away");
        std::this_thread::sleep_for(std::chrono::milliseconds(IsMainThread() ? 1 : ms));
    }

private:
    std::shared_ptr<test::LoaderRecord> record_;
    std::shared_ptr<std::atomic<bool>> thrown_;
};

// A load that lasts until the main thread's wait has raised (at most 10 s), so that wait sees it.
test::LoaderScript LoadUntilThrown(const std::shared_ptr<std::atomic<bool>>& thrown) {
    test::LoaderScript script;
    script.inLoad = [thrown] {
        for (int i = 0; i < 10000 && !*thrown; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    return script;
}

TEST(ResultMgr, AFailureOutsideTheImportShowsTheCannotOpenMessageUnlessMessagesAreHidden) {
    for (bool hidden : {false, true}) {
        ImportScene scene;
        const auto thrown = std::make_shared<std::atomic<bool>>(false);
        ScopedScriptedLoaders loaders(LoadUntilThrown(thrown));
        // The clock outlives the session, whose import thread still works on it until it ends.
        ThrowingClock clock(loaders.record, thrown);
        TScopedClock useClock(clock);
        Session s(scene);
        std::vector<TDialogRequest> shown;
        TScopedModalAnswer answers([&](const TDialogRequest& r) {
            shown.push_back(r);
            return DefaultAnswer(r);
        });
        HideMessages = hidden;
        EXPECT_THROW(s.mgr.AddResult(scene.ResultPath()), EInOutError);
        HideMessages = false;
        EXPECT_EQ(s.mgr.GetCount(), 0);
        EXPECT_EQ(s.mgr.GetDatabase(), nullptr);
        EXPECT_FALSE(FileExists(s.Mdb()));  // the never saved session's database is dropped again
        if (hidden) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].Kind, TDialogKind::MessageBox);
            EXPECT_EQ(shown[0].Text, "Analysis could not open result directory: " + scene.ResultPath());
            EXPECT_EQ(shown[0].Caption, Application().Title());
            EXPECT_EQ(shown[0].Flags, MB_OK | MB_ICONINFORMATION);
        }
        // The import thread ends with the session (its builder waits for it).
    }
}

}  // namespace
}  // namespace sba
