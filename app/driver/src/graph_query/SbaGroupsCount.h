#pragma once
// TSba_GroupsCount: one histogram per group under a limit on the number of groups and on memory.
// Groups that do not fit are deferred to a later pass; groups of finished passes are completed.
#include <cstdint>
#include <string>
#include <vector>

#include "SbaRangeValueCount.h"
#include "StringList.h"

namespace sba {

class TSba_GroupsCount {
public:
    explicit TSba_GroupsCount(int maxGroups);
    ~TSba_GroupsCount();
    TSba_GroupsCount(const TSba_GroupsCount&) = delete;
    TSba_GroupsCount& operator=(const TSba_GroupsCount&) = delete;

    // AdmissionLevel := trunc(bytes * 0.9); 0 means no limit.
    void SetMemoryLimit(int64_t bytes);
    // Count < MaxGroups and, with a limit, MemoryUsed <= AdmissionLevel.
    bool HasRoom() const;
    // Makes counter a current group under key; raises "Adding to many groups when counting values"
    // beyond MaxGroups (the caller then keeps the histogram). With owned the histogram belongs to this
    // object from then on.
    void AddGroup(const std::string& key, TSba_RangeValueCount* counter, bool owned);
    // The current group's histogram, nullptr when none.
    TSba_RangeValueCount* FindGroup(const std::string& key) const;

    int Count() const { return count_; }
    TSba_RangeValueCount* GetCounter(int i) const { return counters_.at(static_cast<size_t>(i)); }
    std::string GetGroupKey(int i) const { return GetCounter(i)->Key; }
    // Re-keys group i in the index and in its histogram when its key is in the index.
    void RenameGroup(int i, const std::string& newKey);

    void DeferGroup(const std::string& key);
    bool IsCompleted(const std::string& key) const;
    int GetDeferredCount() const { return deferred_.Count(); }
    const TStringList& Deferred() const { return deferred_; }

    // While MemoryUsed > MemoryLimit and more than keep groups remain, the last added group is
    // evicted: its key is deferred and its counts are dropped.
    void EvictToLimit(int keep = 0);
    // Frees the owned histograms, moves every current key to the completed ones and empties the groups.
    void CompletePass();

    int MaxGroups() const { return maxGroups_; }
    int64_t MemoryUsed() const { return memoryUsed_; }
    int64_t MemoryLimit() const { return memoryLimit_; }
    int64_t AdmissionLevel() const { return admissionLevel_; }

private:
    void Release(int i);

    TStringList deferred_;
    TStringList completed_;
    TStringList index_;
    std::vector<TSba_RangeValueCount*> counters_;
    std::vector<bool> owned_;
    int maxGroups_;
    int count_ = 0;
    int64_t memoryUsed_ = 0;
    int64_t memoryLimit_ = 0;
    int64_t admissionLevel_ = 0;
};

}  // namespace sba
