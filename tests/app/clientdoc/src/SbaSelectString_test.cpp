/*
 * Checks the list of select entries that TSba_SelectStringData keeps, each with an expression, an
 * aggregate, a factor, a result set, an alias and a flag. Entries are added in order and read back
 * by position, either as stored or as a record whose names are wrapped in "@" marks. The tests
 * also cover copying, the unwrapping of function expressions and the limit on entries.
 */
#include "SbaSelectString.h"

#include <gtest/gtest.h>

namespace sba {

TEST(SelectStringTest, EntriesByPosition) {
    TSba_SelectStringData list;
    list.AddSelect("Value", agAvg, "Count", rsYValue, "Avg", 0);
    list.AddSelect("Function:(x + 1)", agSum, "", rsAggSum, "", 1);
    list.AddSelect("Host", agGroupBy, "", rsNone, "H", 0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.OrderCount(), 3);

    std::string expression, factor, alias;
    uint8_t aggregate = 0, resultSet = 0, flag = 0;
    list.GetSelect(1, expression, aggregate, factor, resultSet, alias, flag);
    EXPECT_EQ(expression, "Function:(x + 1)");
    EXPECT_EQ(aggregate, agSum);
    EXPECT_EQ(resultSet, rsAggSum);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(list.EntryIndex(1), 1);
    EXPECT_EQ(list.CountByFlag(0), 2);
    EXPECT_EQ(list.CountByFlag(1), 1);
    EXPECT_EQ(list.GetAlias(0), "Avg");
    EXPECT_EQ(list.GetAggregateCode(2), agGroupBy);
    EXPECT_EQ(list.GetResultSetCode(0), rsYValue);
    EXPECT_EQ(list.GetFlag(1), 1);

    TSelectStringStructure rec;
    list.GetSelectRecord(0, rec);
    // The record form wraps text in "@" and strips a function's wrapper first, so "Function:(x +
    // 1)" becomes "@x + 1@". An empty factor still gets both marks and becomes "@@".
    EXPECT_EQ(rec.Expression, "@Value@");
    EXPECT_EQ(rec.Alias, "Avg");
    EXPECT_EQ(rec.Factor, "@Count@");
    EXPECT_EQ(rec.AggregateFunction, agAvg);
    list.GetSelectRecord(1, rec);
    EXPECT_EQ(rec.Expression, "@x + 1@");
    EXPECT_EQ(rec.Factor, "@@");

    // With three entries the valid positions are 0 to 2; one past the end and a negative position
    // both raise.
    EXPECT_THROW(list.GetAlias(3), Exception);
    EXPECT_THROW(list.GetFlag(-1), Exception);

    TSba_SelectString a, b;
    a.Data.Assign(list);
    b.Assign(a);
    EXPECT_EQ(b.Data.OrderCount(), 3);
    EXPECT_EQ(b.Data.EntryIndex(1), 1);
    EXPECT_EQ(b.Data.GetExpression(2), "Host");
}

// The marker is found even after other text, and the brackets around what follows may be round or
// square. When nothing lies between them, or the text stops early, the result is empty. Text
// without the marker is returned unchanged.
TEST(SelectStringTest, FunctionUnwrapping) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Function:(a*b)", "a*b"}, {"Value", "Value"}, {"Function:", ""}, {"Function:(", ""},
        {"Function:()", ""},       {"x Function:[y]", "y"},
    };
    for (const auto& c : cases) EXPECT_EQ(TSba_SelectStringData::UnwrapFunction(c.in), c.out) << c.in;
    std::string macro;
    TSba_SelectStringData::GetFunctionMacro("Function:(Value)", macro);
    EXPECT_EQ(macro, "@Value@");
}

// The list accepts positions 0 to 100. The next add raises an exception whose message contains the
// limit, and the entries already stored stay as they were.
TEST(SelectStringTest, AHundredAndOneEntriesAtMost) {
    TSba_SelectStringData list;
    for (int i = 0; i < 101; ++i) list.AddSelect("v" + std::to_string(i), agSum, "", rsYValue, "a", 0);
    try {
        list.AddSelect("extra", agSum, "", rsYValue, "a", 0);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("101"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(list.Count(), 101);
    EXPECT_EQ(list.GetExpression(100), "v100");
    EXPECT_EQ(list.GetAlias(99), "a");
    EXPECT_EQ(list.GetAlias(100), "");  // entry index 100 has no alias
}

}  // namespace sba
