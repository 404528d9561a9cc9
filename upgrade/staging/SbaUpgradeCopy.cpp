#include "SbaUpgradeCopy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "FileSystem.h"
#include "FileUtils.h"
#include "Identity.h"
#include "IniFiles.h"
#include "OutputFile.h"
#include "PathNames.h"
#include "RegularFile.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResultMgr.h"
#include "SbaServerDatabase.h"
#include "SbaSessionFile.h"
#include "SbaSessionLock.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* SwapFile = "swap.lst";  // the swap written down: the commit point
constexpr const char* UpgradeLine = "U ";     // U <id>: the upgrade whose note lies beside the list
constexpr const char* ReplaceLine = "R ";     // R <name>: the copy replaces the original
constexpr const char* DeleteLine = "D ";      // D <name>: the original goes
constexpr const char* DropLine = "X ";        // X <database>: the server database given up
constexpr int64_t MaxSwapListBytes = int64_t{1} << 20;

// The tests of the upgrade's safety against a kill name the moment at which the process kills itself
// ("staging", "copied", "committing", "listed", "swapping", "swapped").
void KillPoint(const char* moment) {
    static const char* const at = std::getenv("SBA_UPGRADE_KILL_AT");
    if (at && std::strcmp(at, moment) == 0) std::raise(SIGKILL);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A name that a line of the swap list or of the note can hold.
bool IsListableName(const std::string& name) {
    return IsPlainFileName(name) && name.find_first_of("\r\n") == std::string::npos;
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
        if (!IsListableName(name) || temporary || SameText(name, lock) || EndsWith(name, "-shm")) continue;
        names.push_back(name);
    }
    return names;
}

bool IsPlainEntry(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameBytes(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    if (::lstat(a.c_str(), &x) != 0 || ::lstat(b.c_str(), &y) != 0 || x.st_size != y.st_size) return false;
    std::string p, q;
    if (!ReadRegularFile(a, p, INT64_MAX, false) || !ReadRegularFile(b, q, INT64_MAX, false)) return false;
    return p == q;
}

// Whether the session file is of an older version and keeps its database on a server.
bool IsOlderServerSession(const std::string& sessionFile) {
    std::string text;
    if (!ReadRegularFile(sessionFile, text, MaxSwapListBytes * 64, false)) return false;
    TMemIniFile ini;
    ini.SetText(text);
    return ini.ReadInteger("Workspace", "DBType", 1) == 2 && ini.ReadInteger("Workspace", "VerNo", 0) < CurrentSessionVersion;
}

// The note's server and log-in; Password is the one the upgrade logged in with (in memory only),
// "" for one that resumes an interrupted upgrade.
DBConfigRec ServerConfigOf(const TUpgradeNote& note, const std::string& database, const std::string& password = "") {
    DBConfigRec c;
    c.CurrPswd = password;
    c.DBType = 2;
    c.CurrServer = note.CurrServer;
    c.CurrUser = note.CurrUser;
    c.WinIntSec = note.WinIntSec;
    c.DataBaseName = database;
    return c;
}

// The server's number and what the named database shows of its owner (its proof, or the id in
// clear of a database saved before proofs; "" each for none); false with Error when the server
// cannot be asked.
bool AskServerIdentity(const DBConfigRec& config, const std::string& name, std::string& oid, std::string& id,
                       std::string& error, TServerDatabaseOwner* heldOwner = nullptr) {
    TSba_DatabaseDataModule module(config);
    if (!module.OpenServerConnection(false)) {
        error = module.LastError();
        return false;
    }
    bool asked = true;
    try {
        oid = ServerDatabaseOid(module.Connection(), name);
        module.Connection().Close();
        const TServerDatabaseOwner owner = oid.empty() ? TServerDatabaseOwner() : ReadServerDatabaseOwner(module, name);
        id = owner.Proven ? owner.Proof : owner.CommentId;
        if (heldOwner) *heldOwner = owner;
    } catch (const std::exception& e) {
        error = e.what();
        asked = false;
    }
    module.Connection().Close();
    return asked;
}
std::string DropServerDatabase(const DBConfigRec& config) {
    TSba_DatabaseDataModule module(config);
    if (module.DropDatabase(config.DataBaseName)) return "";
    return "The server database " + config.DataBaseName + " on " + config.CurrServer + " was not dropped: " +
           module.LastError();
}

// Drops the named database of the note's server only when it is the one the upgrade recorded: the
// copy it made by the proof of its id Id (Oid ""), the older session's by its number Oid and what
// it showed of its owner then (Id). "" when it was dropped or stands no more, else what was left
// and why.
std::string DropRecordedDatabase(const TUpgradeNote& note, const std::string& name, const std::string& oid,
                                 const std::string& id, const std::string& password) {
    if (name.empty() || !IsPlainDbName(name)) return "";
    const DBConfigRec config = ServerConfigOf(note, name, password);
    std::string heldOid, heldId, error;
    TServerDatabaseOwner owner;
    if (!AskServerIdentity(config, name, heldOid, heldId, error, &owner))
        return "The server database " + name + " on " + note.CurrServer + " was left: the log-in as " +
               (note.CurrUser.empty() ? std::string("the upgrade's user") : note.CurrUser) +
               " was refused or the server was not reached (" + error + "); drop the database " + name +
               " by hand";
    if (heldOid.empty()) return "";
    const bool recorded = oid.empty() ? OwnershipOf(owner, id, false) == TServerOwnership::Mine
                                      : heldOid == oid && heldId == id && !owner.Template;
    if (!recorded)
        return "The server database " + name + " on " + note.CurrServer +
               " was left: it is not the database the upgrade recorded";
    return DropServerDatabase(config);
}

// A free name beside Name for an original kept aside.
std::string AsideName(const std::string& folder, const std::string& name) {
    for (int i = 1; i < 1000; ++i) {
        const std::string candidate = name + ".edited" + (i > 1 ? IntToStr(i) : "");
        struct stat st {};
        if (::lstat((folder + candidate).c_str(), &st) != 0 && errno == ENOENT) return candidate;
    }
    throw EInOutError("No free name beside " + folder + name + " to keep it aside");
}

std::vector<std::string> SwapLines(const std::string& copyFolder) {
    std::string text;
    if (!ReadRegularFile(copyFolder + SwapFile, text, MaxSwapListBytes, false))
        throw EInOutError("Cannot read " + copyFolder + SwapFile + ": " + RegularFileRefusal(errno, MaxSwapListBytes));
    TStringList lines;
    lines.SetText(text);
    std::vector<std::string> list;
    for (int32_t i = 0; i < lines.Count(); ++i) list.push_back(lines[i]);
    return list;
}

// Carries out the swap list of the copy folder: the originals that go, then the copies renamed
// over the originals (the session file last), then the server database given up. Each line may
// have been done already. An original that changed since it was copied (an edit by hand) is kept
// aside under a name of its own and said so in Notices; the server database of the older session
// then stays too.
void CarryOutSwap(const std::string& folder, const std::string& copyFolder, const TUpgradeNote& note,
                  std::vector<std::string>& notices, const std::string& password) {
    const std::vector<std::string> lines = SwapLines(copyFolder);
    bool keptAside = false;
    for (const std::string prefix : {DeleteLine, ReplaceLine}) {
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) != 0) continue;
            const std::string name = line.substr(prefix.size());
            if (!IsListableName(name)) continue;
            const bool replace = prefix == ReplaceLine;
            if (replace && !IsPlainEntry(copyFolder + name)) continue;  // swapped in already
            const std::string original = folder + name;
            const std::string now = FileIdentity(original);
            const auto recorded = note.Originals.find(name);
            if (!now.empty() && (recorded == note.Originals.end() || recorded->second != now)) {
                const std::string aside = AsideName(folder, name);
                if (std::rename(original.c_str(), (folder + aside).c_str()) != 0)
                    throw EInOutError("Cannot rename " + original + " to " + folder + aside + ": " +
                                      SysErrorMessage(errno));
                notices.push_back(original + " changed after the upgrade copied it: the edited file was kept as " +
                                  folder + aside + (replace ? ", and the upgraded one replaces it" : ""));
                keptAside = true;
            } else if (!replace && ::unlink(original.c_str()) != 0 && errno != ENOENT) {
                throw EInOutError("Cannot delete " + original + ": " + SysErrorMessage(errno));
            }
            if (replace && std::rename((copyFolder + name).c_str(), original.c_str()) != 0)
                throw EInOutError("Cannot rename " + copyFolder + name + " to " + original + ": " +
                                  SysErrorMessage(errno));
            KillPoint("swapping");
        }
    }
    for (const std::string& line : lines) {
        if (line.rfind(DropLine, 0) != 0 || !note.Server || line.substr(2) != note.Original) continue;
        const std::string left =
            keptAside ? "The server database " + note.Original + " on " + note.CurrServer +
                            " of the older session was left: a file of the session changed after the upgrade copied it"
                      : DropRecordedDatabase(note, note.Original, note.OriginalOid, note.OriginalId, password);
        if (!left.empty()) notices.push_back(left);
    }
}

void LogAll(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) WriteLogLine("TSba_UpgradeCopy - " + line, llWarning);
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

std::vector<std::string> TSba_UpgradeCopy::RecoverInterrupted(const std::string& sessionFile) {
    const std::string staging = FolderOf(sessionFile);
    const std::string copyFolder = staging + "/";
    const std::string folder = ExtractFilePath(sessionFile);
    struct stat st {};
    if (::lstat(staging.c_str(), &st) != 0) return {};
    std::vector<std::string> notices;
    if (!S_ISDIR(st.st_mode)) {
        // Not a copy of ours (a link, a file of the user): left as it is, nothing read through it.
        notices.push_back("The entry " + staging + " was left alone: it is no folder, so it is no copy that an "
                          "upgrade of this session made, and nothing was read through it");
        LogAll(notices);
        return notices;
    }
    TUpgradeNote note;
    std::string why = note.Read(staging, sessionFile);
    const bool listed = FileIdentity(copyFolder + SwapFile) != "";
    std::vector<std::string> lines;
    if (why.empty() && listed) {
        if (!IsPlainEntry(copyFolder + SwapFile)) why = "its swap list is no plain file";
        else if ((lines = SwapLines(copyFolder)).empty() || lines.front() != UpgradeLine + note.Id)
            why = "its swap list is of another upgrade";
    }
    if (!why.empty()) {
        notices.push_back("The folder " + staging + " was left alone: " + why +
                          ", so it is no copy that an upgrade of this session made");
        LogAll(notices);
        return notices;
    }
    if (listed) {
        CarryOutSwap(folder, copyFolder, note, notices, "");
        notices.push_back("The upgrade of " + sessionFile +
                          " was interrupted while it swapped its files in: the swap was finished");
    } else {
        // Only an older session of the server kind can have a copy on the server to drop.
        if (note.Server && !IsOlderServerSession(sessionFile)) {
            notices.push_back("The server database " + note.Copy + " that the note of " + staging +
                              " names was left: " + sessionFile + " is no older session of the server kind");
        } else if (note.Server) {
            const std::string left = DropRecordedDatabase(note, note.Copy, "", note.CopyId, "");
            if (!left.empty()) notices.push_back(left);
        }
        notices.push_back("The copy of an interrupted upgrade of " + sessionFile + " was removed");
    }
    if (!DeleteTree(staging)) throw EInOutError("Cannot remove " + copyFolder + ": " + SysErrorMessage(errno));
    ForgetUpgrade(note.Id);
    LogAll(notices);
    return notices;
}

bool TSba_UpgradeCopy::Begin(const DBConfigRec& config) {
    config_ = copyConfig_ = config;
    const std::string copyDir = ExcludeTrailingPathDelimiter(copyFolder_);
    struct stat st {};
    if (::lstat(copyDir.c_str(), &st) == 0) {
        Error = std::string(S_ISDIR(st.st_mode) ? "The folder " : "The entry ") + copyDir +
                " stands in the place of the upgrade's copy and is no copy of ours: move it out of the session folder "
                "to upgrade the session";
        return false;
    }
    note_.Id = NewIdentity();
    note_.SessionName = ExtractFileName(sessionFile_);
    note_.Folder = FolderIdentity(folder_);
    const std::string stem = ExtractFileName(TSba_ResultMgr::SessionStem(sessionFile_));
    std::vector<std::string> names;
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
        names.push_back(name);
    }
    for (const char* ending : {"mdb", "mtd", "asc"}) {
        const std::string path = TSba_ResultMgr::SessionStem(sessionFile_) + ending;
        if (FileGetAttr(path) >= 0 && !IsPlainEntry(path)) {
            Error = "The session's file " + path + " is not a plain file";
            Discard();
            return false;
        }
    }
    if (config.DBType != 2 && FileGetAttr(TSba_ResultMgr::SessionStem(sessionFile_) + "mdb") < 0) {
        Error = "The session's database " + TSba_ResultMgr::SessionStem(sessionFile_) + "mdb is missing";
        Discard();
        return false;
    }
    // Every original the swap may replace or delete, as found before it is copied.
    for (const std::string& name : names) note_.Originals[name] = FileIdentity(folder_ + name);
    for (const char* ending : {"mdb-wal", "mdb-shm", "mdb-journal"})
        if (const std::string identity = FileIdentity(folder_ + stem + ending); !identity.empty())
            note_.Originals[stem + ending] = identity;
    if (config.DBType == 2) {
        // The copy's name and id and the original's identity are written down before the copy is
        // made, so that a kill between the two leaves nothing the next opening cannot find.
        const std::string unique = GetUniqueName();
        if (unique.empty() || !IsPlainDbName(config.DataBaseName)) {
            Error = "Cannot copy the server database " + config.DataBaseName + ": no name for its copy";
            Discard();
            return false;
        }
        copyConfig_.DataBaseName = config.DataBaseName.substr(0, 4) + unique + "DB";
        std::string error;
        if (!AskServerIdentity(config, config.DataBaseName, note_.OriginalOid, note_.OriginalId, error) ||
            note_.OriginalOid.empty()) {
            Error = "Cannot copy the server database " + config.DataBaseName + " on " + config.CurrServer + ": " +
                    (error.empty() ? "it does not exist" : error);
            Discard();
            return false;
        }
        note_.Server = true;
        note_.CurrServer = config.CurrServer;
        note_.CurrUser = config.CurrUser;
        note_.WinIntSec = config.WinIntSec;
        note_.Original = config.DataBaseName;
        note_.Copy = copyConfig_.DataBaseName;
        note_.CopyId = NewIdentity();
    }
    if (!MakeStagingFolder()) return false;
    for (const std::string& name : names) {
        if (!CopyFile(folder_ + name, copyFolder_ + name, true)) {
            Error = "Cannot copy " + folder_ + name + " to " + copyFolder_ + name + ": " + SysErrorMessage(errno);
            Discard();
            return false;
        }
        copied_.push_back(name);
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
        TSba_DatabaseDataModule module(config);
        if (!module.CopyDatabaseFiles(config.DataBaseName + ".", copyConfig_.DataBaseName + ".mdf")) {
            Error = "Cannot copy the server database " + config.DataBaseName + ": " + module.LastError();
            Discard();
            return false;
        }
        copyMade_ = true;
        try {
            // The copy holds the proof of an id of its own, which its session file records.
            WriteServerDatabaseOwner(module, copyConfig_.DataBaseName, note_.CopyId, 0, "");
            TMemIniFile copy(copySessionFile_);
            copy.WriteString("Workspace", "DataBaseName", copyConfig_.DataBaseName);
            copy.WriteString("Workspace", "DataBaseId", note_.CopyId);
            copy.UpdateFile();
        } catch (const std::exception& e) {
            Error = "Cannot make the copy " + copyConfig_.DataBaseName + " of the server database " +
                    config.DataBaseName + " its own: " + e.what();
            Discard();
            return false;
        }
    }
    copyConfig_.DBPath = TSba_ResultMgr::SessionStem(copySessionFile_) + "mdb";
    KillPoint("copied");
    return true;
}

bool TSba_UpgradeCopy::MakeStagingFolder() {
    // The folder takes its name with its note in it and the upgrade recorded: a kill before leaves a
    // folder of another name ("<name>.upgrade.<id>") that no opening acts on, never a staging folder
    // without its note.
    const std::string copyDir = ExcludeTrailingPathDelimiter(copyFolder_);
    const std::string made = copyDir + "." + note_.Id;
    if (!CreateDir(made)) {
        Error = "Cannot create " + made + ": " + SysErrorMessage(errno);
        return false;
    }
    note_.Staging = FolderIdentity(made);
    KillPoint("staging");
    try {
        note_.Write(made);
        RecordUpgrade(note_.Id, sessionFile_);
    } catch (const std::exception& e) {
        Error = e.what();
        DeleteTree(made);
        return false;
    }
    if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, copyDir.c_str(), RENAME_NOREPLACE) != 0) {
        Error = "Cannot rename " + made + " to " + copyDir + ": " + SysErrorMessage(errno);
        ForgetUpgrade(note_.Id);
        DeleteTree(made);
        return false;
    }
    begun_ = true;
    return true;
}

bool TSba_UpgradeCopy::KeepOriginal(const std::string& name) {
    if (!IsListableName(name) || !IsPlainEntry(folder_ + name)) return true;
    if (CopyFile(folder_ + name, copyFolder_ + name, false)) return true;
    Error = "Cannot copy " + folder_ + name + " to " + copyFolder_ + name + ": " + SysErrorMessage(errno);
    return false;
}

bool TSba_UpgradeCopy::Commit() {
    KillPoint("committing");
    std::string list = UpgradeLine + note_.Id + "\n";
    const std::string sessionName = ExtractFileName(sessionFile_);
    std::vector<std::string> replaced;
    for (const std::string& name : SessionFileNames(copyFolder_, copySessionFile_)) {
        if (name == SwapFile || name == TUpgradeNote::FileName || !IsPlainEntry(copyFolder_ + name)) continue;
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
    try {
        WriteOutputFile(copyFolder_ + SwapFile, list.data(), list.size());
    } catch (const std::exception& e) {
        Error = e.what();
        return false;
    }
    committed_ = true;
    KillPoint("listed");
    CarryOutSwap(folder_, copyFolder_, note_, Notices, config_.CurrPswd);
    LogAll(Notices);
    KillPoint("swapped");
    if (!DeleteTree(ExcludeTrailingPathDelimiter(copyFolder_)))
        WriteLogLine("TSba_UpgradeCopy.Commit - " + copyFolder_ + " was not removed; the next opening removes it",
                     llWarning);
    else
        ForgetUpgrade(note_.Id);
    return true;
}

void TSba_UpgradeCopy::Discard() {
    if (!begun_ || committed_) return;
    // Only a copy this process made is dropped: a name it failed to make may belong to another.
    if (copyMade_) {
        if (const std::string left = DropServerDatabase(copyConfig_); !left.empty())
            WriteLogLine("TSba_UpgradeCopy.Discard - " + left, llWarning);
    }
    if (!DeleteTree(ExcludeTrailingPathDelimiter(copyFolder_)))
        WriteLogLine("TSba_UpgradeCopy.Discard - " + copyFolder_ + " was not removed; the next opening removes it",
                     llWarning);
    else
        ForgetUpgrade(note_.Id);
    begun_ = false;
}

}  // namespace sba
