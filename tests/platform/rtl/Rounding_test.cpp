/*
 * Checks that RoundHalfEven takes exact halves to the even integer on both sides of zero and other
 * long double values to the nearest int64_t.
 */
#include "Rounding.h"

#include <gtest/gtest.h>

namespace sba {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    struct Case { long double in; int64_t out; } cases[] = {
        {2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0}, {1.5L, 2},
        {2.4999L, 2}, {2.5001L, 3}, {-0.4L, 0}, {-0.6L, -1}, {0.0L, 0}, {1e12L + 0.5L, 1000000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << static_cast<double>(c.in);
}

}  // namespace sba
