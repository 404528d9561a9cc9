// The base graph window's display of standardized values (measurement trends).
#include "MainWindowServices.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaSeriesInfo.h"

namespace sba {

namespace {

inline constexpr char kTrendsAxisTitle[] = "Measurement Trends (standardized values)";

}  // namespace

void TSba_ChartForm::Standardize() {
    SyncSeriesAppearance(false, false);
    MainChart->LeftAxis.Title.Caption = kTrendsAxisTitle;
    NotifyMainForm(3);
}

void TSba_ChartForm::Unstandardize() {
    SyncSeriesAppearance(false, false);
    TSba_ChartData* data = GetChart() ? GetChart()->GetChartData() : nullptr;
    const TSba_SeriesInfo* first = data ? data->GetSeriesInfo(0) : nullptr;
    if (first) MainChart->LeftAxis.Title.Caption = first->GetAxisTitle(1);
    NotifyMainForm(3);
}

}  // namespace sba
