/*
 * Checks the statistics a series gives about the raw values behind its points, as opposed to the
 * points themselves. GetRealStat returns a number and a text; the text is empty when the number
 * holds and "N/A" when there is none. The answer can come from per-point aggregate arrays, from
 * running fields, from fields frozen earlier or from a linked series, and the tests take these
 * sources in turn. How sums and counts combine depends on the series' aggregation mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SbaSeriesInfo.h"
#include "SeriesFixture.h"

namespace sba {
namespace {

// Points 10 and 20 with counts 1 and 3, in the given aggregation mode.
std::unique_ptr<TSba_Series> CountedSeries(uint8_t mode) {
    auto s = std::make_unique<TSba_Series>();
    s->AggMode = mode;
    // Comes before the counts, so that AddLastCount writes to the per-point array instead of the
    // running sums. It applies to the last point, hence one call after each AddValue.
    s->SetHasYCont(true);
    s->AddValue(0, 10);
    s->AddLastCount(1);
    s->AddValue(1, 20);
    s->AddLastCount(3);
    return s;
}

// Keeps number and text together, because a value of 0 alone does not tell whether the statistic
// exists.
struct Stat {
    double value;
    std::string text;
};

Stat Real(TSba_Series& s, uint8_t type) {
    Stat r;
    r.value = s.GetRealStat(type, r.text);
    return r;
}

TEST(RealStats, AveragedAndSummedSeriesWithCounts) {
    auto avg = CountedSeries(aggAverage);
    // In average mode a point stands for value times count: (10 * 1 + 20 * 3) / 4 = 70 / 4.
    EXPECT_DOUBLE_EQ(Real(*avg, lcRealAvg).value, 17.5);
    EXPECT_EQ(Real(*avg, lcRealAvg).text, "");
    EXPECT_DOUBLE_EQ(Real(*avg, lcRealSum).value, 70);
    EXPECT_DOUBLE_EQ(Real(*avg, lcRealCount).value, 4);
    auto sum = CountedSeries(aggSum);
    // In sum mode the points are totals already, so the counts are not multiplied in: (10 + 20) /
    // 4.
    EXPECT_DOUBLE_EQ(Real(*sum, lcRealAvg).value, 7.5);
}

TEST(RealStats, ModesThatGiveNoSumOrCount) {
    // The two flags say whether the mode gives a sum and a count, judged by the text being empty.
    const struct { uint8_t mode; bool sum; bool count; } cases[] = {
        {aggNone, true, true},  {aggAverage, true, true}, {aggSum, false, false},
        {aggSumPerGranularity, true, false}, {aggCountPerGranularity, false, true}, {aggOther, false, false}};
    for (const auto& c : cases) {
        auto s = CountedSeries(c.mode);
        EXPECT_EQ(Real(*s, lcRealSum).text.empty(), c.sum) << int(c.mode);
        EXPECT_EQ(Real(*s, lcRealCount).text.empty(), c.count) << int(c.mode);
    }
    // Mode 4 counts what Real Sum would give without its mode restriction.
    auto perGranularity = CountedSeries(aggCountPerGranularity);
    // 10 * 1 + 20 * 3 = 70, the weighted sum that is refused as Real Sum in this mode.
    EXPECT_DOUBLE_EQ(Real(*perGranularity, lcRealCount).value, 70);
    // Mode 5 adds nothing to the average.
    auto other = CountedSeries(aggOther);
    EXPECT_EQ(Real(*other, lcRealAvg).text, "N/A");
    EXPECT_EQ(Real(*other, 8).text, "N/A");
}

// Without aggregate arrays the answers come from the running fields, which AddLastCount and its
// relatives fill. Before anything is added, all six statistics are "N/A".
TEST(RealStats, RunningValuesWithoutArrays) {
    TSba_Series s;
    for (uint8_t t : {lcRealMin, lcRealMax, lcRealAvg, lcRealStd, lcRealCount, lcRealSum})
        EXPECT_EQ(Real(s, t).text, "N/A") << int(t);
    s.AddValue(0, 4);
    s.SetLastMin(1);
    s.SetLastMax(9);
    // Adds 4 * 2 to the running sum, so the average is 8 / 2 = 4.
    s.AddLastCount(2);   // RealSum 8
    s.AddLastSumSq(50);  // 50 / 2 - 16 = 9
    EXPECT_DOUBLE_EQ(Real(s, lcRealMin).value, 1);
    EXPECT_DOUBLE_EQ(Real(s, lcRealMax).value, 9);
    EXPECT_DOUBLE_EQ(Real(s, lcRealAvg).value, 4);
    EXPECT_DOUBLE_EQ(Real(s, lcRealStd).value, 3);
    EXPECT_DOUBLE_EQ(Real(s, lcRealCount).value, 2);
    EXPECT_DOUBLE_EQ(Real(s, lcRealSum).value, 8);
    // A negative variance (rounding) becomes 0.
    s.RealSumSq = 1;
    EXPECT_DOUBLE_EQ(Real(s, lcRealStd).value, 0);
}

TEST(RealStats, AggregateArraysWin) {
    auto s = CountedSeries(aggAverage);
    s->SetHasYMin(true);
    s->SetHasYMax(true);
    s->SetHasYSqr(true);
    s->YMinValues()[0] = 2;
    s->YMinValues()[1] = 15;
    s->YMaxValues()[0] = 11;
    s->YMaxValues()[1] = 30;
    s->YSqrValues()[0] = 100;
    s->YSqrValues()[1] = 1300;
    // An answer of 5 below would betray that the running field was used in spite of the array.
    s->RealMin = 5;  // running values are not asked
    // Real Min lies below every point's value.
    EXPECT_DOUBLE_EQ(Real(*s, lcRealMin).value, 2);
    EXPECT_DOUBLE_EQ(Real(*s, lcRealMax).value, 30);
    // The squares add up to 1400 over 4 raw values and the weighted mean is 17.5, so the variance
    // is 350 - 306.25 = 43.75.
    EXPECT_DOUBLE_EQ(Real(*s, lcRealStd).value, std::sqrt(1400.0 / 4 - 17.5 * 17.5));
}

TEST(RealStats, FreezeKeepsTheValuesAndDropsTheArrays) {
    auto s = CountedSeries(aggAverage);
    s->SetHasYMin(true);
    s->YMinValues()[0] = 3;
    s->YMinValues()[1] = 5;
    // With this set, freezing also removes the aggregate arrays. The statistics have to be worked
    // out before that, since they can't be derived from x and y alone.
    s->DropAggregates = true;
    // The first question freezes.
    EXPECT_DOUBLE_EQ(Real(*s, lcRealMin).value, 3);
    EXPECT_TRUE(s->HasRealStats);
    EXPECT_FALSE(s->HasYMin());
    EXPECT_FALSE(s->HasYCont());
    // The x and y values are what remains.
    EXPECT_EQ(s->KindCount(), 2);
    // Needs the counts, which are gone by now, so the answer must be the frozen one.
    EXPECT_DOUBLE_EQ(Real(*s, lcRealAvg).value, 17.5);
    EXPECT_DOUBLE_EQ(Real(*s, lcRealCount).value, 4);
    EXPECT_DOUBLE_EQ(Real(*s, lcRealSum).value, 70);
    // The texts were frozen with the values.
    EXPECT_EQ(Real(*s, lcRealMax).text, "N/A");
    EXPECT_EQ(Real(*s, lcRealStd).text, "N/A");
    s->FreezeRealStats(false);
    EXPECT_FALSE(s->HasRealStats);
}

TEST(RealStats, FreezeWithoutDropKeepsArrays) {
    auto s = CountedSeries(aggAverage);
    s->FreezeRealStats(true);
    EXPECT_TRUE(s->HasYCont());
    // Calculated anew, the average would now be (10 * 100 + 20 * 3) / 103, about 10.3.
    s->YContValues()[0] = 100;  // later answers come from the frozen fields
    EXPECT_DOUBLE_EQ(Real(*s, lcRealAvg).value, 17.5);
}

TEST(RealStats, LinkedSeriesAnswers) {
    TSba_Series s;
    // The outer series has no points of its own, so 17.5 can come from the linked one alone. The
    // outer series owns it by default and frees it.
    s.SetLinkedSeries(CountedSeries(aggAverage).release());
    EXPECT_DOUBLE_EQ(Real(s, lcRealAvg).value, 17.5);
    std::string text;
    // The point question does not find an answer in the same setup: it gives 0 together with
    // "N/A".
    EXPECT_DOUBLE_EQ(s.GetPointRealStat("", lcRealCount, text), 0);
    EXPECT_EQ(text, "N/A");
}

// Points are looked up by label. For "a" the sum 12 over 4 raw values gives the average 3, and the
// squares give sqrt(52 / 4 - 9) = 2. A label that does not exist answers "N/A".
TEST(RealStats, PointStatistics) {
    auto s = std::make_unique<TSba_Series>();
    s->AggMode = aggSum;
    s->SetHasYCont(true);
    s->SetHasYSqr(true);
    s->AddLabeledPoint("a", 0, 12, -2, -1);
    s->AddLastCount(4);
    s->AddLastSumSq(52);
    s->AddLabeledPoint("b", 0, 5, -2, -1);
    s->AddLastCount(0);
    std::string text;
    EXPECT_DOUBLE_EQ(s->GetPointRealStat("a", lcRealAvg, text), 3);
    EXPECT_EQ(text, "");
    EXPECT_DOUBLE_EQ(s->GetPointRealStat("a", lcRealStd, text), 2);
    EXPECT_DOUBLE_EQ(s->GetPointRealStat("a", lcRealCount, text), 4);
    EXPECT_DOUBLE_EQ(s->GetPointRealStat("a", lcRealSum, text), 12);
    // A count of 0 gives an average of 0 with an empty text, without dividing, while the deviation
    // of the same point is "N/A".
    EXPECT_DOUBLE_EQ(s->GetPointRealStat("b", lcRealAvg, text), 0);  // count 0
    EXPECT_EQ(text, "");
    s->GetPointRealStat("b", lcRealStd, text);
    EXPECT_EQ(text, "N/A");
    s->GetPointRealStat("a", lcRealMin, text);
    EXPECT_EQ(text, "N/A");
    s->GetPointRealStat("missing", lcRealAvg, text);
    EXPECT_EQ(text, "N/A");
    // A sub-series of the point answers for it.
    auto sub = CountedSeries(aggAverage);
    // Sub-series belong to points by index, so the first one stands for "a" and its 17.5 replaces
    // the 3 from above.
    s->SubSeries.Add(sub.get());
    EXPECT_DOUBLE_EQ(s->GetPointRealStat("a", lcRealAvg, text), 17.5);
}

TEST(RealStats, AvailableRealStatsOfAnInfo) {
    TSba_SeriesInfo info;
    info.AddSeries(test::MakeSeries("none", {1}).release());
    TValueTypeSet set;
    info.GetAvailableRealStats(set);
    EXPECT_TRUE(set.Empty());
    auto mins = test::MakeSeries("mins", {1});
    mins->SetHasYMin(true);
    info.AddSeries(mins.release());
    info.GetAvailableRealStats(set);
    EXPECT_EQ(set, TValueTypeSet({vtMin}));
    info.AddSeries(CountedSeries(aggAverage).release());
    info.GetAvailableRealStats(set);
    // The set is the union over the series: the minimum comes from "mins", the other three from
    // the counted series.
    EXPECT_EQ(set, TValueTypeSet({vtMin, vtAvg, vtCount, vtSum}));
}

}  // namespace
}  // namespace sba
