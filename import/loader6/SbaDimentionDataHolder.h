#pragma once
// TSba_DimentionDataHolder: the minimum and maximum of the eleven web breakdown components, kept in
// the first eleven records of a value-range object. The first update sets both ends.
#include <array>

#include "SbaRCDimensionData.h"

namespace sba {

constexpr int BreakdownComponentCount = 11;
using TBreakdownValues = std::array<double, BreakdownComponentCount>;

class TSba_DimentionDataHolder : public TSba_RCDimensionData {
public:
    TSba_DimentionDataHolder();

    void UpdateMinMax(const TBreakdownValues& values);
    void UpdateMin(const TBreakdownValues& values);
    void UpdateMax(const TBreakdownValues& values);

    double Min(int component) const { return Record(component).Min; }
    double Max(int component) const { return Record(component).Max; }

    bool FFirst = true;
};

}  // namespace sba
