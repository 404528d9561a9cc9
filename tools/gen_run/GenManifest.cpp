/*
 * Holds the manifest as text under section and key in nested sorted maps and writes it out as one
 * ini file at the end. Counters are decimal text too, so adding to one parses and rewrites its
 * entry.
 */
#include "GenManifest.h"

#include "IniFiles.h"

namespace sba::gen {

void TGenManifest::Set(const std::string& section, const std::string& key, const std::string& value) {
    sections_[section][key] = value;
}

void TGenManifest::Set(const std::string& section, const std::string& key, int64_t value) {
    Set(section, key, std::to_string(value));
}

void TGenManifest::Add(const std::string& section, const std::string& key, int64_t count) {
    Set(section, key, Count(section, key) + count);
}

// A missing or empty entry counts as 0. Text that does not begin with a number makes std::stoll
// throw, so ask only for keys that hold counts.
int64_t TGenManifest::Count(const std::string& section, const std::string& key) const {
    const std::string v = Value(section, key);
    return v.empty() ? 0 : std::stoll(v);
}

std::string TGenManifest::Value(const std::string& section, const std::string& key) const {
    auto s = sections_.find(section);
    if (s == sections_.end()) return {};
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

void TGenManifest::Write(const std::string& runFolder) const {
    TMemIniFile ini(ManifestPath(runFolder));
    ini.Clear();
    for (const auto& [section, keys] : sections_)
        for (const auto& [key, value] : keys) ini.WriteString(section, key, value);
    ini.UpdateFile();
}

std::string ManifestPath(const std::string& runFolder) {
    // Trailing separators go first: "out/run1/" gives "out/run1.manifest.ini" beside the folder,
    // not a file inside it.
    std::string folder = runFolder;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder + ".manifest.ini";
}

}  // namespace sba::gen
