/*
 * Draws charts into a bitmap and compares single pixels with the colours expected there. Where the
 * bitmap has the chart's own size, positions come from ChartRect; for another size they come from
 * LayOut with that size, because the plot then lies elsewhere. System colours such as clBtnFace
 * pass through ColorToRGB before they are compared with a pixel. The test of tiny sizes and
 * extreme numbers asks for little more than that drawing returns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Chart.h"
#include "ChartFixtures.h"

namespace sba {
namespace {

TEST(ChartRender, EveryKindDrawsAtBothSizesIn2DAnd3D) {
    for (TSeriesKind kind : test::kAllKinds)
        for (bool view3D : {false, true})
            for (auto [w, h] : {std::pair{708, 517}, std::pair{300, 200}}) {
                // A new chart for each combination, always with bounds of 708 by 517, so the 300
                // by 200 run draws at a size that is not the chart's own.
                TChart c;
                c.SetBounds(0, 0, 708, 517);
                c.View3D = view3D;
                c.Title.Text = {"Kind " + std::string(SeriesKindName(kind))};
                test::AddSeriesOfKind(c, kind);
                TBitmap bmp;
                c.Draw(bmp, w, h);
                ASSERT_EQ(bmp.Width(), w);
                ASSERT_EQ(bmp.Height(), h);
                EXPECT_EQ(bmp.Pixels(1, 1), ColorToRGB(clBtnFace)) << SeriesKindName(kind);
                // Something other than the panel was drawn inside the plot.
                const TChartLayout l = c.LayOut(w, h);
                // Looks at every third pixel both ways and counts those with neither the wall's
                // nor the panel's colour; one is enough.
                int other = 0;
                for (int y = l.ChartRect.Top; y < l.ChartRect.Bottom; y += 3)
                    for (int x = l.ChartRect.Left; x < l.ChartRect.Right; x += 3)
                        if (bmp.Pixels(x, y) != ColorToRGB(c.BackWall.Color) && bmp.Pixels(x, y) != ColorToRGB(clBtnFace)) ++other;
                EXPECT_GT(other, 0) << SeriesKindName(kind) << " 3D " << view3D << " " << w;
            }
}

TEST(ChartRender, CornerShowsTheChartColour) {
    TBitmap a, b;
    TChart c;
    test::AddTwoDateTimeLines(c);
    c.Color = clBtnFace;
    c.Draw(a, 300, 200);
    c.Color = clWindow;
    c.Draw(b, 300, 200);
    EXPECT_EQ(a.Pixels(1, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(b.Pixels(1, 1), ColorToRGB(clWindow));
    EXPECT_NE(a.Pixels(1, 1), b.Pixels(1, 1));
}

TEST(ChartRender, ColourLineColoursItsColumn) {
    TChart c;
    c.SetBounds(0, 0, 708, 517);
    c.View3D = false;
    auto* s = c.AddSeries<TLineSeries>();
    s->AddXY(0, 0);
    s->AddXY(100, 10);
    c.BottomAxis.SetMinMax(0, 100);
    auto* line = c.AddTool<TColorLineTool>();
    // Red is in the lowest byte: 33023 = 128 * 256 + 255, which is red 255, green 128, blue 0, the
    // RGB value expected below.
    line->Pen.Color = 33023;
    line->Pen.Width = 3;
    line->Value = 50;
    TBitmap bmp;
    c.Draw(bmp, 708, 517);
    const int x = c.BottomAxis.CalcPosValue(50);
    const TRect r = c.ChartRect();
    const int y = (r.Top + r.Bottom) / 2 + 20;  // away from the series line
    EXPECT_EQ(bmp.Pixels(x, y), RGB(255, 128, 0));
    EXPECT_EQ(bmp.Pixels(x, r.Top + 5), RGB(255, 128, 0));
    // Ten pixels aside is clear of the pen, which is 3 wide. The sample before it, near the top,
    // shows that the line is not confined to the middle.
    EXPECT_NE(bmp.Pixels(x + 10, y), RGB(255, 128, 0));
}

TEST(ChartRender, WallAndBackColour) {
    TChart c;
    c.View3D = false;
    c.SetBackColor(clYellow);
    c.AddSeries<TLineSeries>()->AddXY(0, 0);
    TBitmap bmp;
    c.Draw(bmp, 400, 300);
    const TChartLayout l = c.LayOut(400, 300);
    EXPECT_EQ(bmp.Pixels(l.ChartRect.Left + 5, l.ChartRect.Top + 5), clYellow);
    c.BackWall.Transparent = true;
    c.Draw(bmp, 400, 300);
    // The same pixel as before: only the wall has changed, so the layout still fits, and the
    // panel's colour shows through.
    EXPECT_EQ(bmp.Pixels(l.ChartRect.Left + 5, l.ChartRect.Top + 5), ColorToRGB(clBtnFace));
}

TEST(ChartRender, NoSeriesAndTinySizesDraw) {
    TChart c;
    TBitmap bmp;
    for (auto [w, h] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{0, 0}, std::pair{40, 2000}}) {
        c.Draw(bmp, w, h);
        // Holds for 0 by 0 as well: the bitmap is at least one pixel wide.
        EXPECT_GE(bmp.Width(), 1);
    }
    auto* s = c.AddSeries<TLineSeries>();
    // From -1e308 to 1e308 is 2e308, more than a double can hold, so a plain maximum minus minimum
    // gives infinity.
    s->AddXY(0, 1e308);
    s->AddXY(1, -1e308);
    c.Draw(bmp, 50, 50);
    c.LeftAxis.SetMinMax(std::nan(""), 1);
    // Over the points' range of 0 to 1 this step would make 1e300 ticks, so drawing cannot simply
    // walk through them.
    c.BottomAxis.Increment = 1e-300;
    c.Draw(bmp, 300, 200);
    c.BottomAxis.Increment = -5;
    c.LeftAxis.SetMinMax(0, 1e-300);
    c.Draw(bmp, 300, 200);
}

TEST(ChartRender, CursorOnlyAtAKnownMousePosition) {
    TChart c;
    c.SetBounds(0, 0, 400, 300);
    c.View3D = false;
    c.BackWall.Color = clWhite;
    c.AddSeries<TLineSeries>()->AddXY(0, 0);
    auto* cursor = c.AddTool<TCursorTool>();
    cursor->Pen.Color = clRed;
    cursor->FollowMouse = true;
    TBitmap bmp;
    c.Draw(bmp, 400, 300);
    const TRect r = c.ChartRect();
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    // No mouse move has arrived yet, so there is no position at which to draw the cursor.
    EXPECT_NE(bmp.Pixels(x, y + 7), clRed);
    c.MouseMove(0, x, y);
    c.Draw(bmp, 400, 300);
    // Seven pixels below and seven to the right of the mouse: one sample on each arm of the cross,
    // away from where they meet.
    EXPECT_EQ(bmp.Pixels(x, y + 7), clRed);
    EXPECT_EQ(bmp.Pixels(x + 7, y), clRed);
}

}  // namespace
}  // namespace sba
