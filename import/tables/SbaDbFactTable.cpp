/*
 * Extends the general table with joins from its columns to secondary tables. The constructor reads
 * the join list, LinkSecondaryTables then attaches the table objects, and WriteRow uses those
 * links to replace texts with ids before the base class writes the row. The links are plain
 * pointers, so the secondary tables must outlive their use here.
 */
#include "SbaDbFactTable.h"

#include <vector>

#include "SbaDbSecondaryTable.h"
#include "SbaLoaderMetadataDataModule.h"

namespace sba {

TSba_DbFactTable::TSba_DbFactTable(TSba_LoaderMetadataDataModule* loaderMetadata, const std::string& tableName)
    : TSba_DbTable(loaderMetadata, tableName) {
    if (!LoaderMetadata) return;
    std::vector<std::string> names(MaxFactJoins);
    std::vector<int32_t> numbers(MaxFactJoins);
    const int32_t count = LoaderMetadata->GetJoinTables(TableName, names, numbers);
    // A negative count is treated as no joins, and a count above MaxFactJoins is cut to the size
    // of the arrays.
    JoinCount = std::clamp<int32_t>(count, 0, MaxFactJoins);
    for (int32_t i = 0; i < JoinCount; ++i) {
        Joins[static_cast<size_t>(i)].FieldNumber = numbers[static_cast<size_t>(i)];
        Joins[static_cast<size_t>(i)].JoinTableName = names[static_cast<size_t>(i)];
    }
}

void TSba_DbFactTable::LinkSecondaryTables(std::span<TSba_DbSecondaryTable* const> tables) {
    for (TSba_DbSecondaryTable* table : tables) {
        if (!table) continue;
        for (int32_t i = 0; i < JoinCount; ++i) {
            TSba_FactJoin& join = Joins[static_cast<size_t>(i)];
            // The search goes on after a match because several columns may join the same table.
            if (join.JoinTableName != table->TableName) continue;
            join.Table = table;
            if (join.FieldNumber >= 0 && join.FieldNumber < MaxTableColumns)
                ColumnJoins[static_cast<size_t>(join.FieldNumber)] = table;
        }
    }
}

void TSba_DbFactTable::PrepareColumns() {
    // Open calls this once the column names are loaded; a column the table lacks leaves -1.
    ACountColumn = FindColumn("ACount");
    AMinimumColumn = FindColumn("AMinimum");
}

void TSba_DbFactTable::DeleteUnusedRows(int32_t resultId) {
    if (LoaderMetadata) LoaderMetadata->DeleteResultRows(TableName, resultId, false);
}

int32_t TSba_DbFactTable::WriteRow(bool toFile) {
    // While IdsResolved is true, as it is by default, the cells are taken as they are and no
    // lookup is made.
    if (!IdsResolved) {
        for (int32_t c = 0; c < ColumnCount; ++c) {
            TSba_DbCell& cell = Cells[static_cast<size_t>(c)];
            TSba_DbSecondaryTable* joined = ColumnJoins[static_cast<size_t>(c)];
            // Kind tells what was last stored, so a cell that already holds an id is not looked up
            // again.
            if (cell.Kind != CellKindText || !joined) continue;
            int32_t id = -1;
            // A text without a key becomes -1; no row is added to the secondary table here.
            if (!joined->FindKey(cell.TextValue, id)) id = -1;
            SetInt(c, id);
        }
    }
    return TSba_DbTable::WriteRow(toFile);
}

}  // namespace sba
