#pragma once
// TSba_ResultMgr: the data side of one analysis session: its results, the analysis database beside
// the session file with the catalogue objects built over it, the session-wide settings, the session
// file's Workspace and Data Config sections, and the session's work folders. Every import starts
// at AddResult.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"
#include "SbaMetadataInfo.h"
#include "SbaSessionLock.h"
#include "SBTypes.h"
#include "StringList.h"

namespace sba {

class TCustomIniFile;
class TSbaDataBuilder;
class TSba_DatabaseDataModule;
class TSba_DirsCollection;
class TSba_GlobalMetaDataInfo;
class TSba_MetadataInfo;
class TSba_Result;

struct TSba_WebMeasurement {
    std::string Name;
    std::string UIName;
    int32_t Granularity = 5;
};

class TSba_ResultMgr : public TPersistent {
public:
    explicit TSba_ResultMgr(bool noDataBuilder = false);
    ~TSba_ResultMgr() override;

    // The session file's path up to and including its last "." (the path + "." without one).
    static std::string SessionStem(const std::string& sessionFile);
    // The database name made from a result file: the name after its last separator without "."
    // characters; "ANA" + Unique + "DB" when it begins with a digit, else its first four characters
    // + Unique + "DB"; every character outside [A-Za-z0-9_] becomes "_".
    static std::string DatabaseNameFor(const std::string& resultPath, const std::string& unique);

    int32_t GetCount() const { return static_cast<int32_t>(results_.size()); }
    // ESba_ResultError "Index out of bounds" outside 0 .. Count - 1.
    TSba_Result* GetResult(int32_t index) const;
    TSba_Result* GetFirstResult() const { return GetResult(0); }

    // Imports the run of the result file. Nullptr when the database cannot be connected;
    // ESba_ResultError when the import was cancelled or failed (the result and its rows are gone),
    // or when another import holds the session. A saved session stays locked from before its
    // database is touched until ImportSaved, DiscardImport or the manager's end.
    TSba_Result* AddResult(const std::string& resultPath);
    void DeleteResult(int32_t index, bool removeRows);
    // An import that ended without its session file saved (a killed process) leaves its marker
    // beside the session file: the rows of the marker's result id go unless a loaded result has that
    // id, and the marker goes. Answers what was done ("" when there was no marker). AddResult runs
    // it first. On a read-only file system (ReadOnly) nothing can go: a marker that names rows to
    // take back is an ESba_ResultError naming the import, any other marker is left as it is.
    std::string RecoverInterruptedImport(bool readOnly = false);
    // At the opening of a saved session, once its results are loaded and before anything reads its
    // database: RecoverInterruptedImport for the marker of a later import, unless another process
    // holds the session (the marker is then that import's own). A first import's marker is left to
    // the next import.
    std::string TakeBackInterruptedImport();
    // The session file that lists the last added result is saved: its import marker and lock go.
    void ImportSaved();
    // Takes back the import of the result at Index (failed, cancelled, or cancelled after it ended):
    // DeleteResult with its rows (of the work folders only what the import made goes).
    void DiscardImport(int32_t index);
    // The result of a section of the session file; nullptr when the catalogue cannot be read.
    // Exception "File is read only" when the session database cannot be connected.
    TSba_Result* LoadResult(TCustomIniFile& ini, const std::string& section);
    void LoadFromIni(TCustomIniFile& ini);
    void SaveToIni(TCustomIniFile& ini);

    void OpenDatabase();
    void CloseDatabase();
    void ReconnectDatabase();
    bool SaveDatabaseAs(const std::string& path);
    void SaveDirsDefAs(const std::string& newSessionPath, bool inSubFolder);
    void SaveMetadataCache();
    TSba_DirsCollection* GetDirsCollection();
    std::string GetDirsDefPath() const;
    bool IsSavedSession() const;
    void SetIsSummaryData(bool value);
    bool HasEventType(const std::string& value) const;
    bool HasTemplateData(const std::string& eventType, const std::string& names) const;

    TSba_DatabaseDataModule* GetDatabase() const { return database_.get(); }
    TSba_MetadataInfo* GetMetadataInfo() const { return metadataInfo_.get(); }
    TSba_GlobalMetaDataInfo* GetGlobalMetaDataInfo() const { return globalMetaDataInfo_.get(); }
    TSbaDataBuilder* DataBuilder() const { return dataBuilder_.get(); }

    void ClearQueryCache();
    void ReloadQueryCache();
    void DropQueryCacheMasters();
    void CloseConnection();
    void OpenConnection();
    void GetResultPathList(TStringList& list) const;
    bool HasSeveralResults() const { return ResultPaths.Count() > 1; }
    void SetWebGranularities(int32_t hitsGranularity, int32_t throughputGranularity);
    void UpdateResultMode();
    void LoadAggregatedGroups();
    void RecomputeSessionRange();
    void RebuildMetadata();
    bool CopyNotesFiles(const std::string& resultPath);
    void InitLanguage();

    TStringList ResultPaths;
    std::string SessionFile;
    std::string WorkingPath;
    std::string SecondWorkingPath;
    // The calendar span of the results (the earliest start, the latest end), whatever their order.
    int32_t SessionStartAbs = 0;
    int32_t SessionStartTime = 0;
    int32_t SessionEndAbs = -1;
    int32_t SessionEndTime = -1;
    int32_t VerNo = 7;
    bool IsSummaryData = true;
    int32_t TimeFormat = 0;
    std::unique_ptr<TStringList> AggregatedGroups;
    std::string LastImportError;
    // Why AddResult answered no result because the session database could not be made or opened
    // (the folder and the system's reason); "" otherwise.
    std::string LastDatabaseError;
    // Why the last LoadResult gave no result ("" when it gave one).
    std::string LoadFailure;
    // The summary with its values ("FD.asc") that the last import evaluated from the shipped
    // definition for the results the session holds now; "" when there is none or the results
    // changed since.
    std::string ShippedSummaryOfResults;
    int32_t ABuild = 0;
    std::string SesLang;
    TSba_WebMeasurement WebMeasurements[2] = {{"mic_conn", "Hits", 5}, {"mic_recv", "Throughput", 5}};
    DBConfigRec DBConfig;
    // The identity of the session's server database as the session file records it ("" for none yet).
    std::string DataBaseId;
    // How often the session file was saved with that identity, as the file records it; the
    // database records the same count and the file's path at each save (RecordSave).
    int64_t DataBaseSaves = 0;
    // The session file was saved (SaveToIni wrote one more save than recorded): a server database
    // with an identity records the count and the file's path; a failure is logged (the file is then
    // ahead of its database, which still opens).
    void RecordSave();
    DataCollectionCfgRec DataConfig;

private:
    // Refuses a server database that holds an identity other than the session file's (also one the
    // file does not record: the database belongs to another session). A database made before
    // identities holds none and is taken as it is, and is never written to for it.
    void CheckDatabaseIdentity(int32_t listedResults);
    // Of the results the database holds, in their order, those after the first ListedResults.
    std::string ResultsNotListed(int32_t listedResults);
    // Drops the session's database only when this process made it (a server database whose name
    // was taken already is another's).
    void DropDatabaseMadeHere();
    // Whether the session file (a plain file) names this session's database with that identity.
    bool NamesServerDatabase(const std::string& sessionFile, const std::string& id) const;
    std::string AbsoluteSessionFile() const;
    void RemoveResult(int32_t index, bool removeRows);
    std::string DatabaseFile() const { return SessionStem(SessionFile) + "mdb"; }
    // The catalogue objects over the database (fresh from the database, or from the cache file).
    void BuildCatalogue(bool fromCache, bool forceCompleteData);
    void FreeCatalogue();
    // With Marks the new catalogue merges the values of the one it replaces with the rows added
    // since the marks were taken (by result ResultId); without, it loads them from every row.
    void RebuildMetadata(const TSba_MetadataInfo::TRowMarks* marks, int32_t resultId);
    // The global metadata over MetadataInfo with Config.
    void BuildGlobalMetaData(const DataCollectionCfgRec& config);
    // The vuser-run file of the imported result, its times counted from ScenarioStart.
    void WriteVuserRunFile(const std::string& resultPath, int32_t scenarioStart);
    // Gives the file kind's query planner the table sizes once an import's rows are in: the tables
    // counted, the large fact tables estimated from their rowids (SqlitePlannerStatistics.h).
    void UpdatePlannerStatistics();
    // The id the next import gives its Result row: one above the highest stored, 0 for none.
    int32_t NextResultID();

    // Released last: the metadata cache the manager's end may write is covered too.
    TSba_SessionLock importLock_;
    std::vector<std::unique_ptr<TSba_Result>> results_;
    std::unique_ptr<TSba_DatabaseDataModule> database_;
    std::unique_ptr<TSba_MetadataInfo> metadataInfo_;
    std::unique_ptr<TSba_GlobalMetaDataInfo> globalMetaDataInfo_;
    std::unique_ptr<TSba_DirsCollection> dirsCollection_;
    std::unique_ptr<TSbaDataBuilder> dataBuilder_;
};

}  // namespace sba
