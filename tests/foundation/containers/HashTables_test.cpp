/*
 * Exercises a family of bucketed hash tables with integer or string keys. A key is turned into a
 * bucket number, elements are chained in that bucket in order of arrival, and a walk from FirstPos
 * by NextPos visits the buckets in ascending order. The tests first pin the bucket arithmetic,
 * since walk order depends on it, then ownership of the elements, and then what each table does
 * with a key it already holds: merge, ignore, append, keep both or refuse. A static count of live
 * elements shows when the tables free what they own.
 */
#include "HashTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace sba {
namespace {

// Element that counts live instances, to check who frees what.
struct Tracked : THashElement {
    explicit Tracked(int v = 0) : value(v) { ++live; }
    // Overrides a virtual destructor, so the count also falls when a table deletes the element
    // through its base type.
    ~Tracked() override { --live; }
    int value;
    static int live;
};
// Shared by the tests of this program, so a test that reads it relies on earlier tables having
// freed their elements.
int Tracked::live = 0;

// A 64-bit keyed table of tracked elements built on the protected helpers, as descendants do.
class TrackedTable : public THashTable {
public:
    using THashTable::THashTable;
    struct Elem : Tracked {
        using Tracked::Tracked;
        int64_t Key = 0;
    };
    void Add(int64_t key) {
        auto e = std::make_unique<Elem>();
        e->Key = key;
        // The bucket comes from the parameter and not from the element, so it does not matter
        // whether the pointer is moved before or after the index is computed. Nothing looks for an
        // equal key first; duplicates would simply be chained.
        Append(GetBucketIndex(key), std::move(e));
    }
    int32_t Remove(int64_t key) override { return RemoveKey<Elem>(key, false); }
};

std::vector<int64_t> WalkKeys(const TBDHashTable& t) {
    std::vector<int64_t> keys;
    // NextPos steps within a bucket and on to the next filled one, so the loop needs no test for
    // empty buckets.
    for (TBucketPos p = t.FirstPos(); !t.IsEndPos(p); p = t.NextPos(p)) keys.push_back(t.ItemAtPos(p)->Key);
    return keys;
}

TEST(HashTableBuckets, KnownKeys) {
    struct Case { int32_t buckets; int64_t key; int32_t bucket; };
    // The fraction of key × 0.618034 is scaled by the bucket count minus one and cut to an
    // integer. Key 1 with 1025 buckets gives 0.618034 × 1024 = 632.87, so bucket 632; key 2 gives
    // 0.236068 × 1024 = 241.7, so 241. With one bucket the factor is 0 and every key lands in
    // bucket 0.
    const Case cases[] = {
        {1025, 0, 0},   {1025, 1, 632}, {1025, 2, 241},  {1025, 3, 874},
        {256, 0, 0},    {256, 1, 157},  {256, 2, 60},    {256, 3, 217},
        {1, 0, 0},      {1, 1, 0},      {1, -77, 0},     {1, std::numeric_limits<int64_t>::max(), 0},
        // 500000 × 0.618034 is the odd integer 309017: the fraction becomes 1 and the last bucket
        // is reached only when the bucket count minus one is even.
        {1025, 500000, 1024}, {256, 500000, 254},
    };
    for (const Case& c : cases) {
        TErrHashTable t(c.buckets);
        EXPECT_EQ(t.GetBucketIndex(c.key), c.bucket) << c.buckets << " buckets, key " << c.key;
    }
}

// The bucket of a key as the extended-precision arithmetic gives it, worked out apart from the table.
int32_t ExtendedBucket(int64_t key, int32_t buckets) {
    // Rounds to the nearest integer, with ties going to the even neighbour: 254.5 becomes 254 and
    // 1023.5 becomes 1024. Written out so the result does not depend on the rounding mode in
    // force.
    auto round = [](long double v) {
        const long double fl = std::floor(v);
        const auto r = static_cast<int64_t>(fl);
        return v - fl > 0.5L ? r + 1 : v - fl < 0.5L ? r : r % 2 == 0 ? r : r + 1;
    };
    // The product is narrowed to double before its fraction is taken; keeping the extended value
    // would give other buckets for large keys. Even the largest 64-bit key gives about 5.7e18,
    // which still fits the integer it is rounded to.
    const double f = static_cast<double>(static_cast<long double>(key) * 0.618034L);
    // Subtracting a half before rounding acts as a floor, except on whole numbers, where the tie
    // rule decides. For key 500000 the value 309016.5 rounds to the even 309016, which leaves a
    // fraction of 1 instead of 0.
    const int64_t r = round(static_cast<long double>(f) - 0.5L);
    const double t = static_cast<double>((static_cast<long double>(f) - static_cast<long double>(r)) *
                                         static_cast<long double>(buckets - 1));
    // The same trick cuts the scaled value. A fraction of 1 with 256 buckets gives 255 - 0.5 =
    // 254.5, so 254; with 1025 it gives 1023.5, so 1024. The clamp keeps the result a valid index.
    return static_cast<int32_t>(std::clamp<int64_t>(round(static_cast<long double>(t) - 0.5L), 0, buckets - 1));
}

TEST(HashTableBuckets, SameAsExtendedPrecision) {
    for (int32_t n : {1, 2, 256, 513, 1025, 65536}) {
        TErrHashTable t(n);
        // Small keys of both signs come first, then 3000 offsets scattered over a span of 100000
        // from each large base. The topmost base lies 100000 below the integer limit and the
        // offsets stay below that, so the sums cannot overflow.
        std::vector<int64_t> keys;
        for (int64_t key = -3000; key <= 3000; ++key) keys.push_back(key);
        // Instance ids of real runs, and keys where key x 0.618034 nears 2^52.
        for (int64_t base : {int64_t{2000000000}, int64_t{7286977136111596}, int64_t{7286977136161596},
                             int64_t{1} << 53, std::numeric_limits<int64_t>::max() - 100000})
            for (int64_t d = 0; d < 3000; ++d) keys.push_back(base + d * 7919 % 100000);
        for (const int64_t key : keys) ASSERT_EQ(t.GetBucketIndex(key), ExtendedBucket(key, n)) << n << " buckets, key " << key;
    }
}

TEST(HashTableBuckets, EveryKeyInRangeAndLastBucketRare) {
    for (int32_t n : {101, 256, 301, 512, 513, 1000, 1025}) {
        TErrHashTable t(n);
        int last = 0;
        for (int64_t key = -20000; key <= 20000; ++key) {
            int32_t b = t.GetBucketIndex(key);
            ASSERT_GE(b, 0);
            ASSERT_LT(b, n);
            if (b == n - 1) ++last;
        }
        for (int64_t key : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                            int64_t{1} << 40, -(int64_t{1} << 40)}) {
            int32_t b = t.GetBucketIndex(key);
            EXPECT_GE(b, 0);
            EXPECT_LT(b, n);
        }
        // An even spread of the 40001 keys would put about 39 in each of 1025 buckets. The last
        // one stays nearly empty because it needs a fraction that comes out as 1.
        EXPECT_LT(last, 5) << n;
    }
}

TEST(HashTableWalk, BucketOrderThenInsertionOrder) {
    TBDHashTable t(1025);
    bool isNew = false;
    for (int64_t key : {3, 1, 2, 0}) t.Add({}, "", 0, key, isNew);
    // Ascending buckets, not keys: 0, 2, 1 and 3 lie in buckets 0, 241, 632 and 874.
    EXPECT_EQ(WalkKeys(t), (std::vector<int64_t>{0, 2, 1, 3}));

    // Keys sharing a bucket come in insertion order.
    TBDHashTable one(1);
    for (int64_t key : {9, -4, 7}) one.Add({}, "", 0, key, isNew);
    EXPECT_EQ(WalkKeys(one), (std::vector<int64_t>{9, -4, 7}));
}

TEST(HashTableWalk, EmptyTableAndEndPosition) {
    TBDHashTable t(101);
    EXPECT_TRUE(t.IsEndPos(t.FirstPos()));
    EXPECT_TRUE(THashTable::SamePos(t.FirstPos(), t.EndPos()));
    EXPECT_EQ(t.EndPos().Bucket, 101);
    EXPECT_EQ(t.EndPos().Index, 0);
    // Stepping on from the end stays at the end, so one step too many does not leave the table.
    EXPECT_TRUE(THashTable::SamePos(t.NextPos(t.EndPos()), t.EndPos()));
    EXPECT_EQ(t.ItemAtPos(t.EndPos()), nullptr);
    EXPECT_FALSE(THashTable::SamePos(TBucketPos{1, 0}, TBucketPos{1, 1}));
}

TEST(HashTableOwnership, ClearAndDestructionFreeEveryElement) {
    {
        // Fifty keys in seven buckets force chains, so clearing has to free more than the first
        // element of a bucket.
        TrackedTable t(7);
        for (int64_t k = 0; k < 50; ++k) t.Add(k);
        EXPECT_EQ(Tracked::live, 50);
        t.Remove(10);
        EXPECT_EQ(Tracked::live, 49);
        t.Clear();
        EXPECT_EQ(Tracked::live, 0);
        EXPECT_TRUE(t.IsEndPos(t.FirstPos()));
        EXPECT_EQ(t.BucketCount(), 7);
        // These two are left in the table so that its destructor has something to free when the
        // block closes.
        t.Add(1);
        t.Add(2);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(THashElementVar, MergeStatus) {
    struct Case { uint16_t stored, incoming, result; };
    // 65535 means no status yet and takes whatever comes first. After that 0 is final, 1 gives way
    // to 2, and 2 gives way to 0 but not to 1. The order of arrival therefore matters: from 65535,
    // the sequence 1, 2, 0 ends at 0, while 1, 0, 2 ends at 2.
    const Case cases[] = {
        {65535, 0, 0}, {65535, 1, 1}, {65535, 2, 2}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0},
        {1, 0, 1},     {1, 1, 1},     {1, 2, 2},     {2, 0, 0}, {2, 1, 2}, {2, 2, 2},
        {3, 0, 3},     {1, 65535, 1},
    };
    for (const Case& c : cases) {
        THashElementVar e;
        e.Status = c.stored;
        e.MergeStatus(c.incoming);
        EXPECT_EQ(e.Status, c.result) << c.stored << " + " << c.incoming;
    }
}

TEST(THashElementVar, InitialValues) {
    THashElementVar e;
    EXPECT_EQ(e.Status, 65535);
    for (int32_t v : e.Ids) EXPECT_EQ(v, -1);
    for (int32_t v : e.Ints) EXPECT_EQ(v, -1);
    for (uint16_t v : e.Words) EXPECT_EQ(v, 65535);
    for (double v : e.Floats) EXPECT_EQ(v, -1.0);
    EXPECT_TRUE(e.Sums.empty());
    EXPECT_EQ(e.Counter, 0);
    EXPECT_EQ(e.Last, -1);
    TErrElementVar err;
    for (int32_t v : err.Ints) EXPECT_EQ(v, -1);
    // Unlike the -1.0 of the other element type, these start at zero, so code shared between the
    // two cannot use one test for "not set".
    EXPECT_EQ(err.Floats[0], 0.0);
    EXPECT_EQ(err.Floats[1], 0.0);
    EXPECT_EQ(err.Extra, 0);
}

TEST(TBDHashTable, AddFindsOrCreatesAndSetsIsNewOnlyOnCreation) {
    TBDHashTable t(1025);
    bool isNew = false;
    THashElementVar* a = t.Add({}, "Page", 1, 42, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(a->Key, 42);
    EXPECT_EQ(a->Text, "Page");
    EXPECT_EQ(a->Flag, 1);

    // Add raises the flag for a new element but does not lower it for a found one, so a caller
    // reusing the variable must reset it before each call.
    isNew = false;
    EXPECT_EQ(t.Add({}, "Resource", 0, 42, isNew), a);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(a->Text, "Resource");  // no values: the text is replaced
    EXPECT_EQ(a->Flag, 0);

    isNew = true;
    t.Add({}, "x", 0, 42, isNew);
    EXPECT_TRUE(isNew);  // left unchanged
    EXPECT_EQ(t.Find(42), a);
    EXPECT_EQ(t.Find(43), nullptr);
}

TEST(TBDHashTable, ValuesAddPositiveEntriesAndKeepTheText) {
    TBDHashTable t(256);
    bool isNew = false;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, a negative and NaN sit among positive numbers, because just the positive entries may
    // be added. One NaN let through would turn its sum into NaN for good.
    TDoubleArray v1 = {1.5, 0.0, -2.0, nan, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
    THashElementVar* e = t.Add(v1, "Page", 0, 7, isNew);
    ASSERT_EQ(e->Sums.size(), 11u);
    // The first values also move this field from its initial -1.0 to 0.
    EXPECT_EQ(e->Floats[0], 0.0);
    EXPECT_EQ(e->Sums[0], 1.5);
    EXPECT_EQ(e->Sums[1], 0.0);
    EXPECT_EQ(e->Sums[2], 0.0);
    EXPECT_EQ(e->Sums[3], 0.0);
    EXPECT_EQ(e->Sums[10], 10.0);
    EXPECT_EQ(e->Text, "Page");

    TDoubleArray v2(11, 1.0);
    t.Add(v2, "Resource", 2, 7, isNew);
    // 1.5 from the first call plus 1.0 from this one. The entry that was refused as -2.0 counted
    // as 0, so the sum below it is 1.0.
    EXPECT_EQ(e->Sums[0], 2.5);
    EXPECT_EQ(e->Sums[2], 1.0);
    EXPECT_EQ(e->Text, "Page");  // set only while empty
    // The flag is replaced even when the text is kept.
    EXPECT_EQ(e->Flag, 2);

    // An element made without a text takes the text of its first values.
    THashElementVar* f = t.Add({}, "", 0, 8, isNew);
    t.Add(v2, "Image", 0, 8, isNew);
    EXPECT_EQ(f->Text, "Image");
}

TEST(TBDHashTable, ShortValueArraysAreReadOnlyAsFarAsTheyGo) {
    TBDHashTable t(101);
    bool isNew = false;
    TDoubleArray shortValues = {1.0, 2.0, 3.0};
    // Asks for a buffer of exactly three numbers, so a read of a fourth would fall outside the
    // allocation instead of into spare capacity.
    shortValues.shrink_to_fit();
    THashElementVar* e = t.Add(shortValues, "T", 0, 1, isNew);
    ASSERT_EQ(e->Sums.size(), 11u);
    EXPECT_EQ(e->Sums[2], 3.0);
    EXPECT_EQ(e->Sums[3], 0.0);
    // The opposite case: of 20 numbers the first 11 are added and the rest ignored, so the sums do
    // not grow.
    TDoubleArray longValues(20, 1.0);
    t.Add(longValues, "T", 0, 1, isNew);
    EXPECT_EQ(e->Sums.size(), 11u);
    EXPECT_EQ(e->Sums[10], 1.0);
}

TEST(TBDHashTable, RemoveAnswersTheBucketEitherWay) {
    TBDHashTable t(1025);
    bool isNew = false;
    t.Add({}, "", 0, 1, isNew);
    t.Add({}, "", 0, 2, isNew);
    // The answer is the key's bucket whether or not anything was removed, so it cannot serve as a
    // success flag; use Find for that.
    EXPECT_EQ(t.Remove(1), 632);
    EXPECT_EQ(t.Find(1), nullptr);
    EXPECT_EQ(t.Remove(1), 632);
    EXPECT_EQ(t.Remove(3), 874);
    EXPECT_EQ(WalkKeys(t), (std::vector<int64_t>{2}));
}

TEST(TBDHashTable, ClearWithHandlerVisitsInWalkOrder) {
    std::vector<int64_t> seen;
    int marker = 0;
    void* gotData = nullptr;
    {
        TBDHashTable t(1025);
        t.Handler = [&](void* data, THashElementVar* e) {
            gotData = data;
            seen.push_back(e->Key);
        };
        // The table hands this pointer back to the handler unchanged.
        t.HandlerData = &marker;
        bool isNew = false;
        for (int64_t key : {3, 1, 2, 0}) t.Add({}, "", 0, key, isNew);
        t.ClearWithHandler();
        EXPECT_EQ(seen, (std::vector<int64_t>{0, 2, 1, 3}));
        EXPECT_EQ(gotData, &marker);
        EXPECT_TRUE(t.IsEndPos(t.FirstPos()));

        // Destruction frees without calling the handler.
        seen.clear();
        // One element must be present at destruction, or the empty list afterwards would prove
        // nothing.
        t.Add({}, "", 0, 5, isNew);
    }
    EXPECT_TRUE(seen.empty());
}

TEST(TBDHashTable, HandlerMayLookUpOtherElements) {
    TBDHashTable t(1);
    bool isNew = false;
    for (int64_t key : {1, 2, 3}) t.Add({}, "k" + std::to_string(key), 0, key, isNew);
    std::vector<std::string> fathers;
    // With one bucket the three elements share a chain, the hardest case for a lookup during
    // clearing: elements may be freed only after the handler has seen the whole chain. The
    // assertion inside leaves just the lambda, not the test.
    t.Handler = [&](void*, THashElementVar* e) {
        THashElementVar* first = t.Find(1);  // already handled, still whole
        ASSERT_NE(first, nullptr);
        fathers.push_back(first->Text + "/" + e->Text);
    };
    t.ClearWithHandler();
    EXPECT_EQ(fathers, (std::vector<std::string>{"k1/k1", "k1/k2", "k1/k3"}));
    EXPECT_EQ(t.Find(1), nullptr);
}

TEST(TFIDHashTable, ChildrenInArrivalOrderAndEmptyBucketsDropped) {
    TFIDHashTable t(1);
    EXPECT_EQ(t.Add(10, {1, 0}), 1);
    EXPECT_EQ(t.Add(10, {2, 0}), 1);
    EXPECT_EQ(t.Add(20, {3, 4}), 1);
    ASSERT_NE(t.Find(10), nullptr);
    // A second Add under the same key extends the child list of the one element instead of
    // chaining another.
    EXPECT_EQ(t.Find(10)->Children, (std::vector<TChildPair>{{1, 0}, {2, 0}}));
    EXPECT_EQ(t.Remove(10), 0);
    EXPECT_EQ(t.Find(10), nullptr);
    ASSERT_NE(t.Find(20), nullptr);
    EXPECT_EQ(t.Remove(20), 0);
    EXPECT_TRUE(t.IsEndPos(t.FirstPos()));
    EXPECT_EQ(t.Remove(20), 0);
    // Removing the last key dropped the bucket itself, so this checks that it is created again on
    // demand.
    t.Add(30, {5, 6});
    EXPECT_EQ(t.ItemAtPos(t.FirstPos())->Key, 30);
}

TEST(TErrHashTable, DuplicateKeysFindAndRemoveTheFirst) {
    TErrHashTable t(1025);
    TErrElementVar* first = t.Add(5);
    TErrElementVar* second = t.Add(5);
    first->Ints[0] = 1;
    second->Ints[0] = 2;
    EXPECT_NE(first, second);
    // No check for an equal key is made on Add, so both elements stay and the older one hides the
    // newer until it is removed.
    EXPECT_EQ(t.Find(5), first);
    int32_t b = t.GetBucketIndex(5);
    EXPECT_EQ(t.Remove(5), b);
    EXPECT_EQ(t.Find(5), second);
    EXPECT_EQ(t.Find(6), nullptr);
    ASSERT_NE(t.GetBucket(b), nullptr);
    EXPECT_EQ(t.GetBucket(b)->size(), 1u);
    // An index outside the table and a bucket without elements give the same null, so callers need
    // a single test.
    EXPECT_EQ(t.GetBucket(1025), nullptr);
    EXPECT_EQ(t.GetBucket(-1), nullptr);
    EXPECT_EQ(t.GetBucket(0), nullptr);
}

TEST(TErrHashTable, ClearBucketHandsTheElementsOver) {
    TErrHashTable t(1);
    t.Add(1)->Ints[0] = 10;
    t.Add(2)->Ints[0] = 20;
    // Ownership moves to the returned vector: the elements remain valid after the table has
    // forgotten them, and die with the vector.
    std::vector<std::unique_ptr<TErrElementVar>> taken = t.ClearBucket(0);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->Key, 1);
    EXPECT_EQ(taken[1]->Ints[0], 20);
    EXPECT_EQ(t.GetBucket(0), nullptr);
    EXPECT_EQ(t.Find(1), nullptr);
    EXPECT_TRUE(t.ClearBucket(0).empty());
    EXPECT_TRUE(t.ClearBucket(5).empty());
    // Dropping the handed-over elements frees them; the table can be refilled.
    t.Add(3);
    (void)t.ClearBucket(0);
    EXPECT_TRUE(t.IsEndPos(t.FirstPos()));
}

TEST(TErrElementVar, CopyFromKeepsKeyAndLastValue) {
    TErrElementVar src, dst;
    src.Key = 1;
    src.Extra = 9;
    // A different number in each slot, up to 11 × 3 = 33, so a shifted or shortened copy would
    // show.
    for (int i = 0; i < 12; ++i) src.Ints[i] = i * 3;
    src.Floats[0] = 1.5;
    src.Floats[1] = -2.5;
    dst.Key = 2;
    dst.Extra = 7;
    dst.CopyFrom(src);
    EXPECT_EQ(dst.Key, 2);
    EXPECT_EQ(dst.Extra, 7);
    EXPECT_EQ(dst.Ints[11], 33);
    EXPECT_EQ(dst.Floats[0], 1.5);
    EXPECT_EQ(dst.Floats[1], -2.5);
}

TEST(TSyncTransHashTable, AppendsAndHasNoRemoval) {
    TSyncTransHashTable t(101);
    TSyncTransEvent* a = t.Add(4, 1.0, 2.0);
    t.Add(4, 3.0, 4.0);
    EXPECT_EQ(t.Find(4), a);
    EXPECT_EQ(a->Time2, 2.0);
    // This table cannot remove; -1 is not a bucket number, and the element is still found
    // afterwards.
    EXPECT_EQ(t.Remove(4), -1);
    EXPECT_EQ(t.Find(4), a);
    EXPECT_EQ(t.Find(5), nullptr);
}

TEST(THandleToStrMap, FirstTextStays) {
    THandleToStrMap t(301);
    t.Add("one", 100);
    t.Add("two", 100);
    EXPECT_EQ(t.GetText(100), "one");
    // A missing handle gives an empty text, so telling it from a stored empty text takes Find,
    // which answers null.
    EXPECT_EQ(t.GetText(101), "");
    EXPECT_EQ(t.Find(101), nullptr);
    EXPECT_EQ(t.Remove(100), t.GetBucketIndex(100));
    EXPECT_EQ(t.GetText(100), "");
}

TEST(TNumbersHashTable, SingleAndMultiValue) {
    TNumbersHashTable single(101);
    for (int32_t v : {5, 7, 5}) single.Add(1, v);
    ASSERT_NE(single.Find(1), nullptr);
    // Without MultiValue the first number wins and later ones are dropped, even when they differ.
    EXPECT_EQ(single.Find(1)->Values, (TIntegerArray{5}));
    EXPECT_EQ(single.Find(1)->Count, 1);

    TNumbersHashTable multi(101);
    multi.MultiValue = true;
    for (int32_t v : {5, 7, 5}) multi.Add(1, v);
    // In this mode a number is stored once per key: the second 5 is dropped, and 5 and 7 keep
    // their order of arrival. GetValue answers the first of them.
    EXPECT_EQ(multi.Find(1)->Values, (TIntegerArray{5, 7}));
    EXPECT_EQ(multi.Find(1)->Count, 2);
    EXPECT_EQ(multi.GetValue(1), 5);
    EXPECT_EQ(multi.Remove(1), -1);
    EXPECT_NE(multi.Find(1), nullptr);
}

TEST(TNumbersHashTable, TextsAndDefault) {
    TNumbersHashTable t(101);
    EXPECT_EQ(t.GetValue(3), -1);
    // The default is consulted at lookup, so changing it affects missing keys at once.
    t.Default = 99;
    EXPECT_EQ(t.GetValue(3), 99);
    t.AddText(-3, "minus three");
    t.AddText(-3, "other");
    ASSERT_NE(t.Find(-3), nullptr);
    EXPECT_EQ(t.Find(-3)->Text, "minus three");
    EXPECT_EQ(t.Find(-3)->Count, 0);
    // The key exists but holds a text and no number, so the lookup falls back to the default as if
    // it were missing.
    EXPECT_EQ(t.GetValue(-3), 99);
    // A 32-bit key is widened with its sign: -3 lands where the 64-bit key -3 does.
    TErrHashTable wide(101);
    EXPECT_EQ(t.FirstPos().Bucket, wide.GetBucketIndex(-3));
}

TEST(ElfHash, KnownValues) {
    struct Case { const char* text; uint32_t hash; };
    // For each byte the hash is shifted left by four bits and the byte added: "abc" runs 0x61,
    // then 0x610 + 0x62 = 0x672, then 0x6720 + 0x63 = 0x6783. Longer texts fold the top four bits
    // back in, which keeps the result below 2^28.
    const Case cases[] = {
        {"", 0},
        {"a", 0x61},
        {"abc", 0x6783},
        {"123456789", 0x678aee9},
        {"Transaction_Name_Long_Enough", 0xf367958},
        {"\xff", 0xff},  // bytes are unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(ElfHash(c.text), c.hash) << c.text;
    std::string longText(5000, '\xfe');
    EXPECT_LT(ElfHash(longText), 1u << 28);
    EXPECT_EQ(TBaseStrHashTable::HashKey("abc"), 0x6783u);
    EXPECT_EQ(TStrHashTable::HashKey("abc"), 0x6783u);
}

TEST(TStrHashTable, FirstValueStaysAndMissingIsMinusOne) {
    TStrHashTable t(512);
    t.Add("Login", 1);
    t.Add("Login", 2);
    t.Add("login", 3);  // case matters
    EXPECT_EQ(t.Find("Login"), 1);
    EXPECT_EQ(t.Find("login"), 3);
    EXPECT_EQ(t.Find("LOGIN"), -1);
    // A failed TryFind leaves the variable alone. It is also the way to tell a missing key from
    // one stored with the value -1, which Find cannot do.
    int32_t v = 77;
    EXPECT_FALSE(t.TryFind("LOGIN", v));
    EXPECT_EQ(v, 77);
    EXPECT_TRUE(t.TryFind("Login", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(t.Remove(0), -1);
}

TEST(TStrHashTable, EmptyKeyLandsInBucketZero) {
    TStrHashTable t(1025);
    t.Add("", 4);
    EXPECT_EQ(t.FirstPos().Bucket, 0);
    EXPECT_EQ(t.ItemAtPos(t.FirstPos())->Key, "");
    EXPECT_EQ(t.Find(""), 4);
}

TEST(TStrHashTable, ReverseIndex) {
    TStrHashTable t(256);
    // Set before the first Add, because the index from value to key is filled as keys are added.
    t.ReverseIndex = true;
    t.Add("zero", 0);
    t.Add("five", 5);
    t.Add("big", 1000);
    t.Add("again", 5);   // a later key with the same value overwrites the entry
    t.Add("zero", 7);    // present: nothing is recorded
    t.Add("negative", -3);  // not recorded, but the key is stored
    std::string key = "x";
    EXPECT_TRUE(t.GetKeyOf(0, key));
    EXPECT_EQ(key, "zero");
    EXPECT_TRUE(t.GetKeyOf(5, key));
    EXPECT_EQ(key, "again");
    EXPECT_TRUE(t.GetKeyOf(1000, key));
    EXPECT_EQ(key, "big");
    // The refused second "zero" must not leave a trace of its value 7. Unlike TryFind, a failed
    // lookup here empties the output text.
    EXPECT_FALSE(t.GetKeyOf(7, key));
    EXPECT_EQ(key, "");
    EXPECT_FALSE(t.GetKeyOf(-3, key));
    EXPECT_FALSE(t.GetKeyOf(1009, key));
    EXPECT_FALSE(t.GetKeyOf(5000, key));
    EXPECT_EQ(t.Find("negative"), -3);

    // Both directions have to be cleared together, or an old value would still lead to a key that
    // is gone.
    t.Clear();
    EXPECT_FALSE(t.GetKeyOf(0, key));
    EXPECT_EQ(t.Find("zero"), -1);

    TStrHashTable off(256);
    off.Add("a", 1);
    EXPECT_FALSE(off.GetKeyOf(1, key));
}

TEST(TStrToStrMap, ValuesAppendInOrder) {
    TStrToStrMap t(101);
    t.Add("k", "v1");
    t.Add("k", "v2");
    t.Add("k", "v1");
    ASSERT_NE(t.FindVar("k"), nullptr);
    // Repeated values are kept, unlike in the multi-value number table, and GetValue answers the
    // first.
    EXPECT_EQ(t.FindVar("k")->Values, (TStringArray{"v1", "v2", "v1"}));
    EXPECT_EQ(t.GetValue("k"), "v1");
    EXPECT_EQ(t.GetValue("K"), "");
    EXPECT_EQ(t.FindVar("K"), nullptr);
    EXPECT_EQ(t.Remove(1), -1);
}

TEST(TGenStrHTable, OwnsNewObjectsAndReturnsRefusedOnes) {
    // Reset so that the absolute counts below hold whatever ran before.
    Tracked::live = 0;
    {
        TGenStrHTable t(101);
        // Add takes ownership and answers null when it stores the object; a non-null answer is the
        // refused object, which belongs to the caller again.
        EXPECT_EQ(t.Add("a", std::make_unique<Tracked>(1)), nullptr);
        EXPECT_EQ(Tracked::live, 1);

        // Present key without a handler: nothing changes and the object comes back.
        std::unique_ptr<THashElement> back = t.Add("a", std::make_unique<Tracked>(2));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(static_cast<Tracked*>(back.get())->value, 2);
        EXPECT_EQ(static_cast<Tracked*>(t.Find("a")->Obj.get())->value, 1);
        back.reset();
        EXPECT_EQ(Tracked::live, 1);

        // With a handler: called with the stored and the new object.
        int stored = 0, added = 0;
        t.HasHandler = true;
        t.Handler = [&](THashElement* s, THashElement* n) {
            stored = static_cast<Tracked*>(s)->value;
            added = static_cast<Tracked*>(n)->value;
        };
        // The handler gets to see both objects, but the new one is still refused. The returned
        // pointer is a temporary that dies at the end of this statement, so the live count is back
        // at 1.
        EXPECT_NE(t.Add("a", std::make_unique<Tracked>(3)), nullptr);
        EXPECT_EQ(stored, 1);
        EXPECT_EQ(added, 3);
        EXPECT_EQ(Tracked::live, 1);

        t.Add("b", std::make_unique<Tracked>(4));
        EXPECT_EQ(Tracked::live, 2);
        t.Clear();
        EXPECT_EQ(Tracked::live, 0);
        EXPECT_EQ(t.Find("a"), nullptr);
        t.Add("c", std::make_unique<Tracked>(5));
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(TStringsMap, AddOrGetKeepsTheFirstValue) {
    TStringsMap t(101);
    EXPECT_EQ(t.AddOrGet("k", "first"), "first");
    // The answer is the text in force, not the one passed in, so callers can use it directly
    // without a separate lookup.
    EXPECT_EQ(t.AddOrGet("k", "second"), "first");
    EXPECT_EQ(t.AddOrGet("K", "third"), "third");
}

TEST(TStrLoactionMap, AddOnceWithCounterZero) {
    TStrLoactionMap t(256);
    EXPECT_EQ(t.Find("u"), nullptr);
    t.Add("u");
    ASSERT_NE(t.Find("u"), nullptr);
    EXPECT_EQ(t.Find("u")->Counter, 0);
    t.Find("u")->Counter = 3;
    // A repeated Add must not reset a counter already in use, nor chain a second element, which
    // the walk below counts.
    t.Add("u");
    EXPECT_EQ(t.Find("u")->Counter, 3);
    int n = 0;
    for (TBucketPos p = t.FirstPos(); !t.IsEndPos(p); p = t.NextPos(p)) ++n;
    EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace sba
