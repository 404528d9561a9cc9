#pragma once
// TSba_DbFactTable: a main fact table ("_meter"). Its rows go to text files; columns that join a
// secondary table can carry texts, which the table turns into that table's ids when the loader has
// not resolved them itself.
#include <array>
#include <span>
#include <string>

#include "SbaDbTable.h"

namespace sba {

class TSba_DbSecondaryTable;

constexpr int MaxFactJoins = 100;

struct TSba_FactJoin {
    int32_t FieldNumber = 0;
    std::string JoinTableName;
    TSba_DbSecondaryTable* Table = nullptr;
};

class TSba_DbFactTable : public TSba_DbTable {
public:
    TSba_DbFactTable(TSba_LoaderMetadataDataModule* loaderMetadata, const std::string& tableName);

    void LinkSecondaryTables(std::span<TSba_DbSecondaryTable* const> tables);
    void PrepareColumns() override;
    // Its rows are only ever added: the rows of earlier results stay unread.
    bool ReadsRows() const override { return false; }
    void DeleteUnusedRows(int32_t resultId) override;
    int32_t WriteRow(bool toFile) override;

    int32_t JoinCount = 0;
    std::array<TSba_FactJoin, MaxFactJoins> Joins{};
    std::array<TSba_DbSecondaryTable*, MaxTableColumns> ColumnJoins{};
    bool IdsResolved = true;
    int32_t ACountColumn = -1;
    int32_t AMinimumColumn = -1;
};

}  // namespace sba
