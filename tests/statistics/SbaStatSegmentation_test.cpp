/*
 * Checks how the engine cuts series into segments that are each fitted by a straight line. The
 * tests climb from the parts to the whole: means and line fits, the slope test that weights a
 * boundary, one split of a window, then repeated splitting with merging. InitBounds, PrepareSeries
 * and the split or segmentation must run in this order, since each uses the bounds or norms of the
 * step before. Where no fixed numbers are known, a direct search or a direct fit of the same
 * points gives the expected result.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "SbaStatEngine.h"
#include "StatDistributions.h"
#include "StatFixtures.h"

namespace sba {
namespace {

using test::Index;
using test::ListOf;
using test::MakeSeries;

// Everything SplitWindow needs for a list: prepared bounds and a window [open, spare, close].
struct TSplit {
    // The bounds are only the source of the window's records. Run changes the copies in the window
    // and leaves the bounds as prepared.
    TSba_SegsSomeInfo bounds;
    TSba_StdInfos norms;
    std::array<TSba_OneSegInfo, 3> window;

    TSplit(TSba_StatEngine& engine, const TSba_ValuesDataList& list) {
        engine.InitBounds(list, bounds, 2);
        engine.PrepareSeries(list, bounds, norms);
        // InitBounds puts the closing record at index 1 and leaves 2 spare. SplitWindow needs the
        // spare record in the middle, where it writes the new boundary, so the last two change
        // places.
        window = {bounds[0], bounds[2], bounds[1]};
    }
    // Returns the number of segments in the window afterwards: 2 after a split, 1 when there is no
    // room for one, 0 when the list has no points. The list must be the one given to the
    // constructor, because the norms belong to its series.
    int32_t Run(const TSba_StatEngine& engine, const TSba_ValuesDataList& list) {
        return engine.SplitWindow(list, TSba_SegWindow(window.data(), 3), norms);
    }
};

// With no least duration, only the least number of points limits where a split may fall, so the
// tests can name the first and last candidate exactly.
TSba_StatEngine SplitEngine() {
    TSba_StatEngine engine;
    engine.MinSegDuration = 0;
    engine.MinSegPoints = 15;
    return engine;
}

// The residual sum of squares of a least-squares line over points [from, to), fitted directly.
double DirectRss(const TSba_ValuesData& s, int from, int to) {
    // The range must hold at least one point, since the means divide by n. The sums are taken
    // around the means, a different way from the raw sums that FitLine works on, which makes this
    // an independent check.
    const int n = to - from;
    double mt = 0, my = 0;
    for (int i = from; i < to; ++i) mt += s.XValues()[i], my += s.YValues()[i];
    mt /= n;
    my /= n;
    double stt = 0, sty = 0;
    for (int i = from; i < to; ++i) {
        stt += (s.XValues()[i] - mt) * (s.XValues()[i] - mt);
        sty += (s.XValues()[i] - mt) * (s.YValues()[i] - my);
    }
    // When all points lie at one time there is no slope to fit; with 0 the residuals are measured
    // from the mean.
    const double slope = stt > 0 ? sty / stt : 0;
    double rss = 0;
    for (int i = from; i < to; ++i) {
        const double r = s.YValues()[i] - (my + slope * (s.XValues()[i] - mt));
        rss += r * r;
    }
    return rss;
}

TEST(StatEngineTest, ParametersAndBasics) {
    TSba_StatEngine engine;
    EXPECT_EQ(engine.MinCorrPoints, 2.0);
    EXPECT_EQ(engine.MinSegPoints, 15);
    EXPECT_EQ(engine.ImproveRatio, 0.98);
    EXPECT_EQ(engine.MergeRatio, 0.1);
    EXPECT_EQ(engine.MinSegFraction, 0.05);
    EXPECT_EQ(engine.MinSegDuration, 0);
    EXPECT_EQ(engine.TimeTolerance, 0.001);
    EXPECT_EQ(engine.PruneFraction, 0.2);

    // The sum is 40, so the mean is 5; the squared deviations add up to 32, and 32 / 8 = 4 gives a
    // deviation of 2. The divisor is the count, not the count less one.
    const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
    TSba_StdInfo info = TSba_StatEngine::MeanStd(values, 0, 8);
    EXPECT_DOUBLE_EQ(info.Mean, 5);
    EXPECT_DOUBLE_EQ(info.Std, 2);
    // The range is half open: positions 1 to 3 hold 4, 4, 4. A constant or empty range reports a
    // deviation of 1, so that dividing by it changes nothing.
    info = TSba_StatEngine::MeanStd(values, 1, 4);  // constant
    EXPECT_EQ(info.Mean, 4);
    EXPECT_EQ(info.Std, 1.0);
    info = TSba_StatEngine::MeanStd(values, 3, 3);  // none
    EXPECT_EQ(info.Mean, 0);
    EXPECT_EQ(info.Std, 1.0);
}

TEST(StatEngineTest, FitLineCases) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        double slope, intercept, rsquared, rss;
        int32_t dof;
    };
    // The degrees of freedom are the count less 2, but not below 0. For the three points at time 2
    // the mean is 3, so the residuals are 4 + 4 + 0 = 8 and the line explains nothing (RSquared
    // 0), whereas constant values count as fully explained.
    const Case cases[] = {
        {"none", {}, 0, 0, 1, 0, 0},
        {"constant", {{0, 3}, {1, 3}, {2, 3}}, 0, 3, 1, 0, 1},
        {"one time, rising", {{2, 1}, {2, 5}, {2, 3}}, 0, 0, 0, 8, 1},
        {"exact line", {{0, 1}, {1, 3}, {2, 5}, {3, 7}}, 2, 1, 1, 0, 2},
        {"one point", {{4, 2}}, 0, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TSba_RawSums s;
        for (auto [t, y] : c.points) {
            s.St += t;
            s.Stt += t * t;
            s.Sy += y;
            s.Syy += y * y;
            s.Sty += t * y;
        }
        const TSba_LinRegInfo line = TSba_StatEngine::FitLine(static_cast<int32_t>(c.points.size()), s);
        EXPECT_NEAR(line.ResidualSS, c.rss, 1e-12) << c.what;
        EXPECT_NEAR(line.RSquared, c.rsquared, 1e-12) << c.what;
        EXPECT_EQ(line.Dof, c.dof) << c.what;
        // The slope depends on the centred cross products here, so it is checked against Sty, and
        // the intercept is not compared.
        if (std::string(c.what) == "one time, rising") {
            // Points at one time: an infinite slope, with the sign of the cross products (0 here).
            EXPECT_EQ(std::fabs(line.Slope), line.Sty != 0 ? 1e50 : 0) << c.what;
            continue;
        }
        EXPECT_NEAR(line.Slope, c.slope, 1e-12) << c.what;
        EXPECT_NEAR(line.Intercept, c.intercept, 1e-12) << c.what;
    }
    // The order is St, Stt, Sy, Syy, Sty. Centred, Stt is 18 - 6 * 6 / 2 = 0, which marks the
    // points as lying at one time.
    TSba_RawSums vertical{6, 18, 4, 10, 12};  // (3, 1) and (3, 3): Sty = 12 - 12 = 0
    EXPECT_EQ(TSba_StatEngine::FitLine(2, vertical).Slope, 0);
    TSba_RawSums steep{6, 18, 4, 10, 12.5};  // a rounding residue of the cross products
    EXPECT_EQ(TSba_StatEngine::FitLine(2, steep).Slope, 1e50);
    EXPECT_EQ(TSba_StatEngine::FitLine(2, steep).Intercept, -1e50);
}

TEST(StatEngineTest, SlopeTest) {
    TSba_StatEngine engine;
    // Each line has 20 degrees of freedom, which add up to the 40 of the distribution used below.
    TSba_LinRegInfo rise{0, 1, 1, 0, 20, 100, 100, 100};
    TSba_LinRegInfo fall{0, -1, 1, 0, 20, 100, 100, -100};
    // Two exact lines: t = 5 in either order.
    EXPECT_DOUBLE_EQ(engine.SlopeTestProbability(rise, fall), StudentTCdf(40, 5.0));
    EXPECT_DOUBLE_EQ(engine.SlopeTestProbability(fall, rise), StudentTCdf(40, 5.0));
    // Equal slopes give t = 0, the middle of the distribution.
    EXPECT_EQ(engine.SlopeTestProbability(rise, rise), 0.5);
    // Noisy lines: a falling slope is near 1, a rising one near 0.
    TSba_LinRegInfo noisyRise = rise, noisyFall = fall;
    // With residuals above 0 the size of t comes from the data, no longer from the fixed 5 of two
    // exact lines.
    noisyRise.ResidualSS = noisyFall.ResidualSS = 4;
    EXPECT_GT(engine.SlopeTestProbability(noisyRise, noisyFall), 0.999);
    EXPECT_LT(engine.SlopeTestProbability(noisyFall, noisyRise), 0.001);
    // A side whose points all lie at one time: t = 0.
    TSba_LinRegInfo vertical = noisyFall;
    vertical.Stt = 0;
    EXPECT_EQ(engine.SlopeTestProbability(noisyRise, vertical), 0.5);

    // The test counts only for sides with more degrees of freedom than MinSegPoints.
    EXPECT_DOUBLE_EQ(engine.WeightBySlopeTest(noisyRise, noisyFall, 0.8, 30, 60),
                     0.8 * engine.SlopeTestProbability(noisyRise, noisyFall) * 0.5);
    // The lines above have 20 degrees of freedom, more than the default MinSegPoints of 15, so 0.8
    // was multiplied by the probability and by 30 / 60. Exactly 15 is not more, so the 0.8 comes
    // back unchanged.
    TSba_LinRegInfo shortSide = noisyFall;
    shortSide.Dof = 15;
    EXPECT_EQ(engine.WeightBySlopeTest(noisyRise, shortSide, 0.8, 30, 60), 0.8);
}

TEST(StatEngineTest, SplitWindowOfRiseAndFall) {
    // The half in 199.5 makes the best split unique. Point 100 is 99.5 where the rising line would
    // give 100, and point 99 is 99 where the falling line would give 100.5, so neither fits the
    // other side.
    auto s = MakeSeries(200, Index, [](int i) { return i < 100 ? i : 199.5 - i; });
    auto list = ListOf({s.get()});
    TSba_StatEngine engine = SplitEngine();
    TSplit split(engine, list);
    EXPECT_EQ(split.Run(engine, list), 2);
    // A boundary stores the index of the first point on its right and the time of the last point
    // on its left, hence 100 and 99.
    EXPECT_EQ(split.window[1].Indexes[0], 100);
    EXPECT_EQ(split.window[1].Time, 99);
    EXPECT_LE(split.window[0].Fits[0].ResidualSS, 1e-9);
    EXPECT_LE(split.window[1].Fits[0].ResidualSS, 1e-9);
    // The lines come back in raw units.
    EXPECT_NEAR(split.window[0].Fits[0].Slope, 1, 1e-9);
    EXPECT_NEAR(split.window[1].Fits[0].Slope, -1, 1e-9);
    EXPECT_NEAR(split.window[1].Fits[0].Intercept, 199.5, 1e-7);
    EXPECT_GT(split.window[1].Weight, 0.99);  // exact lines, falling slope: t = 5
    // The closing record is never changed.
    EXPECT_EQ(split.window[2].Indexes[0], 200);
    EXPECT_EQ(split.window[2].Error, -1);
}

// On one exact line every split leaves an error of about 0, so no later candidate is better and
// the first allowed one stays: index 15, the least number of points on the left. Slope 0 covers
// the constant series too.
TEST(StatEngineTest, SplitWindowOfOneLineTakesTheFirstCandidate) {
    for (double slope : {3.0, 0.0, -0.5}) {
        auto s = MakeSeries(100, Index, [&](int i) { return slope * i - 7.0; });
        auto list = ListOf({s.get()});
        TSba_StatEngine engine = SplitEngine();
        TSplit split(engine, list);
        EXPECT_EQ(split.Run(engine, list), 2) << slope;
        EXPECT_EQ(split.window[1].Indexes[0], 15) << slope;
        EXPECT_NEAR(split.window[0].Error + split.window[1].Error, 0, 1e-9) << slope;
    }
}

TEST(StatEngineTest, SplitWindowWithoutRoom) {
    TSba_StatEngine engine = SplitEngine();
    // The zigzag leaves large residuals, yet 25 points cannot give 15 to both sides, so no split
    // is made however poor the line is.
    auto s = MakeSeries(25, Index, [](int i) { return i % 2 ? i : -i; });
    auto list = ListOf({s.get()});
    TSplit split(engine, list);
    EXPECT_EQ(split.Run(engine, list), 1);
    // Without a split the spare record becomes the end of the only segment: it takes the closing
    // index 25 and no weight.
    EXPECT_EQ(split.window[1].Weight, 0);
    EXPECT_EQ(split.window[1].Indexes[0], 25);

    TSba_ValuesDataList empty;
    TSplit none(engine, empty);
    // An empty list returns 0, not 1: with no points there is not even one segment.
    EXPECT_EQ(none.Run(engine, empty), 0);

    // A series with no points in a list of one takes part in nothing either.
    TSba_ValuesData nothing;
    auto withEmpty = ListOf({&nothing});
    TSplit blank(engine, withEmpty);
    EXPECT_EQ(blank.Run(engine, withEmpty), 0);
}

TEST(StatEngineTest, SplitWindowMatchesBruteForce) {
    for (unsigned seed : {1u, 7u, 42u, 1234u, 99999u}) {
        test::TNoise noise(seed);
        const int n = 120;
        const int knee = 30 + static_cast<int>((noise(1) + 1) * 30);
        std::vector<double> y(n);
        // Both branches give 0.8 * knee at the knee, so the curve bends there without a jump and
        // only the noise disturbs it.
        for (int i = 0; i < n; ++i) y[i] = (i < knee ? 0.8 * i : 0.8 * knee - 1.3 * (i - knee)) + noise(3);
        auto s = MakeSeries(n, Index, [&](int i) { return y[static_cast<size_t>(i)]; });
        auto list = ListOf({s.get()});
        TSba_StatEngine engine = SplitEngine();
        TSplit split(engine, list);
        ASSERT_EQ(split.Run(engine, list), 2) << seed;
        int best = -1;
        double bestRss = 0;
        // Runs over the same candidates as the engine: with n = 120, k goes from 15 to 105, which
        // leaves at least 15 points on either side. The strict comparison keeps the first of equal
        // sums.
        for (int k = 15; k <= n - 15; ++k) {
            const double rss = DirectRss(*s, 0, k) + DirectRss(*s, k, n);
            if (best < 0 || rss < bestRss) best = k, bestRss = rss;
        }
        EXPECT_EQ(split.window[1].Indexes[0], best) << seed;
        // Times equal positions here, so the last point on the left has time best - 1.
        EXPECT_EQ(split.window[1].Time, best - 1) << seed;
    }
}

TEST(StatEngineTest, SplitWindowOfTwoSeries) {
    for (unsigned seed : {3u, 17u, 2024u}) {
        test::TNoise noise(seed);
        const int n = 90;
        std::vector<double> a(n), b(n);
        for (int i = 0; i < n; ++i) {
            // The two series bend at different places, 40 and 55, so the one common boundary has
            // to be a compromise between them.
            a[i] = (i < 40 ? 2.0 * i : 80 - 0.5 * (i - 40)) + noise(4);
            b[i] = (i < 55 ? 100 - i : 45 + 3.0 * (i - 55)) + noise(10);
        }
        auto sa = MakeSeries(n, Index, [&](int i) { return a[static_cast<size_t>(i)]; });
        auto sb = MakeSeries(n, Index, [&](int i) { return b[static_cast<size_t>(i)]; });
        auto list = ListOf({sa.get(), sb.get()});
        TSba_StatEngine engine = SplitEngine();
        TSplit split(engine, list);
        ASSERT_EQ(split.Run(engine, list), 2) << seed;
        // Both series have points at the same times, so one boundary time gives the same index in
        // each.
        EXPECT_EQ(split.window[1].Indexes[0], split.window[1].Indexes[1]) << seed;
        // Sides of equal counts in both series: the sum of the normalised residuals decides.
        int best = -1;
        double bestSum = 0;
        // The least count applies to the points of all series together: 8 in each gives 16, while
        // 7 would give only 14.
        for (int k = 8; k <= n - 8; ++k) {  // 15 points over both series on either side
            // Each residual sum is divided by the squared deviation of its own series; otherwise
            // the series with the larger values would decide the split alone.
            const double sum = (DirectRss(*sa, 0, k) + DirectRss(*sa, k, n)) / std::pow(split.norms[0].Std, 2) +
                               (DirectRss(*sb, 0, k) + DirectRss(*sb, k, n)) / std::pow(split.norms[1].Std, 2);
            if (best < 0 || sum < bestSum) best = k, bestSum = sum;
        }
        EXPECT_EQ(split.window[1].Indexes[0], best) << seed;
    }

    // Series at other times: a point whose time equals the candidate falls on the left side.
    auto whole = MakeSeries(60, Index, [](int i) { return i < 30 ? i : 60.0 - i; });
    // The same shape sampled twice as densely: 120 points at 0, 0.5, 1 and so on up to 59.5.
    auto halves = MakeSeries(120, [](int i) { return i / 2.0; }, [](int i) { return i < 60 ? i / 2.0 : 60 - i / 2.0; });
    auto list = ListOf({whole.get(), halves.get()});
    TSba_StatEngine engine = SplitEngine();
    TSplit split(engine, list);
    ASSERT_EQ(split.Run(engine, list), 2);
    // One boundary time gives each series its own index. For t = 30 the first would be cut at 31
    // and the denser one at 61, because both hold a point at exactly 30 that belongs to the left.
    const double t = split.window[1].Time;
    for (int i = 0; i < 2; ++i) {
        const TSba_ValuesData& s = *list.GetItem(i);
        const int idx = split.window[1].Indexes[static_cast<size_t>(i)];
        ASSERT_GT(idx, 0);
        ASSERT_LT(idx, s.Count());
        EXPECT_LE(s.XValues()[idx - 1], t);
        EXPECT_GT(s.XValues()[idx], t);
    }
    // The first series has whole-numbered times, so floor(t) + 1 of its points are on the left,
    // also when t is a half: 29.5 gives the 30 points from 0 to 29.
    EXPECT_EQ(split.window[1].Indexes[0], static_cast<int32_t>(t) + 1);
}

// A list of one series takes its own walk; two copies of the series take the walk over several
// series and must choose the same split, with exactly twice the errors and the same lines.
TEST(StatEngineTest, SplitWindowOfOneSeriesEqualsTwoCopies) {
    struct TCase {
        const char* name;
        std::function<double(int)> t;
    };
    // In the second case i / 2 is an integer division, so points 0 and 1 share time 0, points 2
    // and 3 share time 1, and so on. The third puts point 99 at a million, far from the other
    // times.
    const TCase cases[] = {
        {"one point per time", Index},
        {"pairs of points at one time", [](int i) { return i / 2; }},
        {"a last point far off in time", [](int i) { return i < 99 ? i : 1e6; }},
    };
    for (const TCase& c : cases)
        for (unsigned seed : {5u, 77u, 31337u}) {
            test::TNoise noise(seed);
            auto s = MakeSeries(100, c.t, [&](int i) { return (i < 60 ? 0.5 * i : 30 - 2.0 * (i - 60)) + noise(4); });
            auto one = ListOf({s.get()});
            auto two = ListOf({s.get(), s.get()});
            TSba_StatEngine engine = SplitEngine();
            // Each list needs its own bounds and norms, because these hold one entry for each
            // series.
            TSplit single(engine, one), copies(engine, two);
            ASSERT_EQ(single.Run(engine, one), 2) << c.name << " " << seed;
            ASSERT_EQ(copies.Run(engine, two), 2) << c.name << " " << seed;
            EXPECT_EQ(single.window[1].Indexes[0], copies.window[1].Indexes[0]) << c.name << " " << seed;
            EXPECT_EQ(single.window[1].Time, copies.window[1].Time) << c.name << " " << seed;
            // Exact equality is meant: adding a number to itself only doubles it, which binary
            // floating point does without rounding. Any difference would show that the two walks
            // compute differently.
            EXPECT_EQ(2 * single.window[0].Error, copies.window[0].Error) << c.name << " " << seed;
            EXPECT_EQ(2 * single.window[1].Error, copies.window[1].Error) << c.name << " " << seed;
            for (int side = 0; side < 2; ++side) {
                const TSba_LinRegInfo& a = single.window[static_cast<size_t>(side)].Fits[0];
                // Takes the fit of the second copy, so that a later series of the list is covered
                // as well.
                const TSba_LinRegInfo& b = copies.window[static_cast<size_t>(side)].Fits[1];
                EXPECT_EQ(a.Slope, b.Slope) << c.name << " " << seed;
                EXPECT_EQ(a.Intercept, b.Intercept) << c.name << " " << seed;
                EXPECT_EQ(a.Dof, b.Dof) << c.name << " " << seed;
            }
        }
}

// Segments a series with 6 segments at the engine's parameters.
struct TSegmented {
    TSba_SegsSomeInfo bounds;
    TSba_StdInfos norms;
    // Goes in as the one segment that exists before any split and comes out as the number left
    // after merging.
    int32_t segCount = 1;
    // The error of a single line over the whole series, against which the tests measure the gain
    // of each boundary.
    double e1 = 0;

    TSegmented(TSba_StatEngine& engine, const TSba_ValuesDataList& list) {
        engine.InitBounds(list, bounds, 6);
        engine.PrepareSeries(list, bounds, norms);
        engine.SegmentAndMerge(list, bounds, 6, norms, segCount);
        // After merging, the closing record stands at index segCount, not at 6. The fit runs on
        // copies, so that writing the line of the whole series does not overwrite the first
        // segment in bounds.
        std::array<TSba_OneSegInfo, 2> whole{bounds[0], bounds[static_cast<size_t>(segCount)]};
        engine.FitSegment(list, TSba_SegWindow(whole.data(), 2), norms);
        e1 = whole[0].Error;
    }
};

TEST(StatEngineTest, SegmentationOfZig300) {
    auto s = test::Zig300();
    auto list = ListOf({s.get()});
    TSba_StatEngine engine;
    TSegmented seg(engine, list);
    ASSERT_EQ(seg.segCount, 3);
    const auto& b = seg.bounds;
    // The three segments hold 101, 99 and 100 points, which gives the degrees of freedom 99, 97
    // and 98 checked below.
    EXPECT_EQ(b[1].Indexes[0], 101);
    EXPECT_EQ(b[1].Time, 100);
    EXPECT_EQ(b[2].Indexes[0], 200);
    EXPECT_EQ(b[2].Time, 199);
    EXPECT_EQ(b[3].Indexes[0], 300);
    EXPECT_EQ(b[3].Time, 299);
    // The weight tells the direction of the bend: near 1 where the slope falls, near 0 where it
    // rises. A tiny weight is therefore no sign of a weak boundary.
    EXPECT_GE(b[1].Weight, 0.999999);
    EXPECT_LE(b[2].Weight, 1e-100);
    EXPECT_NEAR(seg.e1, 296.29212015625, 1e-8);
    EXPECT_EQ(b[0].Fits[0].Dof, 99);
    EXPECT_EQ(b[1].Fits[0].Dof, 97);
    EXPECT_EQ(b[2].Fits[0].Dof, 98);
    EXPECT_NEAR(b[1].Fits[0].Slope, -1.00024489795918, 1e-8);
    EXPECT_NEAR(b[1].Fits[0].Intercept, 200.036734693878, 1e-7);
    EXPECT_NEAR(b[1].Error, 0.02404881767, 1e-9);
    EXPECT_NEAR(b[2].Error, 0.02384918471, 1e-9);
    // MinSegDuration follows the span.
    EXPECT_NEAR(engine.MinSegDuration, 299 * 0.05, 1e-12);
}

// A single line already fits these series, yet more than one segment must remain. Each one has to
// fit its points exactly, so the number of segments is left open beyond that.
TEST(StatEngineTest, ExactLinesAreSplitAndNeverMerged) {
    for (auto y : {std::function<double(int)>([](int) { return 10.0; }),
                   std::function<double(int)>([](int i) { return 0.5 * i - 3; })}) {
        auto s = MakeSeries(300, Index, y);
        auto list = ListOf({s.get()});
        TSba_StatEngine engine;
        TSegmented seg(engine, list);
        EXPECT_NEAR(seg.e1, 0, 1e-9);
        EXPECT_GT(seg.segCount, 1);
        for (int k = 0; k < seg.segCount; ++k) EXPECT_NEAR(seg.bounds[static_cast<size_t>(k)].Fits[0].ResidualSS, 0, 1e-6);
    }
}

TEST(StatEngineTest, SegmentationInvariants) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        test::TNoise noise(seed);
        const int n = 150 + static_cast<int>((noise(1) + 1) * 200);
        const int pieces = 1 + static_cast<int>((noise(1) + 1) * 3);
        std::vector<double> knots, slopes;
        for (int p = 0; p < pieces; ++p) {
            // The knots are spread evenly and then shifted by noise, so two may come close
            // together or change order.
            knots.push_back(n * (p + 1.0) / (pieces + 1) + noise(10));
            slopes.push_back(noise(3));
        }
        std::vector<double> y(static_cast<size_t>(n));
        double level = 0, slope = noise(2);
        size_t next = 0;
        for (int i = 0; i < n; ++i) {
            // The comma makes both assignments part of the if: a knot changes the slope and also
            // makes the level jump. At most one knot is used for each point; one that is already
            // passed takes effect at the next.
            if (next < knots.size() && i >= knots[next]) slope = slopes[next++], level += noise(20);
            level += slope;
            y[static_cast<size_t>(i)] = level + noise(5);
        }
        // Times need not be the positions.
        auto s = MakeSeries(n, [](int i) { return 0.25 * i + 1000; }, [&](int i) { return y[static_cast<size_t>(i)]; });
        auto list = ListOf({s.get()});
        TSba_StatEngine engine;
        TSegmented seg(engine, list);
        ASSERT_GE(seg.segCount, 1) << seed;
        ASSERT_LE(seg.segCount, 6) << seed;
        for (int k = 0; k < seg.segCount; ++k)
            EXPECT_LT(seg.bounds[static_cast<size_t>(k)].Time, seg.bounds[static_cast<size_t>(k) + 1].Time) << seed;
        // Whatever was split and merged, the segments still cover the whole series, from index 0
        // to n.
        EXPECT_EQ(seg.bounds[static_cast<size_t>(seg.segCount)].Indexes[0], n) << seed;
        EXPECT_EQ(seg.bounds[0].Indexes[0], 0) << seed;
        // An ASSERT, because the checks below divide by it.
        ASSERT_GT(seg.e1, 0);
        for (int k = 1; k < seg.segCount; ++k) {
            const size_t kk = static_cast<size_t>(k);
            // Joins the segments on both sides of a boundary by leaving its record out, and fits
            // one line over them. The joint error, less the error of the right-hand segment, must
            // exceed a tenth of e1, the default MergeRatio; a boundary that brings less should
            // have been merged away.
            std::array<TSba_OneSegInfo, 2> merged{seg.bounds[kk - 1], seg.bounds[kk + 1]};
            engine.FitSegment(list, TSba_SegWindow(merged.data(), 2), seg.norms);
            EXPECT_GT((merged[0].Error - seg.bounds[kk].Error) / seg.e1, 0.1) << seed << " boundary " << k;
            // Every record holds the line of its own segment.
            const int from = seg.bounds[kk].Indexes[0], to = seg.bounds[kk + 1].Indexes[0];
            // The tolerance grows with the residual sum but never falls below 1e-6, so that a sum
            // near 0 does not demand exact equality.
            EXPECT_NEAR(seg.bounds[kk].Fits[0].ResidualSS, DirectRss(*s, from, to),
                        1e-6 * (1 + DirectRss(*s, from, to))) << seed;
        }
    }
}

TEST(StatEngineTest, SmallSegmentCounts) {
    auto s = test::Zig300();
    auto list = ListOf({s.get()});
    // 0 is included to show that at least one segment comes back, the whole series, even when none
    // is allowed.
    for (int32_t maxSegments : {0, 1, 2, 3, 4, 5}) {
        TSba_StatEngine engine;
        TSba_SegsSomeInfo bounds;
        TSba_StdInfos norms;
        engine.InitBounds(list, bounds, maxSegments);
        engine.PrepareSeries(list, bounds, norms);
        int32_t segCount = 1;
        engine.SegmentAndMerge(list, bounds, maxSegments, norms, segCount);
        EXPECT_GE(segCount, 1) << maxSegments;
        EXPECT_LE(segCount, std::max(maxSegments, 1)) << maxSegments;
        // The closing record has to move to index segCount when segments are merged; a stale
        // record there would end the last segment too early.
        EXPECT_EQ(bounds[static_cast<size_t>(segCount)].Indexes[0], 300) << maxSegments;
        // The series has three straight parts. A higher limit must not leave additional segments,
        // and below 3 the limit itself decides.
        if (maxSegments >= 3) {
            EXPECT_EQ(segCount, 3) << maxSegments;
        }
    }
}

}  // namespace
}  // namespace sba
