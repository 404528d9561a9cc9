/*
 * Keeps, per dimension, the low, high and precision that apply to each of its values, and narrows
 * a caller's range by them. NarrowRange finds the dimension by name in the list, then Lookup finds
 * the value's range, provided the value column is one listed in Values.
 */
#include "SbaDimensionRanges.h"

#include <algorithm>

namespace sba {

void TDimensionRanges::AddRange(const std::string& name, double low, double high, double precision) {
    Ranges.push_back(TOneRange{name, low, high, precision});
}

// The outputs are written only on success, and the first range with that name wins over later
// ones.
bool TDimensionRanges::Lookup(const std::string& name, const std::string& valueColumn, double& low,
                              double& high, double& precision) const {
    if (Values.IndexOf(valueColumn) < 0) return false;
    for (const TOneRange& r : Ranges) {
        if (r.Name == name) {
            low = r.Low;
            high = r.High;
            precision = r.Precision;
            return true;
        }
    }
    return false;
}

void TDimensionRanges::Assign(const TDimensionRanges& source) {
    if (&source == this) return;
    DimensionName = source.DimensionName;
    Values.Assign(source.Values);
    Ranges = source.Ranges;
}

TDimensionRanges* TDimensionRangesList::FindByName(const std::string& dimensionName) const {
    for (const auto& item : items_)
        if (item->DimensionName == dimensionName) return item.get();
    return nullptr;
}

void TDimensionRangesList::Assign(const TDimensionRangesList& source) {
    if (&source == this) return;
    // Destroys the held objects, so pointers from an earlier FindByName become invalid.
    Clear();
    for (const auto& item : source.items_) {
        auto copy = std::make_unique<TDimensionRanges>();
        copy->Assign(*item);
        items_.push_back(std::move(copy));
    }
}

// Intersects the ranges and keeps the finest precision, so the caller must set all three
// beforehand. Starting from 0 to 100, ranges 10 to 50 and 20 to 80 leave 20 to 50. Ranges that do
// not overlap leave low above high.
void TDimensionRangesList::NarrowRange(const TStringList& pairs, const std::string& valueColumn, double& low,
                                       double& high, double& precision) const {
    for (int i = 0; i < pairs.Count(); ++i) {
        const TDimensionRanges* ranges = FindByName(pairs.Names(i));
        double l, h, p;
        if (ranges && ranges->Lookup(pairs.ValueFromIndex(i), valueColumn, l, h, p)) {
            low = std::max(low, l);
            high = std::min(high, h);
            precision = std::min(precision, p);
        }
    }
}

}  // namespace sba
