#include "ImportCommand.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "Apartment.h"
#include "Clock.h"
#include "DbTypes.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "FoundationInit.h"
#include "ImportErrorLog.h"
#include "IniFiles.h"
#include "SbaDatabaseDataModule.h"
#include "SbaChartDataInit.h"
#include "SbaDbLoader7.h"
#include "SbaImportMarker.h"
#include "SbaImportSummary.h"
#include "SbaResult.h"
#include "SbaResultError.h"
#include "SbaResultMgr.h"
#include "SbaSessionLock.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SysUtils.h"
#include "SystemDirs.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

constexpr int ExitImported = 0, ExitBadInput = 2, ExitFailed = 3, ExitCancelled = 4;
constexpr const char* Usage = "usage: sba import <result folder> [--session <file>] [--server <host>] [--summary]";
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

// A graph's result table ("T" + a unique number + "T"), such as those the session's summary keeps.
bool IsGraphResultTable(const std::string& name) {
    return name.size() > 2 && (name.front() == 'T' || name.front() == 't') && (name.back() == 'T' || name.back() == 't') &&
           name.find_first_not_of("0123456789", 1) == name.size() - 1;
}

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

// The raw files the import could not read whole: the number of the error log's lines about them, the
// log's name and its first such lines; the result is then incomplete.
void PrintFileProblems(const TSba_Result& result, const std::string& errorLog) {
    const int32_t problems = result.ImportFileProblems;
    if (problems == 0) {
        if (!errorLog.empty()) std::fprintf(stderr, "sba import: import error log %s\n", errorLog.c_str());
        return;
    }
    std::fprintf(stderr, "sba import: %d line%s about raw files that are missing, unreadable or damaged%s%s\n",
                 problems, problems == 1 ? "" : "s", errorLog.empty() ? "" : " in the import error log ",
                 errorLog.c_str());
    for (const std::string& line : result.ImportFileProblemLines) std::fprintf(stderr, "  %s\n", line.c_str());
    if (static_cast<size_t>(problems) > result.ImportFileProblemLines.size()) std::fprintf(stderr, "  ...\n");
    std::fprintf(stderr, "sba import: the result is incomplete\n");
}

// The session as the automation server sets it up for a new session, with complete data or with the
// summary data only.
void SetUpNewSession(TSba_ResultMgr& mgr, const std::string& server, bool summary) {
    mgr.IsSummaryData = summary;
    DataCollectionCfgRec& c = mgr.DataConfig;
    c = DataCollectionCfgRec{};
    c.CollectionMode = summary ? 1 : 2;
    c.IngnoreFlds = "Vuser ID";
    c.IngnoreUIFlds = "VuserID";
    c.AggSecGran = 1;
    c.TransAgg = c.DataPointAgg = c.WebAgg = true;
    c.FEndTime = 84600;
    c.WebGranularityValue = 1;
    c.FixedWebGranularity = true;
    DBConfigRec& db = mgr.DBConfig;
    db = DBConfigRec{};
    db.DBType = server.empty() ? 1 : 2;
    db.CurrServer = server;
    db.CurrUser = "sa";
    // Credentials come from libpq's own means, never from the session file.
    db.WinIntSec = true;
    db.StorageLoc = GetTempDir();
    db.PhStorageLoc = GetTempDir();
}

// Writes the session file: the manager's sections, one section per result, the result count; what
// else the file holds (graphs of the automation server) is kept.
void SaveSessionFile(TSba_ResultMgr& mgr) {
    TMemIniFile ini(mgr.SessionFile);
    mgr.SaveToIni(ini);
    for (int32_t i = 0; i < mgr.GetCount(); ++i) {
        const std::string section = "Result" + IntToStr(i);
        mgr.GetResult(i)->SaveToIni(ini, section);
        // The graphs an existing session lists stay listed.
        if (!ini.ValueExists(section, "NumGraphs")) ini.WriteInteger(section, "NumGraphs", 0);
    }
    ini.WriteInteger(Workspace, "NumResults", mgr.GetCount());
    ini.UpdateFile();
}

// What a first import makes beside a new session's file: the database file (of a server session, a
// copy of the metadata cache), the metadata cache, the notes copies, the session's summary and its page, the list
// of work folders and the first result's work folder, and the page's style sheets and image.
// Those that were not there before the import are removed when it does not end in a written session.
class TNewSessionFiles {
public:
    TNewSessionFiles(const std::string& stem, const std::string& dirsDef, const std::string& workFolder) {
        const std::string summary = ExtractFilePath(stem) + kImportSummaryFile;
        const std::string page = ExtractFilePath(stem) + kImportSummaryPage;
        std::vector<std::string> paths{stem + "mdb", stem + "mtd", stem + "unt", stem + "unc", summary, page,
                                       dirsDef,      workFolder};
        for (const char* name : kSummaryPageFixedFiles) paths.push_back(ExtractFilePath(stem) + name);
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

// Shows the progress on stderr and turns Ctrl-C into a cancel of the import, until stopped.
class TProgressWatcher {
public:
    static constexpr uint32_t ShowIntervalMs = 50;
    explicit TProgressWatcher(std::string resultFile) : resultFile_(std::move(resultFile)) {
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
            if (interrupted) CancelProgress();
            const int32_t p = LastProgress.load();
            if (p != shown_ && p >= 0) Show(p);
            Wait(ShowIntervalMs, [this] { return done_.load(); });
        }
    }
    std::string resultFile_;
    std::atomic<bool> done_{false};
    int32_t shown_ = -1;
    std::thread thread_;
};

// With SBA_WAITS_FILE set (the import benchmark), the fixed waits of the command and its polls are
// summed and written there when it ends as "<sleep milliseconds> <sleeps> <poll milliseconds> <polls>
// <idle poll milliseconds> <poll interval milliseconds>": the polls' part that overlapped another
// thread's work, their idle part (a fixed wait as the sleeps are), and the sum of their intervals,
// what they would have taken had none ended when its condition held.
class TWaitsReport {
public:
    TWaitsReport() {
        const char* file = std::getenv("SBA_WAITS_FILE");
        if (file && *file) {
            file_ = file;
            SetClock(&Counting());
        }
    }
    ~TWaitsReport() {
        if (file_.empty()) return;
        if (std::FILE* f = std::fopen(file_.c_str(), "w")) {
            std::fprintf(f, "%llu %llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(Counting().CountedMs()),
                         static_cast<unsigned long long>(Counting().Waits()),
                         static_cast<unsigned long long>(Counting().PolledMs()),
                         static_cast<unsigned long long>(Counting().Polls()),
                         static_cast<unsigned long long>(Counting().IdleMs()),
                         static_cast<unsigned long long>(Counting().PollLimitMs()));
            std::fclose(f);
        }
    }
    TWaitsReport(const TWaitsReport&) = delete;
    TWaitsReport& operator=(const TWaitsReport&) = delete;

private:
    // Lives to the end of the process: a thread may still wait through it.
    static TCountingClock& Counting() {
        static TCountingClock clock;
        return clock;
    }
    std::string file_;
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
    if (session.empty()) session = folderPath.filename().string() + ".sba";
    const std::string sessionFile = fs::absolute(session).lexically_normal().string();

    // From before the database is touched to after the session file is saved (and the manager, which
    // may write the metadata cache, is gone): one import at a time into a session.
    TSba_SessionLock lock;
    try {
        if (!lock.TryLock(sessionFile))
            return Fail(ExitBadInput, "the session " + sessionFile + " is in use by another import");
    } catch (const std::exception& e) {
        return Fail(ExitBadInput, "the session " + sessionFile + " cannot be locked: " + e.what());
    }
    const bool existing = fs::exists(sessionFile, ec);
    if (existing && !fs::is_regular_file(sessionFile, ec)) return Fail(ExitBadInput, "no session file " + sessionFile);

    FoundationInitialize();
    const TWaitsReport waits;
    SetMainThread();
    HideMessages = true;
    InstallDbLoader7();
    // The summary an import ends with builds graphs of the registered chart-data classes.
    ChartDataInitialize();
    InstallImportSummary();
    // Every import keeps its error log: the command tells what the import could not read.
    SetImportErrorLogAlwaysOn(true);

    // Outlives the manager: its teardown waits for the loader thread.
    const TInterruptScope interruptScope;
    TSba_ResultMgr mgr;
    // A session in its own folder from the start: its work folders and "DirsDef.def" lie beside the
    // session file and are kept.
    mgr.SessionFile = sessionFile;
    const std::string mdb = TSba_ResultMgr::SessionStem(sessionFile) + "mdb";
    if (existing) {
        TMemIniFile ini(sessionFile);
        if (!ini.SectionExists(Workspace)) return Fail(ExitBadInput, sessionFile + " is not a session file");
        mgr.LoadFromIni(ini);
        if (mgr.VerNo < 7) return Fail(ExitBadInput, "the session " + sessionFile + " is of an older version");
        if (!server.empty() && (mgr.DBConfig.DBType != 2 || !SameText(mgr.DBConfig.CurrServer, server)))
            return Fail(ExitBadInput, "the session " + sessionFile + " keeps its database " +
                                          (mgr.DBConfig.DBType == 2 ? "on " + mgr.DBConfig.CurrServer : "in " + mdb) +
                                          "; --server does not apply");
        // A session keeps the kind of data it was made with.
        if (summary && !mgr.IsSummaryData)
            return Fail(ExitBadInput, "the session " + sessionFile + " holds complete data; --summary does not apply");
        const int32_t count = ini.ReadInteger(Workspace, "NumResults", 0);
        try {
            for (int32_t i = 0; i < count; ++i)
                if (!mgr.LoadResult(ini, "Result" + IntToStr(i)))
                    return Fail(ExitFailed, "cannot open the session " + sessionFile);
            // The rows of a further import killed before it saved the session file go now.
            const std::string recovered = mgr.RecoverInterruptedImport();
            if (!recovered.empty()) std::fprintf(stderr, "sba import: %s\n", recovered.c_str());
        } catch (const std::exception& e) {
            return Fail(ExitFailed, "cannot open the session " + sessionFile + ": " + e.what());
        }
    } else {
        SetUpNewSession(mgr, server, summary);
        // What a killed first import of this session left goes; what else holds the names stays.
        TSba_ImportMarker marker;
        if (TSba_ImportMarker::Read(sessionFile, marker) && marker.NewSession) {
            try {
                RemoveInterruptedFirstImport(sessionFile, marker, mgr.DBConfig);
                std::fprintf(stderr, "sba import: the leftovers of an interrupted first import of %s were removed\n",
                             sessionFile.c_str());
            } catch (const std::exception& e) {
                return Fail(ExitFailed, "the leftovers of an interrupted first import of " + sessionFile +
                                            " were not removed: " + e.what());
            }
        }
        // The first import creates the database from the template: it must not replace one.
        if (server.empty() && fs::exists(mdb, ec)) {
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
    // The list of work folders and the loaders' work folder of the first result ("RunTimeSettings" + its id 0).
    const TNewSessionFiles newSessionFiles(TSba_ResultMgr::SessionStem(sessionFile), mgr.GetDirsDefPath(),
                                           ExtractFilePath(mgr.GetDirsDefPath()) + "RunTimeSettings0");
    // Nothing of a new session stays behind a first import that does not end in a written session.
    // A database that cannot be dropped (its server does not answer) keeps the import marker, so
    // that the next import into the session removes it; the text says so ("" when all went).
    const auto discardNewSession = [&]() -> std::string {
        if (existing) return "";
        mgr.CloseDatabase();
        TSba_DatabaseDataModule db(config);
        db.SetHideSqlErrors(true);
        const bool dropped = !(config.DBType == 2 || fs::exists(mdb, ec)) || db.DropDatabase("");
        newSessionFiles.RemoveMade();
        if (dropped) {
            TSba_ImportMarker::Remove(sessionFile);
            return "";
        }
        return "; " + db.LastError() + "; the next import into " + sessionFile + " removes it";
    };

    // The silent reporter exists before the import starts, so that a Ctrl-C at any time marks it
    // cancelled; the import keeps it.
    SetProgressMode(-1);
    SetProgress(0);
    const std::string abortedText = "Analysis of result directory " + resultFile + " aborted by user";
    TSba_Result* result = nullptr;
    std::string error;
    bool cancelled = false;
    {
        TProgressWatcher watcher(resultFile);
        try {
            result = mgr.AddResult(resultFile);
            if (!result)
                error = "cannot open the session database " + (config.DBType == 2 ? mgr.DBConfig.DataBaseName : mdb) +
                        (mgr.LastDatabaseError.empty() ? "" : ": " + mgr.LastDatabaseError);
        } catch (const ESba_ResultError& e) {
            error = e.Message();
            cancelled = error == abortedText;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    // A Ctrl-C after the import's last look at its cancel flag still cancels: the result goes again,
    // as after a cancel seen by the import. This is the last look: from here on the session is written.
    if (result && interrupted) {
        result = nullptr;
        try {
            mgr.DiscardImport(mgr.GetCount() - 1);
            if (existing) mgr.ImportSaved();
            error = abortedText;
            cancelled = true;
        } catch (const std::exception& e) {
            error = abortedText + ", but its rows were not removed: " + e.what();
        }
    }
    CloseProgress();
    if (!result) {
        error += discardNewSession();
        if (!mgr.LastImportError.empty()) error += "; error log: " + mgr.LastImportError;
        return Fail(cancelled ? ExitCancelled : ExitFailed, error);
    }

    try {
        mgr.SaveMetadataCache();
        SaveSessionFile(mgr);
        mgr.ImportSaved();
    } catch (const std::exception& e) {
        std::string error = "the session file " + sessionFile + " was not written: " + e.what();
        if (existing) {
            // The session stays as its file lists it: the new result's rows are taken back.
            try {
                mgr.DiscardImport(mgr.GetCount() - 1);
                mgr.ImportSaved();
            } catch (const std::exception& d) {
                error += "; the rows of the new result stay until the session is opened again: " + std::string(d.what());
            }
        } else {
            error += discardNewSession();
        }
        return Fail(ExitFailed, error);
    }
    try {
        std::printf("Imported %s into %s (session %s)\n", resultFile.c_str(),
                    config.DBType == 2 ? mgr.DBConfig.DataBaseName.c_str() : mdb.c_str(), sessionFile.c_str());
        PrintRowsPerTable(*mgr.GetDatabase());
        std::fflush(stdout);
        PrintFileProblems(*result, mgr.LastImportError);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        return Fail(ExitFailed, "the result was imported, but its rows cannot be counted: " + std::string(e.what()));
    }
    return ExitImported;
}

}  // namespace
}  // namespace sba
