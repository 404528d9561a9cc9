/*
 * Turns monitor samples into table rows, holding back one point per key so that samples of the
 * same time merge before they are written. Add records the interval of each new time, writes the
 * key's older point and stores the new one; WritePoint finds the interval again by the point's
 * rounded time. A key's last point is written only by Flush, which therefore has to run while the
 * table is still open.
 */
#include "SbaMonBDataCollector.h"

#include <cmath>
#include <limits>

#include "Rounding.h"
#include "SbaDbTable.h"

namespace sba {
namespace {

// Monitor_meter columns.
enum : int {
    RowIdColumn = 0,
    IdBColumn = 1,
    TimeColumn = 2,
    ValueColumn = 3,
    IdCColumn = 4,
    IdAColumn = 5,
    ResultColumn = 6,
    MaxColumn = 7,
    MinColumn = 8,
    SumSqColumn = 9,
    CountColumn = 10,
};

// The strict bounds keep the rounded time within 32 bits: 2147483646.9 becomes 2147483647, which
// still fits.
bool IsWholeSecondTime(double time) {
    return std::isfinite(time) && time > std::numeric_limits<int32_t>::min() &&
           time < std::numeric_limits<int32_t>::max();
}

}  // namespace

TMonBDataCollector::TMonBDataCollector(int32_t bucketCount)
    : TBaseStrHashTable(bucketCount), Intervals(std::make_unique<TNumbersHashTable>(IntervalBuckets)) {}

TMonBDataCollector::~TMonBDataCollector() = default;

void TMonBDataCollector::Init(TSba_DbTable* table, int32_t resultId) {
    Table = table;
    ResultId = resultId;
}

void TMonBDataCollector::Add(int32_t idA, int32_t idB, double rate, double value, double time, int32_t idC) {
    if (!IsWholeSecondTime(time)) return;
    if (LastTime < time) {
        const auto t = static_cast<int32_t>(RoundHalfEven(time));
        // With LastTime 100 and a sample at 110, the measured interval is 10 and the fixed one
        // stays at FixedInterval. The subtraction is done in 64 bits so that it cannot overflow.
        int64_t interval = UseMeasuredInterval ? static_cast<int64_t>(t) - LastTime : FixedInterval;
        if (LastTime <= 0) interval = FirstInterval;
        if (!Intervals) Intervals = std::make_unique<TNumbersHashTable>(IntervalBuckets);
        Intervals->Add(t, static_cast<int32_t>(interval));
        LastTime = t;
    }
    const std::string key = std::to_string(idA) + "X" + std::to_string(idB) + "X" + std::to_string(idC);
    TMonBData* data = FindData(key);
    if (!data) {
        data = AppendText<TMonBData>(key);
        data->IdA = idA;
        data->IdB = idB;
        data->IdC = idC;
    }
    // Only a later time completes the pending point. At the same time, rate 2 with value 0
    // followed by rate 0 with value 7 merge into one point with rate 2 and value 7.
    if (data->Pending && data->Time < time) WritePoint(*data);
    if (rate > 0 && std::isfinite(rate)) data->Rate = rate;
    if (value > 0 && std::isfinite(value)) data->Value = value;
    data->Time = time;
    data->Pending = true;
}

void TMonBDataCollector::WritePoint(TMonBData& data) {
    const int32_t interval = IntervalAt(static_cast<int32_t>(RoundHalfEven(data.Time)));
    const long double product = static_cast<long double>(interval) * data.Rate;
    // Counts beyond 2^62 are whole numbers already; rounding them would overflow.
    const auto count = static_cast<double>(std::fabs(product) < 0x1p62L ? RoundHalfEven(product) : product);
    if (count > 0 && std::isfinite(count) && Table) {
        Table->SetInt(RowIdColumn, NextRowId);
        if (NextRowId < std::numeric_limits<int32_t>::max()) ++NextRowId;
        Table->SetInt(IdBColumn, data.IdB);
        Table->SetFloat(TimeColumn, data.Time);
        Table->SetFloat(ValueColumn, data.Value);
        Table->SetInt(IdCColumn, data.IdC);
        Table->SetInt(IdAColumn, data.IdA);
        Table->SetInt(ResultColumn, ResultId);
        Table->SetFloat(MaxColumn, data.Value);
        Table->SetFloat(MinColumn, data.Value);
        // The point stands for count equal samples: value 3 with count 10 gives 90.
        Table->SetFloat(SumSqColumn, data.Value * data.Value * count);
        Table->SetFloat(CountColumn, count);
        Table->WriteRow(true);
    }
    // Cleared even when no row was written, so that the next point does not inherit this rate or
    // value.
    data.Rate = 0.0;
    data.Value = 0.0;
    data.Pending = false;
}

void TMonBDataCollector::Flush() {
    LastTime = 0;
    for (TBucketPos pos = FirstPos(); !IsEndPos(pos); pos = NextPos(pos)) {
        auto* data = static_cast<TMonBData*>(ItemAtPos(pos));
        if (data->Pending) WritePoint(*data);
    }
    // The intervals may go only after the loop, because WritePoint reads them. The zero LastTime
    // makes the next sample start with FirstInterval again.
    Clear();
    if (Intervals) Intervals->Clear();
}

void TMonBDataCollector::Destroy() {
    Clear();
    Intervals.reset();
}

}  // namespace sba
