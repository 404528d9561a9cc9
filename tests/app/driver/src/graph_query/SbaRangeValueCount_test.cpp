/*
 * Checks a histogram whose buckets widen with the distance from zero. A value's absolute index is
 * trunc(ln(|value| + Offset) * Scale), negated for negative values, and its bucket is that index
 * less Base. Add puts a weight into the bucket; a value outside the array goes to an edge bucket,
 * or, when Growable is set, makes the array longer and reports the added bytes through OnGrow.
 * Growth at the front lowers Base, so bucket numbers taken earlier no longer hold, while absolute
 * indexes do.
 */
#include "SbaRangeValueCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SysUtils.h"

namespace sba {
namespace {

// The callers' settings: Low 0, High 100000, MaxSpan 100, Precision 0.0001, Offset 100.
TSba_RangeValueCount MakeDefault() { return TSba_RangeValueCount(0, 100000, 100, 0.0001, 100); }

TEST(RangeValueCount, DefaultSettingsGiveBaseAndLengthOfTheRules) {
    TSba_RangeValueCount h = MakeDefault();
    EXPECT_DOUBLE_EQ(h.High(), 100.0);  // High - Low was above MaxSpan
    EXPECT_DOUBLE_EQ(h.Scale(), 1.0 / std::log(1.0001));
    EXPECT_EQ(h.Base(), 46054);           // trunc(ln(100) * Scale)
    EXPECT_EQ(h.GetLength(), 52985 - 46054);  // index of 100 less Base
    EXPECT_EQ(h.GetMemorySize(), 4 * h.GetLength());
    EXPECT_FALSE(h.Growable);
    EXPECT_EQ(h.Total(), 0.0);
    // With nothing counted, the first filled bucket is the length, one past the last valid bucket.
    EXPECT_EQ(h.GetFirstFilledBucket(), h.GetLength());
}

TEST(RangeValueCount, HighIsAdjustedAtCreation) {
    struct Case { double low, high, maxSpan, expectedHigh; };
    // A High not above Low becomes Low + 1, so 5..3 ends at 6; a span above MaxSpan is cut to Low
    // + MaxSpan, so 10..1000 ends at 110.
    for (const Case& c : {Case{0, 0, 100, 1}, Case{5, 3, 100, 6}, Case{0, 50, 100, 50}, Case{10, 1000, 100, 110}}) {
        TSba_RangeValueCount h(c.low, c.high, c.maxSpan, 0.0001, 100);
        EXPECT_DOUBLE_EQ(h.High(), c.expectedHigh) << c.low << ".." << c.high;
        EXPECT_GE(h.GetLength(), 1);
    }
}

TEST(RangeValueCount, BadPrecisionOrOffsetIsRefused) {
    EXPECT_THROW(TSba_RangeValueCount(0, 100, 100, 0, 100), Exception);
    EXPECT_THROW(TSba_RangeValueCount(0, 100, 100, -0.1, 100), Exception);
    EXPECT_THROW(TSba_RangeValueCount(0, 100, 100, 0.0001, 0), Exception);
    // NaN compares false with everything, so a plain test for zero or less would not catch it.
    EXPECT_THROW(TSba_RangeValueCount(0, 100, 100, std::nan(""), 100), Exception);
}

TEST(RangeValueCount, AbsoluteIndexIsSymmetricAroundZero) {
    TSba_RangeValueCount h = MakeDefault();
    EXPECT_EQ(h.AbsoluteIndex(0), h.Base());
    // 3 gives 46349 and -3 gives -46349; zero takes the positive side, which is Base.
    EXPECT_EQ(h.AbsoluteIndex(3), -h.AbsoluteIndex(-3));
    EXPECT_EQ(h.AbsoluteIndex(3), static_cast<int>(std::trunc(std::log(103.0) * h.Scale())));
}

TEST(RangeValueCount, AddCountsIntoTheValuesBucket) {
    TSba_RangeValueCount h = MakeDefault();
    h.Add(0);
    h.Add(50, 2.5f);
    h.Add(50, 0.5f);
    EXPECT_EQ(h.GetBucketCount(0), 1.0f);
    const int b = h.AbsoluteIndex(50) - h.Base();
    EXPECT_EQ(h.GetBucketCount(b), 3.0f);
    EXPECT_DOUBLE_EQ(h.Total(), 4.0);
    EXPECT_EQ(h.GetFirstFilledBucket(), 0);
    // The bucket's value is the end nearest to zero, so it does not exceed the value added.
    EXPECT_LE(h.GetBucketValue(b), 50.0);
    // Near 50 a bucket is about (50 + 100) * 0.0001 = 0.015 wide, which the tolerance of 0.03
    // covers.
    EXPECT_NEAR(h.GetBucketValue(b), 50.0, 50.0 * 0.0002 + 0.02);
}

TEST(RangeValueCount, ValuesOutsideAFixedHistogramGoToTheEdges) {
    TSba_RangeValueCount h = MakeDefault();
    h.Add(1e9);
    h.Add(-3);
    EXPECT_EQ(h.GetBucketCount(h.GetLength() - 1), 1.0f);
    EXPECT_EQ(h.GetBucketCount(0), 1.0f);
    EXPECT_EQ(h.GetLength(), 6931);
}

TEST(RangeValueCount, GrowableHistogramGrowsAtTheFrontByTheIndexOfTheValue) {
    TSba_RangeValueCount h = MakeDefault();
    h.Growable = true;
    int grownBytes = 0;
    h.OnGrow = [&](TSba_RangeValueCount&, int bytes) { grownBytes += bytes; };
    h.Add(0, 1);
    h.Add(50, 2);
    const int oldLength = h.GetLength();
    const int oldBase = h.Base();
    // This must be taken before the growth, because Base changes with it.
    const int fifty = h.AbsoluteIndex(50) - h.Base();

    h.Add(-3);
    // Bucket index of -3: -trunc(ln(103) * Scale) - Base = -92403; the array grows by that much.
    const int n = 92403;
    EXPECT_EQ(h.GetLength(), oldLength + n);
    EXPECT_EQ(h.Base(), oldBase - n);
    EXPECT_EQ(grownBytes, 4 * n);
    EXPECT_EQ(h.GetBucketCount(0), 1.0f);      // -3 is now the first bucket
    EXPECT_EQ(h.GetBucketCount(n), 1.0f);      // 0 moved up by n
    EXPECT_EQ(h.GetBucketCount(n + fifty), 2.0f);
    EXPECT_LT(h.GetBucketValue(0), 0.0);
    EXPECT_NEAR(h.GetBucketValue(0), -3.0, 0.02);
    EXPECT_DOUBLE_EQ(h.Total(), 4.0);
}

TEST(RangeValueCount, GrowthAtTheEndAddsAtLeast5000Buckets) {
    TSba_RangeValueCount h = MakeDefault();
    h.Growable = true;
    int grownBytes = 0;
    h.OnGrow = [&](TSba_RangeValueCount&, int bytes) { grownBytes += bytes; };
    const int oldLength = h.GetLength();
    // 100.5 falls in bucket 6956, only 26 past the end at 6931, so the minimum step of 5000
    // decides the new length.
    h.Add(100.5);  // just beyond the array
    EXPECT_EQ(h.GetLength(), oldLength + 5000);
    EXPECT_EQ(grownBytes, 20000);
    EXPECT_EQ(h.GetBucketCount(h.AbsoluteIndex(100.5) - h.Base()), 1.0f);

    h.Add(1e9);
    // The bucket of 1e9 is 161189, more than 5000 past the end, so the array grows just far enough
    // to hold it.
    EXPECT_EQ(h.GetLength(), 161189 + 1);
    EXPECT_EQ(h.GetBucketCount(h.GetLength() - 1), 1.0f);
}

TEST(RangeValueCount, TotalKeepsDoublePrecision) {
    TSba_RangeValueCount h = MakeDefault();
    for (int i = 0; i < 20000000; ++i) h.Add(10);
    h.Add(10);
    // A Single total stops growing at 16777216.
    EXPECT_DOUBLE_EQ(h.Total(), 20000001.0);
}

TEST(RangeValueCount, ValuesThatAreNotFiniteAreNotCounted) {
    TSba_RangeValueCount h = MakeDefault();
    // Growable is on so that a value without a finite index would show as a change of length as
    // well as of Total.
    h.Growable = true;
    h.Add(std::numeric_limits<double>::quiet_NaN());
    h.Add(std::numeric_limits<double>::infinity());
    h.Add(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(h.Total(), 0.0);
    EXPECT_EQ(h.GetLength(), 6931);
}

TEST(RangeValueCount, BucketValuesNearZeroAreClampedToZero) {
    // Precision 1 and Offset 3: Scale = 1 / ln 2, Base = trunc(log2(3)) = 1.
    TSba_RangeValueCount h(0, 10, 100, 1.0, 3.0);
    // Absolute index 1 covers |value| + 3 from 2 to 4, so its near end lies across zero at -1;
    // GetBucketValue returns 0 there instead of a value with the wrong sign.
    ASSERT_EQ(h.Base(), 1);
    EXPECT_EQ(h.GetBucketValue(0), 0.0);            // exp(ln 2) - 3 < 0
    EXPECT_NEAR(h.GetBucketValue(1), 1.0, 1e-12);   // exp(2 ln 2) - 3
    h.Growable = true;
    h.Add(-10);  // absolute index -trunc(log2(13)) = -3, bucket -4: grows by 5000 at the front
    ASSERT_EQ(h.Base(), 1 - 5000);
    EXPECT_EQ(h.GetBucketValue(-1 - h.Base()), 0.0);            // -(2 - 3) > 0
    // 10 + 3 = 13 lies between 8 and 16, so -10 is counted under index -3, whose end nearest to
    // zero is -5; with Base at -4999 that is bucket 4996.
    EXPECT_NEAR(h.GetBucketValue(-3 - h.Base()), -5.0, 1e-12);  // -(8 - 3)
    EXPECT_EQ(h.GetBucketCount(-3 - h.Base()), 1.0f);
}

}  // namespace
}  // namespace sba
