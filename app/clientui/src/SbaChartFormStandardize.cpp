// The base graph window's display of standardized values (measurement trends).
#include "MainWindowServices.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"

namespace sba {

namespace {

inline constexpr char kTrendsAxisTitle[] = "Measurement Trends (standardized values)";

}  // namespace

void TSba_ChartForm::ActionStandardizeExecute(TObject*) {
    NotifyMainForm(10);
    // Checked still holds the old state here. Each branch writes the new one itself, so one click
    // flips the display.
    if (ActionStandardize->Checked)
        Unstandardize();
    else
        Standardize();
    SetSessionModified(true);
}

void TSba_ChartForm::Standardize() {
    ActionStandardize->Checked = true;
    TSba_Chart* chart = GetChart();
    if (TSba_ChartData* data = ChartData()) {
        TDisplayOptions options;
        data->GetDefaultDisplayOptions(options);
        // Graphs whose default display type is Gantt keep their values as they are.
        if (options.DisplayType != sbGantt) data->Standardize();
    }
    if (chart) chart->UseRealStatisticsColumns();
    SyncSeriesAppearance(false, true);
    NotifyMainForm(3);
    SetSessionModified(true);
    MainChart->LeftAxis.Title.Caption = kTrendsAxisTitle;
    // Standardized values are not in any measurement's own unit, so the axis keeps its title but
    // shows no numbers.
    MainChart->LeftAxis.LabelsVisible = false;
    MainChart->InvalidateLayout();
}

void TSba_ChartForm::Unstandardize() {
    ActionStandardize->Checked = false;
    TSba_ChartData* data = ChartData();
    if (data) data->Unstandardize();
    if (TSba_Chart* chart = GetChart()) chart->RestoreLegendColumns();
    SyncSeriesAppearance(false, true);
    NotifyMainForm(3);
    SetSessionModified(true);
    const TSba_SeriesInfo* first = data ? data->GetSeriesInfo(0) : nullptr;
    // The title goes back to that of the first series info. Without data or a series info the
    // caption stays as it was.
    if (first) MainChart->LeftAxis.Title.Caption = first->GetAxisTitle(1);
    MainChart->LeftAxis.LabelsVisible = true;
    MainChart->InvalidateLayout();
}

// Called near the end of the single window's Rebuild, once the charting series exist again: it
// puts back the axis, title and labels of the trends display without standardizing the data a
// second time.
void TSba_ChartForm::RestoreStandardizedView() {
    TSba_ChartData* data = ChartData();
    if (!data || data->NoData || !data->IsStandardized()) return;
    for (TSba_SeriesInfo* info : data->GetSeriesInfos()) {
        if (!info) continue;
        // All trends share one scale, so each series moves to vertical axis 0. The loop below does
        // the same for the charting series that carry a tag, and leaves the others on their axis.
        for (int32_t i = 0; i < info->SeriesCount(); ++i) info->SetSeriesVertAxis(i, 0);
    }
    // The charting series follow their series objects.
    for (int i = 0; i < MainChart->SeriesCount(); ++i)
        if (GetChartSeriesTag(*MainChart->Series(i))) MainChart->Series(i)->VertAxis = TVertAxis::aLeftAxis;
    MainChart->LeftAxis.Title.Caption = kTrendsAxisTitle;
    MainChart->LeftAxis.LabelsVisible = false;
    MainChart->LeftAxis.StartPosition = 0;
    MainChart->InvalidateLayout();
}

}  // namespace sba
