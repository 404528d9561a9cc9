#pragma once
// The process-wide main window as the graph windows see it: nil in the automation server and in
// the host program, where every service below does nothing. An interactive host (or a test)
// installs its main window with SetMainWindow.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace sba {

class TComponent;
class TSba_ChartTemplate;
class TSba_Result;
class TSba_ChartViewFactory;
class TSba_TabView;

class TMainWindowServices {
public:
    virtual ~TMainWindowServices() = default;
    // 1 refresh the measurement tree; 2 a chart data is about to change; 3 the standardized state
    // changed; 4 and 5 busy on and off; 6 "Configure Measurements"; 7 "Legend Columns"; 10 before
    // a dialog or a lengthy change; 11 and 12 after and before the chart editor; 15 show the
    // measurement description; 16 build the WAN-emulation overlay.
    virtual void NotifyMainForm(int32_t code) = 0;
    virtual void ActivateGraphWindow(TSba_TabView* window) = 0;
    virtual void RefreshAllViews() = 0;
    virtual void SetSessionModified(bool value) = 0;
    virtual void UpdateMainCommands() = 0;
    // All -1: no entry.
    virtual void SelectLegendPoint(int32_t seriesInfo, int32_t series, int32_t value) = 0;
    virtual void SelectLegendMeasurement(const std::string& name, bool focus) = 0;
    virtual void SortLegendByColumn(int32_t kind, int32_t direction, bool flag) = 0;
    virtual void UpdateBreakdownPanel(bool reload) = 0;
    // Position -1: at the end.
    virtual void AddGraphTab(TSba_TabView* view, bool show, bool select, int32_t position) = 0;
    // The raw-data view refreshed and its bottom tab made the active one.
    virtual void ShowRawDataTab() {}
    // The breakdown window switched to the breakdown of PathId; always true.
    virtual bool ShowBreakdownGraph(int32_t pathId) { return (void)pathId, true; }
    // A new graph tab from Template over Results.
    virtual void AddGraphFromTemplate(const TSba_ChartTemplate& tmpl, const std::vector<TSba_Result*>& results) {
        (void)tmpl, (void)results;
    }
    // The session's first result as a one-element array.
    virtual std::vector<TSba_Result*> GetCurrentResults() { return {}; }
    // The factory of the main window's graph windows (not owned).
    virtual TSba_ChartViewFactory* GetChartViewFactory() { return nullptr; }
    // The series description window of the active graph.
    virtual void ShowSeriesDescription() {}
    // The EJB path dialog run modally (its paths saved on OK); true on OK.
    virtual bool ShowEjbPathDialog(TComponent* owner) { return (void)owner, false; }
    // The view of the active graph tab; nil for none or the summary.
    virtual TSba_TabView* ActiveGraphView() { return nullptr; }
    // Window is the active graph and the legend can describe its selected measurement.
    virtual bool CanDescribeMeasurement(TSba_TabView*) { return false; }
};

// The installed main window (not owned), nil when there is none.
TMainWindowServices* GetMainWindow();
void SetMainWindow(TMainWindowServices* window);

// Open modal dialogs of the graph windows: raised before and lowered after each one.
extern std::atomic<int32_t> ModalDialogCount;

// The services through the installed main window; nothing without one.
void NotifyMainForm(int32_t code);
void ActivateGraphWindow(TSba_TabView* window);
void RefreshAllViews();
// Nothing while messages are hidden either.
void SetSessionModified(bool value);
void UpdateMainCommands();
void SelectLegendPoint(int32_t seriesInfo, int32_t series, int32_t value);
void SelectLegendMeasurement(const std::string& name, bool focus);
void SortLegendByColumn(int32_t kind, int32_t direction, bool flag);
void UpdateBreakdownPanel(bool reload);
void AddGraphTab(TSba_TabView* view, bool show, bool select, int32_t position);
void ShowRawDataTab();
// True without a main window too.
bool ShowBreakdownGraph(int32_t pathId);
void AddGraphFromTemplate(const TSba_ChartTemplate& tmpl, const std::vector<TSba_Result*>& results);
// Empty without a main window.
std::vector<TSba_Result*> GetCurrentResults();
// Nil without a main window.
TSba_ChartViewFactory* GetChartViewFactory();
void ShowSeriesDescription();
// False without a main window.
bool ShowEjbPathDialog(TComponent* owner);
TSba_TabView* ActiveGraphView();
// False without a main window.
bool CanDescribeMeasurement(TSba_TabView* window);

}  // namespace sba
