/*
 * Checks the geometry a chart computes before it paints: axis ranges and steps, the plot
 * rectangle, and the room taken by legend, titles and labels. Most tests build a chart, set its
 * bounds, and then compare pixel positions or rectangles, often before and after changing one
 * property. Where a property changes after a rectangle has been read, InvalidateLayout comes
 * before the next read. Expected positions are mostly relations between parts rather than fixed
 * pixels, so they do not hang on font metrics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Chart.h"
#include "ChartFixtures.h"
#include "ChartRanges.h"
#include "ChartText.h"
#include "SysUtils.h"

namespace sba {
namespace {

TEST(ChartLayout, DateTimeLinesAtTwoSizesCoverEveryValue) {
    for (auto [w, h] : {std::pair{708, 517}, std::pair{300, 200}}) {
        TChart c;
        c.SetBounds(0, 0, w, h);
        test::AddTwoDateTimeLines(c);
        c.Repaint();
        // The extremes come from different series: -3.5 opens the first line and 120 opens the
        // second.
        EXPECT_DOUBLE_EQ(c.LeftAxis.Minimum, -3.5) << w;
        EXPECT_DOUBLE_EQ(c.LeftAxis.Maximum, 120) << w;
        EXPECT_GT(c.LeftAxis.CalcIncrement(), 0) << w;
        EXPECT_TRUE(c.BottomAxis.IsDateTime());
        // Every y value lies within the plot.
        for (int s = 0; s < 2; ++s)
            for (size_t i = 0; i < c.Series(s)->Count(); ++i) {
                const int y = c.Series(s)->CalcYPos(static_cast<int>(i));
                EXPECT_GE(y, c.ChartRect().Top);
                EXPECT_LE(y, c.ChartRect().Bottom);
            }
        // The date-time step is one of the time ladder's (30 minutes of data).
        const double stepSeconds = c.BottomAxis.CalcIncrement() * 86400;
        // Steps are fractions of a day, so a whole number of seconds is accepted within a small
        // rounding error; a step of 5/1440 day gives 300.
        EXPECT_TRUE(std::fabs(stepSeconds - std::round(stepSeconds)) < 1e-6) << stepSeconds;
    }
}

TEST(ChartLayout, FlatSeriesReadsBackItsValueAndDraws) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    auto* s = c.AddSeries<TLineSeries>();
    for (int i = 0; i < 5; ++i) s->AddXY(i, 7);
    c.Repaint();
    // Minimum and maximum coincide, so the value span is zero. The position must still be finite
    // and strictly inside the plot, which the checks after Draw confirm.
    EXPECT_EQ(c.LeftAxis.Minimum, 7);
    EXPECT_EQ(c.LeftAxis.Maximum, 7);
    EXPECT_EQ(c.LeftAxis.CalcIncrement(), 0);
    EXPECT_EQ(c.LeftAxis.Increment, 0);
    TBitmap bmp;
    c.Draw(bmp, 708, 517);
    const int y = s->CalcYPos(0);
    EXPECT_GT(y, c.ChartRect().Top);
    EXPECT_LT(y, c.ChartRect().Bottom);
}

TEST(ChartLayout, StepLadder) {
    // Here raw is the smallest step the room allows and fixed is the configured step, with 0 for
    // none. Plain numbers round up to 1, 2 or 5 times a power of ten, so 0.013 becomes 0.02, and
    // 20 stays as it is. Date-time steps are in days and round up to clock units instead.
    struct Case {
        double raw, fixed;
        bool dateTime;
        double want;
    } cases[] = {
        {0.7, 0, false, 1},      {1.2, 0, false, 2},  {3, 0, false, 5},         {7, 0, false, 10},
        {0.013, 0, false, 0.02}, {20, 0, false, 20},  {4, 25, false, 25},        // fixed step is the least
        {40.0 / 86400, 0, true, 60.0 / 86400},                                  // 40 s -> 1 minute
        {7 * 60.0 / 86400, 0, true, 10 * 60.0 / 86400},                          // 7 min -> 10 minutes
        {2.5 / 24, 0, true, 3.0 / 24},                                           // 2.5 h -> 3 hours
        {1.5, 0, true, 2},                                                       // days
    };
    // The tolerance scales with the expected step, because the date-time steps are tiny fractions
    // of a day.
    for (const Case& k : cases)
        EXPECT_NEAR(AxisStep(k.raw, k.fixed, k.dateTime), k.want, k.want * 1e-9)
            << k.raw << " fixed " << k.fixed;
    // A fixed step too small for the room gives way to the ladder.
    EXPECT_EQ(AxisStep(100, 1, false), 100);
}

TEST(ChartLayout, FixedRangeAndAutomaticMinimum) {
    TChart c;
    auto* s = c.AddSeries<TLineSeries>();
    s->AddXY(0, 5);
    s->AddXY(1, 15);
    c.LeftAxis.Automatic = false;
    c.LeftAxis.AutomaticMinimum = false;
    // The data starts at 5, so reading back 0 shows that the fixed end held, while the maximum
    // still follows the data to 15.
    c.LeftAxis.Minimum = 0;
    c.LeftAxis.AutomaticMaximum = true;
    c.Repaint();
    EXPECT_EQ(c.LeftAxis.Minimum, 0);
    EXPECT_EQ(c.LeftAxis.Maximum, 15);
}

// The extremes of a value axis with automatic ends: every point's marker stays inside the plot, the
// axis begins on a labelled step (zero for values that do not go below it), counts get whole steps,
// and neither a label of the axis nor a mark over a bar reaches the chart's title.
TEST(ChartLayout, AutomaticValueAxesKeepEveryPointWholeAndLabelTheirFirstStep) {
    struct Case {
        const char* name;
        std::vector<double> values;
        bool bars;
    } const cases[] = {
        {"response times", {0.737, 1.2, 3.658, 2.915, 1.757}, false},
        {"rates just above a step", {0.02, 0.4, 1.06, 1.08, 0.7}, false},
        {"a plateau of users", {0, 1, 3, 5, 10, 10, 10, 6, 0}, false},
        {"a few users", {0, 1, 2, 3, 2, 1}, false},
        {"negative values", {-5, -1.5, -3, -1}, false},
        {"values across zero", {-2.5, 4, 7.25}, false},
        {"large counts", {1786, 1811, 1790}, true},
        {"bars of a few users", {3, 1, 2}, true},
    };
    for (const Case& k : cases)
        for (auto [w, h] : {std::pair{640, 400}, std::pair{780, 480}, std::pair{300, 150}}) {
            SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(w) + "x" + std::to_string(h));
            TChart c;
            c.SetBounds(0, 0, w, h);
            c.Title.Text = {"A title"};
            TChartSeries* s = nullptr;
            if (k.bars) {
                auto* bar = c.AddSeries<TBarSeries>();
                bar->Marks.Style = TSeriesMarksStyle::smsValue;
                s = bar;
            } else {
                auto* line = c.AddSeries<TLineSeries>();
                line->Pointer.Visible = true;
                // The size of 3 is the reach of the marker above and below its point, and matches
                // the 3 pixels used in the checks on the plot's edges.
                line->Pointer.HorizSize = line->Pointer.VertSize = 3;
                s = line;
            }
            for (size_t i = 0; i < k.values.size(); ++i) s->AddXY(static_cast<double>(i), k.values[i]);
            // LayOut returns a result for the given size; plot and axis refer into it, so l has to
            // outlive them.
            const TChartLayout l = c.LayOut(w, h);
            const TRect& plot = l.ChartRect;
            const TAxisLayout& axis = l.Axes[aidLeft];
            const double low = *std::min_element(k.values.begin(), k.values.end());
            for (size_t i = 0; i < k.values.size(); ++i) {
                const int y = axis.ValueToPixel(k.values[i]);
                if (k.bars) {
                    // Going up from the bar's end come the arrow, the height of the value text and
                    // 2 pixels of frame allowance; that top edge must not pass the plot's.
                    const int markTop = y - s->Marks.ArrowLength - ChartTextExtent(FloatToStr(k.values[i]), s->Marks.Font).Height - 2;
                    EXPECT_GE(markTop, plot.Top) << k.values[i];
                } else {
                    EXPECT_GE(y - 3, plot.Top) << k.values[i];
                    EXPECT_LE(y + 3, plot.Bottom) << k.values[i];
                }
            }
            ASSERT_FALSE(axis.LabelValues.empty());
            // The axis may start a little below zero to make room for markers. With no negative
            // values, an axis.Min of -0.5 would still call for a first label of 0; with negative
            // values the first label is axis.Min itself.
            EXPECT_EQ(axis.LabelValues.front(), low >= 0 ? std::max(0.0, axis.Min) : axis.Min) << axis.Min;
            // For data below zero the bound of -1e300 switches this check off.
            EXPECT_GE(axis.LabelValues.front(), low >= 0 ? 0 : -1e300) << "no label below zero for values above it";
            // Counts such as 0, 1, 3 are whole and need a whole step of at least 1; one fractional
            // value, such as 0.737, lifts that demand.
            const bool whole = std::all_of(k.values.begin(), k.values.end(), [](double v) { return v == std::trunc(v); });
            if (whole) {
                EXPECT_EQ(axis.Increment, std::trunc(axis.Increment)) << axis.Increment;
            }
            EXPECT_GE(axis.Increment, whole ? 1 : 0);
            ASSERT_TRUE(l.TitleShown);
            for (size_t i = 0; i < axis.LabelValues.size(); ++i) {
                // A label is centred on its value's pixel, so its top lies half the text height
                // higher.
                const int top = axis.ValueToPixel(axis.LabelValues[i]) -
                                ChartTextExtent(axis.LabelTexts[i], c.LeftAxis.LabelsFont).Height / 2;
                EXPECT_GE(top, l.TitleRect.Bottom) << axis.LabelTexts[i];
            }
            // The axis reads back the values' own range.
            c.SetBounds(0, 0, w, h);
            c.Repaint();
            // Any room added for markers must not show here: the axis reports the lowest value
            // itself. Bars grow from zero, so counts starting at 1786 report 0.
            EXPECT_EQ(c.LeftAxis.Minimum, k.bars ? std::min(0.0, low) : low);
        }
}

TEST(ChartLayout, LegendRowsAtTheBottomStopAtTheMaximum) {
    TChart c;
    c.SetBounds(0, 0, 300, 400);
    c.Legend.Alignment = TLegendAlignment::laBottom;
    c.Legend.MaxNumRows = 5;
    // Sixty long titles cannot fit into five rows of a chart 300 pixels wide, so some entries have
    // to be dropped.
    for (int i = 0; i < 60; ++i) c.AddSeries<TLineSeries>()->Title = "series number " + std::to_string(i);
    const TChartLayout& l = c.OwnLayout();
    ASSERT_TRUE(l.LegendShown);
    int rows = 0, lastTop = -1;
    for (const TLegendItem& item : l.LegendItems)
        if (item.Bounds.Top != lastTop) ++rows, lastTop = item.Bounds.Top;
    EXPECT_EQ(rows, 5);
    EXPECT_LT(l.LegendItems.size(), 60u);
    EXPECT_LE(l.LegendRect.Bottom, 400);
    EXPECT_LT(l.ChartRect.Bottom, l.LegendRect.Top);
}

TEST(ChartLayout, LegendOnTheRightTakesWidthFromThePlot) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    test::AddTwoDateTimeLines(c);
    c.Legend.Alignment = TLegendAlignment::laBottom;
    // Read before the legend moves, as the reference for a plot that shares no width with it.
    const int bottomRight = c.ChartRect().Right;
    c.Legend.Alignment = TLegendAlignment::laRight;
    // Drops the layout computed for the bottom legend, so that the next read reflects the new
    // side.
    c.InvalidateLayout();
    EXPECT_LT(c.ChartRect().Right, bottomRight);
    EXPECT_GT(c.LegendRect().Left, c.ChartRect().Right);
    c.Legend.Visible = false;
    c.InvalidateLayout();
    EXPECT_FALSE(c.OwnLayout().LegendShown);
}

TEST(ChartLayout, MarginsInPercentAndLabelSize) {
    TChart c;
    c.SetBounds(0, 0, 1000, 500);
    c.Legend.Visible = false;
    c.AddSeries<TLineSeries>()->AddXY(0, 1);
    c.MarginTop = 0;
    c.MarginLeft = 10;
    // A set label size replaces the measured text width, which makes the left edge predictable:
    // 100, the tick length, 2 and 30 add up.
    c.LeftAxis.LabelsSize = 30;
    c.View3D = false;
    const TRect r = c.ChartRect();
    // 10 % of 1000, then ticks, the 30 pixels of labels and no title.
    EXPECT_EQ(r.Left, 100 + c.LeftAxis.TickLength + 2 + 30);
    EXPECT_EQ(r.Top, 0);
}

TEST(ChartLayout, MultiLineAxisTitleAndVerticalLabelsTakeRoom) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    c.View3D = false;
    test::AddSeriesOfKind(c, TSeriesKind::Bar);
    // The bars come with labels at 90 degrees, so this first bottom edge already allows for
    // vertical text.
    const int plain = c.ChartRect().Bottom;
    c.BottomAxis.Title.Caption = "first line\nsecond line";
    c.InvalidateLayout();
    const int withTitle = c.ChartRect().Bottom;
    EXPECT_LT(withTitle, plain);
    // The two-line title stays in place, so the room gained comes from the labels alone.
    c.BottomAxis.LabelsAngle = 0;
    c.InvalidateLayout();
    EXPECT_GT(c.ChartRect().Bottom, withTitle);  // the long labels at 90 degrees took more room
}

TEST(ChartLayout, StartAndEndPositionsAndCustomAxis) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    auto* a = c.AddSeries<TLineSeries>();
    a->AddXY(0, 0);
    a->AddXY(1, 10);
    // The left axis takes the upper half of the plot and the custom axis the lower half, so the
    // two scales meet in the middle.
    c.LeftAxis.EndPosition = 50;
    c.LeftAxis.SetMinMax(0, 10);
    TChartAxis& custom = c.AddCustomAxis();
    custom.StartPosition = 50;
    custom.SetMinMax(100, 200);
    auto* b = c.AddSeries<TLineSeries>();
    b->VertAxis = TVertAxis::aCustomVertAxis;
    // Index 0 picks the first custom axis added to the chart.
    b->CustomVertAxis = 0;
    b->AddXY(0, 100);
    b->AddXY(1, 200);
    const TRect r = c.ChartRect();
    EXPECT_EQ(c.LeftAxis.IStartPos(), r.Top);
    // Halving an odd height has to round, hence the tolerance of one pixel.
    EXPECT_NEAR(c.LeftAxis.IEndPos(), r.Top + r.Height() / 2, 1);
    EXPECT_NEAR(custom.IStartPos(), r.Top + r.Height() / 2, 1);
    // The start position is the top pixel, so the maximum of 10 lands on it, while 100, the
    // minimum of the custom axis, lands on that axis's end at the bottom.
    EXPECT_EQ(a->CalcYPos(1), c.LeftAxis.IStartPos());
    EXPECT_EQ(b->CalcYPos(0), custom.IEndPos());
}

}  // namespace
}  // namespace sba
