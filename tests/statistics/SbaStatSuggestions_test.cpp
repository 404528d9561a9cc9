/*
 * Runs segment suggestion on small made-up series and compares the ranges, their order and their
 * scores with fixed numbers. Point times equal point indexes, so a range such as 101 to 199 reads
 * as point numbers. SuggestSegments takes the series, a reference that weighs its boundaries, and
 * the record whose feature and trend lists it fills. One engine and one record may serve several
 * calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SbaStatEngine.h"
#include "StatFixtures.h"

namespace sba {
namespace {

using test::Index;
using test::MakeSeries;

struct TRange {
    double start, end, score;
};

// The count is asserted first because the loop indexes Items by the expected size; a failed assert
// leaves this helper but not the calling test. Cursor -1 means the list comes back reset, standing
// before its first item.
void ExpectRanges(const TSba_SegSuggests& list, const std::vector<TRange>& expected, const char* what) {
    ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.Items[i].Start, expected[i].start) << what << " " << i;
        EXPECT_EQ(list.Items[i].End, expected[i].end) << what << " " << i;
        EXPECT_NEAR(list.Items[i].Score, expected[i].score, 1e-9) << what << " " << i;
    }
    EXPECT_EQ(list.Cursor, -1) << what;
}

TEST(StatSuggestionsTest, MinSegPointsFollowsTheCount) {
    // The expected values fit a fiftieth of the count with a floor of 3: 1000 / 50 gives 20, while
    // 120 / 50 is 2.4 and ends at 3.
    for (auto [n, expected] : {std::pair{120, 3}, std::pair{1000, 20}, std::pair{10, 3}}) {
        auto s = MakeSeries(n, Index, test::Wiggle);
        TSba_StatEngine engine;
        TSba_AllSuggests suggests;
        engine.SuggestSegments(*s, *s, suggests);
        EXPECT_EQ(engine.MinSegPoints, expected) << n;
        EXPECT_EQ(engine.MinSegFraction, 0.05);
    }
}

TEST(StatSuggestionsTest, Zig300AgainstReferences) {
    auto zig = test::Zig300();
    auto constant = MakeSeries(300, Index, [](int) { return 10.0; });
    // Doubling and adding 5 leaves the turns where they are, so this reference differs in height
    // but not in shape.
    auto same = MakeSeries(300, Index, [&](int i) { return 2 * zig->YValues()[i] + 5; });
    TSba_ValuesData empty;

    const std::vector<TRange> features = {{101, 199, 1.99991148954}, {200, 299, 1.99991148954}, {0, 100, 1.00620743647}};
    // Here a trend joins two neighbouring features, 0..100 with 101..199 and 101..199 with
    // 200..299. The higher score comes first, so the later trend leads.
    const std::vector<TRange> trends = {{101, 299, 1.99991148954}, {0, 199, 1.00620743647}};
    for (const TSba_ValuesData* reference : {constant.get(), &empty}) {
        TSba_StatEngine engine;
        TSba_AllSuggests suggests;
        ASSERT_TRUE(engine.SuggestSegments(*zig, *reference, suggests));
        ExpectRanges(suggests.Features(), features, "features");
        ExpectRanges(suggests.Trends(), trends, "trends");
        EXPECT_EQ(engine.MinSegPoints, 6);
    }

    // The same shape: every boundary weighs 0, every score is 0 and nothing is pruned.
    TSba_StatEngine engine;
    TSba_AllSuggests suggests;
    ASSERT_TRUE(engine.SuggestSegments(*zig, *same, suggests));
    // With equal scores the order falls back to the start time.
    ExpectRanges(suggests.Features(), {{0, 100, 0}, {101, 199, 0}, {200, 299, 0}}, "same features");
    ExpectRanges(suggests.Trends(), {{0, 199, 0}, {101, 299, 0}}, "same trends");

    // A new call rebuilds the lists.
    ASSERT_TRUE(engine.SuggestSegments(*zig, *constant, suggests));
    ExpectRanges(suggests.Features(), features, "again");
}

TEST(StatSuggestionsTest, NothingToSuggest) {
    TSba_ValuesData empty;
    auto zig = test::Zig300();
    // 0.3 i + 2 ((37 i mod 11) - 5) / 5 stays one segment.
    auto line = MakeSeries(300, Index, [](int i) { return 0.3 * i + 4 * test::Wiggle(i); });
    TSba_StatEngine engine;
    TSba_AllSuggests suggests;
    // Leftover entries show that a call returning false still empties both lists.
    suggests.Features().Add({1, 2, 3});
    suggests.Trends().Add({1, 2, 3});
    EXPECT_FALSE(engine.SuggestSegments(empty, *zig, suggests));
    EXPECT_EQ(suggests.Features().Count(), 0);
    EXPECT_EQ(suggests.Trends().Count(), 0);
    EXPECT_EQ(engine.MinSegPoints, 15);  // not touched for an empty series

    EXPECT_FALSE(engine.SuggestSegments(*line, *zig, suggests));
    EXPECT_EQ(suggests.Features().Count(), 0);
    EXPECT_EQ(suggests.Trends().Count(), 0);
}

TEST(StatSuggestionsTest, ReferenceWeightsStayInRange) {
    auto zig = test::Zig300();
    test::TNoise noise(5);
    std::vector<double> y(300);
    // Rises by 0.5 a step to 75 at point 150, then falls by 0.2, with noise within 2 either way.
    // That turn lies inside the zigzag's fall, away from its own turns at 100 and 200.
    for (int i = 0; i < 300; ++i) y[static_cast<size_t>(i)] = (i < 150 ? i * 0.5 : 75 - (i - 150) * 0.2) + noise(2);
    auto other = MakeSeries(300, Index, [&](int i) { return y[static_cast<size_t>(i)]; });
    for (const TSba_ValuesData* reference : {other.get(), zig.get()}) {
        TSba_StatEngine engine;
        TSba_AllSuggests suggests;
        engine.SuggestSegments(*zig, *reference, suggests);
        for (const TSba_SegSuggests* list : {&suggests.Features(), &suggests.Trends()})
            for (const TSba_SegSuggest& r : list->Items) {
                EXPECT_GE(r.Score, 0);
                EXPECT_LE(r.Score, 2);
                EXPECT_LT(r.Start, r.End);
            }
    }
}

}  // namespace
}  // namespace sba
