/*
 * Creates graph tabs in the main window: merged from two charts, built from a template file, or
 * opened from a link in the summary. The paths share a pattern: check the input, build a view
 * through the chart-view factory, and hand it to AddGraphTab, which takes over ownership. Failures
 * while building are caught and mostly told to the user in a message box, so callers need not
 * expect them as exceptions. Open graphs are found through the tab sheets, whose tags hold the
 * views, and are recognised by their template name.
 */
#include "MainWindowGraphs.h"

#include <memory>

#include "Dialogs.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "MainWindowServices.h"
#include "MouseCursor.h"
#include "OverlayDialog.h"
#include "PathNames.h"
#include "SbaBreakdownForm.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaChartTemplate.h"
#include "SbaChartViewFactory.h"
#include "SbaFilter.h"
#include "SbaGroupBy.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "TemplateNames.h"
#include "TraceLogger.h"
#include "WaitDialog.h"

namespace sba {

namespace {
void Inform(const std::string& text) { MessageBox(text, Application().Title(), MB_OK | MB_ICONINFORMATION); }

// HasChart is asked first, so a view without a chart gives null, the same as no view.
TSba_Chart* ChartOf(TSba_TabView* view) { return view && view->HasChart() ? view->GetChart() : nullptr; }

// A sheet's Tag holds its view's address as an integer, and the summary sheet holds SummaryMarker
// instead, which must not be read as a pointer. Code that sets the tag has to store a TSba_TabView
// pointer, not one to a derived class, since this cast adjusts nothing.
TSba_TabView* SheetView(TMainWindowParts& parts, const TTabSheet* sheet) {
    if (!sheet || sheet->Tag == parts.SummaryMarker) return nullptr;
    return reinterpret_cast<TSba_TabView*>(sheet->Tag);
}

// Copies all current results, in their order, into the array type that the chart factory takes.
TSba_ResultArray FirstResult(TMainWindowParts& parts) {
    TSba_ResultArray results;
    for (TSba_Result* r : GetCurrentResults(&parts)) results.push_back(r);
    return results;
}

// The hourglass for a scope.
struct THourGlass {
    THourGlass() { Screen().SetCursor(crHourGlass); }
    // Sets crDefault whatever the cursor was before, on a return and on an exception alike.
    ~THourGlass() { Screen().SetCursor(crDefault); }
};

// Narrower than IsMergeableBase: types 5 and 6 can be a base but are not offered as the second
// graph. The granularity must equal the base's, and a chart without data is turned down.
bool IsMergeCandidate(TSba_Chart& chart, const std::string& granularity) {
    const uint8_t type = chart.GetChartType();
    if (type != 0 && type != 2 && type != 7) return false;
    const TDisplayType display = chart.GetDisplayOptions().DisplayType;
    if (display != sbLine && display != sbScatter && display != sbArea && display != sbNoPoints) return false;
    return chart.GetChartData() && chart.GetChartData()->GetGranularityName() == granularity;
}

// The new window added as the active tab, standardized as the base is.
void AddMergedWindow(TMainWindowParts& parts, TComponentPtr<TSba_ChartView> window, TSba_ChartData* base) {
    if (!window) return;
    TSba_ChartView* view = window.release();
    // The tab has to be added as the active one, because the next line finds the new form by
    // asking for the active view. A base without data counts as not standardized.
    AddGraphTab(&parts, view, true, -1, true);
    if (auto* form = dynamic_cast<TSba_ChartForm*>(ActiveTabView(&parts))) {
        if (base && base->IsStandardized())
            form->Standardize();
        else
            form->Unstandardize();
    }
}

// The active graph's chart when it can be a merge base; else the message is shown and nil comes back.
TSba_Chart* MergeBase(TMainWindowParts& parts) {
    if (parts.GraphsPages->PageCount() == 0) return nullptr;
    TSba_Chart* base = ChartOf(ActiveTabView(&parts));
    if (!base) return nullptr;
    if (!IsMergeableBase(base->GetChartType())) {
        Inform("Overlay of complex graphs not currently supported");
        return nullptr;
    }
    return base;
}

TSba_TabView* FindGraphByTemplate(TMainWindowParts& parts, const std::string& name, TTreeNode** found) {
    const std::vector<TTreeNode*> nodes = parts.GraphsTreeView->AllNodes();
    // The first two nodes of the tree are passed over. Each later node's Data is its tab sheet,
    // and IsGraphWindow filters the view before its chart is touched.
    for (size_t i = 2; i < nodes.size(); ++i) {
        TSba_TabView* view = SheetView(parts, static_cast<TTabSheet*>(nodes[i]->Data));
        if (!IsGraphWindow(&parts, view)) continue;
        TSba_Chart* chart = ChartOf(view);
        if (chart && chart->TemplateName == name) {
            if (found) *found = nodes[i];
            return view;
        }
    }
    return nullptr;
}
}  // namespace

bool IsMergeableBase(uint8_t chartType) {
    return chartType == 0 || chartType == 2 || chartType == 5 || chartType == 6 || chartType == 7;
}

// Offers the suitable open graphs in a dialog, then merges the chosen one into the base as a new
// tab. Refusals are thrown inside the try block and shown by the handlers below, so they too reach
// the breakdown pane update at the end.
void MergeGraphs(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TSba_Chart* base = MergeBase(parts);
    if (!base) return;
    try {
        TComponentPtr<TOverlayDlg> dialog = MakeComponent<TOverlayDlg>(parts.Form);
        dialog->ChartTitleLabel->Caption = base->Title;
        const std::string granularity = base->GetChartData() ? base->GetChartData()->GetGranularityName() : "";
        for (int i = 0; i < parts.GraphsPages->PageCount(); ++i) {
            TSba_TabView* view = SheetView(parts, parts.GraphsPages->Pages(i));
            TSba_Chart* chart = IsGraphWindow(mainForm, view) ? ChartOf(view) : nullptr;
            if (!chart || chart == base) continue;
            try {
                // The item carries the chart itself, still owned by its tab, so the choice is read
                // back as a pointer and titles may repeat.
                if (IsMergeCandidate(*chart, granularity)) dialog->OverlayCombo->Items.AddObject(chart->Title, chart);
            } catch (const std::exception&) {
                // A graph that cannot tell is not offered.
            }
        }
        if (dialog->OverlayCombo->Items.Count() == 0) throw EOverlayException("No graphs can be overlaid.");
        dialog->OverlayCombo->SetItemIndex(0);
        dialog->NewTitleEdit->Text = base->Title + " - " + dialog->OverlayCombo->Items[0];
        if (dialog->ShowModal() != mrOk) {
            UpdateBreakdownPane(mainForm, true);
            return;
        }
        auto* other = static_cast<TSba_Chart*>(dialog->OverlayCombo->SelectedObject());
        // 2 is overlay, 3 is tile and 1, when neither button is checked, is correlation.
        // Correlation alone has conditions on the number of lines.
        const uint8_t kind = dialog->RadioOverlay->Checked ? 2 : dialog->RadioTile->Checked ? 3 : 1;
        if (kind == 1) {
            auto* form = dynamic_cast<TSba_ChartForm*>(ActiveTabView(mainForm));
            const int lines = form && form->MainChart ? form->MainChart->SeriesCount() : 0;
            // A missing result manager counts as one result. With one result and three lines the
            // merge is refused; with three results and three lines it goes on if the chart data
            // reports distinct results, that is, one line per result.
            const int32_t results = parts.ResultMgr ? parts.ResultMgr->GetCount() : 1;
            if (results <= 1 && lines > 1)
                throw EOverlayException(
                    "Set the Filter for the current graph to show only one line to be the base for the correlation");
            if (results > 1 && lines > 1 && !(base->GetChartData() && base->GetChartData()->HasDistinctResults()))
                throw EOverlayException(
                    "Set the Filter for the current graph to show only one line per result to be the base for the "
                    "correlation");
        }
        if (!parts.ChartViewFactory) throw Exception("This graph cannot be merged.");
        THourGlass hourglass;
        AddMergedWindow(parts, parts.ChartViewFactory->CreateMergedView(kind, base, other, dialog->NewTitleEdit->Text),
                        base->GetChartData());
    } catch (const ESba_NoDataException&) {
        Inform("This graph cannot be merged.");
    } catch (const std::exception& e) {
        Inform(e.what());
    }
    UpdateBreakdownPane(mainForm, true);
}

// The same merge as an overlay chosen in MergeGraphs, but the second chart is built from a
// definition file, so there is no dialog.
void CreateWanOverlay(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TSba_Chart* base = MergeBase(parts);
    if (!base) return;
    try {
        std::unique_ptr<TSba_ChartTemplate> tmpl = TSba_ChartTemplate::CreateFromFile(GetDataPath() + "HostsInWAN.def");
        // Asked before the chart is built, so a session without such data gets a plain message and
        // no half-made graph.
        if (!(parts.ResultMgr && parts.ResultMgr->HasTemplateData(tmpl->EventType, tmpl->EventName))) {
            Inform("No data available for graph " + tmpl->Title);
            return;
        }
        if (!parts.ChartViewFactory) throw Exception("No data available for graph " + tmpl->Title);
        // The chart stays owned by this block and is destroyed at its end. The merged view gets a
        // bare pointer and must not rely on it after that.
        std::unique_ptr<TSba_Chart> wan = parts.ChartViewFactory->ChartFactory().CreateChartFromTemplate(*tmpl, FirstResult(parts));
        tmpl.reset();
        THourGlass hourglass;
        TSba_TabView* active = ActiveTabView(mainForm);
        const std::string caption = active ? static_cast<std::string>(active->Caption) : std::string();
        AddMergedWindow(parts,
                        parts.ChartViewFactory->CreateMergedView(2, base, wan.get(), caption + " " + "with WAN Emulation"),
                        base->GetChartData());
    } catch (const ESba_NoDataException&) {
        Inform("This graph cannot be merged.");
    } catch (const std::exception& e) {
        Inform(e.what());
    }
    UpdateBreakdownPane(mainForm, true);
}

// Builds the view and adds it as the active tab behind a wait dialog. Creating and adding have
// separate try blocks: a failed creation leaves at once, while a failed adding shows its message
// and still runs the clean-up and the updates at the end.
void AddGraphFromTemplate(TMainWindowParts* mainForm, const TSba_ChartTemplate& tmpl,
                          const std::vector<TSba_Result*>& results) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    // A template without an event name skips this test and goes straight to creation.
    if (!tmpl.EventName.empty() && !(parts.ResultMgr && parts.ResultMgr->HasTemplateData(tmpl.EventType, tmpl.EventName))) {
        Inform("No data available for graph " + tmpl.Title);
        return;
    }
    ShowWaitDialog("Creating Graph " + tmpl.Title, "", "");
    parts.Busy = true;
    UpdateMainCommands(mainForm);
    // Called by hand on both ways out below. A new return after this point must call it and close
    // the wait dialog too, or the commands stay in the busy state.
    const auto endBusy = [&] {
        parts.Busy = false;
        UpdateMainCommands(mainForm);
    };
    TComponentPtr<TSba_ChartView> window;
    try {
        if (!parts.ChartViewFactory) throw Exception("No chart-view factory");
        TSba_ResultArray array(results.begin(), results.end());
        window = parts.ChartViewFactory->CreateViewForTemplate(tmpl, array);
    } catch (const std::exception&) {
        CloseWaitDialog();
        Inform("No data available for graph " + tmpl.Title);
        endBusy();
        return;
    }
    if (parts.ResultMgr && parts.ResultMgr->IsSummaryData) PushTemplateName(tmpl.TemplateName);
    try {
        if (window) AddGraphTab(mainForm, window.release(), true, -1, true);
    } catch (const EIniDataMissingException& e) {
        Inform(std::string("Error in graph definition file. Section for ") + e.what() + " missing");
    } catch (const EBadIniData& e) {
        Inform(std::string("Graph defintion file is missing ") + e.what());
    } catch (const std::exception& e) {
        Inform(e.what());
    }
    endBusy();
    CloseWaitDialog();
    parts.GraphsChanged = true;
    UpdateBreakdownPane(mainForm, true);
}

// True means that the graph was open already. One built here from its definition file still gives
// false, so a caller that needs its window has to search again, as ShowBreakdownGraph does.
bool SelectGraphByTemplate(TMainWindowParts* mainForm, const std::string& name) {
    if (!mainForm) return false;
    TMainWindowParts& parts = *mainForm;
    if (parts.GraphsPages->PageCount() == 0) return false;
    // The name becomes part of a path under the data directory, so anything but a plain file name
    // is turned away before a path is made.
    if (!IsPlainFileName(name)) {
        LogTraceError("Missing graph definition file " + name);
        return false;
    }
    bool answer = false;
    TSba_TabView* active = ActiveTabView(mainForm);
    TSba_Chart* activeChart = IsGraphWindow(mainForm, active) ? ChartOf(active) : nullptr;
    if (activeChart && activeChart->TemplateName == name) return true;
    TTreeNode* node = nullptr;
    if (FindGraphByTemplate(parts, name, &node)) {
        parts.GraphsTreeView->SetSelected(node);
        answer = true;
    } else if (const std::string file = GetDataPath() + name + ".def"; FileExists(file)) {
        try {
            std::unique_ptr<TSba_ChartTemplate> tmpl = TSba_ChartTemplate::CreateFromFile(file);
            AddGraphFromTemplate(mainForm, *tmpl, GetCurrentResults(mainForm));
        } catch (const std::exception& e) {
            Inform(e.what());
        }
    }
    UpdateTreeHelpContext(mainForm);
    return answer;
}

// Grouping and filter are set on the chart's data before a view exists, so the tab opens on the
// narrowed data at once.
bool NewGraphFromSummaryLink(TMainWindowParts* mainForm, const std::string& templateName,
                             const std::string& groupByDimension, const std::string& filterDimension,
                             const std::string& value) {
    if (!mainForm) return false;
    TMainWindowParts& parts = *mainForm;
    if (!IsPlainFileName(templateName)) {
        LogTraceError("Missing graph definition file " + templateName);
        return false;
    }
    const std::string file = GetDataPath() + templateName + ".def";
    ShowWaitDialog("Creating Graph " + GetGraphTitle(templateName), "Please wait", "");
    // Closes the wait dialog on every return below. Declared before the hourglass, it is destroyed
    // after it, so the cursor is reset first.
    struct TEnd {
        ~TEnd() { CloseWaitDialog(); }
    } end;
    THourGlass hourglass;
    if (!parts.ChartViewFactory) return false;
    try {
        std::unique_ptr<TSba_Chart> chart = parts.ChartViewFactory->ChartFactory().CreateChartFromFile(file, FirstResult(parts));
        TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
        if (!data) return false;
        // Single-chart data is asked for its whole group-by list; other data has just the
        // additional group-by to look in, and without one the dimension counts as not grouped.
        const auto grouped = [data](const std::string& dimension) {
            if (auto* single = dynamic_cast<TSba_SingleChartData*>(data)) {
                const std::unique_ptr<TStringList> list = single->GetGroupByList(true);
                return list && list->IndexOf(dimension) >= 0;
            }
            TSba_GroupByData* extra = data->GetAdditionalGroupBy();
            return extra && extra->Contains(dimension);
        };
        const auto groupBy = [&](const std::string& dimension) {
            // Keeps a dimension from being added twice, for example when the group-by and the
            // filter name the same one.
            if (grouped(dimension)) return;
            if (TSba_GroupByData* extra = data->GetAdditionalGroupBy()) extra->Add(dimension);
        };
        if (!groupByDimension.empty()) groupBy(groupByDimension);
        if (!filterDimension.empty() && !value.empty()) {
            groupBy(filterDimension);
            // Earlier values of this dimension are dropped first, so the linked value replaces
            // them instead of joining them.
            if (TSba_FilterData* filter = data->GetFilter()) filter->RemoveDimension(filterDimension);
            data->AddFilterValue(filterDimension, value, false, false);
        }
        // The view takes over the chart, and data points into it, so all work on data has to be
        // done before this line.
        TComponentPtr<TSba_ChartView> window = parts.ChartViewFactory->CreateViewForChart(std::move(chart));
        if (window) AddGraphTab(mainForm, window.release(), true, -1, true);
    } catch (const std::exception& e) {
        Inform(e.what());
        return false;
    }
    return true;
}

// Uses the current form if it is a breakdown graph already. Otherwise the graph is selected or
// built and then looked up, and a failed cast leaves the kind unselected. The result is true in
// every case, so it tells nothing about success.
bool ShowBreakdownGraph(TMainWindowParts* mainForm, int32_t id) {
    if (!mainForm) return true;
    TMainWindowParts& parts = *mainForm;
    auto* window = dynamic_cast<TSba_BreakdownForm*>(CurrentChartForm(mainForm));
    if (!window) {
        SelectGraphByTemplate(mainForm, "Breakdown");
        window = dynamic_cast<TSba_BreakdownForm*>(FindGraphByTemplate(parts, "Breakdown", nullptr));
    }
    if (window) {
        window->SelectBreakdownKind(id);
        UpdateBreakdownPane(mainForm, true);
    }
    return true;
}

}  // namespace sba
