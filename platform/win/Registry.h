#pragma once
// The registry store: an ini-style file standing for the Windows registry. Each key is a section
// named by its root and path ("HKLM\SOFTWARE\Halvardco\Stormbench Analysis"); string values are
// stored in double quotes, integer values as "dword:" and the number, the default value as "@".
// Keys and value names match without regard to case. The file is named by SBA_REGISTRY_FILE,
// default $XDG_CONFIG_HOME/stormbench/registry.ini; every access holds an flock on the file's
// companion "<file>.lock", so several processes can share the store.
#include <cstdint>
#include <string>

#include "StringList.h"
#include "SysUtils.h"

namespace sba {

class ERegistryException : public Exception { using Exception::Exception; };

enum class TRegRoot { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS };
constexpr TRegRoot HKEY_CLASSES_ROOT = TRegRoot::HKEY_CLASSES_ROOT;
constexpr TRegRoot HKEY_CURRENT_USER = TRegRoot::HKEY_CURRENT_USER;
constexpr TRegRoot HKEY_LOCAL_MACHINE = TRegRoot::HKEY_LOCAL_MACHINE;
constexpr TRegRoot HKEY_USERS = TRegRoot::HKEY_USERS;

// The file in force (read at each access).
std::string RegistryFileName();

// Holds the store locked for its scope: registry accesses of this process inside it form one update
// that no other process interleaves (a read, then a write of the value read plus one, for example).
// Other threads of the process wait for the scope to end. Nests.
class TRegistryLock {
public:
    TRegistryLock();
    ~TRegistryLock();
    TRegistryLock(const TRegistryLock&) = delete;
    TRegistryLock& operator=(const TRegistryLock&) = delete;
};

enum class TRegDataType { rdUnknown, rdString, rdInteger };

// A registry accessor in the manner of the class library's TRegistry. Key paths starting with "\"
// are absolute; others are relative to the open key (or the root when none is open).
class TRegistry {
public:
    explicit TRegistry(TRegRoot root = HKEY_CURRENT_USER) : RootKey(root) {}

    TRegRoot RootKey;

    // Opens a key; with canCreate a missing key (and its parents) is created. False when the key is
    // missing (and not created) or the store cannot be written.
    bool OpenKey(const std::string& key, bool canCreate);
    // Opens an existing key for reading; writes through it raise ERegistryException.
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool HasCurrentKey() const { return open_; }
    // The open key's path below the root, without leading "\".
    const std::string& CurrentPath() const { return currentPath_; }

    bool KeyExists(const std::string& key) const;
    bool CreateKey(const std::string& key);
    bool DeleteKey(const std::string& key);  // with its subkeys
    void GetKeyNames(TStringList& names) const;   // direct subkeys of the open key
    void GetValueNames(TStringList& names) const;

    // Values of the open key; the name "" is the key's default value.
    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;
    // "" when the value is missing; ERegistryException when it is an integer.
    std::string ReadString(const std::string& name) const;
    // ERegistryException when the value is missing or no integer.
    int32_t ReadInteger(const std::string& name) const;
    // ERegistryException when no key is open, the key is read-only or the store cannot be written;
    // string values may not hold line breaks.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    bool DeleteValue(const std::string& name);

private:
    std::string Resolve(const std::string& key) const;  // section name of a key path
    std::string CurrentSection() const;
    void RequireWritable(const std::string& name) const;

    bool open_ = false;
    bool readOnly_ = false;
    std::string currentPath_;
};

}  // namespace sba
