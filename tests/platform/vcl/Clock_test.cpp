#include "Clock.h"

#include <gtest/gtest.h>

namespace sba {
namespace {

// Only the waits of at least its limit are counted, the polls apart from the fixed waits; every
// wait goes through the installed clock.
TEST(CountingClock, SumsTheFixedWaitsApartFromPollsAndShortWaits) {
    TCountingClock counting(20);
    {
        TScopedClock scope(counting);
        for (uint32_t ms : {0u, 1u, 19u, 20u, 35u}) Sleep(ms);
        for (uint32_t ms : {19u, 25u}) Poll(ms);
    }
    EXPECT_EQ(counting.CountedMs(), 55u);
    EXPECT_EQ(counting.Waits(), 2u);
    EXPECT_EQ(counting.PolledMs(), 25u);
    EXPECT_EQ(counting.Polls(), 1u);
    Sleep(40);  // the system clock again
    Poll(40);
    EXPECT_EQ(counting.Waits(), 2u);
    EXPECT_EQ(counting.Polls(), 1u);
}

}  // namespace
}  // namespace sba
