#pragma once
// The fixture of the current-generation loader's tests: a session of either database kind, work
// folders, generated runs or runs of given controller records, a loader the reader callbacks reach,
// and the end of the load as the loader manager does it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GenRun.h"
#include "ImportTestSession.h"
#include "LoaderFixture.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderCallbacks.h"
#include "SbaLoaderMgr.h"
#include "SbaRCDimensionData.h"
#include "TokenFiles.h"
#include "UIProgress.h"

namespace sba::test {

namespace fs = std::filesystem;

class Loader7Base : public LoaderBase<TSba_DbLoader7> {
protected:
    void TearDown() override {
        ClearCurrentLoader();
        mgr_.reset();
        LoaderBase::TearDown();
    }

    // A generated run; its user-defined points are installed in the data folder. Answers the result file.
    std::string GenerateRun(std::vector<std::string> knobs, const std::string& name = "run") {
        const std::string folder = session_.Dir().file(name);
        const std::string sbr = LoaderBase::GenerateRun(std::move(knobs), name);
        if (fs::exists(folder + "/" + gen::UserDefinedPointsFile))
            fs::copy_file(folder + "/" + gen::UserDefinedPointsFile, session_.DataDir() + gen::UserDefinedPointsFile,
                          fs::copy_options::overwrite_existing);
        return sbr;
    }
    // A run folder with a result file and the given controller records only.
    std::string ControllerRun(const std::vector<Record>& records, const std::string& name = "ctl") {
        const std::string sbr = GenerateRun({"generation=7", "outputs=result", "start=1700000000"}, name);
        WriteRecords(session_.Dir().file(name) + "/_t_rep.eve", records);
        return sbr;
    }
    // Three users: g/1 on h1, g/2 on h2 and sb_mon/1; the scenario from Start to Start + 100.
    std::string SmallRun() {
        return ControllerRun({Controller(1011, {Start}), Controller(1004, {"g", 1, Start, 0, "s", "h1"}),
                              Controller(1004, {"g", 2, Start, 0, "s", "h2"}),
                              Controller(1004, {"sb_mon", 1, Start, 0, "mon", "h2"}),
                              Controller(1012, {Start + 100})});
    }
    // The run imported as an import does it: the loader manager drives the build's reader libraries
    // over the event files. The loader (nil when the manager could not make it) lives with the manager.
    TSba_DbLoader7* ImportWithReaders(const std::string& sbr) {
        ScopedEnv home("SBA_HOME", BinaryDir() + "/bin");
        InstallDbLoader7();
        mgr_ = std::make_unique<TSba_LoaderMgr>(false);
        if (mgr_->InitFailed() || !mgr_->CreateLoader(7, &session_.Db(), dirs_.get())) return nullptr;
        auto* loader = dynamic_cast<TSba_DbLoader7*>(mgr_->Loader());
        if (!loader) return nullptr;
        loader->SetRangeHolder(&ranges_);
        mgr_->Load(sbr);
        return loader;
    }
    // A loaded loader that the callbacks reach.
    std::unique_ptr<TSba_DbLoader7> Loaded(const std::string& sbr) {
        auto loader = NewLoader();
        loader->Load(sbr);
        EXPECT_EQ(loader->Status(), 0);
        cell_.Loader = loader.get();
        SetCurrentLoader(&cell_);
        return loader;
    }
    // The end of the event files and the transfer, as the loader manager does them.
    void Finish(TSba_DbLoader7& loader) {
        loader.FinishEventFile(true);
        loader.FlushSecondaryTables();
        for (int32_t j = 0; j < loader.FactTableCount(); ++j) {
            loader.ImportFactTable(j);
            loader.FinishFactTableImport(j);
        }
        loader.CloseFactTables();
    }
    int EventRows(const std::string& table, const std::string& type, const std::string& name) {
        return Count("SELECT Count(*) FROM [" + table + "] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                     "m.[Event ID] WHERE m.[Event Type] = '" + type + "' AND m.[Event Name] = '" + name + "'");
    }
    int32_t EventIdOf(const std::string& type, const std::string& name) {
        return Count("SELECT Min([Event ID]) FROM [Event_map] WHERE [Event Type] = '" + type + "' AND [Event Name] = '" +
                     name + "'");
    }
    void WriteUserDefinedPoints(const std::string& text) {
        session_.Dir().write("data/" + std::string(gen::UserDefinedPointsFile), text);
    }

    TSba_CurrentLoaderCell cell_;
    std::unique_ptr<TSba_LoaderMgr> mgr_;
};
}  // namespace sba::test
