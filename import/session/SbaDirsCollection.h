#pragma once
// TSba_DirsCollection: the work folders of a session, recorded in "DirsDef.def" section
// [Directories]: each key names a folder, each value is the folder's name inside the base folder
// (the folder of "DirsDef.def"). A value that is not one plain folder name is treated as missing
// (and logged), so nothing outside the base folder is ever created, deleted or copied. A folder the
// collection made holds a record (".sbawork") with a random identity that section [Identities] keeps
// for its key; only a folder whose record holds that identity is ever emptied or deleted (a folder of
// the user's that an edited file names is left alone and logged).
#include <memory>
#include <string>

namespace sba {

class TIniFile;

class TSba_DirsCollection {
public:
    static constexpr const char* Section = "Directories";
    static constexpr const char* FileName = "DirsDef.def";

    // Exception "Failed to create directory " + BaseDir when the base folder cannot be created.
    TSba_DirsCollection(const std::string& defPath, bool deleteOnDestroy, bool removeBaseDir);
    // With DeleteOnDestroy, DeleteAll.
    ~TSba_DirsCollection();
    TSba_DirsCollection(const TSba_DirsCollection&) = delete;
    TSba_DirsCollection& operator=(const TSba_DirsCollection&) = delete;

    // The folder of Key (BaseDir + its name, no trailing separator), created when missing; a key
    // without a name takes DefaultName. Exception "Failed to create directory " + Path.
    std::string AddDirectory(const std::string& key, const std::string& defaultName);
    // BaseDir + the name of Key + "/" (BaseDir + "/" for a missing key).
    std::string GetDirectory(const std::string& key);
    // Key names a plain folder name.
    bool HasDirectory(const std::string& key);
    // Empties the folder of Key (the folder stays) when it is the collection's own, and removes the key.
    void DeleteDirectory(const std::string& key);
    // Removes the key only: its folder stays as it is.
    void ForgetDirectory(const std::string& key);
    // Removes every listed folder of the collection's own with its contents, "DirsDef.def" and, with
    // RemoveBaseDir, the base folder when it is empty.
    void DeleteAll();
    // Copies every listed folder under the folder of NewDefPath (".mdb" and ".sba" files arrive as
    // "NotUsed" with their extension) and lists it in NewDefPath. This collection keeps its file.
    void SaveToFile(const std::string& newDefPath);

    const std::string& DefPath() const { return defPath_; }
    const std::string& DirsDefPath() const { return defPath_; }
    const std::string& BaseDir() const { return baseDir_; }
    bool DeleteOnDestroy() const { return deleteOnDestroy_; }
    bool RemoveBaseDir() const { return removeBaseDir_; }

private:
    TIniFile& Ini();
    // The folder at Path holds the record of the identity kept for Key; else logged.
    bool IsOwnFolder(const std::string& key, const std::string& path);
    // The stored name of Key; empty when missing or not a plain name (logged).
    std::string FolderName(const std::string& key);

    std::string defPath_;
    std::string baseDir_;
    bool removeBaseDir_;
    bool deleteOnDestroy_;
    std::unique_ptr<TIniFile> ini_;
};

}  // namespace sba
