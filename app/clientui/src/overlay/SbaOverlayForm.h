#pragma once
// The graph window of merged graphs: Overlay charts (type 2) draw two graphs in one plot, the
// first on the left axis and the second on the right; Tile charts (type 3) stack them, each with
// its own vertical axis and a divider the user drags. Three or more series infos all go on the
// left axis except Gantt ones. The chart data is an overlay chart data; the automation server uses
// the window unshown for images and time ranges. GUI thread only.
#include <cstdint>
#include <string>

#include "SbaChartForm.h"
#include "SbaSeriesInfo.h"

namespace sba {


// The cursor of the tile divider.
constexpr TCursor crTileDivider = 2020;

class TSba_OverlayChartForm : public TSba_ChartForm {
public:
    explicit TSba_OverlayChartForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TSba_OverlayChartForm"; }

    // A copy of the chart data's series-info array (empty without chart data).
    void GetSeriesInfos(TSba_SeriesInfoArray& infos);

    // While the chart data is not ready only DisableCommands.
    void UpdateCommands() override;
    // Builds the overlay and lays the series out on the axes; no series info gives an empty chart.
    uint8_t Rebuild() override;
    // The display-settings part of every series info, then the saved scales per base graph.
    void AssignUIInfos() override;
    // Line, scatter, area and no-points with option byte 4; never bar or pie.
    void GetAvailableDisplayOptions(TDisplayOptionsByType& options) override;
    // Series info 0's display type (the chart's default options' without one).
    TDisplayType GetDisplayType() override;
    // The base operation, then the tile layout again for a Tile chart.
    void Standardize() override;
    void Unstandardize() override;

    // For each base graph I with a series info I: its saved scales back (by the single window's
    // rules), then emptied.
    void RestoreSeriesScales();
    // The stacked layout of a Tile chart.
    void ApplyTileLayout();
    bool IsTile();

    // ---- Handlers (the tile divider)
    void MainChartMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void MainChartMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MainChartMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    // The first chart series of the last series info (-1 before a rebuild).
    int32_t LastInfoFirstSeries = -1;
    bool DraggingDivider = false;

private:
    TSba_ChartData* Data();
    // Pointer style, visibility and size of charting series From .. To - 1; Gantt tags raise
    // GanttTop.
    void SetupPointers(int32_t from, int32_t to, bool hideForNoPoints, int32_t& ganttTop);
    void LayOutTwoInfos(TSba_SeriesInfo& first, TSba_SeriesInfo& second, int32_t& ganttTop);
    void LayOutInfos(const TSba_SeriesInfoArray& infos, int32_t& ganttTop);

    bool savedZoomAllow_ = true;
};

}  // namespace sba
