#pragma once
// TCopyFilesThread: copies a list of up to 400 files on a worker thread while the owner shows
// progress. Created suspended, filled, resumed; the owner reads each entry's Done mark, and
// Success and ErrorText once the thread has finished. Only the first failure is kept; the other
// files are still copied. Each Done mark wakes the clock's waiters (NotifyWaiters), and so does the
// thread's end.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "SBTypes.h"
#include "Thread.h"

namespace sba {

class TCopyFilesThread : public TThread {
public:
    static constexpr int32_t MaxEntries = 400;

    struct Entry {
        std::string Name;  // the caller's label
        std::string Src;
        std::string Dst;
        std::atomic<bool> Done{false};
    };

    TCopyFilesThread() = default;
    ~TCopyFilesThread() override;

    // Count := 0, not cancelled, every entry not done. Before the thread runs.
    void Reset();
    // Stores the entry and answers its index; -1 (nothing stored) when all 400 are in use.
    int32_t AddFile(const std::string& name, const std::string& src, const std::string& dst);
    int32_t AddCopyRec(const TClientCopyDataRec& rec);
    // Stops the copying before the next file and asks the thread to end.
    void Cancel();

    int32_t Count() const { return count_.load(); }
    const Entry& Entries(int32_t i) const { return entries_.at(static_cast<size_t>(i)); }
    bool Done(int32_t i) const { return i >= 0 && i < Count() && Entries(i).Done.load(); }
    bool Cancelled() const { return cancelled_.load(); }
    bool Success() const { return success_.load(); }
    std::string ErrorText() const;

protected:
    void Execute() override;

private:
    void Fail(const std::string& text);

    std::atomic<int32_t> count_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> success_{false};
    mutable std::mutex errorMutex_;
    std::string errorText_;
    std::array<Entry, MaxEntries> entries_;
};

}  // namespace sba
