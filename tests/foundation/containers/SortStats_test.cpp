/*
 * Checks in-place merge sorts of doubles and strings, the reordering of another column by the
 * resulting index, and the median and standard deviation. Ranges are given by first and last
 * position, both inclusive. A sort can carry a second array along; if that starts as 0, 1, 2 and
 * so on, it ends up telling where each key came from, and PermuteByIndex takes such an index to
 * put further columns in the same order.
 */
#include "SortStats.h"

#include <gtest/gtest.h>

#include <numeric>

#include "SysUtils.h"

namespace sba {
namespace {

// Entry i holds i, so after a sort entry i gives the original position of the key now at i.
TIntegerArray Identity(size_t n) {
    TIntegerArray index(n);
    std::iota(index.begin(), index.end(), 0);
    return index;
}

TEST(MergeSort, EqualKeysFromTheRightHalfComeFirst) {
    // Equal keys end up in reverse of their original order. In {2, 1, 2} the 1 from position 1
    // leads, then the 2 from position 2, then the one from position 0, giving {1, 2, 0}.
    struct Case { TDoubleArray keys; TDoubleArray sorted; TIntegerArray index; };
    const Case cases[] = {
        {{2, 1, 2}, {1, 2, 2}, {1, 2, 0}},
        {{1, 1}, {1, 1}, {1, 0}},
        {{5, 5, 5, 5}, {5, 5, 5, 5}, {3, 2, 1, 0}},
        {{7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}, {4, 3, 2, 1, 0}},
        {{3, 1, 2, 1}, {1, 1, 2, 3}, {3, 1, 2, 0}},
        {{0.5, -1, 0.5, 9, -1, 0.5}, {-1, -1, 0.5, 0.5, 0.5, 9}, {4, 1, 5, 2, 0, 3}},
        {{4}, {4}, {0}},
    };
    for (const Case& c : cases) {
        TDoubleArray keys = c.keys;
        TIntegerArray index = Identity(keys.size());
        MergeSortDoublesIndexed(keys, 0, static_cast<int32_t>(keys.size()) - 1, index);
        EXPECT_EQ(keys, c.sorted);
        EXPECT_EQ(index, c.index);

        // The plain and paired sorts order the keys the same way.
        TDoubleArray plain = c.keys;
        MergeSortDoubles(plain, 0, static_cast<int32_t>(plain.size()) - 1);
        EXPECT_EQ(plain, c.sorted);
        TDoubleArray paired = c.keys;
        TDoubleArray companion(c.keys.size());
        // Original positions stored as doubles, so the paired sort can be compared with the
        // expected index directly.
        std::iota(companion.begin(), companion.end(), 0.0);
        MergeSortDoublesPaired(paired, 0, static_cast<int32_t>(paired.size()) - 1, companion);
        EXPECT_EQ(paired, c.sorted);
        for (size_t i = 0; i < companion.size(); ++i) EXPECT_EQ(companion[i], c.index[i]);
    }
}

TEST(MergeSort, SubRangeLeavesTheRestAlone) {
    TDoubleArray keys = {9, 3, 1, 2, 0};
    TDoubleArray companion = {90, 30, 10, 20, 0, 77};  // longer than the keys is fine
    // Only positions 1 to 3 take part: 3, 1, 2 becomes 1, 2, 3, and 30, 10, 20 moves with them.
    MergeSortDoublesPaired(keys, 1, 3, companion);
    EXPECT_EQ(keys, (TDoubleArray{9, 1, 2, 3, 0}));
    EXPECT_EQ(companion, (TDoubleArray{90, 10, 20, 30, 0, 77}));
}

TEST(MergeSort, EmptyAndSingleRangesAreUnchanged) {
    TDoubleArray empty;
    // A last position below the first denotes an empty range, the only way to describe an empty
    // array.
    MergeSortDoubles(empty, 0, -1);
    EXPECT_TRUE(empty.empty());
    TDoubleArray keys = {3, 2, 1};
    MergeSortDoubles(keys, 1, 1);
    MergeSortDoubles(keys, 2, 0);
    EXPECT_EQ(keys, (TDoubleArray{3, 2, 1}));
    TIntegerArray index;  // not touched for an empty range
    MergeSortDoublesIndexed(keys, 0, 0, index);
    EXPECT_EQ(keys, (TDoubleArray{3, 2, 1}));
}

TEST(MergeSort, RangesOutsideTheArraysAreRefused) {
    TDoubleArray keys = {3, 2, 1};
    TDoubleArray shortCompanion = {1, 2};
    TIntegerArray shortIndex = {0};
    // The last position is inclusive, so 3 is already outside an array of three.
    EXPECT_THROW(MergeSortDoubles(keys, 0, 3), EAssertionFailed);
    EXPECT_THROW(MergeSortDoubles(keys, -1, 2), EAssertionFailed);
    EXPECT_THROW(MergeSortDoublesPaired(keys, 0, 2, shortCompanion), EAssertionFailed);
    EXPECT_THROW(MergeSortDoublesIndexed(keys, 0, 2, shortIndex), EAssertionFailed);
    // The bounds are checked before anything moves, so a refused call leaves the keys as they
    // were.
    EXPECT_EQ(keys, (TDoubleArray{3, 2, 1}));
}

TEST(MergeSort, StringsInByteOrder) {
    // Bytes compare as unsigned values, so "B" precedes "a" and the text starting with byte 195
    // comes last. The two equal "a" texts appear with position 6 before 2.
    TStringArray keys = {"b", "B", "a", "ab", "", "\xc3\xa9", "a"};
    TIntegerArray index = Identity(keys.size());
    MergeSortStringsIndexed(keys, 0, static_cast<int32_t>(keys.size()) - 1, index);
    EXPECT_EQ(keys, (TStringArray{"", "B", "a", "a", "ab", "b", "\xc3\xa9"}));
    EXPECT_EQ(index, (TIntegerArray{4, 1, 6, 2, 3, 0, 5}));
}

TEST(MergeSort, LargeInputIsSorted) {
    TDoubleArray keys(10007);
    // Only 1009 different values for 10007 keys, so each occurs nine or ten times and ties are
    // plentiful.
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<double>((i * 7919) % 1009);
    TIntegerArray index = Identity(keys.size());
    TDoubleArray original = keys;
    MergeSortDoublesIndexed(keys, 0, static_cast<int32_t>(keys.size()) - 1, index);
    for (size_t i = 1; i < keys.size(); ++i) {
        ASSERT_LE(keys[i - 1], keys[i]);
        // Of equal keys the later original comes first.
        if (keys[i - 1] == keys[i]) {
            ASSERT_GT(index[i - 1], index[i]);
        }
    }
    // Ties the index to the data: each sorted key must be the one found at its recorded original
    // position.
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(keys[i], original[static_cast<size_t>(index[i])]);
}

TEST(PermuteByIndex, AppliesASortPermutationToAnotherColumn) {
    TDoubleArray keys = {30, 10, 20, 10};
    TDoubleArray column = {3, 1, 2, 1.5};
    TIntegerArray index = Identity(keys.size());
    MergeSortDoublesIndexed(keys, 0, 3, index);
    TDoubleArray temp;
    // Each place i receives the old value at index[i]: place 0 takes the old column[3], 1.5. The
    // index itself is unchanged, so it can serve several columns.
    PermuteByIndex(column, 0, 3, temp, index);
    EXPECT_EQ(index, (TIntegerArray{3, 1, 2, 0}));
    EXPECT_EQ(column, (TDoubleArray{1.5, 1, 2, 3}));
    EXPECT_EQ(temp.size(), 4u);
}

TEST(PermuteByIndex, SubRangeAndBadIndexes) {
    TDoubleArray values = {10, 20, 30, 40};
    TDoubleArray temp(10, -1.0);
    // Index entries are read at the places being filled but may point anywhere in the array: place
    // 1 takes the old values[3], 40, and place 2 the old values[0], 10. The larger temp keeps its
    // length.
    PermuteByIndex(values, 1, 2, temp, TIntegerArray{0, 3, 0, 0});
    EXPECT_EQ(values, (TDoubleArray{10, 40, 10, 40}));
    EXPECT_EQ(temp.size(), 10u);
    PermuteByIndex(values, 2, 1, temp, TIntegerArray{});
    EXPECT_EQ(values, (TDoubleArray{10, 40, 10, 40}));
    // Refused in turn: an entry past the last value, a negative entry, and an index shorter than
    // the range.
    EXPECT_THROW(PermuteByIndex(values, 0, 1, temp, TIntegerArray{0, 4}), EAssertionFailed);
    EXPECT_THROW(PermuteByIndex(values, 0, 1, temp, TIntegerArray{-1, 0}), EAssertionFailed);
    EXPECT_THROW(PermuteByIndex(values, 0, 3, temp, TIntegerArray{0, 1}), EAssertionFailed);
}

TEST(Statistics, MedianAndStandardDeviation) {
    struct Case { TDoubleArray values; double median; double stdDev; };
    // No values give a median of -1. For an even count the upper middle value is taken, not the
    // average: {1, 2, 3, 4} gives 3. The deviation divides by the full count: the squares around
    // 2.5 sum to 5, and the root of 5 / 4 is 1.118.
    const Case cases[] = {
        {{}, -1.0, 0.0},
        {{5}, 5.0, 0.0},
        {{1, 2, 3, 4}, 3.0, 1.118033988749895},
        {{4, 1, 3, 2}, 3.0, 1.118033988749895},
        {{3, 1, 2}, 2.0, 0.816496580927726},
        {{2, 4, 4, 4, 5, 5, 7, 9}, 5.0, 2.0},
        {{1, 2}, 2.0, 0.5},
        {{-3, -3, -3}, -3.0, 0.0},
    };
    for (const Case& c : cases) {
        // A median depends on sorted order, so this copy shows that the caller's array is not
        // reordered.
        const TDoubleArray before = c.values;
        EXPECT_EQ(MedianOfDoubles(c.values), c.median);
        EXPECT_NEAR(StdDevOfDoubles(c.values), c.stdDev, 1e-12);
        EXPECT_EQ(c.values, before);
    }
    // Squared distances from the mean 5 sum to 32, and 32 / 8 = 4 has an exact root, so no
    // tolerance is needed.
    EXPECT_EQ(StdDevOfDoubles({2, 4, 4, 4, 5, 5, 7, 9}), 2.0);
}

}  // namespace
}  // namespace sba
