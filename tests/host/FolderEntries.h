#pragma once
// A folder's entries with their bytes, for tests that check what a command left of a folder.
#include <filesystem>
#include <map>
#include <string>

#include "CommandRuns.h"

namespace sba::test {

// Every entry below a folder by its path inside it, with its bytes (a folder, a link by its kind).
inline std::map<std::string, std::string> EntriesWithBytes(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) state[name] = "<link " + fs::read_symlink(e.path()).string() + ">";
        else if (e.is_directory()) state[name] = "<folder>";
        else if (e.is_regular_file()) state[name] = ReadFile(e.path().string());
    }
    return state;
}

// The entries that differ between two states, one a line; the commands' lock files are none.
inline std::string Differing(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string names;
    for (const auto& [name, bytes] : a)
        if (!name.ends_with(".lck") && (!b.count(name) || b.at(name) != bytes)) names += name + "\n";
    for (const auto& [name, bytes] : b)
        if (!name.ends_with(".lck") && !a.count(name)) names += name + " (new)\n";
    return names;
}

}  // namespace sba::test
