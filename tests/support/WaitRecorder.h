#pragma once
// A test clock under which a wait of the engine ends only by its condition: each wait's interval is
// stretched to a minute (far past any event the tests wait for, short of a hang) and recorded with
// whether its condition ended it. Sleeps are shortened a thousandfold.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Clock.h"

namespace sba::test {

class TWaitRecorder : public TClock {
public:
    struct TWaitRec {
        uint32_t Ms;         // the interval asked for
        bool Ended;          // the condition ended the wait
        bool OnMainThread;
    };

    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::microseconds(ms)); }
    bool Wait(uint32_t ms, const std::function<bool()>& condition) override {
        ++begun_;
        const bool ended = WaitForCondition(std::chrono::minutes(1), condition);
        std::lock_guard lock(mutex_);
        waits_.push_back({ms, ended, std::this_thread::get_id() == main_});
        return ended;
    }

    // The waits begun so far, the running ones among them.
    int Begun() const { return begun_.load(); }
    std::vector<TWaitRec> Waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    // The waits of the given interval.
    std::vector<TWaitRec> WaitsOf(uint32_t ms) const {
        std::vector<TWaitRec> out;
        for (const TWaitRec& w : Waits())
            if (w.Ms == ms) out.push_back(w);
        return out;
    }
    // Every wait of the given interval ended by its condition, and there was one at least.
    bool AllEnded(uint32_t ms) const {
        const std::vector<TWaitRec> w = WaitsOf(ms);
        for (const TWaitRec& r : w)
            if (!r.Ended) return false;
        return !w.empty();
    }

private:
    std::atomic<int> begun_{0};
    mutable std::mutex mutex_;
    std::vector<TWaitRec> waits_;
    std::thread::id main_ = std::this_thread::get_id();
};

}  // namespace sba::test
