/*
 * Stores heap-allocated elements in a fixed number of buckets and builds the specialised tables on
 * that. A key is hashed to a bucket by a golden-ratio multiplication, and the bucket's list is
 * then searched in order; text keys are first turned into a number. Append does not look for
 * duplicates, so each table's own Add decides whether an equal key is merged, ignored or stored
 * again. Tables own their elements, and pointers handed out last until the element is erased or
 * cleared. Positions are bucket and index pairs, which erasing can shift.
 */
#include "HashTables.h"

#include <algorithm>
#include <cmath>

#include "Rounding.h"

namespace sba {

namespace {
// 0.618034 to six decimals as the nearest extended-precision value.
constexpr long double kGolden = 0.618034L;
}  // namespace

// ---- THashTable

THashTable::THashTable(int32_t bucketCount)
    : count_(bucketCount < 1 ? 1 : bucketCount),
      multiplier_(count_ - 1),
      buckets_(static_cast<size_t>(count_)) {}

THashTable::~THashTable() = default;

// Frees the lists with their elements but keeps the number of buckets, so the table can be filled
// again at once.
void THashTable::Clear() {
    for (auto& b : buckets_) b.reset();
}

namespace {
// RoundHalfEven(x - 0.5) in double arithmetic, for 0 <= x < 2^52: x - 0.5 is then exact in double
// (key x golden is 0 or at least 0.618), or it lies in [-0.5, 0) and rounds to 0 either way.
int64_t RoundBelowHalf(double x) {
    const double v = x - 0.5;
    const double fl = std::floor(v);
    const double diff = v - fl;
    // Ties go to the even number: 2.0 becomes 1.5 and gives 2, while 3.0 becomes 2.5 and also
    // gives 2. Other values are rounded down, as 2.7 to 2.
    const auto r = static_cast<int64_t>(fl);
    // Without branches: the fraction is as likely above a half as below it.
    return r + static_cast<int64_t>((diff > 0.5) | ((diff == 0.5) & ((r & 1) != 0)));
}
}  // namespace

// Takes the fraction of key times the golden constant and scales it by the bucket count less one.
// With 11 buckets, key 1 gives 0.618034, r is 0, t is 6.18034 and the bucket is 6. Changing a
// rounding or a precision here would move keys to other buckets and so change the order of
// iteration.
int32_t THashTable::GetBucketIndex(int64_t key) const {
    // f and t are stored as 64-bit floating point; the arithmetic runs in extended precision.
    double f = static_cast<double>(static_cast<long double>(key) * kGolden);
    int64_t r = 0, b = 0;
    // The bound is 2^52; negative and larger products take the extended-precision path below.
    if (f >= 0 && f < 4503599627370496.0) {
        // The same roundings without extended precision: f - r is exact in double here.
        r = RoundBelowHalf(f);
        const double t = static_cast<double>(static_cast<long double>(f - static_cast<double>(r)) *
                                             static_cast<long double>(multiplier_));
        b = RoundBelowHalf(t);
    } else {
        r = RoundHalfEven(static_cast<long double>(f) - 0.5L);
        double t = static_cast<double>((static_cast<long double>(f) - static_cast<long double>(r)) *
                                       static_cast<long double>(multiplier_));
        b = RoundHalfEven(static_cast<long double>(t) - 0.5L);
    }
    // Keeps the index inside the bucket array whatever the rounding gave.
    if (b < 0) return 0;
    if (b >= count_) return count_ - 1;
    return static_cast<int32_t>(b);
}

TBucketPos THashTable::FirstPos() const {
    for (int32_t b = 0; b < count_; ++b) {
        const THashBucket* list = Bucket(b);
        if (list && !list->empty()) return TBucketPos{b, 0};
    }
    return EndPos();
}

// Goes through the rest of the bucket, then on to the next one that is not empty, so the order is
// by bucket and, within it, by insertion.
TBucketPos THashTable::NextPos(const TBucketPos& pos) const {
    if (IsEndPos(pos) || pos.Bucket < 0) return EndPos();
    const THashBucket* list = Bucket(pos.Bucket);
    if (list && pos.Index + 1 < static_cast<int32_t>(list->size())) return TBucketPos{pos.Bucket, pos.Index + 1};
    for (int32_t b = pos.Bucket + 1; b < count_; ++b) {
        const THashBucket* next = Bucket(b);
        if (next && !next->empty()) return TBucketPos{b, 0};
    }
    return EndPos();
}

// Any position out of range gives nullptr, the end position and the {-1, 0} fillers of the reverse
// index included.
THashElement* THashTable::ItemAtPos(const TBucketPos& pos) const {
    if (pos.Bucket < 0 || pos.Bucket >= count_ || pos.Index < 0) return nullptr;
    const THashBucket* list = Bucket(pos.Bucket);
    if (!list || pos.Index >= static_cast<int32_t>(list->size())) return nullptr;
    return (*list)[static_cast<size_t>(pos.Index)].get();
}

// The caller supplies a valid bucket, the one its key hashes to. The list is created with its
// first element, and the returned index completes the position.
int32_t THashTable::Append(int32_t bucket, std::unique_ptr<THashElement> element) {
    auto& slot = buckets_[static_cast<size_t>(bucket)];
    if (!slot) slot = std::make_unique<THashBucket>();
    slot->push_back(std::move(element));
    return static_cast<int32_t>(slot->size()) - 1;
}

// The bucket must exist and hold the index; neither is checked. Later elements move down by one,
// so positions kept for them no longer fit.
void THashTable::EraseAt(int32_t bucket, int32_t index) {
    THashBucket* list = Bucket(bucket);
    list->erase(list->begin() + index);
    // Gives memory back only when more than four places are spare, so that not every removal
    // reallocates.
    if (list->capacity() - list->size() > 4) list->shrink_to_fit();
}

// ---- Elements

void THashElementVar::MergeStatus(uint16_t status) {
    // 65535 gives way to whatever comes first. After that only 2 to 0 and 1 to 2 are changes, so
    // the order counts: 1 then 0 stays 1, but 1, 2, 0 ends at 0.
    if (status == Status) return;
    if (Status == 65535)
        Status = status;
    else if (Status == 2 && status == 0)
        Status = 0;
    else if (Status == 1 && status == 2)
        Status = 2;
}

void THashElementVar::AddValues(const TDoubleArray& values, const std::string& text) {
    // The sums are allocated with the first values, so an element that only carries text stays
    // small.
    if (Sums.empty()) {
        Sums.assign(SumCount, 0.0);
        Floats[0] = 0.0;
    }
    // Surplus values are ignored and missing ones leave their sums alone; only values above 0 are
    // added.
    size_t n = std::min(values.size(), static_cast<size_t>(SumCount));
    for (size_t i = 0; i < n; ++i)
        if (values[i] > 0) Sums[i] += values[i];
    // The first text that is not empty stays, whatever later calls bring.
    if (Text.empty()) Text = text;
}

// The key is not copied, so the target keeps its place in its table.
void TErrElementVar::CopyFrom(const TErrElementVar& source) {
    std::copy(std::begin(source.Ints), std::end(source.Ints), std::begin(Ints));
    std::copy(std::begin(source.Floats), std::end(source.Floats), std::begin(Floats));
}

// ---- TBDHashTable

THashElementVar* TBDHashTable::Add(const TDoubleArray& values, const std::string& text, uint8_t flag,
                                   int64_t key, bool& isNew) {
    // b takes the bucket from the search and serves Append, which saves hashing the key twice.
    int32_t b = 0;
    THashElementVar* e = FindKey<THashElementVar>(key, &b);
    if (!e) {
        auto made = std::make_unique<THashElementVar>();
        made->Key = key;
        e = made.get();
        Append(b, std::move(made));
        // Only ever set to true here, so the caller has to start with false.
        isNew = true;
    }
    // With values the text is kept once set; without values it is replaced on each call.
    if (!values.empty())
        e->AddValues(values, text);
    else
        e->Text = text;
    e->Flag = flag;
    return e;
}

void TBDHashTable::ClearWithHandler() {
    // Every element is handed to the handler while the table is still whole, so that a handler
    // looking up other elements never meets a freed one; then all are freed.
    if (Handler) {
        for (TBucketPos p = FirstPos(); !IsEndPos(p); p = NextPos(p)) Handler(HandlerData, ItemAtPos(p));
    }
    THashTable::Clear();
}

// ---- TFIDHashTable

int32_t TFIDHashTable::Add(int64_t key, const TChildPair& child) {
    int32_t b = 0;
    TFatherIDVar* e = FindKey<TFatherIDVar>(key, &b);
    if (!e) {
        auto made = std::make_unique<TFatherIDVar>();
        made->Key = key;
        e = made.get();
        Append(b, std::move(made));
    }
    // One element per key gathers the children in order of arrival, repeated ones included.
    e->Children.push_back(child);
    return 1;
}

// ---- TErrHashTable

TErrElementVar* TErrHashTable::Add(int64_t key) {
    // There is no search first, so adding a key twice gives two elements.
    auto made = std::make_unique<TErrElementVar>();
    made->Key = key;
    TErrElementVar* e = made.get();
    Append(GetBucketIndex(key), std::move(made));
    return e;
}

const THashBucket* TErrHashTable::GetBucket(int32_t bucket) const {
    if (bucket < 0 || bucket >= BucketCount()) return nullptr;
    return Bucket(bucket);
}

// Hands the bucket's elements over to the caller, whatever their keys; a bucket out of range or
// without a list gives an empty result.
std::vector<std::unique_ptr<TErrElementVar>> TErrHashTable::ClearBucket(int32_t bucket) {
    std::vector<std::unique_ptr<TErrElementVar>> taken;
    if (bucket < 0 || bucket >= BucketCount()) return taken;
    if (THashBucket* list = Bucket(bucket)) {
        // With the room reserved, emplace_back need not allocate between the release of an element
        // and its new owner taking it.
        taken.reserve(list->size());
        for (auto& element : *list) taken.emplace_back(static_cast<TErrElementVar*>(element.release()));
        DropBucket(bucket);
    }
    return taken;
}

// ---- TSyncTransHashTable

TSyncTransEvent* TSyncTransHashTable::Add(int64_t key, double time1, double time2) {
    // Like the error table, this keeps several events under one key.
    auto made = std::make_unique<TSyncTransEvent>();
    made->Key = key;
    made->Time1 = time1;
    made->Time2 = time2;
    TSyncTransEvent* e = made.get();
    Append(GetBucketIndex(key), std::move(made));
    return e;
}

// ---- THandleToStrMap

void THandleToStrMap::Add(const std::string& text, int64_t key) {
    int32_t b = 0;
    // The first text for a key stays; later ones are dropped.
    if (FindKey<THSObject>(key, &b)) return;
    auto made = std::make_unique<THSObject>();
    made->Key = key;
    made->Text = text;
    Append(b, std::move(made));
}

std::string THandleToStrMap::GetText(int64_t key) const {
    const THSObject* e = Find(key);
    return e ? e->Text : std::string();
}

// ---- TNumbersHashTable

TNumbersVal* TNumbersHashTable::Find(int32_t key) const { return FindKey<TNumbersVal>(key); }

// Adding 3, 5 and 3 under one key leaves 3 and 5 with Count 2 when MultiValue is set, and just 3
// with Count 1 when it is not.
void TNumbersHashTable::Add(int32_t key, int32_t value) {
    int32_t b = 0;
    TNumbersVal* e = FindKey<TNumbersVal>(key, &b);
    if (!e) {
        auto made = std::make_unique<TNumbersVal>();
        made->Key = key;
        made->Count = 1;
        made->Values.push_back(value);
        Append(b, std::move(made));
        return;
    }
    if (!MultiValue) return;
    if (std::find(e->Values.begin(), e->Values.end(), value) != e->Values.end()) return;
    e->Values.push_back(value);
    e->Count = static_cast<int32_t>(e->Values.size());
}

void TNumbersHashTable::AddText(int32_t key, const std::string& text) {
    int32_t b = 0;
    if (FindKey<TNumbersVal>(key, &b)) return;
    auto made = std::make_unique<TNumbersVal>();
    made->Key = key;
    made->Text = text;
    Append(b, std::move(made));
}

// An element made by AddText has no values and so gives Default, as a missing key does.
int32_t TNumbersHashTable::GetValue(int32_t key) const {
    const TNumbersVal* e = Find(key);
    if (!e || e->Values.empty()) return Default;
    return e->Values.front();
}

// ---- ELF hash

uint32_t ElfHash(const std::string& text) {
    uint32_t h = 0;
    for (unsigned char c : text) {
        h = (h << 4) + c;
        // The top four bits are folded into bits 4 to 7 and cleared, so the hash stays below 2^28.
        // For "ab" nothing is folded: 97 * 16 + 98 = 1650.
        uint32_t g = h & 0xF0000000u;
        if (g != 0) h = (h ^ (g >> 24)) & ~0xF0000000u;
    }
    return h;
}

// ---- TStrHashTable

TStrHashVar* TStrHashTable::FindVar(const std::string& key) const {
    if (THashBucket* list = Bucket(GetBucketIndex(HashKey(key)))) {
        for (const auto& p : *list) {
            auto* e = static_cast<TStrHashVar*>(p.get());
            // Different texts can share a bucket or even a hash, so the full key decides.
            if (e->Key == key) return e;
        }
    }
    return nullptr;
}

void TStrHashTable::Add(const std::string& key, int32_t value) {
    // A known key keeps its first value, and the reverse index is not touched.
    if (FindVar(key)) return;
    int32_t b = GetBucketIndex(HashKey(key));
    auto made = std::make_unique<TStrHashVar>();
    made->Key = key;
    made->Value = value;
    int32_t index = Append(b, std::move(made));
    if (!ReverseIndex || value < 0) return;
    // Grows with ten places in reserve: value 20 in an empty index makes 30 slots. Unused slots
    // hold a position that ItemAtPos answers with nullptr.
    if (static_cast<size_t>(value) >= reverse_.size())
        reverse_.resize(static_cast<size_t>(value) + 10, TBucketPos{-1, 0});
    // If two keys carry the same value, the later one is found in reverse.
    reverse_[static_cast<size_t>(value)] = TBucketPos{b, index};
}

// A stored -1 looks like a missing key here; TryFind tells them apart.
int32_t TStrHashTable::Find(const std::string& key) const {
    const TStrHashVar* e = FindVar(key);
    return e ? e->Value : -1;
}

bool TStrHashTable::TryFind(const std::string& key, int32_t& value) const {
    const TStrHashVar* e = FindVar(key);
    if (!e) return false;
    value = e->Value;
    return true;
}

// Finds nothing unless ReverseIndex was on when the key was added; the key is emptied in that
// case.
bool TStrHashTable::GetKeyOf(int32_t value, std::string& key) const {
    key.clear();
    if (value < 0 || static_cast<size_t>(value) >= reverse_.size()) return false;
    const auto* e = static_cast<const TStrHashVar*>(THashTable::ItemAtPos(reverse_[static_cast<size_t>(value)]));
    if (!e) return false;
    key = e->Key;
    return true;
}

void TStrHashTable::Clear() {
    THashTable::Clear();
    // The old positions have to go as well, or they could name elements added later.
    reverse_.clear();
}

// ---- Text-keyed tables

std::string TStrToStrMap::GetValue(const std::string& key) const {
    const TStrToStrVar* e = FindVar(key);
    if (!e || e->Values.empty()) return std::string();
    return e->Values.front();
}

// Every value is kept, but GetValue returns the first one.
void TStrToStrMap::Add(const std::string& key, const std::string& value) {
    TStrToStrVar* e = FindVar(key);
    if (!e) e = AppendText<TStrToStrVar>(key);
    e->Values.push_back(value);
}

// A new key takes ownership of obj and nullptr comes back. For a known key the stored object
// stays, the handler may merge the new one into it, and obj returns to the caller.
std::unique_ptr<THashElement> TGenStrHTable::Add(const std::string& key, std::unique_ptr<THashElement> obj) {
    if (THashContainer* stored = Find(key)) {
        if (HasHandler && Handler) Handler(stored->Obj.get(), obj.get());
        return obj;
    }
    AppendText<THashContainer>(key)->Obj = std::move(obj);
    return nullptr;
}

// The first value for a key wins, so the result can differ from the value passed in.
std::string TStringsMap::AddOrGet(const std::string& key, const std::string& value) {
    if (const TStrObject* e = FindText<TStrObject>(key)) return e->Value;
    AppendText<TStrObject>(key)->Value = value;
    return value;
}

void TStrLoactionMap::Add(const std::string& key) {
    if (!Find(key)) AppendText<TStrLocInfo>(key);
}

}  // namespace sba
