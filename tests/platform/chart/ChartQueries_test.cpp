/*
 * Checks the answers a chart gives about its layout: which part lies at a pixel, which point of a
 * series is hit, and how pixels and axis values convert into each other. The tests set bounds and
 * data, take a position from CalcXPos, CalcYPos or OwnLayout and hand it back to CalcClickedPart
 * or Clicked, so few pixels are written out as numbers. A miss is cpNone for a part and -1 for a
 * point.
 */
#include <gtest/gtest.h>

#include "Chart.h"
#include "ChartFixtures.h"

namespace sba {
namespace {

TEST(ChartQueries, PartAtAPointOfASeries) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    test::AddTwoDateTimeLines(c);
    auto* s0 = c.Series(0);
    const TChartClickedPart part = c.CalcClickedPart(s0->CalcXPos(3), s0->CalcYPos(3));
    EXPECT_EQ(part.Part, TChartClickedPartStyle::cpSeries);
    EXPECT_EQ(part.ASeries, s0);
    EXPECT_EQ(part.PointIndex, 3);
}

TEST(ChartQueries, OtherParts) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    c.Title.Text = {"A title"};
    c.Legend.Alignment = TLegendAlignment::laBottom;
    test::AddTwoDateTimeLines(c);
    // Taken only after title, legend and series are set, since these decide where the rectangles
    // lie.
    const TChartLayout& l = c.OwnLayout();
    EXPECT_EQ(c.CalcClickedPart(l.TitleRect.Left + 2, l.TitleRect.Top + 2).Part, TChartClickedPartStyle::cpTitle);
    const TChartClickedPart legend = c.CalcClickedPart(l.LegendItems[1].Bounds.Left + 2, l.LegendItems[1].Bounds.Top + 2);
    EXPECT_EQ(legend.Part, TChartClickedPartStyle::cpLegend);
    // For the legend, PointIndex is the number of the item, here the second series, and not a
    // point of that series.
    EXPECT_EQ(legend.PointIndex, 1);
    const TChartClickedPart axis = c.CalcClickedPart(l.ChartRect.Left - 8, (l.ChartRect.Top + l.ChartRect.Bottom) / 2);
    EXPECT_EQ(axis.Part, TChartClickedPartStyle::cpAxis);
    EXPECT_EQ(axis.AAxis, &c.LeftAxis);
    EXPECT_EQ(c.CalcClickedPart(1, 1).Part, TChartClickedPartStyle::cpNone);
}

TEST(ChartQueries, PixelAndValueGiveEachOtherBack) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    test::AddTwoDateTimeLines(c);
    c.Repaint();
    auto* s = c.Series(1);
    for (int i = 0; i < static_cast<int>(s->Count()); ++i) {
        const int x = s->CalcXPos(i), y = s->CalcYPos(i);
        EXPECT_EQ(c.BottomAxis.CalcPosValue(s->XValues[i]), x);
        // Starting from a whole pixel, the way to a value and back has to end at that very pixel.
        EXPECT_EQ(c.BottomAxis.CalcPosValue(c.BottomAxis.CalcPosPoint(x)), x);
        // One pixel row covers the axis range divided by the plot height, and a value read from a
        // row can be off by that much: 100 units over 400 rows allow 0.25.
        EXPECT_NEAR(c.LeftAxis.CalcPosPoint(y), s->YValues[i], (c.LeftAxis.Maximum - c.LeftAxis.Minimum) / c.ChartRect().Height());
    }
}

TEST(ChartQueries, LineClickedByMarkerOrNearestEndOfFirstSegment) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    auto* s = c.AddSeries<TLineSeries>();
    // The values go 0, 10, 0, 10, 0, so the segment from point 1 to point 2 runs from 10 down to
    // 0.
    for (int i = 0; i < 5; ++i) s->AddXY(i * 10, i % 2 ? 10 : 0);
    const int x1 = s->CalcXPos(1), y1 = s->CalcYPos(1), x2 = s->CalcXPos(2), y2 = s->CalcYPos(2);
    EXPECT_EQ(s->Clicked(x1 + 2, y1 - 2), 1);  // inside the marker's box
    // A quarter along segment 1-2: nearer end 1; three quarters: end 2.
    EXPECT_EQ(s->Clicked(x1 + (x2 - x1) / 4, y1 + (y2 - y1) / 4), 1);
    EXPECT_EQ(s->Clicked(x1 + 3 * (x2 - x1) / 4, y1 + 3 * (y2 - y1) / 4), 2);
    EXPECT_EQ(s->Clicked(x1 + (x2 - x1) / 2, y1 + (y2 - y1) / 2 - 20), -1);  // far from the line
}

TEST(ChartQueries, BarsAndSlicesByArea) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    test::AddSeriesOfKind(c, TSeriesKind::Bar);
    auto* bar = c.Series(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->Clicked(bar->CalcXPos(i), bar->CalcYPos(i) + 3), i);
    // The top row of the plot, above the first bar: being in the bar's column is not enough for a
    // hit.
    EXPECT_EQ(bar->Clicked(bar->CalcXPos(0), c.ChartRect().Top + 1), -1);

    TChart p;
    p.SetBounds(0, 0, 600, 400);
    test::AddSeriesOfKind(p, TSeriesKind::Pie);
    auto* pie = p.Series(0);
    const TChartLayout& l = p.OwnLayout();
    ASSERT_TRUE(l.PieShown);
    // The slices meet at the centre, so near it the check asks only for some slice, not for a
    // certain one.
    EXPECT_GE(pie->Clicked(static_cast<int>(l.PieCenterX), static_cast<int>(l.PieCenterY) + 5), 0);
    EXPECT_EQ(pie->Clicked(1, 1), -1);
    // Rotation 50 degrees: the first slice (half the pie) starts there, counter-clockwise.
    EXPECT_EQ(pie->Clicked(static_cast<int>(l.PieCenterX), static_cast<int>(l.PieCenterY - l.PieRadius / 2)), 0);
}

TEST(ChartQueries, AnnotationShapeBounds) {
    TChart c;
    c.SetBounds(0, 0, 400, 300);
    auto* note = c.AddTool<TAnnotationTool>();
    note->Text = "Add your text here";
    note->Shape.Left = 10;
    note->Shape.Top = 20;
    const TRect r = note->ShapeBounds();
    EXPECT_TRUE(r.Contains(11, 21));
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(r.Top, 20);
    // No width is set above, so it has to come from the text.
    EXPECT_GT(r.Width(), 50);
}

TEST(ChartQueries, QueriesStayAtTheOwnSizeAfterDrawingAnother) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    test::AddTwoDateTimeLines(c);
    const TRect before = c.ChartRect();
    const int x = c.Series(0)->CalcXPos(3);
    TBitmap bmp;
    // Drawing at 300 by 200 needs a layout of that size. It must not replace the one for 708 by
    // 517, or a click on the chart would be looked up at the wrong place.
    c.Draw(bmp, 300, 200);
    EXPECT_EQ(c.ChartRect(), before);
    EXPECT_EQ(c.Series(0)->CalcXPos(3), x);
}

}  // namespace
}  // namespace sba
