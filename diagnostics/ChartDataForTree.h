#pragma once
// A graph's chart data as the graph data of a measurement-tree configuration: the configuration
// owns the chart data through this adapter. Copies are made through the chart-data class registry
// by the chart data's class name.
#include <memory>

#include "TreeChartData.h"

namespace sba {

class TSba_ChartData;
class TSba_SeriesInfo;

class TChartDataForTree : public ITreeChartData {
public:
    explicit TChartDataForTree(std::unique_ptr<TSba_ChartData> chartData);
    ~TChartDataForTree() override;

    // Raises when no class of the chart data's name is registered with a copy constructor.
    std::unique_ptr<ITreeChartData> CreateCopy() const override;
    bool GetTimeFilterRange(double& from, double& to) override;
    void SetTimeRange(double from, double to) override;
    // Raises when the chart data has no filter.
    TSba_FilterData& GetFilter() override;
    void SetModified(bool value) override;
    bool NeedsBuild() const override;
    void Build() override;
    // The series info of the chart data's default display options.
    void UpdateSeriesInfo() override;
    int32_t GetSeriesCount() const override;
    int32_t GetPointCount(int32_t series) const override;
    // Arrays the series lacks give 0.
    TTreeChartPoint GetPoint(int32_t series, int32_t index) const override;
    void DropResultTable() override;

    TSba_ChartData& ChartData() const { return *chartData_; }

private:
    std::unique_ptr<TSba_ChartData> chartData_;
    TSba_SeriesInfo* seriesInfo_ = nullptr;  // the chart data's
};

}  // namespace sba
