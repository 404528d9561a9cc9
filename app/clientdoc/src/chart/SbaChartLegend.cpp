// The legend columns of a chart document: the default set, inserting and removing by type, the
// correlation, real-statistics and machine columns, and handing copies to the series infos.
#include <algorithm>

#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaTexts.h"

namespace sba {

namespace {

// Headings of the columns the chart adds itself.
constexpr uint16_t TextColor = 65425;
constexpr uint16_t TextMeasurement = 65426;
constexpr uint16_t TextScale = 65427;
constexpr uint16_t TextGraphMinimum = 65428;
constexpr uint16_t TextGraphAverage = 65429;
constexpr uint16_t TextGraphMaximum = 65430;
constexpr uint16_t TextGraphMedian = 65431;
constexpr uint16_t TextGraphStdDev = 65432;
constexpr uint16_t TextMinimum = 65433;
constexpr uint16_t TextAverage = 65434;
constexpr uint16_t TextMaximum = 65435;
constexpr uint16_t TextStdDev = 65436;
constexpr uint16_t TextCorrelationMatch = 65437;
constexpr uint16_t TextCorrelation = 65438;
constexpr uint16_t TextMachineName = 65439;
constexpr uint16_t TextMonitorType = 65408;
constexpr uint16_t TextGraph = 65409;

constexpr int32_t ColorWidth = 38;
constexpr int32_t MeasurementWidth = 242;
constexpr int32_t ColumnWidth = 80;
constexpr int32_t CorrelationMatchWidth = 98;
constexpr int32_t CorrelationWidth = 94;

// These two chart types get a graph name column in the default set.
constexpr uint8_t ChartTypeOverlay = 2;
constexpr uint8_t ChartTypeTile = 3;

}  // namespace

TLegendColumn* TSba_Chart::GetLegendColumn(int32_t i) const {
    return i >= 0 && i < LegendColumnCount() ? LegendColumns[static_cast<size_t>(i)].get() : nullptr;
}

// Adds at the end without looking for a column of the same type, unlike InsertLegendColumn;
// callers must keep the types apart themselves.
void TSba_Chart::AppendColumn(const std::string& name, uint8_t columnType, int32_t width) {
    auto column = std::make_unique<TLegendColumn>();
    column->Name = name;
    column->ColumnType = columnType;
    column->Width = width;
    LegendColumns.push_back(std::move(column));
}

// The chart keeps a copy, so the caller's column stays its own. The series infos learn of it at
// the next ApplyLegendColumns.
void TSba_Chart::AddLegendColumn(const TLegendColumn& column) {
    auto copy = std::make_unique<TLegendColumn>();
    copy->CopyFrom(column);
    LegendColumns.push_back(std::move(copy));
}

// A negative count empties the list. Growing adds empty places, which is why the loops here test
// each pointer before using it; shrinking destroys the columns past the count.
void TSba_Chart::SetLegendColumnCount(int32_t count) { LegendColumns.resize(static_cast<size_t>(std::max(count, 0))); }

// Replaces whatever is there. The order of the calls is the order of the columns: eight of them,
// or nine with the graph name in second place.
void TSba_Chart::SetDefaultLegendColumns() {
    LegendColumns.clear();
    AppendColumn(LoadSbaText(TextColor), lcColor, ColorWidth);
    if (ChartType == ChartTypeOverlay || ChartType == ChartTypeTile)
        AppendColumn(LoadSbaText(TextGraph), lcGraphName, ColumnWidth);
    AppendColumn(LoadSbaText(TextScale), lcScale, ColumnWidth);
    AppendColumn(LoadSbaText(TextMeasurement), lcMeasurement, MeasurementWidth);
    AppendColumn(LoadSbaText(TextGraphMinimum), lcMin, ColumnWidth);
    AppendColumn(LoadSbaText(TextGraphAverage), lcAvg, ColumnWidth);
    AppendColumn(LoadSbaText(TextGraphMaximum), lcMax, ColumnWidth);
    AppendColumn(LoadSbaText(TextGraphMedian), lcMed, ColumnWidth);
    AppendColumn(LoadSbaText(TextGraphStdDev), lcStd, ColumnWidth);
}

// Brings the series infos into step with the chart, place by place: each gets its own column
// objects, and an empty place here becomes an empty place there. An empty list is first filled
// with the defaults, even when there is no chart data to pass them to.
void TSba_Chart::ApplyLegendColumns() {
    if (LegendColumns.empty()) SetDefaultLegendColumns();
    if (!chartData_) return;
    const int32_t count = LegendColumnCount();
    for (TSba_SeriesInfo* info : chartData_->GetSeriesInfos()) {
        if (!info) continue;
        // The length is set before the loop so that place i exists when it is indexed.
        info->SetLegendColumnsLength(count);
        for (int32_t i = 0; i < count; ++i) {
            const TLegendColumn* column = LegendColumns[static_cast<size_t>(i)].get();
            auto& target = info->LegendColumns[static_cast<size_t>(i)];
            if (!column) {
                target.reset();
                continue;
            }
            if (!target) target = std::make_unique<TLegendColumn>();
            target->CopyFrom(*column);
        }
        info->LegendColumnCount = count;
    }
}

// The refusals come before the first change, so false leaves the list as it was. With 9 columns,
// positions -1 and 12 both become 9, the end.
bool TSba_Chart::InsertLegendColumn(const std::string& name, uint8_t columnType, int32_t width, int32_t position,
                                    bool apply) {
    if (!chartData_) return false;
    if (apply && !HasSeriesInfos()) return false;
    const int32_t count = LegendColumnCount();
    // Past the end (or -1) the column is appended.
    if (position < 0 || position > count) position = count;
    // Keeps a type from being inserted twice; RemoveColumnsOfTypes relies on this, as it erases
    // one column for a type and looks no further.
    for (const auto& column : LegendColumns)
        if (column && column->ColumnType == columnType) return false;
    auto column = std::make_unique<TLegendColumn>();
    column->Name = name;
    column->ColumnType = columnType;
    column->Width = width;
    // A column put in before others keeps the Visible flag of the one it displaces.
    if (position < count && LegendColumns[static_cast<size_t>(position)])
        column->Visible = LegendColumns[static_cast<size_t>(position)]->Visible;
    LegendColumns.insert(LegendColumns.begin() + position, std::move(column));
    if (apply && HasSeriesInfos()) ApplyLegendColumns();
    return true;
}

// Types without a column are passed over, and the answer tells whether at least one was erased.
// The series infos are brought up to date once, after the loop. If the last column goes while
// there are series infos, that step fills the list with the defaults again.
bool TSba_Chart::RemoveColumnsOfTypes(std::initializer_list<uint8_t> types) {
    if (!chartData_ || types.size() == 0) return false;
    bool removed = false;
    for (uint8_t type : types) {
        auto it = std::find_if(LegendColumns.begin(), LegendColumns.end(),
                               [type](const auto& c) { return c && c->ColumnType == type; });
        if (it == LegendColumns.end()) continue;
        LegendColumns.erase(it);
        removed = true;
    }
    if (removed && HasSeriesInfos()) ApplyLegendColumns();
    return removed;
}

bool TSba_Chart::RemoveCorrelationColumns() { return RemoveColumnsOfTypes({lcCorrVal, lcCorrDir}); }

// Can be called repeatedly: a type already present is refused by InsertLegendColumn and stays
// where it is.
void TSba_Chart::AddCorrelationColumns() {
    if (!HasSeriesInfos()) return;
    if (LegendColumns.empty()) SetDefaultLegendColumns();
    ApplyLegendColumns();
    auto it = std::find_if(LegendColumns.begin(), LegendColumns.end(),
                           [](const auto& c) { return c && c->ColumnType == lcMeasurement; });
    // Without a measurement column there is no place to insert after; the series infos have the
    // present columns by now.
    if (it == LegendColumns.end()) return;
    // Kept as an index because the insertions below invalidate the iterator.
    const int32_t m = static_cast<int32_t>(it - LegendColumns.begin());
    // Both columns go in at m + 1, and the second pushes the first one on. With Measurement at 2,
    // Correlation goes to 3, then Correlation Match takes 3 and Correlation moves to 4.
    InsertLegendColumn(LoadSbaText(TextCorrelation), lcCorrDir, CorrelationWidth, m + 1, true);
    InsertLegendColumn(LoadSbaText(TextCorrelationMatch), lcCorrVal, CorrelationMatchWidth, m + 1, true);
}

// Swaps the graph statistics for the real ones and keeps a deep copy of the former columns for
// RestoreLegendColumns. Each call replaces that copy, so it holds the columns as they stood just
// before the latest call.
void TSba_Chart::UseRealStatisticsColumns() {
    TLegendColumnsArray saved;
    for (const auto& column : LegendColumns) {
        // Empty places are copied as empty places, so the saved list has the same positions.
        saved.emplace_back(column ? std::make_unique<TLegendColumn>() : nullptr);
        if (column) saved.back()->CopyFrom(*column);
    }
    SavedLegendColumns = std::move(saved);
    RemoveColumnsOfTypes({lcMin, lcAvg, lcMax, lcMed, lcStd});
    if (!HasSeriesInfos()) return;
    if (LegendColumns.empty()) SetDefaultLegendColumns();
    ApplyLegendColumns();
    // Position -1 puts each at the end, so they follow one another in the order of the calls. The
    // median goes without a counterpart.
    InsertLegendColumn(LoadSbaText(TextMinimum), lcRealMin, ColumnWidth, -1, true);
    InsertLegendColumn(LoadSbaText(TextAverage), lcRealAvg, ColumnWidth, -1, true);
    InsertLegendColumn(LoadSbaText(TextMaximum), lcRealMax, ColumnWidth, -1, true);
    InsertLegendColumn(LoadSbaText(TextStdDev), lcRealStd, ColumnWidth, -1, true);
}

void TSba_Chart::RestoreLegendColumns() {
    if (SavedLegendColumns.empty()) return;
    ApplyLegendColumns();
    LegendColumns = std::move(SavedLegendColumns);
    // Emptied explicitly, so a second call finds nothing saved and leaves the columns alone.
    SavedLegendColumns.clear();
    ApplyLegendColumns();
}

// A chart that is no member standard monitor still gets the default columns if it had none. The
// two inserts do not ask for Apply, since InsertLegendColumn would refuse them while there are no
// series infos.
void TSba_Chart::AddMachineColumns() {
    if (!chartData_) return;
    if (LegendColumns.empty()) SetDefaultLegendColumns();
    if (!chartData_->IsMemberStdMonitor()) return;
    InsertLegendColumn(LoadSbaText(TextMachineName), lcMachineName, ColumnWidth, -1, false);
    InsertLegendColumn(LoadSbaText(TextMonitorType), lcMonitorType, ColumnWidth, -1, false);
}

// The values reach the chart data even when it has no series infos; the columns are then not
// added.
void TSba_Chart::SetCorrelationValues(const TSba_CorrMat& values, int32_t index) {
    if (!chartData_) return;
    chartData_->SetCorrelationValues(values, index);
    AddCorrelationColumns();
}

}  // namespace sba
