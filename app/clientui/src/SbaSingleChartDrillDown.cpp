// The single chart window's drill-down into a point or a series, and its raw-data command.
#include <algorithm>
#include <cmath>
#include <memory>

#include "MainWindowServices.h"
#include "MsrsTree.h"
#include "RangeDlg.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaContinuousDimension.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaGroupBy.h"
#include "SbaIdsDimension.h"
#include "SbaRawData.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaResult.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaSingleChartFrm.h"
#include "SbaTimeConv.h"
#include "Sba_DrillDownOptions.h"
#include "SilentMessages.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "WaitDialog.h"

namespace sba {

namespace {

// The filter dimension that DrillDown drops when its one value is "Page".
constexpr char kComponentTypeDimension[] = "Component Type";

// A point outside the labels, such as -1 for a whole series, gives an empty text.
std::string LabelOf(const TSba_Series& series, int32_t point) {
    return point >= 0 && point < series.Labels.Count() ? series.Labels[point] : std::string();
}

void Inform(const std::string& text) { SilentMessageBox(text, Application().Title(), MB_ICONINFORMATION); }

// Ends the busy state and closes the wait dialog however the work ends.
class TBusyScope {
public:
    TBusyScope(TSba_SingleChartForm& form, const std::string& text) : form_(form) {
        form_.BeginBusy();
        ShowWaitDialog(text, "", "");
    }
    ~TBusyScope() {
        form_.EndBusy();
        CloseWaitDialog();
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TSba_SingleChartForm& form_;
};

// The values of the chosen row, one per dimension of the series info.
void DrillValues(const TSba_SeriesInfo& info, const TSba_Series& series, int32_t& point, const std::string& rowText,
                 TStringList& values) {
    // A time graph has its dimension values in the row text, and the point is set to -1 because
    // the row stands for a whole series. In other layouts the values come from the point's label,
    // and a layout of 0 or more is the position where the parts of the series name go in.
    const int32_t layout = info.Layout;
    if (layout == kTimeLayout) {
        SplitOnColon(values, rowText);
        point = -1;
    } else {
        SplitOnColon(values, LabelOf(series, point));
        if (layout >= 0) {
            TStringList nameParts;
            SplitOnColon(nameParts, series.Name);
            // Part 0 of the name is left out. Going backwards while inserting at a fixed position
            // keeps the order: with layout 1, label "x:y" and name "Sum:A:B", first B and then A
            // go in at 1, giving x, A, B, y.
            for (int k = nameParts.Count() - 1; k >= 1; --k)
                values.Insert(std::min(layout, values.Count()), nameParts[k]);
        }
    }
    while (values.Count() > info.DimensionCount() && values.Count() > 1) {
        const std::string joined = values[0] + ":" + values[1];
        values.Delete(1);
        values.Delete(0);
        values.Insert(0, joined);
    }
}

// Each value into the graph's additional filter, as its dimension kind wants it.
void AddDrillFilter(TSba_SingleChartData& graph, const TSba_SeriesInfo& info, const TSba_Series& series,
                    int32_t point, const TStringList& values) {
    TSba_GraphMetaDataInfo* metadata = graph.GetMetaData();
    if (!metadata) return;
    // Values pair with dimensions by position, and the shorter list ends the loop. A dimension the
    // metadata does not know is passed over without shifting the rest.
    for (int32_t i = 0; i < info.DimensionCount() && i < values.Count(); ++i) {
        const std::string& name = info.GetDimensionName(i);
        TSba_Dimension* dimension = metadata->FindDimension(name);
        if (!dimension) continue;
        const std::string& value = values[i];
        if (IsIdReferenceDimensionName(name)) {
            TSba_Data* data = graph.GetData();
            // These dimensions are filtered by event id, so the displayed name is looked up in the
            // dimension's table and the id is passed on as text.
            if (data) graph.AddFilterValue(name, std::to_string(data->GetEventId(dimension->DimensionTableName, value)),
                                           false, false);
        } else if (auto* ids = dynamic_cast<TSba_IdsDimension*>(dimension)) {
            int32_t id = 0;
            if (!ids->IsTree()) {
                // Without a tree in the dimension the text is not used: the id of the point, or of
                // the series when there is no point, finds the measurement in the global tree. An
                // item that is missing or has no data adds no filter.
                const int32_t pointId = point >= 0 ? series.GetPointId(point) : series.Id;
                TMsrTreeItem* item = GlobalMsrsTree ? GlobalMsrsTree->FindById(pointId) : nullptr;
                if (!item || !item->Data) continue;
                id = item->Id;
            } else if (!ids->ValueToId(value, id)) {
                continue;
            }
            graph.AddFilterValue(name, Variant(id), false, false);
        } else {
            graph.AddFilterValue(name, value, false, false);
        }
    }
}

}  // namespace

void TSba_SingleChartForm::DrillDown1Click(TObject*) { DrillDown(Selection().SeriesIndex, Selection().PointIndex); }

// Narrows the current graph to the row chosen in the dialog, adds a group-by if one is available,
// and builds it again. When the build gives no data, the earlier filter and group-by are restored,
// so the window goes back to the graph it showed.
void TSba_SingleChartForm::DrillDown(int32_t seriesIndex, int32_t pointIndex) {
    TSba_ChartData* data = Data();
    TSba_SeriesInfo* info = GetFirstSeriesInfo();
    if (!MainChart || !data || !info || info->SeriesCount() == 0) return;
    HintLabel->Visible = false;
    data->SetViewState(1);
    auto* graph = dynamic_cast<TSba_SingleChartData*>(data->GetCurrentGraph());
    if (!graph) return;
    // Both are copies rather than pointers, since the steps below change the originals. They are
    // taken before the first change.
    const TSba_GroupByData keptGroupBy(*graph->GetAdditionalGroupBy());
    const std::unique_ptr<TSba_FilterData> keptFilter = TSba_FilterData::CreateCopy(*graph->GetFilter());

    TComponentPtr<TDrillDownOption> dialog = MakeComponent<TDrillDownOption>(nullptr);
    const std::unique_ptr<TStringList> groups = graph->GetAvailableGroupBy();
    const std::string seriesName =
        seriesIndex >= 0 && seriesIndex < MainChart->SeriesCount() ? MainChart->Series(seriesIndex)->Title : "";
    // Unless points are measurements, a single point is nothing to drill into, and -1 stands for
    // the whole series.
    if (!PointsAreMeasurements(*info)) pointIndex = -1;
    dialog->Fill(*graph, *info, pointIndex, seriesName);
    dialog->SetGroupByList(*groups);
    // There is only one row to choose: one series over time, or one category series with one
    // point. If there is no dimension to group by either, the drill-down could change nothing.
    const bool single = (info->Layout == kTimeLayout && info->SeriesCount() == 1) ||
                        (info->Layout == kCategoryLayout && info->GetSeries(0)->Count() == 1);
    if (groups->Count() == 0 && single) {
        Inform("No dimensions to drill down");
        return;
    }
    if (dialog->ShowModal() != mrOk) return;
    const tDrillDown* chosen = dialog->GetSelection();
    // Leaving the dialog up to here has not touched the filter or the group-by, so there is
    // nothing to undo.
    if (!chosen || !chosen->Series) return;
    if (!HideMessages) NotifyMainForm(2);
    const TSba_Series& series = *chosen->Series;
    int32_t point = chosen->PointIndex;
    if (groups->Count() > 0) {
        std::string name;
        dialog->GetGroupBy(name);
        graph->AddGroupBy(name, false);
    }
    TStringList values;
    // Has to run before AddDrillFilter, as it may set the point to -1, which makes that function
    // use the id of the series instead of the point's.
    DrillValues(*info, series, point, chosen->Name, values);

    TSba_FilterData* filter = graph->GetFilter();
    // A filter on pages alone would shut out the other component types from the drilled graph.
    // This changes the graph's main filter, not the additional one, which is why the main filter
    // is copied above.
    if (const TSba_Dimension* type = filter->FindDimension(kComponentTypeDimension); type && type->GetCount() == 1) {
        std::string text;
        type->GetValueText(0, text);
        if (text == "Page") filter->RemoveDimension(kComponentTypeDimension);
    }
    AddDrillFilter(*graph, *info, series, point, values);

    ++ChangeCount;
    int32_t status = 0;
    {
        // The inner block ends the busy state and closes the wait dialog before a message is shown
        // or the window is rebuilt.
        TBusyScope busy(*this, "Drill down in progress.");
        status = graph->Build();
    }
    if (status != 0) {
        Inform("No data available for current settings. Resetting");
        // The additional filter is emptied, the group-by and main filter come back from the
        // copies, and only then is the data built again, so the window is rebuilt from the
        // restored settings.
        graph->ClearAdditionalFilter(false);
        graph->GetAdditionalGroupBy()->Assign(keptGroupBy);
        graph->GetFilter()->Assign(*keptFilter);
        data->Build();
        Rebuild();
    } else {
        Rebuild();
        if (!HideMessages) RefreshAllViews();
        ActionClearFilter->Enabled = true;
        // Only a drill-down that gave data marks the chart as unsaved and makes the filter
        // clearable.
        GetChart()->SetSaved(false);
        RecordAction(2);
    }
    if (!HideMessages) UpdateBreakdownPanel(true);
}

void TSba_SingleChartForm::ActionRawDataExecute(TObject*) {
    // Other kinds of chart data give null here and end in the same message as a graph without raw
    // data.
    auto* single = dynamic_cast<TSba_SingleChartData*>(Data());
    TSba_RawData* raw = single ? single->RawData.get() : nullptr;
    if (!raw || !raw->IsAvailable()) {
        Inform("No raw data available for this graph");
        return;
    }
    TSba_Dimension* dimension = raw->GetRawDataDimension();
    TComponentPtr<TRangeDialog> dialog = MakeComponent<TRangeDialog>(nullptr);
    dialog->Caption = "Raw Data";
    dialog->SetHelpContextAll(562);
    dialog->Label1->Caption = dialog->Label1->Caption() + " (" + dimension->Dimension + ")";
    if (dynamic_cast<TSba_ContinuousDimension*>(dimension)) {
        TContinuousDimensionValue range;
        if (dimension->GetCount() > 0) dimension->GetValueRange(0, range);
        const TSba_Result* result = single->GetResult();
        // The proposed range is cut to the result's time filter: 0 to 600 with a filter from 120
        // to 900 becomes 120 to 600.
        if (result && !single->IsVuserEventMeter()) {
            const TSba_TimeFilter timeFilter = result->GetTimeFilter();
            if (timeFilter.FilterEdge) {
                range.Min = std::max<double>(range.Min, timeFilter.From);
                range.Max = std::min<double>(range.Max, timeFilter.To);
            }
        }
        dialog->SetRange(true, static_cast<float>(range.Min), static_cast<float>(range.Max));
        dialog->ShowTimes();
    } else {
        double from = 0, to = 0;
        const bool related = dynamic_cast<TSba_RelatedContinuousDimension*>(dimension) != nullptr;
        for (int32_t i = 0; i < dimension->GetCount(); ++i) {
            TContinuousDimensionValue range;
            if (related) {
                TRelatedContinuousDimensionValue record;
                dimension->GetValueRecord(i, record);
                range = {record.Min, record.Max};
            } else {
                dimension->GetValueRange(i, range);
            }
            // The first value sets both ends, so the zeros above do not count: 5 to 7 and 12 to 14
            // give 5 to 14, not 0 to 14.
            from = i == 0 ? range.Min : std::min(from, range.Min);
            to = i == 0 ? range.Max : std::max(to, range.Max);
        }
        // The fields now take plain numbers, so the edit masks go before the text is written.
        for (TMaskEdit* edit : {dialog->FromEdit, dialog->ToEdit}) edit->SetEditMask("");
        const auto general = [](double value) {
            // Rounds to two decimals for display, so 12.346 is shown as 12.35.
            return FloatToStrF(std::round(value * 100) / 100, TFloatFormat::ffGeneral, 6, 0);
        };
        dialog->FromEdit->Text = general(from);
        // The upper end is offered one higher than the largest value, in the field and in the
        // range alike: 5 to 14 is proposed as 5 to 15.
        dialog->ToEdit->Text = general(to + 1);
        dialog->SetRange(false, static_cast<float>(from), static_cast<float>(to + 1));
    }

    ++ModalDialogCount;
    // Lowers the counter on every way out, be it Cancel, the normal end or an exception while
    // reading or loading.
    struct TCounterScope {
        ~TCounterScope() { --ModalDialogCount; }
    } counter;
    if (dialog->ShowModal() != mrOk) return;
    TBusyScope busy(*this, "Retrieving raw data. Please wait...");
    const auto read = [&dialog](TMaskEdit& edit) -> double {
        if (dialog->IsTime) {
            // Blanks are taken out of the time text before it is converted, so " 1:30" is read as
            // "1:30".
            std::string text;
            for (char c : static_cast<const std::string&>(edit.Text))
                if (c != ' ') text += c;
            return TimeTextToSeconds(text);
        }
        return StrToFloat(edit.Text);
    };
    // The fields are read inside the busy scope, whose destructor still closes the wait dialog if
    // a text cannot be converted.
    const double from = read(*dialog->FromEdit);
    const double to = read(*dialog->ToEdit);
    Screen().SetCursor(crHourGlass);
    struct TCursorScope {
        ~TCursorScope() { Screen().SetCursor(crDefault); }
    } cursor;
    raw->Load(from, to);
    if (!HideMessages) ShowRawDataTab();
}

}  // namespace sba
