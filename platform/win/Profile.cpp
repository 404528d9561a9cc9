/*
 * Reads and writes values of one ini file, opened afresh for each call under a process-wide mutex
 * so that threads take turns. A write goes to the file first; only when that succeeds is an [Intl]
 * value handed to the regional settings object, after the mutex is released.
 */
#include "Profile.h"

#include <filesystem>
#include <mutex>

#include "IniFiles.h"
#include "RegionalSettings.h"
#include "SysUtils.h"
#include "SystemDirs.h"

namespace sba {

namespace {

std::mutex& ProfileMutex() {
    static std::mutex m;
    return m;
}

void ApplyToLocale(const std::string& section, const std::string& key, const std::string& value) {
    if (!SameText(section, "Intl")) return;
    TRegionalSettings& rs = RegionalSettings();
    if (SameText(key, "sLanguage")) { rs.SetLanguage(value); return; }
    // An empty value has no first character, so the separator in force stays; sLanguage above does
    // accept an empty text.
    if (value.empty()) return;
    if (SameText(key, "sDecimal")) rs.SetDecimalSeparator(value[0]);
    else if (SameText(key, "sThousand")) rs.SetThousandSeparator(value[0]);
    else if (SameText(key, "sList")) rs.SetListSeparator(value[0]);
    else if (SameText(key, "sTime")) rs.SetTimeSeparator(value[0]);
    else if (SameText(key, "sDate")) rs.SetDateSeparator(value[0]);
}

}  // namespace

std::string ProfileFileName() { return GetWindowsDir() + "win.ini"; }

bool ReadProfileString(const std::string& section, const std::string& key, std::string& value) {
    std::lock_guard<std::mutex> lock(ProfileMutex());
    TMemIniFile ini(ProfileFileName());
    // Tested first so that a key stored with an empty value still counts as found.
    if (!ini.ValueExists(section, key)) return false;
    value = ini.ReadString(section, key, "");
    return true;
}

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& def) {
    std::string v = def;
    ReadProfileString(section, key, v);
    return v;
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
    {
        std::lock_guard<std::mutex> lock(ProfileMutex());
        try {
            std::string file = ProfileFileName();
            std::error_code ec;
            std::filesystem::create_directories(ExtractFilePath(file), ec);
            TIniFile ini(file);
            ini.WriteString(section, key, value);
        } catch (const Exception&) {
            return false;
        }
    }
    // Only the locale sees the trimmed text: " ; " is written as given, while the separator
    // becomes ';'.
    ApplyToLocale(section, key, Trim(value));
    return true;
}

}  // namespace sba
