/*
 * Turns reader texts, error messages and ini settings into the forms the loader stores or acts on.
 * The functions are free-standing and share no state; what they need comes in as arguments or from
 * an ini file. The two breakdown functions work as a pair: ReadBreakdownSettings yields the
 * switches, and ParseSqlBreakdownInfo uses them to decide whether a tagged text counts as Siebel
 * or Oracle data. Missing keys and malformed texts lead to default values, not to errors.
 */
#include "SbaLoader7Texts.h"

#include <algorithm>

#include "FileUtils.h"
#include "IdRanges.h"
#include "IniFiles.h"
#include "SbaDataPoints.h"
#include "SettingsLog.h"
#include "StringList.h"

namespace sba {

std::string ReaderText(const char* text) { return text ? std::string(text) : std::string(); }

// A missing side shows as N/A, and with both missing there is no text at all: "web1" and "" give "
// (web1->N/A)" followed by three spaces.
std::string FormatHopPair(const std::string& a, const std::string& b) {
    if (a.empty() && b.empty()) return {};
    return " (" + (a.empty() ? std::string("N/A") : a) + "->" + (b.empty() ? std::string("N/A") : b) + ")   ";
}

// Colons are dropped and tabs become spaces, so "a:", a tab and "b" come out as "a b".
std::string CleanErrorMessage(const std::string& message) {
    std::string out;
    out.reserve(message.size());
    for (char c : message) {
        if (c == ':') continue;
        out += c == '\t' ? ' ' : c;
    }
    return out;
}

std::string ErrorEventName(int32_t messageId) {
    return messageId == 0 ? std::string("Error (unidentified)") : "Error " + std::to_string(messageId);
}

// For result 0 the ranges stand as given. For another result they are merged with the stored ones,
// and without stored ranges "Dummy1" takes their place.
std::string VuserIdNotificationValue(const std::string& ranges, int32_t resultId,
                                     const std::optional<std::string>& stored) {
    if (resultId == 0) return ranges + ",Dummy2";
    return (stored ? MergeIdRanges(ranges, *stored) : std::string("Dummy1")) + ",Dummy2";
}

TSba_BreakdownSettings ReadBreakdownSettings() {
    return ReadBreakdownSettings(GetWindowsDir(true) + ProductIniName);
}

TSba_BreakdownSettings ReadBreakdownSettings(const std::string& iniPath) {
    const TMemIniFile ini(iniPath);
    TSba_BreakdownSettings s;
    // Each read passes the field's current value as the default, so a missing key keeps what the
    // struct was initialized with.
    s.SURLSize = ini.ReadInteger("WPB", "SURLSize", s.SURLSize);
    s.InstURLLen = ini.ReadInteger("WPB", "InstURLLen", s.InstURLLen);
    s.LURL = ini.ReadBool("WPB", "LURL", s.LURL);
    s.CollectWPB = ini.ReadBool("WPB", "CollectWPB", s.CollectWPB);
    s.SiebelEnable = ini.ReadBool("SiebelDBSQL", "SEnable", s.SiebelEnable);
    s.SiebelUseAppsSettings = ini.ReadBool("SiebelDBSQL", "UseAppsSettings", s.SiebelUseAppsSettings);
    s.SiebelFilesTRange = ini.ReadInteger("SiebelDBSQL", "FilesTRange", s.SiebelFilesTRange);
    s.SiebelRepErr = ini.ReadBool("SiebelDBSQL", "RepErr", s.SiebelRepErr);
    s.OracleEnabled = ini.ReadBool("OraDbBd", "Enabled", s.OracleEnabled);
    s.OracleRepErr = ini.ReadBool("OraDbBd", "RepErr", s.OracleRepErr);
    s.OracleTimScaleOverride = ini.ReadFloat("OraDbBd", "TimScaleOverride", s.OracleTimScaleOverride);
    s.OracleSetTraceSqlPart = ini.ReadString("OraDbBd", "SetTraceSqlPart", s.OracleSetTraceSqlPart);
    s.OracleSetUnlimitedSqlPart = ini.ReadString("OraDbBd", "SetUnlimitedSqlPart", s.OracleSetUnlimitedSqlPart);
    s.OracleSyncPointSqlPart1 = ini.ReadString("OraDbBd", "SyncPointSqlPart1", s.OracleSyncPointSqlPart1);
    s.OracleSyncPointSqlPart2 = ini.ReadString("OraDbBd", "SyncPointSqlPart2", s.OracleSyncPointSqlPart2);
    s.SarmEnabled = ini.ReadBool("SarmBd", "Enabled", s.SarmEnabled);
    s.SarmRepErr = ini.ReadBool("SarmBd", "RepErr", s.SarmRepErr);
    return s;
}

// Expects a six-character tag, one separator that isn't checked, and the data from index 7 on.
// Shorter texts, unknown tags and tags whose breakdown is switched off return the untouched info.
TSba_SqlBreakdownInfo ParseSqlBreakdownInfo(const std::string& text, const TSba_BreakdownSettings& settings) {
    TSba_SqlBreakdownInfo info;
    if (text.size() <= 7) return info;
    const std::string rest = text.substr(7);
    if (settings.SiebelEnable && text.compare(0, 6, "SSQLBD") == 0) {
        info.Kind = TSba_SqlBreakdownInfo::Siebel;
        info.SiebelSession = rest;
        return info;
    }
    if (!settings.OracleEnabled || text.compare(0, 6, "ora_bd") != 0) return info;
    size_t start = 0;
    // The last pair ends at the end of the text, which puts start one past the size and stops the
    // loop. A trailing comma only adds an empty pair, which is skipped for lack of "=".
    while (start <= rest.size()) {
        size_t comma = rest.find(',', start);
        if (comma == std::string::npos) comma = rest.size();
        const std::string pair = rest.substr(start, comma - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
            // The first occurrence of a name wins. The split is at the first "=", so a value may
            // itself contain one.
            if (name == "file_ind" && !info.OracleFileInd) info.OracleFileInd = value;
            else if (name == "wasted_time_padding" && !info.OraclePadding) info.OraclePadding = value;
        }
        start = comma + 1;
    }
    // The file indicator decides the kind; padding alone is kept but doesn't make the text an
    // Oracle one.
    if (info.OracleFileInd) info.Kind = TSba_SqlBreakdownInfo::Oracle;
    return info;
}

std::vector<std::string> GetGranularityDataPoints(const std::string& dataFolder) {
    std::string folder = dataFolder;
    // An empty folder gets no slash, which would otherwise point the path at the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    const TMemIniFile ini(folder + UserDefinedDPFileName);
    const std::string section = "UserDefinedDataPoints";
    // A count beyond the keys the section holds names nothing more (and bounds a hostile count).
    TStringList keys;
    ini.ReadSection(section, keys);
    const int count = std::min(ini.ReadInteger(section, "NumOfDataPoints", 0), keys.Count());
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Mode 0, or no mode key, leaves the point out. The labels close up, so with points 0 and
        // 2 active, point 2 is at index 1 of the result.
        if (ini.ReadInteger(section, "GranulartyMode_" + n, 0) == 0) continue;
        labels.push_back(ini.ReadString(section, "DataPointLabel_" + n, ""));
    }
    return labels;
}

}  // namespace sba
