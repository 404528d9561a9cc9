/*
 * Pins down how a suggestion list is walked, ordered, pruned and searched, and how the pair of
 * lists is picked by selector. The cursor is the state these calls share: Reset puts it before the
 * first item, Next and Prev move it, and FindOverlapping sets it to the range it returns. Editing
 * the list does not move it, so callers reset it themselves before a new walk.
 */
#include "StatisticClasses.h"

#include <gtest/gtest.h>

#include <vector>

namespace sba {
namespace {

TSba_SegSuggests ListOf(std::vector<TSba_SegSuggest> items) {
    TSba_SegSuggests list;
    for (const auto& r : items) list.Add(r);
    return list;
}

std::vector<double> Starts(const TSba_SegSuggests& list) {
    std::vector<double> v;
    for (const auto& r : list.Items) v.push_back(r.Start);
    return v;
}

TEST(SegSuggestsTest, CursorWalk) {
    TSba_SegSuggests list;
    TSba_SegSuggest rec;
    // A new list starts at 0, not at -1, so the first item added is current without a call to
    // Next.
    EXPECT_EQ(list.Cursor, 0);
    EXPECT_FALSE(list.Current(rec));
    list.Add({10, 20, 1});
    ASSERT_TRUE(list.Current(rec));
    EXPECT_EQ(rec.Start, 10);

    list = ListOf({{0, 1, 3}, {1, 2, 2}, {2, 3, 1}});
    list.Reset();
    EXPECT_EQ(list.Cursor, -1);
    EXPECT_FALSE(list.Current(rec));
    EXPECT_FALSE(list.HasPrev());
    for (double start : {0.0, 1.0, 2.0}) {
        ASSERT_TRUE(list.Next(rec));
        EXPECT_EQ(rec.Start, start);
    }
    // A failed Next stays on the last item, index 2. The Prev that follows therefore returns the
    // item starting at 1, not the last one again.
    EXPECT_FALSE(list.Next(rec));
    EXPECT_EQ(list.Cursor, 2);
    for (double start : {1.0, 0.0}) {
        ASSERT_TRUE(list.Prev(rec));
        EXPECT_EQ(rec.Start, start);
    }
    EXPECT_FALSE(list.Prev(rec));
    EXPECT_EQ(list.Cursor, 0);

    // Clear, Add, Delete and the list operations leave the cursor where it is.
    list.Delete(1);
    list.Delete(7);  // outside: ignored
    EXPECT_EQ(Starts(list), (std::vector<double>{0, 2}));
    list.Clear();
    EXPECT_EQ(list.Cursor, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SegSuggestsTest, NormalizeMergesAndOrders) {
    struct Case {
        std::vector<TSba_SegSuggest> in;
        std::vector<TSba_SegSuggest> out;
    };
    // Ranges equal in both start and end merge and keep the higher score. The rest sort by falling
    // score, then by start: 0.9 leads, and the two 0.5 ranges follow as 20 and 30. Sharing just
    // the start, as 10..20 and 10..30 do, is not a duplicate.
    const Case cases[] = {
        {{{10, 20, 0.5}, {10, 20, 0.7}}, {{10, 20, 0.7}}},
        {{{10, 20, 0.7}, {10, 20, 0.5}}, {{10, 20, 0.7}}},
        {{{10, 20, 0.5}, {10, 20, 0.5}}, {{10, 20, 0.5}}},
        {{{30, 40, 0.5}, {10, 15, 0.9}, {20, 25, 0.5}}, {{10, 15, 0.9}, {20, 25, 0.5}, {30, 40, 0.5}}},
        {{{10, 20, 0.5}, {10, 30, 0.5}, {0, 5, 0.1}}, {{10, 20, 0.5}, {10, 30, 0.5}, {0, 5, 0.1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TSba_SegSuggests list = ListOf(c.in);
        list.Normalize();
        ASSERT_EQ(list.Count(), static_cast<int32_t>(c.out.size()));
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(list.Items[i].Start, c.out[i].Start) << i;
            EXPECT_EQ(list.Items[i].End, c.out[i].End) << i;
            EXPECT_EQ(list.Items[i].Score, c.out[i].Score) << i;
        }
    }
}

TEST(SegSuggestsTest, PruneKeepsTheThreshold) {
    TSba_SegSuggests list = ListOf({{0, 1, 0.19}, {1, 2, 0.2}, {2, 3, 0.5}, {3, 4, 0.0}});
    list.Prune(0.2);
    EXPECT_EQ(Starts(list), (std::vector<double>{1, 2}));
    // A threshold of 0 removes nothing here, since items are dropped for scoring below the
    // threshold, not for equalling it.
    list.Prune(0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(SegSuggestsTest, FindOverlapping) {
    struct Case {
        TSba_SegSuggest item;
        bool overlaps;
    };
    const Case cases[] = {
        {{10, 20, 0}, true},   // contains 15
        {{20, 30, 0}, true},   // starts inside
        {{25, 30, 0}, false},  // starts at the end
        {{5, 15, 0}, false},   // ends at 15
        {{15, 16, 0}, true},   // starts at 15
    };
    for (const Case& c : cases) {
        // The first range, 100..200, lies clear of 15..25, so cursor 0 can come from the fallback
        // alone.
        TSba_SegSuggests list = ListOf({{100, 200, 1}, c.item});
        TSba_SegSuggest rec;
        // True means that the list had a range to offer, not that one overlaps; a caller who needs
        // an overlap must compare the times.
        ASSERT_TRUE(list.FindOverlapping(15, 25, rec));
        // Without an overlap the best (first) range becomes current.
        EXPECT_EQ(list.Cursor, c.overlaps ? 1 : 0) << c.item.Start;
        EXPECT_EQ(rec.Start, c.overlaps ? c.item.Start : 100);
    }
    TSba_SegSuggests empty;
    TSba_SegSuggest rec;
    EXPECT_FALSE(empty.FindOverlapping(15, 25, rec));
    // An empty list has no fallback, so the cursor goes from 0 to -1.
    EXPECT_EQ(empty.Cursor, -1);
}

TEST(AllSuggestsTest, ListsBySelector) {
    TSba_AllSuggests all;
    EXPECT_EQ(all.Selector, 1);
    EXPECT_EQ(all.Series, nullptr);
    EXPECT_EQ(all.CurrentList(), &all.Trends());
    all.Selector = 0;
    EXPECT_EQ(all.CurrentList(), &all.Features());
    all.Selector = 2;
    // Selector 0 picks features and 1 trends; another value such as 2 gives null, so the result
    // needs a check before use.
    EXPECT_EQ(all.CurrentList(), nullptr);
}

}  // namespace
}  // namespace sba
