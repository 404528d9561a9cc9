/*
 * Keeps display settings per title in a hash table and trims them by age. A lookup through
 * FindOrAdd finds or creates the entry and then hands it to the rules object, if one is set. Age
 * is the Generation field, which the code here only reads: Shrink removes by it and SaveToIni
 * filters by it. TMultiUIInfos runs these steps over several lists that share one limit on their
 * total.
 */
#include "SbaUIInfos.h"

#include <climits>

#include "RegionalSettings.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

// SaveToIni indexes this table with ScaleState, so the order of the names must follow its numbers.
const char* const ScaleStateNames[ScaleStateCount] = {"Undefined", "User", "Auto", "Std"};

// ---- TUIInfosByTitle

TUIInfo* TUIInfosByTitle::Find(const std::string& title) const {
    if (THashBucket* list = Bucket(BucketOfText(title)))
        for (const auto& p : *list) {
            auto* e = static_cast<TUIInfoEntry*>(p.get());
            if (e->Info.Title == title) return &e->Info;
        }
    return nullptr;
}

TUIInfo* TUIInfosByTitle::Add(const std::string& title) {
    auto e = std::make_unique<TUIInfoEntry>();
    e->Info.Title = title;
    TUIInfo* raw = &e->Info;
    Append(BucketOfText(title), std::move(e));
    // The count is kept by hand in Add, RemoveGeneration and Clear, so that EntryCount needs no
    // walk over the buckets.
    ++entryCount_;
    return raw;
}

void TUIInfosByTitle::RemoveGeneration(int32_t generation) {
    for (int32_t b = 0; b < BucketCount(); ++b) {
        THashBucket* list = Bucket(b);
        if (!list) continue;
        // Backwards, so that an erase moves only entries that were already checked.
        for (int32_t i = static_cast<int32_t>(list->size()) - 1; i >= 0; --i) {
            if (static_cast<TUIInfoEntry*>((*list)[static_cast<size_t>(i)].get())->Info.Generation != generation) continue;
            EraseAt(b, i);
            --entryCount_;
        }
    }
}

void TUIInfosByTitle::Clear() {
    TBaseStrHashTable::Clear();
    entryCount_ = 0;
}

// ---- TUIInfos

void TUIInfos::SetRules(std::unique_ptr<TUIInfosRules> rules) {
    // With the held object passed in again, two owners would point at it and the parameter would
    // free it on return; release gives up the second ownership.
    if (rules.get() == rules_.get()) {
        (void)rules.release();  // already held
        return;
    }
    rules_ = std::move(rules);
}

TUIInfo* TUIInfos::FindOrAdd(const std::string& title, bool& added) {
    TUIInfo* entry = byTitle_.Find(title);
    added = entry == nullptr;
    if (added) entry = byTitle_.Add(title);
    if (rules_) {
        if (added) rules_->EntryAdded(*entry);
        else rules_->EntryFound(*entry);
    }
    return entry;
}

int32_t TUIInfos::OldestGeneration(bool& hasOlder) const {
    // The start values lie at opposite ends, so the first entry sets both. Generations 3, 3, 5
    // give 3 with hasOlder true; 5, 5 give 5 with hasOlder false.
    int32_t oldest = INT32_MAX;
    int32_t newest = INT32_MIN;
    for (TBucketPos pos = byTitle_.FirstPos(); !byTitle_.IsEndPos(pos); pos = byTitle_.NextPos(pos)) {
        const TUIInfo* e = byTitle_.ItemAtPos(pos);
        if (e->Generation < oldest) oldest = e->Generation;
        if (e->Generation > newest) newest = e->Generation;
    }
    hasOlder = byTitle_.EntryCount() > 0 && oldest < newest;
    return oldest;
}

void TUIInfos::SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t minGeneration) const {
    ini.EraseSection(section);
    // The scale is written with the regional decimal separator, so 1.5 may be stored as "1,5".
    const char decimal = RegionalSettings().DecimalSeparator();
    TStringList lines;
    int32_t j = 0;
    for (TBucketPos pos = byTitle_.FirstPos(); !byTitle_.IsEndPos(pos); pos = byTitle_.NextPos(pos)) {
        const TUIInfo* e = byTitle_.ItemAtPos(pos);
        if (e->Generation < minGeneration) continue;
        // The number counts written entries, not visited ones, so it has no gaps: generations 4,
        // 1, 5 with a minimum of 4 are written as 0 and 1.
        const std::string n = IntToStr(j++);
        lines.Add("Title" + n + "=" + e->Title);
        lines.Add("Color" + n + "=" + IntToStr(e->Color));
        lines.Add("Active" + n + "=" + (e->Active ? "-1" : "0"));
        lines.Add("Scale" + n + "=" + FloatToStr(e->Scale, decimal));
        lines.Add("ScaleState" + n + "=" +
                  (e->ScaleState < ScaleStateCount ? ScaleStateNames[e->ScaleState] : ScaleStateNames[0]));
    }
    ini.WriteSectionLines(section, lines);
}

// ---- TMultiUIInfos

void TMultiUIInfos::SetCount(int32_t n) {
    if (n < 0) n = 0;
    // A larger size leaves nil in the new places; the loop below fills them, because the other
    // methods use the items without a test.
    items_.resize(static_cast<size_t>(n));
    for (auto& item : items_)
        if (!item) item = std::make_unique<TUIInfos>();
}

TUIInfos* TMultiUIInfos::GetItem(int32_t i) const {
    if (i < 0 || i >= Count()) throw Exception("List index out of bounds (" + IntToStr(i) + ")");
    return items_[static_cast<size_t>(i)].get();
}

int32_t TMultiUIInfos::TotalEntryCount() const {
    int32_t total = 0;
    for (const auto& item : items_) total += item->EntryCount();
    return total;
}

void TMultiUIInfos::Shrink() {
    while (TotalEntryCount() > Limit) {
        bool found = false;
        int32_t generation = 0;
        for (const auto& item : items_) {
            bool hasOlder = false;
            int32_t g = item->OldestGeneration(hasOlder);
            if (hasOlder) {
                // A later list overrides an earlier one: with generations 1, 2 in the first list
                // and 5, 6 in the second, 5 is removed.
                generation = g;
                found = true;
            }
        }
        // Once each list is down to one generation or none, the total may stay above Limit. Until
        // then each pass removes at least one entry, so the loop ends.
        if (!found) return;
        for (auto& item : items_) item->RemoveGeneration(generation);
    }
}

void TMultiUIInfos::SaveToIni(TCustomIniFile& ini, int32_t minGeneration) const {
    ini.WriteInteger("MultiUIInfos", "Count", Count());
    for (int32_t i = 0; i < Count(); ++i) items_[static_cast<size_t>(i)]->SaveToIni(ini, "UIInfo" + IntToStr(i), minGeneration);
}

}  // namespace sba
