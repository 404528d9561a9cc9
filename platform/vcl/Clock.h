#pragma once
// The one clock behind every fixed wait of the engine. Production code sleeps through Sleep();
// tests install a shorter clock so that waits of seconds take milliseconds.
#include <atomic>
#include <cstdint>

namespace sba {

class TClock {
public:
    virtual ~TClock() = default;
    // Blocks the calling thread for about ms milliseconds.
    virtual void Sleep(uint32_t ms) = 0;
    // The same, between two looks at a state that another thread changes: the wait overlaps that
    // thread's work.
    virtual void Poll(uint32_t ms) { Sleep(ms); }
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
// engine, apart from its short waits, and its polls of at least `least` apart from both. For
// benchmarks that report the waits apart.
class TCountingClock : public TClock {
public:
    explicit TCountingClock(uint32_t least = 100) : least_(least) {}
    void Sleep(uint32_t ms) override;
    void Poll(uint32_t ms) override;
    uint64_t CountedMs() const { return countedMs_.load(); }
    uint64_t Waits() const { return waits_.load(); }
    uint64_t PolledMs() const { return polledMs_.load(); }
    uint64_t Polls() const { return polls_.load(); }

private:
    uint32_t least_;
    std::atomic<uint64_t> countedMs_{0};
    std::atomic<uint64_t> waits_{0};
    std::atomic<uint64_t> polledMs_{0};
    std::atomic<uint64_t> polls_{0};
};

// The clock in force (the system clock unless one was installed).
TClock& Clock();
// Installs clock (not owned; nullptr restores the system clock) and returns the previous one.
TClock* SetClock(TClock* clock);
// Clock().Sleep(ms).
void Sleep(uint32_t ms);
// Clock().Poll(ms).
void Poll(uint32_t ms);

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
