#pragma once
// A chart data made in memory for the graph-window tests: series infos built from a few numbers,
// and the granularity, time axis, result, build status and flags the windows read. Over the
// plain test chart data or over a single chart data (for what windows do only for single graphs).
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "IniFiles.h"
#include "SbaChartData.h"
#include "SbaFilter.h"
#include "SbaGranularity.h"
#include "SbaGroupBy.h"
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
    TSba_ResultMgr& Manager() { return manager_; }

private:
    TSba_ResultMgr manager_;
    std::unique_ptr<TSba_Result> result_;
};

template <class Base>
class TFakeChartDataOf : public Base {
public:
    std::string ClassName() const override { return ClassNameText; }
    void GetDefaultDisplayOptions(TDisplayOptions& options) const override { options = Defaults; }
    // The next scripted status, else BuildStatus.
    int32_t Build() override {
        ++Builds;
        if (Statuses.empty()) return BuildStatus;
        const int32_t status = Statuses.front();
        Statuses.pop_front();
        return status;
    }
    TSba_GroupByData* GetAdditionalGroupBy() override { return &FakeGroupBy; }
    TSba_GranularityData* GetGranularityList() override { return &FakeGranularity; }
    void ClearAdditionalFilter(bool keepHidden) override {
        ++FilterClears;
        ClearedKeepingHidden = keepHidden;
        FakeFilter.Clear();
        FakeGroupBy.Clear();
        this->SetModified(true);
    }
    void GetGranularity(double& value, int32_t& unit) override { value = GranularityValue, unit = GranularityUnit; }
    double GetGranularityValue() override { return GranularitySeconds; }
    std::string GetGranularityName() override { return GranularityName; }
    TSba_FilterData* GetFilter() override { return &FakeFilter; }
    // Over the plain test chart data: AvailableGroupBy.
    std::unique_ptr<TStringList> GetAvailableGroupBy() override {
        if constexpr (std::is_same_v<Base, TTestChartData>) {
            auto list = std::make_unique<TStringList>();
            list->Assign(AvailableGroupBy);
            return list;
        } else {
            return Base::GetAvailableGroupBy();
        }
    }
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

    std::string ClassNameText = "TFakeChartData";
    TDisplayOptions Defaults;
    int32_t BuildStatus = 0;
    std::deque<int32_t> Statuses;
    int FilterClears = 0;
    bool ClearedKeepingHidden = false;
    TSba_GroupByData FakeGroupBy;
    TSba_GranularityData FakeGranularity;
    int Builds = 0;
    double GranularityValue = 60;
    int32_t GranularityUnit = 2;  // 1 ms, 3 minutes, 4 hours, other seconds
    double GranularitySeconds = 60;
    std::string GranularityName = "Scenario Elapsed Time";
    std::string TimeAxisFormat = "hh:nn:ss";
    bool TimeBased = true;
    bool PieToPercent = false;
    TSba_FilterData FakeFilter;
    TStringList AvailableGroupBy;
};

using TFakeChartData = TFakeChartDataOf<TTestChartData>;
using TFakeSingleChartData = TFakeChartDataOf<TSba_SingleChartData>;

// A chart data of several graphs: the view state picks the current graph, which answers the
// filter, group-by and granularity; the series infos are the merged data's own.
class TFakeMergedChartData : public TFakeChartData {
public:
    explicit TFakeMergedChartData(int graphs) {
        for (int i = 0; i < graphs; ++i) {
            Graphs.push_back(std::make_unique<TFakeChartData>());
            Graphs.back()->Title = "Graph " + std::to_string(i + 1);
        }
    }
    int32_t GetGraphCount() const override { return static_cast<int32_t>(Graphs.size()); }
    TSba_ChartData* GetGraph(int32_t i) override { return Graphs.at(static_cast<size_t>(i)).get(); }
    TSba_ChartData* GetCurrentGraph() override { return Current(); }
    TSba_FilterData* GetFilter() override { return Current()->GetFilter(); }
    TSba_GroupByData* GetAdditionalGroupBy() override { return Current()->GetAdditionalGroupBy(); }
    TSba_GranularityData* GetGranularityList() override { return Current()->GetGranularityList(); }
    TFakeChartData* Graph(int i) const { return Graphs.at(static_cast<size_t>(i)).get(); }

    std::vector<std::unique_ptr<TFakeChartData>> Graphs;

private:
    TFakeChartData* Current() const {
        const size_t i = std::min<size_t>(static_cast<size_t>(std::max(ViewState, 0)), Graphs.size() - 1);
        return Graphs[i].get();
    }
};

}  // namespace sba::test
