/*
 * Gives tests a concrete graph window that draws the series infos already held by its chart data.
 * Rebuild reaches the data through the attached chart, sets up the display settings from info 0,
 * then turns the non-null infos into chart series. GetDisplayType asks the same info 0, so that
 * info decides the window's type even when others are drawn beside it.
 */
#pragma once
// A small graph window over a chart data, rebuilt as the graph windows do it: PrepareRebuild, the
// no-data exception, the rules on every display-settings part, AssignUIInfos, AddSeriesToChart
// per series info, the series count, Apply3D and SetSubTitle.
#include <memory>
#include <string>

#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaSeriesInfo.h"

namespace sba::test {

class TTestChartForm : public TSba_ChartForm {
public:
    explicit TTestChartForm(TComponent* owner = nullptr) : TSba_ChartForm(owner) {}
    std::string ClassName() const override { return "TTestChartForm"; }

    uint8_t Rebuild() override {
        ++Rebuilds;
        PrepareRebuild();
        // Without a chart or its data the rebuild stops after PrepareRebuild, so the code below
        // can use GetChart() unchecked.
        TSba_ChartData* data = GetChart() ? GetChart()->GetChartData() : nullptr;
        if (!data) return 0;
        data->NoData = false;
        int32_t total = 0;
        // A null info counts as 0: infos with 2, null and 0 series give 2 and the rebuild goes on,
        // while a sum of 0 throws before any series is added.
        for (TSba_SeriesInfo* info : data->GetSeriesInfos()) total += info ? info->SeriesCount() : 0;
        if (total == 0) throw ESba_NoDataException("No Data to display");
        TimeBasedXAxis = data->GetSeriesInfo(0) && data->GetSeriesInfo(0)->TimeBasedX;
        // AssignUIInfos passes index 0, so an empty list gets its first entry before that call.
        if (UIInfos.Count() == 0) UIInfos.SetCount(1);
        InstallUIRules();
        AssignUIInfos();
        for (int32_t i = 0; i < data->SeriesInfoCount(); ++i)
            if (TSba_SeriesInfo* info = data->GetSeriesInfo(i)) AddSeriesToChart(i, *info, 1, false);
        SeriesCount = MainChart->SeriesCount();
        Apply3D(GetChart()->View3D);
        TDisplayOptions defaults, current;
        data->GetDefaultDisplayOptions(defaults);
        GetDisplayOptions(current);
        SetSubTitle(*MainChart, defaults, current);
        return 0;
    }
    void AssignUIInfos() override {
        TSba_ChartData* data = GetChart()->GetChartData();
        if (TSba_SeriesInfo* info = data->GetSeriesInfo(0)) AssignSeriesUIInfos(0, *info);
    }
    void GetAvailableDisplayOptions(TDisplayOptionsByType& options) override { options = TDisplayOptionsByType{}; }
    TDisplayType GetDisplayType() override {
        TSba_ChartData* data = GetChart() ? GetChart()->GetChartData() : nullptr;
        TSba_SeriesInfo* info = data ? data->GetSeriesInfo(0) : nullptr;
        return info ? info->DisplayOptions.DisplayType : sbNone;
    }

    int Rebuilds = 0;
};

}  // namespace sba::test
