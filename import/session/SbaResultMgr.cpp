/*
 * Runs an analysis session: the list of results, the one database behind them and the catalogue
 * built over that database. AddResult locks a saved session, writes an import marker, prepares the
 * database, lets TSba_Result run the import and then builds or merges the catalogue; the marker
 * and the lock stay until ImportSaved, so an import that never reached its session file can be
 * taken back. Opening goes through LoadFromIni and then LoadResult for each section, the first of
 * which opens the database. results_ and ResultPaths run in parallel and must change together. The
 * catalogue is built on database_ and is freed before it.
 */
#include "SbaResultMgr.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "Identity.h"
#include "MadeHere.h"
#include "IniFiles.h"
#include "Profile.h"
#include "SbaDataBuilder.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDirsCollection.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaImportMarker.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaRCDimensionData.h"
#include "SbaResult.h"
#include "SbaResultError.h"
#include "SbaResultSeams.h"
#include "SbaServerDatabase.h"
#include "SbaSettings.h"
#include "Scramble.h"
#include "SqlitePlannerStatistics.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

constexpr const char* Workspace = "Workspace";
constexpr const char* DataConfigSection = "Data Config";
constexpr const char* IndexOutOfBounds = "Index out of bounds";
// The same name stands inside VuserRunSql and must match it: the table is created by that
// statement but exported and dropped by this name.
constexpr const char* VuserRunTable = "IntegWithCW";
// Gives one row for each rounded End Time, with the sum of the in/out flags of the events whose
// status is 'Run'.
constexpr const char* VuserRunSql =
    "select Sum([InOut Flag]) as SumAll, Round([End Time],0) as Granu, [Vuser Status Name] INTO IntegWithCW From "
    "(VuserEvent_Meter inner join VuserStatus on (VuserEvent_Meter.[Vuser Status ID] = VuserStatus.[Vuser Status "
    "ID]))  where (([Vuser status name] = 'Run')) group by Round([End Time],0), [Vuser Status Name] order by [Vuser "
    "Status Name], Round([End Time],0)";

// Plain ASCII ranges, independent of the locale: a byte of a multi-byte character is no word
// character and becomes "_" in a database name.
bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The data configuration with complete data unless the session holds summary data only.
DataCollectionCfgRec RebuildConfig(const DataCollectionCfgRec& config, bool summaryData) {
    // Works on a copy, so an aggregated session keeps mode 3 in DataConfig while the catalogue is
    // built with mode 2.
    DataCollectionCfgRec c = config;
    if (!summaryData) c.CollectionMode = 2;
    return c;
}

}  // namespace

// Without a data builder, sessions can be opened and read, but AddResult throws.
TSba_ResultMgr::TSba_ResultMgr(bool noDataBuilder) {
    DBConfig.DBType = 1;
    if (!noDataBuilder) dataBuilder_ = std::make_unique<TSbaDataBuilder>();
}

TSba_ResultMgr::~TSba_ResultMgr() {
    try {
        // The cache is written while the catalogue and database still exist, and only for a saved
        // session whose cache is out of date. The handler keeps the exception from leaving the
        // destructor, which would end the program.
        if (metadataInfo_ && metadataInfo_->CacheOutOfDate && IsSavedSession()) SaveMetadataCache();
    } catch (const std::exception& e) {
        WriteLogLine(std::string("The metadata cache was not written: ") + e.what(), llWarning);
    }
    FreeCatalogue();
    database_.reset();
    while (!results_.empty()) results_.pop_back();
    dirsCollection_.reset();
    dataBuilder_.reset();
}

// Only a dot in the last component ends the stem: "a/s.lra" gives "a/s.", while "a.b/s" has its
// last separator after the dot and gives "a.b/s.". The result ends with a dot, so callers append a
// bare extension.
std::string TSba_ResultMgr::SessionStem(const std::string& sessionFile) {
    const size_t p = sessionFile.find_last_of("./\\");
    if (p == std::string::npos || sessionFile[p] != '.') return sessionFile + ".";
    return sessionFile.substr(0, p + 1);
}

// "run1.lrr" loses its dot and gives "run1" plus the unique part and "DB". "12.lrr" begins with a
// digit and gets "ANA" instead. "my-run.lrr" gives "my_r", as characters that are no word
// characters are replaced last, in the unique part too.
std::string TSba_ResultMgr::DatabaseNameFor(const std::string& resultPath, const std::string& unique) {
    std::string text;
    for (char c : ExtractFileName(resultPath))
        if (c != '.') text += c;
    std::string name = (text.empty() || (text[0] >= '0' && text[0] <= '9')) ? "ANA" : text.substr(0, 4);
    name += unique + "DB";
    for (char& c : name)
        if (!IsWordChar(c)) c = '_';
    return name;
}

// The manager keeps ownership: the pointer ends with the result's removal.
TSba_Result* TSba_ResultMgr::GetResult(int32_t index) const {
    if (index < 0 || index >= GetCount()) throw ESba_ResultError(IndexOutOfBounds);
    return results_[static_cast<size_t>(index)].get();
}

// Needs metadataInfo_, from which the global catalogue is created.
void TSba_ResultMgr::BuildGlobalMetaData(const DataCollectionCfgRec& config) {
    globalMetaDataInfo_ = TSba_GlobalMetaDataInfo::Create(*metadataInfo_, config);
}

void TSba_ResultMgr::FreeCatalogue() {
    // The global catalogue was created from metadataInfo_, so it goes first.
    globalMetaDataInfo_.reset();
    metadataInfo_.reset();
}

// Returns null when the database cannot be made or reached, with the reason in LastDatabaseError,
// and throws when the import is refused, cancelled or fails. After success in a saved session the
// import lock and the marker are still in place; the caller saves the session file and then calls
// ImportSaved.
TSba_Result* TSba_ResultMgr::AddResult(const std::string& resultPath) {
    LastImportError.clear();
    LastDatabaseError.clear();
    ShippedSummaryOfResults.clear();
    std::string createError;
    if (!dataBuilder_) throw ESba_ResultError("The session cannot import: it has no data builder");
    dataBuilder_->SetPaths(WorkingPath, GetDirsDefPath());
    // Chosen once and kept for later imports; failures of a first import clear it again so that
    // the next attempt picks a new name.
    if (DBConfig.DataBaseName.empty()) DBConfig.DataBaseName = DatabaseNameFor(resultPath, GetUniqueName());
    DBConfig.DBPath = SessionFile;
    // An empty list means this import also creates the database, and a failure then has to take
    // back the database and not only some rows.
    const bool first = ResultPaths.Count() == 0;
    bool notesCopied = false;
    // Before the import's first row (of a first import, before its database): which result it adds,
    // in case it never gets to its session file.
    const bool marked = IsSavedSession() && !SessionFile.empty();
    TSba_ImportMarker marker;
    marker.NewSession = first;
    marker.DBType = DBConfig.DBType;
    marker.CurrServer = DBConfig.CurrServer;
    marker.DataBaseName = DBConfig.DataBaseName;
    // A new server database's identity is chosen before the marker names the database.
    if (first && DBConfig.DBType == 2) DataBaseId = NewServerDatabaseId();
    // A new database file's identity likewise: the clean-up of an interrupted first import removes
    // only the file that carries it.
    const std::string fileDatabaseId = first && DBConfig.DBType != 2 ? NewIdentity() : std::string();
    marker.DataBaseId = first && DBConfig.DBType == 2 ? DataBaseId : fileDatabaseId;
    const std::string abortedText = "Analysis of result directory " + resultPath + " aborted by user";
    // One import at a time into a saved session; an import that does not end with a result lets go.
    class TLockUntilImported {
    public:
        // With take false the guard does nothing, which is the case for an unsaved session and for
        // a lock that was held before this call.
        TLockUntilImported(TSba_SessionLock& lock, bool take) : lock_(take ? &lock : nullptr) {}
        ~TLockUntilImported() {
            if (lock_) lock_->Unlock();
        }
        TLockUntilImported(const TLockUntilImported&) = delete;
        TLockUntilImported& operator=(const TLockUntilImported&) = delete;
        void Keep() { lock_ = nullptr; }

    private:
        TSba_SessionLock* lock_;
    };
    // After an earlier import the lock stays held until ImportSaved, so a second import before the
    // save must not take it again.
    const bool lockHere = marked && !importLock_.Locked();
    if (lockHere && !importLock_.TryLock(SessionFile))
        throw ESba_ResultError("The session " + SessionFile + " is in use by another import");
    // Created before the read-only check, so that the exception thrown there also releases the
    // lock just taken.
    TLockUntilImported lockScope(importLock_, lockHere);
    if (importLock_.ReadOnly())
        throw ESba_ResultError("The session " + SessionFile + " is on a read-only file system: nothing can be imported into it");
    // The database work before the loader runs is on this thread: a cancel of the import ends the
    // statement or connect it waits for (a server that answers nothing holds it no longer).
    const auto cancelled = [] {
        // The progress object is shared with other threads, so it is fetched and asked under its
        // lock. Without one, nothing counts as cancelled.
        std::lock_guard lock(ProgressLock());
        const TUIProgress* progress = GetUIProgress();
        return progress && progress->IsCancelled();
    };
    // A first import whose server no connection ever logged in to made no database there: its
    // marker goes, so that nothing of the new session is left for a database that never was.
    const auto forgetUnmadeDatabase = [&] {
        if (first && marked && DBConfig.DBType == 2 && !ServerEverReached(DBConfig.CurrServer))
            TSba_ImportMarker::Remove(SessionFile);
    };
    // Left empty, the marks later lead RebuildMetadata to a full load instead of a merge.
    TSba_MetadataInfo::TRowMarks marks;
    {
        if (first) {
            InitLanguage();
            // Must come before database_ is replaced, because an old catalogue still refers to the
            // old database.
            FreeCatalogue();
            database_ = std::make_unique<TSba_DatabaseDataModule>(DBConfig);
        }
        // Refers to the connection inside database_, so each path below that frees database_
        // resets this first.
        std::optional<TEnlistedConnection> enlisted;
        if (database_) enlisted.emplace(database_->Connection());
        const TConnectionCancelWatch watch(cancelled);
        try {
            if (first) {
                if (marked) {
                    // A new database has no Result row yet, and its first id is 0, the value
                    // NextResultID gives for an empty table.
                    marker.ResultID = 0;
                    marker.Write(SessionFile);
                }
                // Handed over before CreateDatabase, so that the database carries its owner from
                // the moment it exists.
                if (DBConfig.DBType == 2) database_->SetNewOwner(DataBaseId, AbsoluteSessionFile());
                // The error is only kept here: a server database ends the import just below,
                // whereas a file database goes on to Connect, whose failure then reports this
                // earlier reason.
                if (!database_->CreateDatabase(fileDatabaseId)) createError = database_->LastError();
                if (cancelled()) throw ESba_ResultError(abortedText);
                // A server database that was not made here (its name taken already) is none of this import's.
                if (!createError.empty() && DBConfig.DBType == 2) {
                    LastDatabaseError = createError;
                    enlisted.reset();
                    database_.reset();
                    // Name and identity are cleared together, so the next AddResult chooses both
                    // afresh instead of meeting the taken name again.
                    DBConfig.DataBaseName.clear();
                    DataBaseId.clear();
                    forgetUnmadeDatabase();
                    return nullptr;
                }
                notesCopied = CopyNotesFiles(resultPath);
            }
            // The loader connects on its own from this copy, so it is taken only now that the name
            // and path are settled.
            dataBuilder_->DBConfig = DBConfig;
            if (!database_ || !database_->Connect(false)) {
                if (cancelled()) throw ESba_ResultError(abortedText);
                // The first reason is the one that tells: a copy that found no room comes before the
                // connection that found no database.
                LastDatabaseError =
                    !createError.empty() ? createError : database_ ? database_->LastError() : std::string();
                enlisted.reset();
                // A further import keeps the object, since the results already listed still use
                // it.
                if (first) database_.reset();
                forgetUnmadeDatabase();
                return nullptr;
            }
            // A new server database carries the proof of the session's identity from its creation.
            if (first && DBConfig.DBType == 2) DataBaseSaves = 0;
            // The rows of an import killed before its session file was saved go before they can be doubled.
            if (!first) {
                // Must run before MarkRows and NextResultID, which would otherwise count the rows
                // to be removed, and before the new marker is written over the old one that names
                // them.
                const std::string recovered = RecoverInterruptedImport();
                if (!recovered.empty()) WriteLogLine(recovered, llWarning);
            }
            // The rows held before the import, for merging the catalogue's values with the rows it adds.
            if (!first && metadataInfo_ && metadataInfo_->RowValuesKnown()) marks = metadataInfo_->MarkRows();
            if (cancelled()) throw ESba_ResultError(abortedText);
            if (marked && !first) {
                // Only the expected id, so that an interruption during the import can be undone.
                // The marker is corrected after the import if the loader gave the row another id.
                marker.ResultID = NextResultID();
                marker.Write(SessionFile);
            }
        } catch (const std::exception&) {
            // A cancelled statement fails: the cancel is what it tells.
            const bool aborted = cancelled();
            enlisted.reset();
            if (database_) database_->Disconnect();
            if (first) {
                dirsCollection_.reset();
                // Dropped only while the session still lies at its working path, the same test
                // RemoveResult uses for a session that was never saved.
                if (database_ && SessionFile == WorkingPath) DropDatabaseMadeHere();
                database_.reset();
                DBConfig.DataBaseName.clear();
                DataBaseId.clear();
            }
            forgetUnmadeDatabase();
            if (aborted) throw ESba_ResultError(abortedText);
            throw;
        }
    }
    // The loader works over a connection of its own, so this one is closed for the import and
    // reopened on both ways out, after an exception and after a finished run.
    database_->Disconnect();

    std::unique_ptr<TSba_Result> imported;
    try {
        imported = TSba_Result::CreateAndImport(resultPath, this, SessionFile);
    } catch (...) {
        // Reconnected first, for the results still listed and for the drop of a first import's
        // database.
        database_->Connect(false);
        if (first) {
            dirsCollection_.reset();
            if (SessionFile == WorkingPath) DropDatabaseMadeHere();
            database_.reset();
            DBConfig.DataBaseName.clear();
            DataBaseId.clear();
        }
        // A further import wrote no row before it failed here; a first one's database goes with its
        // caller, which removes the marker then.
        if (marked && !first) TSba_ImportMarker::Remove(SessionFile);
        throw;
    }
    TSba_Result* result = imported.get();
    // Listed even if the import failed: DiscardImport removes by index, and that takes the entry
    // out of results_ and ResultPaths alike, so both lists are extended before the status is
    // looked at.
    results_.push_back(std::move(imported));
    database_->Connect(false);
    ResultPaths.Add(resultPath);
    const int32_t index = GetCount() - 1;

    if (result->ImportStatus != 0) {
        std::string message;
        // The import error log it wrote, also of a cancelled import.
        LastImportError = result->ImportErrorText;
        if (result->ImportStatus == 1) message = abortedText;
        if (result->ImportStatus == 2)
            message = "Analysis failed to analyze result directory " + resultPath +
                      (result->ImportFailureReason.empty() ? "" : ": " + result->ImportFailureReason);
        // Removal by the id of the run's own Result row touches no other result's rows.
        DiscardImport(index);
        // The rows are taken back by now, so the marker has nothing left to name; that of a first
        // import is left to the caller, as after an exception.
        if (marked && !first) TSba_ImportMarker::Remove(SessionFile);
        throw ESba_ResultError(message);
    }

    // Before the catalogue is built, so its queries over the new rows already run with current
    // table sizes.
    UpdatePlannerStatistics();
    if (first) {
        metadataInfo_ = std::make_unique<TSba_MetadataInfo>(database_.get());
        // Sets the session start and end that LoadTimeRange takes on the next line, and needs the
        // new result in the list.
        RecomputeSessionRange();
        metadataInfo_->LoadTimeRange(SessionStartTime, SessionEndTime);
        // Takes the value ranges gathered during the import; the holder is freed right after, as
        // only this step needs it.
        metadataInfo_->LoadValueDimensions(result->RangeHolder());
        result->TakeRangeHolder().reset();
        // Uses DataConfig as CreateAndImport left it, with the mode the import reported.
        // LoadAggregatedGroups next depends on that mode too.
        BuildGlobalMetaData(DataConfig);
        LoadAggregatedGroups();
        ClearQueryCache();
    } else {
        // With marks, the old catalogue's values are merged with those of the rows this import
        // added; without them all values are loaded again.
        RebuildMetadata(marks.empty() ? nullptr : &marks, result->ResultID);
    }
    // The marker names the id the loader gave the Result row, until the session file lists it.
    if (marked && result->ResultID >= 0 && result->ResultID != marker.ResultID) {
        marker.ResultID = result->ResultID;
        try {
            marker.Write(SessionFile);
        } catch (const std::exception& e) {
            WriteLogLine("The import marker of " + SessionFile + " was not updated: " + e.what(), llWarning);
        }
    }
    // Only now, because the time granularity reads the catalogue's end time and the response-time
    // granularity reads the global catalogue's dimension.
    result->ComputeDefaultGranularities();
    result->NotesCopied = notesCopied;
    LastImportError = result->ImportErrorText;
    WriteVuserRunFile(resultPath, result->ScenarioStartTime);
    // Called for its effect: it creates the folder collection if the import left none.
    GetDirsCollection();
    UpdateResultMode();
    // The session's summary; a failing one is logged and the import stands.
    try {
        WriteImportSummary(*this);
    } catch (const std::exception& e) {
        WriteLogLine(std::string("The session summary was not written: ") + e.what(), llError);
    }
    // From here the lock outlives this call and is released by ImportSaved or DiscardImport.
    lockScope.Keep();
    return result;
}

// Builds a work table, exports it next to the result and drops it again. Each failure is only
// logged, since the import does not depend on this file, and the drop has its own handler so that
// it also runs after a failed export.
void TSba_ResultMgr::WriteVuserRunFile(const std::string& resultPath, int32_t scenarioStart) {
    TSba_MetadataDataModule* md = metadataInfo_ ? metadataInfo_->MetadataModule() : nullptr;
    if (!md) return;
    try {
        md->CreateTableFromSql(VuserRunSql, VuserRunTable);
        md->WriteVuserRunFile(resultPath, scenarioStart, VuserRunTable);
    } catch (const std::exception& e) {
        WriteLogLine("The vuser-run file of " + resultPath + " was not written: " + e.what(), llWarning);
    }
    try {
        md->DropTable(VuserRunTable);
    } catch (const std::exception& e) {
        WriteLogLine(std::string("The work table IntegWithCW was not dropped: ") + e.what(), llWarning);
    }
}

// Without table sizes SQLite takes every table for equally large: it then joins a fact table
// to a map table by an index it builds over the whole fact table for each statement, and the
// session summary's graphs cost more with every result. The server keeps its own statistics.
void TSba_ResultMgr::UpdatePlannerStatistics() {
    if (!database_) return;
    TAdoConnection& connection = database_->Connection();
    if (BackendOfProvider(connection.Provider()) != TDbBackendKind::Sqlite) return;
    try {
        UpdateSqlitePlannerStatistics(connection.Session());
    } catch (const std::exception& e) {
        WriteLogLine(std::string("The planner statistics of the session were not updated: ") + e.what(), llWarning);
    }
}

int32_t TSba_ResultMgr::NextResultID() {
    auto rows = database_->Connection().ExecuteQuery("SELECT Max([Result ID]) FROM [Result]");
    // Max over an empty table is null and gives 0; ids 0 and 3 give 4, so gaps are not filled.
    return rows->Eof() || rows->Fields(0).IsNull() ? 0 : rows->Fields(0).AsInteger() + 1;
}

// Takes back the rows of the result the marker names if the session does not list it. Returns a
// text for the log, empty if there is nothing to tell, and throws if the session must not be used.
// With readOnly set it changes nothing: the marker stays, and rows that would have to go lead to
// an exception.
std::string TSba_ResultMgr::RecoverInterruptedImport(bool readOnly) {
    TSba_ImportMarker marker;
    if (SessionFile.empty() || !TSba_ImportMarker::Exists(SessionFile)) return "";
    // An import at work holds its marker: its rows are its own, whoever holds the session's lock.
    if (TSba_ImportMarker::HeldByAnother(SessionFile))
        throw ESba_ResultError("An import into " + SessionFile + " is at work in another command (it holds " +
                               TSba_ImportMarker::FileName(SessionFile) + ")");
    const auto removeMarker = [&] {
        if (!readOnly) TSba_ImportMarker::Remove(SessionFile);
    };
    if (!TSba_ImportMarker::Read(SessionFile, marker)) {
        removeMarker();
        return "The import marker " + TSba_ImportMarker::FileName(SessionFile) + " named no result; it was " +
               (readOnly ? "left on the read-only file system" : "removed");
    }
    bool idsKnown = true;
    // A listed result with the marker's id ends the search at once, even if others have no id.
    // Otherwise each result must know its id before rows may be removed.
    for (const auto& r : results_) {
        if (r->ResultID == marker.ResultID) {
            removeMarker();
            return "";  // the session file lists the result: its import was saved
        }
        idsKnown = idsKnown && !r->RemoveByPath;
    }
    // A result stored without its id might be the marker's: nothing is removed on a guess.
    if (!idsKnown) {
        removeMarker();
        return "The session lists results without their ids: the rows of an interrupted import of result " +
               IntToStr(marker.ResultID) + " were left in place";
    }
    TSba_DatabaseDataModule* db = database_.get();
    // The marker is kept here, so a later call with the database open can still remove the rows.
    if (!db) return "";
    if (readOnly)
        throw ESba_ResultError("The import of result " + IntToStr(marker.ResultID) + " into the session " +
                               SessionFile +
                               " was interrupted before the session file listed it; its rows cannot be taken back "
                               "on a read-only file system, and the session is not read with them");
    // Done before the removal, so the catalogue does not vouch for its values even if the removal
    // stops halfway.
    if (metadataInfo_) metadataInfo_->ForgetRowValues();
    if (!RemoveResultRows(*db, *GetDirsCollection(), "", marker.ResultID, true))
        throw ESba_ResultError("No row removal is available for the interrupted import of result " +
                               IntToStr(marker.ResultID));
    // Only after the rows are gone: if the process ends in between, the next call finds the marker
    // and tries again.
    TSba_ImportMarker::Remove(SessionFile);
    // Values were just forgotten, so this loads them all. Without results there is no catalogue to
    // renew.
    if (!results_.empty()) RebuildMetadata();
    return "The rows of result " + IntToStr(marker.ResultID) +
           ", whose import ended before the session file listed it, were removed";
}

// Clean-up for a session that is not being imported into by this call: it takes the lock for its
// own duration only. If another holder has the lock, it returns an empty text and leaves
// everything as it is.
std::string TSba_ResultMgr::TakeBackInterruptedImport() {
    if (SessionFile.empty() || !TSba_ImportMarker::Exists(SessionFile)) return "";
    TSba_ImportMarker marker;
    // The marker of a first import is passed over: there the whole database belongs to the import,
    // while this method removes only a single result's rows.
    if (TSba_ImportMarker::Read(SessionFile, marker) && marker.NewSession) return "";
    TSba_SessionLock lock;  // nested when this process holds it
    try {
        if (!lock.TryLock(SessionFile)) return "";
    } catch (const std::exception& e) {
        return std::string("The interrupted import of the session was not taken back: ") + e.what();
    }
    if (TSba_ImportMarker::HeldByAnother(SessionFile))
        return "An import into " + SessionFile + " is at work in another command: its rows were left in place";
    return RecoverInterruptedImport(lock.ReadOnly());
}

// Call this once the session file lists the new result; before that, the marker is the only record
// of which rows to take back. The marker goes before the lock, so the next import to take the lock
// does not find it and treat saved rows as interrupted.
void TSba_ResultMgr::ImportSaved() {
    if (!SessionFile.empty()) TSba_ImportMarker::Remove(SessionFile);
    importLock_.Unlock();
}

void TSba_ResultMgr::DeleteResult(int32_t index, bool removeRows) { RemoveResult(index, removeRows); }

// For an import that is not kept: removes its rows and list entry, then releases the lock so that
// others can import.
void TSba_ResultMgr::DiscardImport(int32_t index) {
    RemoveResult(index, true);
    importLock_.Unlock();
}

// Ends in one of three ways: with no results left the session returns to its empty state, with
// rows removed the catalogue is rebuilt, and with rows kept only the session's range is computed
// again.
void TSba_ResultMgr::RemoveResult(int32_t index, bool removeRows) {
    if (index < 0 || index >= GetCount()) throw ESba_ResultError(IndexOutOfBounds);
    ShippedSummaryOfResults.clear();
    if (removeRows) {
        // The catalogue's values no longer tell the rows: the next catalogue loads them.
        if (metadataInfo_) metadataInfo_->ForgetRowValues();
        // Before the erase below, because only the result knows its row id, work files and folder
        // keys.
        results_[static_cast<size_t>(index)]->RemoveFromDatabase();
    }
    results_.erase(results_.begin() + index);
    ResultPaths.Delete(index);
    if (results_.empty()) {
        const bool neverSaved = SessionFile == WorkingPath;
        dirsCollection_.reset();
        try {
            // The last chance to write the cache, as the catalogue is freed just below.
            if (metadataInfo_ && metadataInfo_->CacheOutOfDate && IsSavedSession()) SaveMetadataCache();
        } catch (const std::exception& e) {
            WriteLogLine(std::string("The metadata cache was not written: ") + e.what(), llWarning);
        }
        FreeCatalogue();
        // Only the database of a never-saved session is dropped; that of a saved one is merely
        // closed. Clearing the name afterwards makes the next import choose a new one.
        if (neverSaved && database_) DropDatabaseMadeHere();
        database_.reset();
        // 0 and -1 are the empty range, the same values RecomputeSessionRange starts from.
        SessionStartTime = 0;
        SessionEndTime = -1;
        VerNo = 7;
        DBConfig.DataBaseName.clear();
        DataBaseId.clear();
        if (neverSaved && !SessionFile.empty()) PrepareFileForWrite(SessionFile);
    } else if (removeRows) {
        // Rows go by the result's id (or its name), whether its file is still there or not.
        RebuildMetadata();
    } else {
        RecomputeSessionRange();
    }
    UpdateResultMode();
}

// The first call opens the database and the catalogue for the whole session, later ones only add a
// result, so LoadFromIni must have filled DBConfig and DataConfig before. It throws if the
// database cannot be opened or belongs to another session, and returns null with LoadFailure set
// if the catalogue cannot be read.
TSba_Result* TSba_ResultMgr::LoadResult(TCustomIniFile& ini, const std::string& section) {
    if (ResultPaths.Count() == 0) {
        DBConfig.DBPath = DatabaseFile();
        FreeCatalogue();
        database_ = std::make_unique<TSba_DatabaseDataModule>(DBConfig);
        database_->SetKeepDatabase(true);
        if (!database_->Connect(false)) {
            // The database's reason follows (it names the database and the server, never a password).
            const std::string why = database_->LastError();
            database_.reset();
            throw Exception("File is read only" + (why.empty() ? std::string() : ": " + why));
        }
        if (DBConfig.DBType == 2) {
            try {
                // Checked before the catalogue reads anything, so that the data of another
                // session's database is not taken for this one's.
                CheckDatabaseIdentity(ini.ReadInteger(Workspace, "NumResults", 0));
            } catch (const std::exception&) {
                database_.reset();
                throw;
            }
        }
        try {
            metadataInfo_ = TSba_MetadataInfo::CreateFromCache(DatabaseFile(), database_.get());
            metadataInfo_->LoadTimeRange(SessionStartTime, SessionEndTime);
            // Null because only an import hands over collected value ranges.
            metadataInfo_->LoadValueDimensions(nullptr);
            BuildGlobalMetaData(DataConfig);
            LoadAggregatedGroups();
            ReloadQueryCache();
        } catch (const std::exception& e) {
            LoadFailure = "the catalogue of " + (DBConfig.DBType == 2 ? "the database " + DBConfig.DataBaseName +
                                                                            " on server " + DBConfig.CurrServer
                                                                      : DatabaseFile()) +
                          " could not be read: " + e.what();
            WriteLogLine(LoadFailure, llError);
            // Leaves no database, and ResultPaths is still empty, so another LoadResult starts
            // over with opening it.
            CloseDatabase();
            return nullptr;
        }
    }
    LoadFailure.clear();
    auto loaded = std::make_unique<TSba_Result>(ini, section, this);
    TSba_Result* result = loaded.get();
    results_.push_back(std::move(loaded));
    ResultPaths.Add(ini.ReadString(section, "ResultPath", ""));
    result->ComputeDefaultGranularities();
    RecomputeSessionRange();
    UpdateResultMode();
    return result;
}

// Restores the session-wide settings only; the results follow through LoadResult, which needs the
// database settings read here. Missing keys get defaults, among them 0 and -1 for the empty
// session range.
void TSba_ResultMgr::LoadFromIni(TCustomIniFile& ini) {
    SessionStartTime = ini.ReadInteger(Workspace, "SessionStartTime", 0);
    SessionEndTime = ini.ReadInteger(Workspace, "SessionEndTime", -1);
    VerNo = ini.ReadInteger(Workspace, "VerNo", 0);
    IsSummaryData = ini.ReadBool(Workspace, "IsSummaryData", false);
    TimeFormat = ini.ReadInteger(Workspace, "TimeFormat", 0);
    SesLang = ini.ReadString(Workspace, "SesLang", "Vuser ID");
    ABuild = ini.ReadInteger(Workspace, "ABuild", 0);
    DataCollectionCfgRec& c = DataConfig;
    // The summary flag outranks the stored mode: with IsSummaryData set, a stored 2 or 3 still
    // becomes 1.
    c.CollectionMode = IsSummaryData ? 1 : ini.ReadInteger(DataConfigSection, "CollectionMode", 2);
    c.IngnoreFlds = ini.ReadString(DataConfigSection, "IngnoreFlds", "Vuser ID");
    c.IngnoreUIFlds = ini.ReadString(DataConfigSection, "IngnoreUIFlds", "VuserID");
    c.AggSecGran = ini.ReadInteger(DataConfigSection, "AggSecGran", 1);
    c.TransAgg = ini.ReadBool(DataConfigSection, "TransAgg", true);
    c.DataPointAgg = ini.ReadBool(DataConfigSection, "DataPointAgg", true);
    c.WebAgg = ini.ReadBool(DataConfigSection, "WebAgg", true);
    c.MonAgg = ini.ReadBool(DataConfigSection, "MonAgg", false);
    c.ErrAgg = ini.ReadBool(DataConfigSection, "ErrAgg", false);
    c.FilterEdge = ini.ReadBool(DataConfigSection, "FilterEdge", false);
    c.FSartTime = ini.ReadInteger(DataConfigSection, "FSartTime", 0);
    c.FEndTime = ini.ReadInteger(DataConfigSection, "FEndTime", 84600);
    DBConfigRec& d = DBConfig;
    d.DataBaseName = ini.ReadString(Workspace, "DataBaseName", "");
    d.DBType = ini.ReadInteger(Workspace, "DBType", 1);
    d.CurrServer = ini.ReadString(Workspace, "CurrServer", "");
    // Names and passwords keep blanks at their ends (in quotes in the file).
    d.CurrUser = ini.ReadQuotedString(Workspace, "CurrUser", "sa");
    // Only files of older versions hold a password; it serves this session and is never written back.
    d.CurrPswd = UnscrambleText(ini.ReadQuotedString(Workspace, "CurrPswd", ""));
    d.StorageLoc = ini.ReadString(Workspace, "StorageLoc", GetTempDir());
    d.PhStorageLoc = ini.ReadString(Workspace, "PhStorageLoc", GetTempDir());
    d.WinIntSec = ini.ReadBool(Workspace, "WinIntSec", true);
    DataBaseId = d.DBType == 2 ? ini.ReadString(Workspace, "DataBaseId", "") : "";
    // The count has a meaning only together with an identity, so without one it is 0; a negative
    // stored count becomes 0 as well.
    DataBaseSaves = DataBaseId.empty() ? 0 : std::max<int64_t>(0, ini.ReadInt64(Workspace, "DataBaseSaves", 0));
    LastImportError.clear();
}

// Writes the two sections LoadFromIni reads; each result writes its own through
// TSba_Result::SaveToIni.
void TSba_ResultMgr::SaveToIni(TCustomIniFile& ini) {
    ini.WriteInteger(Workspace, "SessionStartTime", SessionStartTime);
    ini.WriteInteger(Workspace, "SessionEndTime", SessionEndTime);
    ini.WriteInteger(Workspace, "VerNo", VerNo);
    ini.WriteBool(Workspace, "IsSummaryData", IsSummaryData);
    ini.WriteInteger(Workspace, "TimeFormat", TimeFormat);
    ini.WriteString(Workspace, "SesLang", SesLang);
    ini.WriteInteger(Workspace, "ABuild", ABuild);
    ini.WriteString(Workspace, "DataBaseName", DBConfig.DataBaseName);
    ini.WriteInteger(Workspace, "DBType", DBConfig.DBType);
    ini.WriteString(Workspace, "CurrServer", DBConfig.CurrServer);
    ini.WriteQuotedString(Workspace, "CurrUser", DBConfig.CurrUser);
    ini.WriteString(Workspace, "CurrPswd", "");  // the password is never stored
    ini.WriteString(Workspace, "StorageLoc", DBConfig.StorageLoc);
    ini.WriteString(Workspace, "PhStorageLoc", DBConfig.PhStorageLoc);
    ini.WriteBool(Workspace, "WinIntSec", DBConfig.WinIntSec);
    // DataBaseSaves itself is not raised here. RecordSave does that after the file is written, so
    // a failed write leaves the count in memory unchanged.
    if (DBConfig.DBType == 2 && !DataBaseId.empty()) {
        ini.WriteString(Workspace, "DataBaseId", DataBaseId);
        // One more save than the database recorded: RecordSave tells it once the file is written.
        ini.WriteInteger(Workspace, "DataBaseSaves", DataBaseSaves + 1);
    }
    const DataCollectionCfgRec& c = DataConfig;
    ini.WriteInteger(DataConfigSection, "CollectionMode", c.CollectionMode);
    ini.WriteString(DataConfigSection, "IngnoreFlds", c.IngnoreFlds);
    ini.WriteString(DataConfigSection, "IngnoreUIFlds", c.IngnoreUIFlds);
    ini.WriteInteger(DataConfigSection, "AggSecGran", c.AggSecGran);
    ini.WriteBool(DataConfigSection, "TransAgg", c.TransAgg);
    ini.WriteBool(DataConfigSection, "DataPointAgg", c.DataPointAgg);
    ini.WriteBool(DataConfigSection, "WebAgg", c.WebAgg);
    ini.WriteBool(DataConfigSection, "MonAgg", c.MonAgg);
    ini.WriteBool(DataConfigSection, "ErrAgg", c.ErrAgg);
    ini.WriteBool(DataConfigSection, "FilterEdge", c.FilterEdge);
    ini.WriteInteger(DataConfigSection, "FSartTime", c.FSartTime);
    ini.WriteInteger(DataConfigSection, "FEndTime", c.FEndTime);
    if (database_) database_->SetKeepDatabase(true);
}

// A server database is dropped only if it is on record as made here, and the record is forgotten
// only after the drop succeeded, so a failed drop can be repeated. A file database needs no such
// record. database_ must be open.
void TSba_ResultMgr::DropDatabaseMadeHere() {
    if (DBConfig.DBType == 2) {
        const std::string key = MadeServerDatabaseKey(DBConfig.CurrServer, DBConfig.DataBaseName);
        if (!MadeHere(key)) return;
        if (database_->DropDatabase("")) ForgetMade(key);
        return;
    }
    database_->DropDatabase("");
}

// Decides whether the server database is this session's before its data is used. Identities are
// compared first; if they match, the save counts and the session file named by the last save tell
// a moved folder from a copy or an old backup. It changes nothing and reports each refusal by an
// exception.
void TSba_ResultMgr::CheckDatabaseIdentity(int32_t listedResults) {
    const TServerDatabaseOwner held = ServerDatabaseOwner(database_->Connection(), DBConfig.DataBaseName);
    const std::string database = "The database " + DBConfig.DataBaseName + " on server " + DBConfig.CurrServer;
    const std::string refused = database + " belongs to another session: ";
    const std::string unchanged = "; nothing of that database was changed";
    const std::string file = AbsoluteSessionFile();
    switch (OwnershipOf(held, DataBaseId, true)) {
    case TServerOwnership::Gone:
    case TServerOwnership::None:
        // Neither side records an identity: a session made before identities.
        return;
    case TServerOwnership::Template:
        throw Exception(database + " is a template or the server's own database, no session's" + unchanged);
    case TServerOwnership::Another:
        if (DataBaseId.empty())
            throw Exception(refused + "the database records an owner" +
                            (held.SessionFile.empty() ? std::string() : " (" + held.SessionFile + ")") +
                            ", the session file " + file + " records no identity" + unchanged);
        if (!held.Proven && held.CommentId.empty())
            throw Exception(database + " holds no identity, but the session file " + file +
                            " records one: the database's record of its owner was removed, or another database "
                            "took its name" + unchanged);
        throw Exception(refused + "the database's identity changed (it is not the one the session file " + file +
                        " records)" + unchanged);
    case TServerOwnership::Mine:
        break;
    }
    // True only if the last save came from another file that still exists and still names this
    // database. After a folder was moved, the old file is gone, this is false, and the session
    // opens at its new place.
    const bool otherFile = !held.SessionFile.empty() && !SameSessionFile(held.SessionFile, SessionFile) &&
                           NamesServerDatabase(held.SessionFile, DataBaseId);
    // The database records 5 saves and this file 3: the other file has gone on saving since the
    // copy was made. With equal counts the next check refuses this file as a plain copy.
    if (otherFile && held.Saves > DataBaseSaves)
        throw Exception(refused + held.SessionFile + " took the database over" +
                        (held.SavedAt.empty() ? std::string() : " at " + held.SavedAt) + " (its save " +
                        std::to_string(held.Saves) + "; the session file " + file + " was saved " +
                        std::to_string(DataBaseSaves) +
                        " times): a copy of the folder left behind before a move takes the database over when it "
                        "saves first; go on in " + ExtractFilePath(held.SessionFile) +
                        ", or import the results into a new session" + unchanged);
    // The session file its last save recorded still names the database: this folder is a copy.
    if (otherFile)
        throw Exception(refused + held.SessionFile + " (the session file " + file +
                        " is a copy of it; import the result into a new session for a session of its own)" + unchanged);
    // Here no other file claims the database, yet it records more saves than the file, for example
    // 5 against 3. The reverse, a file at 4 and a database at 3, is accepted: that is what a save
    // leaves behind when RecordSave failed.
    if (held.Saves > DataBaseSaves)
        throw Exception(refused + "the session file " + file + " was saved " + std::to_string(DataBaseSaves) +
                        " times, its database " + std::to_string(held.Saves) + " times (the file is an older copy" +
                        ResultsNotListed(listedResults) +
                        "); restore the file and its database from the same backup, or import the results into a "
                        "new session" + unchanged);
}

// Takes the first listedResults rows by id for the listed ones and names the rest: with 2 listed
// and rows A, B and C it names C. It only adds detail to a refusal, so a failing query gives an
// empty text instead of hiding that refusal.
std::string TSba_ResultMgr::ResultsNotListed(int32_t listedResults) {
    try {
        auto rows = database_->Connection().ExecuteQuery("SELECT [Result Name] FROM [Result] ORDER BY [Result ID]");
        std::string names;
        int32_t n = 0;
        for (; !rows->Eof(); rows->Next())
            if (n++ >= listedResults) names += (names.empty() ? "" : ", ") + rows->Fields(0).AsString();
        if (names.empty()) return "";
        return ": it does not list the results " + names + " its database holds";
    } catch (const std::exception&) {
        return "";
    }
}

bool TSba_ResultMgr::NamesServerDatabase(const std::string& sessionFile, const std::string& id) const {
    // Only a plain file is read: a FIFO or a device in its place names nothing.
    std::error_code ec;
    // The error_code form answers false for a missing or unreachable path instead of throwing.
    if (!std::filesystem::is_regular_file(sessionFile, ec)) return false;
    TMemIniFile ini(sessionFile);
    // All three must agree. A file without a DBType reads as 1, the file kind, and so does not
    // name a server database.
    return ini.ReadInteger(Workspace, "DBType", 1) == 2 &&
           SameText(ini.ReadString(Workspace, "DataBaseName", ""), DBConfig.DataBaseName) &&
           SameIdentity(ini.ReadString(Workspace, "DataBaseId", ""), id);
}

// Normalises the text of the path only, without resolving links, and falls back to SessionFile as
// it stands if no absolute path can be formed.
std::string TSba_ResultMgr::AbsoluteSessionFile() const {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(SessionFile, ec);
    return ec ? SessionFile : path.lexically_normal().string();
}

// Call this after the session file was written with the count that SaveToIni raised by one. The
// count is raised here before the database is touched, so memory agrees with the file even if the
// database cannot record the save.
void TSba_ResultMgr::RecordSave() {
    if (DBConfig.DBType != 2 || DataBaseId.empty() || !database_) return;
    ++DataBaseSaves;
    try {
        if (!database_->Connect(false)) throw Exception(database_->LastError());
        WriteServerDatabaseOwner(database_->Connection(), DataBaseId, DataBaseSaves, AbsoluteSessionFile());
    } catch (const std::exception& e) {
        // The file is ahead of its database: it still opens, and its next save records it.
        WriteLogLine("The database " + DBConfig.DataBaseName + " did not record the save of " + SessionFile + ": " +
                         e.what(),
                     llWarning);
    }
}

// Opens the database belonging to the present SessionFile and builds a new catalogue over it,
// replacing any open one, and points each result at the new path.
void TSba_ResultMgr::OpenDatabase() {
    const std::string path = DatabaseFile();
    if (database_) CloseDatabase();
    DBConfig.DBPath = path;
    database_ = std::make_unique<TSba_DatabaseDataModule>(DBConfig);
    database_->Connect(false);
    metadataInfo_ = std::make_unique<TSba_MetadataInfo>(database_.get());
    metadataInfo_->LoadValueDimensions(nullptr);
    BuildGlobalMetaData(RebuildConfig(DataConfig, IsSummaryData));
    for (auto& r : results_) r->DbPath = path;
}

void TSba_ResultMgr::CloseDatabase() {
    // The catalogue is built on database_ and has to go before it.
    FreeCatalogue();
    database_.reset();
    dirsCollection_.reset();
}

// Keeps the catalogue and only points its module at the reconnected database. The folder
// collection is dropped, so the next GetDirsCollection works from the path that then holds.
void TSba_ResultMgr::ReconnectDatabase() {
    const std::string path = DatabaseFile();
    if (database_) {
        database_->Connect(false);
        if (metadataInfo_ && metadataInfo_->MetadataModule()) metadataInfo_->MetadataModule()->SetDatabase(database_.get());
    }
    for (auto& r : results_) r->DbPath = path;
    dirsCollection_.reset();
}

bool TSba_ResultMgr::SaveDatabaseAs(const std::string& path) {
    if (!database_) return false;
    const bool ok = database_->SaveDatabaseAs(path, "");
    // DBConfig follows the copy only if it succeeded; after a failure the session goes on with its
    // present database.
    if (ok) {
        DBConfig.DataBaseName = database_->DataBaseName();
        DBConfig.DBPath = ChangeFileExt(path, ".mdb");
    }
    return ok;
}

// The two targets are the two places GetDirsDefPath knows, the subfolder for an unsaved session
// and the file's own folder for a saved one. The collection is dropped after the copy, so the next
// use opens the one that SessionFile then points to.
void TSba_ResultMgr::SaveDirsDefAs(const std::string& newSessionPath, bool inSubFolder) {
    const std::string target = inSubFolder ? ChangeFileExt(newSessionPath, "") + "/" + TSba_DirsCollection::FileName
                                           : ExtractFilePath(newSessionPath) + TSba_DirsCollection::FileName;
    GetDirsCollection()->SaveToFile(target);
    dirsCollection_.reset();
}

void TSba_ResultMgr::SaveMetadataCache() {
    if (!metadataInfo_) return;
    const std::string mdb = DatabaseFile();
    metadataInfo_->SaveMetadataCache(mdb);
    // A server session keeps its database on the server: the mdb name holds a copy of the cache.
    // A file session's database is never stood in for: its name stays free when the file is gone.
    if (DBConfig.DBType == 2 && !FileExists(mdb)) CopyFile(TSba_MetadataInfo::MetadataCacheName(mdb), mdb, true);
}

// A saved "/a/s.lra" keeps its folder definitions in "/a/", an unsaved one in "/a/s/".
std::string TSba_ResultMgr::GetDirsDefPath() const {
    if (IsSavedSession()) return ExtractFilePath(SessionFile) + TSba_DirsCollection::FileName;
    return ChangeFileExt(SessionFile, "") + "/" + TSba_DirsCollection::FileName;
}

// Made on first use and then kept, with the path and the saved state of that moment. Code that
// changes SessionFile must reset it, as SaveDirsDefAs and ReconnectDatabase do.
TSba_DirsCollection* TSba_ResultMgr::GetDirsCollection() {
    if (!dirsCollection_) {
        const bool saved = IsSavedSession();
        dirsCollection_ = std::make_unique<TSba_DirsCollection>(GetDirsDefPath(), !saved, !saved);
    }
    return dirsCollection_.get();
}

// Goes by the name alone: a session counts as unsaved while its file is one of the two working
// paths.
bool TSba_ResultMgr::IsSavedSession() const { return SessionFile != WorkingPath && SessionFile != SecondWorkingPath; }

void TSba_ResultMgr::SetIsSummaryData(bool value) {
    // Results imported with complete data cannot become summary data, so that request is ignored
    // without a message. Turning the flag off is accepted at any time.
    if (value && !results_.empty() && !IsSummaryData) return;
    IsSummaryData = value;
}

// Without a catalogue the answer is false, as in HasTemplateData.
bool TSba_ResultMgr::HasEventType(const std::string& value) const {
    return metadataInfo_ && metadataInfo_->HasEventType(value, "");
}

bool TSba_ResultMgr::HasTemplateData(const std::string& eventType, const std::string& names) const {
    return metadataInfo_ && metadataInfo_->HasTemplateData(eventType, names);
}

// This and the four methods after it do nothing while no database is open.
void TSba_ResultMgr::ClearQueryCache() {
    if (database_) database_->ClearWiseQueryList();
}
void TSba_ResultMgr::ReloadQueryCache() {
    if (database_) database_->ReloadWiseQuery();
}
void TSba_ResultMgr::DropQueryCacheMasters() {
    if (database_) database_->DropWiseQueryMasters();
}
void TSba_ResultMgr::CloseConnection() {
    if (database_) database_->Disconnect();
}
void TSba_ResultMgr::OpenConnection() {
    if (database_) database_->Connect(false);
}

// Appends without clearing, so the caller passes an empty list if it wants only these paths.
// Results with a test id appear under ResultCWPath.
void TSba_ResultMgr::GetResultPathList(TStringList& list) const {
    for (const auto& r : results_) list.Add(r->HasCWTestID() ? r->ResultCWPath : r->ResultPath);
}

// Relies on the order of WebMeasurements: entry 0 is hits, entry 1 throughput.
// TSba_Result::GetWebGranularity finds them by name instead.
void TSba_ResultMgr::SetWebGranularities(int32_t hitsGranularity, int32_t throughputGranularity) {
    WebMeasurements[0].Granularity = hitsGranularity;
    WebMeasurements[1].Granularity = throughputGranularity;
}

void TSba_ResultMgr::UpdateResultMode() {
    if (results_.empty()) return;
    const int32_t mode = ResultMode.load();
    // Only modes 1 and 2 follow the results; any other mode was set elsewhere and stays. One
    // result without IsKavelResult is enough for mode 1.
    if (mode != 1 && mode != 2) return;
    bool allTuning = true;
    for (const auto& r : results_) allTuning = allTuning && r->IsKavelResult;
    ResultMode = allTuning ? 2 : 1;
}

// Fills the list that TSba_Result::IsAggregatedGroup searches: in mode 3 from the aggregation
// flags, in mode 1 from the groups SummaryData.ini names. In other modes it stays empty, as it is
// cleared before the mode is looked at.
void TSba_ResultMgr::LoadAggregatedGroups() {
    if (!AggregatedGroups) AggregatedGroups = std::make_unique<TStringList>();
    AggregatedGroups->Clear();
    constexpr const char* map = "MTDGroupToAggEventMap";
    const DataCollectionCfgRec& c = DataConfig;
    std::string text;
    if (c.CollectionMode == 3) {
        const TMemIniFile* groups = GetChartGroupsIni();
        const auto value = [&](const char* key) { return groups ? groups->ReadString(map, key, "") : std::string(); };
        text = c.TransAgg ? value("Transactions") : std::string();
        if (c.DataPointAgg) text += "," + value("DataPoints");
        if (c.WebAgg) text += "," + value("Web");
        if (c.ErrAgg) text += "," + value("Errors");
        if (c.MonAgg) text += "," + value("Monitors");
    } else if (c.CollectionMode == 1) {
        TMemIniFile summary(GetDataPath() + "SummaryData.ini");
        TStringList affected;
        affected.SetCommaText(summary.ReadString("AggProps", "MTDGroupsAffected", ""));
        const TMemIniFile* groups = GetChartGroupsIni();
        for (int i = 0; i < affected.Count(); ++i)
            text += "," + (groups ? groups->ReadString(map, affected[i], "") : std::string());
        // Kept in DataConfig for TSba_Result::GetIgnoredUIFields, which returns it in mode 1.
        DataConfig.GroupedFieldsUI = summary.ReadString("AggProps", "GroupedFieldsUI", "");
    } else {
        return;
    }
    AggregatedGroups->SetCommaText(text);
    // The leading "," (and a group without a map entry) would give empty names: none is a group.
    for (int i = AggregatedGroups->Count() - 1; i >= 0; --i)
        if ((*AggregatedGroups)[i].empty()) AggregatedGroups->Delete(i);
}

// Joins the results' ranges: elapsed 0 to 600 and 0 to 900 give 0 to 900, and filters of 100 to
// 500 and 50 to 700 give 50 to 700. If the first result's end is unknown (-1), all values stay as
// they were.
void TSba_ResultMgr::RecomputeSessionRange() {
    if (results_.empty() || results_.front()->ElapsedEnd == -1) return;
    SessionStartAbs = SessionStartTime = 0;
    SessionEndAbs = SessionEndTime = -1;
    const TSba_Result& first = *results_.front();
    DataCollectionCfgRec& c = DataConfig;
    c.FilterEdge = first.FilterEdge;
    c.FSartTime = first.FSartTime;
    c.FEndTime = first.FEndTime;
    // Starts from the first result and stays true only while each further one holds summary data
    // too. It is set directly, because SetIsSummaryData would refuse to turn it on once results
    // exist.
    IsSummaryData = first.ResInSD;
    for (const auto& r : results_) {
        IsSummaryData = IsSummaryData && r->ResInSD;
        c.FilterEdge = c.FilterEdge || r->FilterEdge;
        c.FSartTime = std::min(c.FSartTime, r->FSartTime);
        c.FEndTime = std::max(c.FEndTime, r->FEndTime);
        SessionStartTime = std::min(SessionStartTime, r->ElapsedStart);
        SessionEndTime = std::max(SessionEndTime, r->ElapsedEnd);
    }
    // The calendar span runs from the earliest start to the latest end of the results whose times
    // are known, whatever their order.
    bool known = false;
    for (const auto& r : results_) {
        if (r->ElapsedEnd == -1) continue;
        SessionStartAbs = known ? std::min(SessionStartAbs, r->ScenarioStartTime) : r->ScenarioStartTime;
        SessionEndAbs = known ? std::max(SessionEndAbs, r->ScenarioEndTime) : r->ScenarioEndTime;
        known = true;
    }
}

void TSba_ResultMgr::RebuildMetadata() { RebuildMetadata(nullptr, -1); }

// Builds a new catalogue after rows were added or removed. With marks and a catalogue that still
// knows its row values, it merges the old values with those of the result added; otherwise it
// loads them all from the database.
void TSba_ResultMgr::RebuildMetadata(const TSba_MetadataInfo::TRowMarks* marks, int32_t resultId) {
    // Kept until the new catalogue has merged its values.
    std::unique_ptr<TSba_MetadataInfo> previous;
    // Moved out before FreeCatalogue, which would otherwise destroy the values to be merged.
    if (marks && metadataInfo_ && metadataInfo_->RowValuesKnown()) previous = std::move(metadataInfo_);
    FreeCatalogue();
    if (!database_) return;
    metadataInfo_ = previous ? std::make_unique<TSba_MetadataInfo>(database_.get(), *previous, *marks, resultId)
                             : std::make_unique<TSba_MetadataInfo>(database_.get());
    // Before LoadTimeRange, which takes the session start and end this computes.
    RecomputeSessionRange();
    metadataInfo_->LoadTimeRange(SessionStartTime, SessionEndTime);
    if (previous)
        metadataInfo_->MergeValueDimensions(*previous, *marks, resultId);
    else
        metadataInfo_->LoadValueDimensions(nullptr);
    previous.reset();
    BuildGlobalMetaData(RebuildConfig(DataConfig, IsSummaryData));
    // Cached query results date from before the change of rows.
    DropQueryCacheMasters();
}

// Returns true only if both files were copied, but tries the second even if the first failed.
// Targets take the session's stem: "a/s.lra" gives "a/s.unt" and "a/s.unc".
bool TSba_ResultMgr::CopyNotesFiles(const std::string& resultPath) {
    const std::string folder = ExtractFilePath(resultPath);
    const std::string stem = SessionStem(SessionFile);
    // Only regular files of the result folder itself: a link is never read through.
    const auto copy = [&](const std::string& name, const std::string& target) {
        const std::string source = folder + name;
        if (CopyFile(source, target, false)) return true;
        // Saved at once, as FileGetAttr on the next line may overwrite errno. A notes file that
        // does not exist is passed over in silence; only one that is there but was not copied gets
        // a warning.
        const int err = errno;
        if (FileGetAttr(source) >= 0)
            WriteLogLine("The notes file " + source + " " + RegularFileRefusal(err) + ": it is not copied", llWarning);
        return false;
    };
    const bool text = copy("notes.txt", stem + "unt");
    const bool ini = copy("notes.ini", stem + "unc");
    return text && ini;
}

void TSba_ResultMgr::InitLanguage() {
    // A missing entry gives "noval", which is kept as the language; only an entry that is present
    // but empty becomes "ENU".
    const std::string language = GetProfileString("Intl", "sLanguage", "noval");
    SesLang = language.empty() ? "ENU" : language;
    ABuild = 0;
}

}  // namespace sba
