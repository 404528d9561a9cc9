#pragma once
// TDimensionRanges: named value ranges (with a precision) per value of one dimension, for the value
// columns listed in Values. TDimensionRangesList holds them per dimension and narrows a histogram's
// range and precision from them.
#include <memory>
#include <string>
#include <vector>

#include "StringList.h"

namespace sba {

struct TOneRange {
    std::string Name;  // a value of the dimension
    double Low = 0;
    double High = 0;
    double Precision = 0;
};

class TDimensionRanges {
public:
    explicit TDimensionRanges(std::string dimensionName = "") : DimensionName(std::move(dimensionName)) {}

    void AddRange(const std::string& name, double low, double high, double precision);
    // The first record named name, when valueColumn is among Values.
    bool Lookup(const std::string& name, const std::string& valueColumn, double& low, double& high,
                double& precision) const;
    void Assign(const TDimensionRanges& source);

    std::string DimensionName;
    TStringList Values;
    std::vector<TOneRange> Ranges;
};

class TDimensionRangesList {
public:
    // Takes ownership.
    void Add(std::unique_ptr<TDimensionRanges> ranges) { items_.push_back(std::move(ranges)); }
    TDimensionRanges* GetItem(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    // Exact, case-sensitive; nullptr when none.
    TDimensionRanges* FindByName(const std::string& dimensionName) const;
    void Clear() { items_.clear(); }
    void Assign(const TDimensionRangesList& source);

    // For each line "dimension=value" of pairs whose value has a record for valueColumn:
    // low := max(low, record's), high := min(high, record's), precision := min(precision, record's).
    void NarrowRange(const TStringList& pairs, const std::string& valueColumn, double& low, double& high,
                     double& precision) const;

private:
    std::vector<std::unique_ptr<TDimensionRanges>> items_;
};

}  // namespace sba
