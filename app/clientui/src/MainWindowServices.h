#pragma once
// The main-window services: they keep an interactive host's main window (its parts,
// MainWindowParts.h) in step with the graph windows. Every service takes the main window as its
// first argument and does nothing when it is nil. The process-wide reference is nil in the
// automation server and in the host program; the entry points without that argument, which the
// graph windows call, reach the services only while it is set.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "MainWindowParts.h"

namespace sba {

class TComponent;
class TSba_ChartTemplate;
class TSba_ChartViewFactory;
class TSba_Result;
class TSba_TabView;

// The installed main window (not owned), nil when there is none.
TMainWindowParts* GetMainWindow();
void SetMainWindow(TMainWindowParts* window);

// Open modal dialogs of the graph windows: raised before and lowered after each one; the main
// window resets it.
extern std::atomic<int32_t> ModalDialogCount;

// ---- The services.
// 0 select the pending template's graph; 1 close without saving and drop the results; 2 every
// listed view's MainWindowNotify; 3 activate the active tab again; 4 and 5 busy on and off; 6
// "Configure Measurements"; 7 "Legend Columns"; 8 recompute the legend values; 9 select the
// pending graph and its pending measurement; 10 clear the legend highlight; 11 and 12 hook and
// unhook the help; 13 graphs changed; 14 the summary definition written; 15 show the measurement
// description; 16 the WAN-emulation overlay; 17 a graph from the pending summary link. Any other
// code does nothing.
void NotifyMainForm(TMainWindowParts* mainForm, int32_t code);
// View as a new tab and tree node; Position -1 selects the node, any other moves the tab to
// Position - 1. A hidden sheet (Show false) stays off GraphsPages until its node is selected.
TTabSheet* AddGraphTab(TMainWindowParts* mainForm, TSba_TabView* view, bool show, int32_t position, bool select);
// Nothing when From or To is outside the pages.
void MoveGraphTab(TMainWindowParts* mainForm, int32_t from, int32_t to);
// Frees the sheet, its window and its chart (a never saved chart drops its result table first).
void RemoveGraphTab(TMainWindowParts* mainForm, TTabSheet* sheet);
void ActivateView(TMainWindowParts* mainForm, TSba_TabView* view);
void ActivateSummaryView(TMainWindowParts* mainForm);
void ActivateCurrentTab(TMainWindowParts* mainForm, TObject* sender);
void GraphsTreeChange(TMainWindowParts* mainForm);
void SetGraphsTreeChangeHandler(TMainWindowParts* mainForm, bool on);
void UpdateBreakdownPane(TMainWindowParts* mainForm, bool refill);
void UpdateMainCommands(TMainWindowParts* mainForm);
void SetSessionModified(TMainWindowParts* mainForm, bool value);
std::vector<TSba_Result*> GetCurrentResults(TMainWindowParts* mainForm);
// The tool-bar owner when it is a chart form.
TSba_ChartForm* CurrentChartForm(TMainWindowParts* mainForm);
// The window of the active graph tab (nil for none or the summary tab).
TSba_TabView* ActiveTabView(TMainWindowParts* mainForm);
bool IsGraphWindow(TMainWindowParts* mainForm, TSba_TabView* view);
bool IsSummaryTab(TMainWindowParts* mainForm, intptr_t tag);
int32_t GraphImageIndex(TMainWindowParts* mainForm, TSba_TabView* view);
bool ConfirmRawDataViewing(TMainWindowParts* mainForm);
void ShowSeriesDescription(TMainWindowParts* mainForm);
bool HasSeriesDescription(TMainWindowParts* mainForm);
void SelectLegendMeasurement(TMainWindowParts* mainForm, const std::string& name, bool focus);
void SortLegend(TMainWindowParts* mainForm, int32_t columnType, int32_t sortSetting, bool checkedFirst);
void SelectLegendPoint(TMainWindowParts* mainForm, int32_t seriesInfo, int32_t series, int32_t value);
bool LegendHasDescriptions(TMainWindowParts* mainForm);
void RecalcLegendValues(TMainWindowParts* mainForm);
void HookHtmlHelp(TMainWindowParts* mainForm);
void UnhookHtmlHelp(TMainWindowParts* mainForm);
void RefreshAllViews(TMainWindowParts* mainForm);
void ShowRawDataTab(TMainWindowParts* mainForm);
void StopChartDrawing(TMainWindowParts* mainForm);
void MoveFloatingBars(TMainWindowParts* mainForm);
void MergeBars(TMainWindowParts* mainForm, TdxBarManager* source);
void UpdateTreeHelpContext(TMainWindowParts* mainForm);
void UpdateViewsHelpContext(TMainWindowParts* mainForm, TObject* sender);
// MainWindowNotify of every listed view; an exception ends the round silently.
void NotifyWindowList(TMainWindowParts* mainForm);
// The summary page path with its last eight characters replaced by "FD1.asc".
std::string SummaryDefinitionPath(const TMainWindowParts& parts);
// After a result is deleted: the scenario captions follow the result mode.
void UpdateScenarioCaptions(TMainWindowParts* mainForm);

// ---- The entry points of the graph windows, through the installed main window; nothing
// without one.
void NotifyMainForm(int32_t code);
void ActivateGraphWindow(TSba_TabView* window);
void RefreshAllViews();
// Nothing while messages are hidden either.
void SetSessionModified(bool value);
void UpdateMainCommands();
// All -1: no entry.
void SelectLegendPoint(int32_t seriesInfo, int32_t series, int32_t value);
void SelectLegendMeasurement(const std::string& name, bool focus);
void SortLegendByColumn(int32_t kind, int32_t direction, bool flag);
void UpdateBreakdownPanel(bool reload);
// Position -1: at the end.
void AddGraphTab(TSba_TabView* view, bool show, bool select, int32_t position);
// The raw-data view refreshed and its bottom tab made the active one.
void ShowRawDataTab();
// The breakdown window switched to the breakdown of PathId; true without a main window too.
bool ShowBreakdownGraph(int32_t pathId);
// A new graph tab from Template over Results.
void AddGraphFromTemplate(const TSba_ChartTemplate& tmpl, const std::vector<TSba_Result*>& results);
// The session's first result as a one-element array; empty without a main window.
std::vector<TSba_Result*> GetCurrentResults();
// The factory of the main window's graph windows (not owned); nil without a main window.
TSba_ChartViewFactory* GetChartViewFactory();
// The series description window of the active graph.
void ShowSeriesDescription();
// The EJB path dialog run modally (its paths saved on OK); true on OK, false without a main window.
bool ShowEjbPathDialog(TComponent* owner);
// The view of the active graph tab; nil for none or the summary.
TSba_TabView* ActiveGraphView();
// Window is the active graph and the legend can describe its selected measurement; false without
// a main window.
bool CanDescribeMeasurement(TSba_TabView* window);

}  // namespace sba
