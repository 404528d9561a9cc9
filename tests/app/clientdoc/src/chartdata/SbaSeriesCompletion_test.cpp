// Built series of a single graph: completion on the granularity grid with zeroes and by
// interpolation, the searches for points near a time, and the display-type conversions of a line
// graph into bars and pies of its statistics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "SbaData.h"
#include "SbaSingleChartData.h"
#include "SbaTimeConv.h"

namespace sba {
namespace {

// Holds a chart with one granularity entry of step 5, which is the grid the completion tests count
// on unless they call Granularity.
class SeriesCompletion : public ::testing::Test {
protected:
    SeriesCompletion() {
        chart_.Data = std::make_unique<TSba_Data>();
        chart_.Data->Granularity.Data.AddEntry("End Time", "5", 2);
    }
    void Granularity(const std::string& seconds) {
        // Cleared first, so that the new step replaces the old entry instead of standing second
        // behind it.
        chart_.Data->Granularity.Data.Clear();
        chart_.Data->Granularity.Data.AddEntry("End Time", seconds, 2);
    }
    // Adds the points in the order given, which lets a test pass them unsorted and check that
    // completion returns them in ascending order.
    static std::unique_ptr<TSba_Series> Points(const std::vector<std::pair<double, double>>& points) {
        auto s = std::make_unique<TSba_Series>();
        s->DisplayKind = sbLine;
        for (const auto& [x, y] : points) s->AddValue(x, y);
        return s;
    }
    static std::vector<double> Xs(const TSba_Series& s) { return {s.XValues(), s.XValues() + s.Count()}; }
    static std::vector<double> Ys(const TSba_Series& s) { return {s.YValues(), s.YValues() + s.Count()}; }

    TSba_SingleChartData chart_;
};

// The grid from 0 to 12 in steps of 5 is 0, 5, 10, as 15 lies past the end. The points at 0 and 10
// keep their values and the gap at 5 gets 0.
TEST_F(SeriesCompletion, ZeroesOnTheGrid) {
    auto s = Points({{10, 7}, {0, 3}});
    chart_.CompleteWithZeroes(*s, false, 0, 12, 0, 12);
    EXPECT_EQ(Xs(*s), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(Ys(*s), (std::vector<double>{3, 0, 7}));

    // A series summed per interval keeps its counts: the cut last interval is 2 s wide, and a point
    // that counted 1 s of it is spread over the 2 s.
    auto g = Points({{0, 3}, {10, 8}});
    g->AggMode = aggSumPerGranularity;
    // Switched on before the two values are written, since the writes go straight into the array
    // it provides.
    g->SetHasYCont(true);
    g->YContValues()[0] = 5;
    g->YContValues()[1] = 1;
    chart_.CompleteWithZeroes(*g, false, 0, 12, 0, 12);
    ASSERT_TRUE(g->HasYCont());
    // The last interval runs from 10 to 12, so 8 * 1 / 2 = 4. The first point already counted its
    // full 5 s and stays 3.
    EXPECT_EQ(Ys(*g), (std::vector<double>{3, 0, 4}));
    // The counts now hold the interval widths: the added point at 5 gets the full 5, and the last
    // one goes from 1 to 2.
    EXPECT_EQ(std::vector<double>(g->YContValues(), g->YContValues() + 3), (std::vector<double>{5, 5, 2}));
}

// Completion to 15 adds zero points at 5 and 15. Taken over all four points the minimum would be
// 0, whereas the smaller of the stored minimums 1 and 2 is 1.
TEST_F(SeriesCompletion, ZeroesKeepTheRealStatistics) {
    auto s = Points({{0, 3}, {10, 7}});
    s->SetHasYMin(true);
    s->YMinValues()[0] = 1;
    s->YMinValues()[1] = 2;
    chart_.CompleteWithZeroes(*s, false, 0, 15, 0, 15);
    EXPECT_EQ(s->Count(), 4);
    std::string text;
    EXPECT_EQ(s->GetRealStat(9, text), 1);  // the raw minimum, not a zero of the completion
    EXPECT_EQ(text, "");
}

// An end of 5 before a start of 10 empties the series in both completions; the existing points are
// not left as they were.
TEST_F(SeriesCompletion, ARangeEndingBeforeItsStartLeavesNoPoints) {
    auto zeroes = Points({{0, 3}, {5, 4}});
    chart_.CompleteWithZeroes(*zeroes, false, 10, 5, 10, 5);
    EXPECT_EQ(zeroes->Count(), 0);
    auto interpolated = Points({{0, 3}, {5, 4}});
    chart_.CompleteByInterpolation(*interpolated, false, 10, 5);
    EXPECT_EQ(interpolated->Count(), 0);
}

// At 5, halfway between (0, 0) and (10, 10), the value is 5. At 15 there is no point to the right,
// so the last value is neither held nor extended.
TEST_F(SeriesCompletion, Interpolation) {
    auto s = Points({{10, 10}, {0, 0}});
    chart_.CompleteByInterpolation(*s, false, 0, 15);
    EXPECT_EQ(Xs(*s), (std::vector<double>{0, 5, 10, 15}));
    EXPECT_EQ(Ys(*s), (std::vector<double>{0, 5, 10, 0}));  // after the last point: 0
}

TEST_F(SeriesCompletion, GridOfElapsedAndClockTimes) {
    Granularity("10");
    auto elapsed = Points({{100, 1}, {120, 3}});
    chart_.CompleteByInterpolation(*elapsed, false, 100, 120);
    EXPECT_EQ(Xs(*elapsed), (std::vector<double>{100, 110, 120}));
    EXPECT_EQ(Ys(*elapsed), (std::vector<double>{1, 2, 3}));

    // Turns scenario seconds into the date-time X values that a clock-time series holds, counted
    // from a start of 0.
    auto at = [](double seconds) { return ScenarioSecondsToDateTime(0, false, static_cast<float>(seconds)); };
    auto clock = Points({{at(100), 1}, {at(120), 3}});
    // Tells the completion that X holds date-times. The range is still passed in seconds, 100 to
    // 120, so the grid has to be converted before it is compared with the points.
    clock->DateTimeX = true;
    chart_.CompleteByInterpolation(*clock, false, 100, 120);
    ASSERT_EQ(clock->Count(), 3);
    EXPECT_DOUBLE_EQ(clock->XValues()[1], at(110));
    // Compared with a tolerance, because the X values have been through a date-time conversion and
    // the interpolation weights carry its rounding.
    EXPECT_NEAR(clock->YValues()[1], 2, 1e-6);
    // A grid time that missed its point through rounding would show up here as a zero or an extra
    // point, so the lookup has to allow a small difference.
    chart_.CompleteWithZeroes(*clock, false, 100, 120, 100, 120);
    EXPECT_EQ(clock->Count(), 3);
    EXPECT_NEAR(clock->YValues()[1], 2, 1e-6);  // every grid point was found
}

// Neighbours are strictly before and after the time: at 2 both points with X = 2 are skipped,
// giving index 0 (X = 1) and 3 (X = 3). Before the first point the left index is -1, so callers
// must test it before using it.
TEST_F(SeriesCompletion, FindNeighboursAndTimeIndex) {
    auto s = Points({{1, 0}, {2, 0}, {2, 0}, {3, 0}});
    int32_t before = 0, after = 0;
    TSba_SingleChartData::FindNeighbours(*s, 2, before, after);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 3);
    TSba_SingleChartData::FindNeighbours(*s, 0.5, before, after);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(after, 0);

    int32_t index = 0;
    // A time 5e-7 away still matches, and of the two points at 2 the first is reported.
    EXPECT_TRUE(TSba_SingleChartData::FindTimeIndex(*s, false, index, 2 + 5e-7));
    EXPECT_EQ(index, 1);
    index = 3;
    EXPECT_FALSE(TSba_SingleChartData::FindTimeIndex(*s, true, index, 2));  // continues from 3, beyond 2
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(TSba_SingleChartData::FindTimeIndex(*s, false, index, 7));
    // When all points lie before the time, the index ends at Count, which is not a point that can
    // be read.
    EXPECT_EQ(index, 4);
}

// Line kinds change into each other when the time mode stays the same. Line to bar works even with
// differing modes, since its points are statistics and not times. Bars and pies do not turn back
// into lines or each other, and a grid is not reached from a line.
TEST_F(SeriesCompletion, WhichConversionsNeedNoQuery) {
    const struct {
        TDisplayType From, To;
        bool FromAbsolute, ToAbsolute;
        bool Convertible;
    } cases[] = {
        {sbLine, sbArea, false, false, true},   {sbLine, sbNoPoints, true, true, true},
        {sbScatter, sbLine, false, true, false}, {sbLine, sbBar, false, true, true},
        {sbArea, sbPie, false, false, true},    {sbBar, sbLine, false, false, false},
        {sbLine, sbGrid, false, false, false},  {sbPie, sbBar, false, false, false},
    };
    for (const auto& c : cases) {
        TDisplayOptions current, options;
        current.DisplayType = c.From;
        current.AbsoluteTime = c.FromAbsolute;
        options.DisplayType = c.To;
        options.AbsoluteTime = c.ToAbsolute;
        EXPECT_EQ(chart_.CanConvertSeriesInfo(current, options), c.Convertible) << int(c.From) << "->" << int(c.To);
    }
}

// Supplies a line info with measurements a and b whose raw statistics are set by hand, so a
// conversion can be checked without running a query.
class SeriesConversion : public SeriesCompletion {
protected:
    SeriesConversion() {
        info_.DisplayOptions.DisplayType = sbLine;
        info_.AddDimensionName("Host");
        info_.GraphName = "Graph";
        info_.SetMonitorType("Monitor");
        info_.SetAxisTitle(0, "x");
        // Two measurements averaged from 4 and 2 raw values; only the second has a minimum.
        for (int i = 0; i < 2; ++i) {
            auto s = Points({{0, 1.0 + i}, {5, 3.0 + i}});
            s->Name = i == 0 ? "a" : "b";
            s->NameParts = {Variant(s->Name)};
            // The ids 10 and 11 and the description ids 20 and 21 all differ, so a test can tell
            // which one a converted point took over.
            s->Id = 10 + i;
            s->Describe.Id = 20 + i;
            s->RealCount = 4 - 2 * i;
            // The raw averages become 8 / 4 = 2 for a and 9 / 2 = 4.5 for b. The points of b, 2
            // and 4, average 3, so a result computed from the points would be noticed.
            s->RealSum = 8 + i;
            if (i == 1) s->RealMin = 0.5;
            // release() hands the series over to info_; s must not keep it, or it would be deleted
            // twice.
            info_.AddSeries(s.release());
        }
        chart_.Data->GroupBy.Basic.Add("Host");
    }
    // byStatistic false gives one series per measurement with its statistics as points; true gives
    // one series per statistic with the measurements as points. A null result means that no new
    // info was made, and anything else is owned by the caller.
    std::unique_ptr<TSba_SeriesInfo> Convert(TDisplayType type, bool byStatistic, TValueTypeSet values) {
        TDisplayOptions options;
        options.DisplayType = type;
        options.IsMsr = byStatistic;
        options.Values = values;
        return std::unique_ptr<TSba_SeriesInfo>(chart_.ConvertSeriesInfo(info_, options));
    }
    TSba_SeriesInfo info_;
};

// Null comes back both for a change made in place and for a kind that cannot be converted. The
// display type of info_ tells them apart: it becomes sbArea, then stays so when the grid is asked
// for.
TEST_F(SeriesConversion, LineKindsChangeInPlace) {
    EXPECT_EQ(Convert(sbArea, false, {vtAvg}), nullptr);
    EXPECT_EQ(info_.DisplayOptions.DisplayType, sbArea);
    EXPECT_EQ(info_.GetSeries(1)->DisplayKind, sbArea);
    EXPECT_EQ(Convert(sbGrid, false, {vtAvg}), nullptr);
    EXPECT_EQ(info_.DisplayOptions.DisplayType, sbArea);
}

TEST_F(SeriesConversion, PieOfAveragesPerMeasurement) {
    auto pie = Convert(sbPie, false, {vtAvg});
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->SeriesCount(), 2);
    const TSba_Series& a = *pie->GetSeries(0);
    EXPECT_EQ(a.Name, "a");
    EXPECT_EQ(a.DisplayKind, sbPie);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Labels[0], "Average");
    EXPECT_EQ(a.YValues()[0], 2);  // 8 / 4
    // The converted series points back into info_ without owning it, so the source info must
    // outlive the conversion. Here info_ is a member and pie a local, which keeps that order.
    EXPECT_EQ(a.LinkedSeries(), info_.GetSeries(0));
    EXPECT_FALSE(a.OwnsLinkedSeries);
    EXPECT_EQ(a.Describe.Id, 20);
    EXPECT_EQ(a.AggMode, aggOther);
    EXPECT_EQ(pie->Layout, kTimeLayout);
    EXPECT_FALSE(pie->HasTimeAxis);
    EXPECT_FALSE(pie->TimeBasedX);
    // The source title "x" belongs to the time axis, which the pie no longer has, while graph
    // name, monitor type and dimension names are carried over.
    EXPECT_EQ(pie->GetAxisTitle(0), "");
    EXPECT_EQ(pie->GraphName, "Graph");
    EXPECT_EQ(pie->MonitorType, "Monitor");
    EXPECT_TRUE(pie->MonitorTypeSet);
    EXPECT_EQ(pie->GetDimensionName(0), "Host");
    EXPECT_EQ(pie->DisplayOptions.DisplayType, sbPie);

    // Only the statistics a measurement gives become points.
    auto bars = Convert(sbBar, false, {vtMin, vtAvg});
    EXPECT_EQ(bars->GetSeries(0)->Count(), 1);
    ASSERT_EQ(bars->GetSeries(1)->Count(), 2);
    EXPECT_EQ(bars->GetSeries(1)->Labels[0], "Minimum");
}

TEST_F(SeriesConversion, PieOfOneStatisticAcrossMeasurements) {
    auto pie = Convert(sbPie, true, {vtAvg});
    ASSERT_EQ(pie->SeriesCount(), 1);
    const TSba_Series& avg = *pie->GetSeries(0);
    EXPECT_EQ(avg.Name, "Average");
    ASSERT_EQ(avg.Count(), 2);
    EXPECT_EQ(avg.Labels[1], "b");
    // 4.5 is the raw average of b, not the 3 that its two plotted points would give.
    EXPECT_EQ(avg.YValues()[1], 4.5);  // 9 / 2
    // Points now stand for measurements, so the point id is the Id of the source series b.
    EXPECT_EQ(avg.GetPointId(1), 11);
    EXPECT_TRUE(avg.HasValueFlags);
    EXPECT_EQ(pie->Layout, kCategoryLayout);
    EXPECT_EQ(pie->PointDimensions.Count(), 1);

    // The minimum comes only from b: its one point has b's sub-series and description.
    auto mins = Convert(sbPie, true, {vtMin});
    const TSba_Series& min = *mins->GetSeries(0);
    ASSERT_EQ(min.Count(), 1);
    EXPECT_EQ(min.Labels[0], "b");
    // Sub-series and descriptions run parallel to the points: a gives no minimum and leaves no
    // gap, so index 0 already belongs to b.
    ASSERT_EQ(min.SubSeries.Count(), 1);
    EXPECT_EQ(min.SubSeries.GetItem(0), info_.GetSeries(1));
    ASSERT_EQ(min.Describes.size(), 1u);
    EXPECT_EQ(min.Describes[0].Id, 21);

    // Bars per statistic have no point dimensions and no per-point descriptions.
    auto bars = Convert(sbBar, true, {vtMin, vtAvg});
    // Series follow the statistics, minimum before average, whatever number of measurements each
    // of them has.
    ASSERT_EQ(bars->SeriesCount(), 2);
    EXPECT_EQ(bars->GetSeries(0)->Name, "Minimum");
    EXPECT_EQ(bars->PointDimensions.Count(), 0);
    EXPECT_TRUE(bars->GetSeries(1)->Describes.empty());
    EXPECT_FALSE(bars->GetSeries(1)->HasValueFlags);
}

}  // namespace
}  // namespace sba
