#pragma once
// The one clock behind every fixed wait of the engine. Production code sleeps through Sleep() and
// waits for other threads through Wait(); tests install a shorter clock so that waits of seconds
// take milliseconds.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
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
    // Waits between two looks at a state that another thread changes (the wait overlaps that
    // thread's work) until condition() holds or ms milliseconds have passed, whichever is first;
    // answers condition(). The clocks below test the condition before the wait and again at every
    // NotifyWaiters(); a clock that only sleeps (this default) sleeps the whole interval. An empty
    // condition never holds.
    virtual bool Wait(uint32_t ms, const std::function<bool()>& condition);
    // The calling thread works from BeginWork to its EndWork: a thread that another one polls for
    // marks its work so (through TClockWork), and the time a poll overlaps no such work is idle.
    virtual void BeginWork() {}
    virtual void EndWork() {}
};

// Sleeps for real.
class TSystemClock : public TClock {
public:
    void Sleep(uint32_t ms) override;
    bool Wait(uint32_t ms, const std::function<bool()>& condition) override;
};

// Sleeps and waits ms / divisor milliseconds; for tests that shorten fixed waits.
class TScaledClock : public TClock {
public:
    explicit TScaledClock(uint32_t divisor) : divisor_(divisor == 0 ? 1 : divisor) {}
    void Sleep(uint32_t ms) override;
    bool Wait(uint32_t ms, const std::function<bool()>& condition) override;

private:
    uint32_t divisor_;
};

// Sleeps and waits for real and sums the sleeps of at least `least` milliseconds (the fixed waits
// of the engine, apart from its short sleeps) and, apart from both, its waits (polls) whose
// interval is at least `least`: the time each took, split into the part during which another
// thread held a work mark (overlapped: it waited for work) and the rest (idle: nothing but the wait
// ran), which is a fixed wait too; and the sum of their intervals, the longest they could have
// taken. For benchmarks that report the waits apart.
class TCountingClock : public TClock {
public:
    explicit TCountingClock(uint32_t least = 100) : least_(least) {}
    void Sleep(uint32_t ms) override;
    bool Wait(uint32_t ms, const std::function<bool()>& condition) override;
    void BeginWork() override;
    void EndWork() override;
    // The counted sleeps.
    uint64_t CountedMs() const { return countedMs_.load(); }
    uint64_t Waits() const { return waits_.load(); }
    // The overlapped part of the counted polls, and their idle part.
    uint64_t PolledMs() const { return polledMs_.load(); }
    uint64_t IdleMs() const { return idleMs_.load(); }
    uint64_t Polls() const { return polls_.load(); }
    // The sum of the counted polls' intervals: what they would have taken had none ended early.
    uint64_t PollLimitMs() const { return pollLimitMs_.load(); }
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
    std::atomic<uint64_t> pollLimitMs_{0};
    std::mutex mutex_;
    TTime since_{};
    size_t marks_ = 0;
    std::vector<uint64_t> busyNs_;  // [n]: the time during which more than n marks were held
    std::map<std::thread::id, size_t> held_;
};

// The import benchmark's count of fixed waits: with SBA_WAITS_FILE naming a file, the first call
// installs a counting clock that lives to the end of the process (each program or library with its
// own clock state calls it); nullptr without the variable.
TCountingClock* InstallWaitsClock();
// Adds what the waits clock counted since the last call to the six sums of the file SBA_WAITS_FILE
// names ("<sleep ms> <sleeps> <poll ms> <polls> <idle poll ms> <poll interval ms>", read when the file
// holds them), so that a program and the library it loads report one total. Nothing without the clock.
void AddCountedWaits();

// The clock in force (the system clock unless one was installed).
TClock& Clock();
// Installs clock (not owned; nullptr restores the system clock) and returns the previous one.
TClock* SetClock(TClock* clock);
// Clock().Sleep(ms).
void Sleep(uint32_t ms);
// Clock().Wait(ms, condition).
bool Wait(uint32_t ms, const std::function<bool()>& condition);
// Wakes every Wait in progress to test its condition again. A thread that changes a state that
// another one waits for stores the change first (an atomic, or under its own lock released before
// this call) and then calls this: a waiter tests its condition under the waiters' lock before it
// sleeps, so no change is missed.
void NotifyWaiters();
// The wait itself, for the clocks: until condition() holds or d has passed.
bool WaitForCondition(std::chrono::nanoseconds d, const std::function<bool()>& condition);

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
