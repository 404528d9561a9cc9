/*
 * Keeps scored time ranges in a vector and walks them with a cursor that is an index into it.
 * Editing the list, by deleting, merging, sorting or pruning, leaves the cursor number alone, so
 * it may then point at another range or past the end; call Reset before a fresh walk with Next.
 * The pair class owns two such lists and hands out one by its selector.
 */
#include "StatisticClasses.h"

#include <utility>

namespace sba {

void TSba_SegSuggests::Delete(int32_t i) {
    if (i < 0 || i >= Count()) return;
    Items.erase(Items.begin() + i);
}

void TSba_SegSuggests::Normalize() {
    for (size_t i = 0; i < Items.size(); ++i) {
        // j advances only when nothing was erased, because an erase moves the next item into
        // position j.
        for (size_t j = i + 1; j < Items.size();) {
            if (Items[j].Start == Items[i].Start && Items[j].End == Items[i].End) {
                if (Items[j].Score > Items[i].Score) Items[i] = Items[j];
                Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    // Selection sort: each position takes the best remaining item, the first found on full ties.
    for (size_t p = 0; p < Items.size(); ++p) {
        size_t best = p;
        for (size_t q = p + 1; q < Items.size(); ++q) {
            const TSba_SegSuggest& a = Items[q];
            const TSba_SegSuggest& b = Items[best];
            if (a.Score > b.Score || (a.Score == b.Score && a.Start < b.Start)) best = q;
        }
        if (best != p) std::swap(Items[p], Items[best]);
    }
}

void TSba_SegSuggests::Prune(double threshold) {
    std::vector<TSba_SegSuggest> kept;
    // A score equal to the threshold is kept, and so is a NaN score, since it compares false.
    for (const TSba_SegSuggest& rec : Items)
        if (!(rec.Score < threshold)) kept.push_back(rec);
    Items.swap(kept);
}

// The cursor moves before the read, so after Reset the first call gives item 0. On failure both
// rec and the cursor stay unchanged.
bool TSba_SegSuggests::Next(TSba_SegSuggest& rec) {
    if (!HasNext()) return false;
    ++Cursor;
    rec = Items[static_cast<size_t>(Cursor)];
    return true;
}

bool TSba_SegSuggests::Prev(TSba_SegSuggest& rec) {
    if (!HasPrev()) return false;
    --Cursor;
    rec = Items[static_cast<size_t>(Cursor)];
    return true;
}

bool TSba_SegSuggests::Current(TSba_SegSuggest& rec) const {
    if (Cursor < 0 || Cursor >= Count()) return false;
    rec = Items[static_cast<size_t>(Cursor)];
    return true;
}

bool TSba_SegSuggests::FindOverlapping(double t1, double t2, TSba_SegSuggest& rec) {
    // The member cursor is the loop variable, so a match leaves it on the found range. Ends are
    // exclusive: a range from 0 to 10 does not match t1 = 10.
    for (Cursor = 0; Cursor < Count(); ++Cursor) {
        const TSba_SegSuggest& item = Items[static_cast<size_t>(Cursor)];
        if ((item.Start <= t1 && t1 < item.End) || (t1 < item.Start && item.Start < t2)) {
            rec = item;
            return true;
        }
    }
    // Falls back to item 0, which is the best range only if the list has been normalized. An empty
    // list answers false with the cursor at -1.
    Reset();
    return Next(rec);
}

TSba_AllSuggests::TSba_AllSuggests()
    : features_(std::make_unique<TSba_SegSuggests>()), trends_(std::make_unique<TSba_SegSuggests>()) {}

TSba_SegSuggests* TSba_AllSuggests::CurrentList() {
    if (Selector == 0) return features_.get();
    if (Selector == 1) return trends_.get();
    return nullptr;
}

}  // namespace sba
