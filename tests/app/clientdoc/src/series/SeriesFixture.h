#pragma once
// Small series and series infos for the series-info tests.
#include <memory>
#include <string>
#include <vector>

#include "SbaSeriesInfo.h"

namespace sba::test {

// A series of points (x, y), x = 0, 1, ... unless given.
inline std::unique_ptr<TSba_Series> MakeSeries(const std::string& name, const std::vector<double>& ys,
                                               const std::vector<double>& xs = {}, TDisplayType kind = sbLine) {
    auto s = std::make_unique<TSba_Series>();
    s->Name = name;
    s->DisplayKind = kind;
    for (size_t i = 0; i < ys.size(); ++i) s->AddValue(xs.empty() ? static_cast<double>(i) : xs[i], ys[i]);
    return s;
}

// Gives the info one legend column per type, in order.
inline void SetColumns(TSba_SeriesInfo& info, const std::vector<uint8_t>& types) {
    info.ClearLegendColumns();
    info.SetLegendColumnsLength(static_cast<int32_t>(types.size()));
    for (size_t c = 0; c < types.size(); ++c) {
        info.LegendColumns[c] = std::make_unique<TLegendColumn>();
        info.LegendColumns[c]->ColumnType = types[c];
        info.LegendColumns[c]->Name = LegendColumnTypeName(types[c]);
    }
    info.LegendColumnCount = static_cast<int32_t>(types.size());
}

inline std::string Cell(const TSba_SeriesInfo& info, int32_t row, uint8_t type) {
    std::string text;
    info.GetLegendTextByType(row, type, text);
    return text;
}

}  // namespace sba::test
