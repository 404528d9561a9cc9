/*
 * Tests series alone and inside a chart: points and their parallel lists, update brackets,
 * colours, kinds and copies, removal, and the legend items made from them. AddSeries leaves the
 * series with the chart and gives a plain pointer, while NewSeries, Clone and RemoveSeries hand a
 * unique_ptr to the caller. The legend tests change items through the chart's events and then read
 * the result from OwnLayout.
 */
#include <gtest/gtest.h>

#include "Chart.h"
#include "ChartPalette.h"

namespace sba {
namespace {

TEST(ChartSeries, PointsAddDeleteClear) {
    TChart c;
    auto* g = c.AddSeries<TGanttSeries>();
    g->AddGantt(1, 3, 9, "a");
    g->AddGantt(4, 6, 10, "b", clRed);
    g->AddGantt(7, 8, 11, "c");
    // A point goes from every parallel list at once: the ends 3, 6, 8 become 3, 8 and the labels
    // a, b, c become a, c. If one list were left out, later points would carry another point's end
    // or label.
    g->Delete(1);
    ASSERT_EQ(g->Count(), 2u);
    EXPECT_EQ(g->EndValues.Value, (std::vector<double>{3, 8}));
    EXPECT_EQ(g->Labels, (std::vector<std::string>{"a", "c"}));
    // An index below zero or past the end is ignored; the count stays at 2.
    g->Delete(-1);
    g->Delete(5);
    EXPECT_EQ(g->Count(), 2u);
    g->Clear();
    EXPECT_EQ(g->Count(), 0u);
    EXPECT_EQ(g->EndValues.Count(), 0u);
    auto* bar = c.AddSeries<TBarSeries>();
    EXPECT_EQ(bar->Add(5, "x"), 0);
    EXPECT_EQ(bar->Add(6), 1);
    // Without an X of its own a point takes its index, so the second one stands at 1.
    EXPECT_EQ(bar->XValues[1], 1);
    // A null point takes an index like any other, here 2, though it is marked as having no value.
    EXPECT_EQ(bar->AddNullXY(2, 0), 2);
    EXPECT_TRUE(bar->IsNull(2));
    EXPECT_FALSE(bar->IsNull(1));
}

TEST(ChartSeries, UpdateBracketDefersTheRelayout) {
    TChart c;
    auto* s = c.AddSeries<TLineSeries>();
    s->AddXY(0, 0);
    s->AddXY(1, 10);
    const int before = s->CalcYPos(1);
    s->BeginUpdate();
    // Brackets nest: two BeginUpdate calls need two EndUpdate calls, and the first EndUpdate
    // changes nothing yet. After the second, the value 20 counts and the point at 10 moves down
    // from the top of the range.
    s->BeginUpdate();
    s->AddXY(2, 20);
    s->EndUpdate();
    EXPECT_EQ(s->CalcYPos(1), before);  // still the old layout
    s->EndUpdate();
    EXPECT_NE(s->CalcYPos(1), before);
}

TEST(ChartSeries, ColoursAutomaticPerPositionOwnOrPerPoint) {
    TChart c;
    auto* a = c.AddSeries<TLineSeries>();
    auto* b = c.AddSeries<TLineSeries>();
    EXPECT_EQ(a->SeriesColor, clAutoColor);
    // SeriesColor keeps clAutoColor; DrawColor works out the real colour from the series' position
    // in the chart.
    EXPECT_EQ(a->DrawColor(), SeriesPaletteColor(0));
    EXPECT_EQ(b->DrawColor(), SeriesPaletteColor(1));
    EXPECT_NE(a->DrawColor(), b->DrawColor());
    b->SeriesColor = clNavy;
    b->AddXY(0, 0);
    b->AddXY(1, 1, "", clLime);
    EXPECT_EQ(b->ValueColor(0), clNavy);
    EXPECT_EQ(b->ValueColor(1), clLime);
    auto* pie = c.AddSeries<TPieSeries>();
    pie->Add(1);
    pie->Add(2);
    // A pie takes palette colours by point: it is the third series here, yet its point 1 gets
    // colour 1.
    EXPECT_EQ(pie->ValueColor(1), SeriesPaletteColor(1));
    // Past its last colour the palette begins again at the first.
    EXPECT_EQ(SeriesPaletteColor(kSeriesPaletteCount), SeriesPaletteColor(0));
}

TEST(ChartSeries, KindsByNameAndClones) {
    // Goes through the kinds by number, which needs them to run from 0 to Shape without a gap. A
    // kind placed after Shape would not be tested.
    for (int k = 0; k <= static_cast<int>(TSeriesKind::Shape); ++k) {
        const auto kind = static_cast<TSeriesKind>(k);
        std::unique_ptr<TChartSeries> s = NewSeries(kind);
        ASSERT_EQ(s->Kind(), kind);
        TSeriesKind back;
        ASSERT_TRUE(SeriesKindFromName(SeriesKindName(kind), back));
        EXPECT_EQ(back, kind);
        s->AddXY(1, 2, "p");
        s->Tag = -333;
        std::unique_ptr<TChartSeries> copy = s->Clone();
        EXPECT_TRUE(copy->Equals(*s));
        EXPECT_EQ(copy->ParentChart(), nullptr);
        copy->Title = "other";
        EXPECT_FALSE(copy->Equals(*s));
    }
    TSeriesKind none;
    EXPECT_FALSE(SeriesKindFromName("TFooSeries", none));
    // Different kinds with the same settings differ.
    TLineSeries line;
    TFastLineSeries fast;
    EXPECT_FALSE(line.Equals(fast));
}

TEST(ChartSeries, RemovedSeriesLeavesTheChart) {
    TChart c;
    auto* s = c.AddSeries<TLineSeries>();
    std::unique_ptr<TChartSeries> out = c.RemoveSeries(s);
    ASSERT_EQ(out.get(), s);
    EXPECT_EQ(out->ParentChart(), nullptr);
    EXPECT_EQ(c.SeriesCount(), 0);
    // The series is still alive in out, so the pointer is valid; the chart no longer has it and
    // gives back null.
    EXPECT_EQ(c.RemoveSeries(s), nullptr);
    EXPECT_EQ(out->Clicked(1, 1), -1);
}

TEST(ChartLegend, EventsAdjustTextPositionAndRectangle) {
    TChart c;
    c.SetBounds(0, 0, 600, 400);
    for (const char* t : {"a", "b", "c"}) c.AddSeries<TLineSeries>()->Title = t;
    int rectWidth = 0;
    c.OnGetLegendText = [](TChart*, TLegendStyle style, int index, std::string& text) {
        EXPECT_EQ(style, TLegendStyle::lsSeries);
        text = "#" + std::to_string(index) + " " + text;
    };
    // Moves item 2 alone. The comma order matters: x is raised first, so xColor gets the moved
    // position and the colour mark goes along with the text.
    c.OnGetLegendPos = [](TChart*, int index, int& x, int& y, int& xColor) {
        if (index == 2) x += 7, y += 1, xColor = x;
    };
    c.OnGetLegendRect = [&](TChart*, TRect& r) { rectWidth = r.Width(); };
    const TChartLayout& l = c.OwnLayout();
    ASSERT_EQ(l.LegendItems.size(), 3u);
    EXPECT_EQ(l.LegendItems[1].Text, "#1 b");
    EXPECT_EQ(l.LegendItems[2].Bounds.Left, l.LegendItems[1].Bounds.Left + 7);
    // The handler sees the same width that ends up in the layout.
    EXPECT_EQ(rectWidth, l.LegendRect.Width());
    // Points of a pie are the items of its legend.
    TChart p;
    auto* pie = p.AddSeries<TPieSeries>();
    pie->Add(1, "one");
    pie->Add(2, "two");
    ASSERT_EQ(p.OwnLayout().LegendItems.size(), 2u);
    EXPECT_EQ(p.OwnLayout().LegendItems[1].Text, "two");
    EXPECT_EQ(p.OwnLayout().LegendItems[1].PointIndex, 1);
}

}  // namespace
}  // namespace sba
