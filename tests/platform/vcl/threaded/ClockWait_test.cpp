// Waits that end when another thread signals their condition, or at their interval.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Clock.h"

namespace sba {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

double SecondsSince(steady_clock::time_point t0) {
    return std::chrono::duration<double>(steady_clock::now() - t0).count();
}

// Sets the flag after delay and wakes the waiters.
class TSignaller {
public:
    TSignaller(std::atomic<bool>& flag, milliseconds delay)
        : thread_([&flag, delay] {
              std::this_thread::sleep_for(delay);
              flag = true;
              NotifyWaiters();
          }) {}
    ~TSignaller() { thread_.join(); }

private:
    std::thread thread_;
};

// A signal long before the interval ends the wait, on the production clock and on the shortened
// test clock; an interval of a minute tells a missed signal from slowness.
TEST(ClockWait, EndsWhenItsConditionIsSignalledBeforeTheInterval) {
    TSystemClock system;
    TScaledClock scaled(10);
    for (TClock* clock : {static_cast<TClock*>(&system), static_cast<TClock*>(&scaled)}) {
        TScopedClock scope(*clock);
        std::atomic<bool> done{false};
        const auto t0 = steady_clock::now();
        {
            TSignaller signaller(done, milliseconds(20));
            EXPECT_TRUE(Wait(600000, [&] { return done.load(); }));
        }
        EXPECT_LT(SecondsSince(t0), 30.0);
    }
}

// A condition that already holds ends the wait before it sleeps.
TEST(ClockWait, AConditionThatHoldsEndsTheWaitAtOnce) {
    TSystemClock system;
    TScopedClock scope(system);
    const auto t0 = steady_clock::now();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(Wait(600000, [] { return true; }));
    EXPECT_LT(SecondsSince(t0), 30.0);
}

// Without a signal, or with signals for other states, the wait runs to its interval and answers
// false; an empty condition never holds.
TEST(ClockWait, EndsAtTheIntervalWhenNothingSignalsItsCondition) {
    TScaledClock scaled(10);  // 500 ms become 50
    TScopedClock scope(scaled);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            NotifyWaiters();
            std::this_thread::sleep_for(milliseconds(1));
        }
    });
    int looks = 0;
    const auto t0 = steady_clock::now();
    EXPECT_FALSE(Wait(500, [&] {
        ++looks;
        return false;
    }));
    const double took = SecondsSince(t0);
    EXPECT_FALSE(Wait(500, {}));
    stop = true;
    other.join();
    EXPECT_GE(took, 0.045);
    EXPECT_GT(looks, 1);  // looked again at the other signals
}

// A clock that only sleeps waits the whole interval and then looks.
TEST(ClockWait, AClockThatOnlySleepsWaitsTheWholeInterval) {
    struct TSleepsOnly : TClock {
        void Sleep(uint32_t ms) override { slept += ms; }
        uint32_t slept = 0;
    } clock;
    TScopedClock scope(clock);
    EXPECT_TRUE(Wait(700, [] { return true; }));
    EXPECT_FALSE(Wait(300, [] { return false; }));
    EXPECT_EQ(clock.slept, 1000u);
}

// The counting clock counts a wait that ended early as the time it took, split into the part a
// worker's mark overlapped and the idle rest, and its interval as the longest it could have taken.
TEST(ClockWait, TheCountingClockCountsTheActualWaitAndItsInterval) {
    TCountingClock counting(20);
    TScopedClock scope(counting);
    std::atomic<bool> done{false};
    {
        std::thread worker([&] {
            TClockWork work;
            std::this_thread::sleep_for(milliseconds(50));
            done = true;
            NotifyWaiters();
        });
        EXPECT_TRUE(Wait(600000, [&] { return done.load(); }));
        worker.join();
    }
    EXPECT_EQ(counting.Polls(), 1u);
    EXPECT_EQ(counting.PollLimitMs(), 600000u);
    EXPECT_GE(counting.PolledMs() + counting.IdleMs(), 45u);
    EXPECT_LT(counting.PolledMs() + counting.IdleMs(), 30000u);
    EXPECT_GE(counting.PolledMs(), 40u);  // the worker held its mark the whole time
    // A condition that holds at once: a counted wait far shorter than its interval.
    const uint64_t before = counting.PolledMs() + counting.IdleMs();
    EXPECT_TRUE(Wait(600000, [] { return true; }));
    EXPECT_EQ(counting.Polls(), 2u);
    EXPECT_EQ(counting.PollLimitMs(), 1200000u);
    EXPECT_LT(counting.PolledMs() + counting.IdleMs(), before + 30000);
    // Short waits are not counted.
    EXPECT_TRUE(Wait(19, [] { return true; }));
    EXPECT_EQ(counting.Polls(), 2u);
}

}  // namespace
}  // namespace sba
