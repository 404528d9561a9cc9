/*
 * Draws into in-memory bitmaps and reads single pixels back, first through direct canvas calls and
 * then through whole control trees handed to PaintControls. The probes sit just inside or just
 * outside an edge, so a shape that is off by a pixel or a control painted in the wrong place
 * changes the colour read. The last test draws nothing: it answers a modal dialog from code and
 * checks what the dialog reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "Canvas.h"
#include "ChartEditor.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

namespace sba {
namespace {

TEST(Canvas, FillsLinesAndText) {
    TBitmap bmp(100, 60);
    TCanvas c(bmp);
    c.Brush.Color = clYellow;
    c.FillRect({0, 0, 100, 60});
    EXPECT_EQ(bmp.Pixels(99, 59), clYellow);
    c.Pen.Color = clRed;
    c.MoveTo(10, 5);
    c.LineTo(10, 50);
    EXPECT_EQ(bmp.Pixels(10, 30), clRed);
    // Two columns right of the line the fill is intact, so the pen stroke stays narrow.
    EXPECT_EQ(bmp.Pixels(12, 30), clYellow);
    c.Brush.Color = clBlue;
    c.Pen.Color = clBlack;
    c.Rectangle(20, 20, 40, 40);
    // The pen draws the border at x 20 while the brush fills the inside at x 30.
    EXPECT_EQ(bmp.Pixels(20, 30), clBlack);
    EXPECT_EQ(bmp.Pixels(30, 30), clBlue);
    c.Pen.Color = clGreen;
    c.Polyline({{50, 10}, {90, 10}, {90, 50}});
    EXPECT_EQ(bmp.Pixels(70, 10), clGreen);
    EXPECT_EQ(bmp.Pixels(90, 30), clGreen);
    // With a clear brush the text leaves the yellow behind it, whose low byte is high, so the
    // count below picks up only dark strokes.
    c.Brush.Style = bsClear;
    c.Font.Color = clBlack;
    c.Font.Height = -13;
    const TTextExtent e = c.TextExtent("Ag");
    EXPECT_GT(e.Width, 5);
    c.TextOut(45, 30, "Ag");
    int dark = 0;
    for (int y = 30; y < 30 + e.Height; ++y)
        for (int x = 45; x < 45 + e.Width; ++x) dark += (bmp.Pixels(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 5);
    // A bitmap without a size has no pixels to check; the two calls only have to return.
    TBitmap empty;
    TCanvas none(empty);
    none.FillRect({0, 0, 10, 10});
    none.TextOut(0, 0, "x");
}

TEST(Canvas, PaintsAControlTree) {
    TPanel panel;
    panel.SetBounds(0, 0, 200, 100);
    panel.Color = clSilver;
    panel.BevelOuter = bvNone;
    TLabel label;
    label.SetParent(&panel);
    label.SetBounds(10, 10, 80, 20);
    label.AutoSize = false;
    label.Transparent = false;
    label.Color = clInfoBk;
    label.Caption = "Measurement";
    TShape shape;
    shape.SetParent(&panel);
    shape.SetBounds(120, 40, 30, 30);
    shape.Brush.Color = clRed;
    TLabel hidden;
    hidden.SetParent(&panel);
    hidden.SetBounds(150, 0, 50, 30);
    hidden.Transparent = false;
    hidden.Color = clLime;
    hidden.Visible = false;
    TBitmap bmp;
    PaintControls(panel, bmp);
    ASSERT_EQ(bmp.Width(), 200);
    EXPECT_EQ(bmp.Pixels(1, 1), clSilver);
    // The label covers x 10 to 89 and y 10 to 29, so (89, 29) is its last pixel, away from the
    // start of the caption. ColorToRGB is needed because clInfoBk names a system colour, while the
    // bitmap holds the resolved one.
    EXPECT_EQ(bmp.Pixels(11 + 78, 11 + 18), ColorToRGB(clInfoBk));
    EXPECT_EQ(bmp.Pixels(135, 55), clRed);
    // This point lies inside the bounds of the hidden label, so silver shows that the label was
    // skipped.
    EXPECT_EQ(bmp.Pixels(175, 10), clSilver);
}

// Trees beyond the largest drawing surface (32767 pixels a side) are drawn whole, in tiles: a label
// across a tile boundary and one in the last corner keep their colours.
TEST(Canvas, PaintsTreesLargerThanOneSurface) {
    // The first case sits exactly on the limit; the others pass it in height and then in width.
    const struct {
        int Width, Height;
    } cases[] = {{40, 32767}, {40, 40000}, {33000, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        TPanel panel;
        panel.SetBounds(0, 0, c.Width, c.Height);
        panel.Color = clSilver;
        panel.BevelOuter = bvNone;
        TLabel across, corner;
        for (TLabel* label : {&across, &corner}) {
            label->SetParent(&panel);
            label->AutoSize = false;
            label->Transparent = false;
        }
        // At 40 x 40000 this label covers x 10 to 29 and y 19990 to 20009. The probes below read
        // its first and last pixels, then x 30, the first column outside it.
        across.SetBounds(c.Width / 2 - 10, c.Height / 2 - 10, 20, 20);
        across.Color = clRed;
        corner.SetBounds(c.Width - 10, c.Height - 10, 10, 10);
        corner.Color = clBlue;
        TBitmap bmp;
        PaintControls(panel, bmp);
        ASSERT_EQ(bmp.Width(), c.Width);
        ASSERT_EQ(bmp.Height(), c.Height);
        EXPECT_EQ(bmp.Pixels(0, 0), clSilver);
        EXPECT_EQ(bmp.Pixels(c.Width / 2 - 10, c.Height / 2 - 10), clRed);
        EXPECT_EQ(bmp.Pixels(c.Width / 2 + 9, c.Height / 2 + 9), clRed);
        EXPECT_EQ(bmp.Pixels(c.Width / 2 + 10, c.Height / 2 - 10), clSilver);
        EXPECT_EQ(bmp.Pixels(c.Width - 1, c.Height - 1), clBlue);
        EXPECT_EQ(bmp.Pixels(c.Width - 11, c.Height - 1), clSilver);
    }
}

TEST(ChartEditor, ExecuteAsksTheHookWhichMayChangeTheChart) {
    TChart chart;
    TChartEditor editor;
    editor.Chart = &chart;
    editor.HiddenTabs = cetSeriesData | cetTools;
    std::string asked;
    // The hook stands in for the user: it notes which form was asked for, edits the chart through
    // the form, and its mrOk is what makes Execute return true. It stays in force until the end of
    // the test.
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        asked = r.FormClass;
        if (auto* e = dynamic_cast<TChartEditor*>(r.Form)) e->Chart->View3D = false;
        return mrOk;
    });
    EXPECT_TRUE(editor.Execute());
    EXPECT_EQ(asked, "TChartEditor");
    EXPECT_FALSE(chart.View3D);
    TChartEditor unbound;
    // The hook would still answer mrOk here, so the false comes from Execute itself, for an editor
    // that was given no chart.
    EXPECT_FALSE(unbound.Execute());
    TChartScrollBar bar;
    bar.Chart = &chart;
    bar.LargeChange = 3000;
    bar.SmallChange = 300;
    bar.Visible = false;
    EXPECT_EQ(bar.Chart, &chart);
}

}  // namespace
}  // namespace sba
