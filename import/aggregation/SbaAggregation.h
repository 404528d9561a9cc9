#pragma once
// Aggregation during import: per key (a table and the values of its key columns) a TDataCollector
// keeps a ring of time slots of fixed width and writes one row per slot with count, mean, minimum,
// maximum and sum of squares. TMainAggObject owns the collectors and bounds their memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HashTables.h"
#include "StringList.h"
#include "SbaDbTable.h"

namespace sba {

constexpr int32_t DefaultMaxAggBuffer = 1200;
constexpr int32_t AggRingGrowth = 400;
constexpr int32_t AggRingGrowthLimit = 1800;
// The rings' own budget: the memory probe never answers more than what is left of it.
constexpr int64_t AggMemoryBudgetMB = 1024;

// One table the aggregator serves, with its column roles.
struct TAggTable {
    TSba_DbTable* Table = nullptr;
    int32_t Index = 0;
    std::vector<int32_t> KeyColumns, IgnoredColumns, CopiedColumns;
    int32_t MaxColumn = -1, MinColumn = -1, SumSqColumn = -1, CountColumn = -1, EndTimeColumn = -1,
            ValueColumn = -1, ThinkColumn = -1;
    int32_t CollectorCount = 0;
    int32_t FlushCount = 0;

    // The table's current row written at once as a single sample.
    void WriteSingleSample() const;
};

class TDataCollector : public THashElement {
public:
    TDataCollector(const TAggTable& table, std::string key, int32_t bucketCount, int32_t granularity);

    void Add();
    // Every used slot averaged and written.
    void WriteAll();
    int64_t HeldBytes() const;

    const TAggTable& Table;
    std::string Key;
    int32_t BucketCount;
    int32_t Granularity;
    int64_t WindowStart = 0;
    int64_t WindowEnd = 0;
    int32_t Head = 0;
    bool NoResize = false;

private:
    struct Slot {
        bool Used = false;
        std::vector<TSba_NumericValue> Cells;
    };
    Slot NewSlot() const;
    int32_t SlotIndex(int64_t t) const;
    int32_t ShiftWindow(int64_t t);
    bool Resize();
    void WriteSlot(Slot& slot);
    void FlushSlot(int32_t i);
    void Retime(int32_t i);

    std::vector<Slot> slots_;
};

class TMainAggObject : public TBaseStrHashTable {
public:
    // Answers the free page-file memory in megabytes, 0 when unknown.
    using TMemoryProbe = std::function<int64_t()>;

    // Ignore text: column names separated by commas. Settings come from "GeneralSettings.txt".
    TMainAggObject(int32_t bucketCount, const std::vector<TSba_DbTable*>& tables, const std::string& ignoreText);
    ~TMainAggObject() override;

    void SetGranularity(int32_t seconds);
    // Raises when a table lacks one of the six required aggregate columns.
    void InitColumns();
    void SetScenarioDuration(int64_t seconds);
    int32_t GetTableIndex(const std::string& tableName) const;
    // Aggregates the current row of that table.
    bool AddRow(int32_t tableIndex, bool enlarge);
    int32_t AdjustBufferSize(bool enlarge);
    void FlushAll();
    // Frees the collectors without writing them.
    void Destroy();

    // The smaller of the system's figure and the room left in the rings' budget.
    int64_t FreeMemoryMB() const;

    TDataCollector* FindCollector(const std::string& key) const { return FindText<TDataCollector>(key); }

    TMemoryProbe MemoryProbe;
    bool KeepsVuser = false;
    int32_t DefMaxAggBuf = DefaultMaxAggBuffer;
    bool MemCheck = true;
    TStringList IgnoreList;
    std::vector<TAggTable> Tables;
    int32_t Granularity = 1;
    int32_t NeededBuckets = 1;
    int32_t NominalBufferSize = 1;
    int32_t BufferSize = 1;
    int32_t NewCollectors = 0;
    int32_t LiveCollectors = 0;
    int32_t CheckInterval = 50;
    bool MemoryShortage = false;
    bool Pinned = false;
    int32_t FlushedTable = -1;

private:
    // Writes (when write) and frees the collectors of one table, or of all with -1.
    void FreeCollectors(int32_t tableIndex, bool write);
};

}  // namespace sba
