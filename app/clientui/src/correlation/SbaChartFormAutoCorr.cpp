// Automatic correlation of a graph window: the correlation dialog, the merged correlation graph,
// its new window in the trend view with only the best-correlated measurements shown, the panel's
// reconfiguration, and the window over the graph's whole time range that the dialog shows.
#include <algorithm>
#include <cmath>

#include "AutoGranularity.h"
#include "Dialogs.h"
#include "FileSystem.h"
#include "Forms.h"
#include "IniFiles.h"
#include "MainWindowServices.h"
#include "MemoMsg.h"
#include "PathNames.h"
#include "Rounding.h"
#include "Screen.h"
#include "SbaBreakdownTree.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartFactory.h"
#include "SbaChartForm.h"
#include "SbaChartViewFactory.h"
#include "SbaCorrelationMonitors.h"
#include "SbaData.h"
#include "SbaOverlayData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SilentMessages.h"
#include "SmartCorrInputFrm.h"
#include "SortStats.h"
#include "TraceLogger.h"
#include "WaitDialog.h"

namespace sba {

namespace {

inline constexpr char kNoGraphsText[] = "No graphs to correlate with";
inline constexpr char kNoGraphDataText[] = "The graph, as defined, results in no data.";
inline constexpr char kResettingText[] = "No data available for current settings. Resetting";
inline constexpr char kLowDataText[] = "Note: The following measurements contain a small amount of data.";
inline constexpr char kLowDataClosing[] = "This may result in an inaccurate correlation value.";
// Plays two parts: it marks a good value that was not chosen, and as a sort key it places excluded
// measurements below all real percentages, which are 0 or more.
inline constexpr double kNotSet = -2147483647.0;
inline constexpr int32_t kCorrelationColumn = 13;

// Accepted correlation dialogs of the process; the next title's number.
int32_t& TitleCounter() {
    // Returned by reference, so callers can both read and raise it. It starts at 1 and lives as
    // long as the process.
    static int32_t counter = 1;
    return counter;
}

void Warn(const std::string& text) { SilentMessageBox(text, Application().Title(), MB_ICONWARNING); }

// The two kinds of chart data that automatic correlation and its reconfiguration accept.
bool IsSingleOrOverlay(TSba_ChartData& data) {
    return dynamic_cast<TSba_SingleChartData*>(&data) || dynamic_cast<TSba_OverlayData*>(&data);
}

// The busy state, the cursor and the wait dialog as every road out of a correlation leaves them.
class TCorrelationBusy {
public:
    TCorrelationBusy(TSba_ChartForm& form, bool wait) : form_(form) {
        Screen().SetCursor(crHourGlass);
        ++form_.DataGeneration;
        form_.BeginBusy();
        if (wait) ShowWaitDialog("Please wait", "", "");
    }
    // Runs on exceptions and early returns too. The wait dialog stays up unless HideWaitToo was
    // called, which lets PrepareAutoCorrelation leave it on screen for the second half of the work
    // in RunAutoCorrelation.
    ~TCorrelationBusy() {
        Screen().SetCursor(crDefault);
        form_.EndBusy();
        if (hideWait_) HideWaitDialog();
    }
    TCorrelationBusy(const TCorrelationBusy&) = delete;
    TCorrelationBusy& operator=(const TCorrelationBusy&) = delete;
    void HideWaitToo() { hideWait_ = true; }

private:
    TSba_ChartForm& form_;
    bool hideWait_ = false;
};

// Position of the measurement named Name over all series of all series infos; -1 when none.
int32_t FindMeasurement(const TSba_ChartData& data, const std::string& name) {
    // With two series infos of 3 and 2 series, the second series of the second info has position
    // 4. Null infos take no positions but a null series does. FilterCorrelatedSeries counts the
    // same way, so the two have to change together.
    int32_t position = 0;
    for (const TSba_SeriesInfo* info : data.GetSeriesInfos()) {
        if (!info) continue;
        for (int32_t j = 0; j < info->SeriesCount(); ++j, ++position)
            if (const TSba_Series* series = info->GetSeries(j); series && info->GetSeriesName(*series, -1) == name)
                return position;
    }
    return -1;
}

void ShowLowDataNote(const TStringList& names) {
    // Silent mode and an empty list show nothing.
    if (HideMessages || names.Count() == 0) return;
    auto note = MakeComponent<TMemoMsgForm>(nullptr);
    note->Init(Application().Title(), kLowDataText, &names, kLowDataClosing);
    ++ModalDialogCount;
    try {
        note->ShowModal();
    } catch (...) {
        // The count is lowered before the exception goes on, otherwise the process would seem to
        // have a dialog open from then on.
        --ModalDialogCount;
        throw;
    }
    --ModalDialogCount;
}

// Chart data built over the current range at the correlation granularity and the values asked.
void AskCorrelationValues(TSba_ChartData& data, TStringList& lowData) {
    // The names of measurements with little data are gathered in lowData, which callers show at
    // the very end through ShowLowDataNote.
    TSba_CorrMat values;
    GetSmartAnalysisValues(data, lowData, values);
    data.CorrelationMatrix = std::move(values);
}

}  // namespace

int32_t AutoCorrelationTitleCounter() { return TitleCounter(); }

void TSba_ChartForm::ActionFindCorrExecute(TObject*) {
    if (AutoCorrelationEnabled) RunAutoCorrelation();
}

// Collects the starting values, shows the dialog and fills choice. It returns false, with choice
// untouched, when there is no data, the dialog is cancelled or no measurement is named.
bool TSba_ChartForm::EditCorrelationSettings(const TStringList& monitors, int32_t uncheckedCount, bool reconfigure,
                                             TCorrelationChoice& choice) {
    TSba_ChartData* data = ChartData();
    if (!data) return false;
    // These values hold for a first correlation when the defaults file, or a key in it, is absent.
    int32_t granularity = 5;
    int32_t top = 5;
    double good = 0.5;
    bool goodSet = false;

    // The time spans the dialog offers: the graph's start, the session's results, the value range.
    TSba_Result* result = data->GetResult();
    int32_t resultStart = 0, resultEnd = 0;
    if (result) result->GetTimeRange(resultStart, resultEnd);
    const double scenarioStart = data->IsAbsoluteTime() ? resultStart : 0;
    // Widened below over all results of the session, so the dialog can offer times outside this
    // graph's own result.
    int32_t minStart = resultStart, maxEnd = resultEnd;
    if (TSba_ResultMgr* manager = result ? result->Owner() : nullptr)
        for (int32_t i = 0; i < manager->GetCount(); ++i) {
            int32_t s = 0, e = 0;
            manager->GetResult(i)->GetTimeRange(s, e);
            minStart = std::min(minStart, s);
            maxEnd = std::max(maxEnd, e);
        }
    // Both ends are relative to this graph's result. If it starts at 1000 and another result
    // starts at 940, minTime is -60.
    double minTime = minStart - resultStart, maxTime = maxEnd - resultStart;
    if (double from = 0, to = 0; data->GetValueRange(from, to)) {
        // The value range can widen the span but not narrow it.
        minTime = std::min(minTime, from);
        maxTime = std::max(maxTime, to);
    }
    double filterFrom = 0, filterTo = 0;
    bool hasFilter = data->GetTimeFilterRange(filterFrom, filterTo);
    // Without a filter of its own the graph takes that of the first inner graph that has one. The
    // loop stops if a graph turns out to be the data itself, which was asked just before.
    for (int32_t g = 0; !hasFilter && g < data->GetGraphCount() && data->GetGraph(g) != data; ++g)
        hasFilter = data->GetGraph(g)->GetTimeFilterRange(filterFrom, filterTo);

    bool checkCurrent = false;
    // A first correlation starts from the defaults file; a reconfiguration starts from the
    // settings stored with the data by the previous one.
    if (!reconfigure) {
        const std::string fileName = GetDataPath() + "CorrMons.txt";
        if (FileExists(fileName)) {
            TMemIniFile defaults(fileName);
            granularity = defaults.ReadInteger("CorrGranularity", "CorrGranularity", granularity);
            top = defaults.ReadInteger("CorrTopMeasurements", "CorrTopMeasurements", top);
            good = defaults.ReadFloat("CorrGoodValue", "CorrGoodValue", good);
        }
        if (auto* single = dynamic_cast<TSba_SingleChartData*>(data)) checkCurrent = single->StdMonitor;
    } else {
        const int32_t base = data->SmartCorrBase;
        // Selects the measurement correlated last, which must happen before the names are listed
        // below, because the preselected entry is taken from the current selection.
        if (base >= 0 && base < static_cast<int32_t>(SeriesTags.size()))
            SetSelection(SeriesTags[static_cast<size_t>(base)]->ChartIndex, -1);
        granularity = data->SmartCorrSelectedGranularity;
        // A top count of 1 or more wins over a good value. goodSet later tells the dialog which of
        // the two criteria to start with.
        if (data->SmartCorrTopMeasurements >= 1) {
            top = data->SmartCorrTopMeasurements;
        } else if (data->SmartCorrGoodValue != kNotSet) {
            good = data->SmartCorrGoodValue;
            goodSet = true;
        }
        checkCurrent = data->SmartCorrUseBaseGraph;
    }

    TScaleArray scales;
    for (const TSba_SeriesInfo* info : data->GetSeriesInfos())
        if (info)
            for (int32_t j = 0; j < info->SeriesCount(); ++j) scales.push_back(info->GetSeries(j)->ScaleInfo());
    TStringList names;
    int32_t index = -1;
    for (int i = 0; i < MainChart->SeriesCount(); ++i) {
        const TChartSeries* series = MainChart->Series(i);
        if (series->Kind() == TSeriesKind::Gantt) continue;
        // The dialog needs the position among the names, not among the chart's series. If series 0
        // is a Gantt series and series 2 is selected, index becomes 1.
        if (i == Selection().SeriesIndex) index = names.Count();
        names.Add(series->Title);
    }
    const std::unique_ptr<TChartSeriesList> vuser = GetVuserStateSeries();
    std::vector<const TChartSeries*> vuserSeries;
    // The dialog is given plain pointers into the list vuser owns, so vuser has to stay alive
    // until the dialog is finished.
    if (vuser)
        for (const auto& s : *vuser) vuserSeries.push_back(s.get());

    auto dialog = MakeComponent<TSmartCorrInputForm>(nullptr);
    dialog->Init(this, scales, hasFilter, filterTo, filterFrom, static_cast<int32_t>(RoundHalfEven(data->GetGranularityValue())),
                 maxTime, minTime, scenarioStart, names, index, vuser ? &vuserSeries : nullptr, uncheckedCount,
                 monitors, checkCurrent, !goodSet, reconfigure, good, top, granularity);
    ++ModalDialogCount;
    TModalResult answer = mrNone;
    try {
        answer = dialog->ShowModal();
    } catch (...) {
        --ModalDialogCount;
        throw;
    }
    --ModalDialogCount;
    // OK without a measurement name counts as a cancel.
    const bool accepted = answer == mrOk && !dialog->SelectedName.empty();
    // Redrawn before the answer is examined, so it happens after a cancel as well.
    if (!HideMessages) Redraw();
    if (!accepted) return false;

    choice.MeasurementName = dialog->SelectedName;
    const std::vector<bool>& checked = dialog->CheckedCategories;
    // Entry 0 of the checked categories is the starting graph; entry i stands for monitors[i - 1].
    // {true, false, true} therefore means the base graph plus monitors[1]. Entries beyond the list
    // are ignored.
    choice.UseBaseGraph = !checked.empty() && checked[0];
    choice.From = dialog->FromTime;
    choice.To = dialog->ToTime;
    choice.Groups.clear();
    for (size_t i = 1; i < checked.size(); ++i)
        if (checked[i] && static_cast<int>(i - 1) < monitors.Count()) choice.Groups.push_back(monitors[static_cast<int>(i - 1)]);
    choice.Titles = {"Auto Correlated Graph [" + IntToStr(TitleCounter()) + "]"};
    // Raised only for an accepted dialog, so a cancelled one uses up no number.
    ++TitleCounter();
    choice.Granularity = dialog->Granularity;
    choice.GoodValue = dialog->GoodCorr;
    choice.TopMeasurements = dialog->TopCount;
    return true;
}

// Copies this window's graph into chart, rebuilds the copy over the chosen range, then merges one
// graph per group into it. chart is passed by reference because each merge replaces the object. If
// the base graph fails the result is false; a failing group is merely left out.
bool TSba_ChartForm::BuildCorrelationChart(const std::vector<std::string>& groups, const std::vector<std::string>& titles,
                                           std::unique_ptr<TSba_Chart>& chart, int32_t granularity, double from,
                                           double to) {
    TSba_ChartData* data = ChartData();
    if (!data || !chart) return false;
    {
        // The breakdown tree is lifted out and its flag cleared while the chart is copied, so the
        // copy gets neither. The source data must have both back whether Assign succeeds or
        // throws, hence the restoring code on each path.
        std::unique_ptr<TBreakdownTree> tree = data->ExtractBreakdownTree();
        const bool treeFlag = data->BreakdownTreeFlag;
        data->BreakdownTreeFlag = false;
        try {
            chart->Assign(*GetChart());
        } catch (...) {
            data->BreakdownTreeFlag = treeFlag;
            data->SetBreakdownTree(std::move(tree));
            throw;
        }
        data->BreakdownTreeFlag = treeFlag;
        data->SetBreakdownTree(std::move(tree));
    }
    const std::string title = titles.empty() ? std::string() : titles[0];
    chart->Title = title;
    TSba_ChartData* copy = chart->GetChartData();
    if (!copy) return false;
    copy->Title = title;
    // Has to precede the rebuild for it to run without the query cache.
    copy->SetUseQueryCache(false);
    if (!copy->RebuildWithRange(false, granularity, from, to)) return false;

    TSba_ChartFactory merger;
    for (const std::string& group : groups) {
        // The group name becomes part of a file path, so only a plain file name is accepted;
        // another is logged and skipped.
        if (!IsPlainFileName(group)) {
            LogTraceError("Missing graph definition file " + GetDataPath() + group + ".def");
            continue;
        }
        try {
            std::unique_ptr<TSba_ChartData> groupData =
                TSba_SingleChartData::CreateFromFile(data->GetResult(), GetDataPath() + group + ".def", true);
            groupData->AddResultNameGroupBy();
            groupData->SetUseQueryCache(false);
            // A group that cannot be rebuilt for this range adds nothing, and the loop goes on
            // with the next one.
            if (!groupData->RebuildWithRange(false, granularity, from, to)) continue;
            // Merging works on whole charts, so the group's data is wrapped in one first. The
            // merged chart then serves as the base for the next group; when no chart comes back,
            // the current one stays.
            std::unique_ptr<TSba_Chart> groupChart = TSba_Chart::CreateWithData(std::move(groupData), ctSimple);
            // The merged graph keeps the correlation graph's title.
            if (std::unique_ptr<TSba_Chart> merged = merger.MergeCharts(ctOverlay, chart.get(), groupChart.get(), title))
                chart = std::move(merged);
        } catch (const std::exception& e) {
            // An error in one group costs only that group; those merged before it remain in the
            // chart.
            LogTraceError("Correlation group " + group + ": " + e.what());
        }
    }
    if (TSba_ChartData* merged = chart->GetChartData()) merged->SetUseQueryCache(false);
    return true;
}

// Takes a correlation from the checks through the dialog to the built graph. On true, chart,
// measurementName, from and to are set; after a failed build chart is null.
bool TSba_ChartForm::PrepareAutoCorrelation(std::unique_ptr<TSba_Chart>& chart, std::string& measurementName,
                                            double& from, double& to) {
    TSba_ChartData* data = ChartData();
    if (!data || data->NoData || !data->IsTimeBased() || !IsSingleOrOverlay(*data)) return false;
    if (!HideMessages) NotifyMainForm(10);
    TStringList monitors, titles;
    int32_t unchecked = 0;
    if (!LoadCorrelationMonitors(*data, unchecked, monitors, titles) || monitors.Count() == 0) {
        Warn(kNoGraphsText);
        return false;
    }
    TCorrelationChoice choice;
    // The dialog lists the groups by their titles; the choices name the groups.
    if (!EditCorrelationSettings(titles, unchecked, false, choice)) return false;
    // Titles and monitors run in parallel, so the position of a chosen title gives the name of its
    // group.
    for (std::string& group : choice.Groups) group = monitors[titles.IndexOf(group)];
    // Kept with the source graph's data, where RunAutoCorrelation reads them when it sets up the
    // new window.
    data->SmartCorrUseBaseGraph = choice.UseBaseGraph;
    data->SmartCorrSelectedGranularity = choice.Granularity;
    data->SmartCorrGoodValue = choice.GoodValue;
    data->SmartCorrTopMeasurements = choice.TopMeasurements;

    // Opens the wait dialog and does not close it: on success the caller's own busy scope does
    // that, on failure the caller calls HideWaitDialog.
    TCorrelationBusy busy(*this, true);
    chart = std::make_unique<TSba_Chart>();
    bool built = false;
    try {
        built = BuildCorrelationChart(choice.Groups, choice.Titles, chart, choice.Granularity, choice.From, choice.To);
    } catch (...) {
        // An exception is treated like a build without data, so the user gets the same message for
        // both.
        built = false;
    }
    if (!built) {
        chart.reset();
        Warn(kNoGraphDataText);
        return false;
    }
    measurementName = choice.MeasurementName;
    from = choice.From;
    to = choice.To;
    return true;
}

// Runs in a fixed order: build the graph, create its window, locate the chosen measurement,
// compute the correlations, rebuild at the display granularity, hand over the settings, and
// finally filter the series. The window belongs to view until the end, so a failure on the way
// destroys it.
void TSba_ChartForm::RunAutoCorrelation() {
    if (!AutoCorrelationEnabled) return;
    std::unique_ptr<TSba_Chart> chart;
    std::string name;
    double from = 0, to = 0;
    bool prepared = false;
    try {
        prepared = PrepareAutoCorrelation(chart, name, from, to);
    } catch (...) {
        // The wait dialog may have been left open by PrepareAutoCorrelation when the exception
        // passed through.
        HideWaitDialog();
        throw;
    }
    if (!prepared || !chart || name.empty()) {
        HideWaitDialog();
        return;
    }
    TSba_ChartData* data = ChartData();
    TComponentPtr<TSba_ChartView> view;
    TStringList lowData;
    {
        // Passes false because the wait dialog is already on screen, and HideWaitToo makes this
        // scope the one that closes it.
        TCorrelationBusy busy(*this, false);
        busy.HideWaitToo();
        // Stays off while the window is built and goes on again below, once the correlation
        // settings are in place.
        if (TSba_ChartData* corrData = chart->GetChartData()) corrData->CorrelationView = false;
        // The new window goes with the main form; without one (silent, tests) with this window.
        TComponent* owner = ViewFactory && ViewFactory->WindowOwner ? ViewFactory->WindowOwner : this;
        chart->Build();
        view = CreateChartWindow(std::move(chart), owner, ViewFactory);
        auto* form = dynamic_cast<TSba_ChartForm*>(view.get());
        // chart has been moved into the window, so from here on it is reached through the view.
        TSba_Chart* viewChart = view ? view->GetChart() : nullptr;
        TSba_ChartData* viewData = viewChart ? viewChart->GetChartData() : nullptr;
        // Searched in the new window's data, as that is the numbering the correlation matrix and
        // the settings use.
        const int32_t index = viewData ? FindMeasurement(*viewData, name) : -1;
        if (!form || index < 0) {
            view.reset();
            Warn("No data for measurement: " + name + " ." + "Please select another time range.");
            return;
        }
        // Must come before the rebuild below: the values are to come from data at the correlation
        // granularity, and that rebuild changes the granularity for display.
        AskCorrelationValues(*viewData, lowData);
        // Half the automatic granularity for the range, but no finer than the one chosen. If the
        // automatic value is 15, 7.5 rounds to 8: a chosen 5 gives 8, a chosen 10 stays 10.
        const int32_t granularity =
            std::max(static_cast<int32_t>(RoundHalfEven(GranularityForDuration(static_cast<int32_t>(RoundHalfEven(to - from))) / 2.0)),
                     data->SmartCorrSelectedGranularity);
        bool ok = false;
        try {
            ok = viewData->RebuildWithRange(true, granularity, -1, -1);
            if (ok) view->Refresh();
        } catch (...) {
            // A failed rebuild and a failed refresh end the same way, with the window dropped and
            // the no-data message shown.
            ok = false;
        }
        if (!ok) {
            view.reset();
            Warn(kNoGraphDataText);
            return;
        }
        // A single graph counts as 1, an overlay as the number of its graphs.
        // FilterCorrelatedSeries treats that many leading series infos as the starting graph.
        data->NumOfSeriesInfosInSmartCorrBaseGraph =
            dynamic_cast<TSba_SingleChartData*>(data) ? 1 : data->GetGraphCount();
        TCorrelationSettings settings;
        settings.Mode = true;
        settings.Matrix = viewData->CorrelationMatrix;
        settings.BaseSeriesInfos = data->NumOfSeriesInfosInSmartCorrBaseGraph;
        settings.Granularity = data->SmartCorrSelectedGranularity;
        settings.GoodValue = data->SmartCorrGoodValue;
        settings.TopMeasurements = data->SmartCorrTopMeasurements;
        settings.UseBaseGraph = data->SmartCorrUseBaseGraph;
        settings.Index = index;
        settings.Name = name;
        form->SetCorrelationSettings(settings);
        viewData->CorrelationView = true;
        // In silent mode the window gets no tab and is not standardised.
        if (!HideMessages) {
            AddGraphTab(view.get(), true, true, -1);
            UpdateBreakdownPanel(false);
            form->Standardize();
        }
    }
    // The cast needs no check here, since the block above returns when the view is not a
    // TSba_ChartForm.
    auto* form = static_cast<TSba_ChartForm*>(view.get());
    form->ShowTopCorrelated(form);
    SelectLegendMeasurement(name, true);
    SetSessionModified(true);
    view.release();  // owned by its owner from here on
    // Shown last, when the busy state has ended and the new window is complete, because the note
    // is modal.
    ShowLowDataNote(lowData);
}

bool TSba_ChartForm::ShowTopCorrelated(TSba_ChartForm* view) {
    // A null view means this window, which is how ReconfigureCorrelation calls it.
    TSba_ChartForm& target = view ? *view : *this;
    TSba_Chart* chart = target.GetChart();
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    if (!data || data->NoData) return false;
    return target.FilterCorrelatedSeries(data->CorrelationMatrix, data->SmartCorrGoodValue,
                                         data->SmartCorrTopMeasurements, data->NumOfSeriesInfosInSmartCorrBaseGraph,
                                         data->SmartCorrUseBaseGraph, data->SmartCorrBase);
}

// Decides for each measurement whether it is shown, by rank when topMeasurements is 1 or more and
// by threshold otherwise, then carries the result over to the chart. False means the filter was
// not applied and the series keep their state.
bool TSba_ChartForm::FilterCorrelatedSeries(const TSba_CorrMat& values, double goodValue, int32_t topMeasurements,
                                            int32_t baseSeriesInfos, bool useBaseGraph, int32_t index) {
    TSba_ChartData* data = ChartData();
    if (!data || values.empty()) {
        HideCorrelationPanel();
        return false;
    }
    // Per measurement over all series infos: its correlation in whole per cent and whether it is
    // left out as a measurement of the starting graph.
    std::vector<double> percent;
    std::vector<bool> excluded;
    std::vector<int32_t> firstOfInfo;
    // An index outside the matrix leaves row null, and all correlations then count as 0.
    const TSba_CorrVec* row =
        index >= 0 && static_cast<size_t>(index) < values.size() ? &values[static_cast<size_t>(index)] : nullptr;
    for (int32_t g = 0; g < data->SeriesInfoCount(); ++g) {
        const TSba_SeriesInfo* info = data->GetSeriesInfo(g);
        // Recorded before the null check so that the list keeps one entry per series info and can
        // be indexed by a tag's SeriesInfoIndex.
        firstOfInfo.push_back(static_cast<int32_t>(percent.size()));
        if (!info) continue;
        for (int32_t j = 0; j < info->SeriesCount(); ++j) {
            const auto k = static_cast<int32_t>(percent.size());
            const double r = row && static_cast<size_t>(k) < row->size() ? (*row)[static_cast<size_t>(k)].R : 0;
            // The sign is dropped, so a strong negative correlation ranks like a positive one:
            // -0.876 becomes 88.
            percent.push_back(std::fabs(static_cast<double>(RoundHalfEven(r * 100))));
            // A measurement of the starting graph is left out unless the base graph was chosen,
            // its info is a standard monitor, or it is the correlated measurement itself.
            excluded.push_back(g < baseSeriesInfos && !useBaseGraph && !info->StdMonitor && k != index);
        }
    }
    const auto count = static_cast<int32_t>(percent.size());
    std::vector<bool> shown(static_cast<size_t>(count), false);
    if (topMeasurements >= 1) {
        TDoubleArray keys(percent.begin(), percent.end());
        // The lowest possible key sends excluded measurements to the front of the ascending order,
        // so they take no rank from the others.
        for (int32_t k = 0; k < count; ++k)
            if (excluded[static_cast<size_t>(k)]) keys[static_cast<size_t>(k)] = kNotSet;
        TIntegerArray order(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k) order[static_cast<size_t>(k)] = k;
        // The bounds are inclusive, so an empty list has to be kept out: its upper bound would be
        // -1.
        if (count > 0) MergeSortDoublesIndexed(keys, 0, count - 1, order);
        for (int32_t position = 0; position < count; ++position) {
            const int32_t k = order[static_cast<size_t>(position)];
            // The sort is ascending, so the last position has rank 0. As ranks up to and including
            // topMeasurements pass, a count of 5 shows six series: the best one, normally the
            // correlated measurement itself, and five more.
            const int32_t rank = count - 1 - position;
            shown[static_cast<size_t>(k)] = rank <= topMeasurements && !excluded[static_cast<size_t>(k)];
        }
    } else if (goodValue == kNotSet) {
        // Neither a count nor a threshold has been chosen yet, so the panel appears and the series
        // stay as they are.
        ShowCorrelationPanel();
        return false;
    } else if (goodValue < 0 || goodValue > 1) {
        // A good value is a fraction from 0 to 1; one outside that range changes nothing.
        return false;
    } else {
        // Compares rounded percentages. With a good value of 0.5, a correlation of 0.496 has
        // become 50 and is shown, while 0.49 is not.
        for (int32_t k = 0; k < count; ++k)
            shown[static_cast<size_t>(k)] =
                percent[static_cast<size_t>(k)] >= goodValue * 100 && !excluded[static_cast<size_t>(k)];
    }
    for (int i = 0; i < MainChart->SeriesCount(); ++i) {
        TChartSeries& chartSeries = *MainChart->Series(i);
        const TChartSeriesTag* tag = GetChartSeriesTag(chartSeries);
        if (!tag || tag->SeriesInfoIndex < 0 || tag->SeriesInfoIndex >= static_cast<int32_t>(firstOfInfo.size())) continue;
        // The info's first position plus the series index gives the same running number as in the
        // loop that filled percent. Chart series without a usable tag are skipped and keep their
        // state.
        const int32_t k = firstOfInfo[static_cast<size_t>(tag->SeriesInfoIndex)] + tag->SeriesIndex;
        if (k < 0 || k >= count) continue;
        const bool show = shown[static_cast<size_t>(k)];
        // Set on the data series as well as on the chart series, so that the two agree.
        if (TSba_Series* series = SeriesOfTag(*tag)) series->SetActive(show);
        chartSeries.Active = show;
    }
    MainChart->InvalidateLayout();
    ActivateGraphWindow(this);
    SortLegendByColumn(kCorrelationColumn, -1, true);
    ShowCorrelationPanel();
    return true;
}

// Works in this window instead of a new one. If range and granularity are unchanged, only the
// correlated measurement is switched; otherwise the data is rebuilt, and the previous state comes
// back if the first rebuild fails. The groups in the choice play no part here.
void TSba_ChartForm::ReconfigureCorrelation() {
    TSba_ChartData* data = ChartData();
    if (!data || data->NoData || !data->IsTimeBased() || !IsSingleOrOverlay(*data)) return;
    if (!HideMessages) NotifyMainForm(10);
    TStringList monitors, titles;
    int32_t unchecked = 0;
    LoadCorrelationMonitors(*data, unchecked, monitors, titles);
    // Taken before the new choices are written to the data, so that the old settings can be put
    // back after a failed rebuild.
    TCorrelationSettings old;
    GetCorrelationSettings(old);
    TCorrelationChoice choice;
    if (!EditCorrelationSettings(titles, unchecked, true, choice)) return;
    data->SmartCorrUseBaseGraph = choice.UseBaseGraph;
    data->SmartCorrSelectedGranularity = choice.Granularity;
    data->SmartCorrGoodValue = choice.GoodValue;
    data->SmartCorrTopMeasurements = choice.TopMeasurements;

    double currentFrom = 0, currentTo = 0;
    data->GetTimeFilterRange(currentFrom, currentTo);
    const double currentGranularity = data->GetGranularityValue();
    // The stored granularity can have a fraction, so it is rounded before the comparison with the
    // whole number from the dialog.
    if (choice.From == currentFrom && choice.To == currentTo && choice.Granularity == RoundHalfEven(currentGranularity)) {
        const int32_t index = FindMeasurement(*data, choice.MeasurementName);
        if (index >= 0) SelectCorrelationMeasurement(index, false);
        return;
    }

    TStringList lowData;
    bool done = false;
    {
        TCorrelationBusy busy(*this, true);
        // No later scope takes over here, so this one closes the wait dialog it opened.
        busy.HideWaitToo();
        // Makes the chart visible again on each way out, the early returns and exceptions
        // included. It is destroyed before busy, so the chart is back before the busy state ends.
        struct TShowChartOnExit {
            TChart& Chart;
            ~TShowChartOnExit() { Chart.Visible = true; }
        } showChart{*MainChart};
        MainChart->Visible = false;
        if (!data->RebuildWithRange(false, choice.Granularity, choice.From, choice.To)) {
            Warn(kResettingText);
            // Goes back to the range and granularity read before the rebuild, then restores the
            // old settings, filter and legend selection in that order, because the filter reads
            // the settings.
            data->RebuildWithRange(false, currentGranularity, currentFrom, currentTo);
            SetCorrelationSettings(old);
            ShowTopCorrelated(nullptr);
            SelectLegendMeasurement(old.Name, true);
            return;
        }
        // Off during the refresh and the computation of new values, and on again when the new
        // settings are set.
        data->CorrelationView = false;
        try {
            Refresh();
        } catch (...) {
            Warn(kNoGraphDataText);
            return;
        }
        const int32_t index = FindMeasurement(*data, choice.MeasurementName);
        if (index < 0) {
            Warn("No data for measurement: " + choice.MeasurementName + " ." + "Please select another time range.");
            return;
        }
        // As in RunAutoCorrelation, the values have to be computed before the display rebuild
        // changes the granularity.
        AskCorrelationValues(*data, lowData);
        const int32_t granularity = std::max(
            static_cast<int32_t>(RoundHalfEven(
                GranularityForDuration(static_cast<int32_t>(RoundHalfEven(choice.To - choice.From))) / 2.0)),
            data->SmartCorrSelectedGranularity);
        bool ok = false;
        try {
            ok = data->RebuildWithRange(true, granularity, -1, -1);
            if (ok) Refresh();
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            Warn(kNoGraphDataText);
            return;
        }
        TCorrelationSettings settings;
        // Starts from the current settings, so only the mode, the index and the name are replaced
        // and the other fields keep what they hold.
        GetCorrelationSettings(settings);
        settings.Mode = true;
        settings.Index = index;
        settings.Name = choice.MeasurementName;
        SetCorrelationSettings(settings);
        data->CorrelationView = true;
        if (!HideMessages) {
            UpdateBreakdownPanel(false);
            Standardize();
        }
        done = true;
    }
    if (!done) return;
    // Done after the busy scope has closed, with the chart visible again and the wait dialog gone.
    ShowTopCorrelated(nullptr);
    SelectLegendMeasurement(choice.MeasurementName, true);
    SetSessionModified(true);
    ShowLowDataNote(lowData);
}

// Builds a copy of this graph without its time filter, plus the scale of each of its series. On a
// logged error view is left empty and scales has no entries.
void TSba_ChartForm::CreateFullRangeView(TComponentPtr<TSba_ChartView>& view, TScaleArray& scales) {
    view.reset();
    scales.clear();
    TSba_ChartData* data = ChartData();
    if (!data) return;
    auto chart = std::make_unique<TSba_Chart>();
    try {
        // The tree is detached and put back around the copy as in BuildCorrelationChart, and for
        // the same reason.
        std::unique_ptr<TBreakdownTree> tree = data->ExtractBreakdownTree();
        const bool treeFlag = data->BreakdownTreeFlag;
        data->BreakdownTreeFlag = false;
        try {
            chart->AssignWithTemplate(*GetChart());
        } catch (...) {
            data->BreakdownTreeFlag = treeFlag;
            data->SetBreakdownTree(std::move(tree));
            throw;
        }
        data->BreakdownTreeFlag = treeFlag;
        data->SetBreakdownTree(std::move(tree));

        TSba_ChartData* copy = chart->GetChartData();
        if (!copy) return;
        // These changes are made to the copy, so this window keeps its own filter and correlation
        // state.
        copy->SetSmartCorrelation(false);
        copy->ClearTimeFilterRange();
        double from = 0, to = 0;
        // Read after the filter is cleared, since the length of this range decides the
        // granularity.
        copy->GetTimeFilterRange(from, to);
        // Each end is cut to whole seconds before subtracting: from 10.9 to 100.2 gives 100 - 10 =
        // 90.
        copy->SetGranularityScale(RoundHalfEven(
            GranularityForDuration(static_cast<int32_t>(std::trunc(to)) - static_cast<int32_t>(std::trunc(from)))));
        for (int32_t g = 0; g < copy->GetGraphCount(); ++g)
            if (TSba_Data* source = copy->GetGraph(g)->GetData()) source->FirstRun = false;
    } catch (const std::exception& e) {
        LogTraceError(std::string("Full-range view: ") + e.what());
        return;
    }
    ++DataGeneration;
    BeginBusy();
    try {
        chart->Build();
        view = CreateChartWindow(std::move(chart), this, ViewFactory);
    } catch (const std::exception& e) {
        view.reset();
        LogTraceError(std::string("Full-range view: ") + e.what());
    }
    // Comes after the catch so that a logged failure also ends the busy state.
    EndBusy();
    // The scales follow the order of series infos and their series, the same order in which
    // EditCorrelationSettings collects them.
    TSba_Chart* viewChart = view ? view->GetChart() : nullptr;
    if (TSba_ChartData* viewData = viewChart ? viewChart->GetChartData() : nullptr)
        for (const TSba_SeriesInfo* info : viewData->GetSeriesInfos())
            if (info)
                for (int32_t j = 0; j < info->SeriesCount(); ++j) scales.push_back(info->GetSeries(j)->ScaleInfo());
}

// Hands the window over as the interface the dialog uses. A view without that interface is
// destroyed on return and its scales are dropped.
TSmartCorrWindowPtr TSba_ChartForm::CreateFullRangeView(TScaleArray& scales) {
    TComponentPtr<TSba_ChartView> view;
    CreateFullRangeView(view, scales);
    auto* window = dynamic_cast<ISmartCorrWindow*>(view.get());
    if (!window) {
        scales.clear();
        return nullptr;
    }
    // Released only after the cast has succeeded; from here the returned pointer is responsible
    // for the window.
    view.release();
    return TSmartCorrWindowPtr(window);
}

}  // namespace sba
