#pragma once
// What the import benchmarks share: an import in a fresh child process, a private installation, a
// fresh work folder and session database for one import, an end-to-end import through the loader
// manager, row counts, and the database of a prepared-INSERT reference.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "ChildProcess.h"
#include "Clock.h"
#include "DbBackend.h"
#include "FoundationInit.h"
#include "GenRun.h"
#include "PairedRounds.h"
#include "Registry.h"
#include "SettingsLog.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDirsCollection.h"
#include "SbaImportLoader.h"
#include "SbaLoaderMgr.h"
#include "SbaRCDimensionData.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba::bench {

namespace fs = std::filesystem;

inline constexpr const char* ChildFlag = "--sba-bench-child";

// One import in a fresh process of this benchmark, started through the spawner of ChildProcess.h:
// a forked copy would count the benchmark's own pages into its peak. The benchmark's main answers
// the request with ServeChildRequest. Outcome is a plain struct with an Ok flag and PeakKb, which is
// set to the child's own peak resident kB; the rest comes back through a file.
template <typename Outcome>
Outcome InChild(const std::vector<std::string>& args) {
    char name[] = "/tmp/sba_bench_outcome.XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw sba::Exception("mkstemp failed");
    ::close(fd);
    std::vector<std::string> argv = {"/proc/self/exe", ChildFlag, name};
    argv.insert(argv.end(), args.begin(), args.end());
    const TProcessResult r = RunProcess(argv);
    Outcome out;
    std::ifstream in(name, std::ios::binary);
    const bool whole = static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof out));
    in.close();
    std::remove(name);
    if (r.Status != 0 || !whole || !out.Ok) throw sba::Exception("an import failed: " + r.Output);
    out.PeakKb = r.PeakKb;
    return out;
}

// In the child (argv: self ChildFlag <outcome file> args...): runs Import with the args and writes
// its outcome into the file; answers true with the exit code in rc.
template <typename Outcome, typename Import>
bool ServeChildRequest(int argc, char** argv, Import&& import, int& rc) {
    if (argc < 3 || std::string(argv[1]) != ChildFlag) return false;
    Outcome out;
    try {
        out = import(std::vector<std::string>(argv + 3, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(&out), sizeof out);
    file.close();
    rc = file && out.Ok ? 0 : 1;
    return true;
}

// The registry file, windows folder and temporary folder of this process under work.
inline void UsePrivateFolders(const fs::path& work) {
    setenv("SBA_REGISTRY_FILE", (work / "registry.ini").c_str(), 1);
    setenv("SBA_WINDOWS_DIR", (work / "win").c_str(), 1);
    setenv("TMPDIR", (work / "tmp").c_str(), 1);
}

// A private installation under work: a data folder with the templates and settings (the run's
// user-defined points go there too) and complete mode without aggregation.
inline void InstallPrivateData(const fs::path& work) {
    for (const char* sub : {"data", "win", "tmp"}) fs::create_directories(work / sub);
    const std::string installed = GetDataPath();
    for (const char* f : {"loader.mdb", "GeneralSettings.txt"})
        fs::copy_file(installed + f, work / "data" / f, fs::copy_options::overwrite_existing);
    fs::copy(installed + "sb_ext", work / "data" / "sb_ext",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    UsePrivateFolders(work);
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", (work / "data").string() + "/");
    }
    std::ofstream((work / "win" / ProductIniName).string(), std::ios::binary | std::ios::trunc)
        << "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n";
    GetGeneralSettingsIni(true);
    SetMainThread();
    ListDelimiter = ',';
    HideMessages = true;
}

// A fresh work folder for one import with its private folders, the product ini given and a copy
// of the run (an import changes its folder); answers the copy's result file.
inline std::string FreshImportFolder(const fs::path& work, const std::string& run, const std::string& productIni) {
    fs::remove_all(work);
    for (const char* sub : {"win", "tmp", "session"}) fs::create_directories(work / sub);
    UsePrivateFolders(work);
    std::ofstream(work / "win" / ProductIniName) << productIni;
    const fs::path copy = work / fs::path(run).filename();
    fs::copy(run, copy, fs::copy_options::recursive);
    return (copy / gen::ResultFileName(copy.string())).string();
}

// The settings read anew, messages hidden, and a progress reporter so that nothing counts as cancelled.
inline void QuietStart() {
    FoundationInitialize();
    SetMainThread();
    HideMessages = true;
    SetProgressMode(1);
    CloseProgress();
    SetProgress(0);
}

// A session database of the file kind at path, copied from the installed template.
inline DBConfigRec SessionFromTemplate(const std::string& path) {
    DBConfigRec config;
    config.DBPath = path;
    config.DBType = 0;
    fs::copy_file(GetDataPath() + "loader.mdb", config.DBPath);
    return config;
}

// The session database of one import, work/session/run.mdb copied from the template and connected,
// with its folder collection and range holder.
struct TSessionCopy {
    explicit TSessionCopy(const fs::path& work)
        : database(SessionFromTemplate((work / "session" / "run.mdb").string())),
          dirs((work / "session" / "DirsDef.def").string(), false, false) {
        database.SetHideSqlErrors(true);
        if (!database.Connect(true)) throw Exception("no database");
    }
    TSba_DatabaseDataModule database;
    TSba_DirsCollection dirs;
    TSba_RCDimensionData ranges;
};

// True when the load of sbr succeeded; else its status and error log go to stderr.
template <class Loader>
bool LoadSucceeded(Loader& loader, const std::string& sbr) {
    if (loader.Status() == 0) return true;
    std::ifstream in(loader.CloseErrorLog());
    std::cerr << "import of " << sbr << " failed (status " << loader.Status() << ")\n" << in.rdbuf() << "\n";
    return false;
}

inline int64_t CountRows(TSba_DatabaseDataModule& db, const std::string& table) {
    return db.Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsLargeInt();
}

// Times the scope's imports on the wall clock with a counting clock installed: the fixed waits are
// slept for real and counted (the idle part of the polls among them; the part that overlaps another
// thread's work stays in the import time).
class TImportTimer {
public:
    TImportTimer() : scoped_(waits_), t0_(Clock::now()) {}
    TImportTimer(const TImportTimer&) = delete;
    TImportTimer& operator=(const TImportTimer&) = delete;
    TImportTime Elapsed() const {
        return {Seconds(t0_, Clock::now()), static_cast<double>(waits_.FixedWaitMs()) / 1000.0};
    }

private:
    TCountingClock waits_;
    TScopedClock scoped_;
    Clock::time_point t0_;
};

// The run imported end to end through the loader manager of the given generation into a fresh
// work/session.mdb; counted(database) reads the rows afterwards. Answers its wall time and its fixed
// waits.
template <class Counted>
TImportTime ImportThroughLoaderMgr(int generation, const std::string& sbr, const fs::path& work, Counted&& counted) {
    const std::string db = (work / "session.mdb").string();
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(db + s);
    TSba_DatabaseDataModule database(SessionFromTemplate(db));
    database.SetHideSqlErrors(true);
    if (!database.Connect(false)) throw Exception("no session database");
    TSba_DirsCollection dirs((work / "DirsDef.def").string(), false, false);
    SetProgressMode(1);
    CloseProgress();
    SetProgress(0);
    TImportTime time;
    {
        const TImportTimer timer;
        {
            TSba_LoaderMgr mgr(false);
            if (!mgr.CreateLoader(generation, &database, &dirs)) throw Exception("no loader");
            mgr.Load(sbr);
            if (mgr.Loader()->Status() != 0) throw Exception("the import failed");
        }
        time = timer.Elapsed();
    }
    counted(database);
    return time;
}

// The database of a prepared-INSERT reference: a fresh file at path with the table createSql makes,
// open for writing with a write-ahead log.
inline sqlite3* ReferenceDatabase(const std::string& path, const std::string& createSql) {
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(path + s);
    CreateSqliteDatabaseFile(path);
    {
        TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
        c.Open();
        c.Execute(createSql);
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    return db;
}

}  // namespace sba::bench
