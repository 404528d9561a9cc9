#pragma once
// TSba_Result: one imported load-test run inside an analysis session: where its result file lies,
// its scenario times and time zone, its scenario summary, its global and time filters, its
// test-management ids and the outcome of its import. Made by importing a run (CreateAndImport) or
// from its section of the session file; most accessors forward to the owning result manager.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HandleRegistry.h"
#include "Persistent.h"
#include "SBTypes.h"
#include "StringList.h"

namespace sba {

class TCustomIniFile;
class TSba_DatabaseDataModule;
class TSba_FilterData;
class TSba_GlobalMetaDataInfo;
class TSba_MetadataInfo;
class TSba_RCDimensionData;
class TSba_ResultMgr;

// The session's time filter.
struct TSba_TimeFilter {
    bool FilterEdge = false;
    int32_t From = 0;
    int32_t To = 0;
};

class TSba_Result : public TPersistent {
public:
    // From the section of the session file.
    TSba_Result(TCustomIniFile& ini, const std::string& section, TSba_ResultMgr* owner);
    // Imports the run through the owner's data builder and waits for the import. A cancelled or
    // failed import is no exception here: ImportStatus tells. Exceptions of the import reach the
    // caller after the message "Analysis could not open result directory: " (an ESba_ResultError
    // without it).
    static std::unique_ptr<TSba_Result> CreateAndImport(const std::string& resultPath, TSba_ResultMgr* owner,
                                                        const std::string& sessionFile);
    ~TSba_Result() override;

    void SaveToIni(TCustomIniFile& ini, const std::string& section) const;
    // The result file exists and its [Scenario] Product holds "kavel" or "tuning" (any case).
    static bool IsKavelResultFile(const std::string& resultPath);
    // Deletes this result's rows by the id of its Result row (by its path for a result saved
    // without one; nothing for an import that wrote no row), and of the work folders, which
    // other sessions in the same folder may share, only the files and folders its import made and
    // the work folder keys it added (a result saved without that list leaves them all). Swallows
    // every exception.
    void RemoveFromDatabase();
    void ComputeDefaultGranularities();
    void ComputeTimeGranularity();
    void ComputeResponseTimeGranularity();
    // The largest of 1, 10, 30, 60, 120, 600, 3600 not above (High - Low) / 20; 1 below 1.
    static float ResponseTimeGranularityFor(double low, double high);

    // ---- The result itself
    void GetTimeRange(int32_t& from, int32_t& to) const;
    bool HasCWTestID() const { return CWTestID != -1; }
    // Scale 2 (seconds); Requested above 0 gives GranularityForDuration(Requested).
    void GetDefaultGranularity(int32_t& value, int32_t& scale, int32_t requested) const;
    int32_t GetStoredStartTime() const;
    int32_t GetStoredEndTime() const;
    int32_t GetWebGranularity(const std::string& measurementName) const;

    // ---- Forwarded to the owner
    TSba_DatabaseDataModule* GetDatabase() const;
    TSba_MetadataInfo* GetMetadataInfo() const;
    TSba_GlobalMetaDataInfo* GetGlobalMetaDataInfo() const;
    DataCollectionCfgRec GetDataConfig() const;
    std::string GetIgnoredUIFields() const;
    int32_t GetAggregationGranularity(const std::string& groupName) const;
    bool IsAggregatedGroup(const std::string& groupName) const;
    TSba_TimeFilter GetTimeFilter() const;
    const TStringList& GetSessionResultPaths() const;
    void GetSessionResultNames(TStringList& list) const;
    bool SessionHasSeveralResults() const;
    bool IsSummaryData() const;
    int32_t GetTimeFormat() const;
    std::string GetSessionDir() const;
    std::string GetSessionFile() const;
    void GetSessionTimeRange(int32_t& start, int32_t& end) const;
    bool HasEventType(const std::string& eventType) const;
    // "nn:ss" below 3601 seconds of session, else "hh:nn".
    std::string GetTimeAxisFormat(int32_t minEnd) const;

    TSba_ResultMgr* Owner() const { return owner_; }
    TSba_FilterData* GlobalFilter() const { return globalFilter_.get(); }
    // The value ranges of the import; the manager takes them after the first result's import.
    std::unique_ptr<TSba_RCDimensionData> TakeRangeHolder();
    TSba_RCDimensionData* RangeHolder() const { return rangeHolder_.get(); }

    // The number that names this result to automation clients while it lives.
    int32_t GetHandle() const { return handle_.Value(); }

    std::string ResultPath;
    std::string DbPath;
    float DefaultGranularity = 0;
    float ResponseTimeGranularity = 0;
    int32_t ScenarioTimeZone = 0;
    int32_t DaylightSavingSecsAddition = 0;
    int32_t ScenarioStartTime = 0;
    int32_t ElapsedStart = 0;
    int32_t ScenarioEndTime = 0;
    int32_t ElapsedEnd = 0;
    int32_t ImportStatus = 0;
    bool NotesCopied = false;
    int32_t WebGran = -1;
    bool ResInSD = false;
    TSba_ScenarioSummaryInfo ScenarioSummary;
    int32_t CWTestID = -1;
    int32_t CWRunID = -1;
    std::string ResultCWPath;
    std::string ImportErrorText;
    std::string ImportFailureReason;  // LoadInfoRec::FailureReason
    // The work files and folders this result's import made (LoadInfoRec::WorkFilesMade).
    std::vector<std::string> ImportWorkFiles;
    // The work folder keys this result's import added (LoadInfoRec::WorkDirKeysMade).
    std::vector<std::string> ImportWorkDirKeys;
    // The lines the import error log got about damaged or unreadable raw files, and the first of
    // them (LoadInfoRec::FileProblems): above 0, the result is incomplete.
    int32_t ImportFileProblems = 0;
    std::vector<std::string> ImportFileProblemLines;
    bool IsKavelResult = false;
    bool FilterEdge = false;
    int32_t FSartTime = 0;
    int32_t FEndTime = 0;
    // The id of the result's Result row (-1 none); a result read from a section without one is
    // removed by its path.
    int32_t ResultID = -1;
    bool RemoveByPath = false;

private:
    explicit TSba_Result(TSba_ResultMgr* owner);

    TSba_ResultMgr* owner_;
    TObjectHandle handle_{THandleKind::Result, this};
    std::unique_ptr<TSba_FilterData> globalFilter_;
    std::unique_ptr<TSba_RCDimensionData> rangeHolder_;
};

}  // namespace sba
