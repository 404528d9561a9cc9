#pragma once
// Helpers shared by the tests: a private temporary folder and scoped environment variables.
#include <filesystem>
#include <optional>
#include <string>

namespace sba::test {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Path of a child (not created).
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes a file below the folder (parent folders created) and returns its path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Sets (or with std::nullopt unsets) an environment variable for the scope, restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

std::string ReadWholeFile(const std::string& path);

// How often part stands in text, overlapping occurrences counted.
inline int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The source tree's root (from SBA_SOURCE_DIR, set by CTest).
std::string SourceDir();
// The build tree's root (from SBA_BINARY_DIR, set by CTest).
std::string BinaryDir();
// A file of the build's program folder: a program or a library loaded at run time.
inline std::string BinFile(const std::string& name) { return BinaryDir() + "/bin/" + name; }

// A copy of the build's data folder in To. Other tests' processes use that folder at the same time:
// a file that goes while it is copied (a temporary file renamed into place) is left out, and so are
// the write-ahead files of a database another program has open in place.
inline void CopyDataFolder(const std::string& to) {
    namespace fs = std::filesystem;
    const fs::path from = BinaryDir() + "/data";
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = fs::path(to) / fs::relative(it->path(), from);
        std::error_code ec;
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            fs::create_directories(target);
        } else if (!name.ends_with("-wal") && !name.ends_with("-shm") &&
                   !fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec) &&
                   ec != std::errc::no_such_file_or_directory) {
            throw fs::filesystem_error("cannot copy", it->path(), target, ec);
        }
    }
}

}  // namespace sba::test
