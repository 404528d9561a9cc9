#pragma once
// The one clock behind every fixed wait of the engine. Production code sleeps through Sleep();
// tests install a shorter clock so that waits of seconds take milliseconds.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sba {

class TClock {
public:
    virtual ~TClock() = default;
    // Blocks the calling thread for about ms milliseconds.
    virtual void Sleep(uint32_t ms) = 0;
    // The same, between two looks at a state that another thread changes: the wait overlaps that
    // thread's work.
    virtual void Poll(uint32_t ms) { Sleep(ms); }
    // The calling thread works from BeginWork to its EndWork: a thread that another one polls for
    // marks its work so (through TClockWork), and the time a poll overlaps no such work is idle.
    virtual void BeginWork() {}
    virtual void EndWork() {}
};

// Sleeps for real.
class TSystemClock : public TClock {
public:
    void Sleep(uint32_t ms) override;
};

// Sleeps ms / divisor milliseconds; for tests that shorten fixed waits.
class TScaledClock : public TClock {
public:
    explicit TScaledClock(uint32_t divisor) : divisor_(divisor == 0 ? 1 : divisor) {}
    void Sleep(uint32_t ms) override;

private:
    uint32_t divisor_;
};

// Sleeps for real and sums the waits of at least `least` milliseconds: the fixed waits of the
// engine, apart from its short waits, and its polls of at least `least` apart from both. A poll is
// split into the part during which another thread held a work mark (overlapped: it waits for work)
// and the rest (idle: nothing but the wait ran), which is a fixed wait too. For benchmarks that
// report the waits apart.
class TCountingClock : public TClock {
public:
    explicit TCountingClock(uint32_t least = 100) : least_(least) {}
    void Sleep(uint32_t ms) override;
    void Poll(uint32_t ms) override;
    void BeginWork() override;
    void EndWork() override;
    // The counted sleeps.
    uint64_t CountedMs() const { return countedMs_.load(); }
    uint64_t Waits() const { return waits_.load(); }
    // The overlapped part of the counted polls, and their idle part.
    uint64_t PolledMs() const { return polledMs_.load(); }
    uint64_t IdleMs() const { return idleMs_.load(); }
    uint64_t Polls() const { return polls_.load(); }
    // Every fixed wait: the counted sleeps and the idle part of the polls.
    uint64_t FixedWaitMs() const { return CountedMs() + IdleMs(); }

private:
    using TTime = std::chrono::steady_clock::time_point;
    // The marks the calling thread holds.
    size_t OwnMarks();
    // The time so far during which more than `own` marks were held.
    uint64_t BusyNs(size_t own);
    // Adds the time since the last change to every level of marks held; with mutex_ locked.
    void Advance(TTime now);

    uint32_t least_;
    std::atomic<uint64_t> countedMs_{0};
    std::atomic<uint64_t> waits_{0};
    std::atomic<uint64_t> polledMs_{0};
    std::atomic<uint64_t> idleMs_{0};
    std::atomic<uint64_t> polls_{0};
    std::mutex mutex_;
    TTime since_{};
    size_t marks_ = 0;
    std::vector<uint64_t> busyNs_;  // [n]: the time during which more than n marks were held
    std::map<std::thread::id, size_t> held_;
};

// The clock in force (the system clock unless one was installed).
TClock& Clock();
// Installs clock (not owned; nullptr restores the system clock) and returns the previous one.
TClock* SetClock(TClock* clock);
// Clock().Sleep(ms).
void Sleep(uint32_t ms);
// Clock().Poll(ms).
void Poll(uint32_t ms);

// Marks the calling thread's work on the clock in force for the scope.
class TClockWork {
public:
    TClockWork() : clock_(Clock()) { clock_.BeginWork(); }
    ~TClockWork() { clock_.EndWork(); }
    TClockWork(const TClockWork&) = delete;
    TClockWork& operator=(const TClockWork&) = delete;

private:
    TClock& clock_;
};

// Installs a clock for the scope, restoring the previous one afterwards.
class TScopedClock {
public:
    explicit TScopedClock(TClock& clock) : previous_(SetClock(&clock)) {}
    ~TScopedClock() { SetClock(previous_); }
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;

private:
    TClock* previous_;
};

}  // namespace sba
