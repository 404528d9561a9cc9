#pragma once
// The manifest of a generated run: what an import of the run must find, as an ini file beside the
// run folder ("<run folder>.manifest.ini", docs/formats/gen_run.md).
#include <cstdint>
#include <map>
#include <string>

namespace sba::gen {

class TGenManifest {
public:
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void Set(const std::string& section, const std::string& key, int64_t value);
    // Adds to a counter (a missing counter starts at 0).
    void Add(const std::string& section, const std::string& key, int64_t count = 1);
    int64_t Count(const std::string& section, const std::string& key) const;
    std::string Value(const std::string& section, const std::string& key) const;

    // Writes the manifest of the run folder; EInOutError on failure.
    void Write(const std::string& runFolder) const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

// "<run folder without its trailing separator>.manifest.ini".
std::string ManifestPath(const std::string& runFolder);

}  // namespace sba::gen
