#include "SbaUpgradeCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "RegularFile.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResultMgr.h"
#include "SbaSessionLock.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* SwapFile = "swap.lst";          // the swap written down: the commit point
constexpr const char* DatabaseFile = "database.ini";  // a server copy's database, made or to be made
constexpr const char* ServerSection = "Server";
constexpr const char* ReplaceLine = "R ";  // R <name>: the copy replaces the original
constexpr const char* DeleteLine = "D ";   // D <name>: the original goes
constexpr const char* DropLine = "X ";     // X <database>: the server database given up

// The tests of the upgrade's safety against a kill name the moment at which the process kills itself
// ("copied", "committing", "listed", "swapping", "swapped").
void KillPoint(const char* moment) {
    static const char* const at = std::getenv("SBA_UPGRADE_KILL_AT");
    if (at && std::strcmp(at, moment) == 0) std::raise(SIGKILL);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The plain files of the folder that belong to the session's state: not the lock, not the shared
// memory index of a database log, not the temporary files of writes in progress.
std::vector<std::string> SessionFileNames(const std::string& folder, const std::string& sessionFile) {
    const std::string lock = ExtractFileName(TSba_SessionLock::FileName(sessionFile));
    const std::string stem = ExtractFileName(TSba_ResultMgr::SessionStem(sessionFile));
    std::vector<std::string> names;
    for (const TSearchRec& rec : FindFiles(folder + "*", faAnyFile & ~faDirectory)) {
        const std::string& name = rec.Name;
        const bool temporary = !name.empty() && name[0] == '.' && name.rfind(stem, 0) != 0;
        if (name.empty() || temporary || SameText(name, lock) || EndsWith(name, "-shm")) continue;
        names.push_back(name);
    }
    return names;
}

bool IsPlainEntry(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::string x, y;
    if (!ReadRegularFile(a, x, INT64_MAX, false) || !ReadRegularFile(b, y, INT64_MAX, false)) return false;
    return x == y;
}

// Writes Text into Path through a temporary file renamed over it.
bool WriteThroughRename(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

DBConfigRec ServerConfigOf(const TCustomIniFile& ini, const std::string& nameKey) {
    DBConfigRec c;
    c.DBType = 2;
    c.CurrServer = ini.ReadString(ServerSection, "CurrServer", "");
    c.CurrUser = ini.ReadQuotedString(ServerSection, "CurrUser", "");
    c.WinIntSec = ini.ReadBool(ServerSection, "WinIntSec", true);
    c.DataBaseName = ini.ReadString(ServerSection, nameKey, "");
    return c;
}

// Drops a server database; a failure is logged (a copy left behind costs room, never data).
void DropServerDatabase(const DBConfigRec& config) {
    if (config.DataBaseName.empty()) return;
    TSba_DatabaseDataModule module(config);
    if (!module.DropDatabase(config.DataBaseName))
        WriteLogLine("TSba_UpgradeCopy - the server database " + config.DataBaseName + " was not dropped: " +
                         module.LastError(), llWarning);
}

// Carries out the swap list of the copy folder: the originals that go, then the copies renamed
// over the originals (the session file last), then the server database given up. Each line may
// have been done already.
void CarryOutSwap(const std::string& folder, const std::string& copyFolder) {
    TStringList lines;
    lines.LoadFromFile(copyFolder + SwapFile);
    for (const std::string prefix : {DeleteLine, ReplaceLine}) {
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines[i];
            if (line.rfind(prefix, 0) != 0) continue;
            const std::string name = line.substr(prefix.size());
            if (!IsPlainFileName(name)) continue;
            if (prefix == DeleteLine) {
                if (::unlink((folder + name).c_str()) != 0 && errno != ENOENT)
                    throw EInOutError("Cannot delete " + folder + name + ": " + SysErrorMessage(errno));
            } else if (IsPlainEntry(copyFolder + name) &&
                       std::rename((copyFolder + name).c_str(), (folder + name).c_str()) != 0) {
                throw EInOutError("Cannot rename " + copyFolder + name + " to " + folder + name + ": " +
                                  SysErrorMessage(errno));
            }
            KillPoint("swapping");
        }
    }
    const TMemIniFile server(copyFolder + DatabaseFile);
    for (int32_t i = 0; i < lines.Count(); ++i)
        if (lines[i].rfind(DropLine, 0) == 0) DropServerDatabase(ServerConfigOf(server, "Original"));
}

}  // namespace

TSba_UpgradeCopy::TSba_UpgradeCopy(const std::string& sessionFile)
    : sessionFile_(sessionFile), folder_(ExtractFilePath(sessionFile)), copyFolder_(FolderOf(sessionFile) + "/") {
    copySessionFile_ = copyFolder_ + ExtractFileName(sessionFile);
}

TSba_UpgradeCopy::~TSba_UpgradeCopy() {
    if (begun_ && !committed_) Discard();
}

std::string TSba_UpgradeCopy::FolderOf(const std::string& sessionFile) {
    return ChangeFileExt(sessionFile, ".upgrade");
}

std::string TSba_UpgradeCopy::RecoverInterrupted(const std::string& sessionFile) {
    const std::string copyFolder = FolderOf(sessionFile) + "/";
    struct stat st {};
    if (::lstat(FolderOf(sessionFile).c_str(), &st) != 0) return "";
    const std::string folder = ExtractFilePath(sessionFile);
    std::string done;
    if (!S_ISDIR(st.st_mode)) {
        // Not a copy of ours (a link, a file): it goes, and nothing is read through it.
        done = "The entry " + FolderOf(sessionFile) + " in place of an upgrade's copy was removed";
    } else if (IsPlainEntry(copyFolder + SwapFile)) {
        CarryOutSwap(folder, copyFolder);
        done = "The upgrade of " + sessionFile + " was interrupted while it swapped its files in: the swap was finished";
    } else {
        const TMemIniFile server(copyFolder + DatabaseFile);
        DropServerDatabase(ServerConfigOf(server, "Copy"));
        done = "The copy of an interrupted upgrade of " + sessionFile + " was removed";
    }
    if (!DeleteTree(ExcludeTrailingPathDelimiter(copyFolder)))
        throw EInOutError("Cannot remove " + copyFolder + ": " + SysErrorMessage(errno));
    WriteLogLine(done, llWarning);
    return done;
}

bool TSba_UpgradeCopy::Begin(const DBConfigRec& config) {
    config_ = copyConfig_ = config;
    const std::string copyDir = ExcludeTrailingPathDelimiter(copyFolder_);
    if (FileGetAttr(copyDir) >= 0 && !DeleteTree(copyDir)) {
        Error = "Cannot remove the old copy " + copyDir;
        return false;
    }
    if (!CreateDir(copyDir)) {
        Error = "Cannot create " + copyDir + ": " + SysErrorMessage(errno);
        return false;
    }
    begun_ = true;
    const std::string stem = ExtractFileName(TSba_ResultMgr::SessionStem(sessionFile_));
    for (const std::string& name : SessionFileNames(folder_, sessionFile_)) {
        const std::string source = folder_ + name;
        // A session file that is a link, a FIFO or a device is no part of a session to upgrade.
        if (!IsPlainEntry(source)) {
            if (SameText(name.substr(0, std::min(name.size(), stem.size())), stem)) {
                Error = "The session's file " + source + " is not a plain file";
                Discard();
                return false;
            }
            continue;
        }
        if (!CopyFile(source, copyFolder_ + name, true)) {
            Error = "Cannot copy " + source + ": " + SysErrorMessage(errno);
            Discard();
            return false;
        }
        copied_.push_back(name);
    }
    for (const char* ending : {"mdb", "mtd", "asc"}) {
        const std::string path = TSba_ResultMgr::SessionStem(sessionFile_) + ending;
        if (FileGetAttr(path) >= 0 && !IsPlainEntry(path)) {
            Error = "The session's file " + path + " is not a plain file";
            Discard();
            return false;
        }
    }
    // The upgraded file is written as every save writes it: without the password (the upgrade
    // itself logs in with the one read; from then on the credentials come from libpq's means).
    if (FileExists(copySessionFile_)) {
        TMemIniFile copy(copySessionFile_);
        if (!copy.ReadString("Workspace", "CurrPswd", "").empty()) {
            copy.WriteString("Workspace", "CurrPswd", "");
            copy.UpdateFile();
        }
    }
    if (config.DBType == 2) {
        // The copy's name is written down before the database is made, so that a kill between
        // the two leaves nothing the next opening cannot find.
        const std::string unique = GetUniqueName();
        copyConfig_.DataBaseName = config.DataBaseName.substr(0, 4) + unique + "DB";
        TMemIniFile server(copyFolder_ + DatabaseFile);
        server.WriteString(ServerSection, "CurrServer", config.CurrServer);
        server.WriteQuotedString(ServerSection, "CurrUser", config.CurrUser);
        server.WriteBool(ServerSection, "WinIntSec", config.WinIntSec);
        server.WriteString(ServerSection, "Original", config.DataBaseName);
        server.WriteString(ServerSection, "Copy", copyConfig_.DataBaseName);
        server.UpdateFile();
        TSba_DatabaseDataModule module(config);
        if (unique.empty() || !IsPlainDbName(config.DataBaseName) ||
            !module.CopyDatabaseFiles(config.DataBaseName + ".", copyConfig_.DataBaseName + ".mdf")) {
            Error = "Cannot copy the server database " + config.DataBaseName + ": " + module.LastError();
            Discard();
            return false;
        }
        // The copy's session file names the copy's database.
        TMemIniFile copy(copySessionFile_);
        copy.WriteString("Workspace", "DataBaseName", copyConfig_.DataBaseName);
        copy.UpdateFile();
    }
    copyConfig_.DBPath = TSba_ResultMgr::SessionStem(copySessionFile_) + "mdb";
    KillPoint("copied");
    return true;
}

bool TSba_UpgradeCopy::Commit() {
    KillPoint("committing");
    std::string list;
    const std::string sessionName = ExtractFileName(sessionFile_);
    std::vector<std::string> replaced;
    for (const std::string& name : SessionFileNames(copyFolder_, copySessionFile_)) {
        if (name == SwapFile || name == DatabaseFile || !IsPlainEntry(copyFolder_ + name)) continue;
        if (IsPlainEntry(folder_ + name) && SameBytes(folder_ + name, copyFolder_ + name)) continue;
        if (name != sessionName) list += ReplaceLine + name + "\n";
        replaced.push_back(name);
    }
    for (const std::string& name : copied_)
        if (!IsPlainEntry(copyFolder_ + name)) list += DeleteLine + name + "\n";
    // The database's companions of the original go with it.
    for (const char* ending : {"mdb-wal", "mdb-shm", "mdb-journal"}) {
        const std::string name = ExtractFileName(TSba_ResultMgr::SessionStem(sessionFile_)) + ending;
        if (FileGetAttr(folder_ + name) >= 0 && !IsPlainEntry(copyFolder_ + name)) list += DeleteLine + name + "\n";
    }
    for (const std::string& name : replaced)
        if (name == sessionName) list += ReplaceLine + name + "\n";
    if (config_.DBType == 2) list += std::string(DropLine) + config_.DataBaseName + "\n";
    if (!WriteThroughRename(copyFolder_ + SwapFile, list)) {
        Error = "Cannot write " + copyFolder_ + SwapFile + ": " + SysErrorMessage(errno);
        return false;
    }
    committed_ = true;
    KillPoint("listed");
    CarryOutSwap(folder_, copyFolder_);
    KillPoint("swapped");
    if (!DeleteTree(ExcludeTrailingPathDelimiter(copyFolder_)))
        WriteLogLine("TSba_UpgradeCopy.Commit - " + copyFolder_ + " was not removed; the next opening removes it",
                     llWarning);
    return true;
}

void TSba_UpgradeCopy::Discard() {
    if (!begun_ || committed_) return;
    if (config_.DBType == 2) {
        const TMemIniFile server(copyFolder_ + DatabaseFile);
        if (server.SectionExists(ServerSection)) DropServerDatabase(ServerConfigOf(server, "Copy"));
    }
    if (!DeleteTree(ExcludeTrailingPathDelimiter(copyFolder_)))
        WriteLogLine("TSba_UpgradeCopy.Discard - " + copyFolder_ + " was not removed; the next opening removes it",
                     llWarning);
    begun_ = false;
}

}  // namespace sba
