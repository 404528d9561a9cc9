#include "SbaDirsCollection.h"

#include <cerrno>

#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {
namespace {

constexpr const char* FailedToCreate = "Failed to create directory ";
constexpr const char* CopyName = "NotUsed";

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

std::string TSba_DirsCollection::FolderName(const std::string& key) {
    const std::string name = Ini().ReadString(Section, key, "");
    return PlainOrLogged(key, name, defPath_) ? name : std::string();
}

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
        int err = ENOENT;
        if (FileGetAttr(path) < 0) {
            const bool parent = baseDir_.empty() || IsRealFolder(baseDir_) || ForceDirectories(baseDir_);
            if (!parent || !CreateDir(path)) err = errno;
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

std::string TSba_DirsCollection::GetDirectory(const std::string& key) { return baseDir_ + FolderName(key) + "/"; }

void TSba_DirsCollection::DeleteDirectory(const std::string& key) {
    const std::string name = FolderName(key);
    if (!name.empty() && !IsLinkLogged(baseDir_ + name)) DeleteDirContents(baseDir_ + name, true);
    ForgetDirectory(key);
}

void TSba_DirsCollection::ForgetDirectory(const std::string& key) { Ini().DeleteKey(Section, key); }

void TSba_DirsCollection::DeleteAll() {
    TStringList keys;
    if (FileExists(defPath_)) Ini().ReadSection(Section, keys);
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const std::string name = FolderName(keys[i]);
        if (!name.empty()) DeleteTree(baseDir_ + name);  // a link is removed itself, never followed
    }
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
        if (name.empty() || IsLinkLogged(baseDir_ + name)) continue;
        const std::string to = newBase + name;
        if (!DirectoryExists(to) && !ForceDirectories(to)) throw Exception(FailedToCreate + to);
        if (!CopyDirRenamingDB(baseDir_ + name, to, CopyName, false))
            WriteLogLine("The work folder " + baseDir_ + name + " was not copied completely to " + to, llWarning);
        target.WriteString(Section, keys[i], name);
    }
}

}  // namespace sba
