#pragma once
// TOracleDbBdLoader: reads Oracle trace files through libOraTraceReader for the Oracle SQL
// breakdown. It delivers every statement of a virtual user's session with its times and moves the
// statements from the trace's clock onto the result's clock by the sync points of the session:
// between two sync points the clock difference (the warp) is interpolated, after the last one it is
// extrapolated.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DynLib.h"
#include "SqlLogReaderAbi.h"

namespace sba {

class TSba_VuserInfo;

struct TOracleDbBdCfgRec {
    bool Enabled = true;
    bool RepErr = false;
    double TimScaleOverride = -1.0;
    std::string SetTraceSqlPart = "alter session set sql_trace=true";
    std::string SetUnlimitedSqlPart = "alter session set max_dump_file_size=unlimited";
    std::string SyncPointSqlPart1 = "select 'syncpoint";
    std::string SyncPointSqlPart2 = "from sys.dual";
};

// The result that marks a sync statement.
constexpr int32_t OraSyncStatement = -100;

struct TOraDbBdSqlRec {
    int32_t Result = 0;
    std::string SqlText;  // emptied once the statement is kept
    int32_t SqlId = 0;
    double RelTime = 0.0;  // moved to the middle of the execution
    double AbsTime = 0.0;
    double FirstTime = 0.0;
    double SecondTime = 0.0;
    double ThirdTime = 0.0;
    double OtherTime = 0.0;
    double Elapsed = 0.0;
};

class TOraDbBdSql {
public:
    explicit TOraDbBdSql(const TOraDbBdSqlRec& rec) : Rec(rec) {}
    void AddWarp(double delta) { Rec.AbsTime += delta; }
    TOraDbBdSqlRec Rec;
};
using TOraDbBdSqlList = std::vector<std::unique_ptr<TOraDbBdSql>>;

// What the loader needs of its owner.
class IOracleDbBdOwner {
public:
    virtual ~IOracleDbBdOwner() = default;
    // The Extend_Elements id of a statement text.
    virtual int32_t AddExtendElement(const std::string& text) = 0;
    // Writes the statements for the current virtual user.
    virtual void WriteOracleStatements(const TOraDbBdSqlList& statements) = 0;
};

struct TOraSyncPoint {
    int32_t Number = 0;
    double RelTime = 0.0;
    double Warp = 0.0;  // result time minus trace time
    double Duration = 0.0;
    bool Present = false;
};

class TOracleDbBdLoader {
public:
    static constexpr const char* LibraryName = "libOraTraceReader.so";

    TOracleDbBdLoader() = default;
    ~TOracleDbBdLoader();
    TOracleDbBdLoader(const TOracleDbBdLoader&) = delete;
    TOracleDbBdLoader& operator=(const TOracleDbBdLoader&) = delete;

    // Loads the library beside the host executable (or at LibraryPath) and creates its reader; a
    // missing library or entry point shows one error box (silent while messages are hidden) and
    // leaves Initialized false.
    void Init(IOracleDbBdOwner* owner);
    void Init(IOracleDbBdOwner* owner, const std::string& libraryPath);
    bool OpenLog(const std::string& fileName, int32_t sessionCount);
    void SetVuser(TSba_VuserInfo* vuser);
    bool SetTimeSync();
    // One item of the trace; Rec.Result tells what it was. Never raises.
    void ReadNextSQL(TOraDbBdSqlRec& rec);

    IOracleDbBdOwner* Owner = nullptr;
    bool Initialized = false;
    TOracleDbBdCfgRec Settings;
    TSba_VuserInfo* Vuser = nullptr;
    double TimeBase = 0.0;
    double SessionStart = 0.0;
    TOraSyncPoint OldestSync, PreviousSync, LatestSync;
    int32_t SyncCount = 0;
    TOraDbBdSqlList Pending;
    bool AwaitingMarkers = true;
    double WastedTimePadding = 0.0;
    bool Collecting = true;

private:
    void Unload();
    void Reset();
    void ReadStatement(TOraDbBdSqlRec& rec);
    void AddPending(TOraDbBdSqlRec& rec);
    void ComputeWarps();
    void Flush();
    void FreePending() { Pending.clear(); }
    double IntervalMidpoint(const char* name) const;

    TDynLib library_;
    TOraCreateLogReader createLogReader_ = nullptr;
    TOraFreeLogReader freeLogReader_ = nullptr;
    TOraOpenLog openLog_ = nullptr;
    TOraSetInitTimeDiff setInitTimeDiff_ = nullptr;
    TOraSetTimScale setTimScale_ = nullptr;
    TOraGetSQLData getSQLData_ = nullptr;
    // Zero-filled; the last byte is set to 0 after every call.
    std::vector<char> sqlBuffer_ = std::vector<char>(8193, '\0');
};

// The longest run of hexadecimal digits (0-9, a-f) at the start of Text after blanks, as a number;
// false for an empty run or one beyond 64 bits.
bool ReadSyncKey(const std::string& text, int64_t& key);

}  // namespace sba
