/*
 * Checks how a TSba_Series is carried over into the chart library's series classes. The tests
 * build points and settings on a TSba_Series, hand it to a TSba_SeriesInfo and then drive the
 * conversion: CreateChartSeries picks the class from the display type, FillChartSeries replaces
 * the points, and ApplyToChartSeries copies the settings and fills the points as well. The tag
 * lookups are a separate path: a TChartSeriesTag travels as a plain address in the chart series'
 * Tag field, and the lookups behave differently when it is zero.
 */
#include "SbaChartSeries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Chart.h"
#include "SbaSeriesInfo.h"
#include "SeriesFixture.h"

namespace sba {
namespace {

// Types 0, 5, 9 and 255 must give a null pointer, so callers have to test the result; the kind in
// those rows is only a filler that is not compared. Types 1 and 8 share the line class.
TEST(ChartSeries, ClassPerDisplayType) {
    const struct { int type; bool made; TSeriesKind kind; } cases[] = {
        {0, false, TSeriesKind::Line}, {1, true, TSeriesKind::Line},  {2, true, TSeriesKind::Point},
        {3, true, TSeriesKind::Bar},   {4, true, TSeriesKind::Pie},   {5, false, TSeriesKind::Line},
        {6, true, TSeriesKind::Area},  {7, true, TSeriesKind::Gantt}, {8, true, TSeriesKind::Line},
        {9, false, TSeriesKind::Line}, {255, false, TSeriesKind::Line}};
    for (const auto& c : cases) {
        std::unique_ptr<TChartSeries> s = CreateChartSeries(nullptr, static_cast<uint8_t>(c.type));
        ASSERT_EQ(s != nullptr, c.made) << c.type;
        if (s) {
            EXPECT_EQ(s->Kind(), c.kind) << c.type;
            EXPECT_EQ(s->ParentChart(), nullptr);
        }
    }
}

// Hiding a point drops it from the chart but does not renumber the rest: with points 1 and 3
// inactive, p0, p2 and p4 keep X values 0, 2 and 4 along with their own colours and Y values.
TEST(ChartSeries, LabelledBarLeavesHiddenPointsOut) {
    TSba_SeriesInfo info;
    auto s = std::make_unique<TSba_Series>();
    s->DisplayKind = sbBar;
    for (int i = 0; i < 5; ++i) s->AddLabeledPoint("p" + std::to_string(i), 100 + i, 10 * i, -2, -1);
    s->HasValueFlags = true;
    for (int i = 0; i < 5; ++i) s->SetValueActive(i, i != 1 && i != 3);
    // Bound before release(), which leaves the smart pointer null; the object itself lives on in
    // info.
    TSba_Series& series = *s;
    info.AddSeries(s.release());
    TBarSeries bar;
    bar.AddXY(7, 7);  // replaced
    series.FillChartSeries(info, bar);
    ASSERT_EQ(bar.Count(), 3u);
    EXPECT_EQ(bar.Labels, (std::vector<std::string>{"p0", "p2", "p4"}));
    EXPECT_EQ(bar.Colors, (std::vector<TColor>{100, 102, 104}));
    EXPECT_EQ(bar.YValues.Value, (std::vector<double>{0, 20, 40}));
    EXPECT_EQ(bar.XValues.Value, (std::vector<double>{0, 2, 4}));
}

// MakeSeries takes the Y values first and the X values second, so XValues[1] is 20 here. With X
// values present, the labels stay empty and the colour is left to the chart.
TEST(ChartSeries, SeriesWithXValuesHasNoLabels) {
    TSba_SeriesInfo info;
    auto s = test::MakeSeries("line", {1, 2, 3}, {10, 20, 30});
    TSba_Series& series = *s;
    info.AddSeries(s.release());
    TLineSeries line;
    series.FillChartSeries(info, line);
    ASSERT_EQ(line.Count(), 3u);
    EXPECT_EQ(line.XValues.Value[1], 20);
    for (size_t i = 0; i < line.Count(); ++i) {
        EXPECT_EQ(line.Labels[i], "");
        EXPECT_EQ(line.Colors[i], clAutoColor);
    }
}

// A bar starts at the X of the first non-zero value and ends at the X of the next zero, or at the
// last point if none follows. In {0, 1, 1, 0, 1} the first run gives 1 to 3, while the run that
// starts on the last point has no length and gives no bar. That is also why {1} yields nothing.
TEST(ChartSeries, GanttBarsFromRunsOfNonZeroValues) {
    const struct { std::vector<double> ys; std::vector<std::pair<double, double>> bars; } cases[] = {
        {{0, 1, 1, 0, 1}, {{1, 3}}},
        {{1, 1, 1}, {{0, 2}}},
        {{1, 0, 1, 0}, {{0, 1}, {2, 3}}},
        {{0, 0, 1}, {}},
        {{1}, {}},
        {{}, {}}};
    for (const auto& c : cases) {
        TSba_SeriesInfo info;
        std::vector<double> xs;
        for (size_t i = 0; i < c.ys.size(); ++i) xs.push_back(static_cast<double>(i));
        auto s = test::MakeSeries("g", c.ys, xs, sbGantt);
        TSba_Series& series = *s;
        info.AddSeries(s.release());
        TGanttSeries gantt;
        TChartSeriesTag tag;
        tag.SeriesIndex = 2;
        // Only the address is stored, so the tag has to outlive every read through gantt.Tag.
        gantt.Tag = reinterpret_cast<intptr_t>(&tag);
        series.FillChartSeries(info, gantt);
        ASSERT_EQ(gantt.Count(), c.bars.size());
        for (size_t b = 0; b < c.bars.size(); ++b) {
            EXPECT_EQ(gantt.XValues.Value[b], c.bars[b].first);
            EXPECT_EQ(gantt.EndValues.Value[b], c.bars[b].second);
            EXPECT_EQ(gantt.YValues.Value[b], 11);
            EXPECT_EQ(gantt.Labels[b], "g");
            EXPECT_EQ(gantt.Colors[b], clAutoColor);
        }
    }
}

TEST(ChartSeries, TagLookups) {
    TChart chart;
    chart.AddSeries<TLineSeries>();
    TChartSeries* second = chart.AddSeries(CreateChartSeries(nullptr, sbBar));
    // Without a tag the index falls back to the position in the parent chart, 1 for the second
    // series, but the list index has no such fallback and is -1.
    EXPECT_EQ(GetChartSeriesTag(*second), nullptr);
    EXPECT_EQ(GetChartSeriesListIndex(*second), -1);
    EXPECT_EQ(GetChartSeriesIndex(*second), 1);
    TPointSeries loose;
    EXPECT_EQ(GetChartSeriesIndex(loose), -1);
    // The last two values differ from the rest, which shows which member each lookup reads: the
    // fourth, 7, is the index and the fifth, 9, the list index. The series is in no chart, so the
    // tag alone decides.
    TChartSeriesTag tag{3, 4, -1, 7, 9};
    loose.Tag = reinterpret_cast<intptr_t>(&tag);
    EXPECT_EQ(GetChartSeriesTag(loose), &tag);
    EXPECT_EQ(GetChartSeriesIndex(loose), 7);
    EXPECT_EQ(GetChartSeriesListIndex(loose), 9);
}

// The settings are given values that stand out, so that a setting which is not copied shows up.
TEST(ChartSeries, ApplyCopiesTheSettings) {
    TSba_SeriesInfo info;
    auto s = test::MakeSeries("area", {1, 2}, {40000, 40001}, sbArea);
    s->VertAxis = 1;
    s->Stairs = true;
    s->PenWidth = 3;
    s->AreaLinesVisible = false;
    s->DateTimeX = true;
    s->SetColor(0x0000FF);
    s->SetActive(false);
    TSba_Series& series = *s;
    info.AddSeries(s.release());
    std::unique_ptr<TChartSeries> chartSeries = CreateChartSeries(&info, series.DisplayKind);
    series.ApplyToChartSeries(info, *chartSeries);
    // A cast to a reference throws if the factory made another class, so the test fails here
    // rather than reading a wrong object.
    auto& area = dynamic_cast<TAreaSeries&>(*chartSeries);
    EXPECT_EQ(area.Title, "area");
    EXPECT_EQ(area.VertAxis, TVertAxis::aRightAxis);
    EXPECT_TRUE(area.Stairs);
    EXPECT_EQ(area.LinePen.Width, 3);
    EXPECT_FALSE(area.AreaLinesPen.Visible);
    EXPECT_TRUE(area.XValues.DateTime);
    EXPECT_EQ(area.SeriesColor, 0x0000FF);
    EXPECT_FALSE(area.Active);
    EXPECT_EQ(area.Count(), 2u);

    // A bar series has no line settings; the title follows the naming of the info.
    auto b = test::MakeSeries("bar", {}, {}, sbBar);
    b->AddLabeledPoint("l0", 0, 5, -2, -1);
    TSba_Series& barSeries = *b;
    info.AddSeries(b.release());
    TBarSeries bar;
    barSeries.ApplyToChartSeries(info, bar);
    EXPECT_EQ(bar.Title, "bar");
    EXPECT_EQ(bar.VertAxis, TVertAxis::aLeftAxis);
    EXPECT_EQ(bar.Count(), 1u);
}

}  // namespace
}  // namespace sba
