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
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderCallbacks.h"
#include "SbaRCDimensionData.h"
#include "TokenFiles.h"
#include "UIProgress.h"

namespace sba::test {

namespace fs = std::filesystem;

constexpr int32_t Start = 1700000000;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline Record Controller(int code, std::vector<Tok> values) {
    Record r{28, code - 1000};
    for (auto& v : values) r.push_back(std::move(v));
    return r;
}

class Loader7Base : public ::testing::Test {
protected:
    virtual int Kind() const { return 0; }
    void SetUp() override {
        if (Kind() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(Kind()));
        session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");
        SetProgressMode(1);
        CloseProgress();
        SetProgress(0);  // a reporter, so that nothing counts as cancelled
        fs::create_directories(session_.Dir().file("work"));
        dirs_ = std::make_unique<TSba_DirsCollection>(session_.Dir().file("work/DirsDef.def"), false, false);
    }
    void TearDown() override {
        ClearCurrentLoader();
        CloseProgress();
    }

    // A generated run; its user-defined points are installed in the data folder. Answers the result file.
    std::string GenerateRun(std::vector<std::string> knobs, const std::string& name = "run") {
        const std::string folder = session_.Dir().file(name);
        manifest_ = gen::GenerateRun(gen::KnobsFromArgs(knobs), folder);
        if (fs::exists(folder + "/" + gen::UserDefinedPointsFile))
            fs::copy_file(folder + "/" + gen::UserDefinedPointsFile, session_.DataDir() + gen::UserDefinedPointsFile,
                          fs::copy_options::overwrite_existing);
        return folder + "/" + gen::ResultFileName(folder);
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
    std::unique_ptr<TSba_DbLoader7> NewLoader() {
        auto loader = std::make_unique<TSba_DbLoader7>(&session_.Db(), dirs_.get());
        loader->SetRangeHolder(&ranges_);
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
    std::string Log(TSba_DbLoader7& loader) {
        const std::string name = loader.CloseErrorLog();
        return name.empty() ? std::string() : ReadFile(name);
    }
    int Rows(const std::string& table) { return session_.Count("SELECT Count(*) FROM [" + table + "]"); }
    int Count(const std::string& sql) { return session_.Count(sql); }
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

    ImportSession session_;
    std::unique_ptr<TSba_DirsCollection> dirs_;
    TSba_RCDimensionData ranges_;
    gen::TGenManifest manifest_;
    TSba_CurrentLoaderCell cell_;
};
}  // namespace sba::test
