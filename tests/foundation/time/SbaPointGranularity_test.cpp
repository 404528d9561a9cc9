/*
 * Checks the summing of timed samples into intervals, first for a single point and then for a map
 * of points. A point takes samples of its own name, keeps a running sum, and moves it to the Last
 * fields when a sample falls past the interval's end. The map builds its points from a list, finds
 * them by name or index, and resets them together.
 */
#include "SbaPointGranularity.h"

#include <gtest/gtest.h>

namespace sba {
namespace {

TEST(TSba_PointGranularity, ClosesAnIntervalAtItsClosingSample) {
    TSba_PointGranularity p("mic_conn", 10);
    p.AddValue("mic_conn", 0, 1);
    EXPECT_FALSE(p.Closed);
    EXPECT_EQ(p.IntervalEnd, 10);
    p.AddValue("mic_conn", 5, 2);
    p.AddValue("mic_conn", 10, 4);  // the end is inclusive
    EXPECT_FALSE(p.Closed);
    EXPECT_EQ(p.CurSum, 7);
    // Time 12 lies past the end at 10, so 1 + 2 + 4 = 7 moves to LastSum and 8 opens a new
    // interval. That one starts at the sample itself, 12, and ends at 12 + 10 = 22.
    p.AddValue("mic_conn", 12, 8);
    EXPECT_TRUE(p.Closed);
    EXPECT_EQ(p.LastSum, 7);
    EXPECT_EQ(p.LastStart, 0);
    EXPECT_EQ(p.CurSum, 8);
    EXPECT_EQ(p.IntervalStart, 12);
    EXPECT_EQ(p.IntervalEnd, 22);
    // Closed lasts only until the next sample, so a caller must look at it after each AddValue.
    p.AddValue("mic_conn", 13, 1);
    EXPECT_FALSE(p.Closed);
    EXPECT_EQ(p.CurSum, 9);
}

TEST(TSba_PointGranularity, OtherNamesAndGranularityFloor) {
    TSba_PointGranularity p("HTTP_200", 0);
    EXPECT_EQ(p.Granularity, 1);
    // Names are matched by case, so this sample is ignored and the point stays untouched.
    p.AddValue("http_200", 0, 5);
    EXPECT_TRUE(p.First);
    EXPECT_EQ(p.CurSum, 0);
}

TEST(TSba_PointGranularityMap, ReverseOrderLookupAndReset) {
    // The map holds the points in reverse, so the last entry gets index 0. A granularity of -1 is
    // raised to 1.
    TSba_PointGranularityMap map({{"mic_conn", "Hits", 5}, {"mic_recv", "Throughput", -1}, {"HTTP_200", "", 10}});
    ASSERT_EQ(map.Count(), 3);
    EXPECT_EQ(map.Point(0)->Name, "HTTP_200");
    EXPECT_EQ(map.Point(2)->Name, "mic_conn");
    EXPECT_EQ(map.FindByName("mic_recv")->Granularity, 1);
    EXPECT_EQ(map.FindByName("MIC_RECV"), nullptr);

    map.FindByName("mic_conn")->AddValue("mic_conn", 3, 2.5);
    double sum = 0, start = 0;
    std::string name;
    bool positive = false;
    ASSERT_TRUE(map.GetPointData(2, sum, name, start, positive));
    EXPECT_EQ(sum, 2.5);
    EXPECT_EQ(name, "mic_conn");
    EXPECT_EQ(start, 3);
    EXPECT_TRUE(positive);
    // The call succeeds for a point without samples, but its sum of 0 is not positive.
    ASSERT_TRUE(map.GetPointData(0, sum, name, start, positive));
    EXPECT_FALSE(positive);

    // Preset to true to show that a failed lookup clears the flag.
    positive = true;
    EXPECT_FALSE(map.GetPointData(3, sum, name, start, positive));
    EXPECT_FALSE(positive);
    positive = true;
    EXPECT_FALSE(map.GetPointData(-1, sum, name, start, positive));
    EXPECT_FALSE(positive);

    map.ResetAll();
    const TSba_PointGranularity* p = map.FindByName("mic_conn");
    EXPECT_TRUE(p->First);
    EXPECT_EQ(p->CurSum, 0);
    EXPECT_EQ(p->IntervalStart, 0);
    EXPECT_FALSE(p->Closed);
}

}  // namespace
}  // namespace sba
