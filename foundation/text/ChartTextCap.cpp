#include "ChartTextCap.h"

#include <mutex>
#include <set>

#include "IniFiles.h"
#include "SettingsLog.h"

namespace sba {

namespace {

// A character takes at most four bytes: a value this long holds the cap and shows a longer one.
constexpr size_t kHeadBytes = 4 * kMaxChartTextChars + 1;

}  // namespace

std::string TChartTextCap::operator()(std::string text) {
    if (CapText(text) && !cut_) {
        cut_ = true;
        LogChartTextsCut(fileName_);
    }
    return text;
}

std::string TChartTextCap::Read(const TCustomIniFile& ini, const std::string& section, const std::string& key,
                                const std::string& def) {
    return (*this)(ini.ReadStringHead(section, key, def, kHeadBytes));
}

void LogChartTextsCut(const std::string& fileName) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    {
        std::lock_guard lock(mutex);
        if (!logged.insert(fileName).second) return;
    }
    WriteLogLine("Texts of " + fileName + " longer than " + std::to_string(kMaxChartTextChars) +
                     " characters were cut",
                 llWarning);
}

}  // namespace sba
