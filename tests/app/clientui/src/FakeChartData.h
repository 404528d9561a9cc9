#pragma once
// A chart data made in memory for the graph-window tests: series infos built from a few numbers,
// and the granularity, time axis, result, build status and flags the windows read. Over the
// plain test chart data or over a single chart data (for what windows do only for single graphs).
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "SbaChartData.h"
#include "SbaFilter.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartData.h"
#include "TestChartData.h"

namespace sba::test {

// What a fake series info holds.
struct TFakeInfoSpec {
    TDisplayType DisplayType = sbLine;
    int SeriesCount = 1;
    std::vector<double> Points = {1, 2, 3};  // y values at x = 0, 1, ...
    bool Granularity = true;                 // the info's granularity (time axis) flag
    bool TimeBased = true;
    bool AbsoluteTime = false;
    std::string XTitle = "Elapsed Time";
    std::string YTitle = "Value";
    std::string NamePrefix = "Msr";  // series are named NamePrefix + their number from 1
};

inline std::unique_ptr<TSba_SeriesInfo> MakeSeriesInfo(const TFakeInfoSpec& spec) {
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = spec.DisplayType;
    info->HasTimeAxis = spec.Granularity;
    info->TimeBasedX = spec.TimeBased;
    info->AbsoluteTime = spec.AbsoluteTime;
    info->SetAxisTitle(0, spec.XTitle);
    info->SetAxisTitle(1, spec.YTitle);
    for (int j = 0; j < spec.SeriesCount; ++j) {
        auto* series = new TSba_Series();
        series->Name = spec.NamePrefix + std::to_string(j + 1);
        series->DisplayKind = spec.DisplayType;
        for (size_t i = 0; i < spec.Points.size(); ++i) series->AddValue(static_cast<double>(i), spec.Points[i]);
        info->AddSeries(series);
    }
    return info;
}

// A result whose absolute start and end the test sets.
class TFakeResult {
public:
    TFakeResult(int32_t start, int32_t end) : manager_(true) {
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", "/runs/run1.lrr");
        ini.WriteInteger("Result0", "ScenarioStartTime", start);
        ini.WriteInteger("Result0", "ScenarioEndTime", end);
        result_ = std::make_unique<TSba_Result>(ini, "Result0", &manager_);
    }
    TSba_Result* Get() const { return result_.get(); }

private:
    TSba_ResultMgr manager_;
    std::unique_ptr<TSba_Result> result_;
};

template <class Base>
class TFakeChartDataOf : public Base {
public:
    std::string ClassName() const override { return "TFakeChartData"; }
    void GetDefaultDisplayOptions(TDisplayOptions& options) const override { options = Defaults; }
    int32_t Build() override { return ++Builds, BuildStatus; }
    void GetGranularity(double& value, int32_t& unit) override { value = GranularityValue, unit = GranularityUnit; }
    double GetGranularityValue() override { return GranularitySeconds; }
    std::string GetGranularityName() override { return GranularityName; }
    TSba_FilterData* GetFilter() override { return &FakeFilter; }
    TSba_Result* GetResult() const override { return this->Result; }
    std::string GetTimeAxisFormat() override { return TimeAxisFormat; }
    bool IsAbsoluteTime() override { return this->AbsoluteTime; }
    bool IsTimeBased() override { return TimeBased; }
    bool GetSetPieToPercent() override { return PieToPercent; }

    // Series info I becomes the chart data's I-th (the chart data owns it).
    void AddInfo(std::unique_ptr<TSba_SeriesInfo> info) {
        const int32_t n = this->SeriesInfos.Count();
        this->SeriesInfos.SetCount(n + 1);
        this->SeriesInfos.SetItem(n, info.release());
    }
    void AddInfo(const TFakeInfoSpec& spec) { AddInfo(MakeSeriesInfo(spec)); }

    TDisplayOptions Defaults;
    int32_t BuildStatus = 0;
    int Builds = 0;
    double GranularityValue = 60;
    int32_t GranularityUnit = 2;  // 1 ms, 3 minutes, 4 hours, other seconds
    double GranularitySeconds = 60;
    std::string GranularityName = "Scenario Elapsed Time";
    std::string TimeAxisFormat = "hh:nn:ss";
    bool TimeBased = true;
    bool PieToPercent = false;
    TSba_FilterData FakeFilter;
};

using TFakeChartData = TFakeChartDataOf<TTestChartData>;
using TFakeSingleChartData = TFakeChartDataOf<TSba_SingleChartData>;

}  // namespace sba::test
