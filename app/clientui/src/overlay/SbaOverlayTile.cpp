// The tile layout of a Tile chart and its divider: the first graph in the lower half on the left
// axis, the second in the upper half on the right axis, the boundary dragged with the mouse.
#include <cmath>

#include "Rounding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaOverlayForm.h"
#include "SbaSeriesInfo.h"
#include "TextUtils.h"

namespace sba {

namespace {

constexpr int kTileTitleFontSize = 8;
// Distance allowed on either side of the axis end: with the end at pixel 200, rows 196 to 204 take
// the divider cursor.
constexpr int kDividerPixels = 4;

// Each blank a line break of the chart's texts.
std::string OneWordPerLine(const std::string& title) { return ReplaceAll(title, " ", "\r"); }

}  // namespace

// Can run again at any time, and does so after Standardize and Unstandardize. Positions are set
// afresh on each call, and titles already broken into lines have no blanks left to replace.
void TSba_OverlayChartForm::ApplyTileLayout() {
    TChartAxis& left = MainChart->LeftAxis;
    TChartAxis& right = MainChart->RightAxis;
    left.StartPosition = 50;
    left.EndPosition = 100;
    left.Title.Font.Size = kTileTitleFontSize;
    left.Title.Caption = OneWordPerLine(left.Title.Caption);
    right.Grid.Visible = true;
    right.StartPosition = 0;
    right.EndPosition = 50;
    right.Title.Caption = OneWordPerLine(right.Title.Caption);
    // Copied from the left axis so that both titles read in the same direction.
    right.Title.Angle = left.Title.Angle;
    right.Title.Font.Size = kTileTitleFontSize;

    TSba_ChartData* data = Data();
    // The last info counts as the second graph, but only when there are at least two; a single
    // info must stay on the left axis.
    TSba_SeriesInfo* second = data && data->SeriesInfoCount() > 1 ? data->GetSeriesInfo(data->SeriesInfoCount() - 1) : nullptr;
    if (LastInfoFirstSeries >= 0)
        for (int32_t i = LastInfoFirstSeries; i < MainChart->SeriesCount(); ++i)
            MainChart->Series(i)->VertAxis = TVertAxis::aRightAxis;
    // The series infos get the same axis as the chart series above, so that the two do not
    // disagree.
    if (second)
        for (int32_t j = 0; j < second->SeriesCount(); ++j) second->SetSeriesVertAxis(j, 1);

    MainChart->MarginLeft = 5;
    MainChart->MarginRight = 5;
    left.LabelsVisible = true;
    RestoreStandardizedView();
    MainChart->InvalidateLayout();
}

void TSba_OverlayChartForm::MainChartMouseMove(TObject* sender, TShiftState shift, int x, int y) {
    if (DraggingDivider) {
        const TRect plot = MainChart->ChartRect();
        const int height = plot.Bottom - plot.Top;
        // A chart of no height has no divider to move.
        if (height <= 0) return;
        // Mouse position as a whole percentage of the plot height: 150 pixels below the top of a
        // 400 pixel plot is 37.5, rounded to 38. Results outside 2 to 98 are ignored, which leaves
        // the last accepted position in place.
        const int64_t p = RoundHalfEven((y - plot.Top) * 100.0L / height);
        if (p < 2 || p > 98) return;
        MainChart->LeftAxis.EndPosition = static_cast<double>(p);
        if (LastInfoFirstSeries >= 0 && LastInfoFirstSeries < MainChart->SeriesCount()) {
            const TChartSeries& series = *MainChart->Series(LastInfoFirstSeries);
            TChartAxis* axis = series.VertAxis == TVertAxis::aCustomVertAxis
                                   ? MainChart->AxisById(aidFirstCustom + series.CustomVertAxis)
                               : series.VertAxis == TVertAxis::aLeftAxis ? &MainChart->LeftAxis
                                                                          : &MainChart->RightAxis;
            if (axis) axis->StartPosition = MainChart->LeftAxis.EndPosition;
        }
        MainChart->InvalidateLayout();
        return;
    }
    if (IsTile() && std::abs(y - MainChart->LeftAxis.IEndPos()) <= kDividerPixels) {
        // The base handler is not called on this path, so a pending or visible hint has to be
        // removed here.
        HintTimer->Enabled = false;
        HintLabel->Visible = false;
        // More than decoration: MainChartMouseDown starts a drag only if it finds this cursor.
        MainChart->Cursor = crTileDivider;
    } else {
        MainChart->Cursor = crDefault;
        TSba_ChartForm::MainChartMouseMove(sender, shift, x, y);
    }
    MainChart->OriginalCursor = MainChart->Cursor;
}

void TSba_OverlayChartForm::MainChartMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    TSba_ChartForm::MainChartMouseDown(sender, button, shift, x, y);
    if (MainChart->Cursor != crTileDivider) return;
    DraggingDivider = true;
    // Zooming is suspended for the drag, which would otherwise also draw a zoom rectangle.
    // MainChartMouseUp puts the saved setting back.
    savedZoomAllow_ = MainChart->Zoom.Allow;
    MainChart->Zoom.Allow = false;
    MainChart->CancelMouse = true;
}

void TSba_OverlayChartForm::MainChartMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    TSba_ChartForm::MainChartMouseUp(sender, button, shift, x, y);
    // Without this test an ordinary click would overwrite the zoom setting with a value saved by
    // some earlier drag.
    if (!DraggingDivider) return;
    DraggingDivider = false;
    MainChart->Zoom.Allow = savedZoomAllow_;
}

}  // namespace sba
