#pragma once
// A chart document around a fake chart data for the table views, and the grid as rows of texts.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "Grids.h"
#include "SbaChart.h"

namespace sba::test {

class TGridChartData : public TFakeChartData {
public:
    TGridChartData() { NotReady = false; }
    std::string GetXAxisTitle() override { return XTitle; }
    std::string XTitle = "Elapsed time";
};

// Series info with one series per entry of Points: y values at the x values Xs.
inline std::unique_ptr<TSba_SeriesInfo> MakeXYInfo(const std::vector<double>& xs,
                                                    const std::vector<std::vector<double>>& ys,
                                                    const std::string& graphName = "", bool timeAxis = true) {
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->HasTimeAxis = timeAxis;
    info->GraphName = graphName;
    info->SetAxisTitle(0, "X title");
    info->MinX = static_cast<float>(xs.empty() ? 1e30 : xs.front());
    info->MaxX = static_cast<float>(xs.empty() ? -1e30 : xs.back());
    for (size_t s = 0; s < ys.size(); ++s) {
        auto* series = new TSba_Series();
        series->Name = graphName + "Msr" + std::to_string(s + 1);
        for (size_t i = 0; i < xs.size() && i < ys[s].size(); ++i)
            if (!std::isnan(ys[s][i])) series->AddValue(xs[i], ys[s][i]);
        info->AddSeries(series);
    }
    return info;
}

// The chart owns Data; Data is kept for the test.
struct TGridChart {
    explicit TGridChart(uint8_t type = 0) {
        auto owned = std::make_unique<TGridChartData>();
        Data = owned.get();
        Chart = TSba_Chart::CreateWithData(std::move(owned), type);
        Chart->Title = "Hits: per/Second";
    }
    TGridChartData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
};

inline std::vector<std::vector<std::string>> GridRows(const TStringGrid& grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid.RowCount(); ++r) rows.push_back(grid.Rows(r));
    return rows;
}

inline bool GridEmpty(const TStringGrid& grid) {
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            if (!grid.Cells(c, r).empty()) return false;
    return true;
}

}  // namespace sba::test
