#pragma once
// TSba_RCDimensionData: the value range per index that a loader collects for a related
// dimension while a run is imported, and which indexes were used.
#include <cstdint>
#include <string>
#include <vector>

#include "SbaDimension.h"
#include "StringList.h"

namespace sba {

class TSba_RCDimensionData {
public:
    TSba_RCDimensionData();
    virtual ~TSba_RCDimensionData() = default;

    // Widens the range of Index by Value; the first value of an index also names it. A negative
    // index is ignored.
    void UpdateRange(const std::string& name, int32_t index, double value);
    // Index -1 and above; others are ignored.
    void MarkUsed(int32_t index);
    // The used indexes as texts, -1 first; nothing when List is nil.
    void GetUsedIndexes(TStringList* list) const;

    int32_t RecordCount() const { return recordCount_; }
    int32_t HighestUsed() const { return highestUsed_; }
    int32_t RecordCapacity() const { return static_cast<int32_t>(records_.size()); }
    int32_t FlagCapacity() const { return static_cast<int32_t>(used_.size()); }
    // Index below RecordCapacity.
    const TRelatedContinuousDimensionValue& Record(int32_t index) const { return records_.at(static_cast<size_t>(index)); }
    bool IsUnset(int32_t index) const { return unset_.at(static_cast<size_t>(index)); }

    // For the loader's subclass; this class does not read them.
    double InitialMin = 10000;
    double InitialMax = -10000;

protected:
    // For subclasses that keep ranges of their own in the records; Index below RecordCapacity.
    TRelatedContinuousDimensionValue& MutableRecord(int32_t index) { return records_.at(static_cast<size_t>(index)); }

private:
    void GrowRecords(int32_t count);
    void GrowFlags(int32_t count);

    std::vector<TRelatedContinuousDimensionValue> records_;
    std::vector<bool> unset_;
    std::vector<bool> used_;  // position Index + 1
    int32_t highestUsed_ = 0;
    int32_t recordCount_ = 0;
};

}  // namespace sba
