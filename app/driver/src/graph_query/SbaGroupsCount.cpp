/*
 * Tracks the histograms of one counting pass, with a sorted index from key to histogram beside the
 * parallel arrays of pointers and ownership flags. Memory use is a running total: AddGroup adds a
 * histogram's size and hooks its growth callback, and eviction subtracts the size again. Keys that
 * are evicted or refused wait in the deferred list, which outlives CompletePass, while the keys of
 * the ended pass move to the completed list.
 */
#include "SbaGroupsCount.h"

#include <algorithm>
#include <cmath>

#include "SysUtils.h"

namespace sba {

TSba_GroupsCount::TSba_GroupsCount(int maxGroups) : maxGroups_(std::max(maxGroups, 0)) {
    for (TStringList* list : {&deferred_, &completed_, &index_}) list->SetSorted(true);
    counters_.assign(static_cast<size_t>(maxGroups_), nullptr);
    owned_.assign(static_cast<size_t>(maxGroups_), false);
}

TSba_GroupsCount::~TSba_GroupsCount() {
    for (int i = 0; i < count_; ++i) Release(i);
}

void TSba_GroupsCount::SetMemoryLimit(int64_t bytes) {
    memoryLimit_ = bytes;
    // With a limit of 1000 bytes, new groups are admitted up to 900 bytes in use; the rest is left
    // for the growth of groups already admitted.
    admissionLevel_ = static_cast<int64_t>(std::trunc(static_cast<double>(bytes) * 0.9));
}

bool TSba_GroupsCount::HasRoom() const {
    return count_ < maxGroups_ && (admissionLevel_ == 0 || memoryUsed_ <= admissionLevel_);
}

void TSba_GroupsCount::AddGroup(const std::string& key, TSba_RangeValueCount* counter, bool owned) {
    if (count_ >= maxGroups_) throw Exception("Adding to many groups when counting values");
    counter->Key = key;
    counters_[static_cast<size_t>(count_)] = counter;
    owned_[static_cast<size_t>(count_)] = owned;
    ++count_;
    index_.AddObject(key, counter);
    int at;
    // A key deferred earlier is now being counted, so it must no longer wait for another pass.
    if (deferred_.Find(key, at)) deferred_.Delete(at);
    memoryUsed_ += counter->GetMemorySize();
    // The callback holds this object's address, which is why Release clears it on histograms that
    // live on elsewhere.
    counter->OnGrow = [this](TSba_RangeValueCount&, int bytes) { memoryUsed_ += bytes; };
}

TSba_RangeValueCount* TSba_GroupsCount::FindGroup(const std::string& key) const {
    int at;
    if (!index_.Find(key, at)) return nullptr;
    return static_cast<TSba_RangeValueCount*>(index_.Objects(at));
}

void TSba_GroupsCount::RenameGroup(int i, const std::string& newKey) {
    TSba_RangeValueCount* counter = GetCounter(i);
    int at;
    // A group whose key is not indexed keeps its old key, so index and histogram never disagree
    // through a rename.
    if (!index_.Find(counter->Key, at)) return;
    index_.Delete(at);
    index_.AddObject(newKey, counter);
    counter->Key = newKey;
}

void TSba_GroupsCount::DeferGroup(const std::string& key) {
    int at;
    if (!deferred_.Find(key, at)) deferred_.Add(key);
}

bool TSba_GroupsCount::IsCompleted(const std::string& key) const {
    int at;
    return completed_.Find(key, at);
}

void TSba_GroupsCount::Release(int i) {
    TSba_RangeValueCount*& counter = counters_[static_cast<size_t>(i)];
    if (owned_[static_cast<size_t>(i)])
        delete counter;
    else if (counter)
        counter->OnGrow = nullptr;  // a borrowed histogram must not report into this object any more
    counter = nullptr;
    owned_[static_cast<size_t>(i)] = false;
}

void TSba_GroupsCount::EvictToLimit(int keep) {
    while (memoryUsed_ > memoryLimit_ && count_ > std::max(keep, 0)) {
        const int last = count_ - 1;
        TSba_RangeValueCount* counter = counters_[static_cast<size_t>(last)];
        int at;
        if (index_.Find(counter->Key, at)) index_.Delete(at);
        // The key and the size are read before Release, which deletes an owned histogram.
        DeferGroup(counter->Key);
        memoryUsed_ -= counter->GetMemorySize();
        Release(last);
        count_ = last;
    }
}

void TSba_GroupsCount::CompletePass() {
    // Must run while count_ still tells how many slots are in use.
    for (int i = 0; i < count_; ++i) Release(i);
    for (const std::string& key : index_) {
        int at;
        if (!completed_.Find(key, at)) completed_.Add(key);
    }
    index_.Clear();
    count_ = 0;
    memoryUsed_ = 0;
}

}  // namespace sba
