#pragma once
// TSba_DbLoader: the common base of both loader generations. It connects a loader-metadata module
// to the import's database, makes one table object per catalogue table, binds the fact tables to the
// secondary tables they join and applies the per-table limits of "LoaderSettings.ini".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SbaDbFactTable.h"
#include "SbaDbSecondaryTable.h"
#include "SbaLoaderMetadataDataModule.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_DirsCollection;

constexpr int MaxSecondaryTables = 100;
constexpr int MaxFactTables = 30;
constexpr const char* LoaderSettingsFileName = "LoaderSettings.ini";

class TSba_DbLoader {
public:
    // Sees every transaction row of Event_meter while its cells are set.
    using TTransactionRowHandler = std::function<void(TSba_DbFactTable* table)>;

    TSba_DbLoader(TSba_DatabaseDataModule* database, TSba_DirsCollection* dirsCollection);
    virtual ~TSba_DbLoader();
    TSba_DbLoader(const TSba_DbLoader&) = delete;
    TSba_DbLoader& operator=(const TSba_DbLoader&) = delete;

    // The fact table of that name (exact), else the secondary table, else nullptr.
    TSba_DbTable* FindTable(const std::string& name) const;
    TSba_DbFactTable* GetFactTable(int index) const;
    TSba_DbSecondaryTable* GetSecondaryTable(int index) const;
    void SetTransactionRowHandler(TTransactionRowHandler handler);
    // Links each column of table to the secondary table its link name names (opened when needed);
    // EInvalidCast when that name is a fact table.
    void LinkSecondaryColumns(TSba_DbSecondaryTable& table);

    std::unique_ptr<TSba_LoaderMetadataDataModule> LoaderMetadata;
    TSba_DatabaseDataModule* Database;
    TSba_DirsCollection* DirsCollection;
    std::vector<std::unique_ptr<TSba_DbSecondaryTable>> SecondaryTables;
    int32_t SecondaryCount = 0;
    std::vector<std::unique_ptr<TSba_DbFactTable>> FactTables;
    int32_t FactCount = 0;
    TTransactionRowHandler TransactionRowHandler;
    bool TransactionHookSet = false;
    bool Fatal = false;

private:
    void ApplyLoaderSettings();
};

}  // namespace sba
