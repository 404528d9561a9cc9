#pragma once
// TSba_SiebleLogFile: reads Siebel object-manager logs through libsblogreader for the Siebel SQL
// breakdown. It delivers statement by statement the SQL text, its three times and its absolute time
// moved onto the session's clock, with the index of the virtual user's transaction instance that
// contains it.
#include <cstdint>
#include <string>
#include <vector>

#include "DynLib.h"
#include "SqlLogReaderAbi.h"

namespace sba {

class TVUserTransMap;

struct TSiebelSQLInfo {
    double TotalTime = 0.0;
    double SecondTime = 0.0;
    double FirstTime = 0.0;
    double ThirdTime = 0.0;
    // The containing transaction instance in the map, -1 for none, -2 outside the user's span.
    int32_t TransIndex = -1;
    double Time = 0.0;
    bool Valid = false;
    std::string SqlText;
};

class TSba_SiebleLogFile {
public:
    // The library beside the host executable.
    TSba_SiebleLogFile();
    // The library at an absolute path. A library that cannot be loaded, or lacks an entry point,
    // raises nothing: every log then counts as unreadable.
    explicit TSba_SiebleLogFile(const std::string& libraryPath);
    ~TSba_SiebleLogFile();
    TSba_SiebleLogFile(const TSba_SiebleLogFile&) = delete;
    TSba_SiebleLogFile& operator=(const TSba_SiebleLogFile&) = delete;

    static constexpr const char* LibraryName = "libsblogreader.so";

    bool Loaded() const { return bound_; }
    void Open(const std::string& fileName);
    // The text, or empty when the library knows none.
    void GetSessionID(std::string& text);
    void GetIPAddress(std::string& text);
    void SetVUserTransMap(TVUserTransMap* map) { TransMap = map; }
    void SetTimeShift(int32_t seconds) { TimeShift = seconds; }
    void SetTimeWindow(double sessionStart, double sessionEnd, double spanStart, double spanEnd);
    void ReadNext(TSiebelSQLInfo& info);

    // The log could not be opened; its reading stopped at a record cut short or damaged.
    bool OpenFailed = false;
    bool Damaged = false;
    bool AlignPending = false;
    TVUserTransMap* TransMap = nullptr;  // not owned
    double TimeShift = 0.0;
    double ShiftDelta = 0.0;
    std::string FileName;
    double SessionStart = -1.0;
    double SessionEnd = -1.0;
    double SpanStart = 0.0;
    double SpanEnd = 0.0;
    bool Eof = true;
    bool IgnoreVuserSpan = false;

private:
    void Bind(const std::string& libraryPath);
    int32_t ConvertTime(int32_t seconds, double& time);
    void InfoText(TSblGetSessionID fn, std::string& text);
    int32_t FindAt(double time) const;

    TDynLib library_;
    bool bound_ = false;
    TSblCreateLogReader createLogReader_ = nullptr;
    TSblFreeLogReader freeLogReader_ = nullptr;
    TSblGetFirstTimeStamp getFirstTimeStamp_ = nullptr;
    TSblGetLoginName getLoginName_ = nullptr;
    TSblGetSessionID getSessionID_ = nullptr;
    TSblGetIPAddress getIPAddress_ = nullptr;
    TSblGetSQLData getSQLData_ = nullptr;
    TSblSetTimeDiff setTimeDiff_ = nullptr;
    TSblOpenLog openLog_ = nullptr;
    // Zero-filled; the last byte is set to 0 after every call, so a library that writes no
    // terminator cannot make a read run past them.
    std::vector<char> infoBuffer_;
    std::vector<char> sqlBuffer_;
};

}  // namespace sba
