// The mouse on the chart: zoom and its undo, the clear-display-options command, the hint with the
// values of the point under the mouse, and series clicks.
#include <algorithm>
#include <cmath>
#include <string>

#include "DateTime.h"
#include "MainWindowServices.h"
#include "Rounding.h"
#include "SbaActionData.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaChartSeries.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// Handles zooming, point hints and series clicks on the chart. A zoom, and the command that clears
// the display options, update the chart and record a history step. For hints, a mouse move finds
// the point, fills and places the label and starts DelayTimer, which shows it only if the mouse is
// still on that point; moving off the series starts HintTimer, which hides it. HintSeries and
// HintPoint carry the current point between these handlers. A click stores the selection, reads it
// back resolved and moves the legend to match.
constexpr int HintDistance = 6;  // a point farther than 5 pixels gives no hint

// Rounds before the caller compares, so offsets of 5 and 2 (about 5.39) count as 5 and still give
// a hint, while 5 and 3 (about 5.83) count as 6 and do not. The long double casts keep the squares
// from overflowing int.
int32_t PixelDistance(int dx, int dy) {
    return static_cast<int32_t>(RoundHalfEven(std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy)));
}

// Small values get more decimals so they don't read as zero: 0.0004 is shown with five places.
// Below 0.00001 in size the text is plain "0", and NaN ends there too because it fails both
// comparisons.
std::string ValueText(double y) {
    const double a = std::fabs(y);
    if (a >= 0.001) return FloatToStrF(y, TFloatFormat::ffFixed, 6, 3);
    if (a >= 0.00001) return FloatToStrF(y, TFloatFormat::ffFixed, 6, 5);
    return "0";
}

}  // namespace

// ---- Zoom

void TSba_ChartForm::MainChartZoom(TObject*) {
    if (HideMessages) return;
    HorizontalScrollBar->Visible = true;
    HorizontalScrollBar->Enabled = true;
    // Enabled before recording, because the history entry stores this command's state and Undo and
    // Redo put it back.
    ActionUndoZoom->Enabled = true;
    RecordAction(akZoomIn);
    SetSessionModified(true);
}

void TSba_ChartForm::MainChartUndoZoom(TObject*) {
    if (MainChart->SeriesCount() > 0) {
        TChartSeries& first = *MainChart->Series(0);
        // Works on the horizontal axis that the first series is drawn against, top or bottom.
        TChartAxis& axis = first.HorizAxis == THorizAxis::aTopAxis ? MainChart->TopAxis : MainChart->BottomAxis;
        if (HorizAxisAutomatic) {
            axis.Automatic = axis.AutomaticMinimum = axis.AutomaticMaximum = true;
        } else {
            // With a horizontal axis that isn't automatic, only the maximum is released; the
            // minimum is left as it is.
            axis.AutomaticMaximum = true;
        }
        MainChart->InvalidateLayout();
    }
    // The command's state tells whether there was something to undo; if not, the session is not
    // marked as modified.
    if (ActionUndoZoom->Enabled) SetSessionModified(true);
    HorizontalScrollBar->Visible = false;
}

void TSba_ChartForm::UndoZoomClick(TObject*) {
    TSba_Chart* chart = GetChart();
    TSba_ChartData* data = ChartData();
    // Cleared before the rebuild, so the chart is not built again as a correlation view.
    if (data) data->CorrelationView = false;
    Rebuild();
    bool view3D = false;
    if (chart && data && (chart->GetChartType() == 0 || chart->GetChartType() == 7)) {
        const TSba_SeriesInfo* first = data->GetSeriesInfo(0);
        const TDisplayType type = first ? first->DisplayOptions.DisplayType : sbNone;
        // Only chart types 0 and 7 whose first series info shows bars or pies return to 3D; the
        // rest become flat.
        view3D = type == sbBar || type == sbPie;
    }
    if (chart) chart->View3D = view3D;
    MainChart->View3D = view3D;
    // Never lets the percentage fall below 1: a missing chart or a stored 0 gives 1, and 15 stays
    // 15.
    MainChart->Chart3DPercent = std::max(chart ? chart->Chart3dPercent : 0, 1);
    // Recorded once the 3D settings are final, since the entry copies them from MainChart.
    RecordAction(akClearDisplayOption);
    SyncSeriesAppearance(true, true);
    if (data && data->IsSmartCorrelation()) {
        const int32_t i = data->SmartCorrBase;
        // A base index outside the chart's series gives an empty title instead of reading past the
        // end.
        const std::string title = i >= 0 && i < MainChart->SeriesCount() ? MainChart->Series(i)->Title : std::string();
        SelectLegendMeasurement(title, true);
    }
    SetSessionModified(true);
}

// ---- Point hints

void TSba_ChartForm::MainChartMouseDown(TObject*, TMouseButton, TShiftState, int, int) { MouseButtonDown = true; }

void TSba_ChartForm::MainChartMouseUp(TObject*, TMouseButton, TShiftState, int, int) { MouseButtonDown = false; }

void TSba_ChartForm::MainChartMouseMove(TObject*, TShiftState, int x, int y) {
    // No hints are prepared while a button is held, as during a zoom drag.
    if (MouseButtonDown) return;
    TDisplayOptions options;
    GetDisplayOptions(options);
    if (options.DisplayType == sbBar || options.DisplayType == sbPie) return;
    const TChartClickedPart part = MainChart->CalcClickedPart(x, y);
    int32_t s = -1;
    int32_t point = part.PointIndex;
    if (part.Part == TChartClickedPartStyle::cpSeries) {
        // Back on a series, so a pending hide is cancelled.
        HintTimer->Enabled = false;
        if (point >= 0 && part.ASeries->Kind() != TSeriesKind::Pie) s = GetChartSeriesIndex(*part.ASeries);
    }
    if (s < 0) {
        // Started only for a visible label and when not already running, so further moves off the
        // series don't restart the wait.
        if (HintLabel->Visible && !HintTimer->Enabled) HintTimer->Enabled = true;
        // Forgetting the series makes a return to the same point prepare its hint again.
        HintSeries = -1;
        return;
    }
    const TSeriesKind kind = part.ASeries->Kind();
    // Bars keep the index the chart reported. Other kinds take the nearer of that point and the
    // next, or -1 when neither is close enough.
    if (kind != TSeriesKind::Bar && kind != TSeriesKind::HorizBar)
        point = NearestPointIndex(*part.ASeries, TPoint{x, y}, point);
    // Small moves on the same point stop here, so the label doesn't flicker and the delay isn't
    // started again.
    if (s == HintSeries && point == HintPoint) return;
    HintLabel->Visible = false;
    HintLabel->Caption = BuildPointHint(s, point);
    // Placement reads the label's width and height, so it comes after the caption is set.
    PlaceHintLabel(*HintLabel, x, y);
    DelayTimer->Enabled = true;
    HintSeries = s;
    HintPoint = point;
}

void TSba_ChartForm::ShowHintAfterDelay(TObject*) {
    // The series count may have changed since the timer was started, so the stored index is
    // checked again.
    if (HintSeries < 0 || HintSeries >= MainChart->SeriesCount()) {
        HintLabel->Visible = false;
    } else {
        const TPoint mouse = MainChart->MousePosition();
        // Tests where the mouse is now, not where it was when the hint was prepared.
        const int under = MainChart->SeriesClicked(*MainChart->Series(HintSeries), mouse.X, mouse.Y);
        HintLabel->Visible = HintPoint != -1 && under == HintPoint;
    }
    // Makes the timer fire once for each prepared hint.
    DelayTimer->Enabled = false;
}

void TSba_ChartForm::HintTimerTimer(TObject*) {
    HintLabel->Visible = false;
    HintTimer->Enabled = false;
}

// Distances of 4 and 2 choose the next point, 3 and 3 keep the given one, and 7 and 9 give -1. The
// last point has no successor and is returned without a distance test.
int32_t TSba_ChartForm::NearestPointIndex(const TChartSeries& series, TPoint mousePos, int32_t pointIndex) {
    if (pointIndex < 0) return -1;
    if (pointIndex >= static_cast<int32_t>(series.Count()) - 1) return pointIndex;
    const auto distance = [&](int32_t i) {
        return PixelDistance(series.CalcXPos(i) - mousePos.X, series.CalcYPos(i) - mousePos.Y);
    };
    const int32_t di = distance(pointIndex);
    const int32_t dn = distance(pointIndex + 1);
    const int32_t chosen = dn >= di ? pointIndex : pointIndex + 1;
    return std::min(di, dn) < HintDistance ? chosen : -1;
}

// Centres the label 5 pixels above the mouse. With y 50 and height 20 the top is 25; with y 20 it
// would be -5, so the label is pinned to 0 and moved to the left of the mouse, which it would
// otherwise cover.
void TSba_ChartForm::PlaceHintLabel(TLabel& label, int x, int y) {
    const int width = label.Width;
    const int height = label.Height;
    int top = y - height - 5;
    int left;
    if (top >= 0) {
        left = x - width / 2;
    } else {
        top = 0;
        left = x - width - 5;
    }
    if (left < 0)
        left = 0;
    else if (left + width > MainChart->ClientWidth)
        left = MainChart->ClientWidth - width;
    label.SetBounds(left, top, width, height);
}

// Returns an empty text when the series, its tag or its series info can't be found. A point index
// out of range only drops the x and value lines and keeps the names.
std::string TSba_ChartForm::BuildPointHint(int32_t seriesIndex, int32_t pointIndex) {
    if (seriesIndex < 0 || seriesIndex >= MainChart->SeriesCount()) return {};
    const TChartSeries& chartSeries = *MainChart->Series(seriesIndex);
    const TChartSeriesTag* tag = GetChartSeriesTag(chartSeries);
    TSba_ChartData* data = ChartData();
    TSba_SeriesInfo* info = tag && data ? data->GetSeriesInfo(tag->SeriesInfoIndex) : nullptr;
    if (!info) return {};
    const TSba_Series* series = SeriesOfTag(*tag);

    std::string names;
    if (series) {
        const TArrayOfVars parts = series->GetNameParts(pointIndex);
        if (parts.empty()) {
            names = info->GetSeriesName(*series, tag->SubIndex);
        } else {
            for (size_t i = 0; i < parts.size(); ++i) names += (i ? ", " : "") + parts[i].AsString();
        }
    }

    std::string xLine, yLine;
    if (pointIndex >= 0 && pointIndex < static_cast<int32_t>(chartSeries.Count())) {
        const double x = chartSeries.XValues[pointIndex];
        if (TimeBasedXAxis) {
            const bool elapsed = !data->AbsoluteTime;
            const std::string format = elapsed ? std::string("hh:nn:ss") : MainChart->BottomAxis.DateTimeFormat;
            const std::string xText = FormatDateTime(format, x);
            if (elapsed) {
                std::string shown = format;
                // The formatter uses "n" for minutes; the reader is shown the usual "hh:mm:ss".
                std::replace(shown.begin(), shown.end(), 'n', 'm');
                xLine = " Elapsed scenario time " + shown + " = " + xText + "\r";
            } else {
                xLine = " " + MainChart->BottomAxis.Title.Caption + " = " + xText + "\r";
            }
        } else {
            xLine = " " + MainChart->BottomAxis.Title.Caption + " = " +
                    FloatToStrF(x, TFloatFormat::ffGeneral, 6, 2) + "\r";
        }
        const double shownValue = chartSeries.YValues[pointIndex];
        double y = 0;
        const TScaleInfo scale = series ? series->ScaleInfo() : TScaleInfo{};
        // Turns the drawn value back into the measured one. Standardized: a drawn 2 with deviation
        // 5 and average 10 gives 20, and a deviation of 0 gives the average. Scaled: a drawn 50
        // with scale 10 gives 5. A scale of 0 gives 0 rather than a division by zero.
        if (scale.Standardized)
            y = scale.StdForScale1 > 0 ? shownValue * scale.StdForScale1 + scale.AvgForScale1 : scale.AvgForScale1;
        else
            y = scale.Scale > 0 ? shownValue / scale.Scale : 0;
        std::string title = info->GetAxisTitle(1);
        if (title.empty()) title = "Value";
        // A carriage return separates the hint's lines, so one inside the title would split this
        // line.
        yLine = ReplaceCRWithSpace(title) + " = " + ValueText(y) + "\r";
    }
    if (chartSeries.Kind() == TSeriesKind::Gantt) return xLine + names + " ";
    return xLine + yLine + names + " ";
}

// ---- Series clicks

void TSba_ChartForm::MainChartClickSeries(TChart*, TChartSeries* series, int valueIndex, TMouseButton button,
                                          TShiftState shift, int x, int y) {
    SeriesClicked(series, valueIndex, button, shift, x, y);
}

void TSba_ChartForm::SeriesClicked(TChartSeries* series, int valueIndex, TMouseButton button, TShiftState shift, int,
                                   int) {
    TDisplayOptions options;
    GetDisplayOptions(options);
    // When the click matches the zoom button and holds at least the zoom's shift keys, the chart
    // may go on handling the mouse, so a zoom can start on top of an area.
    if (options.DisplayType == sbArea && MainChart->Zoom.Allow && MainChart->Zoom.MouseButton == button &&
        (shift & MainChart->Zoom.KeyShift) == MainChart->Zoom.KeyShift)
        MainChart->CancelMouse = false;
    TSba_ChartData* data = ChartData();
    if (!data || data->NoData || !series) return;
    if (data->SeriesInfoCount() == 0 || !data->GetSeriesInfo(0)) return;
    // Stored as a chart series index, then read back by GetSelection as graph, series and sub
    // index, so this call must come first.
    SetSelection(GetChartSeriesIndex(*series), valueIndex);
    int32_t graphIndex, seriesIndex, subIndex;
    TSba_Series* selected = nullptr;
    TSba_SeriesInfo* info = nullptr;
    GetSelection(graphIndex, seriesIndex, subIndex, selected, info);
    if (info && selected)
        SelectLegendPoint(graphIndex, seriesIndex, valueIndex);
    else
        SelectLegendPoint(-1, -1, -1);
}

}  // namespace sba
