// What a graph window does outside its command families: the chart editor on one of its charts,
// the x-selection line placed before each drawing (images included), the floating command window
// kept beside the window when it moves or resizes, and the release of its state when it goes.
#include <vector>

#include "MainWindowServices.h"
#include "SbaActionData.h"
#include "SbaChartForm.h"
#include "SbaSettings.h"

namespace sba {

void TSba_ChartForm::ShowChartEditor(TChart* chart) {
    if (HideMessages) return;
    NotifyMainForm(10);
    TChart* c = chart ? chart : MainChart;
    ChartOptionEditor->Chart = c;
    std::vector<TChartSeries*> before;
    for (int i = 0; i < c->SeriesCount(); ++i) before.push_back(c->Series(i));
    NotifyMainForm(12);
    ++ModalDialogCount;
    struct TCountScope {
        ~TCountScope() { --ModalDialogCount; }
    } count;
    ChartOptionEditor->Execute();
    NotifyMainForm(11);
    // Changed series rebuilt the window: the session's modified mark stays as it was.
    if (CheckSeriesAfterEdit(*c, before)) return;
    RecordAction(akDisplayOptions);
    SetSessionModified(true);
}

void TSba_ChartForm::MainChartBeforeDrawChart(TObject*) {
    MainChart->AutoRepaint = false;
    struct TRepaintScope {
        TChart& chart;
        ~TRepaintScope() { chart.AutoRepaint = true; }
    } repaint{*MainChart};
    const double x = XSelectScnTimeOrig >= 0 ? TimeToAxisValue(XSelectScnTimeOrig) : -1.0;
    const TChartAxis& axis = MainChart->BottomAxis;
    const double min = axis.Minimum, max = axis.Maximum;
    if (x >= min && x <= max) {
        if (x != XSelectLineColor->Value) XSelectLineColor->Value = x;
    } else if (XSelectLineColor->Value < min || XSelectLineColor->Value > max) {
        XSelectLineColor->Value = min;
    }
}

void TSba_ChartForm::BoundsChanged() {
    TSba_TabChartView::BoundsChanged();
    WMWindowPosChanged();
}

void TSba_ChartForm::WMWindowPosChanged() { PlaceFloatingCommands(); }

void TSba_ChartForm::WMSize() { PlaceFloatingCommands(); }

void TSba_ChartForm::PlaceFloatingCommands() {
    if (Destroying()) return;
    if (TMainWindowParts* main = GetMainWindow()) MoveFloatingBars(main);
}

void TSba_ChartForm::FormDestroy(TObject*) {
    CorrelationMeasurements.reset();
    breakdownTool_.reset();
    BreakdownEntries.clear();
    TreeCommands.clear();
    TreeCommandIndex.clear();
    // Controls before the actions they are bound to, the last made first.
    for (std::vector<TComponent*>* list : {&CommandControls, &BreakdownActions, &CommandBin}) {
        while (!list->empty()) {
            TComponent* c = list->back();
            list->pop_back();
            c->Free();
        }
    }
    // The series tags go with the window's members, after the charting series that point at them.
}

}  // namespace sba
