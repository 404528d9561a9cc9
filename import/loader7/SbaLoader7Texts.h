#pragma once
// Self-contained pieces of the current-generation loader's reader callbacks: reader texts (nil as
// empty), network path names, error names and texts, the SQL breakdown information tags, the
// breakdown settings of the product ini file and the user-defined points with a granularity.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sba {

// A text argument from the reader, copied; nil is the empty text.
std::string ReaderText(const char* text);

// " (" + A + "->" + B + ")   ", an empty side as "N/A"; empty when both are empty.
std::string FormatHopPair(const std::string& a, const std::string& b);

// Error texts: every tab becomes a blank, every ":" is removed.
std::string CleanErrorMessage(const std::string& message);
// "Error " + id, or "Error (unidentified)" for id 0.
std::string ErrorEventName(int32_t messageId);

struct TSba_BreakdownSettings {
    // WPB
    int SURLSize = 25;
    int InstURLLen = 8;
    bool LURL = true;
    bool CollectWPB = true;
    // SiebelDBSQL
    bool SiebelEnable = true;
    bool SiebelUseAppsSettings = false;
    int SiebelFilesTRange = 0;
    bool SiebelRepErr = false;
    // OraDbBd
    bool OracleEnabled = true;
    bool OracleRepErr = false;
    double OracleTimScaleOverride = -1.0;
    std::string OracleSetTraceSqlPart = "alter session set sql_trace=true";
    std::string OracleSetUnlimitedSqlPart = "alter session set max_dump_file_size=unlimited";
    std::string OracleSyncPointSqlPart1 = "select 'syncpoint";
    std::string OracleSyncPointSqlPart2 = "from sys.dual";
    // SarmBd
    bool SarmEnabled = true;
    bool SarmRepErr = false;
};

// Every key of the breakdown settings from the product ini file in the Windows folder; a missing
// file or key keeps its default.
TSba_BreakdownSettings ReadBreakdownSettings();
TSba_BreakdownSettings ReadBreakdownSettings(const std::string& iniPath);

// The value of the "VuserID" notification: the first result of a session writes its ranges; a
// later one merges them with the stored value, or writes "Dummy1" when none is stored; ",Dummy2"
// follows in every case.
std::string VuserIdNotificationValue(const std::string& ranges, int32_t resultId,
                                     const std::optional<std::string>& stored);

// What a SQL breakdown information text carries.
struct TSba_SqlBreakdownInfo {
    enum TKind { None, Siebel, Oracle } Kind = None;
    std::string SiebelSession;                   // Siebel: the text from its 8th character on
    std::optional<std::string> OracleFileInd;    // Oracle: "file_ind"
    std::optional<std::string> OraclePadding;    // Oracle: "wasted_time_padding"
};
// "SSQLBD" texts (Siebel enabled) come first, then "ora_bd" texts (Oracle enabled) with their
// comma-separated Name=Value pairs; a text of 7 characters or fewer carries nothing.
TSba_SqlBreakdownInfo ParseSqlBreakdownInfo(const std::string& text, const TSba_BreakdownSettings& settings);

// The labels of "UserDefinedDP.ini" in the folder whose granularity mode is not 0, in file order.
std::vector<std::string> GetGranularityDataPoints(const std::string& dataFolder);

}  // namespace sba
