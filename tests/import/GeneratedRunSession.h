#pragma once
// A session of either database kind over an import-test session, with the shipped graph
// definitions and chart groups in its data directory, and generated runs added to it.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AdoConnection.h"
#include "Clock.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "ImportTestSession.h"
#include "SbaDbLoader7.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"

namespace sba::test {

// The shipped graph definitions and chart groups become the session's: the import reads the
// percentile filters from its data directory, and a graph finds its template there.
inline void CopyShippedDefinitions(const ImportSession& session) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(BinaryDir() + "/data"))
        if (entry.path().extension() == ".def" || entry.path().filename() == "ChartGroups.ini")
            fs::copy_file(entry.path(), session.DataDir() + entry.path().filename().string());
    GetChartGroupsIni(true);
}

// A result manager whose session file lies in the session's folder Folder, on a file database, or
// with OnServer on database Name of the PostgreSQL test server, dropped first through Server.
inline std::unique_ptr<TSba_ResultMgr> MakeResultMgr(ImportSession& session, bool onServer, const std::string& name,
                                                     TAdoConnection& server, const std::string& folder = "work") {
    auto mgr = std::make_unique<TSba_ResultMgr>();
    mgr->IsSummaryData = false;
    mgr->DataConfig.CollectionMode = 2;
    mgr->DataConfig.FEndTime = 84600;
    DBConfigRec& c = mgr->DBConfig;
    if (onServer) {
        c.DBType = 2;
        c.CurrServer = PgServerSource();
        c.WinIntSec = true;
        c.StorageLoc = c.PhStorageLoc = session.ServerFolder();
        c.DataBaseName = PgTestDbName(name);
        server.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
        server.Open();
        server.Execute("DROP DATABASE IF EXISTS [" + c.DataBaseName + "]");
    } else {
        c.DBType = 0;
    }
    const std::string work = session.Dir().file(folder + "/s.sba");
    mgr->SessionFile = mgr->WorkingPath = work;
    std::filesystem::create_directories(ExtractFilePath(work));
    return mgr;
}

// The run of Knobs generated into the session's folder Name and added to Mgr (nil when the import
// failed); the import's fixed pauses are skipped.
inline TSba_Result* AddGeneratedRun(ImportSession& session, TSba_ResultMgr& mgr, const std::string& name,
                                    const std::vector<std::string>& knobs) {
    namespace fs = std::filesystem;
    const std::string folder = session.Dir().file(name);
    gen::GenerateRun(gen::KnobsFromArgs(knobs), folder);
    if (fs::exists(folder + "/" + gen::UserDefinedPointsFile))
        fs::copy_file(folder + "/" + gen::UserDefinedPointsFile, session.DataDir() + gen::UserDefinedPointsFile,
                      fs::copy_options::overwrite_existing);
    ScopedEnv home("SBA_HOME", BinaryDir() + "/bin");
    TScaledClock fast(20);
    TScopedClock clock(fast);
    return mgr.AddResult(folder + "/" + gen::ResultFileName(folder));
}

// A session of the parameter's kind (2 the PostgreSQL test server, else a file) with the shipped
// definitions, its server database named from Name.
class TGeneratedRunSessionTest : public ::testing::TestWithParam<int> {
protected:
    explicit TGeneratedRunSessionTest(std::string name) : name_(std::move(name)) {}
    bool Server() const { return GetParam() == 2; }
    void SetUp() override {
        if (Server()) SBA_REQUIRE_PG_SERVER();
        InstallDbLoader7();
        session_.WriteProductIni("[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");
        CopyShippedDefinitions(session_);
        HideMessages = true;
        mgr_ = MakeResultMgr(session_, Server(), name_, server_);
    }
    void TearDown() override {
        if (!mgr_) return;  // skipped before the set-up made it
        const std::string name = mgr_->DBConfig.DataBaseName;
        mgr_.reset();
        GetChartGroupsIni(true);
        if (Server() && server_.Connected()) server_.Execute("DROP DATABASE IF EXISTS [" + name + "]");
        HideMessages = false;
    }
    TAdoConnection& Db() { return mgr_->GetDatabase()->Connection(); }

    ImportSession session_;
    TAdoConnection server_;
    std::unique_ptr<TSba_ResultMgr> mgr_;

private:
    std::string name_;
};

}  // namespace sba::test
