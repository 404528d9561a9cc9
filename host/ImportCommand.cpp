#include "ImportCommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Clock.h"
#include "DbTypes.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "FoundationInit.h"
#include "IniFiles.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDirsCollection.h"
#include "SbaImportMarker.h"
#include "SbaImportSummary.h"
#include "SbaNewSessionConfig.h"
#include "SbaResultMgr.h"
#include "SbaSessionLock.h"
#include "SessionClient.h"
#include "SettingsLog.h"
#include "WideString.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SysUtils.h"
#include "SystemDirs.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

constexpr int ExitImported = 0, ExitBadInput = 2, ExitFailed = 3, ExitCancelled = 4;
constexpr const char* Usage = "usage: sba import <result folder> [--session <folder>] [--server <host>] [--summary]";
constexpr const char* Workspace = "Workspace";

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) { interrupted = true; }

// Catches Ctrl-C until the command returns. Before the session is written it cancels the import;
// after that the import stands and the command ends normally, so that no Ctrl-C cuts a session
// file or the report in half.
class TInterruptScope {
public:
    TInterruptScope() {
        interrupted = false;
        std::signal(SIGINT, OnInterrupt);
    }
    ~TInterruptScope() { std::signal(SIGINT, SIG_DFL); }
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;
};

int Fail(int code, const std::string& text) {
    std::fprintf(stderr, "sba import: %s\n", text.c_str());
    return code;
}

// A graph's result table, such as those the session's summary keeps; a server lists it in lower case.
bool IsGraphResultTable(const std::string& name) { return TSba_Data::IsResultTableName(UpperCase(name)); }

// "<table>=<rows>" for every table of the session database that holds rows, in the order of the
// database's table names, but the graphs' result tables. A server database knows its names in
// lower case: a table the catalogue lists goes by the catalogue's name, so that both kinds print
// the same lines.
void PrintRowsPerTable(TSba_DatabaseDataModule& db) {
    TAdoConnection& connection = db.Connection();
    std::map<std::string, std::string> catalogued;
    for (auto names = connection.ExecuteQuery("SELECT DISTINCT [Table Name] FROM [MetaData]"); !names->Eof(); names->Next())
        catalogued.emplace(LowerCase(names->Fields(0).AsString()), names->Fields(0).AsString());
    for (const std::string& table : connection.GetTableNames()) {
        if (IsGraphResultTable(table)) continue;
        const int32_t rows = connection.ExecuteQuery("SELECT Count(*) FROM " + QuoteName(table))->Fields(0).AsInteger();
        const auto name = catalogued.find(LowerCase(table));
        if (rows > 0) std::printf("%s=%d\n", (name == catalogued.end() ? table : name->second).c_str(), rows);
    }
}

// The import error logs ("Ana_*.log") of the temporary folder.
std::vector<std::string> ImportErrorLogs() {
    std::vector<std::string> logs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(GetTempDir(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 8 && name.compare(0, 4, "Ana_") == 0 && SameText(e.path().extension().string(), ".log") &&
            e.is_regular_file(ec))
            logs.push_back(e.path().string());
    }
    std::sort(logs.begin(), logs.end());
    return logs;
}

// The import error log written since Before was taken ("" for none). Imports of other processes
// may write theirs into the same folder meanwhile: of several, the one that names the result
// folder, else the newest by name.
std::string NewImportErrorLog(const std::vector<std::string>& before, const std::string& resultFolder) {
    std::vector<std::string> found;
    for (const std::string& log : ImportErrorLogs())
        if (!std::binary_search(before.begin(), before.end(), log)) found.push_back(log);
    if (found.size() > 1)
        for (const std::string& log : found) {
            std::ifstream in(log, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find(resultFolder) != std::string::npos) return log;
        }
    return found.empty() ? std::string() : found.back();
}

// The lines of an import error log after its header line.
std::vector<std::string> ErrorLogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::ifstream in(log, std::ios::binary);
    std::string line;
    for (bool header = true; std::getline(in, line); header = false) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!header && !line.empty()) lines.push_back(line);
    }
    return lines;
}

// The raw files the import could not read whole (the error log's "File :<...>" lines): their
// number, the log's name and the first of them; the result is then incomplete.
void PrintFileProblems(const std::string& errorLog) {
    if (errorLog.empty()) return;
    std::vector<std::string> problems;
    for (const std::string& line : ErrorLogLines(errorLog))
        if (line.compare(0, 7, "File :<") == 0) problems.push_back(line);
    if (problems.empty()) {
        std::fprintf(stderr, "sba import: import error log %s\n", errorLog.c_str());
        return;
    }
    std::fprintf(stderr, "sba import: %zu line%s about raw files that are missing, unreadable or damaged in the import error log %s\n",
                 problems.size(), problems.size() == 1 ? "" : "s", errorLog.c_str());
    constexpr size_t Shown = 10;
    for (size_t i = 0; i < problems.size() && i < Shown; ++i) std::fprintf(stderr, "  %s\n", problems[i].c_str());
    if (problems.size() > Shown) std::fprintf(stderr, "  ...\n");
    std::fprintf(stderr, "sba import: the result is incomplete\n");
}

// The error lines of an import that gave no result: at most the first 20, and the count of the rest.
void PrintErrorLines(const std::string& errorLog) {
    if (errorLog.empty()) return;
    const std::vector<std::string> lines = ErrorLogLines(errorLog);
    constexpr size_t Shown = 20;
    for (size_t i = 0; i < lines.size() && i < Shown; ++i) std::fprintf(stderr, "  %s\n", lines[i].c_str());
    if (lines.size() > Shown) std::fprintf(stderr, "  ... and %zu more lines\n", lines.size() - Shown);
}

// Writes a new session's file: a version-7 session without results whose settings choose the
// database kind and the kind of data, which no automation method does.
void WriteNewSessionFile(TSba_ResultMgr& mgr) {
    TMemIniFile ini(mgr.SessionFile);
    mgr.SaveToIni(ini);
    ini.WriteInteger(Workspace, "NumResults", 0);
    ini.UpdateFile();
}

// What a first import makes in a new session's folder: the session file, the database file (of a
// server session, a copy of the metadata cache) with its write-ahead files, the metadata cache, the
// notes copies, the session's summary and pages with the pages' style sheets and image, the list of
// work folders and the first result's work folder. Those that were not there before are removed when
// it does not end in a saved session.
class TNewSessionFiles {
public:
    TNewSessionFiles(const std::string& folder, const std::string& name) {
        const std::string stem = folder + "/" + name + ".";
        std::vector<std::string> paths{stem + "sba", stem + "mdb", stem + "mdb-wal", stem + "mdb-shm", stem + "mtd",
                                       stem + "unt", stem + "unc", stem + "html", folder + "/" + kImportSummaryFile,
                                       folder + "/" + kImportSummaryPage, folder + "/" + TSba_DirsCollection::FileName,
                                       folder + "/RunTimeSettings0"};
        for (const char* file : kSummaryPageFixedFiles) paths.push_back(folder + "/" + file);
        for (const std::string& path : paths) {
            std::error_code ec;
            if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) absent_.push_back(path);
        }
    }
    void RemoveMade() const {
        for (const std::string& path : absent_) DeleteTree(path);
    }

private:
    std::vector<std::string> absent_;
};

// The companions of a session file that a first import makes: its database file with its write-ahead
// files (a stale log must never meet a new database), metadata cache and notes copies.
std::vector<std::string> SessionCompanions(const std::string& sessionFile) {
    const std::string stem = TSba_ResultMgr::SessionStem(sessionFile);
    return {stem + "mdb", stem + "mdb-wal", stem + "mdb-shm", stem + "mtd", stem + "unt", stem + "unc"};
}

// Removes what a killed first import left of a new session: its database (a file or a server
// database), the companions and the marker. EInOutError when a file stays.
void RemoveInterruptedFirstImport(const std::string& sessionFile, const TSba_ImportMarker& marker,
                                  const DBConfigRec& sessionConfig) {
    DBConfigRec config = sessionConfig;
    config.DBType = marker.DBType;
    config.CurrServer = marker.CurrServer;
    config.DataBaseName = marker.DataBaseName;
    config.DBPath = TSba_ResultMgr::SessionStem(sessionFile) + "mdb";
    if (config.DBType == 2 && !config.DataBaseName.empty()) {
        TSba_DatabaseDataModule db(config);
        db.SetHideSqlErrors(true);
        db.DropDatabase("");
    }
    for (const std::string& path : SessionCompanions(sessionFile)) {
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !DeleteTree(path))
            throw EInOutError("cannot remove " + path);
    }
    TSba_ImportMarker::Remove(sessionFile);
}

// Shows the progress of the result manager's import on stderr and turns Ctrl-C into a cancel of
// the import, until stopped. Both calls are answered on this thread, so that a Ctrl-C cancels while
// the session object's thread waits in a database call.
class TProgressWatcher {
public:
    static constexpr uint32_t ShowIntervalMs = 50;
    TProgressWatcher(ISba_ResultManager& results, std::string resultFile)
        : results_(results), resultFile_(std::move(resultFile)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~TProgressWatcher() { Stop(); }
    void Stop() {
        if (!thread_.joinable()) return;
        done_ = true;
        NotifyWaiters();
        thread_.join();
        if (shown_ >= 0) std::fprintf(stderr, "\n");
    }

private:
    void Show(int32_t p) {
        std::fprintf(stderr, "\rimporting %s: %3d%%", resultFile_.c_str(), p);
        std::fflush(stderr);
        shown_ = p;
    }
    void Run() {
        Show(0);
        while (!done_) {
            // Asked again while the import runs: a cancel before the import's progress exists is
            // not lost.
            if (interrupted) results_.CancelDataImport();
            int32_t p = -1;
            if (SUCCEEDED(results_.GetAnalysisProgress(&p)) && p != shown_ && p >= 0) Show(p);
            Wait(ShowIntervalMs, [this] { return done_.load(); });
        }
    }
    ISba_ResultManager& results_;
    std::string resultFile_;
    std::atomic<bool> done_{false};
    int32_t shown_ = -1;
    std::thread thread_;
};

// With SBA_WAITS_FILE set (the import benchmark), the fixed waits of the command and of the
// automation server's import, and their polls, are summed and written there when the command ends
// (AddCountedWaits tells the sums): the file holds this run's alone.
class TWaitsReport {
public:
    TWaitsReport() {
        const char* file = std::getenv("SBA_WAITS_FILE");
        if (file && *file) std::remove(file);
        InstallWaitsClock();
    }
    ~TWaitsReport() { AddCountedWaits(); }
    TWaitsReport(const TWaitsReport&) = delete;
    TWaitsReport& operator=(const TWaitsReport&) = delete;
};

int RunImport(const std::vector<std::string>& args);

}  // namespace

int ImportCommand(const std::vector<std::string>& args) {
    // Whatever escapes the steps below ends the command as a failure of its own kind.
    try {
        return RunImport(args);
    } catch (const std::exception& e) {
        return Fail(ExitFailed, e.what());
    } catch (...) {
        return Fail(ExitFailed, "unknown failure");
    }
}

namespace {

// The session folder a --session value names: a value ending in ".sba" names the session file,
// whose folder is the session folder when it carries the file's stem, else a folder of that stem
// beside it; without a value, the result folder's name + "_session" in the current folder.
fs::path SessionFolderFor(const std::string& value, const fs::path& resultFolder) {
    if (value.empty()) return fs::absolute(resultFolder.filename().string() + "_session").lexically_normal();
    fs::path path = fs::absolute(value).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    if (SameText(path.extension().string(), ".sba") && !path.stem().empty()) {
        const fs::path parent = path.parent_path();
        return parent.filename() == path.stem() ? parent : parent / path.stem();
    }
    return path;
}

// Whether Inner is Outer or lies inside it (both resolved through their links).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path i = fs::weakly_canonical(inner, ec), o = fs::weakly_canonical(outer, ec);
    auto oi = o.begin(), ii = i.begin();
    for (; oi != o.end(); ++oi, ++ii)
        if (ii == i.end() || *ii != *oi) return oi->empty() && std::next(oi) == o.end();
    return true;
}

int RunImport(const std::vector<std::string>& args) {
    std::string folder, session, server;
    bool summary = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--summary") {
            summary = true;
        } else if ((args[i] == "--session" || args[i] == "--server") && i + 1 < args.size() && !args[i + 1].empty()) {
            (args[i] == "--session" ? session : server) = args[i + 1];
            ++i;
        } else if (!args[i].empty() && args[i][0] != '-' && folder.empty()) {
            folder = args[i];
        } else {
            return Fail(ExitBadInput, Usage);
        }
    }
    if (folder.empty()) return Fail(ExitBadInput, Usage);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail(ExitBadInput, "no result folder " + folder);
    std::vector<fs::path> results;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && SameText(e.path().extension().string(), ".sbr")) results.push_back(e.path());
    if (results.size() != 1)
        return Fail(ExitBadInput, "the folder " + folder + " holds " + std::to_string(results.size()) +
                                      " result files (.sbr); one is needed");
    const std::string resultFile = fs::absolute(results[0]).lexically_normal().string();
    fs::path folderPath = fs::absolute(folder).lexically_normal();
    if (!folderPath.has_filename()) folderPath = folderPath.parent_path();
    const fs::path sessionFolder = SessionFolderFor(session, folderPath);
    if (IsWithin(sessionFolder, folderPath))
        return Fail(ExitBadInput, "the session folder " + sessionFolder.string() + " is the result folder " +
                                      folderPath.string() + " or lies inside it");
    const std::string name = sessionFolder.filename().string();
    const std::string sessionFile = (sessionFolder / (name + ".sba")).string();
    const std::string mdb = (sessionFolder / (name + ".mdb")).string();

    FoundationInitialize();
    const TWaitsReport waits;
    HideMessages = true;
    // Ctrl-C from here on cancels the import (or, before it, the command) and leaves nothing behind.
    const TInterruptScope interruptScope;

    // The server shows what each import could not read in its error log.
    ::setenv("SBA_IMPORT_ERROR_LOG", "1", 1);
    TSessionClient client;
    if (!client.Create()) return Fail(ExitFailed, client.Error);

    const bool folderExisted = fs::exists(sessionFolder, ec);
    if (folderExisted && !fs::is_directory(sessionFolder, ec))
        return Fail(ExitBadInput, "the session folder " + sessionFolder.string() + " is no folder");
    if (!folderExisted && !fs::create_directories(sessionFolder, ec))
        return Fail(ExitBadInput, "the session folder " + sessionFolder.string() + " cannot be made: " + ec.message());
    // A folder made here goes again when the command ends without a session in it.
    struct TMadeFolder {
        fs::path path;
        bool keep = false;
        ~TMadeFolder() {
            std::error_code e;
            if (!path.empty() && !keep) fs::remove(path, e);
        }
    } madeFolder{folderExisted ? fs::path() : sessionFolder};

    // From before the database is touched to after the session file is saved: one import at a time
    // into a session. The server's result manager holds it again, nested, during the import.
    TSba_SessionLock lock;
    try {
        if (!lock.TryLock(sessionFile))
            return Fail(ExitBadInput, "the session " + sessionFile + " is in use by another import");
    } catch (const std::exception& e) {
        return Fail(ExitBadInput, "the session " + sessionFile + " cannot be locked: " + e.what());
    }
    bool existing = fs::exists(sessionFile, ec);
    if (existing && !fs::is_regular_file(sessionFile, ec)) return Fail(ExitBadInput, "no session file " + sessionFile);
    // A first import killed after its session file was written leaves the file without results
    // beside its marker: that session is new again.
    TSba_ImportMarker firstMarker;
    const bool killedFirst = TSba_ImportMarker::Read(sessionFile, firstMarker) && firstMarker.NewSession;
    if (existing && killedFirst && TMemIniFile(sessionFile).ReadInteger(Workspace, "NumResults", 0) == 0) existing = false;
    madeFolder.keep = existing;

    TSba_ResultMgr mgr(true);
    mgr.SessionFile = sessionFile;
    bool interruptedBefore = false;
    if (existing) {
        TMemIniFile ini(sessionFile);
        if (!ini.SectionExists(Workspace)) return Fail(ExitBadInput, sessionFile + " is not a session file");
        int32_t version = -2;
        if (!client.CheckVersion((sessionFolder / name).string(), version)) return Fail(ExitFailed, client.Error);
        if (version == -1)
            return Fail(ExitBadInput, "the session " + sessionFile + " is of an older version; sba session upgrades it");
        mgr.LoadFromIni(ini);
        if (!server.empty() && (mgr.DBConfig.DBType != 2 || !SameText(mgr.DBConfig.CurrServer, server)))
            return Fail(ExitBadInput, "the session " + sessionFile + " keeps its database " +
                                          (mgr.DBConfig.DBType == 2 ? "on " + mgr.DBConfig.CurrServer : "in " + mdb) +
                                          "; --server does not apply");
        // A session keeps the kind of data it was made with.
        if (summary && !mgr.IsSummaryData)
            return Fail(ExitBadInput, "the session " + sessionFile + " holds complete data; --summary does not apply");
        TSba_ImportMarker marker;
        interruptedBefore = TSba_ImportMarker::Read(sessionFile, marker) && !marker.NewSession;
    } else {
        SetUpNewSession(mgr, server, summary);
        // What a killed first import of this session left goes; what else holds the names stays.
        if (killedFirst) {
            try {
                if (fs::exists(sessionFile, ec) && !DeleteFile(sessionFile)) throw EInOutError("cannot remove " + sessionFile);
                RemoveInterruptedFirstImport(sessionFile, firstMarker, mgr.DBConfig);
                std::fprintf(stderr, "sba import: the leftovers of an interrupted first import of %s were removed\n",
                             sessionFile.c_str());
            } catch (const std::exception& e) {
                madeFolder.keep = true;
                return Fail(ExitFailed, "the leftovers of an interrupted first import of " + sessionFile +
                                            " were not removed: " + e.what());
            }
        }
        // The first import creates the database from the template: it must not replace one.
        if (fs::exists(mdb, ec)) {
            madeFolder.keep = true;
            std::string names;
            for (const std::string& path : SessionCompanions(sessionFile))
                if (fs::symlink_status(path, ec).type() != fs::file_type::not_found)
                    names += (names.empty() ? "" : ", ") + path;
            return Fail(ExitBadInput, "the database " + mdb + " exists without its session file " + sessionFile +
                                          "; it is not the leftover of an interrupted import: remove " + names +
                                          " to import into a new session of this name");
        }
        // A name chosen here is known for the clean-up of a failed first import.
        mgr.DBConfig.DataBaseName = TSba_ResultMgr::DatabaseNameFor(resultFile, GetUniqueName());
    }
    DBConfigRec config = mgr.DBConfig;
    config.DBPath = mdb;
    const TNewSessionFiles newSessionFiles(sessionFolder.string(), name);
    const auto releaseClient = [&] {
        client.Results = nullptr;
        client.Reports = nullptr;
        client.Session = nullptr;
    };
    // Nothing of a new session stays behind a first import that does not end in a saved session.
    // A database that cannot be dropped (its server does not answer) keeps the import marker, so
    // that the next import into the session removes it; the text says so ("" when all went).
    const auto discardNewSession = [&]() -> std::string {
        releaseClient();
        if (existing) return "";
        TSba_DatabaseDataModule db(config);
        db.SetHideSqlErrors(true);
        bool dropped = true;
        if (config.DBType == 2 || fs::exists(mdb, ec)) {
            // After a Ctrl-C, a server that does not answer holds the clean-up for a few seconds only.
            const auto started = std::chrono::steady_clock::now();
            const TEnlistedConnection enlisted(db.Connection());
            const TConnectionCancelWatch watch([&] {
                return interrupted.load() && std::chrono::steady_clock::now() - started > std::chrono::seconds(5);
            });
            dropped = db.DropDatabase("");
        }
        newSessionFiles.RemoveMade();
        if (dropped) {
            TSba_ImportMarker::Remove(sessionFile);
            lock.Unlock();
            return "";
        }
        madeFolder.keep = true;
        return "; " + db.LastError() + "; the next import into " + sessionFile + " removes it";
    };
    if (!existing) {
        try {
            WriteNewSessionFile(mgr);
        } catch (const std::exception& e) {
            const std::string text = "the session file " + sessionFile + " was not written: " + e.what();
            return Fail(ExitFailed, text + discardNewSession());
        }
    }

    std::string answer;
    if (!client.OpenSession(sessionFolder.string(), answer) || !answer.empty()) {
        const std::string text = "cannot open the session " + sessionFile + ": " + (answer.empty() ? client.Error : answer);
        return Fail(ExitFailed, text + discardNewSession());
    }

    const std::vector<std::string> logsBefore = ImportErrorLogs();
    TComPtr<IDispatch> imported;
    HRESULT hr = S_OK;
    {
        // The watcher's calls need nothing of this thread: none waits for it to serve its queue.
        TProgressWatcher watcher(*client.Results, resultFile);
        hr = client.Results->AddSba_Result(WideString(resultFile).Get(), imported.PutOut());
    }
    const std::string callError = FAILED(hr) ? CallFailure("AddSba_Result", hr) : std::string();
    const std::string errorLog = NewImportErrorLog(logsBefore, folderPath.string() + "/");
    // Once the result manager answers a result, the import stands: a later Ctrl-C changes nothing.
    if (!imported) {
        const bool cancelled = interrupted;
        std::string text = "the result " + resultFile + " was not imported";
        if (cancelled) text += ": Analysis of result directory " + resultFile + " aborted by user";
        if (!callError.empty()) text += ": " + callError;
        if (!errorLog.empty()) text += "; import error log " + errorLog;
        const TLogFileInfo log = LogFileInfo();
        if (log.Enabled && !log.FileName.empty()) text += "; settings log " + log.FileName;
        text += discardNewSession();
        const int code = Fail(cancelled ? ExitCancelled : ExitFailed, text);
        PrintErrorLines(errorLog);
        return code;
    }
    imported = nullptr;

    if (!client.SaveSession(sessionFolder.string(), answer) || !answer.empty()) {
        std::string text = "the session file " + sessionFile + " was not written: " + (answer.empty() ? client.Error : answer);
        // A further result's rows stay marked: the next import into the session takes them back.
        if (existing) text += "; the rows of the new result go with the next import into the session";
        return Fail(ExitFailed, text + discardNewSession());
    }
    madeFolder.keep = true;
    releaseClient();
    if (interruptedBefore)
        std::fprintf(stderr, "sba import: the rows of an interrupted import that %s did not list were removed\n",
                     sessionFile.c_str());
    try {
        config.DataBaseName = TMemIniFile(sessionFile).ReadString(Workspace, "DataBaseName", config.DataBaseName);
        std::printf("Imported %s into %s (session %s)\n", resultFile.c_str(),
                    config.DBType == 2 ? config.DataBaseName.c_str() : mdb.c_str(), sessionFile.c_str());
        TSba_DatabaseDataModule db(config);
        if (!db.Connect(false)) throw Exception(db.LastError());
        PrintRowsPerTable(db);
        std::fflush(stdout);
        PrintFileProblems(errorLog);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        return Fail(ExitFailed, "the result was imported, but its rows cannot be counted: " + std::string(e.what()));
    }
    return ExitImported;
}

}  // namespace
}  // namespace sba
