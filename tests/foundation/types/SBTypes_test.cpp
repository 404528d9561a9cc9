/*
 * Checks a small set type for value kinds and the choice of display options for each chart type.
 * TDisplayAvailable holds one slot per display type, and GetDisplayOptions combines the values
 * allowed in that slot with those the type can show, falling back to the defaults when the slot is
 * not marked. The bar arrangements instead follow the type in Current.
 */
#include "SBTypes.h"

#include <gtest/gtest.h>

namespace sba {
namespace {

TEST(TValueTypeSet, BitsAndOperations) {
    TValueTypeSet s{vtMin, vtSum};
    // Each value is stored as the bit of its ordinal: vtMin is bit 0 and vtSum bit 5, so 0x01 +
    // 0x20 = 0x21.
    EXPECT_EQ(s.Bits(), 0x21);
    EXPECT_TRUE(s.Contains(vtMin));
    EXPECT_FALSE(s.Contains(vtAvg));
    s.Include(vtAvg);
    s.Exclude(vtMin);
    EXPECT_EQ(s, (TValueTypeSet{vtAvg, vtSum}));
    // The * operator is set intersection, leaving only the value both sets hold.
    EXPECT_EQ((TValueTypeSet{vtMin, vtMax, vtAvg} * TValueTypeSet{vtAvg, vtStd}), TValueTypeSet{vtAvg});
    // Bits beyond the six defined values are masked off, so no unknown member can enter a set.
    EXPECT_EQ(TValueTypeSet::FromBits(0xFF).Bits(), 0x3F);
    EXPECT_TRUE(TValueTypeSet{}.Empty());
}

TEST(TDisplayOptions, Defaults) {
    EXPECT_EQ(DefaultDisplayOptions.DisplayType, sbNone);
    EXPECT_TRUE(DefaultDisplayOptions.SDisplayTypes.empty());
    EXPECT_EQ(DefaultDisplayOptions.Values, TValueTypeSet{vtAvg});
    EXPECT_FALSE(DefaultDisplayOptions.IsMsr);
    EXPECT_FALSE(DefaultDisplayOptions.AbsoluteTime);
    EXPECT_FALSE(DefaultDisplayOptions.BDMsrShow);
}

TEST(TDisplayOptions, SameIgnoresOnlyTheOfferedTypes) {
    TDisplayOptions a = DefaultDisplayOptions;
    TDisplayOptions b = DefaultDisplayOptions;
    // The offered types are only a list of choices, so a difference there does not count as
    // different options.
    b.SDisplayTypes = {sbLine, sbBar};
    EXPECT_TRUE(SameDisplayOptions(a, b));

    // Applies one change to a fresh copy, so each field must be noticed on its own.
    auto differs = [&](auto change) {
        TDisplayOptions c = a;
        change(c);
        return !SameDisplayOptions(a, c);
    };
    EXPECT_TRUE(differs([](TDisplayOptions& o) { o.DisplayType = sbPie; }));
    EXPECT_TRUE(differs([](TDisplayOptions& o) { o.Values = {vtMax}; }));
    EXPECT_TRUE(differs([](TDisplayOptions& o) { o.IsMsr = true; }));
    EXPECT_TRUE(differs([](TDisplayOptions& o) { o.AbsoluteTime = true; }));
    EXPECT_TRUE(differs([](TDisplayOptions& o) { o.BDMsrShow = true; }));
}

class DisplayAvailableTest : public ::testing::Test {
protected:
    // A slot counts as available once it holds its own type; sbNone there means that it is not.
    void Allow(TDisplayType t, TValueTypeSet values) {
        avail.Available[t].DisplayType = t;
        avail.Available[t].Values = values;
    }
    TDisplayAvailable avail;
};

TEST_F(DisplayAvailableTest, CreateMarksNothingAvailable) {
    for (int t = 0; t < DisplayTypeCount; ++t) {
        EXPECT_EQ(avail.Available[t].DisplayType, sbNone);
        EXPECT_TRUE(avail.Available[t].Values.Empty());
        EXPECT_FALSE(avail.Available[t].IsMsr);
        EXPECT_FALSE(avail.Available[t].BDMsrShow);
    }
    EXPECT_EQ(avail.Current.DisplayType, sbNone);
}

TEST_F(DisplayAvailableTest, TypeNotAvailableGivesTheDefaults) {
    TDisplayOptions o = avail.GetDisplayOptions(sbBar);
    EXPECT_EQ(o.DisplayType, sbNone);
    EXPECT_TRUE(SameDisplayOptions(o, DefaultDisplayOptions));
}

TEST_F(DisplayAvailableTest, BarValuesAreLimitedToTheAllowedOnes) {
    // A bar can show minimum, maximum and average, but this slot allows average and vtStd, so only
    // the average is common to both.
    Allow(sbBar, {vtAvg, vtStd});
    TDisplayOptions o = avail.GetDisplayOptions(sbBar);
    EXPECT_EQ(o.DisplayType, sbBar);
    EXPECT_EQ(o.Values, TValueTypeSet{vtAvg});
    EXPECT_TRUE(o.IsMsr);
    EXPECT_FALSE(o.BDMsrShow);
}

TEST_F(DisplayAvailableTest, OptionsPerType) {
    // With every value allowed, the result shows which values each type picks by itself.
    const TValueTypeSet all = TValueTypeSet::FromBits(0x3F);
    struct Case {
        TDisplayType type;
        TValueTypeSet values;
        bool isMsr;
    };
    const Case cases[] = {
        {sbLine, {vtAvg}, false},  {sbScatter, {vtAvg}, false}, {sbArea, {vtAvg}, false},
        {sbNoPoints, {vtAvg}, false}, {sbBar, {vtMin, vtMax, vtAvg}, true}, {sbPie, {vtAvg}, true},
        {sbGrid, {vtAvg}, false},  {sbGantt, {vtAvg}, false},
    };
    for (const Case& c : cases) {
        Allow(c.type, all);
        TDisplayOptions o = avail.GetDisplayOptions(c.type);
        EXPECT_EQ(o.DisplayType, c.type) << int(c.type);
        EXPECT_EQ(o.Values, c.values) << int(c.type);
        EXPECT_EQ(o.IsMsr, c.isMsr) << int(c.type);
        EXPECT_FALSE(o.BDMsrShow);
        EXPECT_FALSE(o.AbsoluteTime);
    }
}

TEST_F(DisplayAvailableTest, OutOfRangeTypeGivesTheDefaults) {
    // A number outside the enumeration must not be used as an index into the slots; it is treated
    // like an unavailable type.
    TDisplayOptions o = avail.GetDisplayOptions(static_cast<TDisplayType>(9));
    EXPECT_TRUE(SameDisplayOptions(o, DefaultDisplayOptions));
}

TEST_F(DisplayAvailableTest, ArrangementsFollowTheCurrentType) {
    for (int t = 0; t < DisplayTypeCount; ++t) {
        avail.Current.DisplayType = static_cast<TDisplayType>(t);
        // These five types can also be arranged by values, which adds a third bar arrangement to
        // the two that the others have.
        bool byValues = t == sbLine || t == sbScatter || t == sbBar || t == sbArea || t == sbNoPoints;
        EXPECT_EQ(avail.CanArrangeByValues(), byValues) << t;
        EXPECT_EQ(avail.GetBarArrangements(), byValues ? 3 : 2) << t;
    }
}

TEST(TDisplayAvailable, BreakdownMsrOnlyForSimpleAndExtDepend) {
    // Goes through kinds 0 to 7; only the first and the last of them allow the breakdown option.
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(TDisplayAvailable::AllowsBreakdownMsr(static_cast<uint8_t>(kind)), kind == 0 || kind == 7) << kind;
}

}  // namespace
}  // namespace sba
