#pragma once
// TMonBDataCollector: monitor breakdown samples arrive as a rate and a value per time point. Per key
// (three ids) the collector keeps the pending point and writes it as one Monitor_meter row whose
// count is the point's interval times its rate.
#include <cstdint>
#include <memory>
#include <string>

#include "HashTables.h"

namespace sba {

class TSba_DbTable;

// One monitor key with its pending point.
class TMonBData : public THashElement {
public:
    std::string Key;
    int32_t IdA = -1, IdB = -1, IdC = -1;
    double Rate = 0.0;
    double Value = 0.0;
    double Time = 0.0;  // of the pending point
    bool Pending = false;
};

class TMonBDataCollector : public TBaseStrHashTable {
public:
    static constexpr int32_t DefaultBuckets = 256;
    static constexpr int32_t IntervalBuckets = 512;
    static constexpr int32_t FirstInterval = 5;  // the interval of the first point after a flush

    explicit TMonBDataCollector(int32_t bucketCount = DefaultBuckets);
    ~TMonBDataCollector() override;

    // The rows go to Table (not owned), which must be open; column 6 holds the result id.
    void Init(TSba_DbTable* table, int32_t resultId);
    // A sample of key (A, B, C) at Time (seconds). A time that is not finite or beyond 32 bits is
    // ignored, and so is a rate or value that is not finite.
    void Add(int32_t idA, int32_t idB, double rate, double value, double time, int32_t idC);
    // Writes every pending point and forgets all keys and intervals.
    void Flush();
    // Frees the keys and the interval table without writing.
    void Destroy();

    TMonBData* FindData(const std::string& key) const { return FindText<TMonBData>(key); }
    // The interval recorded for a whole-second time, -1 when none was.
    int32_t IntervalAt(int32_t time) const { return Intervals ? Intervals->GetValue(time) : -1; }

    TSba_DbTable* Table = nullptr;
    int32_t ResultId = -1;
    int32_t NextRowId = 0;  // set by the caller, advanced per row written
    int32_t LastTime = 0;
    bool UseMeasuredInterval = false;
    int32_t FixedInterval = FirstInterval;
    std::unique_ptr<TNumbersHashTable> Intervals;

private:
    void WritePoint(TMonBData& data);
};

}  // namespace sba
