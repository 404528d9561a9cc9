/*
 * Checks how worker threads hand functions to the main thread, and how the current clock is
 * replaced for a scope. Synchronize called from a worker queues the function and blocks until the
 * main thread runs it in ProcessMessages; on the main thread it runs at once. Tests therefore wait
 * until PendingMessages is no longer zero before they pump, and join the workers only afterwards.
 */
#include "Apartment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Clock.h"

using namespace sba;

TEST(ApartmentTest, TheTestThreadIsTheMainThread) {
    EXPECT_TRUE(IsMainThread());
    // Starts as true, so the test passes only if the other thread really stored false.
    std::atomic<bool> other{true};
    std::thread([&] { other = IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(ApartmentTest, SynchronizeOnTheMainThreadRunsAtOnce) {
    int ran = 0;
    Synchronize([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(PendingMessages(), 0);
}

TEST(ApartmentTest, WorkerBlocksUntilTheMainThreadPumps) {
    std::atomic<bool> returned{false};
    // Needs no atomic: the function that writes it runs on the main thread, inside
    // ProcessMessages.
    std::thread::id ranOn;
    std::thread worker([&] {
        Synchronize([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    while (PendingMessages() == 0) std::this_thread::yield();
    // No race: the worker's call is queued, and it cannot return before the pump below.
    EXPECT_FALSE(returned);
    EXPECT_EQ(ProcessMessages(), 1);
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ApartmentTest, ExceptionsReachTheWorker) {
    std::atomic<bool> caught{false};
    std::thread worker([&] {
        try {
            Synchronize([] { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    while (PendingMessages() == 0) std::this_thread::yield();
    ProcessMessages();
    worker.join();
    EXPECT_TRUE(caught);
}

TEST(ApartmentTest, ManyWorkersAreServedInTurn) {
    constexpr int kWorkers = 8, kCalls = 50;
    int total = 0;  // touched only on the main thread
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) Synchronize([&] { ++total; });
            ++finished;
        });
    // Pumping has to go on until the last worker is finished. Joining earlier would hang, as the
    // workers wait for this thread to run their calls, 8 * 50 = 400 in all.
    while (finished < kWorkers) {
        ProcessMessages();
        std::this_thread::yield();
    }
    for (auto& t : workers) t.join();
    EXPECT_EQ(total, kWorkers * kCalls);
}

TEST(ApartmentTest, ProcessMessagesOffTheMainThreadDoesNothing) {
    // Starts at -1 to tell a returned 0 from a call that was not made.
    std::atomic<int> ran{-1};
    std::thread([&] { ran = ProcessMessages(); }).join();
    EXPECT_EQ(ran, 0);
}

TEST(ApartmentTest, SetMainThreadMovesTheApartment) {
    std::thread([] {
        SetMainThread();
        EXPECT_TRUE(IsMainThread());
    }).join();
    EXPECT_FALSE(IsMainThread());
    // Takes the role back, so that later tests in this process find it on this thread.
    SetMainThread();
    EXPECT_TRUE(IsMainThread());
}

TEST(ClockTest, ScaledClockShortensWaits) {
    TScaledClock fast(1000);
    TScopedClock scope(fast);
    EXPECT_EQ(&Clock(), &fast);
    const auto start = std::chrono::steady_clock::now();
    // 120 ms scaled; the full wait of 2 minutes would be a hang.
    Sleep(120000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(ClockTest, ScopeRestoresTheSystemClock) {
    TClock* before = &Clock();
    {
        TScaledClock fast(10);
        TScopedClock scope(fast);
        EXPECT_NE(&Clock(), before);
    }
    EXPECT_EQ(&Clock(), before);
}
