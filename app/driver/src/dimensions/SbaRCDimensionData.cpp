/*
 * Collects a Min and Max per index while values stream in, and separately flags which indexes
 * occurred. Ranges and flags live in independent arrays that grow on demand with 50 spare entries.
 * Flags are shifted by one so that index -1 has a place, and a walk over them gives the used
 * indexes as texts.
 */
#include "SbaRCDimensionData.h"

#include <algorithm>

#include "SysUtils.h"

namespace sba {

TSba_RCDimensionData::TSba_RCDimensionData() {
    GrowRecords(50);
    GrowFlags(50);
    // Position 0 stands for index -1, so -1 is listed even when MarkUsed was not called.
    used_[0] = true;
}

void TSba_RCDimensionData::GrowRecords(int32_t count) {
    records_.resize(static_cast<size_t>(count) + 50, TRelatedContinuousDimensionValue{"NV", 100000, -100000});
    unset_.resize(records_.size(), true);
}

void TSba_RCDimensionData::GrowFlags(int32_t count) { used_.resize(static_cast<size_t>(count) + 50, false); }

void TSba_RCDimensionData::UpdateRange(const std::string& name, int32_t index, double value) {
    if (index < 0 || index == INT32_MAX) return;
    recordCount_ = std::max(recordCount_, index + 1);
    // Index 100 makes the count 101, past the initial 100 records, and the arrays grow to 151.
    if (recordCount_ > RecordCapacity()) GrowRecords(recordCount_);
    TRelatedContinuousDimensionValue& r = records_[static_cast<size_t>(index)];
    if (unset_[static_cast<size_t>(index)]) {
        r.Name = name;
        r.Max = std::max(value, -100000.0);
        r.Min = std::min(value, 100000.0);
        unset_[static_cast<size_t>(index)] = false;
    } else if (value > r.Max) {
        r.Max = value;
    } else if (value < r.Min) {
        r.Min = value;
    }
}

void TSba_RCDimensionData::MarkUsed(int32_t index) {
    if (index < -1 || index == INT32_MAX) return;
    highestUsed_ = std::max(highestUsed_, index + 1);
    if (highestUsed_ > FlagCapacity() - 1) GrowFlags(highestUsed_);
    used_[static_cast<size_t>(index + 1)] = true;
}

void TSba_RCDimensionData::GetUsedIndexes(TStringList* list) const {
    if (!list) return;
    list->Clear();
    for (int32_t pos = 0; pos <= highestUsed_; ++pos)
        if (used_[static_cast<size_t>(pos)]) list->Add(IntToStr(pos - 1));
}

}  // namespace sba
