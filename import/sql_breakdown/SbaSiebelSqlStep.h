#pragma once
// TSba_SiebelSqlStep: the Siebel SQL breakdown of a load. The object-manager logs of the result's
// Siebel servers are read with the Siebel log reader; each statement is tied to the transaction
// instance of its virtual user that contains it and becomes an SQLBD_meter row with an Elements_map
// row and a tree node under the transaction; every transaction instance that ran SQL gets one
// "STransaction" Event_meter row.
#include <cstdint>
#include <string>
#include <vector>

#include "SbaLoader7Texts.h"
#include "SqlBreakdownHost.h"

namespace sba {

class TSba_SiebleLogFile;

// One server folder of "sbl_bd" with the settings that apply to it.
struct TSiebelAppSrvInfo {
    std::string FolderPath;  // with a trailing separator
    std::string FolderName;
    bool Configured = false;
    bool UseTimeZone = true;
    bool TimeDiffSet = false;
    int32_t TimeDiff = 0;
    // Seconds added to the server's clock.
    int32_t TimeShift(int32_t timeZone, int32_t daylightBias) const {
        return (UseTimeZone ? timeZone + daylightBias : 0) + (TimeDiffSet ? TimeDiff : 0);
    }
};

// What the tail of a log names; empty texts when it names nothing.
struct TSiebelLogTail {
    std::string SessionId;
    std::string IpAddress;
};
TSiebelLogTail ParseSiebelLogTail(const std::string& tail);
// "*objmgr_*.log" without regard to case.
bool IsSiebelLogName(const std::string& name);

class TSba_SiebelSqlStep {
public:
    // ProductIni: the product ini file with section SiebelDBSQL; LibraryPath: the reader library
    // (empty: beside the host executable).
    TSba_SiebelSqlStep(ISqlBreakdownHost& host, const TSba_BreakdownSettings& settings, std::string productIni,
                       std::string libraryPath = std::string());

    void Run();

    // The server entries: every subfolder of "sbl_bd", with the servers named in the settings.
    void LoadSiebelServerSettings();
    std::vector<TSiebelAppSrvInfo> Servers;

private:
    struct TLogFile {
        std::string Path;
        const TSiebelAppSrvInfo* Server;
    };
    // The logs whose modification time lies in the result's time range; the others in OutOfRange.
    std::vector<TLogFile> FindLogFiles(std::vector<TLogFile>& outOfRange);
    // A log outside the time range that holds a session of this result which no log in the range
    // holds: its statements would be lost without a word (a copy that did not keep the times).
    void ReportSessionsOutOfRange(const std::vector<TLogFile>& taken, const std::vector<TLogFile>& outOfRange);
    // False when the user cancelled.
    bool ReadLog(TSba_SiebleLogFile& reader, const TLogFile& file, TSqlTransactionNames& names);
    void Report(const std::string& text);

    ISqlBreakdownHost& host_;
    TSba_BreakdownSettings settings_;
    std::string productIni_;
    std::string libraryPath_;
};

}  // namespace sba
