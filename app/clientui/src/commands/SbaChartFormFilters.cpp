// The commands that change what the chart data selects or how it is drawn: filter and group-by,
// clear filter, granularity, display options, and the breakdown window's filter.
#include <memory>
#include <string>
#include <vector>

#include "DisplayOptionsForm.h"
#include "MainWindowServices.h"
#include "SbaActionData.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaFilter.h"
#include "SbaGranularityFrm.h"
#include "SbaGraphSettings.h"
#include "SbaGroupBy.h"
#include "SbGraphsSetting.h"
#include "SbaSettings.h"
#include "SilentMessages.h"
#include "WaitDialog.h"

namespace sba {

namespace {

// Shown when a build returns status 3; other failures get the general no-data text.
constexpr char kPieMessage[] =
    "The current filter will result in an unreadable pie chart with too many slices. Please adjust the filter to "
    "reduce the amount of data.";
constexpr char kCorrelationMessage[] =
    "Set the Filter for the current graph to show only one line to be the base for the correlation";
constexpr char kResettingMessage[] = "No data available for current settings. Resetting";
constexpr uint8_t CorrelateChartType = 1;

// Compares the exact class name, so a derived class that reports another name does not match.
bool IsBreakdownData(const TSba_ChartData& data) { return data.ClassName() == "TSba_BreakdownData"; }
bool IsMultiDisplayData(const TSba_ChartData& data) { return data.ClassName() == "TSba_MultiDispData"; }

// Copies of every graph's filter and additional group-by, by graph.
struct TFilterBackups {
    // Both lists are indexed by graph. A graph without a filter or group-by still gets a null
    // entry, which keeps the indexes in step.
    std::vector<std::unique_ptr<TSba_FilterData>> Filters;
    std::vector<std::unique_ptr<TSba_GroupByData>> GroupBys;

    // Appends, so it is meant to be called once per object. Selecting each graph in turn leaves
    // the chart data on the last one: after 3 graphs the view state is 2, and callers must select
    // the graph they need.
    void Take(TSba_ChartData& data, bool groupBys) {
        for (int32_t i = 0; i < data.GetGraphCount(); ++i) {
            data.SetViewState(i);
            TSba_FilterData* filter = data.GetFilter();
            Filters.push_back(filter ? TSba_FilterData::CreateCopy(*filter) : nullptr);
            TSba_GroupByData* groupBy = groupBys ? data.GetAdditionalGroupBy() : nullptr;
            GroupBys.push_back(groupBy ? std::make_unique<TSba_GroupByData>(*groupBy) : nullptr);
        }
    }
    void Restore(TSba_ChartData& data) {
        // Copies the values back into the live objects instead of replacing them. Graphs beyond
        // the saved ones, and settings with a null backup, are left alone. The view state moves
        // here as well.
        for (int32_t i = 0; i < data.GetGraphCount() && i < static_cast<int32_t>(Filters.size()); ++i) {
            data.SetViewState(i);
            if (TSba_FilterData* filter = data.GetFilter(); filter && Filters[i]) filter->Assign(*Filters[i]);
            if (TSba_GroupByData* groupBy = GroupBys[i] ? data.GetAdditionalGroupBy() : nullptr)
                groupBy->Assign(*GroupBys[i]);
        }
    }
};

void ShowInfo(const std::string& text, const std::string& title) {
    SilentMessageBox(text, "In the graph " + title, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

// Does nothing unless the chart holds a smart correlation; then its base measurement is selected
// in the legend again after a rebuild.
void TSba_ChartForm::SelectCorrelatedMeasurement() {
    TSba_ChartData* data = ChartData();
    if (data && data->IsSmartCorrelation()) SelectLegendMeasurement(data->SmartCorrBaseTitle, true);
}

// Shows one settings page per graph and repeats the dialog until the settings give a chart or the
// user leaves it. The window is rebuilt, and the action recorded, only after settings have been
// accepted.
void TSba_ChartForm::ActionFilterGroupByExecute(TObject*) {
    TSba_Chart* chart = GetChart();
    TSba_ChartData* data = ChartData();
    if (!chart || !data) return;
    // Kept from before the dialog and put back after the rebuild, so that a filter change does not
    // alter the 3D view.
    const bool saved3D = MainChart->View3D;
    const int saved3DPercent = MainChart->Chart3DPercent;
    auto dialog = MakeComponent<TGraphsSetting>(this);
    const bool breakdown = IsBreakdownData(*data);
    // Breakdown and multi-display data get a single page, whatever their number of graphs.
    const int32_t pageCount = breakdown || IsMultiDisplayData(*data) ? 1 : data->GetGraphCount();
    std::vector<TSba_GraphSettingsDlg*> pages;
    for (int32_t i = 0; i < pageCount; ++i) {
        // The graph must be current before its page is made, because the page's title is taken
        // from the current graph.
        data->SetViewState(i);
        auto* page = TSba_ChartView::CreateWithChart<TSba_GraphSettingsDlg>(dialog.get(), chart);
        pages.push_back(page);
        dialog->AddPage(page, data->GetCurrentGraph()->Title);
    }
    // Each page works on its own graph: the chart data's current graph while it runs.
    const auto forEachPage = [&](void (TSba_GraphSettingsDlg::*operation)()) {
        for (size_t i = 0; i < pages.size(); ++i) {
            data->SetViewState(static_cast<int32_t>(i));
            (pages[i]->*operation)();
        }
    };
    if (!HideMessages) NotifyMainForm(2);
    TFilterBackups backups;
    // Taken before the dialog opens, so a failed attempt can return to the settings in force when
    // the command started.
    backups.Take(*data, true);

    // Shared by the normal and the failing exit. The dialog goes first, and the modal count drops
    // last.
    const auto finish = [&] {
        dialog.reset();
        EndBusy();
        CloseWaitDialog();
        if (!HideMessages) UpdateBreakdownPanel(true);
        --ModalDialogCount;
    };
    ++ModalDialogCount;
    TModalResult r = mrNone;
    try {
        r = dialog->ShowModal();
        bool done = false;
        // A dialog closed with another result leaves the loop with nothing applied or recorded.
        while (!done && (r == mrOk || r == mrRetry || r == mrCancel)) {
            if (r == mrRetry) {
                // Retry resets the pages to the template's settings and shows the dialog again;
                // nothing is built until OK.
                forEachPage(&TSba_GraphSettingsDlg::ResetToTemplate);
                r = dialog->ShowModal();
                continue;
            }
            if (r == mrCancel) {
                forEachPage(&TSba_GraphSettingsDlg::RestoreCopies);
                break;
            }
            ++DataGeneration;
            BeginBusy();
            if (!HideMessages) ShowWaitDialog("Attempting to apply Filter/Group by settings.", "Please wait", "");
            int32_t status = 0;
            if (!breakdown) {
                // Stops at the first graph that fails and leaves it current, so the message below
                // names the right graph.
                for (size_t i = 0; i < pages.size() && status == 0; ++i) {
                    data->SetViewState(static_cast<int32_t>(i));
                    pages[i]->ApplyGroupBy();
                    data->GetCurrentGraph()->SetModified(true);
                    status = data->GetCurrentGraph()->Build();
                }
            } else {
                data->SetViewState(0);
                // Starts below -1 so that "no item" can be told from a real selection: if it is
                // still below -1 after the call, the first graph is built; otherwise the pages
                // from graph 1 on are set again for that item.
                int32_t itemId = -2;
                bool flag = true;
                data->GetBreakdownSelection(itemId, flag);
                pages[0]->ApplyGroupBy();
                data->ApplyGroupByDialog();
                if (itemId < -1) {
                    data->SetViewState(0);
                    data->GetCurrentGraph()->SetModified(true);
                    status = data->GetCurrentGraph()->Build();
                } else {
                    for (int32_t j = 1; j < data->GetGraphCount() && status == 0; ++j) {
                        data->SetViewState(j);
                        status = data->SetBreakdownPage(itemId, true);
                    }
                }
            }
            EndBusy();
            HideWaitDialog();
            if (chart->GetChartType() == CorrelateChartType) {
                // Remembered because the check has to run on graph 0, while the status message
                // further down needs the graph that was current after the build.
                const int32_t viewState = data->GetViewState();
                data->SetViewState(0);
                TSba_ChartData* first = data->GetCurrentGraph();
                TDisplayOptions defaults;
                first->GetDefaultDisplayOptions(defaults);
                TSba_SeriesInfo* info = first->UpdateSeriesInfo(defaults);
                // A correlation needs a single base line in its first graph. Otherwise the pages
                // get their copies back and the user is asked again.
                if (info && !first->HasDistinctResultNames(*info)) {
                    ShowInfo(kCorrelationMessage, first->Title);
                    forEachPage(&TSba_GraphSettingsDlg::RestoreCopies);
                    r = dialog->ShowModal();
                    continue;
                }
                data->SetViewState(viewState);
            }
            if (status != 0) {
                ShowInfo(status == 3 ? kPieMessage : kNoDataText, data->GetCurrentGraph()->Title);
                // The old settings are restored and the chart rebuilt from them before the dialog
                // returns, so a Cancel afterwards finds the window showing valid data.
                backups.Restore(*data);
                ++DataGeneration;
                BeginBusy();
                try {
                    data->Build();
                    Rebuild();
                    if (!HideMessages) RefreshAllViews();
                } catch (...) {
                    EndBusy();
                    throw;
                }
                EndBusy();
                // The new answer is handled by the next pass of the loop, so OK tries again and
                // Cancel restores the pages.
                r = dialog->ShowModal();
                continue;
            }
            chart->SetSaved(false);
            done = true;
        }
        // OK gets this far only after a successful build, since each failed attempt replaces r
        // with a new answer.
        if (r == mrOk) {
            Rebuild();
            RemoveArrows();
            RemoveCursor();
            MainChart->View3D = saved3D;
            MainChart->Chart3DPercent = saved3DPercent;
            if (!HideMessages) {
                RefreshAllViews();
                SetSessionModified(true);
            }
            SetCommandEnabled(ActionClearFilter, true);
            // Recorded after the rebuild and the 3D settings, so the entry describes the finished
            // chart.
            RecordAction(akSetFilter);
            SelectCorrelatedMeasurement();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TSba_ChartForm::ActionClearFilterExecute(TObject*) {
    TSba_ChartData* data = ChartData();
    if (!data) return;
    ++DataGeneration;
    BeginBusy();
    if (!HideMessages) ShowWaitDialog("Clearing Filters and Group by settings - Please wait. ", "", "");
    try {
        SetCommandEnabled(ActionClearFilter, false);
        // The filters of all graphs are cleared first and the data is built once afterwards.
        for (int32_t i = 0; i < data->GetGraphCount(); ++i) data->GetGraph(i)->ClearAdditionalFilter(true);
        data->Build();
        Rebuild();
        if (!HideMessages) RefreshAllViews();
    } catch (...) {
        EndBusy();
        CloseWaitDialog();
        throw;
    }
    EndBusy();
    CloseWaitDialog();
    ActionClearFilter->Enabled = false;
    // Recorded under the same kind as setting a filter, so Undo shows "Set Filter/Group By" for
    // this command too.
    RecordAction(akSetFilter);
    SelectCorrelatedMeasurement();
}

void TSba_ChartForm::ActionGranularityExecute(TObject*) {
    TSba_Chart* chart = GetChart();
    TSba_ChartData* data = ChartData();
    if (!chart || !data) return;
    const bool saved3D = MainChart->View3D;
    const int saved3DPercent = MainChart->Chart3DPercent;
    TModalResult r = mrNone;
    {
        // The form lives in its own block and is gone before the rebuild starts. The modal count
        // is lowered on both ways out.
        auto form = MakeComponent<TGranularityForm>(this);
        form->AttachChart(chart);
        ++ModalDialogCount;
        try {
            r = form->ShowModal();
        } catch (...) {
            --ModalDialogCount;
            throw;
        }
        --ModalDialogCount;
    }
    if (r != mrOk) return;
    if (!HideMessages) NotifyMainForm(2);
    ++DataGeneration;
    BeginBusy();
    if (!HideMessages) ShowWaitDialog("Changing granularity in progress.", "", "");
    try {
        chart->SetSaved(false);
        // The data comes first, because the window's own rebuild draws from it.
        data->Rebuild();
        Rebuild();
        MainChart->View3D = saved3D;
        MainChart->Chart3DPercent = saved3DPercent;
        if (!HideMessages) {
            RefreshAllViews();
            SetSessionModified(true);
        }
        RecordAction(akGranularity);
        SelectCorrelatedMeasurement();
    } catch (...) {
        EndBusy();
        CloseWaitDialog();
        throw;
    }
    EndBusy();
    CloseWaitDialog();
}

void TSba_ChartForm::ActionGraphOptionsExecute(TObject*) {
    if (!HideMessages) NotifyMainForm(10);
    auto form = MakeComponent<TDisplayOptionsForm>(this);
    GetAvailableDisplayOptions(form->Available.Available);
    form->Init(this);
    ++ModalDialogCount;
    TModalResult r = mrNone;
    try {
        r = form->ShowModal();
    } catch (...) {
        --ModalDialogCount;
        throw;
    }
    --ModalDialogCount;
    // Result 6 opens the chart editor and records nothing here, even if the form has changes.
    // Otherwise an action is recorded only for actual changes.
    if (r == 6 && !HideMessages) {
        ShowChartEditor();
    } else if (!HideMessages && form->HasChanges()) {
        RecordAction(akDisplayOptions);
        SetSessionModified(true);
    }
}

void TSba_ChartForm::MenuGraphOptionsClick(TObject*) { ShowChartEditor(); }

// Returns true when the requested page had no data. By then the earlier filters are back and the
// data has been built again, so true means the request was refused.
bool TSba_ChartForm::ApplyBreakdownFilter(int32_t itemId, bool flag) {
    TSba_ChartData* data = ChartData();
    if (!data) return false;
    TFilterBackups backups;
    // Group-bys are not saved, and their null entries make Restore leave them untouched. The
    // backup has to precede the reset below, which would otherwise be saved in its place.
    backups.Take(*data, false);
    if (IsBreakdownData(*data)) data->ResetBreakdownFilter();
    const bool empty = data->SetBreakdownPage(itemId, flag) != 0;
    if (empty) {
        SilentShowMessage(kResettingMessage);
        backups.Restore(*data);
        ++DataGeneration;
        BeginBusy();
        try {
            // The graphs and the data as a whole are marked as modified before the build, since
            // the filters have just been changed back underneath them.
            for (int32_t i = 0; i < data->GetGraphCount(); ++i) data->GetGraph(i)->SetModified(true);
            data->SetModified(true);
            data->SetViewState(0);
            data->Build();
        } catch (...) {
            EndBusy();
            throw;
        }
        EndBusy();
    }
    return empty;
}

}  // namespace sba
