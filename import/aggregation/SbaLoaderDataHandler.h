#pragma once
// TSba_LoaderDataHandler: the import run's helper that counts the transaction percentiles while the
// loader writes Event_meter rows, and writes them as "BasicTransactionPercentile" after a successful
// load of a session's first full-mode result (otherwise that table is dropped). Every result keeps
// its own histograms in "TransactionDistributions" (see SbaKeptDistributions.h), so that the
// percentiles of several results add up exactly.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "SBTypes.h"
#include "SbaDriverDataModule.h"
#include "SbaGroupsCount.h"
#include "SbaMetadataDataModule.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_DbTable;
class TSba_ImportLoader;

constexpr const char* PercentileTableName = "BasicTransactionPercentile";
constexpr const char* PercentileDefFileName = "Percentile.def";
constexpr int PercentileMaxGroups = 1000;
constexpr int64_t PercentileMemoryLimit = 10000000;

class TSba_PercentFromLoader {
public:
    TSba_PercentFromLoader();
    TSba_PercentFromLoader(const TSba_PercentFromLoader&) = delete;
    TSba_PercentFromLoader& operator=(const TSba_PercentFromLoader&) = delete;

    void SetDatabase(TSba_DatabaseDataModule* database);
    // [LoaderInfo] NumFilters, FilterField<i>, FilterValues<i>; a missing file gives no filters.
    // Raises EConvertError for an empty or non-integer value list.
    void LoadFilters(const std::string& fileName);
    // Counts the response time (column 3) of the row under its Event_map id (column 1).
    void OnTransactionRow(TSba_DbTable* table);
    bool PassesFilters(const TSba_DbTable& table) const;
    // Drops instead when a group was deferred: an incomplete table is never written.
    void WritePercentileTable(const std::string& tableName);
    void DropPercentileTable(const std::string& tableName);
    void RenameGroupsToEventNames();
    // The result's share of the kept distributions, its earlier rows replaced: its histograms keyed
    // by Event_map id, or, when its rows were not Counted (summary mode) or a guard was passed, the
    // mark that it has none. Before the groups are renamed.
    void KeepDistributions(int32_t resultId, int32_t aggregationSeconds, bool counted);

    const TSba_GroupsCount& Groups() const { return groups_; }

    std::vector<int32_t> FilterFields;
    std::vector<std::vector<int32_t>> FilterValues;

private:
    struct TIndexOfValue {
        double Value = 0;
        int Index = 0;
        bool Known = false;
    };
    static constexpr int32_t kDirectIds = 1 << 16;
    int BucketIndex(const TSba_RangeValueCount& counter, double value);

    TSba_GroupsCount groups_;
    // The counters of the ids met (not owned): below kDirectIds by index, others by key.
    std::vector<TSba_RangeValueCount*> counterOfSmallId_;
    std::unordered_map<int32_t, TSba_RangeValueCount*> counterOfId_;
    std::vector<TIndexOfValue> indexOfValue_ = std::vector<TIndexOfValue>(4096);
    TSba_DatabaseDataModule* database_ = nullptr;
    TSba_MetadataDataModule metadata_;
    TSba_DriverDataModule driver_;
};

class TSba_LoaderDataHandler {
public:
    TSba_LoaderDataHandler();
    ~TSba_LoaderDataHandler();
    TSba_LoaderDataHandler(const TSba_LoaderDataHandler&) = delete;
    TSba_LoaderDataHandler& operator=(const TSba_LoaderDataHandler&) = delete;

    void SetDatabase(TSba_DatabaseDataModule* database);
    // Before the load. For a result in full mode: loads the filters and installs the row hook on the
    // loader (when it is a base loader).
    void Prepare(TSba_ImportLoader* loader, int32_t resultCount, bool summaryMode);
    // After a successful load only, with the load's outcome (its Result row and the slot of its
    // transaction rows name the result's share of the kept distributions); raises on failure.
    void Finish(const LoadInfoRec& outcome);

    bool Active() const { return active_; }
    bool HookInstalled() const { return hookInstalled_; }
    TSba_PercentFromLoader& PercentFromLoader() { return *percentFromLoader_; }

private:
    std::unique_ptr<TSba_PercentFromLoader> percentFromLoader_;
    bool active_ = false;
    bool hookInstalled_ = false;
    int32_t resultCount_ = 0;
    bool summaryMode_ = false;
};

}  // namespace sba
