/*
 * Loads the log configuration into one shared record and appends lines to the file it names. A
 * single mutex guards both the record and the file write, so each line goes out under the same
 * configuration it was tested against.
 */
#include "SettingsLog.h"

#include <cstdio>
#include <mutex>

#include "DateTime.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

std::mutex logMutex;
TLogFileInfo logInfo;

struct Keyword { const char* word; uint8_t level; };
constexpr Keyword Keywords[] = {{"gen", llGeneral}, {"err", llError}, {"wrn", llWarning},
                                {"flw", llFlow},    {"prm", llParams}, {"dat", llData}};

}  // namespace

void LoadLogSettings() {
    // Filled as a local and stored only at the end, so the ini is read without holding the lock
    // and no other thread sees a half-filled record.
    TLogFileInfo info;
    try {
        TMemIniFile ini(GetWindowsDir(true) + ProductIniName);
        info.Enabled = ini.ReadBool("Log", "Enabled", false);
        if (info.Enabled) {
            info.FileName = ini.ReadString("Log", "FileName", "");
            if (info.FileName.empty())
                info.FileName = GetTempDir() + "ana_" + FormatDateTime("dd_mm_yy_hh_nn_ss", Now()) + ".log";
            TStringList items;
            items.SetCommaText(ini.ReadString("Log", "LogMsgs", "gen,err,wrn,flw,prm,dat"));
            for (const std::string& item : items) {
                const std::string word = LowerCase(item);
                // "err" has level 1 and sets bit 1 (value 2); a word not in the table sets
                // nothing.
                for (const Keyword& k : Keywords)
                    if (word == k.word) info.Levels = static_cast<TLogLevels>(info.Levels | (1u << k.level));
            }
        }
    } catch (const std::exception&) {
        // An unreadable product ini leaves the log off.
        info = TLogFileInfo();
    }
    std::lock_guard lock(logMutex);
    logInfo = info;
}

TLogFileInfo LogFileInfo() {
    std::lock_guard lock(logMutex);
    return logInfo;
}

void WriteLogLine(const std::string& text, uint8_t level) {
    std::lock_guard lock(logMutex);
    // The test for a level above 7 comes before the shift, keeping the shift count in range.
    if (!logInfo.Enabled || logInfo.FileName.empty() || level > 7 || !(logInfo.Levels & (1u << level))) return;
    // Binary append mode keeps the CR LF as written.
    std::FILE* f = std::fopen(logInfo.FileName.c_str(), "ab");
    if (!f) return;
    const std::string line = text + "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
    std::fclose(f);
}

}  // namespace sba
