#include "Clock.h"

#include <gtest/gtest.h>

namespace sba {
namespace {

// Only the waits of at least its limit are counted; every wait goes through the installed clock.
TEST(CountingClock, SumsTheFixedWaitsApartFromShortPolls) {
    TCountingClock counting(20);
    {
        TScopedClock scope(counting);
        for (uint32_t ms : {0u, 1u, 19u, 20u, 35u}) Sleep(ms);
    }
    EXPECT_EQ(counting.CountedMs(), 55u);
    EXPECT_EQ(counting.Waits(), 2u);
    Sleep(40);  // the system clock again
    EXPECT_EQ(counting.Waits(), 2u);
}

}  // namespace
}  // namespace sba
