#pragma once
// TSba_ImportLoader: what the loader manager and the import thread ask of a loader of either result
// generation. The loaders register a factory by generation (SetImportLoaderFactory); the reader
// callbacks reach the current-generation loader through the current-loader reference
// (SbaLoaderCallbacks.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "EveReaderAbi.h"
#include "SBTypes.h"

namespace sba {

class TCopyFilesThread;
class TSba_DatabaseDataModule;
class TSba_DirsCollection;
class TSba_RCDimensionData;

class TSba_ImportLoader {
public:
    virtual ~TSba_ImportLoader() = default;

    // ---- State of the import
    virtual int32_t Status() const = 0;  // 0 imported, 1 cancelled, 2 failed
    virtual void SetStatus(int32_t status) = 0;
    virtual bool Fatal() const = 0;
    // Rows are aggregated during the import.
    virtual bool AggregatesDuringImport() const = 0;
    // The new result's range holder, filled during the load (not owned).
    virtual void SetRangeHolder(TSba_RCDimensionData* rangeHolder) = 0;
    // Web granularities chosen by the session (only when they are not fixed).
    virtual void SetWebGranularities(int32_t hitsGranularity, int32_t throughputGranularity) = 0;
    // The outcome of the load: times (absolute, before any daylight correction), aggregation,
    // granularities, filter and scenario summary; Status and ErrorText are not read from it.
    virtual LoadInfoRec Outcome() const = 0;

    // ---- The import error log
    virtual void LogError(const std::string& line) = 0;
    // A line about a raw file of the run that is missing, unreadable or damaged: the result is
    // incomplete. The outcome counts such lines.
    virtual void LogFileProblem(const std::string& line) { LogError(line); }
    // Closes the log; its file name, or "" when the log is off or stayed empty.
    virtual std::string CloseErrorLog() = 0;

    // ---- Loading. The older generation's Load does everything; the current generation's prepares
    // its tables and reads the controller file, the manager then feeds the event files.
    virtual void Load(const std::string& resultPath) = 0;
    virtual void LoadSummaryData(const std::string& resultPath) = 0;
    // After each event file (isLast for the last one); a run without event files gets one call with isLast.
    virtual void FinishEventFile(bool isLast) = 0;
    // After each event file that was read: a line about the file when the loader refused records of
    // it for a time or value that is no measurement (each has its numbered warning).
    virtual void ReportRefusedRecords(const std::string& file) { (void)file; }
    virtual void LoadSiebelSql() = 0;
    virtual void LoadOracleSql() = 0;
    virtual void WriteSarmRows() = 0;
    // Closes the open fact tables and deletes their text files; the same for secondary tables.
    virtual void CloseFactTables() = 0;
    virtual void FlushSecondaryTables() = 0;

    // ---- Fact tables and their transfer into the database, in the loader's order
    virtual int32_t FactTableCount() const = 0;
    virtual std::string FactTableName(int32_t index) const = 0;
    virtual int64_t FactTableRows(int32_t index) const = 0;
    // Starts the import of the table's text file (the local transfer).
    virtual void ImportFactTable(int32_t index) = 0;
    // Starts the import of the table from a copied file (the remote transfer).
    virtual void ImportFactTableFrom(int32_t index, const std::string& fileName) = 0;
    virtual void FinishFactTableImport(int32_t index) = 0;
    virtual void StopFactTableImport(int32_t index) = 0;
    // Remote transfer: closes the text files of all fact tables; queues the waiting text files and
    // then the fact tables' files on the copy thread, answering the copy index of the first
    // fact-table file.
    virtual void CloseFactTableFiles() = 0;
    virtual int32_t QueueTextFilesForCopy(TCopyFilesThread& copier) = 0;
    // Pending bulk inserts: not all started, or one running.
    virtual bool PendingInsertsBusy() = 0;
    // The copy-entry index of the next pending insert.
    virtual int32_t PendingCopyIndex() = 0;
    // The next pending insert can start now: its file is copied (and no bulk import runs).
    virtual bool PendingInsertReady(const TCopyFilesThread& copier);
    virtual void StartNextPendingInsert() = 0;
    virtual void StopPendingInserts() = 0;

    // ---- Reader records (the current generation; the arguments of the reader callbacks). The
    // defaults answer as a loader that takes no records.
    virtual bool HandleDataPoint(const char* name, int32_t vuserId, double time, double value, const char* group);
    virtual bool HandleTransaction(double startTime, double endTime, const char* name, int64_t instanceId,
                                   int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t status,
                                   int32_t vuserId, const char* group, int16_t kind);
    virtual int32_t HandleTraceRoute(const char* sourceName, const char* sourceIp, const char* destName,
                                     const char* destIp, int32_t unused5, int32_t unused6, int32_t skip,
                                     double unused8, double unused9, double endTime, int32_t unused11, int32_t value);
    virtual bool HandleNetworkSegment(const char* hopName, const char* hopIp, int32_t unused3, int32_t value,
                                      int32_t skip, int32_t unused6, int32_t unused7, int32_t unused8,
                                      int32_t hopIndex, double endTime, const char* unused11);
    virtual bool HandleError(const char* message, int32_t messageId, int64_t instanceId, double endTime, int32_t line,
                             const char* action, int32_t iteration, int32_t vuserId, const char* group,
                             int32_t unused10, int32_t unused11);
    virtual bool HandleSqlBreakdownInfo(const char* text, int64_t instanceId);
    // Components in the callback's order.
    virtual bool HandleWebBreakdown(double startTime, double endTime, const char* name, int64_t instanceId,
                                    int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t vuserId,
                                    const char* group, const double (&components)[11], int16_t mainUrl,
                                    const char* contentType, const int32_t (&ints)[6], const char* referenceName,
                                    int32_t sarmClickId);
    virtual bool HandleSarmArea(const TSarmAreaRec& rec);
    virtual bool HandleSarmRequest(const TSarmRequestRec& rec);
    // The J2EE report record handed to SetEVEReaderReport; the default has no handlers.
    virtual TEveReaderReport BuildReaderReport();
};

// Makes the loader of a generation (6 older, 7 current) over the import's database and work folders.
using TSba_ImportLoaderFactory = std::function<std::unique_ptr<TSba_ImportLoader>(
    int32_t generation, TSba_DatabaseDataModule* database, TSba_DirsCollection* dirs)>;
// Installs the factory (an empty one removes it) and answers the previous one.
TSba_ImportLoaderFactory SetImportLoaderFactory(TSba_ImportLoaderFactory factory);
// A new loader; raises Exception when no factory is installed or it makes none.
std::unique_ptr<TSba_ImportLoader> CreateImportLoader(int32_t generation, TSba_DatabaseDataModule* database,
                                                      TSba_DirsCollection* dirs);

}  // namespace sba
