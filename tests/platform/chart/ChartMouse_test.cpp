/*
 * Calls a chart's mouse methods with pixel positions and checks which events run and what state
 * they leave: zoom and undo, clicks, tool drags, panning, then repaint, bitmap drawing and resize.
 * Watch ties the chart's events to a Counts, and Drag plays a whole gesture, so a mouse test is
 * mostly set-up, gesture, counts. Positions inside the plot come from the axes or the series, so
 * bounds and data have to be set before a position is asked for.
 */
#include <gtest/gtest.h>

#include "Chart.h"
#include "ChartFixtures.h"

namespace sba {
namespace {

// The index starts at -1 because 0 is a real point; it holds the point of the last series click.
struct Counts {
    int zoom = 0, undo = 0, series = 0, background = 0, index = -1;
};

// The handlers keep a reference to n, so it must be alive whenever an event runs. Each assignment
// replaces the handler that was there: a test wanting its own OnClickSeries sets it after this
// call.
void Watch(TChart& c, Counts& n) {
    c.OnZoom = [&](TObject*) { ++n.zoom; };
    c.OnUndoZoom = [&](TObject*) { ++n.undo; };
    c.OnClickSeries = [&](TChart*, TChartSeries*, int i, TMouseButton, TShiftState, int, int) { ++n.series, n.index = i; };
    c.OnClickBackground = [&](TChart*, TMouseButton, TShiftState, int, int) { ++n.background; };
}

// Press, a move to the midpoint, a move to the end, release at the end. From (0, 0) to (100, 60)
// the moves go to (50, 30) and (100, 60). The shift state is 0 throughout.
void Drag(TChart& c, int x0, int y0, int x1, int y1, TMouseButton b = mbLeft) {
    c.MouseDown(b, 0, x0, y0);
    c.MouseMove(0, (x0 + x1) / 2, (y0 + y1) / 2);
    c.MouseMove(0, x1, y1);
    c.MouseUp(b, 0, x1, y1);
}

TEST(ChartMouse, ZoomRectangleNarrowsTheAxesAndBackwardsUndoes) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    auto* s = c.AddSeries<TLineSeries>();
    for (int i = 0; i <= 100; ++i) s->AddXY(i, 0);
    c.LeftAxis.SetMinMax(-10, 10);  // the line runs through the middle, away from the drags
    Counts n;
    Watch(c, n);
    const TRect r = c.ChartRect();
    // Pixels of the values 20 and 60 while the axis runs from 0 to 100. They are used again after
    // the undo, when that range is back.
    const int x0 = c.BottomAxis.CalcPosValue(20), x1 = c.BottomAxis.CalcPosValue(60);
    Drag(c, x0, r.Top + 10, x1, r.Bottom - 10);
    EXPECT_EQ(n.zoom, 1);
    EXPECT_TRUE(c.Zoomed());
    // The plot is less than 708 pixels wide for 100 units, so one pixel is worth more than 0.14; a
    // value read from a whole pixel cannot be expected to be exactly 20.
    EXPECT_NEAR(c.BottomAxis.Minimum, 20, 0.5);
    EXPECT_NEAR(c.BottomAxis.Maximum, 60, 0.5);
    EXPECT_FALSE(c.BottomAxis.Automatic);
    // The same rectangle drawn from bottom right to top left: it undoes and does not count as
    // another zoom.
    Drag(c, x1, r.Bottom - 10, x0, r.Top + 10);
    EXPECT_EQ(n.undo, 1);
    EXPECT_FALSE(c.Zoomed());
    EXPECT_TRUE(c.BottomAxis.Automatic);
    c.Repaint();
    // Compared exactly: the automatic range is that of the points, 0 to 100, without a margin.
    EXPECT_EQ(c.BottomAxis.Maximum, 100);
    // Too small a rectangle does nothing; another button does nothing.
    Drag(c, x0, r.Top + 10, x0 + 3, r.Top + 13);
    Drag(c, x0, r.Top + 10, x1, r.Bottom - 10, mbRight);
    // Still the 1 of the first drag, so neither the 3 by 3 pixel rectangle nor the right button
    // added a zoom.
    EXPECT_EQ(n.zoom, 1);
    // The calls raise the same events.
    c.ZoomRect({x0, r.Top, x1, r.Bottom});
    c.UndoZoom();
    EXPECT_EQ(n.zoom, 2);
    EXPECT_EQ(n.undo, 2);
}

TEST(ChartMouse, ClicksOnAPointAndOnTheBackground) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    test::AddTwoDateTimeLines(c);
    Counts n;
    Watch(c, n);
    auto* s = c.Series(0);
    c.MouseDown(mbLeft, 0, s->CalcXPos(5), s->CalcYPos(5));
    c.MouseUp(mbLeft, 0, s->CalcXPos(5), s->CalcYPos(5));
    EXPECT_EQ(n.series, 1);
    EXPECT_EQ(n.index, 5);
    EXPECT_EQ(n.zoom, 0);
    // Pixel (2, 2) is in the chart's corner, away from the plot. The series count below stays at
    // 1, so one click raises one of the two events, not both.
    c.MouseDown(mbLeft, 0, 2, 2);
    c.MouseUp(mbLeft, 0, 2, 2);
    EXPECT_EQ(n.background, 1);
    EXPECT_EQ(n.series, 1);
}

TEST(ChartMouse, ClickSeriesHandlerMayLetTheZoomStart) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    test::AddSeriesOfKind(c, TSeriesKind::Bar);
    Counts n;
    Watch(c, n);
    // Replaces the handler set by Watch, so it has to count for itself. Clearing CancelMouse on
    // the sender lets the press that hit a bar go on as a zoom; both counts end at 1.
    c.OnClickSeries = [&](TChart* sender, TChartSeries*, int, TMouseButton, TShiftState, int, int) {
        ++n.series;
        sender->CancelMouse = false;
    };
    auto* bar = c.Series(0);
    // Five pixels below the bar's top is inside the bar, so the press counts as a click on the
    // series.
    const int x = bar->CalcXPos(1), y = bar->CalcYPos(1) + 5;
    Drag(c, x, y, x + 100, y + 60);
    EXPECT_EQ(n.series, 1);
    EXPECT_EQ(n.zoom, 1);
}

TEST(ChartMouse, DrawLineToolAddsOneLinePerDrag) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    c.AddSeries<TLineSeries>()->AddXY(0, 0);
    c.Series(0)->AddXY(100, 100);
    auto* tool = c.AddTool<TDrawLineTool>();
    int added = 0, dragged = 0;
    // Drawing is switched off as soon as the first line exists, so that the next drag takes hold
    // of this line and does not begin a second one.
    tool->OnNewLine = [&](TDrawLineTool& t) {
        ++added;
        t.EnableDraw = false;
    };
    tool->OnDraggedLine = [&](TDrawLineTool&) { ++dragged; };
    Counts n;
    Watch(c, n);
    // The press at (20, 20) lies on the series, which runs from (0, 0) to (100, 100). The tool
    // gets the drag all the same: a line is added and no zoom is counted.
    const int x0 = c.BottomAxis.CalcPosValue(20), y0 = c.LeftAxis.CalcPosValue(20);
    const int x1 = c.BottomAxis.CalcPosValue(70), y1 = c.LeftAxis.CalcPosValue(40);
    Drag(c, x0, y0, x1, y1);
    ASSERT_EQ(tool->Lines.size(), 1u);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(n.zoom, 0);
    EXPECT_NEAR(tool->Lines[0].StartPos.X, 20, 0.5);
    EXPECT_NEAR(tool->Lines[0].EndPos.Y, 40, 0.5);
    // Drawing is off now: the end of the line can be dragged.
    const int x2 = c.BottomAxis.CalcPosValue(90);
    // Only the end's X changes, from 70 to 90. The event runs once for the whole drag, although
    // Drag sends two moves.
    Drag(c, x1, y1, x2, y1);
    EXPECT_EQ(tool->Lines.size(), 1u);
    EXPECT_EQ(dragged, 1);
    EXPECT_NEAR(tool->Lines[0].EndPos.X, 90, 0.5);
    // A click without a drag adds no line.
    tool->EnableDraw = true;
    c.MouseDown(mbLeft, 0, x0 + 50, y0 - 50);
    c.MouseUp(mbLeft, 0, x0 + 50, y0 - 50);
    EXPECT_EQ(tool->Lines.size(), 1u);
    EXPECT_EQ(added, 1);
}

TEST(ChartMouse, ColourLineDragEndsWithItsEvent) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    c.AddSeries<TLineSeries>()->AddXY(0, 0);
    c.Series(0)->AddXY(100, 1);
    auto* line = c.AddTool<TColorLineTool>();
    line->Value = 50;
    int ended = 0;
    line->OnEndDragLine = [&](TColorLineTool&) { ++ended; };
    const int y = (c.ChartRect().Top + c.ChartRect().Bottom) / 2;
    Drag(c, c.BottomAxis.CalcPosValue(50), y, c.BottomAxis.CalcPosValue(75), y);
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(line->Value, 75, 0.5);
    EXPECT_FALSE(c.Zoomed());
    // Dragged beyond the plot, the line stops at its edge.
    Drag(c, c.BottomAxis.CalcPosValue(75), y, 5000, y);
    // Pixel 5000 is far right of the 708 pixel wide chart; the value is held at the axis maximum,
    // 100.
    EXPECT_NEAR(line->Value, 100, 0.5);
}

TEST(ChartMouse, RightButtonPansTheRanges) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    auto* s = c.AddSeries<TLineSeries>();
    s->AddXY(0, 0);
    s->AddXY(100, 50);
    c.AllowPanning = TPanningMode::pmHorizontal;
    const int x = c.BottomAxis.CalcPosValue(50), y = c.LeftAxis.CalcPosValue(40);
    // The value under the mouse follows it: dragging 50 to where 40 was moves the range up by 10,
    // from 0..100 to 10..110. The 30 pixels downwards are there to be ignored.
    Drag(c, x, y, c.BottomAxis.CalcPosValue(40), y + 30, mbRight);
    EXPECT_NEAR(c.BottomAxis.Minimum, 10, 0.5);
    EXPECT_NEAR(c.BottomAxis.Maximum, 110, 0.5);
    EXPECT_TRUE(c.LeftAxis.Automatic);  // horizontal panning leaves the vertical axis
    // With panning off the drag changes nothing, so the minimum remains at the 10 left by the
    // first one.
    c.AllowPanning = TPanningMode::pmNone;
    Drag(c, x, y, x + 50, y, mbRight);
    EXPECT_NEAR(c.BottomAxis.Minimum, 10, 0.5);
}

TEST(ChartMouse, ControlEventsRun) {
    TChart c;
    int down = 0, up = 0, move = 0, click = 0;
    c.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++down; };
    c.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++up; };
    c.OnMouseMove = [&](TObject*, TShiftState, int, int) { ++move; };
    c.OnClick = [&](TObject*) { ++click; };
    c.MouseDown(mbLeft, 0, 1, 1);
    c.MouseMove(0, 2, 2);
    c.MouseUp(mbLeft, 0, 2, 2);
    c.Click();
    // The sum leaves no room for a second call: if MouseUp raised OnClick too, it would be 5.
    EXPECT_EQ(down + up + move + click, 4);
}

TEST(ChartPaint, RepaintAskedInsideTheAfterDrawEventEnds) {
    TChart c;
    test::AddTwoDateTimeLines(c);
    int passes = 0;
    // Each pass asks for another, which would never end without a limit. One Repaint gives three
    // passes, and so does one Draw into a bitmap.
    c.OnAfterDraw = [&](TObject*) {
        ++passes;
        c.Repaint();
    };
    c.Repaint();
    EXPECT_EQ(passes, 3);
    passes = 0;
    TBitmap bmp;
    c.Draw(bmp, 200, 100);
    EXPECT_EQ(passes, 3);
}

TEST(ChartPaint, LegendMovedByTheAfterDrawHandlerShowsInTheFirstBitmap) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    c.Legend.Alignment = TLegendAlignment::laBottom;
    c.Legend.Color = clFuchsia;
    test::AddTwoDateTimeLines(c);
    bool moved = false;
    c.OnAfterDraw = [&](TObject*) {
        // Later passes return here, so the legend is moved once and the repainting comes to rest.
        if (moved) return;
        moved = true;
        c.Legend.Alignment = TLegendAlignment::laRight;
        c.Repaint();
    };
    TBitmap bmp;
    c.Draw(bmp, 600, 400);
    const TChartLayout l = c.LayOut(600, 400);
    // Beyond 300, half of the 600 pixel width, the legend stands on the right. The pixel read next
    // is two in from its lower left corner, inside the fuchsia area.
    EXPECT_GT(l.LegendRect.Left, 300);
    EXPECT_EQ(bmp.Pixels(l.LegendRect.Left + 2, l.LegendRect.Bottom - 2), clFuchsia);
}

TEST(ChartPaint, AutoRepaintOffRunsNothing) {
    TChart c;
    int before = 0;
    c.OnBeforeDrawChart = [&](TObject*) { ++before; };
    c.AutoRepaint = false;
    c.Repaint();
    c.Refresh();
    EXPECT_EQ(before, 0);
    c.AutoRepaint = true;
    c.Refresh();
    // One, not three: the Repaint and Refresh made while AutoRepaint was off are dropped and not
    // made up for later.
    EXPECT_EQ(before, 1);
}

TEST(ChartPaint, ResizeRunsTheEventAndMovesTheLayout) {
    TChart c;
    int resized = 0;
    c.OnResize = [&](TObject*) { ++resized; };
    c.AddSeries<TLineSeries>()->AddXY(0, 0);
    // Kept by value, so it still holds the old rectangle after SetBounds. The new one is asked for
    // without a repaint in between.
    const TRect before = c.ChartRect();
    c.SetBounds(0, 0, 800, 600);
    EXPECT_EQ(resized, 1);
    EXPECT_NE(c.ChartRect(), before);
}

}  // namespace
}  // namespace sba
