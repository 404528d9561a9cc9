/*
 * Keeps registry keys and values in an ini file. A TRegistry holds only its root, the open path
 * and two flags; each access builds a Store, which takes the lock, loads the file and, for a
 * change, writes it back before the lock is released. Resolve turns key paths into section names,
 * and Decode turns stored text into typed values. Nothing is cached between calls, so a read and a
 * write that belong together need one TRegistryLock around both.
 */
#include "Registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "IniFiles.h"
#include "SystemDirs.h"

namespace sba {

namespace {

const char* RootName(TRegRoot root) {
    switch (root) {
    case TRegRoot::HKEY_CLASSES_ROOT: return "HKCR";
    case TRegRoot::HKEY_CURRENT_USER: return "HKCU";
    case TRegRoot::HKEY_LOCAL_MACHINE: return "HKLM";
    case TRegRoot::HKEY_USERS: return "HKU";
    }
    // Reached only for a value outside the four enumerators, such as one made by a cast.
    return "HKCU";
}

// "a\\b\c\" -> "a\b\c"
std::string NormalizePath(const std::string& path) {
    std::string out, part;
    auto flush = [&] {
        part = Trim(part);
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            out += part;
        }
        part.clear();
    };
    for (char c : path) {
        if (c == '\\') flush();
        else part += c;
    }
    // The last part has no separator after it to trigger this.
    flush();
    return out;
}

// The process-wide side of the lock: a recursive mutex for the threads, an flock for the processes.
struct StoreLock {
    // Recursive, because a Store built inside a caller's TRegistryLock locks it again on the same
    // thread.
    std::recursive_mutex mutex;
    // Count of nested locks held by the owning thread; touched only while the mutex is held.
    int depth = 0;
    // The open lock file while the store is locked, otherwise -1.
    int fd = -1;
};

StoreLock& TheLock() {
    static StoreLock lock;
    return lock;
}

// GetValueNames maps "@" back to the empty name, so the two must change together.
std::string ValueKey(const std::string& name) { return name.empty() ? "@" : name; }

struct StoredValue {
    TRegDataType type = TRegDataType::rdUnknown;
    std::string text;
    int32_t number = 0;
};

// Sorts raw text by its form: "12" in quotes is the string 12, dword:12 is the integer 12, and a
// dword: whose rest is no number comes back whole as a string.
StoredValue Decode(const std::string& raw) {
    StoredValue v;
    // The size test stops a lone quote from counting as both ends. Only the outer pair is removed,
    // so quotes inside a value need no escaping.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        v.type = TRegDataType::rdString;
        v.text = raw.substr(1, raw.size() - 2);
    } else if (raw.rfind("dword:", 0) == 0) {
        int32_t n;
        if (TryStrToInt(raw.substr(6), n)) {
            v.type = TRegDataType::rdInteger;
            v.number = n;
        } else {
            v.type = TRegDataType::rdString;
            v.text = raw;
        }
    } else {
        v.type = TRegDataType::rdString;  // written by hand without quotes
        v.text = raw;
    }
    return v;
}

// One access to the file under the lock.
class Store {
public:
    Store() : ini_(RegistryFileName()) {}
    TMemIniFile& Ini() { return ini_; }
    bool Save() {
        try {
            std::error_code ec;
            std::filesystem::create_directories(ExtractFilePath(ini_.FileName()), ec);
            ini_.UpdateFile();
            return true;
        } catch (const Exception&) {
            return false;
        }
    }
    bool KeyExists(const std::string& section) {
        // A section name without a separator is a bare root such as "HKCU".
        if (section.find('\\') == std::string::npos) return true;  // a root always exists
        if (ini_.SectionExists(section)) return true;
        TStringList sections;
        ini_.ReadSections(sections);
        // A key also exists when only something below it is stored: with just [HKCU\A\B] in the
        // file, HKCU\A is found. The added separator keeps HKCU\AB from matching HKCU\A.
        std::string prefix = UpperCase(section) + "\\";
        for (const auto& s : sections)
            if (UpperCase(s).rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    // Must stay declared before ini_: members are built in this order, so the lock is held before
    // the file is read and is released only after ini_ is gone.
    TRegistryLock lock_;
    TMemIniFile ini_;
};

}  // namespace

std::string RegistryFileName() {
    const char* v = std::getenv("SBA_REGISTRY_FILE");
    // A variable that is set but empty counts as unset.
    if (v && *v) return v;
    return ConfigHome() + "/stormbench/registry.ini";
}

TRegistryLock::TRegistryLock() {
    StoreLock& l = TheLock();
    l.mutex.lock();
    // Only the outermost lock goes on to the file; nested ones just raise the depth.
    if (l.depth++ > 0) return;
    std::string file = RegistryFileName();
    std::error_code ec;
    std::filesystem::create_directories(ExtractFilePath(file), ec);
    l.fd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (l.fd >= 0) {
        // A signal can interrupt the wait, so EINTR tries again.
        while (::flock(l.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

TRegistryLock::~TRegistryLock() {
    StoreLock& l = TheLock();
    // The file lock goes before the mutex, so no other thread can see depth or fd half updated.
    if (--l.depth == 0 && l.fd >= 0) {
        ::flock(l.fd, LOCK_UN);
        ::close(l.fd);
        l.fd = -1;
    }
    l.mutex.unlock();
}

// With Software\A open under HKCU, "B" gives HKCU\Software\A\B, "\B" gives HKCU\B, and "" gives
// the open key itself.
std::string TRegistry::Resolve(const std::string& key) const {
    std::string path;
    if (!key.empty() && key[0] == '\\') path = NormalizePath(key);
    else if (open_) path = NormalizePath(currentPath_ + "\\" + key);
    else path = NormalizePath(key);
    std::string root = RootName(RootKey);
    return path.empty() ? root : root + "\\" + path;
}

std::string TRegistry::CurrentSection() const {
    std::string root = RootName(RootKey);
    return currentPath_.empty() ? root : root + "\\" + currentPath_;
}

// The accessor's state changes only after success, so a failed call leaves the previously opened
// key open.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    std::string section = Resolve(key);
    Store store;
    if (!store.KeyExists(section)) {
        if (!canCreate) return false;
        // An empty section marks the key.
        auto& data = store.Ini();
        data.SetText(data.GetText() + "\n[" + section + "]\n");
        if (!store.Save()) return false;
    }
    std::string root = RootName(RootKey);
    // Cuts off the root and its separator: "HKCU\A\B" leaves "A\B", and the bare root leaves an
    // empty path.
    currentPath_ = section.size() > root.size() ? section.substr(root.size() + 1) : std::string();
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    if (!OpenKey(key, false)) return false;
    // Has to follow OpenKey, which clears the flag.
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    readOnly_ = false;
    currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key) const {
    Store store;
    return store.KeyExists(Resolve(key));
}

bool TRegistry::CreateKey(const std::string& key) {
    std::string section = Resolve(key);
    Store store;
    if (store.KeyExists(section)) return true;
    auto& data = store.Ini();
    data.SetText(data.GetText() + "\n[" + section + "]\n");
    return store.Save();
}

bool TRegistry::DeleteKey(const std::string& key) {
    std::string section = Resolve(key);
    Store store;
    if (!store.KeyExists(section)) return false;
    TStringList sections;
    store.Ini().ReadSections(sections);
    // Same prefix rule as in Store::KeyExists. When the key resolves to a bare root, every section
    // below that root matches.
    std::string prefix = UpperCase(section) + "\\";
    for (const auto& s : sections)
        if (SameText(s, section) || UpperCase(s).rfind(prefix, 0) == 0) store.Ini().EraseSection(s);
    return store.Save();
}

void TRegistry::GetKeyNames(TStringList& names) const {
    names.Clear();
    if (!open_) return;
    Store store;
    TStringList sections;
    store.Ini().ReadSections(sections);
    std::string prefix = UpperCase(CurrentSection()) + "\\";
    for (const auto& s : sections) {
        if (UpperCase(s).rfind(prefix, 0) != 0) continue;
        std::string rest = s.substr(prefix.size());
        // With HKCU\A open, the sections HKCU\A\B and HKCU\A\B\C both yield "B"; the IndexOf test
        // lists it once.
        std::string child = rest.substr(0, rest.find('\\'));
        if (!child.empty() && names.IndexOf(child) < 0) names.Add(child);
    }
}

void TRegistry::GetValueNames(TStringList& names) const {
    names.Clear();
    if (!open_) return;
    Store store;
    TStringList keys;
    store.Ini().ReadSection(CurrentSection(), keys);
    for (const auto& k : keys) names.Add(k == "@" ? std::string() : k);
}

bool TRegistry::ValueExists(const std::string& name) const {
    if (!open_) return false;
    Store store;
    return store.Ini().ValueExists(CurrentSection(), ValueKey(name));
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
    if (!open_) return TRegDataType::rdUnknown;
    Store store;
    if (!store.Ini().ValueExists(CurrentSection(), ValueKey(name))) return TRegDataType::rdUnknown;
    return Decode(store.Ini().ReadString(CurrentSection(), ValueKey(name), "")).type;
}

std::string TRegistry::ReadString(const std::string& name) const {
    if (!open_) return {};
    Store store;
    if (!store.Ini().ValueExists(CurrentSection(), ValueKey(name))) return {};
    StoredValue v = Decode(store.Ini().ReadString(CurrentSection(), ValueKey(name), ""));
    // Text that Decode could not read as an integer arrives here as a string, so only a
    // well-formed dword: entry raises.
    if (v.type != TRegDataType::rdString) throw ERegistryException("Invalid data type for '" + name + "'");
    return v.text;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
    if (!open_) throw ERegistryException("Invalid data type for '" + name + "'");
    Store store;
    if (!store.Ini().ValueExists(CurrentSection(), ValueKey(name)))
        throw ERegistryException("Invalid data type for '" + name + "'");
    StoredValue v = Decode(store.Ini().ReadString(CurrentSection(), ValueKey(name), ""));
    if (v.type != TRegDataType::rdInteger) throw ERegistryException("Invalid data type for '" + name + "'");
    return v.number;
}

void TRegistry::RequireWritable(const std::string& name) const {
    // Callers run this before building a Store, so a refused write never locks or loads the file.
    if (!open_ || readOnly_) throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    RequireWritable(name);
    // An entry is one line of name=value, so a line break in either part, or "=" in the name,
    // would read back as something else.
    if (value.find_first_of("\r\n") != std::string::npos || name.find_first_of("=\r\n") != std::string::npos)
        throw ERegistryException("Failed to set data for '" + name + "'");
    Store store;
    // The quotes make Decode return a string even for text such as dword:5.
    store.Ini().WriteString(CurrentSection(), ValueKey(name), "\"" + value + "\"");
    if (!store.Save()) throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
    RequireWritable(name);
    if (name.find_first_of("=\r\n") != std::string::npos)
        throw ERegistryException("Failed to set data for '" + name + "'");
    Store store;
    store.Ini().WriteString(CurrentSection(), ValueKey(name), "dword:" + IntToStr(value));
    if (!store.Save()) throw ERegistryException("Failed to set data for '" + name + "'");
}

bool TRegistry::DeleteValue(const std::string& name) {
    // Unlike the write methods, this reports a closed or read-only key by its result instead of
    // raising.
    if (!open_ || readOnly_) return false;
    Store store;
    if (!store.Ini().ValueExists(CurrentSection(), ValueKey(name))) return false;
    store.Ini().DeleteKey(CurrentSection(), ValueKey(name));
    return store.Save();
}

}  // namespace sba
