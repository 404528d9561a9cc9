#include "MainWindowServices.h"

#include "SbaSettings.h"

namespace sba {

namespace {
TMainWindowServices* mainWindow = nullptr;
}  // namespace

std::atomic<int32_t> ModalDialogCount{0};

TMainWindowServices* GetMainWindow() { return mainWindow; }
void SetMainWindow(TMainWindowServices* window) { mainWindow = window; }

void NotifyMainForm(int32_t code) {
    if (mainWindow) mainWindow->NotifyMainForm(code);
}

void ActivateGraphWindow(TSba_TabView* window) {
    if (mainWindow) mainWindow->ActivateGraphWindow(window);
}

void RefreshAllViews() {
    if (mainWindow) mainWindow->RefreshAllViews();
}

void SetSessionModified(bool value) {
    if (mainWindow && !HideMessages) mainWindow->SetSessionModified(value);
}

void UpdateMainCommands() {
    if (mainWindow) mainWindow->UpdateMainCommands();
}

void SelectLegendPoint(int32_t seriesInfo, int32_t series, int32_t value) {
    if (mainWindow) mainWindow->SelectLegendPoint(seriesInfo, series, value);
}

void SelectLegendMeasurement(const std::string& name, bool focus) {
    if (mainWindow) mainWindow->SelectLegendMeasurement(name, focus);
}

void SortLegendByColumn(int32_t kind, int32_t direction, bool flag) {
    if (mainWindow) mainWindow->SortLegendByColumn(kind, direction, flag);
}

void UpdateBreakdownPanel(bool reload) {
    if (mainWindow) mainWindow->UpdateBreakdownPanel(reload);
}

void AddGraphTab(TSba_TabView* view, bool show, bool select, int32_t position) {
    if (mainWindow) mainWindow->AddGraphTab(view, show, select, position);
}

void ShowRawDataTab() {
    if (mainWindow) mainWindow->ShowRawDataTab();
}

bool ShowBreakdownGraph(int32_t pathId) { return mainWindow ? mainWindow->ShowBreakdownGraph(pathId) : true; }

void AddGraphFromTemplate(const TSba_ChartTemplate& tmpl, const std::vector<TSba_Result*>& results) {
    if (mainWindow) mainWindow->AddGraphFromTemplate(tmpl, results);
}

std::vector<TSba_Result*> GetCurrentResults() {
    return mainWindow ? mainWindow->GetCurrentResults() : std::vector<TSba_Result*>{};
}

TSba_ChartViewFactory* GetChartViewFactory() { return mainWindow ? mainWindow->GetChartViewFactory() : nullptr; }

void ShowSeriesDescription() {
    if (mainWindow) mainWindow->ShowSeriesDescription();
}

bool ShowEjbPathDialog(TComponent* owner) { return mainWindow && mainWindow->ShowEjbPathDialog(owner); }

TSba_TabView* ActiveGraphView() { return mainWindow ? mainWindow->ActiveGraphView() : nullptr; }

bool CanDescribeMeasurement(TSba_TabView* window) {
    return mainWindow && mainWindow->CanDescribeMeasurement(window);
}

}  // namespace sba
