/*
 * Condenses loader rows into one row per key and time bucket, with count, average, minimum,
 * maximum and sum of squares. TMainAggObject::AddRow turns a table's current row into a key and
 * passes the row to that key's TDataCollector, which keeps a ring of slots over a moving time
 * window and writes a slot when the window leaves it. When memory runs short, new collectors get
 * smaller rings, or one table's collectors are written and freed. InitColumns and SetGranularity,
 * then SetScenarioDuration, come before the first AddRow; FlushAll writes what is still held at
 * the end.
 */
#include "SbaAggregation.h"

#include <algorithm>
#include <cmath>

#include "IniFiles.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {
namespace {

// Halves to even.
int32_t RoundEven(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

double CellNumber(const TSba_DbTable& table, int32_t column) {
    const TSba_DbCell& cell = table.Cells[static_cast<size_t>(column)];
    return cell.Kind == CellKindFloat ? cell.FloatValue : static_cast<double>(cell.IntValue);
}

void SetNumber(TSba_NumericValue& cell, double v) {
    cell.FloatValue = v;
    cell.IntValue = static_cast<int32_t>(std::trunc(v));
}

// Unlike %, the result is not negative for a positive n: Mod(-1, 5) is 4.
int64_t Mod(int64_t a, int64_t n) { return ((a % n) + n) % n; }

}  // namespace

// Writes the table's current row as an aggregate of one sample. Its end time stays as it came and
// is not moved to the start of a bucket.
void TAggTable::WriteSingleSample() const {
    const double v = CellNumber(*Table, ValueColumn);
    Table->SetFloat(MaxColumn, v);
    Table->SetFloat(MinColumn, v);
    Table->SetFloat(SumSqColumn, v * v);
    Table->SetFloat(CountColumn, 1.0);
    for (int32_t c : IgnoredColumns) Table->SetInt(c, -1);
    Table->WriteRow(true);
}

TDataCollector::TDataCollector(const TAggTable& table, std::string key, int32_t bucketCount, int32_t granularity)
    : Table(table), Key(std::move(key)), BucketCount(std::max(1, bucketCount)), Granularity(std::max(1, granularity)) {
    WindowEnd = static_cast<int64_t>(BucketCount) * Granularity;
    slots_.reserve(static_cast<size_t>(BucketCount));
    for (int32_t i = 0; i < BucketCount; ++i) {
        slots_.push_back(NewSlot());
        Retime(i);
    }
}

TDataCollector::Slot TDataCollector::NewSlot() const {
    Slot slot;
    slot.Cells.resize(static_cast<size_t>(Table.Table->ColumnCount));
    // Set once per slot: CopiedColumns leaves the ignored columns out, so the -1 survives each
    // reuse of the slot.
    for (int32_t c : Table.IgnoredColumns) SetNumber(slot.Cells[static_cast<size_t>(c)], -1);
    return slot;
}

// An estimate for FreeMemoryMB: the slots with their cells, the object and its key.
int64_t TDataCollector::HeldBytes() const {
    return static_cast<int64_t>(slots_.size()) *
               (static_cast<int64_t>(sizeof(Slot)) + Table.Table->ColumnCount * static_cast<int64_t>(sizeof(TSba_NumericValue))) +
           static_cast<int64_t>(sizeof(*this) + Key.size());
}

// Stamps a slot with the start of its bucket, found from its distance to Head around the ring.
// With Head 2, 5 slots of width 10 and WindowStart 100, slot 1 is 4 steps on and gets 140.
void TDataCollector::Retime(int32_t i) {
    SetNumber(slots_[static_cast<size_t>(i)].Cells[static_cast<size_t>(Table.EndTimeColumn)],
              static_cast<double>(WindowStart + Mod(i - Head, BucketCount) * Granularity));
}

// The reverse of Retime: with the same numbers, time 147 is 4 buckets in and lands in slot 1. The
// time must lie inside the window, or the ring wraps to another bucket's slot.
int32_t TDataCollector::SlotIndex(int64_t t) const {
    return static_cast<int32_t>(Mod(Head + (t - WindowStart) / Granularity, BucketCount));
}

void TDataCollector::Add() {
    const TSba_DbTable& row = *Table.Table;
    const int64_t t = static_cast<int64_t>(std::trunc(CellNumber(row, Table.EndTimeColumn)));
    // The bucket of a row older than the window may already be written, so the row goes out by
    // itself.
    if (t < WindowStart) return Table.WriteSingleSample();
    const int32_t i = t < WindowEnd ? SlotIndex(t) : ShiftWindow(t);
    Slot& slot = slots_[static_cast<size_t>(i)];
    auto cell = [&slot](int32_t c) -> TSba_NumericValue& { return slot.Cells[static_cast<size_t>(c)]; };
    const double v = CellNumber(row, Table.ValueColumn);
    const double think = Table.ThinkColumn >= 0 ? CellNumber(row, Table.ThinkColumn) : 0.0;
    if (!slot.Used) {
        slot.Used = true;
        SetNumber(cell(Table.MaxColumn), v);
        SetNumber(cell(Table.MinColumn), v);
        SetNumber(cell(Table.ValueColumn), v);
        SetNumber(cell(Table.SumSqColumn), v * v);
        SetNumber(cell(Table.CountColumn), 1.0);
        if (Table.ThinkColumn >= 0) SetNumber(cell(Table.ThinkColumn), think);
        // Taken from the first row of the bucket only; later rows add to the aggregate columns
        // alone.
        for (int32_t c : Table.CopiedColumns) {
            const TSba_DbCell& source = row.Cells[static_cast<size_t>(c)];
            cell(c).IntValue = source.IntValue;
            cell(c).FloatValue = source.FloatValue;
        }
        return;
    }
    if (v > cell(Table.MaxColumn).FloatValue)
        SetNumber(cell(Table.MaxColumn), v);
    else if (v < cell(Table.MinColumn).FloatValue)
        SetNumber(cell(Table.MinColumn), v);
    SetNumber(cell(Table.SumSqColumn), cell(Table.SumSqColumn).FloatValue + v * v);
    // Value and Think Time hold sums while the slot is filling; WriteSlot turns them into
    // averages.
    SetNumber(cell(Table.ValueColumn), cell(Table.ValueColumn).FloatValue + v);
    SetNumber(cell(Table.CountColumn), cell(Table.CountColumn).FloatValue + 1.0);
    if (Table.ThinkColumn >= 0) SetNumber(cell(Table.ThinkColumn), cell(Table.ThinkColumn).FloatValue + think);
}

// Moves the window just far enough for t to fall in its last bucket. With window 0 to 50, width 10
// and t = 73, m is 23 / 10 + 1 = 3, and the window becomes 30 to 80.
int32_t TDataCollector::ShiftWindow(int64_t t) {
    const int64_t m = (t - WindowEnd) / Granularity + 1;
    if (m >= BucketCount) {
        // The jump leaves every old bucket behind, so the window is rebuilt around t: with width
        // 10 and t = 183 it ends at 190.
        WindowEnd = t - Mod(t, Granularity) + Granularity;
        WindowStart = WindowEnd - static_cast<int64_t>(Granularity) * BucketCount;
        if (!Resize()) {
            Head = static_cast<int32_t>(Mod(Head + m, BucketCount));
            for (int32_t i = 0; i < BucketCount; ++i) FlushSlot(i);
        }
    } else {
        WindowStart += m * Granularity;
        WindowEnd = WindowStart + static_cast<int64_t>(BucketCount) * Granularity;
        const int32_t oldHead = Head;
        Head = static_cast<int32_t>(Mod(oldHead + m, BucketCount));
        // Only the m oldest slots leave the window. WindowStart and Head must be set by now, as
        // FlushSlot stamps each freed slot with its new time from them.
        for (int64_t j = 0; j < m; ++j) FlushSlot(static_cast<int32_t>(Mod(oldHead + j, BucketCount)));
    }
    return SlotIndex(t);
}

bool TDataCollector::Resize() {
    if (BucketCount >= AggRingGrowthLimit || NoResize) return false;
    // Must come before the window changes, because the slots still carry the times of their old
    // buckets.
    for (Slot& slot : slots_) WriteSlot(slot);
    BucketCount += AggRingGrowth;
    // Reaches 200 buckets further back, but not below 0, so that rows arriving late still find a
    // slot. With AggRingGrowth at least 200, the new end is not before the old one and t stays
    // inside.
    WindowStart = std::max<int64_t>(WindowStart - 200LL * Granularity, 0);
    WindowEnd = WindowStart + static_cast<int64_t>(BucketCount) * Granularity;
    // Puts each bucket in the slot given by its number modulo BucketCount: with width 10, 250
    // slots and start 3000, bucket 300 gets slot 50.
    Head = static_cast<int32_t>(Mod(Mod(WindowStart, static_cast<int64_t>(Granularity) * BucketCount) / Granularity,
                                    BucketCount));
    while (static_cast<int32_t>(slots_.size()) < BucketCount) slots_.push_back(NewSlot());
    for (int32_t i = 0; i < BucketCount; ++i) Retime(i);
    return true;
}

// Writes a filled slot and frees it for reuse. Values 2, 4 and 9 leave as average 5 with count 3,
// while the sum of squares stays the sum 101. A used slot has a count of at least 1, so the
// division is sound.
void TDataCollector::WriteSlot(Slot& slot) {
    if (!slot.Used) return;
    const double count = slot.Cells[static_cast<size_t>(Table.CountColumn)].FloatValue;
    auto average = [&](int32_t c) {
        if (c >= 0) SetNumber(slot.Cells[static_cast<size_t>(c)], slot.Cells[static_cast<size_t>(c)].FloatValue / count);
    };
    average(Table.ValueColumn);
    average(Table.ThinkColumn);
    Table.Table->WriteValues(slot.Cells);
    slot.Used = false;
}

// The write comes first, since the row must carry the time of the bucket that is ending.
void TDataCollector::FlushSlot(int32_t i) {
    WriteSlot(slots_[static_cast<size_t>(i)]);
    Retime(i);
}

void TDataCollector::WriteAll() {
    for (Slot& slot : slots_) WriteSlot(slot);
}

TMainAggObject::TMainAggObject(int32_t bucketCount, const std::vector<TSba_DbTable*>& tables,
                               const std::string& ignoreText)
    : TBaseStrHashTable(std::max(1, ignoreText.find("Vuser ID") == std::string::npos ? bucketCount * 8 : bucketCount)),
      MemoryProbe(GetAvailPageFileMB) {
    // The base class call above repeats this test because members are not yet set when the base is
    // built.
    KeepsVuser = ignoreText.find("Vuser ID") == std::string::npos;
    const TMemIniFile settings(GetDataPath() + "GeneralSettings.txt");
    DefMaxAggBuf = std::max(1, settings.ReadInteger("General", "DefMaxAggBuf", DefaultMaxAggBuffer));
    MemCheck = settings.ReadBool("General", "MemCheck", true);
    TStringList pieces;
    SplitCommaList(ignoreText, pieces, false);
    for (int i = 0; i < pieces.Count(); ++i) IgnoreList.Add(Trim(pieces[i]));
    for (size_t i = 0; i < tables.size(); ++i) {
        TAggTable record;
        record.Table = tables[i];
        record.Index = static_cast<int32_t>(i);
        TSba_FieldNumbers keys, ignored;
        // A table without metadata gets no key columns, so all its rows share one key.
        if (record.Table->LoaderMetadata)
            record.Table->LoaderMetadata->GetJoinFieldNumbers(record.Table->TableName, IgnoreList, keys, ignored);
        record.KeyColumns = keys.Numbers;
        record.IgnoredColumns = ignored.Numbers;
        Tables.push_back(std::move(record));
    }
}

TMainAggObject::~TMainAggObject() = default;

// At least 1, since the value serves as a divisor. It must be set before SetScenarioDuration, and
// collectors already made keep their own width.
void TMainAggObject::SetGranularity(int32_t seconds) { Granularity = std::max(1, seconds); }

void TMainAggObject::InitColumns() {
    for (TAggTable& t : Tables) {
        TSba_DbTable& table = *t.Table;
        t.MaxColumn = table.FindColumn("Amaximum");
        t.MinColumn = table.FindColumn("Aminimum");
        t.SumSqColumn = table.FindColumn("AsumSq");
        t.CountColumn = table.FindColumn("Acount");
        t.EndTimeColumn = table.FindColumn("End Time");
        t.ValueColumn = table.FindColumn("Value");
        t.ThinkColumn = table.FindColumn("Think Time");
        const std::vector<int32_t> aggregates{t.MaxColumn,     t.MinColumn,   t.SumSqColumn, t.CountColumn,
                                              t.EndTimeColumn, t.ValueColumn, t.ThinkColumn};
        // The last entry, Think Time, is left out of the check because it may be missing; the
        // other six are required.
        if (std::find(aggregates.begin(), aggregates.end() - 1, -1) != aggregates.end() - 1)
            throw Exception("The table " + table.TableName + " has no aggregate columns");
        t.CopiedColumns.clear();
        for (int32_t c = 0; c < table.ColumnCount; ++c) {
            const bool ignored = std::find(t.IgnoredColumns.begin(), t.IgnoredColumns.end(), c) != t.IgnoredColumns.end();
            if (!ignored && std::find(aggregates.begin(), aggregates.end(), c) == aggregates.end())
                t.CopiedColumns.push_back(c);
        }
    }
}

// Sizes the rings from the run's length: 3600 seconds at width 5 need 720 buckets, cut to
// DefMaxAggBuf if that is lower. When Vuser ID is kept, each collector starts with a single
// bucket.
void TMainAggObject::SetScenarioDuration(int64_t seconds) {
    NeededBuckets = std::max(1, RoundEven(static_cast<double>(std::max<int64_t>(seconds, 0)) / Granularity));
    if (KeepsVuser) {
        DefMaxAggBuf = std::min(DefMaxAggBuf, 1);
        NeededBuckets = 1;
    }
    BufferSize = std::min(NeededBuckets, DefMaxAggBuf);
    NominalBufferSize = BufferSize;
}

// The -1 for an unknown name must not go on to AddRow, where it raises an out-of-range error.
int32_t TMainAggObject::GetTableIndex(const std::string& tableName) const {
    for (const TAggTable& t : Tables)
        if (t.Table->TableName == tableName) return t.Index;
    return -1;
}

// What is left of the engine's own budget, capped by the system's figure. A probe result of 0 or
// less counts as no answer. The walk over all collectors is costly, so AddRow asks only at
// intervals.
int64_t TMainAggObject::FreeMemoryMB() const {
    int64_t held = 0;
    for (TBucketPos pos = FirstPos(); !IsEndPos(pos); pos = NextPos(pos))
        held += static_cast<TDataCollector*>(ItemAtPos(pos))->HeldBytes();
    const int64_t room = std::max<int64_t>(0, AggMemoryBudgetMB - held / (1024 * 1024));
    const int64_t system = MemoryProbe ? MemoryProbe() : 0;
    return system <= 0 ? room : std::min(system, room);
}

bool TMainAggObject::AddRow(int32_t tableIndex, bool enlarge) {
    TAggTable& table = Tables.at(static_cast<size_t>(tableIndex));
    // Table 2 with key cells 7 and 15 gives "2X7X15"; the X keeps cells 1 and 23 apart from 12 and
    // 3.
    std::string key = std::to_string(tableIndex);
    for (int32_t c : table.KeyColumns) key += "X" + std::to_string(table.Table->Cells[static_cast<size_t>(c)].IntValue);
    TDataCollector* collector = FindCollector(key);
    if (!collector) {
        int32_t size;
        // Rows that the flushed table writes singly below count here too, so memory is checked
        // again even if no collector is made.
        if (++NewCollectors >= CheckInterval) {
            NewCollectors = 0;
            size = AdjustBufferSize(enlarge);
        } else if (enlarge && BufferSize == DefMaxAggBuf) {
            // Half as large again, but no more than the run needs: 100 becomes 150, or 130 if
            // NeededBuckets is 130.
            size = std::min(NeededBuckets, RoundEven(BufferSize * 1.5));
        } else {
            size = BufferSize;
        }
        // Tested after AdjustBufferSize, which may have just set or cleared FlushedTable. New keys
        // of that table get no collector while memory is short.
        if (FlushedTable == tableIndex) {
            table.WriteSingleSample();
            return true;
        }
        auto made = std::make_unique<TDataCollector>(table, key, size, Granularity);
        made->NoResize = size <= 1 || BufferSize != NominalBufferSize;
        collector = made.get();
        Append(BucketOfText(key), std::move(made));
        ++table.CollectorCount;
        ++LiveCollectors;
    }
    collector->Add();
    return true;
}

// Picks the ring size for new collectors from the free megabytes. A nominal size of 100 stays 100
// above 45, and becomes 50 from 36, 20 from 26 and 10 from 16; below 16 a whole table is written
// and freed. Without MemCheck the fixed 46 selects the top band.
int32_t TMainAggObject::AdjustBufferSize(bool enlarge) {
    const int64_t m = MemCheck ? FreeMemoryMB() : 46;
    const int32_t half = std::max(1, RoundEven(NominalBufferSize / 2.0));
    int32_t result;
    if (m > 45) {
        // Once a shortage has occurred, even plenty of memory brings back only half the nominal
        // size.
        BufferSize = MemoryShortage ? half : NominalBufferSize;
        result = enlarge && BufferSize == DefMaxAggBuf ? std::min(NeededBuckets, RoundEven(BufferSize * 1.5)) : BufferSize;
    } else if (m >= 36) {
        BufferSize = half;
        result = BufferSize;
    } else if (m >= 26) {
        return BufferSize = std::max(1, RoundEven(NominalBufferSize / 5.0));
    } else if (m >= 16) {
        return BufferSize = std::max(1, RoundEven(NominalBufferSize / 10.0));
    } else {
        MemoryShortage = true;
        NewCollectors = 49;  // the next new collector checks again
        int32_t chosen = 0;
        // Goes by the collectors made so far, freed ones included; on a tie the lower index wins.
        for (const TAggTable& t : Tables)
            if (t.CollectorCount > Tables[static_cast<size_t>(chosen)].CollectorCount) chosen = t.Index;
        TAggTable& table = Tables[static_cast<size_t>(chosen)];
        ++table.FlushCount;
        // Pressure has moved to another table, so the earlier one loses its pin and one of its
        // counted flushes.
        if (FlushedTable >= 0 && FlushedTable != chosen) {
            Pinned = false;
            CheckInterval = 50;
            --Tables[static_cast<size_t>(FlushedTable)].FlushCount;
        }
        // On reaching a count of 3 the table is pinned: it stays without collectors even when
        // memory recovers, and checks become rarer.
        if (table.FlushCount > 2) {
            Pinned = true;
            CheckInterval = 200;
        }
        FlushedTable = chosen;
        FreeCollectors(chosen, true);
        BufferSize = NominalBufferSize;
        for (TBucketPos pos = FirstPos(); !IsEndPos(pos); pos = NextPos(pos))
            static_cast<TDataCollector*>(ItemAtPos(pos))->NoResize = true;
        return BufferSize;
    }
    // Only the two upper bands get here, so an unpinned table collects again once at least 36 MB
    // are free.
    if (!Pinned) FlushedTable = -1;
    return result;
}

// A negative index selects every table. Without write, the samples still held are lost.
void TMainAggObject::FreeCollectors(int32_t tableIndex, bool write) {
    for (int32_t b = 0; b < BucketCount(); ++b) {
        THashBucket* list = Bucket(b);
        if (!list) continue;
        auto chosen = [&](int32_t i) {
            auto* collector = static_cast<TDataCollector*>((*list)[static_cast<size_t>(i)].get());
            return tableIndex < 0 || collector->Table.Index == tableIndex ? collector : nullptr;
        };
        const int32_t n = static_cast<int32_t>(list->size());
        if (write)
            for (int32_t i = 0; i < n; ++i)
                if (TDataCollector* collector = chosen(i)) collector->WriteAll();
        // Runs backward so that erasing an entry does not shift those still to be visited.
        for (int32_t i = n - 1; i >= 0; --i) {
            if (!chosen(i)) continue;
            EraseAt(b, i);
            --LiveCollectors;
        }
    }
}

void TMainAggObject::FlushAll() {
    // Written in walk order (buckets ascending, each in insertion order).
    for (TBucketPos pos = FirstPos(); !IsEndPos(pos); pos = NextPos(pos))
        static_cast<TDataCollector*>(ItemAtPos(pos))->WriteAll();
    // Only after the walk above, since Destroy drops the collectors without writing them.
    Destroy();
    BufferSize = NominalBufferSize;
}

void TMainAggObject::Destroy() {
    Clear();
    NewCollectors = 0;
    LiveCollectors = 0;
}

}  // namespace sba
