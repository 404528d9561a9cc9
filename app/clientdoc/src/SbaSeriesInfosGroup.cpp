/*
 * Keeps pairs of series infos in two parallel lists of raw pointers, which always have the same
 * length. The same info may sit in several slots, so an owning group frees one only when its last
 * slot has let go of it. For that, each change first takes the pointer out of the lists and then
 * calls Release, which searches both. Assign turns the group into an owner of deep copies.
 */
#include <memory>

#include "SbaSeriesInfo.h"
#include "SysUtils.h"

namespace sba {

TSba_SeriesInfosGroup::TSba_SeriesInfosGroup(bool ownsObjects) : owns_(ownsObjects) {}

TSba_SeriesInfosGroup::~TSba_SeriesInfosGroup() { Clear(); }

bool TSba_SeriesInfosGroup::Holds(const TSba_SeriesInfo* info) const {
    for (const TSba_SeriesInfo* p : primary_)
        if (p == info) return true;
    for (const TSba_SeriesInfo* s : secondary_)
        if (s == info) return true;
    return false;
}

// The caller must already have emptied or overwritten the slot, or Holds would find the info there
// and it would never be freed.
void TSba_SeriesInfosGroup::Release(TSba_SeriesInfo* info) {
    if (owns_ && info && !Holds(info)) delete info;
}

void TSba_SeriesInfosGroup::Clear() { SetCount(0); }

void TSba_SeriesInfosGroup::SetCount(int32_t n) {
    if (n < 0) n = 0;
    while (Count() > n) {
        TSba_SeriesInfo* p = primary_.back();
        TSba_SeriesInfo* s = secondary_.back();
        primary_.pop_back();
        secondary_.pop_back();
        Release(p);
        // An info in both slots of the pair was already dealt with by the first call; a second one
        // would delete it again.
        if (s != p) Release(s);
    }
    primary_.resize(static_cast<size_t>(n), nullptr);
    secondary_.resize(static_cast<size_t>(n), nullptr);
}

void TSba_SeriesInfosGroup::CheckIndex(int32_t i) const {
    if (i < 0 || i >= Count()) throw Exception(Format("List index out of bounds (%d)", {i}));
}

TSba_SeriesInfo* TSba_SeriesInfosGroup::GetItem(int32_t i) const {
    // Out of range gives null here, while SetItem, GetPair and SetPair throw.
    if (i < 0 || i >= Count()) return nullptr;
    return primary_[static_cast<size_t>(i)];
}

// Replaces the primary only. Setting the same info again must not release it.
void TSba_SeriesInfosGroup::SetItem(int32_t i, TSba_SeriesInfo* info) {
    CheckIndex(i);
    TSba_SeriesInfo* old = primary_[static_cast<size_t>(i)];
    primary_[static_cast<size_t>(i)] = info;
    if (old != info) Release(old);
}

void TSba_SeriesInfosGroup::GetPair(int32_t i, TSba_SeriesInfo*& primary, TSba_SeriesInfo*& secondary) const {
    CheckIndex(i);
    primary = primary_[static_cast<size_t>(i)];
    secondary = secondary_[static_cast<size_t>(i)];
}

void TSba_SeriesInfosGroup::SetPair(int32_t i, TSba_SeriesInfo* primary, TSba_SeriesInfo* secondary) {
    CheckIndex(i);
    auto& p = primary_[static_cast<size_t>(i)];
    auto& s = secondary_[static_cast<size_t>(i)];
    // An info moving to the other slot is taken out first, so that it is not freed.
    if (secondary && p == secondary) p = nullptr;
    if (primary && s == primary) s = nullptr;
    // Swapping (A, B) to (B, A) empties both slots above, so both old pointers are null here and
    // nothing is freed.
    TSba_SeriesInfo* oldPrimary = p;
    TSba_SeriesInfo* oldSecondary = s;
    p = primary;
    s = secondary;
    if (oldPrimary != primary && oldPrimary != secondary) Release(oldPrimary);
    // The last test prevents a double delete when one info filled both old slots.
    if (oldSecondary != secondary && oldSecondary != primary && oldSecondary != oldPrimary) Release(oldSecondary);
}

void TSba_SeriesInfosGroup::Assign(const TSba_SeriesInfosGroup& source) {
    if (&source == this) return;
    // The copies are made before anything of this group changes.
    const int32_t n = source.Count();
    // The smart pointers free the finished copies if a later CopyFrom throws. An info held in two
    // slots of the source becomes two copies.
    std::vector<std::unique_ptr<TSba_SeriesInfo>> primaries(static_cast<size_t>(n));
    std::vector<std::unique_ptr<TSba_SeriesInfo>> secondaries(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (const TSba_SeriesInfo* p = source.primary_[static_cast<size_t>(i)]) {
            primaries[static_cast<size_t>(i)] = std::make_unique<TSba_SeriesInfo>();
            primaries[static_cast<size_t>(i)]->CopyFrom(*p);
        }
        if (const TSba_SeriesInfo* s = source.secondary_[static_cast<size_t>(i)]) {
            secondaries[static_cast<size_t>(i)] = std::make_unique<TSba_SeriesInfo>();
            secondaries[static_cast<size_t>(i)]->CopyFrom(*s);
        }
    }
    // Must run before owns_ is set: a group that did not own its infos would otherwise delete them
    // here.
    Clear();
    owns_ = true;
    SetCount(n);
    for (int32_t i = 0; i < n; ++i) {
        primary_[static_cast<size_t>(i)] = primaries[static_cast<size_t>(i)].release();
        secondary_[static_cast<size_t>(i)] = secondaries[static_cast<size_t>(i)].release();
    }
}

}  // namespace sba
