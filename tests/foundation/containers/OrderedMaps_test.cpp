/*
 * Checks the containers that spread keys over 1000 buckets and keep each bucket sorted by key. A
 * position is a bucket plus an index inside it: Locate produces one for a key whether or not it is
 * present, and InsertAt and DeleteAt then act on it. Walking visits buckets in ascending number,
 * so the overall order is by bucket first and by key only inside a bucket. The expected sequences
 * and indexes below follow from the two bucket functions, which are tested first.
 */
#include "OrderedMaps.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace sba {
namespace {

// The two ends of the key range, where comparing keys by subtracting them would overflow.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Collects ids in walk order, which is not plain numeric order: 507 comes after 4007, because 4007
// lies in bucket 7.
std::vector<int32_t> Walk(const TSetOfIds& s) {
    std::vector<int32_t> ids;
    for (TBucketPos p = s.FirstPos(); !s.IsEndPos(p); p = s.NextPos(p)) ids.push_back(s.IdAtPos(p));
    return ids;
}

std::vector<std::string> WalkKeys(const TMapStrToStr& m) {
    std::vector<std::string> keys;
    for (TBucketPos p = m.FirstPos(); !m.IsEndPos(p); p = m.NextPos(p)) keys.push_back(m.ItemAtPos(p).Key);
    return keys;
}

TEST(OrderedMapBuckets, IntegerKeys) {
    struct Case { int32_t key; int32_t bucket; };
    // Non-negative keys use the remainder, so 1007 gives 7 and 2147483647 gives 647. Every
    // negative key goes to bucket 0, including -1001, whose C++ remainder would be -1 and no valid
    // bucket.
    const Case cases[] = {{0, 0},    {5, 5},     {999, 999}, {1000, 0}, {1007, 7},
                          {-1, 0},   {-999, 0},  {-1000, 0}, {-1001, 0}, {kMin, 0}, {kMax, 647}};
    for (const Case& c : cases) EXPECT_EQ(IntKeyBucket(c.key, 1000), c.bucket) << c.key;
}

TEST(OrderedMapBuckets, TextKeys) {
    // frac(ElfHash × 0.618034) × 1000 − 0.5, rounded.
    struct Case { const char* key; int32_t bucket; };
    // For "a" the hash is 97: 97 × 0.618034 = 59.949298, the fraction gives 949.298 - 0.5 =
    // 948.798, rounded to 949. The empty text hashes to 0 and yields -0.5, which must end as
    // bucket 0 and not -1.
    const Case cases[] = {{"", 0}, {"a", 949}, {"abc", 282}, {"123456789", 335},
                          {"Transaction_Name_Long_Enough", 24}};
    for (const Case& c : cases) EXPECT_EQ(TextKeyBucket(c.key, 1000), c.bucket) << c.key;
    // The result is used as a bucket number, so it has to stay within 0 to 999 for other texts
    // too.
    for (int i = 0; i < 5000; ++i) {
        int32_t b = TextKeyBucket("key" + std::to_string(i), 1000);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, 1000);
    }
}

TEST(TSetOfIds, NonPositiveIdsWalkInAscendingOrder) {
    TSetOfIds s;
    // Both 0 and -1 fall in bucket 0, so their order comes from sorting inside the bucket, while 5
    // has a bucket of its own.
    for (int32_t id : {0, -1, 5}) s.SetMember(id, true);
    EXPECT_EQ(Walk(s), (std::vector<int32_t>{-1, 0, 5}));
    EXPECT_TRUE(s.Contains(0));
    EXPECT_TRUE(s.Contains(-1));
    EXPECT_FALSE(s.Contains(1));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.FirstPos().Bucket, 0);
}

TEST(TSetOfIds, ExtremeIdsAreStoredAsThemselves) {
    TSetOfIds s;
    // kMin, -2 and 0 share bucket 0, 1 sits in bucket 1 and kMax in bucket 647, so here bucket
    // order and numeric order agree.
    for (int32_t id : {kMax, 1, kMin, 0, -2}) s.SetMember(id, true);
    EXPECT_TRUE(s.Contains(kMin));
    EXPECT_TRUE(s.Contains(kMax));
    EXPECT_FALSE(s.Contains(kMin + 1));
    EXPECT_EQ(Walk(s), (std::vector<int32_t>{kMin, -2, 0, 1, kMax}));
}

TEST(TSetOfIds, SetMemberAddsAndRemovesOnce) {
    TSetOfIds s;
    s.SetMember(7, true);
    s.SetMember(7, true);
    EXPECT_EQ(s.Count(), 1);
    // Removing an id that is absent changes nothing, just as adding a present one does.
    s.SetMember(8, false);
    EXPECT_EQ(s.Count(), 1);
    s.SetMember(7, false);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.Contains(7));
    // In an empty set the first position is already the end, so a walk runs zero times.
    EXPECT_TRUE(s.IsEndPos(s.FirstPos()));
}

TEST(TSetOfIds, SharedBucketInKeyOrder) {
    TSetOfIds s;
    for (int32_t id : {3007, 7, 2007}) s.SetMember(id, true);
    EXPECT_EQ(Walk(s), (std::vector<int32_t>{7, 2007, 3007}));
    // Starts as true so that the check below fails unless Locate writes the flag on a miss.
    bool found = true;
    TBucketPos pos;
    // Bucket 500 is empty, so the place to insert is index 0.
    s.Locate(1500, found, pos);
    EXPECT_FALSE(found);
    EXPECT_EQ(pos.Bucket, 500);
    EXPECT_EQ(pos.Index, 0);
    // On a miss the index is where the key would go: 1007 belongs between 7 and 2007.
    s.Locate(1007, found, pos);
    EXPECT_FALSE(found);
    EXPECT_EQ(pos.Bucket, 7);
    EXPECT_EQ(pos.Index, 1);
    s.Locate(2007, found, pos);
    EXPECT_TRUE(found);
    EXPECT_EQ(pos.Index, 1);
    // Larger than all three ids in the bucket, so the index equals the bucket's length, one past
    // its last entry.
    s.Locate(5007, found, pos);
    EXPECT_FALSE(found);
    EXPECT_EQ(pos.Index, 3);
}

TEST(TSetOfIds, LocateInALargeSharedBucket) {
    // Bucket 7 holds 7, 2007, 4007, ... 198007; the odd thousands are missing.
    TSetOfIds s;
    // Descending insertion puts each new id in front of those already in the bucket.
    for (int32_t k = 99; k >= 0; --k) s.SetMember(k * 2000 + 7, true);
    struct Case { int32_t id; bool found; int32_t index; };
    // An absent id gets the number of smaller ids as its index: 7 to 98007 are fifty ids below
    // 99007, hence 50. kMin belongs to bucket 0, which is empty here.
    const Case cases[] = {{7, true, 0},       {2007, true, 1},     {198007, true, 99}, {100007, true, 50},
                          {1007, false, 1},   {99007, false, 50},  {199007, false, 100},
                          {kMin, false, 0}};
    for (const Case& c : cases) {
        // Preset to the opposite of the expected answer, so a flag left unwritten is noticed.
        bool found = !c.found;
        TBucketPos pos;
        s.Locate(c.id, found, pos);
        EXPECT_EQ(found, c.found) << c.id;
        EXPECT_EQ(pos.Index, c.index) << c.id;
    }
    // Of equal ids the first is found.
    bool found = false;
    TBucketPos pos;
    s.Locate(4007, found, pos);
    // Two more copies put 4007 at indexes 2, 3 and 4. The search has to settle on 2, and 6007
    // moves from index 3 to 5.
    s.InsertAt(pos, 4007);
    s.InsertAt(pos, 4007);
    s.Locate(4007, found, pos);
    EXPECT_TRUE(found);
    EXPECT_EQ(pos.Index, 2);
    s.Locate(6007, found, pos);
    EXPECT_EQ(pos.Index, 5);
}

TEST(TSetOfIds, InsertAtWithAndWithoutAGoodHint) {
    TSetOfIds s;
    for (int32_t id : {7, 3007}) s.SetMember(id, true);
    bool found = false;
    TBucketPos pos;
    s.Locate(1007, found, pos);
    TBucketPos at = s.InsertAt(pos, 1007);
    EXPECT_EQ(at.Bucket, 7);
    EXPECT_EQ(at.Index, 1);

    // A hint from another bucket, or one past the end, still finds the sorted place.
    at = s.InsertAt(TBucketPos{3, 2}, 4007);
    EXPECT_EQ(at.Index, 3);
    // The hint names bucket 7, but the key decides: 507 goes to its own empty bucket at index 0.
    at = s.InsertAt(TBucketPos{7, 99}, 507);
    EXPECT_EQ(at.Bucket, 507);
    EXPECT_EQ(at.Index, 0);
    at = s.InsertAt(TBucketPos{7, 99}, 2007);
    EXPECT_EQ(at.Index, 2);
    EXPECT_EQ(Walk(s), (std::vector<int32_t>{7, 1007, 2007, 3007, 4007, 507}));
    EXPECT_EQ(s.Count(), 6);

    // InsertAt does not test for presence: an equal key goes after the present one.
    s.Locate(1007, found, pos);
    at = s.InsertAt(pos, 1007);
    EXPECT_EQ(at.Index, 2);
    EXPECT_EQ(s.Count(), 7);
}

TEST(TSetOfIds, ClearAndDelete) {
    TSetOfIds s;
    // Clearing a set that never held anything must work.
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    // The range -50 to 2999 has 3050 ids. The 50 negative ones join 0, 1000 and 2000 in bucket 0.
    for (int32_t id = -50; id < 3000; ++id) s.SetMember(id, true);
    EXPECT_EQ(s.Count(), 3050);
    bool found = false;
    TBucketPos pos;
    s.Locate(-50, found, pos);
    ASSERT_TRUE(found);
    s.DeleteAt(pos);
    EXPECT_FALSE(s.Contains(-50));
    EXPECT_EQ(s.Count(), 3049);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_TRUE(s.IsEndPos(s.FirstPos()));
    // Stepping on from the end stays at the end.
    EXPECT_TRUE(s.IsEndPos(s.NextPos(s.EndPos())));
}

TEST(TMapIdToInd, GetDoesNotAddSetDoes) {
    TMapIdToInd m;
    // An absent key reads as -1, and the count shows that reading created no record.
    EXPECT_EQ(m.GetIndex(4), -1);
    EXPECT_EQ(m.Count(), 0);
    m.SetIndex(4, 12);
    EXPECT_EQ(m.GetIndex(4), 12);
    m.SetIndex(4, 13);
    EXPECT_EQ(m.GetIndex(4), 13);
    EXPECT_EQ(m.Count(), 1);
    // A record made through Find with creation holds the default.
    EXPECT_EQ(m.Find(9, true)->Index, -1);
    EXPECT_EQ(m.Count(), 2);
    // Without the creation flag, Find reports an absent key as null.
    EXPECT_EQ(m.Find(10, false), nullptr);
}

TEST(TMapIdToPtrs, PointersStayWithTheCaller) {
    int a = 1, b = 2;
    {
        // The inner scope destroys the map before a and b are read again. Both are local
        // variables, so the map must never delete what it points to.
        TMapIdToPtrs m;
        EXPECT_EQ(m.GetPtr(-5), nullptr);
        m.SetPtr(-5, &a);
        m.SetPtr(6, &b);
        EXPECT_EQ(m.GetPtr(-5), &a);
        m.SetPtr(-5, &b);
        EXPECT_EQ(m.GetPtr(-5), &b);
        EXPECT_EQ(m.Count(), 2);
    }
    EXPECT_EQ(a + b, 3);
}

TEST(TMapIdToVars, ArraysAreSharedNotCopied) {
    TMapIdToVars m;
    // An absent id yields an empty array rather than null, so a caller can use the result without
    // a null test.
    TSharedVars none = m.GetValues(3);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(m.Count(), 0);

    auto values = std::make_shared<TArrayOfVars>(TArrayOfVars{Variant("name"), Variant(int32_t{5})});
    m.SetValues(3, values);
    // Appended after the array was handed over. The map sees the third value because it holds the
    // same object.
    values->push_back(Variant(2.5));
    TSharedVars got = m.GetValues(3);
    EXPECT_EQ(got.get(), values.get());
    EXPECT_EQ(got->size(), 3u);

    m.Find(1, true);  // default: the empty array
    TBucketPos p = m.FirstPos();
    EXPECT_EQ(m.IdAtPos(p), 1);
    EXPECT_TRUE(m.ValuesAtPos(p)->empty());
    p = m.NextPos(p);
    EXPECT_EQ(m.IdAtPos(p), 3);
    EXPECT_EQ(m.ValuesAtPos(p)->size(), 3u);

    // The caller's reference outlives the map.
    std::weak_ptr<TArrayOfVars> watch = values;
    values.reset();
    // Both local references have to go, so that the map holds the last one and Clear is what frees
    // the array.
    got.reset();
    EXPECT_FALSE(watch.expired());
    m.Clear();
    EXPECT_TRUE(watch.expired());
}

TEST(TMapStrToStr, InsertAtTheLocatedPosition) {
    TMapStrToStr m;
    bool found = true;
    TBucketPos pos;
    m.Locate("Login", found, pos);
    EXPECT_FALSE(found);
    // A position from a missed Locate is already the sorted place, so the insertion returns it
    // unchanged.
    TBucketPos at = m.InsertAt(pos, "Login", "value");
    EXPECT_EQ(at.Bucket, pos.Bucket);
    EXPECT_EQ(at.Index, pos.Index);
    EXPECT_EQ(m.GetValue("Login"), "value");
    EXPECT_EQ(m.ValueAtPos(at), "value");
    EXPECT_EQ(m.Count(), 1);
    m.Locate("Login", found, pos);
    EXPECT_TRUE(found);
    // Keys are case-sensitive, and an absent key reads as an empty text.
    EXPECT_EQ(m.GetValue("login"), "");
    m.SetValue("Login", "other");
    EXPECT_EQ(m.GetValue("Login"), "other");
    EXPECT_EQ(m.Count(), 1);
}

// Two keys, one with each prefix, that share a bucket.
std::pair<std::string, std::string> SameBucket(const std::string& prefixA, const std::string& prefixB) {
    // Remembers the first prefixA key for each bucket; an empty text marks a bucket not hit yet.
    std::vector<std::string> byBucket(1000);
    for (int i = 0; i < 5000; ++i) {
        std::string a = prefixA + std::to_string(i);
        std::string& slot = byBucket[static_cast<size_t>(TextKeyBucket(a, 1000))];
        if (slot.empty()) slot = a;
    }
    for (int j = 0; j < 5000; ++j) {
        std::string b = prefixB + std::to_string(j);
        const std::string& a = byBucket[static_cast<size_t>(TextKeyBucket(b, 1000))];
        if (!a.empty()) return {a, b};
    }
    // A pair of empty texts means no shared bucket was found, which the caller must check.
    return {};
}

TEST(TMapStrToStr, ByteOrderWithinABucket) {
    struct Case { std::string first, second; };  // prefixes in their byte order
    const Case cases[] = {
        {"A", "a"},          // capital before small
        {"Z", "a"},
        {"b", "\xc3\xa9"},   // bytes above 127 are unsigned
    };
    for (const Case& c : cases) {
        auto [lowKey, highKey] = SameBucket(c.first, c.second);
        ASSERT_FALSE(lowKey.empty()) << c.first;
        TMapStrToStr m;
        // The higher key goes in first, so insertion order alone cannot give the expected walk.
        m.SetValue(highKey, "h");
        m.SetValue(lowKey, "l");
        EXPECT_EQ(WalkKeys(m), (std::vector<std::string>{lowKey, highKey}));
    }

    // A shorter text before a longer one that begins with it.
    std::string base;
    // Sorting applies only inside a bucket, so a text is needed that shares one with its own
    // extension by "x".
    for (int i = 0; i < 100000 && base.empty(); ++i) {
        std::string b = "k" + std::to_string(i);
        if (TextKeyBucket(b, 1000) == TextKeyBucket(b + "x", 1000)) base = b;
    }
    ASSERT_FALSE(base.empty());
    TMapStrToStr n;
    n.SetValue(base + "x", "v");
    n.SetValue(base, "v");
    EXPECT_EQ(WalkKeys(n), (std::vector<std::string>{base, base + "x"}));
}

TEST(TMapStrToStr, ClearOnEmptyAndFullMaps) {
    TMapStrToStr m;
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    for (int i = 0; i < 3000; ++i) m.SetValue("key" + std::to_string(i), std::string(40, 'v'));
    EXPECT_EQ(m.Count(), 3000);
    // With 3000 keys in 1000 buckets some must share, so the walk has to step within buckets as
    // well as between them.
    int walked = 0;
    for (TBucketPos p = m.FirstPos(); !m.IsEndPos(p); p = m.NextPos(p)) ++walked;
    EXPECT_EQ(walked, 3000);
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.GetValue("key1"), "");
}

TEST(TMapStrToInd, GetAndSet) {
    TMapStrToInd m;
    EXPECT_EQ(m.GetIndex("a"), -1);
    EXPECT_EQ(m.Count(), 0);
    // Index 0 is a real value, distinct from the -1 that marks an absent key.
    m.SetIndex("a", 0);
    m.SetIndex("b", 1);
    m.SetIndex("a", 2);
    EXPECT_EQ(m.GetIndex("a"), 2);
    EXPECT_EQ(m.GetIndex("b"), 1);
    EXPECT_EQ(m.GetIndex("A"), -1);
    EXPECT_EQ(m.Count(), 2);
}

TEST(TMapStrToPtr, GetAndSet) {
    int x = 0;
    TMapStrToPtr m;
    EXPECT_EQ(m.GetPtr("p"), nullptr);
    m.SetPtr("p", &x);
    EXPECT_EQ(m.GetPtr("p"), &x);
    EXPECT_EQ(m.GetPtr("P"), nullptr);
}

// A descendant whose records own what they hold, as other units derive their maps.
struct OwnedItem {
    int32_t Key = 0;
    // Makes the record move-only, so the container cannot copy it when storing or shifting
    // records.
    std::unique_ptr<std::string> Name;
};
// A descendant supplies two hooks: GetKey tells the base where a record's key is, and CreateItem
// builds the record that Find adds for an absent key.
class OwningMap : public TMapIndToData<OwnedItem> {
protected:
    const int32_t& GetKey(const OwnedItem& item) const override { return item.Key; }
    OwnedItem CreateItem(const int32_t& key) override { return OwnedItem{key, std::make_unique<std::string>("new")}; }
};

TEST(TMapIndToData, DescendantRecordsAreFreed) {
    OwningMap m;
    for (int32_t k = -10; k < 2500; ++k) *m.Find(k, true)->Name = "item" + std::to_string(k);
    EXPECT_EQ(*m.Find(5, false)->Name, "item5");
    bool found = false;
    TBucketPos pos;
    m.Locate(5, found, pos);
    m.DeleteAt(pos);
    EXPECT_EQ(m.Find(5, false), nullptr);
    // Keys -10 to 2499 are 2510 records, less the deleted one.
    EXPECT_EQ(m.Count(), 2509);
    m.Clear();
    // Reuses the cleared map and leaves one owning record for the destructor.
    m.Find(1, true);
}

}  // namespace
}  // namespace sba
