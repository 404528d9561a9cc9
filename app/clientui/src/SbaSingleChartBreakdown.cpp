// The single chart window's breakdown commands: the transaction breakdown tree and the web page
// breakdown of the selected page.
#include "BreakdownServices.h"
#include "MainWindowServices.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartFrm.h"

namespace sba {

// Gives the name the breakdown services look a page up by. Where each point is a measurement of
// its own, this is the label of the selected point. Otherwise, or when no valid point is selected,
// it is the series title. Without a valid series it is empty.
std::string TSba_SingleChartForm::SelectedPageName() {
    const int32_t s = Selection().SeriesIndex;
    const int32_t p = Selection().PointIndex;
    if (s < 0 || s >= MainChart->SeriesCount()) return {};
    const TChartSeries& series = *MainChart->Series(s);
    const TSba_SeriesInfo* info = GetFirstSeriesInfo();
    if (info && PointsAreMeasurements(*info) && p >= 0 && static_cast<size_t>(p) < series.Labels.size())
        return series.Labels[static_cast<size_t>(p)];
    return series.Title;
}

void TSba_SingleChartForm::ActionShowTreeExecute(TObject*) {
    if (!TreeCommandAvailable()) return;
    SetTreeCaptions();
    TSba_ChartData* data = Data();
    // The flag lives in the chart data, not in the window, and SetTreeCaptions reads it from
    // there.
    data->BreakdownTreeFlag = !data->BreakdownTreeFlag;
    if (!HideMessages) UpdateBreakdownPanel(true);
}

void TSba_SingleChartForm::ChartPopupMenuPopup(TObject*) {
    // Hidden first, so every early return below leaves the command out of the menu. It appears
    // only for an active component of a transaction breakdown graph of chart type 0.
    ActionWebPagesBreakdown->Caption = "Web page breakdown";
    ActionWebPagesBreakdown->Visible = false;
    TSba_ChartData* data = Data();
    IBreakdownServices* services = BreakdownServices();
    if (!data || !services || GetChart()->GetChartType() != 0 || !data->TransactionBreakdownGraph) return;
    const int32_t s = Selection().SeriesIndex;
    if (s < 0 || s >= MainChart->SeriesCount()) return;
    const std::string name = SelectedPageName();
    if (!services->IsComponentActive(*data, name)) return;
    ActionWebPagesBreakdown->Caption = "Web page breakdown for \"" + name + "\"";
    ActionWebPagesBreakdown->Visible = true;
}

void TSba_SingleChartForm::ActionWebPagesBreakdownExecute(TObject*) {
    TSba_ChartData* data = Data();
    IBreakdownServices* services = BreakdownServices();
    if (!data || !services) return;
    int32_t pathId = -1;
    // The lookup runs even when HideMessages is set; only showing the graph is held back.
    if (services->FindWebPageBreakdown(*data, SelectedPageName(), pathId) && !HideMessages) ShowBreakdownGraph(pathId);
}

}  // namespace sba
