// The legend's two dialogs: the columns it shows and the colours and scales of its lines, each
// filled from the legend and written back into the chart on OK.
#include "IniFiles.h"
#include "Legend.h"
#include "LegendColumns.h"
#include "LegendDlg.h"
#include "MainWindowServices.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

inline constexpr char kAvailableColumns[] = "Available Columns";

// Counts a modal dialog for as long as the object lives. The destructor also runs on an early
// return, and a counter, unlike a flag, stays right when dialogs nest.
struct TModalScope {
    TModalScope() { ++ModalDialogCount; }
    ~TModalScope() { --ModalDialogCount; }
};

}  // namespace

void TLegendForm::ConfigureColumns() {
    TSba_Chart* chart = GetChart();
    if (!chart) return;
    // Takes over the widths as they stand on screen, so that the dialog starts from them. The loop
    // stops at the shorter of the two lists.
    for (int32_t c = 0; c < static_cast<int32_t>(Columns.size()) && c < Legend->ColumnCount(); ++c)
        Columns[static_cast<size_t>(c)]->Width = Legend->Columns(c).Width;
    auto dialog = MakeComponent<TLegendColumnsDlg>(nullptr);
    // Current columns go in before the available ones, because an available column is skipped if a
    // row of its type exists. The other way round, a shown column could end up unchecked.
    for (const auto& column : Columns) dialog->AddCurrentColumn(*column);
    if (TMemIniFile* ini = GetGeneralSettingsIni()) {
        const int32_t n = ini->ReadInteger(kAvailableColumns, "NumColumns", 0);
        for (int32_t i = 0; i < n; ++i) {
            // Entry 0 is read from the keys Column0Name, Column0Type and Column0Width. If
            // NumColumns is missing it counts as 0 and nothing is offered beyond the current
            // columns.
            const std::string key = "Column" + IntToStr(i);
            TLegendColumn column;
            column.Name = ini->ReadString(kAvailableColumns, key + "Name", "");
            column.ColumnType = LegendColumnTypeFromName(ini->ReadString(kAvailableColumns, key + "Type", ""));
            column.Width = ini->ReadInteger(kAvailableColumns, key + "Width", 0);
            dialog->AddAvailableColumn(column);
        }
    }
    // Runs once all rows are in, since it works on rows that exist.
    dialog->MarkMandatory();
    dialog->SortType = SortColumnType;
    dialog->SortDirection = LegendSortDirection;
    dialog->DefaultSortType = lcMeasurement;
    dialog->ShowSortChoice();
    TModalScope modal;
    if (dialog->ShowModal() != mrOk) return;
    // The chart's list is emptied and refilled in dialog order, so the row order becomes the
    // column order: with rows A, B and C and B unchecked, the chart gets A, then C. Cancel returns
    // before this point and leaves the chart's list alone.
    chart->SetLegendColumnCount(0);
    for (int32_t r = 0; r < static_cast<int32_t>(dialog->Columns.size()); ++r)
        if (dialog->IsColumnChecked(r)) chart->AddLegendColumn(*dialog->Columns[static_cast<size_t>(r)]);
    SortColumnType = dialog->SortType;
    LegendSortDirection = dialog->SortDirection;
    Rebuild();
}

void TLegendForm::ConfigureMeasurements() {
    TSba_ChartData* data = ChartData();
    if (!data) return;
    auto dialog = MakeComponent<TLegendLineDlg>(nullptr);
    // Lines go in by legend order because the write-back below uses the same index for the legend
    // row and the dialog entry.
    for (int32_t r = 0; r < Legend->Count(); ++r)
        if (const TLineInfo* line = LineOf(Legend->Items(r))) dialog->AddLine(*line);
    const bool canStandardize = data->CanStandardize();
    if (canStandardize && data->IsStandardized()) {
        std::vector<double> scales;
        for (int32_t r = 0; r < Legend->Count(); ++r) {
            const TLineInfo* line = LineOf(Legend->Items(r));
            const TSba_Series* series = line ? SeriesOf(*line) : nullptr;
            // A row without a series still adds a 1, so that the scales stay aligned with the
            // rows.
            scales.push_back(series ? series->ScaleInfo().ScaleBeforeStandardized : 1);
        }
        dialog->SetStandardizedScales(scales);
    }
    dialog->ScaleStdRadio->Enabled = canStandardize;
    const TListItem* selected = Legend->Selected();
    dialog->SelectLine(selected ? selected->Index() : 0);
    {
        // The inner block ends the modal count before the results are written, whereas
        // ConfigureColumns keeps it up to its end.
        TModalScope modal;
        if (dialog->ShowModal() != mrOk) return;
    }
    // The mode counts only if some line can be scaled: for an unscalable line the dialog switches
    // to smScaleOne by itself, without a choice by the user.
    const bool anyScalable = dialog->AnyScalable();
    const TLegendScaleMode mode = dialog->ScaleMode;
    // Comes before the loop, so nothing it does to the scales can overwrite those set below.
    if (anyScalable && mode != smStandardized) data->Unstandardize();
    bool autoScaled = false;
    for (int32_t r = 0; r < Legend->Count() && r < static_cast<int32_t>(dialog->Colors.size()); ++r) {
        TLineInfo* line = LineOf(Legend->Items(r));
        TSba_SeriesInfo* info = line ? SeriesInfoOf(*line) : nullptr;
        TSba_Series* series = info ? SeriesOf(*line) : nullptr;
        if (!series) continue;
        const TColor color = dialog->GetColor(r);
        line->Color = color;
        // A line with a value index stands for one value of the series, so only that value is
        // coloured, in the sub-series if there is one and otherwise in its UI entry. A negative
        // index colours the whole series.
        if (line->ValueIndex >= 0) {
            const auto v = static_cast<size_t>(line->ValueIndex);
            if (v < series->Colors.size()) series->Colors[v] = color;
            if (line->ValueIndex < series->SubSeries.Count() && series->SubSeries.GetItem(line->ValueIndex))
                series->SubSeries.GetItem(line->ValueIndex)->SetColor(color);
            else if (TUIInfo* entry = series->GetUIInfo(line->ValueIndex))
                entry->Color = color;
        } else {
            series->SetColor(color);
        }
        // Colours apply to every line with a series, scales only to scalable ones.
        if (!line->Scalable) continue;
        if (mode == smManual || mode == smScaleOne) {
            double scale = StrToFloatDef(dialog->GetScaleText(r), 0);
            // Text that is no number, like a lone "-", reads as 0, and 0 becomes 1; "0.5" stays
            // 0.5.
            if (scale == 0) scale = 1;
            line->Scale = FloatToStr(scale);
            info->SetSeriesScale(line->SeriesIndex, scale);
        } else if (mode == smAutomatic && !autoScaled) {
            // Automatic scaling covers all series at once, so the first scalable line triggers it
            // and the rest skip it. All scales return to 1 before any series is scaled
            // automatically.
            autoScaled = true;
            for (TSba_SeriesInfo* each : data->GetSeriesInfos()) {
                if (!each) continue;
                for (int32_t j = 0; j < each->SeriesCount(); ++j) each->SetSeriesScale(j, 1);
            }
            for (TSba_SeriesInfo* each : data->GetSeriesInfos())
                if (each) each->AutoScaleAll();
        }
    }
    const bool standardized = anyScalable && mode == smStandardized;
    if (standardized) data->Standardize();
    ClearHighlight();
    Rebuild();
    if (graphWindow_ && anyScalable) {
        if (standardized)
            graphWindow_->Standardize();
        else
            graphWindow_->Unstandardize();
    }
}

}  // namespace sba
