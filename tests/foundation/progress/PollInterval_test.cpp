/*
 * Checks a polling interval that grows with the number of calls and stays at a ceiling until it is
 * reset; the count is shared, so each test resets it first.
 */
#include "PollInterval.h"

#include <gtest/gtest.h>

#include <map>

using namespace sba;

TEST(PollIntervalTest, GrowsEvery199CallsUpTo500) {
    ResetPollInterval();
    // Each step lasts 199 calls: nine steps take 9 * 199 = 1791 calls, so call 1792 is the first
    // to get 50 + 9 * 50 = 500.
    const std::map<int, uint32_t> expected = {{1, 50},    {199, 50},  {200, 100}, {398, 100}, {399, 150},
                                              {597, 150}, {598, 200}, {1791, 450}, {1792, 500}, {5000, 500}};
    std::map<int, uint32_t> seen;
    for (int call = 1; call <= 5000; ++call) {
        const uint32_t v = NextPollInterval();
        if (expected.count(call)) seen[call] = v;
        ASSERT_LE(v, 500u);
    }
    EXPECT_EQ(seen, expected);
}

TEST(PollIntervalTest, ResetStartsOver) {
    ResetPollInterval();
    for (int i = 0; i < 1000; ++i) NextPollInterval();
    EXPECT_GT(NextPollInterval(), 50u);
    ResetPollInterval();
    EXPECT_EQ(NextPollInterval(), 50u);
}
