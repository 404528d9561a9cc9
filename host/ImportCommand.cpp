#include "ImportCommand.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "Apartment.h"
#include "FoundationInit.h"
#include "SbaDataBuilder.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader6.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "SystemDirs.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

constexpr int ExitImported = 0, ExitBadInput = 2, ExitFailed = 3, ExitCancelled = 4;

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }

const char* const ReportedTables[] = {"Result",   "VuserEvent_meter", "Event_meter",    "Event_map",
                                      "VuserGroup", "VuserId",        "Script",         "Host",
                                      "RTSInfo",  "WebEvent_meter",   "DataPoint_meter", "Monitor_meter",
                                      "Error_meter"};

int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "sba import: %s\n", text.c_str());
    return code;
}

// A database name the server kind takes: letters, digits and "_".
std::string ServerDatabaseName(const std::string& base) {
    std::string name;
    for (char c : base) name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name.empty() ? std::string("sba_session") : "sba_" + name;
}

int32_t CountRows(TSba_DatabaseDataModule& db, const std::string& table) {
    auto rows = db.Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]");
    return rows->Fields(0).AsInteger();
}

int32_t LargestResultId(TSba_DatabaseDataModule& db) {
    auto rows = db.Connection().ExecuteQuery("SELECT Max([Result ID]) FROM [Result]");
    return rows->Fields(0).IsNull() ? -1 : rows->Fields(0).AsInteger();
}

}  // namespace

int ImportCommand(const std::vector<std::string>& args) {
    std::string folder, session, server;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--session" || args[i] == "--server") && i + 1 < args.size()) {
            (args[i] == "--session" ? session : server) = args[i + 1];
            ++i;
        } else if (!args[i].empty() && args[i][0] != '-' && folder.empty()) {
            folder = args[i];
        } else {
            return Fail(ExitBadInput, "usage: sba import <result folder> [--session <file>] [--server <host>]");
        }
    }
    if (folder.empty()) return Fail(ExitBadInput, "usage: sba import <result folder> [--session <file>] [--server <host>]");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail(ExitBadInput, "no result folder " + folder);
    std::vector<fs::path> results;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && SameText(e.path().extension().string(), ".sbr")) results.push_back(e.path());
    if (results.size() != 1)
        return Fail(ExitBadInput, "the folder " + folder + " holds " + std::to_string(results.size()) +
                                      " result files (.sbr); one is needed");
    const std::string resultFile = fs::absolute(results[0]).string();
    fs::path folderPath = fs::absolute(folder).lexically_normal();
    if (!folderPath.has_filename()) folderPath = folderPath.parent_path();
    if (session.empty()) session = folderPath.filename().string() + ".sba";
    const fs::path sessionPath = fs::absolute(session);
    const std::string base = sessionPath.stem().string();

    FoundationInitialize();
    SetMainThread();
    HideMessages = true;
    InstallDbLoader7();

    DBConfigRec config;
    if (server.empty()) {
        config.DBType = 0;
        config.DBPath = (sessionPath.parent_path() / (base + ".mdb")).string();
        if (!fs::exists(config.DBPath) && !fs::copy_file(GetDataPath() + "loader.mdb", config.DBPath, ec))
            return Fail(ExitFailed, "cannot create the session database " + config.DBPath + " from " + GetDataPath() +
                                        "loader.mdb");
    } else {
        config.DBType = 2;
        config.CurrServer = server;
        config.WinIntSec = true;
        config.DataBaseName = ServerDatabaseName(base);
        config.StorageLoc = GetTempDir();
        config.PhStorageLoc = GetTempDir();
    }
    const std::string workFolder = (sessionPath.parent_path() / (base + "_work")).string();
    fs::create_directories(workFolder, ec);

    int32_t before = -1;
    {
        TSba_DatabaseDataModule db(config);
        db.SetHideSqlErrors(true);
        // A server database is made from the template the first time (later the copy fails: it exists).
        if (config.DBType == 2) db.CreateDatabase();
        if (!db.Connect(false)) return Fail(ExitFailed, "cannot open the session database");
        try {
            before = LargestResultId(db);
        } catch (const std::exception& e) {
            return Fail(ExitFailed, std::string("the session database is not an analysis database: ") + e.what());
        }
    }

    DataCollectionCfgRec dataConfig;
    dataConfig.CollectionMode = 2;  // complete data
    dataConfig.FixedWebGranularity = true;
    std::signal(SIGINT, OnInterrupt);
    TSbaDataBuilder builder;
    builder.SetDataConfig(dataConfig);
    builder.SetPaths(workFolder + "/", workFolder + "/DirsDef.def");
    builder.DBConfig = config;
    builder.SessionResultCount = before + 1;

    std::atomic<bool> done{false};
    std::thread watcher([&] {
        int32_t shown = -1;
        while (!done) {
            if (interrupted.exchange(false)) CancelProgress();
            const int32_t p = LastProgress.load();
            if (p != shown && p >= 0) {
                std::fprintf(stderr, "\rimporting %s: %3d%%", resultFile.c_str(), p);
                std::fflush(stderr);
                shown = p;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    builder.Build(resultFile, false);
    done = true;
    watcher.join();
    std::fprintf(stderr, "\n");
    const LoadInfoRec info = builder.LoadInfo;

    TSba_DatabaseDataModule db(config);
    db.SetHideSqlErrors(true);
    if (!db.Connect(false)) return Fail(ExitFailed, "cannot open the session database after the import");
    if (info.Status != 0) {
        // What the import wrote of the new result goes again.
        const int32_t id = LargestResultId(db);
        if (id > before) {
            TSba_DirsCollection dirs(workFolder + "/DirsDef.def", false, false);
            TSba_DbLoader6 cleaner(&db, &dirs);
            cleaner.DeleteResult(resultFile, id);
        }
        if (info.Status == 1) return Fail(ExitCancelled, "the import of " + resultFile + " was cancelled");
        return Fail(ExitFailed, "the import of " + resultFile + " failed" +
                                    (info.ErrorText.empty() ? std::string(" (no error log)")
                                                            : "; error log: " + info.ErrorText));
    }
    std::printf("Imported %s into %s\n", resultFile.c_str(),
                config.DBType == 2 ? config.DataBaseName.c_str() : config.DBPath.c_str());
    for (const char* table : ReportedTables) std::printf("%s=%d\n", table, CountRows(db, table));
    db.Disconnect();
    return ExitImported;
}

}  // namespace sba
