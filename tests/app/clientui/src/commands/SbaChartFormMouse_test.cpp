// The mouse on the graph window's chart: zoom and its undo, "Clear Display Options ", the point
// hint (its text, its place, its timers) and series clicks.
#include "SbaChartForm.h"

#include <gtest/gtest.h>

#include "ChartSeries.h"
#include "CommandsFixture.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"

namespace sba {
namespace {

using test::CommandsTest;
using test::TFakeInfoSpec;

// Mouse positions are mostly computed from the series' own points, so the tests do not depend on
// how the axes scale values to pixels.
class MouseTest : public CommandsTest {
protected:
    // A window over one line series of Points at x = 0, 1, ...
    TComponentPtr<test::TCommandsForm> LineWindow(std::vector<double> points) { return Window(LineData(std::move(points))); }
    static TPoint PointAt(const TChartSeries& s, int i) { return TPoint{s.CalcXPos(i), s.CalcYPos(i)}; }
};

TEST_F(MouseTest, NearestPointIndex) {
    // Equal values make a level line, so the vertical distance from the mouse to the line is the
    // same wherever it is between two points.
    auto form = LineWindow(std::vector<double>(201, 5.0));
    const TChartSeries& s = *form->MainChart->Series(0);
    // A pair of neighbours an even number of pixels apart, so that the middle is exact.
    int i = 20;
    while (i < 190 && ((s.CalcXPos(i + 1) - s.CalcXPos(i)) % 2 != 0 || s.CalcXPos(i + 1) - s.CalcXPos(i) < 2)) ++i;
    // The search stops at 190 when no gap was even and at least 2 pixels wide, and the half-way
    // case would then not be exact.
    ASSERT_LT(i, 190);
    const TPoint p = PointAt(s, i);
    const TPoint next = PointAt(s, i + 1);
    // The index is the point the search starts from, expected is the point it settles on. A
    // distance of 5 pixels is accepted and 6 gives -1. At the exact middle, say 2 pixels from both
    // ends of a gap of 4, the given index stays; only a mouse nearer to the next point moves it
    // on. Index 200 is the last of 201 points, has no next one, and is returned whatever the
    // distance.
    struct Case {
        const char* what;
        TPoint mouse;
        int32_t index;
        int32_t expected;
    } cases[] = {
        {"5 pixels above", {p.X, p.Y - 5}, i, i},
        {"6 pixels above", {p.X, p.Y - 6}, i, -1},
        {"half-way", {(p.X + next.X) / 2, p.Y}, i, i},
        {"nearer the next", {next.X, next.Y - 1}, i, i + 1},
        {"last point far away", {0, 0}, 200, 200},
    };
    for (const Case& c : cases) EXPECT_EQ(form->NearestPointIndex(s, c.mouse, c.index), c.expected) << c.what;
}

TEST_F(MouseTest, PlaceHintLabel) {
    auto form = LineWindow({1, 2, 3});
    TLabel& label = *form->HintLabel;
    // With automatic sizing the label could take its size from its caption, and the expected
    // bounds rest on 100 by 20.
    label.AutoSize = false;
    const int width = form->MainChart->ClientWidth;
    // The label is centred 5 pixels above the point: 300 - 50 = 250 and 200 - 20 - 5 = 175. At y =
    // 10 that top would be -15, so the label goes to the left of the point instead, 300 - 100 - 5
    // = 195, with its top at 0. At the sides it is pushed back inside: 20 - 50 = -30 becomes 0,
    // and near the right edge it ends at the client width.
    struct Case {
        const char* what;
        int x, y;
        TRect expected;
    } cases[] = {
        {"centred above", 300, 200, Bounds(250, 175, 100, 20)},
        {"near the top", 300, 10, Bounds(195, 0, 100, 20)},
        {"near the right edge", width - 10, 200, Bounds(width - 100, 175, 100, 20)},
        {"near the left edge", 20, 200, Bounds(0, 175, 100, 20)},
    };
    for (const Case& c : cases) {
        // Position 7, 7 is not expected in any case, so a label that was not moved fails.
        label.SetBounds(7, 7, 100, 20);
        form->PlaceHintLabel(label, c.x, c.y);
        EXPECT_EQ(label.BoundsRect(), c.expected) << c.what;
    }
}

TEST_F(MouseTest, PointHintValues) {
    // Small values get five decimals and the others three. A value too small for five decimals,
    // such as 0.000001, is shown as a plain 0 and not as 0.00000.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0.0005, "0.00050"}, {0.000001, "0"}, {12.5, "12.500"}, {-2, "-2.000"}};
    for (const Case& c : cases) {
        auto form = LineWindow({c.value});
        // Times are fractions of a day, so 90 / 86400 is 90 seconds and reads 00:01:30.
        form->MainChart->Series(0)->XValues.Value[0] = 90.0 / 86400;
        EXPECT_EQ(form->BuildPointHint(0, 0),
                  std::string(" Elapsed scenario time hh:mm:ss = 00:01:30\rValue = ") + c.text + "\rMsr1 ")
            << c.value;
    }
}

TEST_F(MouseTest, PointHintAxesAndSeriesKinds) {
    auto data = std::make_unique<test::TFakeChartData>();
    TFakeInfoSpec spec;
    spec.Points = {4};
    spec.TimeBased = false;
    // Even with an empty y title the value line keeps a label, "Value".
    spec.YTitle = "";
    data->AddInfo(spec);
    auto form = Window(std::move(data));
    // On an axis that is not time based the hint takes the axis title and shows x as a plain
    // number.
    form->MainChart->BottomAxis.Title.Caption = "Load";
    form->MainChart->Series(0)->XValues.Value[0] = 2.5;
    EXPECT_EQ(form->BuildPointHint(0, 0), " Load = 2.5\rValue = 4.000\rMsr1 ");
    // An index past the points still names the series, without the leading space, while a series
    // index that does not exist gives an empty text.
    EXPECT_EQ(form->BuildPointHint(0, 1), "Msr1 ");  // beyond the points
    EXPECT_EQ(form->BuildPointHint(5, 0), "");

    // A standardized series whose values were all equal shows their average.
    TSba_Series& series = *Data().GetSeriesInfo(0)->GetSeries(0);
    TScaleInfo scale = series.ScaleInfo();
    scale.Standardized = true;
    scale.AvgForScale1 = 7;
    // With a deviation of 0 the plotted value no longer tells the original one, so the hint must
    // take the average, 7, and not the 0 set below.
    scale.StdForScale1 = 0;
    // The scale was changed in a local copy, so it has no effect until it is set back on the
    // series.
    series.SetScaleInfo(scale);
    form->MainChart->Series(0)->YValues.Value[0] = 0;
    EXPECT_EQ(form->BuildPointHint(0, 0), " Load = 2.5\rValue = 7.000\rMsr1 ");

    // A Gantt series has no y line.
    auto* gantt = form->MainChart->AddSeries<TGanttSeries>();
    // The shared Tag leads the hint to the same measurement, which is why it still reads Msr1.
    gantt->Tag = form->MainChart->Series(0)->Tag;
    gantt->AddXY(2.5, 1);
    EXPECT_EQ(form->BuildPointHint(1, 0), " Load = 2.5\rMsr1 ");
}

TEST_F(MouseTest, AbsoluteTimeUsesTheAxisFormatAndTitle) {
    auto form = LineWindow({1});
    Data().AbsoluteTime = true;
    form->MainChart->BottomAxis.DateTimeFormat = "hh:nn";
    form->MainChart->BottomAxis.Title.Caption = "Time";
    // The whole part counts days and the fraction is the time of day: .5 is noon, and "nn" stands
    // for the minutes.
    form->MainChart->Series(0)->XValues.Value[0] = 25569.5;
    EXPECT_EQ(form->BuildPointHint(0, 0), " Time = 12:00\rValue = 1.000\rMsr1 ");
}

TEST_F(MouseTest, HintTimers) {
    auto form = LineWindow({1, 2, 3});
    const TChartSeries& s = *form->MainChart->Series(0);
    const TPoint p = PointAt(s, 1);
    // Moving onto a point only prepares the hint: series, point and caption are set and the delay
    // timer starts, but the label stays hidden until that timer fires. The tests fire the timers
    // by hand, so nothing waits.
    form->MainChart->MouseMove(0, p.X, p.Y);
    EXPECT_TRUE(form->DelayTimer->Enabled);
    EXPECT_FALSE(form->HintLabel->Visible);
    EXPECT_EQ(form->HintSeries, 0);
    EXPECT_EQ(form->HintPoint, 1);
    EXPECT_NE(static_cast<std::string>(form->HintLabel->Caption).find("Msr1"), std::string::npos);
    form->DelayTimer->Fire();
    EXPECT_TRUE(form->HintLabel->Visible);
    EXPECT_FALSE(form->DelayTimer->Enabled);

    // Leaving the series starts the hint timer, which hides the hint.
    form->MainChart->MouseMove(0, 2, 2);
    EXPECT_TRUE(form->HintTimer->Enabled);
    EXPECT_EQ(form->HintSeries, -1);
    form->HintTimer->Fire();
    EXPECT_FALSE(form->HintLabel->Visible);
    EXPECT_FALSE(form->HintTimer->Enabled);

    // The point under the cursor is no longer the hint point: nothing is shown.
    form->MainChart->MouseMove(0, p.X, p.Y);
    // The delay handler looks at the mouse position again. It finds point 1 there, which no longer
    // matches the stored 2.
    form->HintPoint = 2;
    form->DelayTimer->Fire();
    EXPECT_FALSE(form->HintLabel->Visible);
}

TEST_F(MouseTest, NoHintsForBarsAndPiesOrWhileAButtonIsHeld) {
    for (TDisplayType type : {sbBar, sbPie}) {
        auto form = LineWindow({1, 2, 3});
        TDisplayOptions options = DefaultDisplayOptions;
        options.DisplayType = type;
        // The type is changed on the open window, so the mouse handler has to look at the current
        // display options.
        chart_->SetDisplayOptions(options);
        const TPoint p = PointAt(*form->MainChart->Series(0), 1);
        form->MainChart->MouseMove(0, p.X, p.Y);
        EXPECT_FALSE(form->DelayTimer->Enabled) << type;
    }
    auto form = LineWindow({1, 2, 3});
    const TPoint p = PointAt(*form->MainChart->Series(0), 1);
    // With the flag set the move ends before a series is picked, so HintSeries stays at -1 as
    // well.
    form->MouseButtonDown = true;
    form->MainChart->MouseMove(0, p.X, p.Y);
    EXPECT_FALSE(form->DelayTimer->Enabled);
    EXPECT_EQ(form->HintSeries, -1);
}

TEST_F(MouseTest, ZoomWhileSilentOnlyZooms) {
    auto form = LineWindow({1, 2, 3});
    HideMessages = true;
    // While messages are hidden the chart itself zooms, but the scroll bar, the history and the
    // modified state are left alone.
    form->MainChart->ZoomRect(TRect{100, 100, 300, 300});
    EXPECT_TRUE(form->MainChart->Zoomed());
    EXPECT_FALSE(form->HorizontalScrollBar->Visible);
    EXPECT_EQ(form->HistoryCount(), 1);
    EXPECT_TRUE(main_.Modified.empty());
    HideMessages = false;
    form->MainChart->UndoZoom();
    // Undoing the zoom with messages on may add to this list. Emptying it lets the comparison
    // below count the second zoom alone.
    main_.Modified.clear();
    form->MainChart->ZoomRect(TRect{100, 100, 300, 300});
    EXPECT_TRUE(form->HorizontalScrollBar->Visible);
    EXPECT_TRUE(form->ActionUndoZoom->Enabled());
    EXPECT_EQ(UndoCaption(*form), "Undo Zoom In");
    EXPECT_EQ(main_.Modified, std::vector<bool>{true});
}

TEST_F(MouseTest, UndoingAZoomFreesTheHorizontalAxis) {
    for (bool automatic : {true, false}) {
        auto form = LineWindow({1, 2, 3});
        form->HorizAxisAutomatic = automatic;
        TChartAxis& axis = form->MainChart->BottomAxis;
        // All three flags start as fixed, so any that is true afterwards was set by the undo. The
        // maximum is freed in both rounds, while the other two follow HorizAxisAutomatic.
        axis.Automatic = axis.AutomaticMinimum = axis.AutomaticMaximum = false;
        form->MainChart->ZoomRect(TRect{100, 100, 300, 300});
        form->MainChart->UndoZoom();
        EXPECT_EQ(axis.Automatic, automatic);
        EXPECT_EQ(axis.AutomaticMinimum, automatic);
        EXPECT_TRUE(axis.AutomaticMaximum);
        EXPECT_FALSE(form->HorizontalScrollBar->Visible);
    }
}

TEST_F(MouseTest, ClearDisplayOptions3DOnlyForSimpleBarsAndPies) {
    // Display type and chart type both decide: a bar turns 3D in chart type 0 but not in 2, and a
    // line does not even in type 0.
    struct Case {
        uint8_t chartType;
        TDisplayType type;
        bool view3D;
    } cases[] = {{0, sbBar, true}, {7, sbPie, true}, {0, sbLine, false}, {2, sbBar, false}};
    for (const Case& c : cases) {
        auto data = std::make_unique<test::TFakeChartData>();
        TFakeInfoSpec spec;
        spec.DisplayType = c.type;
        data->AddInfo(spec);
        data->CorrelationView = true;
        auto form = Window(std::move(data), c.chartType);
        // A percentage of 0 reaches the chart as 1, which is checked below.
        chart_->Chart3dPercent = 0;
        form->ActionUndoZoom->Execute();
        EXPECT_EQ(chart_->View3D, c.view3D) << int(c.chartType) << " " << c.type;
        EXPECT_EQ(form->MainChart->View3D, c.view3D);
        EXPECT_EQ(form->MainChart->Chart3DPercent, 1);
        EXPECT_FALSE(Data().CorrelationView);
        // Chart type 2 records no action, so its caption stays at the bare "Undo" although the
        // command did run.
        EXPECT_EQ(UndoCaption(*form), c.chartType == 2 ? "Undo" : "Undo Clear Display Option ");
    }
}

TEST_F(MouseTest, SeriesClicks) {
    auto form = LineWindow({1, 2, 3});
    const TPoint p = PointAt(*form->MainChart->Series(0), 2);
    form->MainChart->MouseDown(mbLeft, ssLeft, p.X, p.Y);
    form->MainChart->MouseUp(mbLeft, 0, p.X, p.Y);
    // The last number is the index of the clicked point. A click on a line series is used up by
    // the legend and does not begin a zoom.
    EXPECT_EQ(main_.LegendPoints, (std::vector<std::vector<int32_t>>{{0, 0, 2}}));
    EXPECT_FALSE(form->MainChart->Zooming());

    // The no-data display: nothing reaches the legend.
    main_.LegendPoints.clear();
    form->PrepareRebuild();
    form->ShowNoData();
    // The handler is called directly, so the result does not depend on what the chart would find
    // at these pixels.
    form->SeriesClicked(form->MainChart->Series(0), 0, mbLeft, 0, 50, 50);
    EXPECT_TRUE(main_.LegendPoints.empty());
}

TEST_F(MouseTest, AClickOnAnAreaStillStartsAZoom) {
    auto data = std::make_unique<test::TFakeChartData>();
    TFakeInfoSpec spec;
    spec.DisplayType = sbArea;
    spec.Points = {2, 8, 4};
    data->AddInfo(spec);
    data->Defaults.DisplayType = sbArea;
    auto form = Window(std::move(data));
    const TChartSeries& s = *form->MainChart->Series(0);
    const TPoint p = PointAt(s, 1);
    // Without this check a click that missed the area would also start a zoom, and the test would
    // pass for the wrong reason.
    ASSERT_EQ(form->MainChart->CalcClickedPart(p.X, p.Y).Part, TChartClickedPartStyle::cpSeries);
    form->MainChart->MouseDown(mbLeft, ssLeft, p.X, p.Y);
    EXPECT_TRUE(form->MainChart->Zooming());
    // The same click does both: it selects the point in the legend and begins the zoom.
    EXPECT_EQ(main_.LegendPoints.size(), 1u);
}

}  // namespace
}  // namespace sba
