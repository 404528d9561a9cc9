// The overlay window over merged in-memory graphs: the two-axis overlay, three graphs with a Gantt
// one, the legend rows, the tile layout and its divider, the display types offered, the commands
// while not ready, the saved scales per base graph and the window the factory makes.
#include "SbaOverlayForm.h"

#include <gtest/gtest.h>

#include "OverlayFixture.h"
#include "SbaChartSeries.h"
#include "SbaChartViewFactory.h"
#include "SbaUIInfo.h"

namespace sba {
namespace {

using test::TFakeInfoSpec;
using test::TOverlayWindow;

// The merged chart numbers the series of both infos in one run: A's two take 0 and 1 on the left
// axis, and B's single one is 2 on the right axis. The same checks run for both display types, and
// only the visibility of the points differs between them.
TEST(OverlayChartForm, TwoInfosOnTheLeftAndRightAxes) {
    for (TDisplayType type : {sbLine, sbNoPoints}) {
        TOverlayWindow w(2, {TFakeInfoSpec{.DisplayType = type, .SeriesCount = 2, .NamePrefix = "A"},
                             TFakeInfoSpec{.DisplayType = type, .SeriesCount = 1, .NamePrefix = "B"}});
        w.Attach();
        TChart& chart = w.MainChart();
        ASSERT_EQ(chart.SeriesCount(), 3);
        // A chart index, not an index within the info: two series stand before the last info, so
        // it begins at 2.
        EXPECT_EQ(w.Form->LastInfoFirstSeries, 2);
        EXPECT_EQ(chart.Series(0)->VertAxis, TVertAxis::aLeftAxis);
        EXPECT_EQ(chart.Series(1)->VertAxis, TVertAxis::aLeftAxis);
        EXPECT_EQ(chart.Series(2)->VertAxis, TVertAxis::aRightAxis);
        EXPECT_FALSE(chart.LeftAxis.Grid.Visible);
        EXPECT_FALSE(chart.RightAxis.Grid.Visible);
        // Each axis pen takes the colour of the series drawn against it, which tells the reader
        // which scale belongs to which graph. The right one is compared with the first series of
        // the second info.
        EXPECT_EQ(chart.LeftAxis.AxisPen.Color, chart.Series(0)->SeriesColor);
        EXPECT_EQ(chart.RightAxis.AxisPen.Color, w.Info(1).GetSeries(0)->Color());
        EXPECT_EQ(dynamic_cast<TCustomSeries&>(*chart.Series(2)).LinePen.Style, psSolid);
        for (int i = 0; i < 3; ++i) {
            const auto& custom = dynamic_cast<const TCustomSeries&>(*chart.Series(i));
            EXPECT_EQ(custom.Pointer.Style, TSeriesPointerStyle::psCircle);
            EXPECT_EQ(custom.Pointer.HorizSize, 3);
            EXPECT_EQ(custom.Pointer.Visible, type != sbNoPoints) << i;
        }
        EXPECT_FALSE(chart.View3D);
        EXPECT_EQ(w.Form->SeriesCount, 3);
        EXPECT_FALSE(w.Data->NotReady);
    }
}

// With three infos the display type, not the position, picks the axis. A is series 0, the Gantt
// info is 1 to 3 and C is 4, so the last info begins at 4 and is still drawn on the left.
TEST(OverlayChartForm, ThreeInfosOnTheLeftExceptGantt) {
    TOverlayWindow w(2, {TFakeInfoSpec{.NamePrefix = "A"}, TFakeInfoSpec{.DisplayType = sbGantt, .SeriesCount = 3},
                         TFakeInfoSpec{.NamePrefix = "C"}});
    w.Attach();
    TChart& chart = w.MainChart();
    ASSERT_EQ(chart.SeriesCount(), 5);
    for (int i : {0, 4}) EXPECT_EQ(chart.Series(i)->VertAxis, TVertAxis::aLeftAxis) << i;
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(chart.Series(i)->VertAxis, TVertAxis::aRightAxis) << i;
        EXPECT_EQ(dynamic_cast<TCustomSeries&>(*chart.Series(i)).Pointer.Style, TSeriesPointerStyle::psRectangle);
    }
    EXPECT_EQ(w.Form->LastInfoFirstSeries, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Info(i).GetAxisTitle(1), "Values");
    // The Gantt series are numbered 0..2 in their info: R = 2.
    EXPECT_FALSE(chart.RightAxis.Automatic);
    // The Gantt axis has fixed bounds instead of automatic ones, and it stays hidden although its
    // three series are scaled by it.
    EXPECT_EQ(chart.RightAxis.Minimum, 0);
    EXPECT_EQ(chart.RightAxis.Maximum, 12);
    EXPECT_FALSE(chart.RightAxis.Visible);
}

// The expected rows fit (n + 1) / 2 with halves rounded to the even number: n = 2 gives 1.5 and so
// 2, n = 4 gives 2.5 and also 2, n = 6 gives 3.5 and so 4. Rounding halves up would give 3 rows
// for n = 4.
TEST(OverlayChartForm, LegendRowsHalveToEven) {
    const int rows[] = {1, 2, 2, 2, 3, 4};
    for (int n = 1; n <= 6; ++n) {
        TOverlayWindow w(2, {TFakeInfoSpec{.SeriesCount = n}});
        w.Attach();
        EXPECT_EQ(w.MainChart().Legend.MaxNumRows, rows[n - 1]) << n;
    }
}

// The first round has infos that hold no series, the second has graphs that return null for their
// info. Attaching must get through both.
TEST(OverlayChartForm, InfosWithoutSeriesGiveAnEmptyChart) {
    for (bool nilInfos : {false, true}) {
        TOverlayWindow w(2, {TFakeInfoSpec{.SeriesCount = 0}, TFakeInfoSpec{.SeriesCount = 0}});
        // Set before Attach, because attaching is what asks the graphs for their infos.
        for (auto* graph : w.Graphs) graph->NoInfo = nilInfos;
        EXPECT_NO_THROW(w.Attach());
        EXPECT_EQ(w.MainChart().SeriesCount(), 0);
        TSba_SeriesInfoArray infos;
        w.Form->GetSeriesInfos(infos);
        // The list keeps one entry per base graph even when there is nothing to draw, so its size
        // does not tell whether the chart has series.
        EXPECT_EQ(infos.size(), 2u);
    }
}

// In a tile chart each graph gets its own half of the plot and its own axis. Standardizing gives
// up that layout for one shared axis, and going back must restore all of it.
TEST(OverlayChartForm, TileLayoutAndItsReturnAfterStandardizing) {
    TOverlayWindow w(3, {TFakeInfoSpec{.NamePrefix = "A"}, TFakeInfoSpec{.SeriesCount = 2, .YTitle = "Hits per Second"}});
    w.Attach();
    TChart& chart = w.MainChart();
    // Run once after attaching and again after the return from standardizing, so a setting that
    // the return forgets fails in the second run.
    const auto expectTile = [&] {
        EXPECT_EQ(chart.LeftAxis.StartPosition, 50);
        EXPECT_EQ(chart.LeftAxis.EndPosition, 100);
        EXPECT_EQ(chart.RightAxis.StartPosition, 0);
        EXPECT_EQ(chart.RightAxis.EndPosition, 50);
        EXPECT_TRUE(chart.RightAxis.Grid.Visible);
        // The title is broken at its blanks, one word to a line, which keeps it narrow beside the
        // half-height axis.
        EXPECT_EQ(chart.RightAxis.Title.Caption, "Hits\rper\rSecond");
        EXPECT_EQ(static_cast<int>(chart.RightAxis.Title.Font.Size), 8);
        EXPECT_EQ(static_cast<int>(chart.LeftAxis.Title.Font.Size), 8);
        EXPECT_EQ(chart.MarginLeft, 5);
        EXPECT_EQ(chart.MarginRight, 5);
        EXPECT_TRUE(chart.LeftAxis.LabelsVisible);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(chart.Series(i)->VertAxis, TVertAxis::aRightAxis);
            // Series 1 and 2 of the chart are 0 and 1 of the second info, and the info records the
            // right axis as 1.
            EXPECT_EQ(w.Info(1).GetSeries(i - 1)->VertAxis, 1);
        }
    };
    expectTile();
    // The data and the window are switched by separate calls, the data first in both directions,
    // so the window lays itself out for values that have already changed.
    w.Data->Standardize();
    w.Form->Standardize();
    EXPECT_TRUE(w.Data->IsStandardized());
    // Trends share the one unlabelled left axis over the whole plot.
    EXPECT_EQ(chart.LeftAxis.StartPosition, 0);
    EXPECT_FALSE(chart.LeftAxis.LabelsVisible);
    EXPECT_EQ(chart.LeftAxis.Title.Caption, "Measurement Trends (standardized values)");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chart.Series(i)->VertAxis, TVertAxis::aLeftAxis);
    w.Data->Unstandardize();
    w.Form->Unstandardize();
    EXPECT_FALSE(w.Data->IsStandardized());
    expectTile();
}

// Follows the divider through hover, press, drag and release. Positions on the axes are
// percentages of the plot height counted from its top.
TEST(OverlayChartForm, TileDivider) {
    TOverlayWindow w(3, {TFakeInfoSpec{}, TFakeInfoSpec{}});
    w.Attach();
    TChart& chart = w.MainChart();
    const TRect plot = chart.ChartRect();
    ASSERT_GT(plot.Bottom - plot.Top, 0);
    const int end = chart.LeftAxis.IEndPos();
    chart.MouseMove(0, 100, end - 10);
    EXPECT_EQ(chart.Cursor, crDefault);
    // The divider is caught within a few pixels of the axis end: 4 away changes the cursor, 10
    // away does not.
    chart.MouseMove(0, 100, end - 4);
    EXPECT_EQ(chart.Cursor, crTileDivider);
    EXPECT_EQ(chart.OriginalCursor, crTileDivider);
    EXPECT_FALSE(w.Form->HintLabel->Visible);

    // The press starts the drag and turns zooming off, since the same left-button drag would
    // otherwise also draw a zoom rectangle. The release turns it on again.
    chart.MouseDown(mbLeft, 0, 100, end - 4);
    EXPECT_TRUE(w.Form->DraggingDivider);
    EXPECT_FALSE(chart.Zoom.Allow);
    const auto yAt = [&](double percent) { return plot.Top + static_cast<int>((plot.Bottom - plot.Top) * percent / 100); };
    // Places too near the top or bottom edge are ignored, not clamped: the axis end keeps its
    // earlier 100.
    for (double p : {1.0, 99.0}) {
        chart.MouseMove(0, 100, yAt(p));
        EXPECT_EQ(chart.LeftAxis.EndPosition, 100) << p;
    }
    // yAt cuts to a whole pixel and the window turns that back into a percentage; the two axes
    // must meet at the same whole number, 30.
    chart.MouseMove(0, 100, yAt(30.2));
    EXPECT_EQ(chart.LeftAxis.EndPosition, 30);
    EXPECT_EQ(chart.RightAxis.StartPosition, 30);
    chart.MouseUp(mbLeft, 0, 100, yAt(30.2));
    EXPECT_FALSE(w.Form->DraggingDivider);
    EXPECT_TRUE(chart.Zoom.Allow);

    // An overlay chart has no divider.
    TOverlayWindow overlay(2, {TFakeInfoSpec{}, TFakeInfoSpec{}});
    overlay.Attach();
    overlay.MainChart().MouseMove(0, 100, overlay.MainChart().LeftAxis.IEndPos());
    EXPECT_EQ(overlay.MainChart().Cursor, crDefault);
}

// The position is a share of the plot height, so a height of zero must be caught before dividing.
// The drag flag is set by hand, without a mouse press.
TEST(OverlayChartForm, DividerOfAChartWithoutHeightChangesNothing) {
    TOverlayWindow w(3, {TFakeInfoSpec{}, TFakeInfoSpec{}});
    w.Form->MainChart->Height = 0;
    w.Attach();
    w.Form->DraggingDivider = true;
    w.MainChart().MouseMove(0, 10, 10);
    EXPECT_EQ(w.MainChart().LeftAxis.EndPosition, 100);
}

TEST(OverlayChartForm, DisplayTypesAndCommands) {
    TOverlayWindow w(2, {TFakeInfoSpec{.DisplayType = sbScatter}, TFakeInfoSpec{}});
    w.Attach();
    TDisplayOptionsByType options;
    // The table is indexed by display type: an offered slot holds its own index as its type, and
    // the others hold sbNone.
    w.Form->GetAvailableDisplayOptions(options);
    for (int t = 0; t < static_cast<int>(options.size()); ++t) {
        const bool offered = t == sbLine || t == sbScatter || t == sbArea || t == sbNoPoints;
        EXPECT_EQ(options[t].DisplayType, offered ? t : sbNone) << t;
        EXPECT_EQ(options[t].Values == TValueTypeSet::FromBits(4), offered) << t;
    }
    EXPECT_EQ(w.Form->GetDisplayType(), sbScatter);

    w.Form->UpdateCommands();
    EXPECT_TRUE(w.Form->ActionGranularity->Enabled);
    EXPECT_TRUE(w.Form->mnuMergeGraphs->Enabled);
    // The flag alone does not touch the actions; they follow at the next UpdateCommands.
    w.Data->NotReady = true;
    w.Form->UpdateCommands();
    EXPECT_FALSE(w.Form->ActionGranularity->Enabled);
    EXPECT_FALSE(w.Form->mnuMergeGraphs->Enabled);
    EXPECT_FALSE(w.Form->ActionStandardize->Enabled);
}

// Scales are saved on the base graph and go to its series by position when the window attaches,
// but only if there are as many of them as series. The first graph gets 0.5 and 10; the second has
// two scales for one series, so that series keeps 1.
TEST(OverlayChartForm, SavedScalesComeBackPerBaseGraph) {
    TOverlayWindow w(2, {TFakeInfoSpec{.SeriesCount = 2}, TFakeInfoSpec{.SeriesCount = 1}});
    TScaleInfo half;
    half.Scale = 0.5;
    TScaleInfo ten;
    ten.Scale = 10;
    w.Graphs[0]->Scales = {half, ten};
    w.Graphs[1]->Scales = {half, half};  // not the series count: the entries' scales
    w.Attach();
    EXPECT_EQ(w.Info(0).GetSeries(0)->ScaleInfo().Scale, 0.5);
    EXPECT_EQ(w.Info(0).GetSeries(1)->ScaleInfo().Scale, 10);
    EXPECT_EQ(w.Info(1).GetSeries(0)->ScaleInfo().Scale, 1);
    // Both lists are emptied, the unused one too, so a later attach does not apply them again.
    EXPECT_TRUE(w.Graphs[0]->Scales.empty());
    EXPECT_TRUE(w.Graphs[1]->Scales.empty());
}

TEST(OverlayChartForm, FactoryMakesTheOverlayWindowForOverlayAndTile) {
    for (uint8_t type : {2, 3}) {
        TOverlayWindow w(type, {TFakeInfoSpec{}, TFakeInfoSpec{}});
        TSba_ChartViewFactory factory;
        // The factory takes over the chart, so it is moved out of the fixture, whose own window
        // was never attached to it.
        auto chart = std::move(w.Chart);
        auto view = factory.CreateViewForChart(std::move(chart));
        EXPECT_NE(dynamic_cast<TSba_OverlayChartForm*>(view.get()), nullptr) << int(type);
    }
}

}  // namespace
}  // namespace sba
