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
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "Clock.h"
#include "CommandUsage.h"
#include "DbTypes.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "FoundationInit.h"
#include "ImportOutcome.h"
#include "Identity.h"
#include "IniFiles.h"
#include "MadeHere.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDirsCollection.h"
#include "SbaImportMarker.h"
#include "SbaImportSummary.h"
#include "SbaNewSessionConfig.h"
#include "SbaResultMgr.h"
#include "SbaServerDatabase.h"
#include "SbaSessionFile.h"
#include "SbaSessionLock.h"
#include "SessionClient.h"
#include "SessionRowCounts.h"
#include "SettingsLog.h"
#include "SqliteSession.h"
#include "WideString.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "Rounding.h"
#include "SysUtils.h"
#include "SystemDirs.h"
#include "UIProgress.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

constexpr int ExitImported = 0, ExitBadInput = 2, ExitFailed = 3, ExitCancelled = 4;
const std::string Usage = CommandUsage("import");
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

// The first line of a text: the reason a server gives may run on with details and hints.
std::string FirstLineOf(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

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

// "1 warning", "2 errors and 1 warning": the lines of an import error log, an error being a line
// that says so, names a raw file the import could not read whole or is a statement the database
// refused, a warning every other line (the numbered warnings among them).
std::string LogLineCounts(const std::vector<std::string>& lines) {
    size_t errors = 0, warnings = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.starts_with("Max error number reached")) continue;  // the limit line says no problem
        if (line.starts_with("75018 ")) {
            // "75018 Database : <n> statements ...": the n refused statements follow, each an error.
            const size_t n = std::strtoul(line.c_str() + line.find(':') + 1, nullptr, 10);
            const size_t listed = std::min(n, lines.size() - i - 1);
            errors += std::max<size_t>(n, 1);
            i += listed;
            continue;
        }
        bool error = false;
        for (const char* start : {"Error", "Fatal Error", "SQL Error", "File :<"}) error = error || line.starts_with(start);
        ++(error ? errors : warnings);
    }
    const auto counted = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    if (errors == 0) return counted(warnings, "warning");
    return counted(errors, "error") + (warnings ? " and " + counted(warnings, "warning") : "");
}

// The import error log of an import that stands: how many errors and warnings it holds, and the raw
// files the import could not read whole (the log's "File :<...>" lines): their number and the
// first of them; the result is then incomplete.
void PrintFileProblems(const std::string& errorLog) {
    if (errorLog.empty()) return;
    const std::vector<std::string> lines = ErrorLogLines(errorLog);
    std::fprintf(stderr, "sba import: imported with %s, see %s\n", LogLineCounts(lines).c_str(), errorLog.c_str());
    std::vector<std::string> problems;
    std::vector<std::string> refused;  // statements the database refused: their rows are missing
    for (const std::string& line : lines) {
        if (line.compare(0, 7, "File :<") == 0) problems.push_back(line);
        if (line.compare(0, 6, "75018 ") == 0) refused.push_back(line);
    }
    for (const std::string& line : refused) std::fprintf(stderr, "sba import: %s\n", line.c_str());
    if (problems.empty()) {
        if (!refused.empty()) std::fprintf(stderr, "sba import: the result is incomplete\n");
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
                                       stem + "unt", stem + "unc", stem + "asc", stem + "html", folder + "/" + kImportSummaryFile,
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
// database), its session file, the companions and the marker. EInOutError when a file stays;
// Exception, with nothing removed, when the server database the marker names is not the one that
// import made.
void RemoveInterruptedFirstImport(const std::string& sessionFile, const TSba_ImportMarker& marker,
                                  const DBConfigRec& sessionConfig) {
    DBConfigRec config = sessionConfig;
    config.DBType = marker.DBType;
    config.CurrServer = marker.CurrServer;
    config.DataBaseName = marker.DataBaseName;
    config.DBPath = TSba_ResultMgr::SessionStem(sessionFile) + "mdb";
    std::error_code ec;
    if (TSba_ImportMarker::HeldByAnother(sessionFile))
        throw Exception("an import into it is at work in another command (it holds " +
                        TSba_ImportMarker::FileName(sessionFile) + "); nothing was removed");
    if (config.DBType == 2 && !config.DataBaseName.empty()) {
        TSba_DatabaseDataModule db(config);
        db.SetHideSqlErrors(true);
        const std::string refusal = RefusedFirstImportDrop(db, config.DataBaseName, marker.DataBaseId,
                                                           fs::absolute(sessionFile).lexically_normal().string());
        if (!refusal.empty())
            throw Exception("the database the import marker " + TSba_ImportMarker::FileName(sessionFile) +
                            " names was not dropped: " + refusal + "; nothing was removed");
        db.DropDatabase("");
    } else if (fs::symlink_status(config.DBPath, ec).type() != fs::file_type::not_found) {
        // A database file goes only when it carries the identity the marker recorded for it.
        const std::string held = SqliteDatabaseIdentity(config.DBPath);
        if (!IsIdentity(marker.DataBaseId) || !SameIdentity(held, marker.DataBaseId))
            throw Exception("the database " + config.DBPath + " is not the one the import marker " +
                            TSba_ImportMarker::FileName(sessionFile) + " records (" +
                            (held.empty() ? "it carries no identity" : "it carries another identity") +
                            "); nothing was removed");
    }
    std::error_code noFile;
    if (fs::exists(sessionFile, noFile) && !DeleteFile(sessionFile)) throw EInOutError("cannot remove " + sessionFile);
    std::vector<std::string> made = SessionCompanions(sessionFile);
    // A database file killed before it took its name lies under the name its identity gives it.
    if (config.DBType != 2 && IsIdentity(marker.DataBaseId))
        for (const char* end : {"", "-wal", "-shm", "-journal"})
            made.push_back(TSba_ResultMgr::SessionStem(sessionFile) + marker.DataBaseId + ".mdb" + end);
    for (const std::string& path : made) {
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !DeleteTree(path))
            throw EInOutError("cannot remove " + path);
    }
    TSba_ImportMarker::Remove(sessionFile);
}

// The command's progress on one line of stderr, on one scale that never goes back: the import as the
// result manager answers it (up to 95), the session's summary from 95 to 99 and 100 once the session
// is saved. Used from one thread at a time.
class TProgressLine {
public:
    explicit TProgressLine(std::string resultFile) : resultFile_(std::move(resultFile)) {}
    ~TProgressLine() { End(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Shows Percent when it is above what the line shows.
    void Show(int32_t percent) {
        if (ended_ || percent <= shown_) return;
        std::fprintf(stderr, "\rimporting %s: %3d%%", resultFile_.c_str(), percent);
        std::fflush(stderr);
        shown_ = percent;
    }
    // Ends the line (when anything was shown), so that what follows stands on lines of its own.
    void End() {
        if (!ended_ && shown_ >= 0) std::fprintf(stderr, "\n");
        ended_ = true;
    }

private:
    std::string resultFile_;
    int32_t shown_ = -1;
    bool ended_ = false;
};

// What a call of the session object that the watcher follows does: the import of the result, which
// a Ctrl-C cancels, or the session's summary after it, whose positions (80 to 95) take the line from
// 95 to 99 and which no Ctrl-C stops (the import stands).
enum class TWatchedCall { Import, Summary };

// Polls the result manager's progress into the line until stopped. Both calls are answered on this
// thread, so that a Ctrl-C cancels while the session object's thread waits in a database call. The
// watcher's calls need nothing of the session object's thread: none waits for it to serve its queue.
class TProgressWatcher {
public:
    static constexpr uint32_t ShowIntervalMs = 50;
    TProgressWatcher(ISba_ResultManager& results, TProgressLine& line, TWatchedCall call)
        : results_(results), line_(line), call_(call) {
        thread_ = std::thread([this] { Run(); });
    }
    ~TProgressWatcher() { Stop(); }
    TProgressWatcher(const TProgressWatcher&) = delete;
    TProgressWatcher& operator=(const TProgressWatcher&) = delete;
    void Stop() {
        if (!thread_.joinable()) return;
        done_ = true;
        NotifyWaiters();
        thread_.join();
    }

private:
    // The summary's own positions, and the part of the line they take.
    static constexpr int32_t SummaryFrom = 80, SummaryTo = 95, LineFrom = 95, LineTo = 99;
    int32_t OnTheLine(int32_t position) const {
        if (call_ == TWatchedCall::Import) return position;
        const int32_t done = std::clamp(position, SummaryFrom, SummaryTo) - SummaryFrom;
        return LineFrom + static_cast<int32_t>(RoundHalfEven(static_cast<long double>(done) * (LineTo - LineFrom) /
                                                             (SummaryTo - SummaryFrom)));
    }
    void Run() {
        if (call_ == TWatchedCall::Import) line_.Show(0);
        while (!done_) {
            // Asked again while the import runs: a cancel before the import's progress exists is
            // not lost.
            if (call_ == TWatchedCall::Import && interrupted) results_.CancelDataImport();
            int32_t p = -1;
            if (SUCCEEDED(results_.GetAnalysisProgress(&p)) && p >= 0) line_.Show(OnTheLine(p));
            Wait(ShowIntervalMs, [this] { return done_.load(); });
        }
    }
    ISba_ResultManager& results_;
    TProgressLine& line_;
    const TWatchedCall call_;
    std::atomic<bool> done_{false};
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

// What the command line asks for.
struct TImportRequest {
    std::string Folder, Session, Server;
    bool SummaryOnly = false;
};

// False for arguments outside the usage.
bool ParseImportArgs(const std::vector<std::string>& args, TImportRequest& request) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--summary") {
            request.SummaryOnly = true;
        } else if ((args[i] == "--session" || args[i] == "--server") && i + 1 < args.size() && !args[i + 1].empty()) {
            (args[i] == "--session" ? request.Session : request.Server) = args[i + 1];
            ++i;
        } else if (!args[i].empty() && args[i][0] != '-' && request.Folder.empty()) {
            request.Folder = args[i];
        } else {
            return false;
        }
    }
    return !request.Folder.empty();
}

// The result file and the session's files of an import.
struct TImportPaths {
    std::string ResultFile;
    fs::path ResultFolder;
    fs::path SessionFolder;
    std::string Name;  // the session folder's last component
    std::string SessionFile;
    std::string Database;  // of the file kinds
};

// Text for a message: control characters as "\x" + two hex digits.
std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) {
            out += c;
            continue;
        }
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02x", u);
        out += code;
    }
    return out;
}

bool HoldsControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The paths of the request, or why there are none ("" when all is well). The session file keeps
// the server's name and the paths one line each: none of them may hold a line end.
std::string ResolveImportPaths(const TImportRequest& request, TImportPaths& paths) {
    if (HoldsControlCharacter(request.Server))
        return "the server name \"" + Printable(request.Server) + "\" holds a control character";
    for (const std::string* path : {&request.Folder, &request.Session})
        if (path->find_first_of("\r\n") != std::string::npos)
            return "the path \"" + Printable(*path) + "\" holds a line end, which a session file cannot keep";
    std::error_code ec;
    if (!fs::is_directory(request.Folder, ec)) return "no result folder " + request.Folder;
    std::vector<fs::path> results;
    for (const auto& e : fs::directory_iterator(request.Folder, ec))
        if (e.is_regular_file() && SameText(e.path().extension().string(), ".sbr")) results.push_back(e.path());
    if (results.size() != 1)
        return "the folder " + request.Folder + " holds " + std::to_string(results.size()) +
               " result files (.sbr); one is needed";
    paths.ResultFile = fs::absolute(results[0]).lexically_normal().string();
    paths.ResultFolder = fs::absolute(request.Folder).lexically_normal();
    if (!paths.ResultFolder.has_filename()) paths.ResultFolder = paths.ResultFolder.parent_path();
    paths.SessionFolder = SessionFolderFor(request.Session, paths.ResultFolder);
    if (IsWithin(paths.SessionFolder, paths.ResultFolder))
        return "the session folder " + paths.SessionFolder.string() + " is the result folder " +
               paths.ResultFolder.string() + " or lies inside it";
    // The result file's folder, as the session file lists it.
    if (paths.ResultFile.find_first_of("\r\n") != std::string::npos)
        return "the path \"" + Printable(paths.ResultFile) + "\" holds a line end, which a session file cannot keep";
    paths.Name = paths.SessionFolder.filename().string();
    paths.SessionFile = (paths.SessionFolder / (paths.Name + ".sba")).string();
    paths.Database = (paths.SessionFolder / (paths.Name + ".mdb")).string();
    return "";
}

// Whether two plain files hold the same bytes; false when either cannot be read whole.
bool SameBytes(const std::string& one, const std::string& other) {
    std::error_code ec;
    if (!fs::is_regular_file(one, ec) || !fs::is_regular_file(other, ec)) return false;
    const uintmax_t size = fs::file_size(one, ec);
    if (ec || fs::file_size(other, ec) != size || ec) return false;
    std::ifstream a(one, std::ios::binary), b(other, std::ios::binary);
    char x[8192], y[sizeof x];
    for (uintmax_t left = size; left > 0;) {
        const std::streamsize n = static_cast<std::streamsize>(std::min<uintmax_t>(left, sizeof x));
        if (!a.read(x, n) || !b.read(y, n) || !std::equal(x, x + n, y)) return false;
        left -= static_cast<uintmax_t>(n);
    }
    return true;
}

// Whether two result file paths name one run: one file however its path is spelled, or a copy of
// it (a result file holds its scenario's start, so the same bytes are the same run).
bool SameResultFile(const std::string& listed, const std::string& resultFile) {
    if (listed.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(listed, resultFile, ec)) return true;
    if (fs::absolute(listed, ec).lexically_normal() == fs::path(resultFile).lexically_normal()) return true;
    return SameBytes(listed, resultFile);
}

// The number of the result of the session file whose result file is ResultFile; -1 for none.
int32_t ListedResult(const TCustomIniFile& ini, const std::string& resultFile) {
    const int32_t count = ini.ReadInteger(Workspace, "NumResults", 0);
    for (int32_t i = 0; i < count; ++i) {
        const std::string section = "Result" + std::to_string(i);
        if (!ini.SectionExists(section)) break;
        if (SameResultFile(ini.ReadString(section, "ResultPath", ""), resultFile)) return i;
    }
    return -1;
}

// A session folder that the command made goes again when the command ends without a session in it.
struct TMadeFolder {
    fs::path Path;
    bool Keep = false;
    ~TMadeFolder() {
        std::error_code ec;
        if (!Path.empty() && !Keep) fs::remove(Path, ec);
    }
};

// One import as the client of the automation server, step by step. A step that stops the command
// says why on stderr and leaves its exit code; what a first import made of a new session goes with it.
class TImportRun {
public:
    TImportRun(const TImportRequest& request, const TImportPaths& paths)
        : request_(request), paths_(paths), progress_(paths.ResultFile) {}

    int Run() {
        const bool imported = StartClient() && MakeSessionFolder() && LockSession() && OpenOrCreateSession() &&
                              AddResult() && CreateSummary() && SaveSession() && PrintRows();
        return imported ? ExitImported : exitCode_;
    }

private:
    bool Stop(int code, const std::string& text) {
        progress_.End();
        exitCode_ = Fail(code, text);
        return false;
    }

    bool StartClient() { return client_.Create() || Stop(ExitFailed, client_.Error); }

    bool MakeSessionFolder() {
        std::error_code ec;
        const fs::path& folder = paths_.SessionFolder;
        const bool existed = fs::exists(folder, ec);
        if (existed && !fs::is_directory(folder, ec))
            return Stop(ExitBadInput, "the session folder " + folder.string() + " is no folder");
        if (!existed && !fs::create_directories(folder, ec))
            return Stop(ExitBadInput, "the session folder " + folder.string() + " cannot be made: " + ec.message());
        if (!existed) madeFolder_.Path = folder;
        return true;
    }

    // From before the database is touched to after the session file is saved: one import at a time
    // into a session. The server's result manager holds it again, nested, during the import.
    bool LockSession() {
        if (const std::string refusal = RenamedFolderRefusal(paths_.SessionFolder.string()); !refusal.empty())
            return Stop(ExitBadInput, refusal);
        try {
            if (!lock_.TryLock(paths_.SessionFile))
                return Stop(ExitBadInput, "the session " + paths_.SessionFile + " is in use by another command");
        } catch (const std::exception& e) {
            // Such as a full file system: the import failed, the command line was right.
            return Stop(ExitFailed, "the session " + paths_.SessionFile + " cannot be locked: " + e.what());
        }
        if (lock_.ReadOnly())
            return Stop(ExitFailed, "the session " + paths_.SessionFile + " is on a read-only file system: sba import saves into it");
        return true;
    }

    // An existing session, read and checked; or a new one, whose file is written. Then the session
    // object opens it.
    bool OpenOrCreateSession() {
        std::error_code ec;
        existing_ = fs::exists(paths_.SessionFile, ec);
        if (existing_ && !fs::is_regular_file(paths_.SessionFile, ec))
            return Stop(ExitBadInput, "no session file " + paths_.SessionFile);
        // A first import killed after its session file was written leaves the file without results
        // beside its marker: that session is new again.
        // A file that lists a result is no such file, whatever its count says.
        bool killedFirst = TSba_ImportMarker::Read(paths_.SessionFile, firstMarker_) && firstMarker_.NewSession;
        if (existing_ && killedFirst) {
            const TMemIniFile ini(paths_.SessionFile);
            killedFirst = ini.ReadInteger(Workspace, "NumResults", 0) == 0 && NumberedSections(ini, "Result") == 0;
            existing_ = !killedFirst;
        }
        madeFolder_.Keep = existing_;
        mgr_.emplace(true);
        mgr_->SessionFile = paths_.SessionFile;
        if (!(existing_ ? ReadExistingSession() : PrepareNewSession(killedFirst))) return false;
        config_ = mgr_->DBConfig;
        config_.DBPath = paths_.Database;
        newSessionFiles_.emplace(paths_.SessionFolder.string(), paths_.Name);
        return (existing_ || WriteNewSession()) && OpenSession();
    }

    bool ReadExistingSession() {
        const std::string& sessionFile = paths_.SessionFile;
        TMemIniFile ini(sessionFile);
        if (!ini.SectionExists(Workspace)) return Stop(ExitBadInput, sessionFile + " is not a session file");
        int32_t version = -2;
        if (!client_.CheckVersion((paths_.SessionFolder / paths_.Name).string(), version))
            return Stop(ExitFailed, client_.Error);
        if (version == -1)
            return Stop(ExitBadInput, "the session " + sessionFile + " is of an older version; sba session upgrades it");
        mgr_->LoadFromIni(ini);
        const DBConfigRec& kept = mgr_->DBConfig;
        if (!request_.Server.empty() && (kept.DBType != 2 || !SameText(kept.CurrServer, request_.Server)))
            return Stop(ExitBadInput, "the session " + sessionFile + " keeps its database " +
                                          (kept.DBType == 2 ? "on " + kept.CurrServer : "in " + paths_.Database) +
                                          "; --server does not apply");
        // A session keeps the kind of data it was made with.
        if (request_.SummaryOnly && !mgr_->IsSummaryData)
            return Stop(ExitBadInput, "the session " + sessionFile + " holds complete data; --summary does not apply");
        // A result imported twice would count every row of its run twice, and no command takes one out.
        if (const int32_t listed = ListedResult(ini, paths_.ResultFile); listed >= 0)
            return Stop(ExitBadInput, "the session " + sessionFile + " already holds the result " + paths_.ResultFile +
                                          " (result " + std::to_string(listed) + ")");
        TSba_ImportMarker marker;
        interruptedBefore_ = TSba_ImportMarker::Read(sessionFile, marker) && !marker.NewSession;
        return true;
    }

    bool PrepareNewSession(bool killedFirst) {
        SetUpNewSession(*mgr_, request_.Server, request_.SummaryOnly);
        // What a killed first import of this session left goes; what else holds the names stays.
        if (killedFirst && !RemoveKilledFirstImport()) return false;
        // The first import creates the database from the template: it must not replace one.
        std::error_code ec;
        if (fs::exists(paths_.Database, ec)) {
            madeFolder_.Keep = true;
            std::string names;
            for (const std::string& path : SessionCompanions(paths_.SessionFile))
                if (fs::symlink_status(path, ec).type() != fs::file_type::not_found)
                    names += (names.empty() ? "" : ", ") + path;
            return Stop(ExitBadInput, "the database " + paths_.Database + " exists without its session file " +
                                          paths_.SessionFile + "; it is not the leftover of an interrupted import: remove " +
                                          names + " to import into a new session of this name");
        }
        // A name chosen here is known for the clean-up of a failed first import.
        mgr_->DBConfig.DataBaseName = TSba_ResultMgr::DatabaseNameFor(paths_.ResultFile, GetUniqueName());
        return true;
    }

    bool RemoveKilledFirstImport() {
        const std::string& sessionFile = paths_.SessionFile;
        try {
            RemoveInterruptedFirstImport(sessionFile, firstMarker_, mgr_->DBConfig);
            std::fprintf(stderr, "sba import: the leftovers of an interrupted first import of %s were removed\n",
                         sessionFile.c_str());
            return true;
        } catch (const std::exception& e) {
            madeFolder_.Keep = true;
            return Stop(ExitFailed,
                        "the leftovers of an interrupted first import of " + sessionFile + " were not removed: " + e.what());
        }
    }

    bool WriteNewSession() {
        try {
            WriteNewSessionFile(*mgr_);
            return true;
        } catch (const std::exception& e) {
            const std::string text = "the session file " + paths_.SessionFile + " was not written: " + e.what();
            return Stop(ExitFailed, text + DiscardNewSession());
        }
    }

    bool OpenSession() {
        std::string answer;
        const bool called = client_.OpenSession(paths_.SessionFolder.string(), answer);
        if (called) client_.PrintOpenNotices("import");
        if (called && answer.empty()) {
            // What an existing session could not re-create is named; its files stay as they are.
            if (!client_.ReadOpenFailures()) return Stop(ExitFailed, client_.Error + DiscardNewSession());
            client_.PrintOpenFailures("import");
            return true;
        }
        const std::string text =
            "cannot open the session " + paths_.SessionFile + ": " + (answer.empty() ? client_.Error : answer);
        return Stop(ExitFailed, text + DiscardNewSession());
    }

    // Once the result manager answers a result, the import stands: a later Ctrl-C changes nothing.
    bool AddResult() {
        const std::vector<std::string> logsBefore = ImportErrorLogs();
        TComPtr<IDispatch> imported;
        HRESULT hr = S_OK;
        // The rows a file session holds are counted beside the import, unless it removes an
        // interrupted import's rows first.
        if (existing_ && config_.DBType != 2 && !TSba_ImportMarker::Exists(paths_.SessionFile))
            heldRows_.emplace(paths_.Database);
        {
            const TProgressWatcher watcher(*client_.Results, progress_, TWatchedCall::Import);
            hr = client_.Results->AddSba_Result(WideString(paths_.ResultFile).Get(), imported.PutOut());
        }
        // The result manager names the log of this import; imports in other processes write theirs
        // into the same folder meanwhile.
        std::string failure;
        if (const TComPtr<ISba_ImportOutcome> outcome = client_.Results.As<ISba_ImportOutcome>()) {
            WideString log, why;
            if (SUCCEEDED(outcome->GetLastImportErrorLog(log.PutOut()))) errorLog_ = log.ToUtf8();
            if (SUCCEEDED(outcome->GetLastImportFailure(why.PutOut()))) failure = FirstLineOf(why.ToUtf8());
        } else {
            errorLog_ = NewImportErrorLog(logsBefore, paths_.ResultFolder.string() + "/");
        }
        if (imported) return true;
        const bool cancelled = interrupted;
        std::string text = "the result " + paths_.ResultFile + " was not imported";
        if (cancelled) text += ": Analysis of result directory " + paths_.ResultFile + " aborted by user";
        else if (!failure.empty()) text += ": " + failure;
        if (FAILED(hr)) text += ": " + CallFailure("AddSba_Result", hr);
        // The result manager keeps a first import's marker once a connection to the server logged in.
        if (!existing_ && config_.DBType == 2 && !TSba_ImportMarker::Exists(paths_.SessionFile))
            text += "; no database was made on the server " + config_.CurrServer + " (no connection to it logged in)";
        if (!errorLog_.empty()) text += "; import error log " + errorLog_;
        const TLogFileInfo log = LogFileInfo();
        if (log.Enabled && !log.FileName.empty()) text += "; settings log " + log.FileName;
        Stop(cancelled ? ExitCancelled : ExitFailed, text + DiscardNewSession());
        PrintErrorLines(errorLog_);
        return false;
    }

    // The session object's summary of the session with its new result, which the save writes beside
    // the session file (with its values) and as the session's page. The import stands whatever
    // becomes of it: the server logs why a summary failed.
    bool CreateSummary() {
        HRESULT hr = S_OK;
        {
            const TProgressWatcher watcher(*client_.Results, progress_, TWatchedCall::Summary);
            hr = client_.Session->CreateSummaryData();
        }
        if (FAILED(hr)) {
            progress_.End();
            std::fprintf(stderr, "sba import: the session's summary was not made: %s\n",
                         CallFailure("CreateSummaryData", hr).c_str());
        }
        return true;
    }

    bool SaveSession() {
        std::string answer;
        // A lock file removed or replaced meanwhile lets another command hold the session too: the
        // import is not saved over what that one may have done.
        if (!lock_.StillHeld()) {
            std::string text = "the session's lock file " + TSba_SessionLock::FileName(paths_.SessionFile) +
                               " was removed or replaced while the import ran: the session file was not saved";
            if (existing_) text += "; the rows of the new result go with the next import into the session";
            return Stop(ExitFailed, text + DiscardNewSession());
        }
        if (!client_.SaveSession(paths_.SessionFolder.string(), answer) || !answer.empty()) {
            std::string text =
                "the session file " + paths_.SessionFile + " was not written: " + (answer.empty() ? client_.Error : answer);
            // A further result's rows stay marked: the next import into the session takes them back.
            if (existing_) text += "; the rows of the new result go with the next import into the session";
            return Stop(ExitFailed, text + DiscardNewSession());
        }
        progress_.Show(100);
        progress_.End();
        madeFolder_.Keep = true;
        ReleaseClient();
        if (interruptedBefore_)
            std::fprintf(stderr, "sba import: the rows of an interrupted import that %s did not list were removed\n",
                         paths_.SessionFile.c_str());
        return true;
    }

    // The rows per table, read from the saved database.
    bool PrintRows() {
        const TMemIniFile saved(paths_.SessionFile);
        config_.DataBaseName = saved.ReadString(Workspace, "DataBaseName", config_.DataBaseName);
        try {
            TSba_DatabaseDataModule db(config_);
            if (!db.Connect(false)) throw Exception(db.LastError());
            std::printf("Imported %s into %s (session %s)\n", paths_.ResultFile.c_str(),
                        config_.DBType == 2 ? config_.DataBaseName.c_str() : paths_.Database.c_str(),
                        paths_.SessionFile.c_str());
            PrintRowsPerTable(db, heldRows_ ? &*heldRows_ : nullptr);
            std::fflush(stdout);
            PrintFileProblems(errorLog_);
        } catch (const std::exception& e) {
            std::fflush(stdout);
            if (existing_)
                return Stop(ExitFailed, "the result was imported, but its rows cannot be counted: " + std::string(e.what()));
            // A first import whose database cannot be read now (its server went away meanwhile) is
            // no session: it goes as a failed one does, its database marked for the next import.
            TSba_ImportMarker marker;
            marker.ResultID = 0;
            marker.NewSession = true;
            marker.DBType = config_.DBType;
            marker.CurrServer = config_.CurrServer;
            marker.DataBaseName = config_.DataBaseName;
            marker.DataBaseId = saved.ReadString(Workspace, "DataBaseId", "");
            std::string text = "the first import of " + paths_.ResultFile + " is taken back: its database cannot be read: " +
                               e.what();
            try {
                if (config_.DBType == 2) marker.Write(paths_.SessionFile);
            } catch (const std::exception& m) {
                text += std::string("; the import marker was not written: ") + m.what();
            }
            madeFolder_.Keep = false;
            return Stop(ExitFailed, text + DiscardNewSession());
        }
        return true;
    }

    void ReleaseClient() {
        client_.Results = nullptr;
        client_.Reports = nullptr;
        client_.Session = nullptr;
    }

    // Nothing of a new session stays behind a first import that does not end in a saved session.
    // A database that cannot be dropped (its server does not answer) keeps the import marker, so
    // that the next import into the session removes it; the text says so ("" when all went).
    std::string DiscardNewSession() {
        ReleaseClient();
        if (existing_) return "";
        TSba_DatabaseDataModule db(config_);
        db.SetHideSqlErrors(true);
        bool dropped = true;
        std::error_code ec;
        // A server database exists only after the result manager marked the import: without its
        // marker, none was made (the server was never reached), and the server is not asked.
        // A server database is dropped only when this process made it: a name that was taken
        // already is another's.
        const std::string madeKey = MadeServerDatabaseKey(config_.CurrServer, config_.DataBaseName);
        const bool serverMade = config_.DBType == 2 && TSba_ImportMarker::Exists(paths_.SessionFile) && MadeHere(madeKey);
        if (config_.DBType == 2 ? serverMade : fs::exists(paths_.Database, ec)) {
            // After a Ctrl-C, a server that does not answer holds the clean-up for a few seconds only.
            const auto started = std::chrono::steady_clock::now();
            const TEnlistedConnection enlisted(db.Connection());
            const TConnectionCancelWatch watch([&] {
                return interrupted.load() && std::chrono::steady_clock::now() - started > std::chrono::seconds(5);
            });
            dropped = db.DropDatabase("");
            if (dropped && serverMade) ForgetMade(madeKey);
        }
        newSessionFiles_->RemoveMade();
        if (dropped) {
            TSba_ImportMarker::Remove(paths_.SessionFile);
            lock_.Unlock();
            return "";
        }
        madeFolder_.Keep = true;
        return "; " + db.LastError() + "; the next import into " + paths_.SessionFile + " removes it";
    }

    const TImportRequest& request_;
    const TImportPaths& paths_;
    // Released in the reverse order: what the session object made of the session's files, then the
    // lock, then the folder, then the session object.
    TSessionClient client_;
    TMadeFolder madeFolder_;
    TSba_SessionLock lock_;
    std::optional<TSba_ResultMgr> mgr_;
    DBConfigRec config_;
    std::optional<TNewSessionFiles> newSessionFiles_;
    TSba_ImportMarker firstMarker_;
    bool existing_ = false;
    bool interruptedBefore_ = false;
    std::string errorLog_;
    TProgressLine progress_;
    int exitCode_ = ExitImported;
    std::optional<TRowsHeldBefore> heldRows_;
};

int RunImport(const std::vector<std::string>& args) {
    TImportRequest request;
    if (!ParseImportArgs(args, request)) return Fail(ExitBadInput, Usage);
    TImportPaths paths;
    if (const std::string refusal = ResolveImportPaths(request, paths); !refusal.empty())
        return Fail(ExitBadInput, refusal);
    FoundationInitialize();
    const TWaitsReport waits;
    HideMessages = true;
    // Ctrl-C from here on cancels the import (or, before it, the command) and leaves nothing behind.
    const TInterruptScope interruptScope;
    // The server shows what each import could not read in its error log.
    ::setenv("SBA_IMPORT_ERROR_LOG", "1", 1);
    return TImportRun(request, paths).Run();
}

}  // namespace
}  // namespace sba
