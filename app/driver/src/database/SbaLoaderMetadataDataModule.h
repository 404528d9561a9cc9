#pragma once
// TSba_LoaderMetadataDataModule: what the loaders know about the database while they import a run:
// catalogue questions, result ids, row reads and inserts, notifications and the bulk import of their
// text files. SQL failures are collected (at most 1000 texts) instead of stopping the import. Bulk
// imports run on a query thread over a second connection of the module's own.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "SBTypes.h"
#include "SbaDBNotificationRec.h"
#include "SbaDbCell.h"
#include "SbaExecuteQueryThread.h"
#include "StringList.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_LoaderMetadataDataModule;
struct TSba_ImportState;

// The column kinds of one table, in field order: 0 "integer", 1 "double", 2 "string".
constexpr int MaxFieldTypes = 52;
struct TSba_FieldTypes {
    int32_t Count = 0;  // catalogue rows of the table (also beyond the recorded ones)
    std::array<uint8_t, MaxFieldTypes> Types{};
};

// Column numbers split by GetJoinFieldNumbers.
struct TSba_FieldNumbers {
    int32_t Count = 0;
    std::vector<int32_t> Numbers;
};

// Hands the end of a bulk-import thread to its module.
class TSba_LoaderEndQueryNotification {
public:
    explicit TSba_LoaderEndQueryNotification(TSba_LoaderMetadataDataModule* module) : Module(module) {}
    virtual ~TSba_LoaderEndQueryNotification() = default;
    // The thread-end handler (on the main thread, with the state's mutex held): the module has no
    // import thread any more.
    virtual void ThreadEnded(TSba_ImportState& import);
    TSba_LoaderMetadataDataModule* Module;
};

// What a bulk-import thread and its module share. The thread marks Done itself when its statement
// has ended, so a waiting loader needs no message of the main thread; the thread object is reachable
// through Thread only while it exists.
struct TSba_ImportState {
    std::atomic<bool> Done{false};
    std::mutex Mutex;
    TSba_ExecuteQueryThread* Thread = nullptr;            // guarded by Mutex
    TSba_LoaderEndQueryNotification* Notification = nullptr;  // guarded by Mutex
};

class TSba_LoaderMetadataDataModule : public TSba_QueryThreadLoader {
public:
    static constexpr int32_t DefaultMaxSqlErrors = 1000;
    static constexpr int JoinLogCapacity = 30;

    TSba_LoaderMetadataDataModule();
    ~TSba_LoaderMetadataDataModule() override;
    TSba_LoaderMetadataDataModule(const TSba_LoaderMetadataDataModule&) = delete;
    TSba_LoaderMetadataDataModule& operator=(const TSba_LoaderMetadataDataModule&) = delete;

    void Connect(TSba_DatabaseDataModule* database);
    TSba_DatabaseDataModule* Database() const { return database_; }
    bool RemoteServer() const { return remoteServer_; }
    // Set by Connect; tests of the remote road on a server of this computer set it themselves.
    void SetRemoteServer(bool remote) { remoteServer_ = remote; }

    // ---- Catalogue
    void GetFieldTypes(const std::string& table, TSba_FieldTypes& types);
    // IndexFields' size is its capacity; JoinTables line N names the table joined by column N.
    void GetKeyFields(const std::string& table, int32_t& idField, std::span<int32_t> indexFields,
                      int32_t& indexCount, int32_t& shortNameField, TStringList& joinTables);
    int32_t GetResultId(const std::string& resultName);
    int32_t GetMaxResultId();
    // Row counts (-1 when the statement failed); names up to the size of the caller's span.
    int32_t GetSecondaryTables(std::span<std::string> names);
    int32_t GetMainFactTables(std::span<std::string> names);
    int32_t GetJoinTables(const std::string& table, std::span<std::string> joinTableNames,
                          std::span<int32_t> fieldNumbers);
    bool IsJoinTableOf(const std::string& table, const std::string& joinTable) const;
    void GetJoinFieldNumbers(const std::string& table, const TStringList& names, TSba_FieldNumbers& other,
                             TSba_FieldNumbers& named);
    bool GetJoinTablesOfFields(const TStringList& fields, TStringList& tables);

    // ---- Rows
    // A table of the database's connection, open on its first row (raises when it cannot be opened).
    // Without withRows it holds none of the table's rows: its fields and appends only.
    std::unique_ptr<TAdoTable> OpenTable(const std::string& name, bool withRows = true);
    void CloseTable(std::unique_ptr<TAdoTable>& table);
    int GetRecordCount(TAdoDataSet& dataSet);
    void ReadRecord(TAdoDataSet& table, std::span<TSba_DbCell> cells, int count);
    void InsertRecord(TAdoDataSet& table, std::span<TSba_DbCell> cells);
    void InsertCleanedRecord(TAdoDataSet& table, std::span<TSba_DbCell> cells, int32_t dontTouchColumn);
    // The warnings for the texts the inserts cut to their column's size, one per column.
    std::vector<std::string> CutTextWarnings() const;
    void DeleteResultRows(const std::string& table, int32_t resultId, bool orphansOnly);
    bool InsertValues(const std::string& table, const TStringList& values);

    // ---- Notifications
    bool WriteNotification(const std::string& propertyName, const std::string& value, double fVal1, double fVal2,
                           int32_t intVal, const std::string& addInfo);
    bool ReadNotification(TDBNotificationRec& rec);

    // ---- Bulk import (table may be nullptr; it is closed first)
    void ImportDataFromFile(TAdoDataSet* table, const std::string& tableName, const std::string& dir,
                            const std::string& fileName);
    void ImportDataFromRemoteFile(const std::string& tableName, const std::string& fileName,
                                  const std::string& sourcePath, const std::string& targetPath, bool copyFirst);
    void ImportDataFromFileNoThread(TAdoDataSet* table, const std::string& tableName, const std::string& dir,
                                    const std::string& fileName);
    void StopImport();
    bool IsImportRunning() const;
    // The bulk-import statements of the database's kind.
    std::string JetImportSql(const std::string& tableName, const std::string& dir, const std::string& fileName) const;
    std::string BulkInsertSql(const std::string& tableName, const std::string& path) const;

    // ---- Loader query
    TAdoDataSet* OpenLoaderQuery(const std::string& sql, bool forwardOnly);
    static void RecordsetToArray(TAdoDataSet* recordset, TMatrix& rows);
    void QueryToArray(const std::string& sql, TMatrix& rows);

    // ---- SQL errors
    const TStringList& GetSqlErrors() const { return sqlErrors_; }
    // Safe from the bulk-import thread.
    bool AddSqlError(const std::string& text, TAdoConnection* connection) override;
    TAdoConnection& Alternatative() override { return alternatative_; }

    int32_t MaxSqlErrors = DefaultMaxSqlErrors;

    TAdoQuery& LoaderMetaDataQuery() { return loaderMetaDataQuery_; }
    TAdoCommand& ImportTextFileCommand() { return importTextFileCommand_; }
    TAdoDataSet& LoaderMDQuery() { return loaderMDQuery_; }

private:
    struct TJoinLogEntry {
        std::string TableName;
        TStringList JoinTables;
    };

    // Opens a catalogue statement (":Table_Name" replaced) on LoaderMetaDataQuery; on failure shows
    // the SQL error dialog (unless hidden), records the error and answers false.
    bool OpenStatement(const std::string& sql, const std::string& table = std::string(), bool showDialog = true);
    void ShowSqlError(const std::string& sql) const;
    bool HideSqlErrors() const;
    TAdoConnection* MainConnection() const;
    void InsertCells(TAdoDataSet& table, std::span<TSba_DbCell> cells);
    void OpenAlternative();
    void StartImportThread(const std::string& sql, bool copyFirst, const std::string& sourcePath,
                           const std::string& targetPath);
    // Ends a finished thread's share of the state; waits for a running one when wait is set.
    void ReleaseImportState(bool wait);
    // A bulk statement on the import's own connection, in turn, when no second connection opens
    // (the server's connection slots are taken): its failure is the statement's.
    void RunOnOwnConnection(const std::string& sql, bool copyFirst, const std::string& sourcePath,
                            const std::string& targetPath);

    std::array<TJoinLogEntry, JoinLogCapacity> joinLog_;
    int32_t joinLogCount_ = 0;
    TSba_DatabaseDataModule* database_ = nullptr;
    // The database module's connection, held so that it outlives the data sets below even when
    // the database module is freed first.
    std::shared_ptr<TAdoConnection> mainConnection_;
    TStringList idColumnNames_;
    TStringList idColumnTables_;
    mutable std::mutex sqlErrorsMutex_;
    TStringList sqlErrors_;
    struct TCutColumn {
        int32_t Count = 0;
        int32_t Size = 0;
    };
    // "<table> column <name>" -> the texts cut to it (under sqlErrorsMutex_).
    std::map<std::string, TCutColumn> cutTexts_;
    // A text as the database stores it (UTF-8, DbText.h), cut to the column's positive size between
    // characters; a cut is counted.
    std::string CutToColumn(TAdoDataSet& table, int column, const std::string& text, int32_t size, int32_t id);
    std::unique_ptr<TSba_LoaderEndQueryNotification> endNotification_;
    std::shared_ptr<TSba_ImportState> importState_;
    bool remoteServer_ = false;

    TAdoQuery loaderMetaDataQuery_;
    TAdoCommand importTextFileCommand_;
    TAdoConnection alternatative_;
    TAdoDataSet loaderMDQuery_;
};

}  // namespace sba
