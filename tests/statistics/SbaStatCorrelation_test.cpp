/*
 * Checks the engine's correlation of series, from single pairs up to whole matrices. Series are
 * built from plain vectors of times and values, and Correlate sends two of them through
 * CorrelateAll and takes the one cell below the diagonal. Further tests feed sums directly to the
 * formula and compare the cells of a matrix with those of a single row. The expected numbers
 * follow Fisher's transformation: Z is atanh(R) times the root of the count less 3, and P is its
 * two-sided normal probability.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "SbaStatEngine.h"

namespace sba {
namespace {

// y must not be longer than t, because its values are written over the points that t created; if
// it is shorter, the remaining points keep 0.
std::unique_ptr<TSba_ValuesData> SeriesOf(const std::vector<double>& t, const std::vector<double>& y) {
    auto s = std::make_unique<TSba_ValuesData>();
    for (size_t i = 0; i < t.size(); ++i) s->AddValue(t[i], 0);
    // Values are set directly: AddValue would cut them to 8 decimals.
    for (size_t i = 0; i < y.size(); ++i) s->YValues()[i] = y[i];
    return s;
}

std::vector<double> Range(int n, double offset = 0) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(i + offset);
    return v;
}

// The list takes pointers to non-const series, hence the casts. Two series give a matrix of two by
// two, in which m[1][0] is the pair.
TSba_CorrInfo Correlate(const TSba_ValuesData& a, const TSba_ValuesData& b) {
    TSba_ValuesDataList list;
    list.Add(const_cast<TSba_ValuesData*>(&a));
    list.Add(const_cast<TSba_ValuesData*>(&b));
    TSba_CorrMat m;
    TSba_StatEngine().CorrelateAll(list, m);
    return m[1][0];
}

TEST(StatCorrelationTest, PairsOfSeries) {
    std::vector<double> sq, twice;
    for (int t = 0; t < 10; ++t) {
        sq.push_back(t * t);
        twice.push_back(2 * t + 1);
    }
    struct Case {
        const char* what;
        std::vector<double> ta, a, tb, b;
        int32_t count;
        double r, z, p;
        // Set for a case in which only the number of paired points matters; its r, z and p are
        // then ignored.
        bool countOnly = false;
    };
    // Points pair up when their times differ by no more than the tolerance of 0.001: a shift of
    // 0.0005 keeps all 4 pairs and 0.002 leaves none. A missing value drops its pair, so 5 points
    // count as 4. A series that is flat or nearly so keeps its count of 6 but gives R = 0 and P =
    // 1, the same answer as no pairs at all.
    const Case cases[] = {
        {"ranks", Range(10), {1, 3, 2, 5, 4, 6, 8, 7, 9, 10}, Range(10), {2, 1, 4, 3, 6, 5, 7, 9, 8, 10}, 10,
         0.854545454545, 3.3674213496, 0.000758746654},
        {"square", Range(10), sq, Range(10), Range(10), 10, 0.962690737141, 5.24233134195, 1.5856030e-7},
        {"missing", Range(5), {1, 2, kMissingValue, 4, 5}, Range(5), {5, 3, 9, 1, 0}, 4, -0.988064363511,
         -2.55769408736, 0.01053687398},
        {"two pairs", Range(2), {1, 2}, Range(2), {3, 1}, 2, -1, 0, 1},
        {"exact line", Range(10), Range(10), Range(10), twice, 10, 1, 1.0, 0},
        {"within tolerance", Range(4), {1, 3, 2, 5}, Range(4, 0.0005), {2, 7, 3, 9}, 4, 0, 0, 0, true},
        {"beyond tolerance", Range(4), {1, 3, 2, 5}, Range(4, 0.002), {2, 7, 3, 9}, 0, 0, 0, 1},
        {"flat", Range(6), {3, 3, 3, 3, 3, 3}, Range(6), {1, 5, 2, 8, 3, 9}, 6, 0, 0, 1},
        {"almost flat", Range(6), {3, 3.001, 3, 3.001, 3, 3.001}, Range(6), {1, 5, 2, 8, 3, 9}, 6, 0, 0, 1},
        {"no common times", {0, 1, 2}, {1, 2, 3}, {0.5, 1.5, 2.5}, {3, 1, 2}, 0, 0, 0, 1},
        {"empty", {}, {}, Range(3), {1, 2, 3}, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto a = SeriesOf(c.ta, c.a);
        auto b = SeriesOf(c.tb, c.b);
        const TSba_CorrInfo cell = Correlate(*a, *b);
        EXPECT_EQ(cell.Count, c.count) << c.what;
        if (c.countOnly) continue;
        EXPECT_NEAR(cell.R, c.r, 1e-10) << c.what;
        EXPECT_NEAR(cell.Z, c.z, 1e-8) << c.what;
        EXPECT_NEAR(cell.P, c.p, 1e-9) << c.what;
    }
}

TEST(StatCorrelationTest, FromSums) {
    TSba_StatEngine engine;
    double r, z, p;
    // 28 points with both means 0: R = -14 / sqrt(28 * 28) = -0.5, and Z = atanh(-0.5) * sqrt(25)
    // = -2.7465.
    engine.CorrelationFromSums(28, 0, 28, 0, 28, -14, r, z, p);
    EXPECT_DOUBLE_EQ(r, -0.5);
    EXPECT_NEAR(z, -2.74653072167, 1e-8);
    EXPECT_NEAR(p, 0.006022924486, 1e-9);
    engine.CorrelationFromSums(28, 0, 28, 0, 28, 14, r, z, p);
    EXPECT_NEAR(p, 0.006022924486, 1e-9);  // the same P for +0.5
    // Fewer points than the least count, and no points at all.
    engine.CorrelationFromSums(1, 1, 1, 1, 1, 1, r, z, p);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(p, 1);
    // Written to the field directly, because the setter would raise it to 1. Only so does a count
    // of 0 pass the least count and reach the formula itself.
    engine.MinCorrPoints = 0;
    engine.CorrelationFromSums(0, 0, 0, 0, 0, 0, r, z, p);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(p, 1);

    for (double v : {0.0, -3.0}) {
        engine.SetMinCorrPoints(v);
        EXPECT_EQ(engine.MinCorrPoints, 1.0) << v;
    }
    engine.SetMinCorrPoints(5);
    EXPECT_EQ(engine.MinCorrPoints, 5);
}

TEST(StatCorrelationTest, MatrixShape) {
    TSba_StatEngine engine;
    // Starts with one cell to show that an empty list clears what the matrix held before.
    TSba_CorrMat m{{TSba_CorrInfo{}}};
    TSba_ValuesDataList empty;
    engine.CorrelateAll(empty, m);
    EXPECT_TRUE(m.empty());

    std::vector<std::unique_ptr<TSba_ValuesData>> series;
    TSba_ValuesDataList list;
    // All series start at time 0 with step 1, so two of them share as many points as the shorter
    // one has: 7 and 12 give 7 pairs.
    const int counts[] = {7, 12, 9, 12};
    for (int i = 0; i < 4; ++i) {
        std::vector<double> y;
        for (int k = 0; k < counts[i]; ++k) y.push_back(std::sin(k * (i + 1) * 0.7) + k * 0.1 * i);
        series.push_back(SeriesOf(Range(counts[i]), y));
        list.Add(series.back().get());
    }
    TSba_CorrMat one;
    TSba_ValuesDataList single;
    single.Add(series[0].get());
    engine.CorrelateAll(single, one);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 1u);
    EXPECT_EQ(one[0][0].Count, 7);

    engine.CorrelateAll(list, m);
    ASSERT_EQ(m.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(m[i].size(), 4u);
        EXPECT_EQ(m[i][i].R, 1.0);
        EXPECT_EQ(m[i][i].Count, counts[i]);
        // The diagonal holds fixed values with the series' own count, not the outcome of the
        // formula, which has no finite Z for R = 1.
        EXPECT_EQ(m[i][i].Z, 1e50);
        EXPECT_EQ(m[i][i].P, 1.0);
        for (size_t j = 0; j < 4; ++j) {
            if (i == j) continue;
            // Compared byte by byte: the two cells of a pair must be identical, not merely close.
            EXPECT_EQ(std::memcmp(&m[i][j], &m[j][i], sizeof(TSba_CorrInfo)), 0) << i << "," << j;
            EXPECT_EQ(m[i][j].Count, std::min(counts[i], counts[j]));
        }
    }

    // A row computes the lower cells only, or every cell with the series against itself.
    TSba_CorrVec row;
    // For row 2, "lower only" fills cells 0 and 1 and leaves the others at count 0. The full row
    // computes cell 2 from the series against itself, so its R is only near 1, unlike the exact 1
    // on the matrix diagonal.
    engine.CorrelateRow(list, 2, true, row);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[1].R, m[2][1].R);
    EXPECT_EQ(row[2].Count, 0);
    EXPECT_EQ(row[3].Count, 0);
    engine.CorrelateRow(list, 2, false, row);
    EXPECT_EQ(row[3].R, m[2][3].R);
    EXPECT_NEAR(row[2].R, 1.0, 1e-12);
    EXPECT_EQ(row[2].Count, 9);
}

}  // namespace
}  // namespace sba
