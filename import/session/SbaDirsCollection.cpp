/*
 * Manages work folders under one base folder, with a definition file that maps keys to folder
 * names. AddDirectory makes a folder and stores one new identity in two places, a record file
 * inside the folder and the definition file. DeleteDirectory and DeleteAll remove a folder only
 * when the two agree and it is no symbolic link. SaveToFile copies the folders to another base and
 * writes a definition file for them there. The methods share one definition file object, which Ini
 * creates at first use.
 */
#include "SbaDirsCollection.h"

#include <cerrno>

#include "FileSystem.h"
#include "FileUtils.h"
#include "Identity.h"
#include "IniFiles.h"
#include "OutputFile.h"
#include "RegularFile.h"
#include "PathNames.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {
namespace {

constexpr const char* FailedToCreate = "Failed to create directory ";
constexpr const char* CopyName = "NotUsed";
constexpr const char* IdentitiesSection = "Identities";
// The record a work folder the engine made holds: the identity the definition file keeps for it.
constexpr const char* WorkRecordName = ".sbawork";

// The identity in the record of the folder at Path; empty without one (a link is none).
std::string WorkRecordIdentity(const std::string& path) {
    std::string text;
    if (!ReadRegularFile(path + "/" + WorkRecordName, text, 1024, false)) return "";
    IniData ini;
    ini.Parse(text);
    const IniData::Section* section = ini.FindSection("Work", true);
    const IniData::Entry* id = section ? IniData::FindKey(*section, "Identity", true) : nullptr;
    return id && IsIdentity(id->value) ? id->value : "";
}

void WriteWorkRecord(const std::string& path, const std::string& identity) {
    WriteOutputFile(path + "/" + WorkRecordName, "[Work]\nIdentity=" + identity + "\n");
}

// An empty name passes without a log line, since it only means that the key has no folder.
bool PlainOrLogged(const std::string& key, const std::string& name, const std::string& defPath) {
    if (name.empty() || IsPlainFileName(name)) return true;
    WriteLogLine("The folder '" + name + "' of key '" + key + "' in " + defPath +
                     " is not a plain folder name: treated as missing",
                 llWarning);
    return false;
}

// A work folder that is a symbolic link is never emptied or copied through.
bool IsLinkLogged(const std::string& path) {
    const int32_t attr = FileGetAttr(path);
    if (attr < 0 || !(attr & faSymLink)) return false;
    WriteLogLine("The work folder " + path + " is a symbolic link: left alone", llWarning);
    return true;
}

// A folder that is no symbolic link.
bool IsRealFolder(const std::string& path) {
    const int32_t attr = FileGetAttr(path);
    return attr >= 0 && (attr & faDirectory) && !(attr & faSymLink);
}

}  // namespace

TSba_DirsCollection::TSba_DirsCollection(const std::string& defPath, bool deleteOnDestroy, bool removeBaseDir)
    : defPath_(defPath),
      baseDir_(ExtractFilePath(defPath)),
      removeBaseDir_(removeBaseDir),
      deleteOnDestroy_(deleteOnDestroy) {
    if (!baseDir_.empty() && !DirectoryExists(baseDir_) && !ForceDirectories(baseDir_))
        throw Exception(FailedToCreate + baseDir_);
}

TSba_DirsCollection::~TSba_DirsCollection() {
    if (deleteOnDestroy_) {
        try {
            // An exception leaving a destructor would end the program, so a failed removal is
            // dropped here.
            DeleteAll();
        } catch (...) {
        }
    }
    ini_.reset();
}

TIniFile& TSba_DirsCollection::Ini() {
    if (!ini_) ini_ = std::make_unique<TIniFile>(defPath_);
    return *ini_;
}

// An empty answer stands both for a missing key and for a stored name that is not plain, so
// callers need only one test.
std::string TSba_DirsCollection::FolderName(const std::string& key) {
    const std::string name = Ini().ReadString(Section, key, "");
    return PlainOrLogged(key, name, defPath_) ? name : std::string();
}

// Compares the identity in the folder's own record with the one stored for the key. The warning is
// written only when a folder stands at the path, so one that is already gone causes no log line.
bool TSba_DirsCollection::IsOwnFolder(const std::string& key, const std::string& path) {
    if (SameIdentity(WorkRecordIdentity(path), Ini().ReadString(IdentitiesSection, key, ""))) return true;
    if (DirectoryExists(path))
        WriteLogLine("The work folder " + path + " holds no record that the engine made it for " + defPath_ +
                         ": left alone",
                     llWarning);
    return false;
}

// Returns the path without a trailing "/", unlike GetDirectory. A usable stored name wins over
// defaultName, which is otherwise written to the definition file. A real folder already at the
// path is reused unchanged; only one made here gets a record, and with it the proof that a removal
// needs.
std::string TSba_DirsCollection::AddDirectory(const std::string& key, const std::string& defaultName) {
    std::string name = FolderName(key);
    if (name.empty()) {
        if (!IsPlainFileName(defaultName)) throw Exception(FailedToCreate + baseDir_ + defaultName);
        Ini().WriteString(Section, key, defaultName);
        name = defaultName;
    }
    const std::string path = baseDir_ + name;
    // Made with mkdir, never through a link: whatever else stands at the name is an error.
    if (!IsRealFolder(path)) {
        // Stays ENOENT when something stood at the name at first but is gone by the check below,
        // so that the message still has a reason.
        int err = ENOENT;
        if (FileGetAttr(path) < 0) {
            const bool parent = baseDir_.empty() || IsRealFolder(baseDir_) || ForceDirectories(baseDir_);
            if (!parent || !CreateDir(path)) {
                err = errno;
            } else {
                // The folder this process made keeps the proof that a later removal may take it.
                try {
                    const std::string identity = NewIdentity();
                    WriteWorkRecord(path, identity);
                    Ini().WriteString(IdentitiesSection, key, identity);
                } catch (const std::exception& e) {
                    // The folder stays usable and the call succeeds; only its removal is given up,
                    // because IsOwnFolder needs the identity in both places.
                    WriteLogLine("The work folder " + path + " keeps no record, and no removal takes it: " + e.what(),
                                 llWarning);
                }
            }
        }
        if (!IsRealFolder(path)) {
            const int32_t attr = FileGetAttr(path);
            const std::string why = attr < 0              ? SysErrorMessage(err)
                                    : (attr & faSymLink) ? "it is a symbolic link"
                                                         : "it is not a folder";
            WriteLogLine(FailedToCreate + path + ": " + why, llError);
            throw Exception(FailedToCreate + path + ": " + why);
        }
    }
    return path;
}

bool TSba_DirsCollection::HasDirectory(const std::string& key) { return !FolderName(key).empty(); }

// Ask HasDirectory first: for a key without a name this gives the base folder followed by another
// "/".
std::string TSba_DirsCollection::GetDirectory(const std::string& key) { return baseDir_ + FolderName(key) + "/"; }

// The link test comes first, so that no record is looked for through a link. The key's entries are
// dropped even when the folder is left alone.
void TSba_DirsCollection::DeleteDirectory(const std::string& key) {
    const std::string name = FolderName(key);
    if (!name.empty() && !IsLinkLogged(baseDir_ + name) && IsOwnFolder(key, baseDir_ + name))
        DeleteDirContents(baseDir_ + name, true);
    ForgetDirectory(key);
}

void TSba_DirsCollection::ForgetDirectory(const std::string& key) {
    Ini().DeleteKey(Section, key);
    Ini().DeleteKey(IdentitiesSection, key);
}

void TSba_DirsCollection::DeleteAll() {
    TStringList keys;
    if (FileExists(defPath_)) Ini().ReadSection(Section, keys);
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const std::string name = FolderName(keys[i]);
        if (!name.empty() && !IsLinkLogged(baseDir_ + name) && IsOwnFolder(keys[i], baseDir_ + name))
            DeleteTree(baseDir_ + name);
    }
    // Dropped before the file is deleted, so that a later Ini call creates a new object instead of
    // using the old one.
    ini_.reset();
    DeleteFile(defPath_);
    if (removeBaseDir_ && !baseDir_.empty()) RemoveDir(baseDir_);
}

void TSba_DirsCollection::SaveToFile(const std::string& newDefPath) {
    const std::string newBase = ExtractFilePath(newDefPath);
    if (!newBase.empty() && !DirectoryExists(newBase) && !ForceDirectories(newBase))
        throw Exception(FailedToCreate + newBase);
    TIniFile target(newDefPath);
    TStringList keys;
    if (FileExists(defPath_)) Ini().ReadSection(Section, keys);
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const std::string name = FolderName(keys[i]);
        // Such a key is also left out of the new definition file, since its entry is written
        // further down.
        if (name.empty() || IsLinkLogged(baseDir_ + name)) continue;
        const std::string to = newBase + name;
        if (!DirectoryExists(to) && !ForceDirectories(to)) throw Exception(FailedToCreate + to);
        // An incomplete copy is only logged: the key is still written, so the new file can name a
        // folder that lacks some files.
        if (!CopyDirRenamingDB(baseDir_ + name, to, CopyName, false))
            WriteLogLine("The work folder " + baseDir_ + name + " was not copied completely to " + to, llWarning);
        target.WriteString(Section, keys[i], name);
        // The copy carries the record of a folder the engine made, and only that.
        const std::string identity = Ini().ReadString(IdentitiesSection, keys[i], "");
        // Both the source and the copy must carry the stored identity. If the target folder holds
        // a different record, no identity is written, and a later removal through the new
        // definition file leaves that folder alone.
        if (SameIdentity(WorkRecordIdentity(baseDir_ + name), identity) && SameIdentity(WorkRecordIdentity(to), identity))
            target.WriteString(IdentitiesSection, keys[i], identity);
    }
}

}  // namespace sba
