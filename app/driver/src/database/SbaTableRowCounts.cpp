/*
 * Keeps the counts in one table of the database and hands them out as a map keyed by upper-case
 * table name. Reading, replacing and forgetting each look for that table in the connection's list
 * first, so a database without it reads as empty and forgetting leaves it alone; writing alone
 * creates it.
 */
#include "SbaTableRowCounts.h"

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbTypes.h"
#include "SysUtils.h"

namespace sba {

namespace {

bool HasCountsTable(TAdoConnection& connection) {
    for (const std::string& table : connection.GetTableNames())
        if (IsTableRowCountsTable(table)) return true;
    return false;
}

}  // namespace

std::map<std::string, TSba_TableRowCount> ReadTableRowCounts(TAdoConnection& connection) {
    std::map<std::string, TSba_TableRowCount> counts;
    if (!HasCountsTable(connection)) return counts;
    for (auto rows = connection.ExecuteQuery("SELECT [Table Name], [Rows], [Row Mark] FROM " +
                                             QuoteName(kTableRowCountsTable));
         !rows->Eof(); rows->Next()) {
        // A row with a null in one of the three columns is skipped, so its table is missing from
        // the map instead of appearing with a made-up count.
        if (rows->Fields(0).IsNull() || rows->Fields(1).IsNull() || rows->Fields(2).IsNull()) continue;
        counts[UpperCase(rows->Fields(0).AsString())] = {rows->Fields(1).AsLargeInt(), rows->Fields(2).AsLargeInt()};
    }
    return counts;
}

void WriteTableRowCounts(TAdoConnection& connection, const std::map<std::string, TSba_TableRowCount>& counts) {
    const std::string table = QuoteName(kTableRowCountsTable);
    connection.BeginTrans();
    try {
        if (!HasCountsTable(connection))
            connection.Execute("CREATE TABLE " + table + " ([Table Name] Text (255), [Rows] Long, [Row Mark] Long)");
        // The delete shares a transaction with the inserts, so a failing insert does not lose the
        // old counts.
        connection.Execute("DELETE FROM " + table);
        for (const auto& [name, count] : counts)
            connection.Execute("INSERT INTO " + table + " ([Table Name], [Rows], [Row Mark]) VALUES (" +
                               QuoteSqlString(name) + ", " + IntToStr(count.Rows) + ", " + IntToStr(count.RowMark) + ")");
        connection.CommitTrans();
    } catch (...) {
        // An error from the rollback is swallowed here, so that the rethrow below still passes on
        // the error that stopped the write.
        try {
            if (connection.InTransaction()) connection.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

void ForgetTableRowCounts(TAdoConnection& connection) {
    if (HasCountsTable(connection)) connection.Execute("DELETE FROM " + QuoteName(kTableRowCountsTable));
}

bool IsTableRowCountsTable(const std::string& name) { return SameText(name, kTableRowCountsTable); }

}  // namespace sba
