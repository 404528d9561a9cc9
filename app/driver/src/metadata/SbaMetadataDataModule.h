#pragma once
// TSba_MetadataDataModule: catalogue and value questions on one analysis database. It borrows the
// connection of a TSba_DatabaseDataModule. A statement that fails shows the SQL error dialog (not
// while the database hides SQL errors) and the operation goes on with an empty answer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AdoDataSet.h"
#include "OrderedMaps.h"
#include "SBTypes.h"
#include "SbaCorrInfo.h"
#include "SbaDBNotificationRec.h"
#include "StringList.h"

namespace sba {

class TSba_DatabaseDataModule;
struct TRelatedContinuousDimensionValue;

// A cached record set of a whole table ordered by one field, with its id-to-values map.
struct TDimeValuesRS {
    std::string TableName;
    std::string FieldName;  // always in square brackets
    std::unique_ptr<TAdoDataSet> Recordset;
    std::shared_ptr<TMapIdToVars> Values;  // built on first use; holders keep it past ClearValueCache
};

class TSba_MetadataDataModule {
public:
    TSba_MetadataDataModule();
    ~TSba_MetadataDataModule();
    TSba_MetadataDataModule(const TSba_MetadataDataModule&) = delete;
    TSba_MetadataDataModule& operator=(const TSba_MetadataDataModule&) = delete;

    // ---- Setup and utilities
    void SetDatabase(TSba_DatabaseDataModule* database);
    TSba_DatabaseDataModule* Database() const { return database_; }
    // Among the connection's table names, without regard to case; false without a connection.
    bool TableExists(const std::string& name);
    // DROP TABLE [Name] when it exists; false when that statement failed.
    bool DropTable(const std::string& name);
    // SELECT * INTO [Target] from [Source], when Source exists.
    void CopyTable(const std::string& target, const std::string& source);
    // Runs sql (which creates tableName) unless tableName exists; "**sqrt**" becomes the dialect's
    // square root.
    void CreateTableFromSql(const std::string& sql, const std::string& tableName);
    // Opens sql + ";" on MetaDataQuery; true when it opened, with rows or without.
    bool OpenMetaDataQuery(const std::string& sql);
    // MetaDataQuery on the rows, or nullptr when the statement failed or gave no rows. ForwardOnly
    // sets a forward-only server cursor with asynchronous fetching and a cache of 10000 rows, until
    // the query closes.
    TAdoDataSet* OpenQuery(const std::string& sql, bool forwardOnly);
    TAdoDataSet* OpenQueryDataSet(const std::string& sql, bool forwardOnly);
    void QueryToArray(const std::string& sql, TMatrix& rows);
    // Every row from the first, each field as text ("" for a null); nothing for no record set.
    static void RecordsetToArray(TAdoDataSet* recordset, TMatrix& rows);
    bool GetHideSqlErrors() const;

    // ---- Catalogue questions (MetaDataQuery stays on the rows)
    void OpenMainFactTables();
    // False when the catalogue cannot be read (the SQL error shown unless ShowError is false).
    bool OpenFactTableDimensions(const std::string& mainFactTable, bool showError = true);
    static std::string BuildFactTableDimensionsSql(const std::string& mainFactTable);
    // The first row of the elapsed-time column of Event_meter; false when there is none.
    bool GetElapsedTimeColumn(std::string& table, std::string& field);
    // The secondary tables joined to the fact table that hold one of the first count fields.
    void OpenJoinedTables(const std::string& mainFactTable, const std::vector<std::string>& fields, int count);

    // ---- Events and names
    static std::string GetMapTableOfMeter(const std::string& meterTable);
    // -1 when the map table is missing or no row matches; never raises.
    int32_t GetEventId(const std::string& eventName, const std::string& table);
    // The same in Event_map; -100 when no row matches.
    int32_t GetEventMapId(const std::string& eventName);
    void GetEventName(const std::string& mapTable, int32_t eventId, std::string& name);
    // One line per row: the name, or with withIds the id, "=" and the name.
    void GetEventNameIds(const std::string& mapTable, TStringList& list, bool withIds);
    // Each parent's id and name with the type of its child; empty on failure.
    void GetParentEvents(const std::string& meterTable, TMatrix& rows);
    TAdoDataSet* OpenDescription();

    // ---- Values of columns
    // Kind is the dimension kind code (0 and 3 distinct values, 4 the range, 6 the ranges per group).
    // MainRowsOnly: the condition names columns of the main table only.
    bool OpenDimensionValues(const std::string& mainTable, const std::string& dimTable, const std::string& field,
                             int kind, const std::string& condition, const std::string& groupByField,
                             bool mainRowsOnly = false);
    // The ranges that kind 6 gives for a condition on the main table's columns only, from one pass
    // over the rows (SbaValueRangeScan.h); false on the server kind and when the pass does not
    // apply: OpenDimensionValues then runs the statement. AboveRowId, when not -1, tells that the
    // condition's rows are those above that row id: like the whole table, they are then read in
    // parts at the same time.
    bool ScanDimensionRanges(const std::string& mainTable, const std::string& field, const std::string& condition,
                             const std::string& groupByField, std::vector<TRelatedContinuousDimensionValue>& ranges,
                             int64_t aboveRowId = -1);
    // Kinds 0 and 3: the cached record set of (dimTable, field) filtered by condition; else nullptr.
    TAdoDataSet* GetCachedDimensionValues(const std::string& mainTable, const std::string& dimTable,
                                          const std::string& field, int kind, const std::string& condition,
                                          const std::string& groupByField);
    // The value cache; a failing statement raises to the caller.
    bool GetRSForTableDim(const std::string& table, const std::string& field, TAdoDataSet*& recordset);
    bool GetDimeValuesRSIndex(const std::string& table, const std::string& field, int& index);
    // Id (first field) to the row's other values; raises "GetListOrVals( T, K) failed" on failure.
    TMapIdToVars* GetListOrVals(const std::string& table, const std::string& keyField);
    // The same map, shared: it stays valid for the holder after the value cache is cleared.
    std::shared_ptr<TMapIdToVars> GetSharedListOrVals(const std::string& table, const std::string& keyField);
    void ClearValueCache();
    int ValueCacheCount() const { return static_cast<int>(valueCache_.size()); }
    // The values of a related dimension's base field in the table joined to the meter table; with
    // Ordered in the database's order of that field.
    void GetBaseDimensionValues(const std::string& meterTable, const std::string& fieldName, TMatrix& rows,
                                bool ordered = false);
    // ---- Rows that a later import adds to a fact table
    // On the file kind the table's highest row id (0 when it is empty); -1 on the server kind, whose
    // rows have no ordered ids, and when it cannot be read.
    int64_t GetRowMark(const std::string& table);
    // The table holds a row (false also when that cannot be read).
    bool HasRows(const std::string& table);
    // On the server kind, whose added rows are told by their result, an index on the table's
    // "Result ID" (made once; false when it cannot be made, and on the file kind).
    bool IndexResultRows(const std::string& table);
    // The condition on the table's rows that an import added after Mark was taken: on the file kind
    // the rows above the mark, else the rows of ResultId; empty when neither applies.
    static std::string AddedRowsCondition(const std::string& table, int64_t mark, int32_t resultId);
    // -100.0 when there is no row (or the statement failed).
    double GetScalar(const std::string& selectText, const std::string& table, const std::string& field,
                     const std::string& value);
    bool LoadPairMatrix(const std::string& table, TSba_CorrMat& matrix);

    // ---- Notifications and files
    bool ReadNotification(TDBNotificationRec& rec, bool fromCache);
    bool LoadNotifications();
    // Writes <result folder>/Data/vurun.txt from the running-users table when the Data folder is new.
    void WriteVuserRunFile(const std::string& resultPath, int64_t offset, const std::string& table);

    TAdoDataSet& MetaDataQuery() { return metaDataQuery_; }
    TAdoCommand& MetaDataCommand() { return metaDataCommand_; }

private:
    // Where clauses (" where ...", or "" for every row) of the main table's rows that the condition
    // keeps: one, or for the whole table or the rows above AboveRowId parts of them by row id, when
    // they are many.
    std::vector<std::string> FactRowParts(const std::string& mainTable, const std::string& condition,
                                          int64_t aboveRowId);
    // The table joined to the main table that holds the group field, and their join column, both
    // quoted; false when the catalogue names none (MetaDataQuery is left on the catalogue's rows).
    bool FindGroupJoin(const std::string& mainTable, const std::string& groupByField, std::string& joined,
                       std::string& column);
    // Closes the query, sets the statement and opens it; on failure reports it and answers false.
    bool OpenStatement(const std::string& sql, bool showError = true);
    // Runs a statement without rows; on failure reports it and answers false.
    bool ExecuteStatement(const std::string& sql);
    void ReportSqlError(const std::string& sql);
    std::string ReplaceSqrt(const std::string& sql) const;
    void MetaDataQueryOAfterClose(TAdoDataSet& dataSet);
    TAdoConnection* Connection() const;
    // The first field of the first row as an integer, or def when the statement fails or gives no row.
    int32_t FirstInt(const std::string& sql, int32_t def);

    TSba_DatabaseDataModule* database_ = nullptr;
    std::vector<TDBNotificationRec> notificationCache_;
    std::vector<TDimeValuesRS> valueCache_;
    TAdoDataSet metaDataQuery_;
    TAdoCommand metaDataCommand_;
};

}  // namespace sba
