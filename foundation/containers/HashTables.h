#pragma once
// Chained hash tables with a bucket count fixed at creation. The bucket of a key and the order of
// insertion within a bucket decide the order of a walk, which callers turn into the order of stored
// rows, so the bucket function is exact (extended-precision product, halves rounded to even).
// Every table owns its elements and frees them on Clear and destruction.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SBTypes.h"

namespace sba {

// Common base of the elements kept in the hash tables (and of objects handed to TGenStrHTable).
class THashElement {
public:
    virtual ~THashElement() = default;
};

// A position in a bucketed container: bucket, index within the bucket.
struct TBucketPos {
    int32_t Bucket = 0;
    int32_t Index = 0;
    bool operator==(const TBucketPos& o) const = default;
};

using THashBucket = std::vector<std::unique_ptr<THashElement>>;

class THashTable {
public:
    explicit THashTable(int32_t bucketCount);
    virtual ~THashTable();
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    // Removes the element(s) of Key as the table defines; the key's bucket, or -1 without removal.
    virtual int32_t Remove(int64_t key) = 0;
    // Frees every element and every bucket list; the bucket count stays.
    virtual void Clear();

    int32_t GetBucketIndex(int64_t key) const;
    int32_t BucketCount() const { return count_; }
    bool ReverseIndex = false;

    // Walk: buckets in ascending order, each bucket in insertion order.
    TBucketPos FirstPos() const;
    TBucketPos EndPos() const { return TBucketPos{count_, 0}; }
    TBucketPos NextPos(const TBucketPos& pos) const;
    bool IsEndPos(const TBucketPos& pos) const { return pos.Bucket >= count_; }
    static bool SamePos(const TBucketPos& a, const TBucketPos& b) { return a == b; }
    THashElement* ItemAtPos(const TBucketPos& pos) const;

protected:
    // The bucket's list, or nullptr while it has none.
    THashBucket* Bucket(int32_t bucket) const { return buckets_[static_cast<size_t>(bucket)].get(); }
    // Appends to a bucket (creating its list); the index the element got.
    int32_t Append(int32_t bucket, std::unique_ptr<THashElement> element);
    // Deletes and frees one element; the list's spare capacity is cut when it exceeds 4.
    void EraseAt(int32_t bucket, int32_t index);
    // Frees the list of a bucket (with any elements still in it) and sets the bucket to nil.
    void DropBucket(int32_t bucket) { buckets_[static_cast<size_t>(bucket)].reset(); }

    // First element of a 64-bit key in its bucket (elements with a member Key).
    template <class E>
    E* FindKey(int64_t key, int32_t* bucketOut = nullptr, int32_t* indexOut = nullptr) const {
        int32_t b = GetBucketIndex(key);
        if (bucketOut) *bucketOut = b;
        if (THashBucket* list = Bucket(b)) {
            for (size_t i = 0; i < list->size(); ++i) {
                auto* e = static_cast<E*>((*list)[i].get());
                if (e->Key == key) {
                    if (indexOut) *indexOut = static_cast<int32_t>(i);
                    return e;
                }
            }
        }
        return nullptr;
    }

    // Removes and frees the first element of Key; the key's bucket.
    template <class E>
    int32_t RemoveKey(int64_t key, bool dropEmptyList) {
        int32_t b = 0, i = 0;
        if (FindKey<E>(key, &b, &i)) {
            EraseAt(b, i);
            if (dropEmptyList && Bucket(b)->empty()) DropBucket(b);
        }
        return b;
    }

private:
    int32_t count_;
    int32_t multiplier_;
    std::vector<std::unique_ptr<THashBucket>> buckets_;
};

// ---- Elements

class THashElementVar : public THashElement {
public:
    uint16_t Status = 65535;  // 65535: unset
    int64_t Key = 0;
    int32_t Ids[2] = {-1, -1};
    uint8_t Flag = 0;
    std::string Text;  // the element's type text
    std::string Text2;
    int32_t Ints[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint16_t Words[5] = {65535, 65535, 65535, 65535, 65535};
    double Floats[8] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    TDoubleArray Sums;  // empty until values arrive, then eleven running sums
    std::string Text3;
    std::string Text4;
    int32_t Counter = 0;
    int32_t Last = -1;
    // A download's HTTP status, retry count, last socket error, socket function error, breakdown
    // stage error and server address.
    int32_t Codes[6] = {0, 0, 0, 0, 0, 0};

    static constexpr int SumCount = 11;

    // Unset takes the new status; 2 becomes 0 on 0; 1 becomes 2 on 2; everything else stays.
    void MergeStatus(uint16_t status);
    // Adds the positive entries of Values (at most eleven) to the sums; the text is kept when set.
    void AddValues(const TDoubleArray& values, const std::string& text);
};

class TErrElementVar : public THashElement {
public:
    int64_t Key = 0;
    int32_t Ints[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    double Floats[2] = {0.0, 0.0};
    int32_t Extra = 0;

    // Copies the twelve integers and the two floating-point values; Key and Extra stay.
    void CopyFrom(const TErrElementVar& source);
};

using TChildPair = std::pair<int32_t, int32_t>;

class TFatherIDVar : public THashElement {
public:
    int64_t Key = 0;
    std::vector<TChildPair> Children;  // in arrival order
};

class TStrHashVar : public THashElement {
public:
    std::string Key;
    int32_t Value = 0;
};

class TNumbersVal : public THashElement {
public:
    int32_t Key = 0;
    int32_t Count = 0;
    std::string Text;
    TIntegerArray Values;  // Count entries
};

class TStrToStrVar : public THashElement {
public:
    std::string Key;
    TStringArray Values;
};

class THashContainer : public THashElement {
public:
    std::string Key;
    std::unique_ptr<THashElement> Obj;  // owned
};

class TStrObject : public THashElement {
public:
    std::string Key;
    std::string Value;
};

class TStrLocInfo : public THashElement {
public:
    std::string Key;
    int32_t Counter = 0;
};

class THSObject : public THashElement {
public:
    int64_t Key = 0;
    std::string Text;
};

class TSyncTransEvent : public THashElement {
public:
    int64_t Key = 0;
    double Time1 = 0.0;
    double Time2 = 0.0;
};

// ---- 64-bit keyed tables

// One element per key; Handler is called for each element by ClearWithHandler only.
class TBDHashTable : public THashTable {
public:
    using TBDHandler = std::function<void(void* data, THashElementVar* element)>;

    explicit TBDHashTable(int32_t bucketCount) : THashTable(bucketCount) {}

    // Finds or creates the element of Key (IsNew set to true only when created); non-empty Values
    // are added to the sums, otherwise Text replaces the element's text; Flag is stored.
    THashElementVar* Add(const TDoubleArray& values, const std::string& text, uint8_t flag, int64_t key,
                         bool& isNew);
    THashElementVar* Find(int64_t key) const { return FindKey<THashElementVar>(key); }
    int32_t Remove(int64_t key) override { return RemoveKey<THashElementVar>(key, false); }
    // Calls Handler(HandlerData, element) for every element in walk order, then frees them all.
    void ClearWithHandler();
    THashElementVar* ItemAtPos(const TBucketPos& pos) const {
        return static_cast<THashElementVar*>(THashTable::ItemAtPos(pos));
    }

    TBDHandler Handler;
    void* HandlerData = nullptr;
};

// Father instance to its children, one element per key.
class TFIDHashTable : public THashTable {
public:
    explicit TFIDHashTable(int32_t bucketCount) : THashTable(bucketCount) {}

    // Appends the pair to Key's children (creating the element); always 1.
    int32_t Add(int64_t key, const TChildPair& child);
    TFatherIDVar* Find(int64_t key) const { return FindKey<TFatherIDVar>(key); }
    // A bucket list left empty is freed.
    int32_t Remove(int64_t key) override { return RemoveKey<TFatherIDVar>(key, true); }
    TFatherIDVar* ItemAtPos(const TBucketPos& pos) const {
        return static_cast<TFatherIDVar*>(THashTable::ItemAtPos(pos));
    }
};

// Kept errors; a key may occur several times.
class TErrHashTable : public THashTable {
public:
    explicit TErrHashTable(int32_t bucketCount) : THashTable(bucketCount) {}

    TErrElementVar* Add(int64_t key);  // always a new element
    TErrElementVar* Find(int64_t key) const { return FindKey<TErrElementVar>(key); }  // the first
    int32_t Remove(int64_t key) override { return RemoveKey<TErrElementVar>(key, false); }
    // The bucket's list, or nullptr (also for an index outside the table).
    const THashBucket* GetBucket(int32_t bucket) const;
    // Empties the bucket and sets it to nil; its elements are handed to the caller, who takes them
    // over (they are freed when the caller drops them).
    std::vector<std::unique_ptr<TErrElementVar>> ClearBucket(int32_t bucket);
    TErrElementVar* ItemAtPos(const TBucketPos& pos) const {
        return static_cast<TErrElementVar*>(THashTable::ItemAtPos(pos));
    }
};

// Synchronised transaction events; a key may occur several times; no removal.
class TSyncTransHashTable : public THashTable {
public:
    explicit TSyncTransHashTable(int32_t bucketCount) : THashTable(bucketCount) {}

    TSyncTransEvent* Add(int64_t key, double time1, double time2);  // always a new element
    TSyncTransEvent* Find(int64_t key) const { return FindKey<TSyncTransEvent>(key); }
    int32_t Remove(int64_t) override { return -1; }
    TSyncTransEvent* ItemAtPos(const TBucketPos& pos) const {
        return static_cast<TSyncTransEvent*>(THashTable::ItemAtPos(pos));
    }
};

// Handle to text; an existing handle keeps its text.
class THandleToStrMap : public THashTable {
public:
    explicit THandleToStrMap(int32_t bucketCount) : THashTable(bucketCount) {}

    void Add(const std::string& text, int64_t key);
    THSObject* Find(int64_t key) const { return FindKey<THSObject>(key); }
    std::string GetText(int64_t key) const;  // empty when missing
    int32_t Remove(int64_t key) override { return RemoveKey<THSObject>(key, false); }
    THSObject* ItemAtPos(const TBucketPos& pos) const { return static_cast<THSObject*>(THashTable::ItemAtPos(pos)); }
};

// 32-bit key to one or (MultiValue) several distinct numbers; no removal.
class TNumbersHashTable : public THashTable {
public:
    explicit TNumbersHashTable(int32_t bucketCount) : THashTable(bucketCount) {}

    void Add(int32_t key, int32_t value);
    void AddText(int32_t key, const std::string& text);
    TNumbersVal* Find(int32_t key) const;
    // The first value of Key; Default when Key is missing or holds no value.
    int32_t GetValue(int32_t key) const;
    int32_t Remove(int64_t) override { return -1; }
    TNumbersVal* ItemAtPos(const TBucketPos& pos) const { return static_cast<TNumbersVal*>(THashTable::ItemAtPos(pos)); }

    bool MultiValue = false;
    int32_t Default = -1;
};

// The ELF hash of the System V object file format; always below 2^28.
uint32_t ElfHash(const std::string& text);

// Text to number, one element per key; with ReverseIndex on, the number leads back to its key.
class TStrHashTable : public THashTable {
public:
    explicit TStrHashTable(int32_t bucketCount) : THashTable(bucketCount) {}

    static uint32_t HashKey(const std::string& text) { return ElfHash(text); }
    // A present key keeps its value. A negative value is never recorded in the reverse index.
    void Add(const std::string& key, int32_t value);
    int32_t Find(const std::string& key) const;  // -1 when missing
    bool TryFind(const std::string& key, int32_t& value) const;
    // The key recorded under Value; false (and an empty key) when none was recorded.
    bool GetKeyOf(int32_t value, std::string& key) const;
    int32_t Remove(int64_t) override { return -1; }
    void Clear() override;
    TStrHashVar* ItemAtPos(const TBucketPos& pos) const { return static_cast<TStrHashVar*>(THashTable::ItemAtPos(pos)); }

private:
    TStrHashVar* FindVar(const std::string& key) const;
    std::vector<TBucketPos> reverse_;  // unset entries have bucket -1
};

// Base of the text-keyed tables; no removal.
class TBaseStrHashTable : public THashTable {
public:
    explicit TBaseStrHashTable(int32_t bucketCount) : THashTable(bucketCount) {}

    static uint32_t HashKey(const std::string& text) { return ElfHash(text); }
    int32_t BucketOfText(const std::string& text) const { return GetBucketIndex(HashKey(text)); }
    int32_t Remove(int64_t) override { return -1; }

protected:
    // First element of a text key (elements with a member Key), compared byte by byte.
    template <class E>
    E* FindText(const std::string& key) const {
        if (THashBucket* list = Bucket(BucketOfText(key))) {
            for (const auto& p : *list) {
                auto* e = static_cast<E*>(p.get());
                if (e->Key == key) return e;
            }
        }
        return nullptr;
    }
    template <class E>
    E* AppendText(const std::string& key) {
        auto e = std::make_unique<E>();
        e->Key = key;
        E* raw = e.get();
        Append(BucketOfText(key), std::move(e));
        return raw;
    }
};

// Text to a list of texts (equal values kept twice).
class TStrToStrMap : public TBaseStrHashTable {
public:
    explicit TStrToStrMap(int32_t bucketCount) : TBaseStrHashTable(bucketCount) {}

    TStrToStrVar* FindVar(const std::string& key) const { return FindText<TStrToStrVar>(key); }
    std::string GetValue(const std::string& key) const;  // the first value, or empty
    void Add(const std::string& key, const std::string& value);
    TStrToStrVar* ItemAtPos(const TBucketPos& pos) const { return static_cast<TStrToStrVar*>(THashTable::ItemAtPos(pos)); }
};

// Text to an owned object; a second object for a present key goes to Handler (when set).
class TGenStrHTable : public TBaseStrHashTable {
public:
    using TGenHandler = std::function<void(THashElement* stored, THashElement* added)>;

    explicit TGenStrHTable(int32_t bucketCount) : TBaseStrHashTable(bucketCount) {}

    THashContainer* Find(const std::string& key) const { return FindText<THashContainer>(key); }
    // A new key takes Obj over (the result is nullptr). For a present key Handler(stored, Obj) is
    // called when HasHandler is set; Obj is not taken and comes back to the caller.
    std::unique_ptr<THashElement> Add(const std::string& key, std::unique_ptr<THashElement> obj);
    THashContainer* ItemAtPos(const TBucketPos& pos) const { return static_cast<THashContainer*>(THashTable::ItemAtPos(pos)); }

    bool HasHandler = false;
    TGenHandler Handler;
};

// Text to text; the first value stored for a key stays.
class TStringsMap : public TBaseStrHashTable {
public:
    explicit TStringsMap(int32_t bucketCount) : TBaseStrHashTable(bucketCount) {}

    // The stored value of a present key; otherwise Key is added with Value and Value is the answer.
    std::string AddOrGet(const std::string& key, const std::string& value);
    TStrObject* ItemAtPos(const TBucketPos& pos) const { return static_cast<TStrObject*>(THashTable::ItemAtPos(pos)); }
};

// Texts in use, each with a counter.
class TStrLoactionMap : public TBaseStrHashTable {
public:
    explicit TStrLoactionMap(int32_t bucketCount) : TBaseStrHashTable(bucketCount) {}

    TStrLocInfo* Find(const std::string& key) const { return FindText<TStrLocInfo>(key); }
    void Add(const std::string& key);  // counter 0; a present key is left alone
    TStrLocInfo* ItemAtPos(const TBucketPos& pos) const { return static_cast<TStrLocInfo*>(THashTable::ItemAtPos(pos)); }
};

}  // namespace sba
