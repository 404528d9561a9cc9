/*
 * Checks TSba_Series on its own: defaults, per-point data, display entries, running statistics,
 * copying and ownership. Many calls take a point index, and -1 then often means the series itself.
 * Per-point arrays grow on demand, some to the capacity and some just to the index in use, and the
 * tests fix what is read before and beyond that size. For ownership a derived class counts its
 * live instances, so a forgotten or doubled delete shows as a wrong number.
 */
#include "SbaSeries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SysUtils.h"

namespace sba {
namespace {

// A series class of its own that counts live instances, to check who frees what.
class TCountedSeries : public TSba_Series {
public:
    TCountedSeries() { ++live; }
    ~TCountedSeries() override { --live; }
    // Copying a linked series must keep its class; without this override Create would make a plain
    // TSba_Series, and the class and count checks on the copy would fail.
    std::unique_ptr<TSba_Values> Create() const override { return std::make_unique<TCountedSeries>(); }
    // One counter for the whole file, compared with fixed numbers, so a test has to leave it at 0.
    static int live;
};
int TCountedSeries::live = 0;

TUIInfo DisplayEntry(TColor color, bool active, double scale, uint8_t scaleState) {
    TUIInfo entry;
    entry.Color = color;
    entry.Active = active;
    entry.Scale = scale;
    entry.ScaleState = scaleState;
    return entry;
}

// -2 stands for "no id" and -1 for "no description id".
TEST(SeriesTest, CreateDefaults) {
    TSba_Series s;
    EXPECT_EQ(s.Id, -2);
    EXPECT_EQ(s.DescriptionId, -1);
    EXPECT_EQ(s.ScaleInfo().Scale, 1);
    EXPECT_FALSE(s.ScaleInfo().Standardized);
    EXPECT_EQ(s.ScaleInfo().ScaleBeforeStandardized, 1);
    EXPECT_EQ(s.ScaleInfo().AvgForScale1, 0);
    // 1 and not 0, so dividing by it leaves a value unchanged.
    EXPECT_EQ(s.ScaleInfo().StdForScale1, 1);
    EXPECT_EQ(s.AggMode, 1);
    EXPECT_EQ(s.PenWidth, 1);
    EXPECT_TRUE(s.Active());
    EXPECT_TRUE(s.AreaLinesVisible);
    EXPECT_EQ(s.GranularityValue, -1);
    // The extremes start far out on the wrong side, so the first real minimum or maximum replaces
    // them.
    EXPECT_EQ(s.RealMin, 1e50);
    EXPECT_EQ(s.RealMax, -1e50);
    EXPECT_EQ(s.RealAvg, 0);
    EXPECT_EQ(s.RealCount, 0);
    EXPECT_EQ(s.RealStd, 0);
    for (const std::string* t : {&s.RealMinText, &s.RealMaxText, &s.RealAvgText, &s.RealStdText}) EXPECT_EQ(*t, "N/A");
    EXPECT_FALSE(s.HasRealStats);
    EXPECT_FALSE(s.HasRealSumSq);
    EXPECT_TRUE(s.OwnsLinkedSeries);
    EXPECT_EQ(s.LinkedSeries(), nullptr);
    EXPECT_EQ(s.UIInfo(), nullptr);
    EXPECT_EQ(s.DisplayKind, sbNone);
    EXPECT_EQ(s.VertAxis, 0);
    EXPECT_EQ(s.Describe.Id, -1);
    EXPECT_FALSE(s.PointIds.has_value());
    EXPECT_FALSE(s.SubSeries.OwnsObjects());
    EXPECT_EQ(s.KindCount(), 2);
}

// Flags are kept for the capacity, not for the count, so an index without a point can carry one.
TEST(SeriesTest, ValueFlagsGrowToCapacity) {
    TSba_Series s;
    s.HasValueFlags = true;
    // The first point raises the capacity to 64, which is the limit for the flags below.
    s.AddValue(0, 1);
    ASSERT_EQ(s.Capacity(), 64);
    EXPECT_TRUE(s.IsValueActive(3));  // no flags yet: shown
    // The first flag set creates the whole array, and its other entries start as false. Point 0,
    // shown until now, is therefore hidden from here on.
    s.SetValueActive(3, true);
    ASSERT_EQ(s.ValueActives.size(), 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(s.IsValueActive(i), i == 3) << i;
    EXPECT_TRUE(s.IsValueActive(64));  // past the flags
    try {
        // 64 equals the capacity and is the first index that is refused. Reading the same index
        // just answers true.
        s.SetValueActive(64, true);
        FAIL() << "no error past the capacity";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TSba_Series.SetValActives failed");
    }
    // Negative indexes and series without per-point flags reach the series' own flag.
    s.SetValueActive(-1, false);
    EXPECT_FALSE(s.Active());
    EXPECT_FALSE(s.IsValueActive(-1));
    // As long as the series has per-point flags, its own flag does not hide point 3.
    EXPECT_TRUE(s.IsValueActive(3));
    s.HasValueFlags = false;
    EXPECT_FALSE(s.IsValueActive(3));
    // Without per-point flags the index is disregarded and the series' own flag is set.
    s.SetValueActive(3, true);
    EXPECT_TRUE(s.Active());
}

TEST(SeriesTest, ValueFlagsOfSubSeries) {
    TSba_Series s, sub;
    s.HasValueFlags = true;
    s.SubSeries.Add(nullptr);
    s.SubSeries.Add(&sub);
    EXPECT_TRUE(s.IsValueActive(0));  // a nil entry counts as shown
    // A sub-series at that index takes the flag itself, so no array is created for s.
    s.SetValueActive(1, false);
    EXPECT_FALSE(sub.Active());
    EXPECT_FALSE(s.IsValueActive(1));
    EXPECT_TRUE(s.ValueActives.empty());
    // A nil sub-series falls through to the capacity check.
    EXPECT_THROW(s.SetValueActive(0, false), Exception);
}

TEST(SeriesTest, DisplaySettingsEntries) {
    TUIInfo a = DisplayEntry(0x0000FF, false, 2.5, 1);
    TUIInfo b = DisplayEntry(0x00FF00, true, 1, 0);
    TUIInfo e = DisplayEntry(0x123456, false, 1, 0);
    TSba_Series s;
    s.AddValue(0, 0);
    s.SetUIInfoAt(2, &a);
    s.SetUIInfoAt(5, &b);
    // Setting entry 2 sized the list to the capacity, and the slots nobody set hold nullptr.
    ASSERT_EQ(s.PointUIInfos.size(), 64u);
    EXPECT_EQ(s.GetUIInfo(2), &a);
    EXPECT_EQ(s.GetUIInfo(5), &b);
    EXPECT_EQ(s.GetUIInfo(3), nullptr);
    s.SetUIInfoAt(64, &b);  // past the capacity: ignored
    EXPECT_EQ(s.PointUIInfos.size(), 64u);
    EXPECT_EQ(s.GetUIInfo(64), nullptr);

    // Linked without taking its flag and colour.
    s.SetColor(0x111111);
    // SetUIInfoAt with -1 links the series' entry and nothing more. SetUIInfo further down also
    // takes over the entry's active flag and colour, which is why the colour changes there and not
    // here.
    s.SetUIInfoAt(-1, &e);
    EXPECT_EQ(s.GetUIInfo(-1), &e);
    EXPECT_TRUE(s.Active());
    EXPECT_EQ(s.Color(), 0x111111u);
    // Linked and taken.
    s.SetUIInfo(&e);
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(s.Color(), 0x123456u);
    // Written through to the entry.
    s.SetActive(true);
    s.SetColor(0x654321);
    TScaleInfo scale;
    scale.Scale = 10;
    scale.Standardized = true;
    s.SetScaleInfo(scale);
    EXPECT_TRUE(e.Active);
    EXPECT_EQ(e.Color, 0x654321u);
    EXPECT_EQ(e.Scale, 10);
    EXPECT_TRUE(s.ScaleInfo().Standardized);
    EXPECT_EQ(a.Scale, 2.5);  // the point entries stay
    // Unlinks the entry, so the colour set next stays in the series and e keeps its last one.
    s.SetUIInfo(nullptr);
    s.SetColor(1);
    EXPECT_EQ(e.Color, 0x654321u);
}

TEST(SeriesTest, LabeledPoints) {
    TSba_Series s;
    // The arguments are label, colour, y value, id and description id; x is the index of the
    // point.
    s.AddLabeledPoint("tx_login", 0x0000FF, 2.5, 17, 3);
    s.AddLabel("tx_logout", 18, 4);
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.XValues()[0], 0);
    EXPECT_EQ(s.XValues()[1], 1);
    EXPECT_EQ(s.YValues()[0], 2.5);
    EXPECT_EQ(s.YValues()[1], 0);
    ASSERT_EQ(s.Labels.Count(), 2);
    EXPECT_EQ(s.Labels[0], "tx_login");
    EXPECT_EQ(s.Labels[1], "tx_logout");
    ASSERT_EQ(s.Colors.size(), 64u);
    EXPECT_EQ(s.Colors[0], 0x0000FFu);
    // AddLabel is given no colour and stores this value in its place, along with y 0.
    EXPECT_EQ(s.Colors[1], 536870911u);
    // The id lists have as many entries as there are points, unlike Colors, which is sized to the
    // capacity.
    EXPECT_EQ(*s.PointIds, (TIntegerArray{17, 18}));
    EXPECT_EQ(*s.PointDescriptionIds, (TIntegerArray{3, 4}));

    struct Case { int32_t i; int32_t id; int32_t desc; };
    // An index past the points gives -2 and -1, the values for "none". The row for -1 asks for the
    // series' own ids, so the loop expects 40 and 41 there instead of the numbers in the table.
    const Case cases[] = {{-1, -2, -1}, {0, 17, 3}, {1, 18, 4}, {2, -2, -1}, {1000, -2, -1}};
    s.Id = 40;
    s.DescriptionId = 41;
    for (const Case& c : cases) {
        EXPECT_EQ(s.GetPointId(c.i), c.i < 0 ? 40 : c.id) << c.i;
        EXPECT_EQ(s.GetPointDescriptionId(c.i), c.i < 0 ? 41 : c.desc) << c.i;
    }
    TSba_Series none;
    EXPECT_EQ(none.GetPointId(0), -2);
    EXPECT_EQ(none.GetPointDescriptionId(0), -1);

    // Points added without labels get empty labels, so labels stay at their point's index.
    TSba_Series mixed;
    mixed.AddValue(0, 1);
    // The label belongs to the second point. Without an empty label filled in for the first it
    // would land at index 0.
    mixed.AddLabel("b", 1, 1);
    EXPECT_EQ(mixed.Labels.Count(), 2);
    EXPECT_EQ(mixed.Labels[1], "b");
}

TEST(SeriesTest, RunningRealStatistics) {
    struct Case { uint8_t aggMode; double sum; };
    // In mode 2 the value is already a total and is added once, 10. In the other modes listed here
    // it counts once per raw value, 10 * 4 = 40.
    for (const Case& c : {Case{2, 10}, Case{1, 40}, Case{0, 40}, Case{3, 40}}) {
        TSba_Series s;
        s.AggMode = c.aggMode;
        s.AddValue(0, 10);
        s.AddLastCount(4);
        EXPECT_EQ(s.RealSum, c.sum) << int(c.aggMode);
        EXPECT_EQ(s.RealCount, 4);
    }
    TSba_Series s;
    s.AddValue(0, 10);
    s.SetLastMin(3);
    // The larger 5 must not replace the 3, and the smaller maximum below must not replace the 30,
    // while the squares add up to 7 + 8.
    s.SetLastMin(5);
    s.SetLastMax(30);
    s.SetLastMax(20);
    s.AddLastSumSq(7);
    s.AddLastSumSq(8);
    EXPECT_EQ(s.RealMin, 3);
    EXPECT_EQ(s.RealMax, 30);
    EXPECT_EQ(s.RealSumSq, 15);
    EXPECT_TRUE(s.HasRealSumSq);

    // With the arrays present the point's values are set and the running sums stay.
    TSba_Series a;
    // The arrays are switched on before points are added, so that the four calls below write to
    // the last point and leave the running fields at their start values.
    a.SetHasYMin(true);
    a.SetHasYMax(true);
    a.SetHasYCont(true);
    a.SetHasYSqr(true);
    a.AddValue(0, 1);
    a.AddValue(1, 10);
    a.SetLastMin(2);
    a.SetLastMax(12);
    a.AddLastCount(4);
    a.AddLastSumSq(9);
    EXPECT_EQ(a.YMinValues()[1], 2);
    EXPECT_EQ(a.YMaxValues()[1], 12);
    EXPECT_EQ(a.YContValues()[1], 4);
    EXPECT_EQ(a.YSqrValues()[1], 9);
    // Just the last point is written; the first keeps 0.
    EXPECT_EQ(a.YContValues()[0], 0);
    EXPECT_EQ(a.RealSum, 0);
    EXPECT_EQ(a.RealCount, 0);
    EXPECT_EQ(a.RealMin, 1e50);
    EXPECT_FALSE(a.HasRealSumSq);

    // Removes the four aggregate arrays and leaves x and y with their values.
    a.DropAggregateKinds();
    EXPECT_EQ(a.KindCount(), 2);
    EXPECT_EQ(a.KindAt(0), X_VALUES);
    EXPECT_EQ(a.KindAt(1), Y_VALUES);
    EXPECT_EQ(a.YValues()[1], 10);

    // A series without points has no last point to set.
    TSba_Series empty;
    empty.SetHasYCont(true);
    EXPECT_THROW(empty.AddLastCount(1), EAssertionFailed);
    empty.SetLastMin(4);  // no array: only the running minimum
    EXPECT_EQ(empty.RealMin, 4);
}

TEST(SeriesTest, PointNamePartsAndTexts) {
    TSba_Series s;
    s.SetPointNameParts(2, {Variant("host1"), Variant(int32_t(7))});
    // Setting index 2 grows the list to three entries, and the ones skipped are empty. Reading
    // outside the list gives an empty result instead of an error.
    ASSERT_EQ(s.PointNameParts.size(), 3u);
    EXPECT_TRUE(s.GetNameParts(0).empty());
    EXPECT_EQ(s.GetNameParts(2).at(0).AsString(), "host1");
    EXPECT_TRUE(s.GetNameParts(3).empty());
    EXPECT_TRUE(s.GetNameParts(-1).empty());
    s.SetPointNameParts(-1, {Variant("x")});  // ignored
    EXPECT_EQ(s.PointNameParts.size(), 3u);

    s.SetPointText(1, "second");
    EXPECT_EQ(s.PointTexts.Count(), 2);
    EXPECT_EQ(s.GetPointText(0), "");
    EXPECT_EQ(s.GetPointText(1), "second");
    EXPECT_EQ(s.GetPointText(2), "");
    EXPECT_EQ(s.GetPointText(-1), "");
    // Replaces the empty text that was filled in for index 0; nothing is inserted, so the count
    // stays 2.
    s.SetPointText(0, "first");
    EXPECT_EQ(s.GetPointText(0), "first");
    s.SetPointText(-3, "below");  // ignored
    EXPECT_EQ(s.PointTexts.Count(), 2);
}

// The prefix goes behind the first name part, joined by a dot: "a:b:d" is cut at its first colon
// into "a" and ":b:d", which gives "a.[c]:b:d". An empty name returns the prefix without a dot,
// but an empty prefix still leaves the dot, as in "a.".
TEST(SeriesTest, JoinName) {
    struct Case { const char* prefix; const char* name; const char* joined; };
    const Case cases[] = {
        {"[Hits]", "", "[Hits]"},
        {"[Hits]", "host1", "host1.[Hits]"},
        {"[c]", "a:b", "a.[c]:b"},
        {"[c]", "a:b:d", "a.[c]:b:d"},
        {"[c]", ":b", ".[c]:b"},
        {"", "a", "a."},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinName(c.prefix, c.name), c.joined) << c.name;
}

// A source series with something in every field the copy rules name.
std::unique_ptr<TSba_Series> FilledSeries(TUIInfo* entry, TSba_Series* sub) {
    auto s = std::make_unique<TSba_Series>();
    s->Name = "host1:[Hits]";
    s->SetHasYCont(true);
    s->AddLabeledPoint("p0", 0x10, 3, 7, 8);
    s->AddLabeledPoint("p1", 0x20, 4, 9, 10);
    // Applies to the last point, so the 6 sits at index 1.
    s->AddLastCount(6);
    s->NameParts = {Variant("host1")};
    s->ValueColumnName = "Hits";
    s->Id = 12;
    s->DescriptionId = 13;
    s->SubSeries.Add(sub);
    s->SetPointNameParts(1, {Variant("p1")});
    s->SetPointText(0, "text");
    s->Describes.push_back({5, 1, "described"});
    s->HasValueFlags = true;
    // Index 1 is past the single sub-series, so this goes into the flag array and does not touch
    // sub.
    s->SetValueActive(1, false);
    s->SetUIInfo(entry);
    s->SetUIInfoAt(0, entry);
    // Called after the entry is linked, so the colour is written to the entry as well.
    s->SetColor(0x00AA00);
    // Scale, standardized flag, scale before standardizing, average and deviation, in that order.
    TScaleInfo scale{0.1, false, 1, 0, 1};
    s->SetScaleInfo(scale);
    s->DisplayKind = sbBar;
    s->DateTimeX = true;
    s->Stairs = true;
    s->VertAxis = 2;
    s->PenWidth = 3;
    s->AreaLinesVisible = false;
    s->AggMode = 2;
    s->GranularityValue = 5;
    s->DropAggregates = true;
    s->Describe = {4, 1, "d"};
    s->HasRealStats = true;
    s->RealMin = 1;
    s->RealMinText = "";
    s->RealMax = 2;
    s->RealAvg = 1.5;
    s->RealCount = 3;
    s->RealStd = 0.5;
    s->RealSum = 4.5;
    s->RealSumSq = 7;
    s->HasRealSumSq = true;
    return s;
}

// Three kinds of fields are told apart: values and lists get storage of their own, links to
// display entries are dropped, and sub-series pointers are shared. The linked series is cloned,
// and the copy owns the clone whatever the source's setting is.
TEST(SeriesTest, AssignCopiesAndLinksAnew) {
    TUIInfo entry = DisplayEntry(0, true, 1, 0);
    TSba_Series sub;
    auto src = FilledSeries(&entry, &sub);
    // Kept as a raw pointer, because the test takes over the deletion later on.
    auto* linked = new TCountedSeries();
    linked->AddValue(0, 42);
    linked->Name = "linked";
    src->SetLinkedSeries(linked);

    {
        TSba_Series copy;
        copy.Assign(*src);
        EXPECT_EQ(copy.Name, "host1:[Hits]");
        EXPECT_EQ(copy.Count(), 2);
        EXPECT_EQ(copy.YContValues()[1], 6);
        EXPECT_FALSE(copy.SharesArray(*src, Y_VALUES));
        // The link is not taken over, although colour, scale and active flag are; otherwise both
        // series would write to one entry.
        EXPECT_EQ(copy.UIInfo(), nullptr);
        EXPECT_TRUE(copy.PointUIInfos.empty());
        EXPECT_EQ(copy.NameParts.at(0).AsString(), "host1");
        EXPECT_EQ(copy.ValueColumnName, "Hits");
        EXPECT_EQ(copy.Id, 12);
        EXPECT_EQ(copy.DescriptionId, 13);
        ASSERT_TRUE(copy.PointIds.has_value());
        EXPECT_EQ(*copy.PointIds, (TIntegerArray{7, 9}));
        EXPECT_NE(&*copy.PointIds, &*src->PointIds);
        // Changes the source's list after copying; the copy still has two ids.
        src->PointIds->push_back(99);
        EXPECT_EQ(copy.PointIds->size(), 2u);
        EXPECT_EQ(*copy.PointDescriptionIds, (TIntegerArray{8, 10}));
        EXPECT_EQ(copy.DisplayKind, sbBar);
        EXPECT_TRUE(copy.DateTimeX);
        EXPECT_TRUE(copy.Stairs);
        EXPECT_EQ(copy.Color(), 0x00AA00u);
        EXPECT_EQ(copy.ScaleInfo().Scale, 0.1);
        EXPECT_TRUE(copy.Active());
        EXPECT_EQ(copy.VertAxis, 2);
        EXPECT_EQ(copy.PenWidth, 3);
        EXPECT_FALSE(copy.AreaLinesVisible);
        EXPECT_EQ(copy.AggMode, 2);
        EXPECT_EQ(copy.GranularityValue, 5);
        EXPECT_EQ(copy.Describe.Text, "d");
        EXPECT_TRUE(copy.HasRealStats);
        EXPECT_TRUE(copy.DropAggregates);
        // The per-point lists and real statistics come through AssignValues.
        EXPECT_EQ(copy.Labels[1], "p1");
        EXPECT_EQ(copy.GetPointText(0), "text");
        EXPECT_EQ(copy.GetNameParts(1).at(0).AsString(), "p1");
        EXPECT_EQ(copy.Colors[1], 0x20u);
        EXPECT_EQ(copy.Describes.at(0).Text, "described");
        EXPECT_TRUE(copy.HasValueFlags);
        EXPECT_FALSE(copy.IsValueActive(1));
        EXPECT_EQ(copy.SubSeries.Count(), 1);
        // The same pointer as in the source: SubSeries does not own its entries, so sharing them
        // frees nothing twice.
        EXPECT_EQ(copy.SubSeries.GetItem(0), &sub);
        EXPECT_EQ(copy.RealMinText, "");
        EXPECT_EQ(copy.RealMaxText, "N/A");
        EXPECT_EQ(copy.RealSum, 4.5);
        EXPECT_EQ(copy.RealSumSq, 7);
        EXPECT_TRUE(copy.HasRealSumSq);

        // A deep copy of the linked series, of its class, owned by the copy.
        ASSERT_NE(copy.LinkedSeries(), nullptr);
        EXPECT_NE(copy.LinkedSeries(), linked);
        // The clone was made through the virtual Create, so it has the class of the original.
        EXPECT_NE(dynamic_cast<TCountedSeries*>(copy.LinkedSeries()), nullptr);
        EXPECT_EQ(copy.LinkedSeries()->Name, "linked");
        EXPECT_EQ(copy.LinkedSeries()->YValues()[0], 42);
        EXPECT_TRUE(copy.OwnsLinkedSeries);
        // The original and its clone.
        EXPECT_EQ(TCountedSeries::live, 2);

        // Changing the copy's UI flags does not reach the source's entry.
        copy.SetActive(false);
        EXPECT_TRUE(entry.Active);
    }
    EXPECT_EQ(TCountedSeries::live, 1);

    // A source that does not own its linked series: the copy still owns the copy it made.
    src->OwnsLinkedSeries = false;
    {
        TSba_Series copy;
        copy.Assign(*src);
        EXPECT_TRUE(copy.OwnsLinkedSeries);
        EXPECT_EQ(TCountedSeries::live, 2);
        // Assigning again frees the previous copy.
        copy.Assign(*src);
        EXPECT_EQ(TCountedSeries::live, 2);
    }
    EXPECT_EQ(TCountedSeries::live, 1);
    // src gave up ownership above, so the test deletes the object. For the same reason
    // SetLinkedSeries(nullptr) merely forgets the pointer; as owner it would delete the object a
    // second time.
    delete linked;
    src->SetLinkedSeries(nullptr);
    EXPECT_EQ(TCountedSeries::live, 0);

    // Without a linked series the copy has none, and no point-id lists without the source's.
    TSba_Series plain, copy;
    copy.Assign(plain);
    EXPECT_EQ(copy.LinkedSeries(), nullptr);
    EXPECT_FALSE(copy.PointIds.has_value());
    EXPECT_FALSE(copy.PointDescriptionIds.has_value());
}

TEST(SeriesTest, LinkedSeriesOwnership) {
    {
        TSba_Series s;
        s.SetLinkedSeries(new TCountedSeries());
        s.SetLinkedSeries(new TCountedSeries());  // the first is freed
        EXPECT_EQ(TCountedSeries::live, 1);
        // Setting the pointer it already holds must not free it first, or the series would keep a
        // dead one.
        s.SetLinkedSeries(s.LinkedSeries());  // the same one stays
        EXPECT_EQ(TCountedSeries::live, 1);
    }
    EXPECT_EQ(TCountedSeries::live, 0);
    TCountedSeries notOwned;
    {
        TSba_Series s;
        s.OwnsLinkedSeries = false;
        // The linked object is on the stack, so the destructor of s must leave it alone.
        s.SetLinkedSeries(&notOwned);
    }
    EXPECT_EQ(TCountedSeries::live, 1);
}

TEST(SeriesTest, AssignFromOtherClassIsInvalidCast) {
    TSba_Series s;
    s.AddValue(1, 1);
    TSba_ValuesData values;
    values.AddValue(2, 2);
    TPersistent other;
    // The source must itself be a series; the plain value array that a series builds on is not
    // enough.
    EXPECT_THROW(s.Assign(values), EInvalidCast);
    EXPECT_THROW(s.Assign(other), EInvalidCast);
    EXPECT_THROW(s.AssignValues(values), EInvalidCast);
    // The refused calls have left the target's point as it was.
    EXPECT_EQ(s.XValues()[0], 1);
    // The other way round a series is a value array.
    values.Assign(s);
    EXPECT_EQ(values.XValues()[0], 1);
}

// The points are added out of order, so the smallest x is not at index 0 and has to be found by
// looking through them.
TEST(SeriesTest, SeriesOperationsOnValues) {
    TSba_Series s;
    const double xs[] = {3, 1, 2};
    for (double x : xs) s.AddValue(x, x * 10);
    EXPECT_FALSE(s.IsSortedByX());
    EXPECT_EQ(s.MinX(), 1);
    EXPECT_EQ(s.MinY(), 10);
    EXPECT_EQ(s.MaxY(), 30);
    EXPECT_EQ(s.IndexOfX(2), 2);
    EXPECT_EQ(s.IndexOfY(30), 0);
    s.SortByX();
    EXPECT_TRUE(s.IsSortedByX());
    // Sorting moved y along with x: the point (3, 30) went from index 0 to index 2.
    EXPECT_EQ(s.IndexOfY(30), 2);
    auto made = s.Create();
    EXPECT_NE(dynamic_cast<TSba_Series*>(made.get()), nullptr);
}

TEST(SeriesTest, SeriesListOwnership) {
    {
        TSba_SeriesList owning(true);
        owning.Add(new TCountedSeries());
        // A list may hold nullptr. It counts as an entry, and an owning list has to cope with it
        // when it frees its contents.
        owning.Add(nullptr);
        owning.Add(new TCountedSeries());
        EXPECT_EQ(owning.Count(), 3);
        EXPECT_EQ(owning.GetItem(1), nullptr);
        EXPECT_EQ(TCountedSeries::live, 2);
    }
    EXPECT_EQ(TCountedSeries::live, 0);
    TCountedSeries a;
    {
        TSba_SeriesList plain(false);
        plain.Add(&a);
        // Empties the list without deleting a, which is on the stack.
        plain.Clear();
        EXPECT_EQ(plain.Count(), 0);
    }
    EXPECT_EQ(TCountedSeries::live, 1);
}

}  // namespace
}  // namespace sba
