#pragma once
// TSba_DbLoader6: the loader of the older result-file generation. It reads the run's raw files
// through the token reader, writes the rows into the tables' text files and transfers the files
// into the session database, locally or onto a remote server. The current generation's loader
// inherits its frame (result file, configuration, cancel, copy of the text files).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ImportErrorLog.h"
#include "PendingInsertObject.h"
#include "SbaAggDecision.h"
#include "SbaAggregation.h"
#include "SBTypes.h"
#include "SbaDbLoader.h"
#include "SbaDataPoints.h"
#include "SbaDimentionDataHolder.h"
#include "SbaFileString.h"
#include "SbaImportLoader.h"
#include "SbaMonBDataCollector.h"
#include "SbaPointGranularity.h"
#include "SbaSDConfig.h"
#include "SbaVuserInfo.h"
#include "StringList.h"

namespace sba {

class TCopyFilesThread;
class TSba_LogFile;
class TSba_RCDimensionData;
class TSba_Event;
class TSba_DataPointMap;
class TCustomIniFile;

constexpr int32_t MachineBiasMarker = 640000;
// 31 December 1993, 22:00:00 UTC: earlier start or stop times are not those of a real run.
constexpr int32_t EarliestRunTime = 757375200;
constexpr const char* ControllerEventFileName = "_t_rep.eve";

class TSba_DbLoader6 : public TSba_DbLoader, public TSba_ImportLoader {
public:
    TSba_DbLoader6(TSba_DatabaseDataModule* database, TSba_DirsCollection* directories);
    ~TSba_DbLoader6() override;

    // ---- The three operations of the generation
    virtual void ReadControllerEvents(const std::string& eventFile);
    void Load(const std::string& resultFile) override;
    void FlushSecondaryTables() override;

    void LoadSummaryData(const std::string& resultFile) override;
    // Removes the rows of a result; with ResultId >= 0 those of that id, else those of the result
    // whose name (the file name of ResultFile) is found; nothing when it is not found. The work
    // folder "RunTimeSettings" + id is emptied and its key dropped too unless KeepWorkFolder.
    void DeleteResult(const std::string& resultFile, int32_t resultId = -1, bool keepWorkFolder = false);
    bool CheckCancel(int32_t level, TCopyFilesThread* copyThread);
    int32_t QueueTextFilesForCopy(TCopyFilesThread& copier) override;
    void CloseFactTables() override;
    void ReleaseLoadState();
    TSba_VuserInfo* FindVuser(const std::string& groupName, int32_t vuserId) const;
    // The index of a vuser, -1 when none. The controller file's reader cuts a group name longer
    // than a token text (EveTextCapacity, never inside a character); a name from another file is
    // cut the same way, so that the vuser's records keep their rows.
    int32_t VuserIndexOf(const std::string& groupName, int32_t vuserId) const;

    // ---- Result file and configuration
    void ReadResultFile();
    void ReadDataConfig(bool summaryOnly);
    int32_t GetAutoAggGranularity();
    bool NeedsAutoWebGranularity();
    void SetAutoWebGranularity();
    double ReadRunInfo();
    void ReadHostLocations();
    void CopyRunTimeSettings();
    void AddAggregatedDataRow(TSba_DbSecondaryTable& table);
    // The summary-data configuration, read on first use; it lives as long as the loader.
    TSba_SDConfigData& GetSDConfig();
    // The "VuserID" notification of the users of this result, merged with the session's.
    void WriteVuserIdNotification();

    // ---- Summary data (the result's "sum_data" folder)
    // The folder with a trailing separator.
    std::string SummaryDataFolder() const { return FResultDir + "/sum_data/"; }
    // The measurement names of one graph section of "sum_dat.ini".
    void ReadGraphMeasurementNames(const TCustomIniFile& summaryIni, const std::string& section);
    // The fact rows of one graph from its token file.
    void ReadSummaryDataGraph(const std::string& graphType, const std::string& section);
    // The rounded sum of the values (slot 2) of a graph's token file.
    int32_t SumSummaryDataFile(const std::string& section);
    // The graphs of the summary-data monitors.
    void ReadMonitorsSummaryData();

    // ---- Per-user event files (transactions and data points)
    void ReadVuserEventFile(const std::string& fileName, TSba_VuserInfo& vuser);
    // One data point record at time t (from the scenario start, cut to milliseconds); false only
    // when a web value went into an unfinished interval and no row was written.
    bool VuserDataPoint(const TSba_Event& record, TSba_VuserInfo& vuser, double t);
    void FlushWebIntervals(TSba_VuserInfo& vuser);
    // The user's event file, or "" (with an error-log line) when its group is not one plain path
    // component or its id is negative.
    std::string VuserEventFileName(const TSba_VuserInfo& vuser);

    // ---- Monitor files and the definitions' descriptions
    void ReadMonitorFiles();
    // One monitor record; false when it lies after the scenario end.
    bool MonitorDataPoint(const TSba_Event& record);
    bool MonitorDataPointWithBreakdown(const TSba_Event& record);
    void WriteDescriptions();
    void ShortenLongEventNames();
    void WriteNetworkEventMap();

    // ---- The import error log
    void WriteErrorLog(const std::string& text) { ErrorLog.WriteErrorLog(text); }
    // A side file of the result folder that stands there but could not be read (a FIFO, a device,
    // a folder, past the size cap) counts as damaged: it reads as empty and the error log names it.
    // True when the file was read or is missing.
    bool SideFileRead(const TCustomIniFile& ini);
    // True when nothing at all stands at the path (a folder, a FIFO or a link counts as there).
    static bool SideFileMissing(const std::string& path);
    // The warning for the texts of a file that were cut to the token capacity, when there were any.
    void ReportCutTexts(const std::string& fileName, int count);
    // The warning for the records of a file refused for a NUL byte in a text, when there were any,
    // and the line about the file: the result lacks them.
    void ReportNulTexts(const std::string& fileName, const TSba_NulTextRecords& records);
    // A record refused for a time or value that is no measurement (NoMeasurement), after its
    // numbered warning.
    void CountUnmeasuredRecord() { ++FUnmeasuredRecords; }
    // The line about the file just read when records of it were refused for a time or value that
    // is no measurement; the count starts again.
    void ReportUnmeasuredRecords(const std::string& fileName);

    // ---- What the import run asks of a loader
    int32_t Status() const override { return FStatus; }
    void SetStatus(int32_t status) override;
    bool Fatal() const override { return TSba_DbLoader::Fatal; }
    bool AggregatesDuringImport() const override { return FAggregate; }
    void SetWebGranularities(int32_t hitsGranularity, int32_t throughputGranularity) override;
    LoadInfoRec Outcome() const override;
    void SetRangeHolder(TSba_RCDimensionData* holder) override { FValueRanges = holder; }
    void LogError(const std::string& line) override { WriteErrorLog(line); }
    void LogFileProblem(const std::string& line) override { ErrorLog.WriteFileProblem(line); }
    // "File :<name>: <problem>." for a raw file with a problem, once per file and problem.
    void ReportFileProblem(const std::string& fileName, const std::string& problem);
    // After the reads of a token file stopped (not by a cancel): the warning for its records refused
    // for a NUL byte, and a line when it did not end whole.
    void ReportFileEnd(const TSba_LogFile& file);
    // A line for each definition file of the data-point map that was read only up to a damage.
    void ReportDamagedDefinitions();
    // Reads an ini-like text file of the run up to its first damage, which gets its line; a file
    // that stands there but cannot be read is told as SideFileRead does and reads as empty. True
    // when the file was read (whole or not) or is missing.
    bool ReadRawIniFile(TMemIniFile& ini, const std::string& path);
    // Whether a data point that no set knows is held back: with a definition file damaged it may be
    // one whose definition the damage took, and a row of it would be made up. The first of a name
    // gets a line.
    bool HoldsBackUndefinedPoint(const std::string& name);
    std::string CloseErrorLog() override;
    void FinishEventFile(bool) override {}
    void ReportRefusedRecords(const std::string& file) override { ReportUnmeasuredRecords(file); }
    void LoadSiebelSql() override {}
    void LoadOracleSql() override {}
    void WriteSarmRows() override {}
    int32_t FactTableCount() const override { return static_cast<int32_t>(TransferOrder().size()); }
    std::string FactTableName(int32_t index) const override;
    int64_t FactTableRows(int32_t index) const override;
    void ImportFactTable(int32_t index) override;
    void ImportFactTableFrom(int32_t index, const std::string& fileName) override;
    void FinishFactTableImport(int32_t index) override;
    void StopFactTableImport(int32_t index) override;
    void CloseFactTableFiles() override;
    bool PendingInsertsBusy() override;
    int32_t PendingCopyIndex() override;
    bool PendingInsertReady(const TCopyFilesThread& copier) override;
    void StartNextPendingInsert() override;
    void StopPendingInserts() override;

    // The fact tables in the order of their transfer.
    static const std::vector<std::string>& TransferOrder();

    // ---- State (the names of the loader's fields)
    std::vector<std::unique_ptr<TSba_VuserInfo>> FVusers;
    std::string FResultDir;  // without a trailing separator
    std::string FResultFile;
    int32_t FEventCounter = 0;
    int32_t FResultId = -1;
    bool FResultRowWritten = false;  // the run's Result row is written: FResultId names it
    // The work files and folders this load created, in the order made (LoadInfoRec::WorkFilesMade).
    std::vector<std::string> FWorkFilesMade;
    // The work folder keys this load added to the session's list (LoadInfoRec::WorkDirKeysMade).
    std::vector<std::string> FWorkDirKeysMade;
    std::unique_ptr<TSba_LogFile> FLogFile;
    int32_t FTimeZone = MachineBiasMarker;
    int32_t FScenarioStart = 0;
    int32_t FElapsedStart = 0;
    int32_t FScenarioEnd = 0;
    int32_t FDuration = -1;
    int32_t FLastVuserTime = 0;
    // How long after the scenario end a record may lie: a vuser that the stop reached finishes
    // what it does. Later times, which no run holds, are refused with the record's warning.
    static constexpr double LateRecordAllowance = 86400.0;
    // Whether a time relative to the scenario start lies after the run: more than the allowance
    // after the scenario end (once the duration is known), or not a finite number.
    bool AfterTheRun(double relative) const {
        return !(relative <= (FDuration >= 0 ? FDuration + LateRecordAllowance : relative));
    }
    double FTimeDiff = 0.0;
    TSba_ScenarioSummaryInfo FScenarioSummary;
    TSba_RCDimensionData* FValueRanges = nullptr;
    TSba_VuserInfoAccess FVuserIndex;
    // The "Hits" web measurement's Event_map id of the current generation; -1 until first used.
    int32_t FHitsEventId = -1;
    std::unique_ptr<TSba_PointGranularityMap> FPointGranularities;
    // Monitor breakdowns (EJB, COM, .NET); nil unless some monitor measurement has a breakdown kind.
    std::unique_ptr<TMonBDataCollector> FJ2eeCollector, FComCollector, FDotNetCollector;
    // The Event_map id and the interval point of each web measurement, by display name ("Hits",
    // "Throughput", ...): fixed by the first record of that name for the rest of the load.
    struct TWebPointCache {
        int32_t EventId = -1;
        TSba_PointGranularity* Point = nullptr;
    };
    std::map<std::string, TWebPointCache> FWebPoints;
    int32_t FStatus = 0;
    // Measurement names by id, shared by the graphs of one summary-data load.
    std::map<int32_t, std::string> FMeasurementNames;
    std::unique_ptr<TSba_DataPointMap> FDataPointMap;
    std::unique_ptr<TSba_SDConfigData> FSDConfig;
    std::unique_ptr<TPendingInsertObject> FPendingInserts;
    TStringList FUnknownMonitors;
    bool FAggregate = false;
    std::unique_ptr<TMainAggObject> FAggObject;
    // The aggregator's table indexes of Event_meter, DataPoint_meter, WebEvent_meter, Monitor_meter.
    int32_t FEventAgg = -1, FDataPointAgg = -1, FWebAgg = -1, FMonitorAgg = -1;
    bool FFilterEdge = false;
    int32_t FFilterStart = 0;
    int32_t FFilterEnd = 0;
    bool FAggTransactions = false, FAggDataPoints = false, FAggWeb = false, FAggMonitors = false, FAggErrors = false;
    TAggDecision FAggDecision;  // [Data Config] NoAggOnFailedVu
    std::string FIgnoredFields;
    int32_t FAggGranularity = -1;
    int32_t FAutoAggGranularity = -1;
    std::unique_ptr<TStringList> FHostLocations;
    std::unordered_map<std::string, int32_t> FHostToLocation;
    bool FHostLocationsLoaded = false;
    TSba_DimentionDataHolder FBreakdownRanges;
    int32_t FDaylightBias = 0;
    std::array<GranularityConfigRec, 3> FWebGranularities;
    TSba_ImportErrorLog ErrorLog;
    // The raw files a problem line was written for: one line per file.
    std::set<std::string> FProblemFiles;
    int64_t FUnmeasuredRecords = 0;
    // A definition file that data points reach was damaged; the undefined points held back so far.
    bool FDefinitionsDamaged = false;
    std::set<std::string> FHeldBackPoints;

protected:
    TSba_DbSecondaryTable* Secondary(const std::string& name) const;
    TSba_DbFactTable* Fact(const std::string& name) const;
    // The id of a secondary table's row with column 1 (and column 2 when given) set.
    int32_t RowId(const std::string& table, const std::string& column1);
    int32_t NextEventInstance() { return FEventCounter++; }
    // The location of a host from "HostLocation.txt", or "N/A".
    std::string HostLocation(const std::string& host) const;
    // The session work folder of key "RunTimeSettings" + id (by default of that name), listed in the
    // session's work folders and created when missing; what it adds goes to FWorkFilesMade and
    // FWorkDirKeysMade. "" without a session.
    std::string RunTimeSettingsFolder(int32_t resultId);
    // Empties that folder and drops its key.
    void RemoveRunTimeSettingsFolder(int32_t resultId);

    void WriteVuserEventRow(const TSba_VuserInfo& user, int32_t time, int32_t state, int32_t status, int32_t inOut);
    // The four aggregate columns from firstColumn of a row of one sample: maximum, minimum, sum of
    // squares and count.
    static void SetSingleSample(TSba_DbFactTable& table, int firstColumn, double value);
    // Fills a new Vuser from its load event (its group, id and script rows when withIds) and indexes it;
    // nullptr when the index refuses the id (damaged file).
    TSba_VuserInfo* AddLoadedVuser(std::unique_ptr<TSba_VuserInfo> info, const TSba_Event& event, bool withIds);
    // False, with FStatus 2, after a fatal error or when the result file is missing.
    bool CanLoad(const std::string& resultFile);
    // A fresh log file reader and the result file with its folder.
    void StartResult(const std::string& resultFile);
    // The result file, the run information, the controller events, the run-time settings, the data
    // point map and the descriptions; false when the load stops there (fatal error or cancel).
    bool ReadRun();
    void CloseTable(const std::string& name, bool deleteFile);
    // Bulk-loads a fact table's text file. A file that lost rows raises Exception (FileFailureText)
    // after every fact table's text file is deleted: none is loaded, and their room is given back.
    void ImportTextFileOf(TSba_DbTable& table);

    // Whether a row of a kind whose switch is Flag goes to the aggregator for that user.
    bool AggregateFor(bool flag, const TSba_VuserInfo& vuser) const;
    int32_t EventMapId(const std::string& type, const std::string& name, int32_t describeId);
    void UpdateValueRange(const std::string& name, int32_t id, double value);

private:
    // Hands the fact table's row to the aggregator (table index) or writes it as one sample with the
    // aggregate columns from the value column.
    void WriteMeasurementRow(TSba_DbFactTable& table, bool aggregate, int32_t aggIndex, int firstAggColumn,
                             double value);
    // A record before the scenario start, after the run (AfterTheRun) or with a value that is not
    // a finite number: its warning.
    void RefuseVuserRecord(const TSba_Event& record, const TSba_VuserInfo& vuser);
    void WriteTransactionRow(const TSba_Event& record, const TSba_VuserInfo& vuser, double t);
    void FillUserRow(TSba_DbFactTable& table, int32_t eventId, double t, double value, const TSba_VuserInfo& vuser);
    bool WebDataPoint(const TSba_Event& record, TSba_GeneralDataPoint& set, TSba_VuserInfo& vuser);
    // Checks common to both monitor functions; 0 go on, 1 answer true, 2 answer false.
    int CheckMonitorRecord(const TSba_Event& record, double& t, double& value);
    int32_t MonitorHostId();
    void WritePlainMonitorRow(double t, double value, int32_t hostId);

    void OnFileFull(TSba_DbTable* table);
    void HandleVuserLoad(const TSba_Event& event);
    void HandleVuserState(const TSba_Event& event, int32_t state);
    void ChangeState(TSba_VuserInfo& user, int32_t state, int32_t status, int32_t time);
    void WriteScenarioRow(bool end, int32_t time);
    void WriteRendezvousRow(const TSba_Event& event);
    bool TransferLocal();
    // Copies the text files to the server and imports them; tableProgress(j, count) is the progress
    // after fact table j (-1: none).
    bool TransferRemote(const std::function<int32_t(size_t, size_t)>& tableProgress);
    bool TransferSummaryLocal();
    // The token file of a graph section; "" (logged) when the section is no plain file name.
    std::string SummaryGraphFile(const std::string& section);
};

// Makes TSba_DbLoader6 the loader of the older generation (on top of the factory installed before,
// which keeps the other generations) and the remover of a result's rows.
void InstallDbLoader6();

}  // namespace sba
