#include "SessionRowCounts.h"

#include <cstdio>
#include <set>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "DbBackend.h"
#include "DbTypes.h"
#include "RegularFile.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaKeptParts.h"
#include "SbaKeptDistributions.h"
#include "SbaLoaderDataHandler.h"
#include "SbaSettings.h"
#include "SbaTableRowCounts.h"
#include "SysUtils.h"

namespace sba {

namespace {

// A graph's result table, such as those the session's summary keeps; a server lists it in lower case.
bool IsGraphResultTable(const std::string& name) { return TSba_Data::IsResultTableName(UpperCase(name)); }

int64_t FirstNumber(TAdoConnection& connection, const std::string& sql) {
    const auto rows = connection.ExecuteQuery(sql);
    return rows->Eof() || rows->Fields(0).IsNull() ? 0 : rows->Fields(0).AsLargeInt();
}

// The rows of a table; with Held, those counted before and the ones above its highest row id then.
int64_t TableRows(TAdoConnection& connection, const std::string& table, const THeldRows* held) {
    const std::string name = QuoteName(table);
    if (!held) return FirstNumber(connection, "SELECT Count(*) FROM " + name);
    return held->Rows + FirstNumber(connection, "SELECT Count(*) FROM " + name + " WHERE " + name + ".rowid > " +
                                                    std::to_string(held->HighestRowId));
}

}  // namespace

TRowsHeldBefore::TRowsHeldBefore(const std::string& path) : connection_(std::make_unique<TAdoConnection>()) {
    connection_->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(path));
    thread_ = std::thread([this] { Count(); });
}

TRowsHeldBefore::~TRowsHeldBefore() {
    stopped_ = true;
    connection_->Cancel();
    if (thread_.joinable()) thread_.join();
}

const std::map<std::string, THeldRows>& TRowsHeldBefore::Tables() {
    if (thread_.joinable()) thread_.join();
    return tables_;
}

void TRowsHeldBefore::Count() {
    std::map<std::string, THeldRows> tables;
    try {
        connection_->Open();
        std::set<std::string> facts;  // in upper case
        for (auto names = connection_->ExecuteQuery(
                 "SELECT DISTINCT [Table Name] FROM [MetaData] WHERE [Main Fact Table Flag] = 'yes'");
             !names->Eof(); names->Next())
            facts.insert(UpperCase(names->Fields(0).AsString()));
        // A count recorded at the table's highest row id of now stands; any other table is counted.
        std::map<std::string, TSba_TableRowCount> recorded;
        try {
            recorded = ReadTableRowCounts(*connection_);
        } catch (const std::exception&) {
        }
        for (const std::string& table : connection_->GetTableNames()) {
            if (stopped_) break;
            if (!facts.count(UpperCase(table))) continue;
            // The count and the highest row id of one snapshot.
            connection_->BeginTrans();
            THeldRows& held = tables[table];
            held.HighestRowId = FirstNumber(*connection_, "SELECT Max(rowid) FROM " + QuoteName(table));
            const auto known = recorded.find(UpperCase(table));
            held.Rows = known != recorded.end() && known->second.RowMark == held.HighestRowId
                            ? known->second.Rows
                            : FirstNumber(*connection_, "SELECT Count(*) FROM " + QuoteName(table));
            connection_->CommitTrans();
        }
        connection_->Close();
        if (!stopped_) tables_ = std::move(tables);
    } catch (...) {
        // The rows are then counted whole at the end.
        try {
            if (connection_->InTransaction()) connection_->RollbackTrans();
            connection_->Close();
        } catch (...) {
        }
    }
}

namespace {

// The spellings of the tables the template schema makes and of the table the import adds, by their
// lower case: a server lists every name in lower case, the file kind as the schema spells it.
void AddSchemaSpellings(std::map<std::string, std::string>& names) {
    std::string schema;
    if (!ReadRegularFile(GetDataPath() + "loader.sql", schema)) schema.clear();
    const std::string create = "CREATE TABLE [";
    for (size_t at = schema.find(create); at != std::string::npos; at = schema.find(create, at)) {
        at += create.size();
        const size_t end = schema.find(']', at);
        if (end == std::string::npos) break;
        const std::string name = schema.substr(at, end - at);
        names.emplace(LowerCase(name), name);
    }
    names.emplace(LowerCase(PercentileTableName), PercentileTableName);
}

}  // namespace

void PrintRowsPerTable(TSba_DatabaseDataModule& db, TRowsHeldBefore* held) {
    TAdoConnection& connection = db.Connection();
    std::map<std::string, std::string> catalogued;
    std::set<std::string> facts;  // in upper case
    for (auto names = connection.ExecuteQuery("SELECT DISTINCT [Table Name], [Main Fact Table Flag] FROM [MetaData]");
         !names->Eof(); names->Next()) {
        catalogued.emplace(LowerCase(names->Fields(0).AsString()), names->Fields(0).AsString());
        if (names->Fields(1).AsString() == "yes") facts.insert(UpperCase(names->Fields(0).AsString()));
    }
    const bool file = BackendOfProvider(connection.Provider()) == TDbBackendKind::Sqlite;
    // The catalogue's spelling first, as the file kind prints it.
    if (db.DBType() == 2) AddSchemaSpellings(catalogued);
    const std::map<std::string, THeldRows> none;
    const std::map<std::string, THeldRows>& before = held ? held->Tables() : none;
    std::map<std::string, TSba_TableRowCount> counts;
    for (const std::string& table : connection.GetTableNames()) {
        if (IsGraphResultTable(table) || IsKeptPartsTable(table) || IsTableRowCountsTable(table) ||
            SameText(table, kKeptDistributionsTable))
            continue;
        const auto counted = before.find(table);
        const int64_t rows = TableRows(connection, table, counted == before.end() ? nullptr : &counted->second);
        if (file && facts.count(UpperCase(table)))
            counts[UpperCase(table)] = {rows, FirstNumber(connection, "SELECT Max(rowid) FROM " + QuoteName(table))};
        const auto name = catalogued.find(LowerCase(table));
        if (rows > 0)
            std::printf("%s=%lld\n", (name == catalogued.end() ? table : name->second).c_str(), static_cast<long long>(rows));
    }
    // Kept for the next import; one that cannot be written leaves that import to count.
    if (!file) return;
    try {
        WriteTableRowCounts(connection, counts);
    } catch (const std::exception&) {
    }
}

}  // namespace sba
