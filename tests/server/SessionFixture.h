#pragma once
// The setting of the server's session tests: a private data directory with the shipped templates,
// Windows folder, temporary folder and settings log, and a generated older-generation run imported
// into an SQLite session data that the process-wide session manager holds as its active session.
// The whole of it is made once per test program (ServerSession()) and lives to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Apartment.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "Registry.h"
#include "SbaChartDataInit.h"
#include "SbaDbLoader7.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SessionMgr.h"
#include "TestSupport.h"

namespace sba::test {

class TServerSession {
public:
    // Knobs ("key=value") of the generated run on top of the usual ones.
    explicit TServerSession(const std::vector<std::string>& knobs = {})
        : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")),
          windows_("SBA_WINDOWS_DIR", dir_.file("win")),
          temp_("TMPDIR", dir_.file("tmp")) {
        namespace fs = std::filesystem;
        SetMainThread();
        ChartDataInitialize();
        InstallDbLoader7();
        HideMessages = true;
        for (const char* d : {"data", "win", "tmp", "s"}) fs::create_directories(dir_.file(d));
        CopyDataFolder(dir_.file("data"));
        dir_.write("data/GeneralSettings.txt", "[General]\n[DataBase]\n");
        dir_.write("win/RORudozaro80.ini", "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n[Log]\nEnabled=1\n"
                                           "FileName=" + LogFile() + "\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", DataDir());
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        LoadLogSettings();
        ListDelimiter = ',';

        Data = std::make_unique<TSba_ResultMgr>();
        Data->IsSummaryData = false;
        Data->DataConfig.CollectionMode = 2;
        Data->DataConfig.FEndTime = 84600;
        Data->DBConfig.DBType = 0;
        Data->SessionFile = Data->WorkingPath = dir_.file("s/s.sba");
        const std::string run = dir_.file("run");
        std::vector<std::string> args = {"generation=6", "seed=7", "groups=2", "vusers=3", "hosts=2",
                                         "duration=300", "monitors=3", "monitor_samples=6", "vuser_web=4",
                                         "vuser_datapoints=5", "wan=0"};
        args.insert(args.end(), knobs.begin(), knobs.end());
        gen::GenerateRun(gen::KnobsFromArgs(args), run);
        ScopedEnv home("SBA_HOME", BinaryDir() + "/bin");
        Result = Data->AddResult(run + "/" + gen::ResultFileName(run));
        if (!Result) throw std::runtime_error("import failed: " + Data->LastImportError);
        CreateSessionMgr().SetActiveResult(Data.get());
    }
    ~TServerSession() {
        FreeSessionMgr();
        Data.reset();
        HideMessages = false;
        GetGeneralSettingsIni(true);
        GetChartGroupsIni(true);
        ChartDataFinalize();
    }
    TServerSession(const TServerSession&) = delete;
    TServerSession& operator=(const TServerSession&) = delete;

    std::string DataDir() const { return dir_.file("data") + "/"; }
    std::string LogFile() const { return dir_.file("tmp/settings.log"); }
    std::string Log() const { return FileExists(LogFile()) ? ReadWholeFile(LogFile()) : std::string(); }
    const TempDir& Dir() const { return dir_; }

    std::unique_ptr<TSba_ResultMgr> Data;
    TSba_Result* Result = nullptr;

private:
    TempDir dir_;
    ScopedEnv registry_, windows_, temp_;
};

// The one session of the test program, made at its first use.
inline TServerSession& ServerSession() {
    static TServerSession session;
    return session;
}

}  // namespace sba::test
