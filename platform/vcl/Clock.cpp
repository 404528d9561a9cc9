/*
 * Routes sleeps and polling waits through a replaceable clock: the system clock, one that divides
 * the times, or one that measures them. The waits of these three meet in WaitForCondition, where
 * one mutex and one condition variable serve all waiters and NotifyWaiters wakes them. The
 * counting clock also takes BeginWork and EndWork marks, to split polling time into time when
 * other threads worked and idle time. InstallWaitsClock puts it in place when SBA_WAITS_FILE names
 * a file, and AddCountedWaits adds its sums to that file.
 */
#include "Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <mutex>
#include <thread>

namespace sba {

namespace {
TSystemClock systemClock;
std::atomic<TClock*> currentClock{nullptr};

// The waiters' lock and their wake-up.
// Never destroyed: a thread that has not been joined may still notify while the process exits.
std::mutex& WaitersMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::condition_variable& WaitersChanged() {
    static auto* c = new std::condition_variable;
    return *c;
}
}  // namespace

bool WaitForCondition(std::chrono::nanoseconds d, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + d;
    std::unique_lock lock(WaitersMutex());
    if (!condition) {
        WaitersChanged().wait_until(lock, deadline, [] { return false; });
        return false;
    }
    // The condition runs with the waiters' mutex held, so it must not wait or call NotifyWaiters
    // itself: the mutex is not recursive. It is tested first, after each wake-up and once more at
    // the deadline.
    return WaitersChanged().wait_until(lock, deadline, [&] { return condition(); });
}

void NotifyWaiters() {
    // A waiter between its test and its sleep holds the lock: taking it here means every waiter
    // either sees the change or is asleep and woken.
    { std::lock_guard lock(WaitersMutex()); }
    WaitersChanged().notify_all();
}

bool TClock::Wait(uint32_t ms, const std::function<bool()>& condition) {
    // This fallback sleeps the full time and tests once, so NotifyWaiters does not shorten it.
    Sleep(ms);
    return condition && condition();
}

void TSystemClock::Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TSystemClock::Wait(uint32_t ms, const std::function<bool()>& condition) {
    return WaitForCondition(std::chrono::milliseconds(ms), condition);
}

void TScaledClock::Sleep(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    // Widened to 64 bits because ms * 1000 can pass 32 bits. With a divisor_ of 100, 250 ms become
    // 2500 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{ms} * 1000 / divisor_));
}

bool TScaledClock::Wait(uint32_t ms, const std::function<bool()>& condition) {
    return WaitForCondition(std::chrono::microseconds(uint64_t{ms} * 1000 / divisor_), condition);
}

void TCountingClock::Sleep(uint32_t ms) {
    if (ms >= least_) {
        countedMs_ += ms;
        ++waits_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TCountingClock::Wait(uint32_t ms, const std::function<bool()>& condition) {
    if (ms < least_) return WaitForCondition(std::chrono::milliseconds(ms), condition);
    // The poller's own marks stay as they are while it waits: only the other threads' work counts.
    const size_t own = OwnMarks();
    // Entry own grows only while more marks are held than this thread's own, that is, while
    // another thread works.
    const uint64_t before = BusyNs(own);
    const auto start = std::chrono::steady_clock::now();
    const bool held = WaitForCondition(std::chrono::milliseconds(ms), condition);
    const auto tookNs =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    // A wait that ran to its end counts as its interval, one that ended early as the time it took.
    const uint64_t tookMs = held ? std::min<uint64_t>(ms, (tookNs + 500000) / 1000000) : ms;
    // Rounded to the nearest millisecond and capped at tookMs, so the subtraction below cannot
    // wrap. If a 50 ms wait holds after 12.6 ms, with others at work for 4.4 ms, tookMs is 13 and
    // overlapMs 4; idleMs_ grows by 9 and pollLimitMs_ by 50.
    const uint64_t overlapMs = std::min<uint64_t>(tookMs, (BusyNs(own) - before + 500000) / 1000000);
    polledMs_ += overlapMs;
    idleMs_ += tookMs - overlapMs;
    pollLimitMs_ += ms;
    ++polls_;
    return held;
}

void TCountingClock::BeginWork() {
    std::lock_guard lock(mutex_);
    // The time since the last change belongs to the old number of marks, so it is booked before
    // marks_ moves.
    Advance(std::chrono::steady_clock::now());
    ++held_[std::this_thread::get_id()];
    if (busyNs_.size() < ++marks_) busyNs_.resize(marks_, 0);
}

void TCountingClock::EndWork() {
    std::lock_guard lock(mutex_);
    const auto it = held_.find(std::this_thread::get_id());
    if (it == held_.end()) return;
    Advance(std::chrono::steady_clock::now());
    if (--it->second == 0) held_.erase(it);
    --marks_;
}

size_t TCountingClock::OwnMarks() {
    std::lock_guard lock(mutex_);
    const auto it = held_.find(std::this_thread::get_id());
    return it == held_.end() ? 0 : it->second;
}

uint64_t TCountingClock::BusyNs(size_t own) {
    std::lock_guard lock(mutex_);
    Advance(std::chrono::steady_clock::now());
    return own < busyNs_.size() ? busyNs_[own] : 0;
}

void TCountingClock::Advance(TTime now) {
    const auto ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - since_).count());
    // Entry n sums the time with more than n marks held: 10 ms under 3 marks adds 10 ms to entries
    // 0, 1 and 2. The caller holds mutex_.
    for (size_t n = 0; n < marks_; ++n) busyNs_[n] += ns;
    since_ = now;
}

TClock& Clock() {
    TClock* c = currentClock.load(std::memory_order_acquire);
    return c ? *c : systemClock;
}

TClock* SetClock(TClock* clock) {
    // The clock is not owned and must stay alive while a thread may use it. Passing nullptr brings
    // back the system clock, and an answer of nullptr means that one was in use.
    return currentClock.exchange(clock, std::memory_order_acq_rel);
}

void Sleep(uint32_t ms) { Clock().Sleep(ms); }

bool Wait(uint32_t ms, const std::function<bool()>& condition) { return Clock().Wait(ms, condition); }

namespace {

struct TWaitsSums {
    uint64_t v[6] = {};
};

TWaitsSums CountedSums(const TCountingClock& c) {
    // This is also the order of the numbers in the file, which AddCountedWaits reads and writes by
    // position.
    return {{c.CountedMs(), c.Waits(), c.PolledMs(), c.Polls(), c.IdleMs(), c.PollLimitMs()}};
}

std::string WaitsFile() {
    const char* file = std::getenv("SBA_WAITS_FILE");
    return file ? file : "";
}

std::mutex& WaitsMutex() {
    static std::mutex m;
    return m;
}

TCountingClock* waitsClock = nullptr;
TWaitsSums waitsWritten;

}  // namespace

TCountingClock* InstallWaitsClock() {
    std::lock_guard lock(WaitsMutex());
    if (!waitsClock && !WaitsFile().empty()) {
        // Never destroyed: a thread may still wait through it at the end of the process.
        waitsClock = new TCountingClock();
        SetClock(waitsClock);
    }
    return waitsClock;
}

void AddCountedWaits() {
    std::lock_guard lock(WaitsMutex());
    const std::string file = WaitsFile();
    if (!waitsClock || file.empty()) return;
    TWaitsSums sums;
    if (std::FILE* f = std::fopen(file.c_str(), "r")) {
        unsigned long long r[6];
        // Taken over only when all six numbers are read; otherwise the sums start from zero.
        if (std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]) == 6)
            for (int i = 0; i < 6; ++i) sums.v[i] = r[i];
        std::fclose(f);
    }
    const TWaitsSums now = CountedSums(*waitsClock);
    // Only the growth since the last call is added, so repeated calls do not count twice: with 100
    // in the file, 70 counted now and 50 at the last call, the new sum is 120.
    for (int i = 0; i < 6; ++i) sums.v[i] += now.v[i] - waitsWritten.v[i];
    waitsWritten = now;
    if (std::FILE* f = std::fopen(file.c_str(), "w")) {
        std::fprintf(f, "%llu %llu %llu %llu %llu %llu\n", static_cast<unsigned long long>(sums.v[0]),
                     static_cast<unsigned long long>(sums.v[1]), static_cast<unsigned long long>(sums.v[2]),
                     static_cast<unsigned long long>(sums.v[3]), static_cast<unsigned long long>(sums.v[4]),
                     static_cast<unsigned long long>(sums.v[5]));
        std::fclose(f);
    }
}

}  // namespace sba
