#pragma once
// A private installation for one test: registry file, Windows folder and temporary folder of its own
// in a fresh folder, and the registry's DataPath naming its empty "data" folder.
#include <filesystem>
#include <initializer_list>
#include <string>

#include "Registry.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba::test {

class TPrivateInstallation {
public:
    TPrivateInstallation()
        : registry_("SBA_REGISTRY_FILE", Dir.file("registry.ini")),
          windows_("SBA_WINDOWS_DIR", Dir.file("windows")),
          temp_("TMPDIR", Dir.file("tmp")) {
        for (const char* folder : {"data", "windows", "tmp"}) std::filesystem::create_directories(Dir.file(folder));
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", DataDir());
    }
    TPrivateInstallation(const TPrivateInstallation&) = delete;
    TPrivateInstallation& operator=(const TPrivateInstallation&) = delete;

    // The data folder, with its trailing separator.
    std::string DataDir() const { return Dir.file("data") + "/"; }
    std::string WindowsDir() const { return Dir.file("windows"); }
    std::string TempFolder() const { return Dir.file("tmp"); }

    // Writes a file into the data folder and returns its path.
    std::string WriteData(const std::string& name, const std::string& text) const {
        return Dir.write("data/" + name, text);
    }
    // Copies shipped data files (built into the build tree's data folder) into the data folder.
    void CopyShippedData(std::initializer_list<const char*> names) const {
        for (const char* name : names)
            std::filesystem::copy_file(BinaryDir() + "/data/" + name, DataDir() + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // Writes "GeneralSettings.txt" and makes the settings read it again.
    void WriteGeneralSettings(const std::string& text) const {
        WriteData("GeneralSettings.txt", text);
        GetGeneralSettingsIni(true);
    }

    TempDir Dir;

private:
    ScopedEnv registry_;
    ScopedEnv windows_;
    ScopedEnv temp_;
};

}  // namespace sba::test
