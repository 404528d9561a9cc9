/*
 * Checks the table of value ranges per dimension: looking up one name, narrowing a range by
 * several name=value pairs, and copying the list. A list owns its range objects and finds them by
 * dimension name, and narrowing goes through the entries that the pairs name. Ranges passed by
 * reference are both input and output, so a lookup that finds nothing has to leave them as they
 * were.
 */
#include "SbaDimensionRanges.h"

#include <gtest/gtest.h>

namespace sba {
namespace {

// Login is recorded twice on purpose: 7 to 8 must never show up in a result, because the first
// record wins.
std::unique_ptr<TDimensionRanges> MakeRanges(const std::string& dim) {
    auto r = std::make_unique<TDimensionRanges>(dim);
    r->Values.Add("Value");
    r->AddRange("Login", 0.5, 20, 0.0001);
    r->AddRange("Logout", 2, 3, 0.001);
    r->AddRange("Login", 7, 8, 0.1);
    return r;
}

TEST(DimensionRanges, LookupNeedsTheValueColumnAndTakesTheFirstRecord) {
    auto r = MakeRanges("Event Name");
    double low = -1, high = -1, precision = -1;
    EXPECT_FALSE(r->Lookup("Login", "Think Time", low, high, precision));
    EXPECT_EQ(low, -1);
    EXPECT_FALSE(r->Lookup("Nothing", "Value", low, high, precision));
    ASSERT_TRUE(r->Lookup("Login", "Value", low, high, precision));
    EXPECT_EQ(low, 0.5);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(precision, 0.0001);
}

TEST(DimensionRanges, NarrowRange) {
    TDimensionRangesList list;
    list.Add(MakeRanges("Event Name"));
    auto hosts = std::make_unique<TDimensionRanges>("Host Name");
    hosts->Values.Add("Value");
    hosts->AddRange("h1", 1, 10, 0.01);
    list.Add(std::move(hosts));
    EXPECT_EQ(list.FindByName("event name"), nullptr);  // case-sensitive
    ASSERT_NE(list.FindByName("Host Name"), nullptr);

    // Each match keeps the larger low, the smaller high and the finer precision. Login with h1
    // starts from 0 to 100, becomes 0.5 to 20 and ends as 1 to 10, still with precision 0.0001.
    struct Case { std::vector<std::string> pairs; double low, high, precision; };
    const Case cases[] = {
        {{}, 0, 100, 0.5},
        {{"Unknown=Login"}, 0, 100, 0.5},
        {{"Event Name=Nothing"}, 0, 100, 0.5},
        {{"Event Name=Login"}, 0.5, 20, 0.0001},
        {{"Event Name=Login", "Host Name=h1"}, 1, 10, 0.0001},
        {{"Event Name=Logout", "Host Name=h1"}, 2, 3, 0.001},
    };
    for (const Case& c : cases) {
        TStringList pairs;
        for (const auto& p : c.pairs) pairs.Add(p);
        double low = 0, high = 100, precision = 0.5;
        list.NarrowRange(pairs, "Value", low, high, precision);
        EXPECT_EQ(low, c.low) << pairs.CommaText();
        EXPECT_EQ(high, c.high) << pairs.CommaText();
        EXPECT_EQ(precision, c.precision) << pairs.CommaText();
    }
}

TEST(DimensionRanges, AssignCopiesEverything) {
    TDimensionRangesList list;
    list.Add(MakeRanges("Event Name"));
    TDimensionRangesList copy;
    // The existing entry must be replaced, not added to, hence the count of 1 below.
    copy.Add(MakeRanges("Old"));
    copy.Assign(list);
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_NE(copy.GetItem(0), list.GetItem(0));
    EXPECT_EQ(copy.GetItem(0)->DimensionName, "Event Name");
    EXPECT_EQ(copy.GetItem(0)->Values.CommaText(), "Value");
    ASSERT_EQ(copy.GetItem(0)->Ranges.size(), 3u);
    EXPECT_EQ(copy.GetItem(0)->Ranges[1].Name, "Logout");
    // Clearing the source shows that the copy does not depend on its objects.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(copy.GetCount(), 1);
}

}  // namespace
}  // namespace sba
