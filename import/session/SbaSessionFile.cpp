/*
 * Judges whether a session file can be read at all and bounds the counts taken from it.
 * SessionFileDamage works from a path and answers a reason or an empty string, while the other
 * functions work on an ini object already loaded. ReadResultCount counts the numbered result
 * sections, passes that number to ReadSessionCount as the upper bound, and then raises a lower
 * count to it.
 */
#include "SbaSessionFile.h"

#include <algorithm>
#include <cerrno>

#include "IniFiles.h"
#include "RegularFile.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* Workspace = "Workspace";

bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Damage(const std::string& path, const std::string& reason) {
    return "The session file " + path + " is damaged: " + reason;
}

}  // namespace

std::string SessionFileDamage(const std::string& path) {
    std::string text;
    if (!ReadRegularFile(path, text, MaxSideFileBytes, false)) return Damage(path, "it " + RegularFileRefusal(errno));
    // A file of another encoding (UTF-16) or of binary bytes is no text of ours.
    if (text.find('\0') != std::string::npos) return Damage(path, "it is not a text file");
    TMemIniFile ini;
    ini.SetText(text);
    if (!ini.SectionExists(Workspace)) return Damage(path, "it has no [Workspace] section");
    const std::string version = Trim(ini.ReadString(Workspace, "VerNo", ""));
    // The length test stands before std::stoi, so a long run of digits is refused instead of
    // throwing. A missing VerNo reads as empty text and fails IsDigits.
    if (!IsDigits(version) || version.size() > 2 || std::stoi(version) > CurrentSessionVersion)
        return Damage(path, "its version \"" + version + "\" is no whole number from 0 to " +
                                IntToStr(CurrentSessionVersion));
    return "";
}

int32_t NumberedSections(const TCustomIniFile& ini, const std::string& prefix) {
    TStringList sections;
    ini.ReadSections(sections);
    int32_t n = 0;
    for (int32_t i = 0; i < sections.Count(); ++i) {
        const std::string& name = sections[i];
        // The name must be longer than the prefix: with "Result", "Result12" counts, while
        // "Result" and "ResultX" do not.
        if (name.size() > prefix.size() && SameText(name.substr(0, prefix.size()), prefix) &&
            IsDigits(name.substr(prefix.size())))
            ++n;
    }
    return n;
}

int32_t ReadSessionCount(const TCustomIniFile& ini, const std::string& section, const std::string& key, int32_t def,
                         int32_t bound, bool* damaged) {
    // A missing key is no damage: the default is still capped by the bound, without a log line.
    if (!ini.ValueExists(section, key)) return std::min(def, bound);
    const std::string text = Trim(ini.ReadString(section, key, ""));
    int64_t count = -1;
    // Twelve digits fit an int64_t, so std::stoll cannot overflow, and the bound is compared
    // before narrowing to int32_t. A minus sign fails IsDigits, so "-1" reads as 0.
    const bool number = IsDigits(text) && text.size() <= 12;
    if (number) count = std::stoll(text);
    if (number && count <= bound) return static_cast<int32_t>(count);
    const int32_t bounded = number ? bound : 0;
    WriteLogLine(ini.FileName() + ": [" + section + "] " + key + "=" + text +
                     (number ? " is more than the file holds (" + IntToStr(bound) + ")" : " is no count") + "; " +
                     IntToStr(bounded) + " read",
                 llWarning);
    // The flag is only set, never cleared, so one variable can gather damage over several reads;
    // the caller initialises it.
    if (damaged) *damaged = true;
    return bounded;
}

int32_t ReadResultCount(const TCustomIniFile& ini, bool* damaged) {
    const int32_t sections = NumberedSections(ini, "Result");
    const int32_t count = ReadSessionCount(ini, Workspace, "NumResults", 0, sections, damaged);
    // The count is already capped, so this means equality. With 3 sections, NumResults=5 comes
    // back as 3 and returns here, while NumResults=1 goes on and is raised to 3.
    if (count >= sections) return count;
    // Fewer results than sections: the file was not written so (a save lists every result it holds
    // and no other), and each section is tried.
    WriteLogLine(ini.FileName() + ": [Workspace] NumResults=" + ini.ReadString(Workspace, "NumResults", "") +
                     " is less than the " + IntToStr(sections) + " result sections the file holds; " +
                     IntToStr(sections) + " read",
                 llWarning);
    if (damaged) *damaged = true;
    return sections;
}

}  // namespace sba
