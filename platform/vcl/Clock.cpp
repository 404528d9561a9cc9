#include "Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace sba {

namespace {
TSystemClock systemClock;
std::atomic<TClock*> currentClock{nullptr};
}  // namespace

void TSystemClock::Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TScaledClock::Sleep(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{ms} * 1000 / divisor_));
}

void TCountingClock::Sleep(uint32_t ms) {
    if (ms >= least_) {
        countedMs_ += ms;
        ++waits_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TCountingClock::Poll(uint32_t ms) {
    if (ms >= least_) {
        polledMs_ += ms;
        ++polls_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TClock& Clock() {
    TClock* c = currentClock.load(std::memory_order_acquire);
    return c ? *c : systemClock;
}

TClock* SetClock(TClock* clock) {
    return currentClock.exchange(clock, std::memory_order_acq_rel);
}

void Sleep(uint32_t ms) { Clock().Sleep(ms); }

void Poll(uint32_t ms) { Clock().Poll(ms); }

}  // namespace sba
