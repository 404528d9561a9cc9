/*
 * Prepares the driver for a database and graph table, turns its statement model into SQL, and
 * reads single totals back from the filled table. BuildSql has the clauses built first, asks the
 * catalogue for the joined tables, then assembles the text and may keep an aggregate-first form or
 * a kept-parts plan beside it. RunStatement later uses whatever the last BuildSql left, so a build
 * must come before each run. The catalogue module's one query object serves several of these
 * steps, so each result is read and closed before the next step.
 */
#include "SbaDriverDataModule.h"

#include <vector>

#include "AdoConnection.h"
#include "DbTypes.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {

TSba_DriverDataModule::TSba_DriverDataModule() : metadata_(std::make_unique<TSba_MetadataDataModule>()) {
    // Reading needs one forward pass only; CorrectRates switches to a static cursor with
    // optimistic locking while it edits, then restores these settings.
    GraphTable.CursorLocation = TCursorLocation::clUseServer;
    GraphTable.CursorType = TCursorType::ctOpenForwardOnly;
    GraphTable.LockType = TLockType::ltReadOnly;
    EventName.clear();
    DescFromFID = false;
    Reset();
}

TSba_DriverDataModule::~TSba_DriverDataModule() {
    Reset();
    GraphTable.Close();
}

void TSba_DriverDataModule::SetDatabase(TSba_DatabaseDataModule* database) {
    database_ = database;
    metadata_->SetDatabase(database);
    // The table is closed before its connection changes. A null database leaves it without a
    // connection and selects the Jet dialect.
    GraphTable.Close();
    GraphTable.SetConnection(GetConnection());
    SetDialect(database ? SqlDialectOfKind(database->DBType()) : TSba_SqlDialect::Jet);
}

void TSba_DriverDataModule::SetGraphTableName(const std::string& name) {
    GraphTable.Close();
    GraphTable.SetTableName(name);
    SetGraphTableNameText(name);
}

void TSba_DriverDataModule::Reset() {
    ResetStatement();
    PercentileMode = false;
    keptAsk_.reset();
    ranges_.reset();
}

TAdoConnection* TSba_DriverDataModule::GetConnection() const { return database_ ? &database_->Connection() : nullptr; }

// The list stays owned here and Reset frees it, so a pointer obtained earlier must not be used
// after a Reset.
TDimensionRangesList* TSba_DriverDataModule::GetRanges() {
    if (!ranges_) ranges_ = std::make_unique<TDimensionRangesList>();
    return ranges_.get();
}

const std::string& TSba_DriverDataModule::BuildSql(TBuildSqlFlags flags, const std::string& intoTable,
                                                   std::string& sql) {
    // Without an event name, -1 stands in for the id and the catalogue is not asked.
    const int32_t eventId = EventName.empty() ? -1 : metadata_->GetEventId(EventName, MainFactTable);
    BuildClauses(eventId);

    const std::vector<std::string>& columns = ReferencedColumns();
    metadata_->OpenJoinedTables(MainFactTable, columns, static_cast<int>(columns.size()));
    TAdoDataSet& query = metadata_->MetaDataQuery();
    if (!query.Active()) {
        // The catalogue has reported the failure; the statement cannot be built without its joins.
        // With the database's reason (a server that went away names itself).
        std::string why;
        if (TAdoConnection* connection = GetConnection(); connection && !connection->Errors().empty())
            why = connection->Errors().back().Description;
        // Only the first line of the reason is kept; without a line break, find_first_of gives
        // npos and substr keeps the whole text.
        why = why.substr(0, why.find_first_of("\r\n"));
        throw EDatabaseError("The joined tables of " + MainFactTable + " could not be read" + (why.empty() ? "" : ": " + why));
    }
    std::vector<TSba_JoinTable> joins;
    for (query.First(); !query.Eof(); query.Next())
        joins.push_back({query.FieldByName("Table Name").AsString(), query.FieldByName("Field Name").AsString()});
    // The rows are already copied into joins, which frees the shared query for StarColumns below.
    query.Close();
    BuildFromText(joins);

    sql = AssembleSql(flags, intoTable);
    // The statement that fills the graph table, on the file database, aggregates the fact table first
    // where its shape allows; the statement as written stays the one shown.
    executedSql_.clear();
    // A plan left from an earlier build would make RunStatement fill the table for the wrong
    // statement.
    keptParts_.reset();
    TSba_AggregateFirstForm form;
    // The summary an import ends with keeps the inner rows per result, so that a later evaluation
    // computes those of the results added since.
    const int64_t evaluation = KeptPartsEvaluation(database_);
    // The cheap tests come first, so the catalogue is read for columns only when they pass.
    // Partial statements, such as those RunningSum builds with flags set, stop at the first test.
    if (flags == 0 && intoTable.empty() && !PercentileMode && Dialect() == TSba_SqlDialect::Jet && !joins.empty() &&
        AggregateFirstOn() && AggregateFirstForm(joins, StarColumns(joins), form, evaluation > 0)) {
        executedSql_ = form.Sql();
        if (evaluation > 0 && form.PerResult)
            keptParts_ = std::make_unique<TSba_KeptPartsPlan>(TSba_KeptPartsPlan{form, MainFactTable, evaluation});
    }
    return Sql();
}

void TSba_DriverDataModule::RunStatement() {
    // When the kept parts cannot fill the table, the call returns false and the statement runs in
    // the ordinary way.
    if (keptParts_ && RunWithKeptParts(database_->Connection(), *keptParts_)) return;
    int32_t affected = 0;
    database_->Execute(ExecutedSql(), affected);
}

std::vector<TSba_StarColumn> TSba_DriverDataModule::StarColumns(const std::vector<TSba_JoinTable>& joins) {
    std::string tables = QuoteSqlString(MainFactTable);
    for (const auto& j : joins) tables += ", " + QuoteSqlString(j.TableName);
    // Without the catalogue's columns no statement is of the star shape: the statement runs as written.
    TMatrix rows;
    metadata_->QueryToArray(
        "SELECT [Table Name], [Field Name], [Field Type] FROM MetaData WHERE [Table Name] IN (" + tables + ");", rows);
    metadata_->MetaDataQuery().Close();
    std::vector<TSba_StarColumn> columns;
    for (const auto& row : rows)
        if (row.size() == 3) columns.push_back({row[0], row[1], SameText(Trim(row[2]), "integer")});
    return columns;
}

// Leaves GraphTable closed on success and on failure, even if it was open before, so a caller that
// reads on must reopen it.
double TSba_DriverDataModule::GetGraphTableAggregate(uint8_t aggregate, const std::string& field,
                                                     const std::string& value, bool round) {
    try {
        ClearSelectText();
        GraphTable.Close();
        GraphTable.Open();
        const std::vector<std::string> columns = GraphTable.FieldNames();
        GraphTable.Close();
        if (columns.empty()) return 0;
        const auto& select = SelectEntries();
        // CorrectRates stores a raised rate together with the covered width, so the product still
        // gives the count: a rate of 2 over width 60, covered for 15, becomes 8, and 8 * 15 = 2 *
        // 60 = 120.
        if (aggregate == agSum && select.size() >= 2 && columns.size() >= 2 &&
            (select[0].AggregateFunction == agCountG || select[0].AggregateFunction == agSumG) &&
            select[1].AggregateFunction == agInterval) {
            // The total behind a rate column: the sum of rate times interval.
            AddSelectItem("(" + QuoteName(columns[1]) + "*" + QuoteName(columns[0]) + ")", "", "", agSum);
        } else {
            const std::string column = QuoteName(columns[0]);
            AddSelectItem(round ? "Round(" + column + ",0)" : column, "", "", aggregate);
        }
        std::string sql = SelectText() + " From " + QuoteName(GraphTableName());
        // An empty value means no restriction, so this cannot select the rows whose field is empty
        // text.
        sql += value.empty() ? ";" : " where " + QuoteName(field) + " = " + QuoteSqlString(value) + ";";
        TAdoDataSet* rows = metadata_->OpenQuery(sql, false);
        double result = 0;
        if (rows && !rows->Eof() && rows->FieldCount() > 0) result = rows->Fields(0).AsFloat();
        metadata_->MetaDataQuery().Close();
        return result;
    } catch (const std::exception&) {
        GraphTable.Close();
        return 0;
    }
}

}  // namespace sba
