#pragma once
// The graph data a measurement-tree configuration reads its numbers from: one single graph's chart
// data, seen through the few operations the configuration uses. The single-graph chart data is
// adapted to it where it is built; tests give data of their own.
#include <cstdint>
#include <memory>

namespace sba {

class TSba_FilterData;

// One point of a series: a measurement-tree item id and the point's statistics.
struct TTreeChartPoint {
    int32_t Id = -2;
    double Value = 0;  // the average
    double Count = 0;
    double Min = 0;
    double Max = 0;
    double SumSquares = 0;
};

class ITreeChartData {
public:
    virtual ~ITreeChartData() = default;

    // A full copy that shares nothing with this one (the chart data's copy constructor).
    virtual std::unique_ptr<ITreeChartData> CreateCopy() const = 0;

    // The range of the graph's time filter; false when it has none.
    virtual bool GetTimeFilterRange(double& from, double& to) = 0;
    // Sets the range of the time filter and marks the data modified.
    virtual void SetTimeRange(double from, double to) = 0;
    // The graph's filter.
    virtual TSba_FilterData& GetFilter() = 0;
    // True also marks the data for rebuilding.
    virtual void SetModified(bool value) = 0;
    // The data must be built before its series are read.
    virtual bool NeedsBuild() const = 0;
    // Runs the query and builds the series; may raise.
    virtual void Build() = 0;
    // Builds the series info for the default display options; may raise.
    virtual void UpdateSeriesInfo() = 0;

    virtual int32_t GetSeriesCount() const = 0;
    virtual int32_t GetPointCount(int32_t series) const = 0;
    virtual TTreeChartPoint GetPoint(int32_t series, int32_t index) const = 0;

    // Drops the graph's result table.
    virtual void DropResultTable() = 0;
};

}  // namespace sba
