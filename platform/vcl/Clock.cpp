#include "Clock.h"

#include <algorithm>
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
    if (ms < least_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // The poller's own marks stay as they are while it sleeps: only the other threads' work counts.
    const size_t own = OwnMarks();
    const uint64_t before = BusyNs(own);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const uint64_t overlapMs = std::min<uint64_t>(ms, (BusyNs(own) - before + 500000) / 1000000);
    polledMs_ += overlapMs;
    idleMs_ += ms - overlapMs;
    ++polls_;
}

void TCountingClock::BeginWork() {
    std::lock_guard lock(mutex_);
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
    for (size_t n = 0; n < marks_; ++n) busyNs_[n] += ns;
    since_ = now;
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
