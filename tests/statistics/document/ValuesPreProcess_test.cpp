/*
 * Checks the resampling of a series onto an even time grid. Each case builds a source from points,
 * resamples it into an empty destination and compares the points exactly. The grid starts at From
 * and stops before To, source points are merged into it, and the mode decides what a grid point
 * between them gets. A grid that cannot be walked yields the source points alone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ValuesPreProcess.h"

namespace sba {
namespace {

using TPoints = std::vector<std::pair<double, double>>;

TPoints PointsOf(const TSba_ValuesData& v) {
    TPoints p;
    for (int32_t i = 0; i < v.Count(); ++i) p.emplace_back(v.XValues()[i], v.YValues()[i]);
    return p;
}

std::unique_ptr<TSba_ValuesData> SourceOf(const TPoints& points) {
    auto v = std::make_unique<TSba_ValuesData>();
    for (auto [x, y] : points) v->AddValue(x, y);
    return v;
}

TEST(ValuesPreProcessTest, ResampleTable) {
    struct TCase {
        const char* what;
        TPoints source;
        // To is excluded: 0 to 16 in steps of 2 ends at 14.
        double from, to, step;
        // Mode 1 interpolates, so between (0, 4) and (8, 8) the value at 2 is 4 + 4 * 2 / 8 = 5.
        // Mode 2 holds the last value, and 3 stands for an unknown mode.
        uint8_t mode;
        TPoints expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Before the first source point the value is 0, and interpolation climbs from there: with a
    // first point (4, 8), time 2 gets 4. Past the last one its value is held. A source point
    // within rounding of a grid time replaces it and keeps its own time. Steps are refused when
    // adding them changes nothing, as 1 does at 1e17, where neighbouring doubles are 16 apart, or
    // when 2 / 1e-12 points would exceed a 32-bit count.
    const TCase cases[] = {
        {"hold", {{0, 4}, {8, 8}}, 0, 16, 2, 2, {{0, 4}, {2, 4}, {4, 4}, {6, 4}, {8, 8}, {10, 8}, {12, 8}, {14, 8}}},
        {"interpolate", {{0, 4}, {8, 8}}, 0, 16, 2, 1, {{0, 4}, {2, 5}, {4, 6}, {6, 7}, {8, 8}, {10, 8}, {12, 8}, {14, 8}}},
        {"late start, interpolate", {{4, 8}}, 0, 8, 2, 1, {{0, 0}, {2, 4}, {4, 8}, {6, 8}}},
        {"late start, hold", {{4, 8}}, 0, 8, 2, 2, {{0, 0}, {2, 0}, {4, 8}, {6, 8}}},
        {"near the grid", {{1, 5}, {3.00000000001, 6}, {7, 7}}, 1, 9, 2, 2, {{1, 5}, {3.00000000001, 6}, {5, 6}, {7, 7}}},
        {"empty source", {}, 0, 10, 2, 2, {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}},
        {"other mode writes 0", {{0, 4}, {4, 8}}, 0, 8, 2, 3, {{0, 4}, {2, 0}, {4, 8}, {6, 0}}},
        {"points past To", {{0, 1}, {2, 2}, {9, 3}}, 0, 4, 1, 2, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {9, 3}}},
        {"zero step", {{0, 4}, {8, 8}}, 0, 16, 0, 2, {{0, 4}, {8, 8}}},
        {"negative step", {{0, 4}, {8, 8}}, 0, 16, -1, 1, {{0, 4}, {8, 8}}},
        {"step not a number", {{0, 4}, {8, 8}}, 0, 16, nan, 2, {{0, 4}, {8, 8}}},
        // Grids that cannot be walked are refused: only the source points.
        {"step below the time's spacing", {{1, 4}}, 1, 2, 1e-20, 2, {{1, 4}}},
        {"step below the spacing at To", {{0, 4}}, 0, 1e17, 1, 2, {{0, 4}}},
        {"more points than an array holds", {{0, 4}}, 0, 2, 1e-12, 2, {{0, 4}}},
        {"From not finite", {{0, 4}}, -inf, 2, 1, 2, {{0, 4}}},
        {"To not finite", {{0, 4}}, 0, inf, 1, 1, {{0, 4}}},
        {"From not a number", {{0, 4}}, nan, 2, 1, 2, {{0, 4}}},
        {"infinite step", {{0, 4}}, 0, 2, inf, 2, {{0, 4}}},
        // Far from zero a step as large as the spacing of the times still walks.
        {"large times", {}, 1e16, 1e16 + 6, 2, 2, {{1e16, 0}, {1e16 + 2, 0}, {1e16 + 4, 0}}},
        {"To before From", {{0, 4}}, 5, 1, 1, 2, {{0, 4}}},
    };
    for (const TCase& c : cases) {
        const auto source = SourceOf(c.source);
        TSba_ValuesData dest;
        TSba_ValuesPreProcess().Resample(*source, dest, c.from, c.to, c.step, c.mode);
        EXPECT_EQ(PointsOf(dest), c.expected) << c.what;
    }
}

TEST(ValuesPreProcessTest, ModeZeroCopiesEveryKind) {
    const auto source = SourceOf({{1, 2}, {3, 4}});
    // Gives the points a third value, the maximum, which a copy of times and values alone would
    // lose.
    source->SetHasYMax(true);
    source->YMaxValues()[1] = 9;
    // Mode 0 ignores the grid, so neither the reversed limits 100 and -5 nor a zero or negative
    // step may matter.
    for (double step : {2.0, 0.0, -1.0}) {
        TSba_ValuesData dest;
        TSba_ValuesPreProcess().Resample(*source, dest, 100, -5, step, 0);
        EXPECT_EQ(PointsOf(dest), (TPoints{{1, 2}, {3, 4}}));
        ASSERT_TRUE(dest.HasYMax());
        EXPECT_EQ(dest.YMaxValues()[1], 9);
    }
}

}  // namespace
}  // namespace sba
