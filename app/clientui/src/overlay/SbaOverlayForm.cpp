// The overlay window's rebuild from the overlay chart data, the display types it offers, the saved
// scales per base graph and the state of its commands.
#include "SbaOverlayForm.h"

#include <algorithm>

#include "AppSightBridge.h"
#include "Rounding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartSeries.h"
#include "SbaOverlayData.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartFrm.h"

namespace sba {

namespace {
constexpr uint8_t kTileChart = 3;
constexpr char kValuesTitle[] = "Values";
}  // namespace

// Takes over the chart's three mouse events. The handlers call the base form's versions
// themselves, except in a move that drags the divider or rests near it, so a replacement must keep
// passing events on.
TSba_OverlayChartForm::TSba_OverlayChartForm(TComponent* owner) : TSba_ChartForm(owner) {
    Caption = "Overlay Chart ";
    MainChart->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MainChartMouseDown(s, b, sh, x, y);
    };
    MainChart->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MainChartMouseUp(s, b, sh, x, y);
    };
    MainChart->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MainChartMouseMove(s, sh, x, y); };
}

TSba_ChartData* TSba_OverlayChartForm::Data() {
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

bool TSba_OverlayChartForm::IsTile() {
    TSba_Chart* chart = GetChart();
    return chart && chart->GetChartType() == kTileChart;
}

void TSba_OverlayChartForm::GetSeriesInfos(TSba_SeriesInfoArray& infos) {
    infos.clear();
    if (TSba_ChartData* data = Data()) infos = data->GetSeriesInfos();
}

// ---- Rebuild

uint8_t TSba_OverlayChartForm::Rebuild() {
    TSba_ChartData* data = Data();
    // Both flags are cleared before the rebuild, because UpdateCommands disables the commands for
    // as long as NotReady is set.
    if (data) {
        data->NotReady = false;
        data->NoData = false;
    }
    PrepareRebuild();
    // The index belongs to the old set of series. Minus one makes ApplyTileLayout and the divider
    // drag leave the series alone until the layout sets it again.
    LastInfoFirstSeries = -1;
    if (!data) return 0;

    TDisplayOptions current;
    GetDisplayOptions(current);
    TSba_SeriesInfoArray infos;
    // Chart data of another class leaves infos empty, and the steps below then run with no series
    // to lay out.
    if (auto* overlay = dynamic_cast<TSba_OverlayData*>(data)) overlay->BuildOverlay(current, infos);
    if (!infos.empty() && infos[0]) TimeBasedXAxis = infos[0]->TimeBasedX;

    UIInfos.SetCount(static_cast<int32_t>(infos.size()));
    InstallUIRules();
    ColorTable->ResetUsage();
    // Comes before the layout because it also puts the saved scales back into the series infos,
    // which the layout then hands to AddSeriesToChart.
    AssignUIInfos();

    // Highest series index found on a Gantt series, raised by SetupPointers. It stays -1 when
    // there is none, and the right axis then keeps its own range.
    int32_t ganttTop = -1;
    // Only two infos that are both present get the left and right split. One info, three or more,
    // or a pair with a nil entry go through LayOutInfos.
    if (infos.size() == 2 && infos[0] && infos[1])
        LayOutTwoInfos(*infos[0], *infos[1], ganttTop);
    else
        LayOutInfos(infos, ganttTop);

    Apply3D(false);
    SeriesCount = MainChart->SeriesCount();
    // Half the series count plus a half, rounded half to even: 3 series give 2 rows and 5 give 3,
    // while 4 give 2 (from 2.5) and 6 give 4 (from 3.5).
    MainChart->Legend.MaxNumRows = static_cast<int>(RoundHalfEven(SeriesCount / 2.0 + 0.5));
    SetSelection(-1, -1);
    if (data->IsSmartCorrelation()) RestoreCorrelationView();
    RestoreStandardizedView();
    UIInfos.Shrink();
    AfterRebuild();
    MainChart->InvalidateLayout();
    return 0;
}

// Works on the half-open range from..to, cut at the chart's series count, and skips series that
// have no pointer. ganttTop is only ever raised, so one variable can collect the maximum over
// several calls.
void TSba_OverlayChartForm::SetupPointers(int32_t from, int32_t to, bool hideForNoPoints, int32_t& ganttTop) {
    const bool noPoints = hideForNoPoints && GetDisplayType() == sbNoPoints;
    for (int32_t i = from; i < to && i < MainChart->SeriesCount(); ++i) {
        auto* custom = dynamic_cast<TCustomSeries*>(MainChart->Series(i));
        if (!custom) continue;
        if (dynamic_cast<TGanttSeries*>(custom)) {
            custom->Pointer.Style = TSeriesPointerStyle::psRectangle;
            if (const TChartSeriesTag* tag = GetChartSeriesTag(*custom)) ganttTop = std::max(ganttTop, tag->SeriesIndex);
        } else {
            custom->Pointer.Style = TSeriesPointerStyle::psCircle;
        }
        // Pointers are only hidden here, not switched on, so a series that came without visible
        // points keeps them off.
        if (noPoints) custom->Pointer.Visible = false;
        custom->Pointer.HorizSize = custom->Pointer.VertSize = 3;
    }
}

void TSba_OverlayChartForm::LayOutTwoInfos(TSba_SeriesInfo& first, TSba_SeriesInfo& second, int32_t& ganttTop) {
    AddSeriesToChart(0, first, 1, false);
    const int32_t firstCount = MainChart->SeriesCount();
    // The left axis line takes the colour of the first graph's first series, and the right axis
    // line below that of the second graph's, so each scale can be matched to its curves.
    if (firstCount > 0) MainChart->LeftAxis.AxisPen.Color = MainChart->Series(0)->SeriesColor;
    SetupPointers(0, firstCount, true, ganttTop);

    // Set before the second graph's series are added, when the count is still the index its first
    // series will get. ApplyTileLayout, called below, depends on it.
    LastInfoFirstSeries = firstCount;
    AddSeriesToChart(1, second, 1, true);
    if (IsTile()) {
        ApplyTileLayout();
    } else if (MainChart->RightAxis.Visible) {
        // Two vertical scales would draw two sets of grid lines through one plot, so an overlay
        // shows neither. A Tile chart takes the other branch, where ApplyTileLayout turns the
        // right grid on.
        MainChart->LeftAxis.Grid.Visible = false;
        MainChart->RightAxis.Grid.Visible = false;
    }
    SetupPointers(firstCount, MainChart->SeriesCount(), true, ganttTop);
    for (int32_t i = firstCount; i < MainChart->SeriesCount(); ++i)
        if (auto* custom = dynamic_cast<TCustomSeries*>(MainChart->Series(i))) custom->LinePen.Style = psSolid;
    if (second.SeriesCount() > 0) MainChart->RightAxis.AxisPen.Color = second.GetSeries(0)->Color();
    if (ganttTop >= 0) {
        // Leaves ten units of room above the top Gantt row: a highest index of 7 gives a range of
        // 0 to 17. The axis itself is hidden because its numbers are only row positions.
        MainChart->RightAxis.SetMinMax(0, ganttTop + 10);
        MainChart->RightAxis.Visible = false;
    }
}

void TSba_OverlayChartForm::LayOutInfos(const TSba_SeriesInfoArray& infos, int32_t& ganttTop) {
    for (size_t i = 0; i < infos.size(); ++i) {
        TSba_SeriesInfo* info = infos[i];
        // A nil entry is skipped but keeps its place, so the index passed to AddSeriesToChart is
        // still the position in the array.
        if (!info) continue;
        info->SetAxisTitle(1, kValuesTitle);
        const int32_t from = MainChart->SeriesCount();
        AddSeriesToChart(static_cast<int32_t>(i), *info, 1, info->IsGantt());
        // Overwritten on each pass, so it ends at the first series of the last info that is
        // present.
        LastInfoFirstSeries = from;
        SetupPointers(from, MainChart->SeriesCount(), false, ganttTop);
    }
    // Checked after the loop because any of the infos may have raised ganttTop.
    if (ganttTop >= 0) {
        MainChart->RightAxis.SetMinMax(0, ganttTop + 10);
        MainChart->RightAxis.Visible = false;
    }
    if (IsTile()) ApplyTileLayout();
}

void TSba_OverlayChartForm::AssignUIInfos() {
    TSba_ChartData* data = Data();
    if (!data) return;
    const TSba_SeriesInfoArray& infos = data->GetSeriesInfos();
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i]) AssignSeriesUIInfos(static_cast<int32_t>(i), *infos[i]);
    RestoreSeriesScales();
}

void TSba_OverlayChartForm::RestoreSeriesScales() {
    TSba_ChartData* data = Data();
    if (!data) return;
    const int32_t graphs = data->GetGraphCount();
    // Graphs and series infos are paired by index, so the loop stops at the shorter of the two
    // lists.
    for (int32_t i = 0; i < graphs && i < data->SeriesInfoCount(); ++i) {
        TSba_SeriesInfo* info = data->GetSeriesInfo(i);
        TSba_ChartData* graph = data->GetGraph(i);
        // An entry that is the overlay data itself is no base graph and has no scales of its own
        // to hand over.
        if (info && graph && graph != data) RestoreSavedScales(*graph, *info);
    }
}

// ---- Display types

TDisplayType TSba_OverlayChartForm::GetDisplayType() {
    TSba_ChartData* data = Data();
    if (!data) return sbNone;
    if (TSba_SeriesInfo* info = data->GetSeriesInfo(0)) return info->DisplayOptions.DisplayType;
    TDisplayOptions defaults;
    data->GetDefaultDisplayOptions(defaults);
    return defaults.DisplayType;
}

void TSba_OverlayChartForm::GetAvailableDisplayOptions(TDisplayOptionsByType& options) {
    // Each entry is reset first, so the types not named in the next loop stay at their defaults
    // and are not offered.
    for (TDisplayOptions& entry : options) entry = TDisplayOptions{};
    for (TDisplayType t : {sbLine, sbScatter, sbArea, sbNoPoints}) {
        options[t].DisplayType = t;
        options[t].Values = TValueTypeSet::FromBits(4);
    }
}

// ---- Standardized values

void TSba_OverlayChartForm::Standardize() {
    TSba_ChartForm::Standardize();
    if (IsTile()) ApplyTileLayout();
}

void TSba_OverlayChartForm::Unstandardize() {
    TSba_ChartForm::Unstandardize();
    if (IsTile()) ApplyTileLayout();
}

// ---- Commands

void TSba_OverlayChartForm::UpdateCommands() {
    TSba_ChartData* data = Data();
    if (!data || data->NotReady) {
        DisableCommands();
        return;
    }
    TSba_ChartForm::UpdateCommands();
    ActionGranularity->Enabled = true;
    ActionStandardize->Checked = data->IsStandardized();
    ActionStandardize->Enabled = data->CanStandardize();
    ActionFindCorr->Enabled = data->CanFindCorrelation();
    ActionAppSight->Visible = !GetAppSightBridgePath().empty() && data->HasAppSightLink();
    if (ActionAppSight->Visible) {
        const int32_t selected = Selection().SeriesIndex;
        // The selection is -1 when nothing is selected, so the index is checked at both ends
        // before the series title is read.
        ActionAppSight->Enabled = selected >= 0 && selected < MainChart->SeriesCount() &&
                                  data->HasAppSightLinkForSeries(MainChart->Series(selected)->Title);
    }
}

}  // namespace sba
