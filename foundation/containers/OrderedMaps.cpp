/*
 * Picks the bucket for integer and text keys and implements the typed reads and writes of the
 * ordered maps. Reads go through the const Find and leave the map unchanged, answering a default
 * for a missing key, while the Set methods of the key-to-value maps create the item first and then
 * fill it.
 */
#include "OrderedMaps.h"

#include "Rounding.h"

namespace sba {

int32_t IntKeyBucket(int32_t key, int32_t bucketCount) {
    // Walk order follows the remainder, not the key: 1002 (bucket 2) comes before 5 (bucket 5).
    int32_t r = key % bucketCount;
    return r < 0 ? 0 : r;
}

int32_t TextKeyBucket(const std::string& key, int32_t bucketCount) {
    double f = static_cast<double>(static_cast<long double>(ElfHash(key)) * 0.618034L);
    // Subtracting a half makes the rounding act as a floor. For "a" the hash 97 gives 59.949298, r
    // is 59, and 0.949298 of 1000 buckets yields 949.
    int64_t r = RoundHalfEven(static_cast<long double>(f) - 0.5L);
    long double frac = static_cast<long double>(f) - static_cast<long double>(r);
    // An odd whole f rounds down one too far (3 - 0.5 goes to 2), leaving a fraction of 1.
    if (frac == 1.0L) frac = 0.0L;
    int64_t b = RoundHalfEven(frac * static_cast<long double>(bucketCount) - 0.5L);
    if (b < 0) return 0;
    if (b >= bucketCount) return bucketCount - 1;
    return static_cast<int32_t>(b);
}

// ---- TSetOfIds

void TSetOfIds::SetMember(int32_t id, bool member) {
    bool found = false;
    TBucketPos pos;
    // InsertAt does not test for presence, so found is what keeps an id from being stored twice.
    Locate(id, found, pos);
    if (member && !found)
        InsertAt(pos, id);
    else if (!member && found)
        DeleteAt(pos);
}

// ---- TMapIdToVars

TSharedVars TMapIdToVars::GetValues(int32_t id) const {
    const TIdVarsItem* item = Find(id);
    if (item && item->Values) return item->Values;
    // This array is not stored, so changes made to it never reach the map.
    return std::make_shared<TArrayOfVars>();
}

void TMapIdToVars::SetValues(int32_t id, TSharedVars values) { Find(id, true)->Values = std::move(values); }

TSharedVars TMapIdToVars::ValuesAtPos(const TBucketPos& pos) const {
    const TSharedVars& v = ItemAtPos(pos).Values;
    return v ? v : std::make_shared<TArrayOfVars>();
}

// ---- TMapIdToPtrs, TMapIdToInd

void* TMapIdToPtrs::GetPtr(int32_t id) const {
    const TIdPtrItem* item = Find(id);
    return item ? item->Ptr : nullptr;
}

void TMapIdToPtrs::SetPtr(int32_t id, void* ptr) { Find(id, true)->Ptr = ptr; }

int32_t TMapIdToInd::GetIndex(int32_t id) const {
    const TIdIndItem* item = Find(id);
    return item ? item->Index : -1;
}

void TMapIdToInd::SetIndex(int32_t id, int32_t index) { Find(id, true)->Index = index; }

// ---- Text-keyed maps

void* TMapStrToPtr::GetPtr(const std::string& key) const {
    const TStrPtrItem* item = Find(key);
    return item ? item->Ptr : nullptr;
}

void TMapStrToPtr::SetPtr(const std::string& key, void* ptr) { Find(key, true)->Ptr = ptr; }

int32_t TMapStrToInd::GetIndex(const std::string& key) const {
    const TStrIndItem* item = Find(key);
    return item ? item->Index : -1;
}

void TMapStrToInd::SetIndex(const std::string& key, int32_t index) { Find(key, true)->Index = index; }

std::string TMapStrToStr::GetValue(const std::string& key) const {
    const TStrStrItem* item = Find(key);
    return item ? item->Value : std::string();
}

void TMapStrToStr::SetValue(const std::string& key, const std::string& value) { Find(key, true)->Value = value; }

TBucketPos TMapStrToStr::InsertAt(const TBucketPos& hint, const std::string& key, const std::string& value) {
    // A present key gets a second item after the first, and GetValue keeps returning the earlier
    // one.
    TBucketPos pos = TMapStrToData<TStrStrItem>::InsertAt(hint, key);
    ItemAtPos(pos).Value = value;
    return pos;
}

}  // namespace sba
