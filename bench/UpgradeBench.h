#pragma once
// The private installation of the upgrade benchmarks: registry file and Windows folder in the work
// folder, the temporary folder given, DataPath naming the build's data folder, "," as the list and
// text delimiter, messages hidden.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Apartment.h"
#include "JetText.h"
#include "Registry.h"
#include "SbaSettings.h"

namespace sba::bench {

inline void EnterUpgradeInstallation(const std::filesystem::path& dir, const std::filesystem::path& tmp,
                                     const std::string& dataFolder) {
    std::filesystem::create_directories(dir / "win");
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("SBA_REGISTRY_FILE", (dir / "registry.ini").c_str(), 1);
    setenv("SBA_WINDOWS_DIR", (dir / "win").c_str(), 1);
    SetMainThread();
    ListDelimiter = ',';
    SetJetTextDelimiter(',');
    HideMessages = true;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    reg.OpenKey(SbaRegKey, true);
    reg.WriteString("DataPath", dataFolder);
}

}  // namespace sba::bench
