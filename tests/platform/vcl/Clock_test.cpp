#include "Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace sba {
namespace {

// A wait whose condition never holds runs its whole interval.
const std::function<bool()> Never = [] { return false; };

// Only the sleeps and polls (waits) of at least its limit are counted, the polls apart from the
// fixed waits; every wait goes through the installed clock.
TEST(CountingClock, SumsTheFixedWaitsApartFromPollsAndShortWaits) {
    TCountingClock counting(20);
    {
        TScopedClock scope(counting);
        for (uint32_t ms : {0u, 1u, 19u, 20u, 35u}) Sleep(ms);
        for (uint32_t ms : {19u, 25u}) Wait(ms, Never);
    }
    EXPECT_EQ(counting.CountedMs(), 55u);
    EXPECT_EQ(counting.Waits(), 2u);
    EXPECT_EQ(counting.PolledMs() + counting.IdleMs(), 25u);
    EXPECT_EQ(counting.PollLimitMs(), 25u);
    EXPECT_EQ(counting.Polls(), 1u);
    Sleep(40);  // the system clock again
    Wait(40, Never);
    EXPECT_EQ(counting.Waits(), 2u);
    EXPECT_EQ(counting.Polls(), 1u);
}

// A worker that holds a work mark on the clock in force from its start until released, or for
// holdMs when that is given.
class TWorker {
public:
    explicit TWorker(uint32_t holdMs = 0)
        : thread_([this, holdMs] {
              TClockWork work;
              started_.set_value();
              if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
              else release_.get_future().wait();
          }) {
        started_.get_future().wait();
    }
    ~TWorker() {
        Release();
        thread_.join();
    }
    void Release() {
        if (!released_) release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> started_, release_;
    bool released_ = false;
    std::thread thread_;
};

// A poll is idle where no other thread's work mark overlaps it; the idle part is a fixed wait, the
// overlapped part stays a poll. The poller's own mark does not count.
TEST(CountingClock, SplitsEachPollIntoItsOverlappedAndItsIdlePart) {
    TCountingClock counting(20);
    TScopedClock scope(counting);
    Wait(60, Never);  // nothing works
    EXPECT_EQ(counting.IdleMs(), 60u);
    EXPECT_EQ(counting.PolledMs(), 0u);
    {
        TWorker worker;  // the whole poll overlaps its mark
        Wait(50, Never);
    }
    EXPECT_EQ(counting.IdleMs(), 60u);
    EXPECT_EQ(counting.PolledMs(), 50u);
    {
        TClockWork own;
        Wait(40, Never);
    }
    EXPECT_EQ(counting.IdleMs(), 100u);
    {
        TClockWork own;  // the poller works too, and so does a worker: the poll waits for the worker
        TWorker worker;
        Wait(30, Never);
    }
    EXPECT_EQ(counting.IdleMs(), 100u);
    EXPECT_EQ(counting.PolledMs(), 80u);
    {
        TWorker worker(100);  // ends during the poll
        Wait(300, Never);
    }
    EXPECT_GT(counting.PolledMs(), 80u);
    // A loaded machine may let the worker hold its mark past the whole poll.
    EXPECT_LE(counting.PolledMs(), 80u + 300u);
    EXPECT_EQ(counting.PolledMs() + counting.IdleMs(), 80u + 100u + 300u);
    EXPECT_EQ(counting.Polls(), 5u);
    Sleep(25);
    EXPECT_EQ(counting.FixedWaitMs(), 25u + counting.IdleMs());
}

// A mark begun on one clock ends on it, whatever clock is installed meanwhile.
TEST(CountingClock, AWorkMarkEndsOnTheClockItBeganOn) {
    TCountingClock counting(20);
    std::optional<TWorker> worker;
    {
        TScopedClock scope(counting);
        worker.emplace();
    }
    worker.reset();  // its mark ends while the system clock is installed
    TScopedClock scope(counting);
    Wait(30, Never);
    EXPECT_EQ(counting.IdleMs(), 30u);
}

}  // namespace
}  // namespace sba
