#pragma once
// Ordered maps: 1000 buckets, each holding its items sorted by key, so that a lookup stops at the
// first key not below the wanted one and a bucket walks in key order. Integer keys pick the bucket
// by key mod 1000 (negative keys: bucket 0), texts by the ELF hash and the golden-ratio rule.
// Items are records held by value in their bucket: the map owns them; what an item points to
// stays with the caller.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HashTables.h"
#include "Variant.h"

namespace sba {

constexpr int32_t OrderedMapBuckets = 1000;

// Bucket of an integer key: Key mod the bucket count (truncating); negative keys fall into bucket 0.
int32_t IntKeyBucket(int32_t key, int32_t bucketCount);
// Bucket of a text key: round(frac(ElfHash × 0.618034) × bucketCount − 0.5), halves to even.
int32_t TextKeyBucket(const std::string& key, int32_t bucketCount);

// The shared machinery of both bases. A concrete map supplies GetKey and CreateItem; FreeItem
// releases what an item holds before it is removed (the record itself is destroyed with its slot).
template <class TKey, class TItem>
class TSortedBucketMap {
public:
    using TBucketList = std::vector<TItem>;

    TSortedBucketMap() : buckets_(OrderedMapBuckets) {}
    virtual ~TSortedBucketMap() = default;
    TSortedBucketMap(const TSortedBucketMap&) = delete;
    TSortedBucketMap& operator=(const TSortedBucketMap&) = delete;

    int32_t Count() const { return count_; }
    int32_t BucketCount() const { return static_cast<int32_t>(buckets_.size()); }

    // The item of Key; when missing and Create is true a new item is inserted in key order.
    TItem* Find(const TKey& key, bool create) {
        bool found = false;
        TBucketPos pos;
        Locate(key, found, pos);
        if (found) return &List(pos.Bucket)[static_cast<size_t>(pos.Index)];
        if (!create) return nullptr;
        return InsertItem(pos.Bucket, pos.Index, key);
    }
    const TItem* Find(const TKey& key) const {
        bool found = false;
        TBucketPos pos;
        Locate(key, found, pos);
        return found ? &(*buckets_[static_cast<size_t>(pos.Bucket)])[static_cast<size_t>(pos.Index)] : nullptr;
    }

    // Found tells whether Key is present; Pos is its position or the place where it would go.
    void Locate(const TKey& key, bool& found, TBucketPos& pos) const {
        int32_t b = BucketOf(key);
        pos = TBucketPos{b, 0};
        found = false;
        const TBucketList* list = buckets_[static_cast<size_t>(b)].get();
        if (!list) return;
        // The first key not below Key, by halving: a bucket of a large map holds many keys.
        const auto at = std::lower_bound(list->begin(), list->end(), key,
                                         [this](const TItem& item, const TKey& k) { return GetKey(item) < k; });
        found = at != list->end() && GetKey(*at) == key;
        pos.Index = static_cast<int32_t>(at - list->begin());
    }

    // Inserts a new item for Key (after any equal keys), searching from Hint; no test for presence.
    TBucketPos InsertAt(const TBucketPos& hint, const TKey& key) {
        int32_t b = BucketOf(key);
        int32_t start = (b == hint.Bucket) ? hint.Index : 0;
        TBucketList& list = List(b);
        int32_t n = static_cast<int32_t>(list.size());
        if (start < 0) start = 0;
        if (start >= n) {
            start = n;
            if (n > 0 && !(GetKey(list.back()) < key)) start = 0;
        }
        while (start < n && !(key < GetKey(list[static_cast<size_t>(start)]))) ++start;
        InsertItem(b, start, key);
        return TBucketPos{b, start};
    }

    // Frees the item at Pos and removes it.
    void DeleteAt(const TBucketPos& pos) {
        TBucketList& list = List(pos.Bucket);
        auto it = list.begin() + pos.Index;
        FreeItem(*it);
        list.erase(it);
        --count_;
    }

    // Frees every item and every list.
    void Clear() {
        for (auto& list : buckets_) {
            if (!list) continue;
            for (auto& item : *list) FreeItem(item);
            list.reset();
        }
        count_ = 0;
    }

    // Walk: buckets in ascending order, each bucket in ascending key order.
    TBucketPos FirstPos() const { return Following(0); }
    TBucketPos EndPos() const { return TBucketPos{BucketCount(), 0}; }
    bool IsEndPos(const TBucketPos& pos) const { return pos.Bucket >= BucketCount(); }
    TBucketPos NextPos(const TBucketPos& pos) const {
        if (IsEndPos(pos)) return EndPos();
        const TBucketList* list = buckets_[static_cast<size_t>(pos.Bucket)].get();
        if (list && pos.Index + 1 < static_cast<int32_t>(list->size())) return TBucketPos{pos.Bucket, pos.Index + 1};
        return Following(pos.Bucket + 1);
    }
    TItem& ItemAtPos(const TBucketPos& pos) { return List(pos.Bucket)[static_cast<size_t>(pos.Index)]; }
    const TItem& ItemAtPos(const TBucketPos& pos) const {
        return (*buckets_[static_cast<size_t>(pos.Bucket)])[static_cast<size_t>(pos.Index)];
    }

protected:
    virtual int32_t BucketOf(const TKey& key) const = 0;
    virtual const TKey& GetKey(const TItem& item) const = 0;
    virtual TItem CreateItem(const TKey& key) = 0;
    virtual void FreeItem(TItem&) {}

private:
    TBucketList& List(int32_t b) {
        auto& slot = buckets_[static_cast<size_t>(b)];
        if (!slot) slot = std::make_unique<TBucketList>();
        return *slot;
    }
    TItem* InsertItem(int32_t b, int32_t index, const TKey& key) {
        TBucketList& list = List(b);
        auto it = list.insert(list.begin() + index, CreateItem(key));
        ++count_;
        return &*it;
    }
    TBucketPos Following(int32_t from) const {
        for (int32_t b = from; b < BucketCount(); ++b) {
            const TBucketList* list = buckets_[static_cast<size_t>(b)].get();
            if (list && !list->empty()) return TBucketPos{b, 0};
        }
        return EndPos();
    }

    std::vector<std::unique_ptr<TBucketList>> buckets_;
    int32_t count_ = 0;
};

// Base of the integer-keyed maps.
template <class TItem>
class TMapIndToData : public TSortedBucketMap<int32_t, TItem> {
protected:
    int32_t BucketOf(const int32_t& key) const override { return IntKeyBucket(key, this->BucketCount()); }
};

// Base of the text-keyed maps; texts compare by their bytes as unsigned characters.
template <class TItem>
class TMapStrToData : public TSortedBucketMap<std::string, TItem> {
protected:
    int32_t BucketOf(const std::string& key) const override { return TextKeyBucket(key, this->BucketCount()); }
};

// ---- Integer-keyed maps

// A set of ids; each item is the id itself.
class TSetOfIds : public TMapIndToData<int32_t> {
public:
    bool Contains(int32_t id) const { return Find(id) != nullptr; }
    // Adds or removes Id.
    void SetMember(int32_t id, bool member);
    int32_t IdAtPos(const TBucketPos& pos) const { return ItemAtPos(pos); }

protected:
    const int32_t& GetKey(const int32_t& item) const override { return item; }
    int32_t CreateItem(const int32_t& key) override { return key; }
};

using TSharedVars = std::shared_ptr<TArrayOfVars>;

struct TIdVarsItem {
    int32_t Id = 0;
    TSharedVars Values;  // shared with the caller; nullptr stands for the empty array
};

// Id to an array of variants. The array is shared with the caller, not copied.
class TMapIdToVars : public TMapIndToData<TIdVarsItem> {
public:
    // The stored array, or a new empty one when Id is missing (Id is not added).
    TSharedVars GetValues(int32_t id) const;
    void SetValues(int32_t id, TSharedVars values);
    int32_t IdAtPos(const TBucketPos& pos) const { return ItemAtPos(pos).Id; }
    TSharedVars ValuesAtPos(const TBucketPos& pos) const;

protected:
    const int32_t& GetKey(const TIdVarsItem& item) const override { return item.Id; }
    TIdVarsItem CreateItem(const int32_t& key) override { return TIdVarsItem{key, nullptr}; }
};

struct TIdPtrItem {
    int32_t Id = 0;
    void* Ptr = nullptr;  // not owned
};

class TMapIdToPtrs : public TMapIndToData<TIdPtrItem> {
public:
    void* GetPtr(int32_t id) const;  // nullptr when missing
    void SetPtr(int32_t id, void* ptr);

protected:
    const int32_t& GetKey(const TIdPtrItem& item) const override { return item.Id; }
    TIdPtrItem CreateItem(const int32_t& key) override { return TIdPtrItem{key, nullptr}; }
};

struct TIdIndItem {
    int32_t Id = 0;
    int32_t Index = -1;
};

class TMapIdToInd : public TMapIndToData<TIdIndItem> {
public:
    int32_t GetIndex(int32_t id) const;  // -1 when missing
    void SetIndex(int32_t id, int32_t index);

protected:
    const int32_t& GetKey(const TIdIndItem& item) const override { return item.Id; }
    TIdIndItem CreateItem(const int32_t& key) override { return TIdIndItem{key, -1}; }
};

// ---- Text-keyed maps

struct TStrPtrItem {
    std::string Key;
    void* Ptr = nullptr;  // not owned
};

class TMapStrToPtr : public TMapStrToData<TStrPtrItem> {
public:
    void* GetPtr(const std::string& key) const;  // nullptr when missing
    void SetPtr(const std::string& key, void* ptr);

protected:
    const std::string& GetKey(const TStrPtrItem& item) const override { return item.Key; }
    TStrPtrItem CreateItem(const std::string& key) override { return TStrPtrItem{key, nullptr}; }
};

struct TStrIndItem {
    std::string Key;
    int32_t Index = -1;
};

class TMapStrToInd : public TMapStrToData<TStrIndItem> {
public:
    int32_t GetIndex(const std::string& key) const;  // -1 when missing
    void SetIndex(const std::string& key, int32_t index);

protected:
    const std::string& GetKey(const TStrIndItem& item) const override { return item.Key; }
    TStrIndItem CreateItem(const std::string& key) override { return TStrIndItem{key, -1}; }
};

struct TStrStrItem {
    std::string Key;
    std::string Value;
};

class TMapStrToStr : public TMapStrToData<TStrStrItem> {
public:
    std::string GetValue(const std::string& key) const;  // empty when missing
    void SetValue(const std::string& key, const std::string& value);
    const std::string& ValueAtPos(const TBucketPos& pos) const { return ItemAtPos(pos).Value; }
    // The base insert at Hint, then Value is stored in the new item; the new item's position.
    TBucketPos InsertAt(const TBucketPos& hint, const std::string& key, const std::string& value);
    using TMapStrToData<TStrStrItem>::InsertAt;

protected:
    const std::string& GetKey(const TStrStrItem& item) const override { return item.Key; }
    TStrStrItem CreateItem(const std::string& key) override { return TStrStrItem{key, std::string()}; }
};

}  // namespace sba
