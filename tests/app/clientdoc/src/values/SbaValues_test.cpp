/*
 * Tests the value containers that hold parallel arrays of doubles, one array for each kind, and a
 * window into them given by StartIndex and Count. A point is the same index in every array, so
 * adding, deleting, sorting and copying must keep the arrays in step. Pointers such as XValues()
 * begin at the window, while GetKindArray returns the whole array. Kinds are set up first and
 * values added after that. ShareRange then lets one object work in the arrays of another until it
 * gets arrays of its own, for example through SetCapacity.
 */
#include "SbaValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SysUtils.h"

namespace sba {
namespace {

// An object with every kind 0 to 5; point i holds x = i and kind k the value 100 * k + i.
std::unique_ptr<TSba_ValuesData> AllKinds(int n) {
    auto v = std::make_unique<TSba_ValuesData>();
    // A new object already holds X and Y, so the loop starts at YMIN_VALUES; adding either of them
    // again would raise EAssertionFailed.
    for (int k = YMIN_VALUES; k <= YSQR_VALUES; ++k) v->AddKind(static_cast<TSba_ValuesTypes>(k));
    for (int i = 0; i < n; ++i) {
        v->AddValue(i, 100 + i);
        // AddValue has to come first: the first point creates the arrays, and every point gets 0
        // in the extra kinds, which these lines overwrite. The pointers are fetched anew for each
        // point because growth may replace the arrays. Point 2 ends up with YMax 302.
        v->YMinValues()[i] = 200 + i;
        v->YMaxValues()[i] = 300 + i;
        v->YContValues()[i] = 400 + i;
        v->YSqrValues()[i] = 500 + i;
    }
    return v;
}

// Copies just the points in the window. GetKindArray gives the full array including spare
// capacity, so the start index must be added here; a window at 10 with 5 points yields elements 10
// to 14.
std::vector<double> Window(const TSba_Values& v, TSba_ValuesTypes kind) {
    const TDoubleArray& a = v.GetKindArray(kind);
    return std::vector<double>(a.begin() + v.StartIndex(), a.begin() + v.StartIndex() + v.Count());
}

TEST(ValuesTest, CreateAndKinds) {
    TSba_Values base;
    EXPECT_EQ(base.StartIndex(), 0);
    EXPECT_EQ(base.Count(), 0);
    EXPECT_EQ(base.Capacity(), 0);
    EXPECT_EQ(base.SortedBy(), UNKNOWN_VALUES);
    EXPECT_EQ(base.KindCount(), 0);

    TSba_ValuesData d;
    ASSERT_EQ(d.KindCount(), 2);
    EXPECT_EQ(d.KindAt(0), X_VALUES);
    EXPECT_EQ(d.KindAt(1), Y_VALUES);
    EXPECT_EQ(d.XValues(), nullptr);  // no capacity yet
    EXPECT_EQ(d.YMinValues(), nullptr);
    EXPECT_FALSE(d.HasYMin());
    // Asking for an absent kind is no error: the array comes back empty and the pointer null, even
    // though index 0 lies outside the empty window. With a kind that is present, such an index
    // raises EAssertionFailed.
    EXPECT_TRUE(d.GetKindArray(YSQR_VALUES).empty());
    EXPECT_EQ(d.GetKindPtr(YSQR_VALUES, 0), nullptr);
    EXPECT_THROW(d.AddKind(X_VALUES), EAssertionFailed);

    // Unlike AddKind, the setter accepts a kind that is already there.
    d.SetHasYCont(true);
    d.SetHasYCont(true);  // already there: stays one array
    EXPECT_TRUE(d.HasYCont());
    EXPECT_EQ(d.KindCount(), 3);
    d.SetHasYCont(false);
    EXPECT_FALSE(d.HasYCont());
    d.RemoveKind(YCONT_VALUES);  // absent: nothing to remove
    EXPECT_EQ(d.KindCount(), 2);
}

TEST(ValuesTest, CapacityGrowsGeometrically) {
    TSba_ValuesData v;
    // Pairs of point count and expected capacity. The first point brings 64; after that each step
    // is the old capacity times 1.4, cut to an integer: 64 gives 89.6 and so 89, then 124, 173 and
    // 242. Counts 64 and 89 check that a full array does not grow before the next point arrives.
    std::vector<std::pair<int, int>> expected = {{1, 64}, {64, 64}, {65, 89}, {89, 89}, {90, 124}, {125, 173}, {174, 242}};
    int added = 0;
    for (auto [count, capacity] : expected) {
        while (added < count) v.AddValue(added, added), ++added;
        EXPECT_EQ(v.Capacity(), capacity) << count;
        EXPECT_EQ(v.Count(), count);
        // The arrays are as long as the capacity, not the count: with 65 points each has 89
        // elements.
        EXPECT_EQ(v.GetKindArray(X_VALUES).size(), static_cast<size_t>(capacity));
        EXPECT_EQ(v.GetKindArray(Y_VALUES).size(), static_cast<size_t>(capacity));
    }
    // Values survive each growth.
    for (int i = 0; i < added; ++i) EXPECT_EQ(v.XValues()[i], i);
}

TEST(ValuesTest, AddValueCutsYToEightDecimals) {
    struct Case { double y; double stored; };
    // The cut goes toward zero and does not round: rounding would turn 0.123456789987 into
    // 0.12345679 and -2.000000019 into -2.00000002. Scaled by 1e8, the value near 1e12 already
    // reaches 1e20, which is more than a signed 64-bit integer can hold.
    const Case cases[] = {
        {0.123456789987, 0.12345678},
        {-2.000000019, -2.00000001},
        {1.5, 1.5},
        {7.0, 7.0},
        {-0.000000009, 0.0},
        {1e12 + 0.123456789, 1e12 + 0.12345678},
        {1e30, 1e30},  // far beyond a 64-bit integer: no overflow
    };
    for (const Case& c : cases) {
        TSba_ValuesData v;
        v.AddKind(YMIN_VALUES);
        v.AddKind(YCONT_VALUES);
        v.AddValue(5.123456789123, c.y);
        EXPECT_EQ(v.XValues()[0], 5.123456789123);  // x unchanged
        // This comparison allows 4 units in the last place, which leaves room for rounding in the
        // scaling; the two checks after the loop demand the exact double.
        EXPECT_DOUBLE_EQ(v.YValues()[0], c.stored) << c.y;
        EXPECT_EQ(v.YMinValues()[0], 0);
        EXPECT_EQ(v.YContValues()[0], 0);
        EXPECT_EQ(v.SortedBy(), UNKNOWN_VALUES);
    }
    TSba_ValuesData v;
    v.AddValue(0, 0.123456789987);
    EXPECT_EQ(v.YValues()[0], 0.12345678);
    v.AddValue(0, -2.000000019);
    EXPECT_EQ(v.YValues()[1], -2.00000001);
}

TEST(ValuesTest, SortByPermutesEveryArray) {
    auto v = AllKinds(6);
    const double ys[] = {5, 3, 9, 3, 1, 7};
    // Writing through the pointer gives the points unsorted y values, while the other arrays still
    // tell by their last digit which point they belong to.
    for (int i = 0; i < 6; ++i) v->YValues()[i] = ys[i];
    v->SortBy(Y_VALUES);
    EXPECT_EQ(v->SortedBy(), Y_VALUES);
    EXPECT_EQ(Window(*v, Y_VALUES), (std::vector<double>{1, 3, 3, 5, 7, 9}));
    // Of the equal 3s (points 1 and 3) the merge takes the right one first.
    EXPECT_EQ(Window(*v, X_VALUES), (std::vector<double>{4, 3, 1, 0, 5, 2}));
    // The last digits 4, 3, 1, 0, 5, 2 repeat the order of the x values, so the points were moved
    // as wholes.
    EXPECT_EQ(Window(*v, YMIN_VALUES), (std::vector<double>{204, 203, 201, 200, 205, 202}));
    EXPECT_EQ(Window(*v, YSQR_VALUES), (std::vector<double>{504, 503, 501, 500, 505, 502}));
    // The second argument chooses the extreme: 1 the largest, 0 the smallest. When the object is
    // sorted by the asked kind, these are simply the last and the first value of the window.
    EXPECT_EQ(v->GetExtreme(Y_VALUES, 1), v->YValues()[5]);
    EXPECT_EQ(v->GetExtreme(Y_VALUES, 0), 1);

    // Sorting again by the same kind changes nothing, even when values changed meanwhile.
    v->YValues()[0] = 100;
    // The write through the pointer did not reset SortedBy, so it still says Y_VALUES and the call
    // returns without looking at the values.
    v->SortBy(Y_VALUES);
    EXPECT_EQ(v->YValues()[0], 100);
    EXPECT_EQ(v->GetExtreme(Y_VALUES, 0), 100);  // the shortcut takes the first value

    v->SortBy(X_VALUES);
    EXPECT_EQ(Window(*v, X_VALUES), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Window(*v, YCONT_VALUES), (std::vector<double>{400, 401, 402, 403, 404, 405}));

    TSba_ValuesData empty;
    // Sorting without points still records the kind, whereas sorting by a kind the object lacks
    // leaves the recorded one as it was.
    empty.SortBy(Y_VALUES);
    EXPECT_EQ(empty.SortedBy(), Y_VALUES);
    empty.SortBy(YMIN_VALUES);  // absent kind
    EXPECT_EQ(empty.SortedBy(), Y_VALUES);
}

TEST(ValuesTest, RemoveKindKeepsOtherPairs) {
    auto v = AllKinds(3);
    // Takes a kind from the middle, so the later ones move up one place; each must keep its own
    // values and not take over those of its neighbour.
    v->RemoveKind(YMIN_VALUES);
    ASSERT_EQ(v->KindCount(), 5);
    const TSba_ValuesTypes kinds[] = {X_VALUES, Y_VALUES, YMAX_VALUES, YCONT_VALUES, YSQR_VALUES};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v->KindAt(i), kinds[i]);
    EXPECT_EQ(v->YMinValues(), nullptr);
    EXPECT_EQ(Window(*v, YMAX_VALUES), (std::vector<double>{300, 301, 302}));
    EXPECT_EQ(Window(*v, YCONT_VALUES), (std::vector<double>{400, 401, 402}));
    EXPECT_EQ(Window(*v, YSQR_VALUES), (std::vector<double>{500, 501, 502}));
    EXPECT_EQ(v->YSqrValues()[2], 502);
    EXPECT_EQ(v->XValues()[2], 2);
}

TEST(ValuesTest, ExtremesAndSearch) {
    TSba_ValuesData empty;
    // Without points the answer is 0, the same as for an absent kind or a selector other than 0
    // and 1. A result of 0 therefore does not prove that such a value exists.
    EXPECT_EQ(empty.GetExtreme(Y_VALUES, 0), 0);
    EXPECT_EQ(empty.GetExtreme(Y_VALUES, 1), 0);
    EXPECT_EQ(empty.IndexOfValue(Y_VALUES, 0), -1);

    TSba_ValuesData v;
    const double ys[] = {4, -2, 8, -2, 8};
    for (int i = 0; i < 5; ++i) v.AddValue(i, ys[i]);
    EXPECT_EQ(v.GetExtreme(Y_VALUES, 0), -2);
    EXPECT_EQ(v.GetExtreme(Y_VALUES, 1), 8);
    EXPECT_EQ(v.GetExtreme(Y_VALUES, 2), 0);
    EXPECT_EQ(v.GetExtreme(Y_VALUES, -1), 0);
    EXPECT_EQ(v.GetExtreme(YMAX_VALUES, 1), 0);  // absent kind
    // The search compares exactly and returns the first match: 8 stands at 2 and 4, and 2 is the
    // answer.
    EXPECT_EQ(v.IndexOfValue(Y_VALUES, 8), 2);
    EXPECT_EQ(v.IndexOfValue(Y_VALUES, 8.000000001), -1);
    EXPECT_EQ(v.IndexOfValue(X_VALUES, 4), 4);
    EXPECT_EQ(v.IndexOfValue(YMIN_VALUES, 0), -1);
}

TEST(ValuesTest, DeleteAndBounds) {
    auto v = AllKinds(4);
    v->SortBy(X_VALUES);
    // Taking out a point closes the gap in every array and keeps the order, so the sort state
    // stays valid.
    v->Delete(1);
    EXPECT_EQ(v->Count(), 3);
    EXPECT_EQ(v->SortedBy(), X_VALUES);
    EXPECT_EQ(Window(*v, X_VALUES), (std::vector<double>{0, 2, 3}));
    EXPECT_EQ(Window(*v, YCONT_VALUES), (std::vector<double>{400, 402, 403}));
    v->Delete(2);
    EXPECT_EQ(Window(*v, Y_VALUES), (std::vector<double>{100, 102}));

    // Outside the window nothing changes.
    for (int bad : {-1, 2, 64, 1 << 30}) {
        // Index 2 is just past the two remaining points but still inside the arrays of 64, so the
        // check must go by Count and not by Capacity.
        EXPECT_THROW(v->Delete(bad), EAssertionFailed) << bad;
        EXPECT_THROW(v->GetKindPtr(Y_VALUES, bad), EAssertionFailed) << bad;
    }
    EXPECT_EQ(Window(*v, Y_VALUES), (std::vector<double>{100, 102}));
    EXPECT_EQ(*v->GetKindPtr(Y_VALUES, 1), 102);
    EXPECT_EQ(v->GetKindPtr(Y_VALUES, 0), v->YValues());
}

TEST(ValuesTest, ClearKeepsKinds) {
    auto v = AllKinds(3);
    v->SortBy(X_VALUES);
    v->Clear();
    EXPECT_EQ(v->Count(), 0);
    EXPECT_EQ(v->Capacity(), 0);
    EXPECT_EQ(v->SortedBy(), UNKNOWN_VALUES);
    EXPECT_EQ(v->KindCount(), 6);
    EXPECT_EQ(v->XValues(), nullptr);
    // The kinds outlived Clear, so values can be added at once; the arrays start again at 64
    // elements.
    v->AddValue(1, 2);
    EXPECT_EQ(v->Capacity(), 64);
    EXPECT_EQ(v->YSqrValues()[0], 0);
}

TEST(ValuesTest, SetCapacityCutsAndLengthens) {
    auto v = AllKinds(10);
    v->SetCapacity(100);
    EXPECT_EQ(v->GetKindArray(YMAX_VALUES).size(), 100u);
    // Elements gained by lengthening are 0.
    EXPECT_EQ(v->GetKindArray(YMAX_VALUES)[99], 0);
    EXPECT_EQ(v->YMaxValues()[9], 309);
    v->SetCapacity(4);
    EXPECT_EQ(v->Capacity(), 4);
    EXPECT_EQ(v->Count(), 4);  // values cut off leave the window
    EXPECT_EQ(Window(*v, YMAX_VALUES), (std::vector<double>{300, 301, 302, 303}));
    EXPECT_THROW(v->SetCapacity(-1), EAssertionFailed);
}

TEST(ValuesTest, AssignValuesFromWindowIsIndependent) {
    auto src = AllKinds(20);
    src->SortBy(X_VALUES);
    TSba_ValuesData window;
    for (int k = YMIN_VALUES; k <= YSQR_VALUES; ++k) window.AddKind(static_cast<TSba_ValuesTypes>(k));
    window.ShareRange(*src, 10, 5);

    TSba_ValuesData copy;
    copy.AssignValues(window);
    // The copy keeps the window's position, so it needs 10 + 5 = 15 elements: those before the
    // window are copied too, and the spare ones behind it are dropped.
    EXPECT_EQ(copy.StartIndex(), 10);
    EXPECT_EQ(copy.Count(), 5);
    EXPECT_EQ(copy.Capacity(), 15);
    EXPECT_EQ(copy.KindCount(), 6);
    for (int k = X_VALUES; k <= YSQR_VALUES; ++k) {
        auto kind = static_cast<TSba_ValuesTypes>(k);
        EXPECT_EQ(copy.GetKindArray(kind).size(), 15u);
        EXPECT_EQ(copy.GetKindArray(kind), TDoubleArray(src->GetKindArray(kind).begin(), src->GetKindArray(kind).begin() + 15));
        EXPECT_FALSE(copy.SharesArray(*src, kind));
    }
    EXPECT_EQ(copy.XValues()[0], 10);
    EXPECT_EQ(copy.YSqrValues()[4], 514);

    copy.YValues()[0] = -1;
    // Element 11 of the source is point 1 of the copy, which must still read 111.
    src->YValues()[11] = -2;
    EXPECT_EQ(src->YValues()[10], 110);
    EXPECT_EQ(copy.YValues()[1], 111);

    // A copy of the whole object keeps its sort state and its name through Assign.
    src->Name = "host1:[Hits]";
    TSba_ValuesData whole;
    whole.Assign(*src);
    EXPECT_EQ(whole.Name, "host1:[Hits]");
    EXPECT_EQ(whole.SortedBy(), X_VALUES);
    EXPECT_EQ(whole.Capacity(), 20);
    whole.AssignValues(whole);  // onto itself: unchanged
    EXPECT_EQ(whole.Count(), 20);
    EXPECT_EQ(whole.YValues()[19], 119);
}

TEST(ValuesTest, ShareRangeSeesSourceValues) {
    auto src = AllKinds(20);
    src->Name = "m";
    auto window = std::make_unique<TSba_ValuesData>();
    // ShareRange demands equal numbers of kinds, so the receiver gets all six first.
    for (int k = YMIN_VALUES; k <= YSQR_VALUES; ++k) window->AddKind(static_cast<TSba_ValuesTypes>(k));
    window->ShareRange(*src, 10, 5);
    EXPECT_EQ(window->Name, "m");
    EXPECT_EQ(window->StartIndex(), 10);
    EXPECT_EQ(window->Count(), 5);
    EXPECT_EQ(window->Capacity(), src->Capacity());
    EXPECT_EQ(window->XValues(), src->XValues() + 10);
    EXPECT_EQ(window->YContValues()[0], 410);
    EXPECT_EQ(window->YSqrValues()[4], 514);
    EXPECT_EQ(window->GetExtreme(Y_VALUES, 0), 110);
    EXPECT_EQ(window->GetExtreme(Y_VALUES, 1), 114);
    EXPECT_EQ(window->IndexOfValue(X_VALUES, 12), 2);
    EXPECT_EQ(*window->GetKindPtr(YMIN_VALUES, 3), 213);
    // Point 5 would be element 15, which exists in the shared array, but the limit is the window's
    // own count.
    EXPECT_THROW(window->GetKindPtr(YMIN_VALUES, 5), EAssertionFailed);

    // Written through one object, seen by the other.
    window->YValues()[1] = -7;
    EXPECT_EQ(src->YValues()[11], -7);
    src->YMaxValues()[12] = -8;
    EXPECT_EQ(window->YMaxValues()[2], -8);

    // Sorting the window sorts only its part of the shared arrays.
    window->YValues()[0] = 1000;
    // The y values are now 1000, -7, 112, 113, 114. Sorting moves x = 10 from the front to the end
    // of the window, and elements 9 and 15 around it stay put.
    window->SortBy(Y_VALUES);
    EXPECT_EQ(Window(*window, Y_VALUES), (std::vector<double>{-7, 112, 113, 114, 1000}));
    EXPECT_EQ(Window(*window, X_VALUES), (std::vector<double>{11, 12, 13, 14, 10}));
    EXPECT_EQ(src->XValues()[9], 9);
    EXPECT_EQ(src->XValues()[15], 15);
    EXPECT_EQ(src->XValues()[10], 11);

    // A change of capacity gives the changing object arrays of its own.
    window->SetCapacity(80);
    EXPECT_FALSE(window->SharesArray(*src, Y_VALUES));
    window->YValues()[2] = 5;
    EXPECT_EQ(src->YValues()[12], 113);
    EXPECT_EQ(window->YValues()[3], 114);

    // Clearing a window leaves the source's values alone.
    auto second = std::make_unique<TSba_ValuesData>();
    for (int k = YMIN_VALUES; k <= YSQR_VALUES; ++k) second->AddKind(static_cast<TSba_ValuesTypes>(k));
    second->ShareRange(*src, 0, 3);
    EXPECT_TRUE(second->SharesArray(*src, X_VALUES));
    second->Clear();
    EXPECT_EQ(src->XValues()[0], 0);
    EXPECT_EQ(src->Capacity(), 64);

    // The source may go first: the window keeps the arrays alive.
    second->ShareRange(*src, 5, 2);
    src.reset();
    EXPECT_EQ(second->XValues()[1], 6);
}

TEST(ValuesTest, ShareRangeRefusesMismatches) {
    auto src = AllKinds(20);
    TSba_ValuesData twoKinds;
    twoKinds.AddValue(1, 1);
    // Another number of arrays, a window outside the arrays, negative numbers.
    EXPECT_THROW(twoKinds.ShareRange(*src, 0, 5), EAssertionFailed);
    auto same = AllKinds(1);
    // The limit is the source's capacity of 64, not its 20 points: 60 + 5 = 65 is refused, while
    // 60 + 4 further down just fits.
    EXPECT_THROW(same->ShareRange(*src, 60, 5), EAssertionFailed);
    EXPECT_THROW(same->ShareRange(*src, -1, 5), EAssertionFailed);
    EXPECT_THROW(same->ShareRange(*src, 0, -1), EAssertionFailed);
    EXPECT_EQ(twoKinds.Count(), 1);
    EXPECT_EQ(twoKinds.XValues()[0], 1);
    EXPECT_EQ(same->Count(), 1);
    EXPECT_FALSE(same->SharesArray(*src, X_VALUES));

    // A window at the end of its arrays grows into arrays of its own instead of past them.
    same->ShareRange(*src, 60, 4);
    // The new point would be element 64, one past the shared arrays, so at least 65 elements are
    // needed.
    same->AddValue(99, 99);
    EXPECT_EQ(same->Count(), 5);
    EXPECT_GE(same->Capacity(), 65);
    EXPECT_FALSE(same->SharesArray(*src, X_VALUES));
    EXPECT_EQ(same->XValues()[4], 99);
}

TEST(ValuesTest, AssignFromOtherClassIsInvalidCast) {
    TSba_ValuesData v;
    v.AddValue(1, 2);
    TPersistent other;
    // The class is checked before anything is changed, so the point added above survives.
    EXPECT_THROW(v.Assign(other), EInvalidCast);
    EXPECT_EQ(v.Count(), 1);
}

TEST(ValuesTest, VirtualCreationKeepsClass) {
    TSba_ValuesData d;
    // Create is called on an object and answers with a new one of the same class, also through a
    // base reference. The kinds come from the class: two here, none for the base.
    std::unique_ptr<TSba_Values> made = d.Create();
    ASSERT_NE(dynamic_cast<TSba_ValuesData*>(made.get()), nullptr);
    EXPECT_EQ(made->KindCount(), 2);
    const TSba_Values& base = d;
    EXPECT_EQ(base.Create()->KindCount(), 2);
    EXPECT_EQ(TSba_Values().Create()->KindCount(), 0);
}

TEST(ValuesTest, ListFreesOnlyThroughFreeItems) {
    TSba_ValuesData kept;
    {
        // The list holds plain pointers. The item here lives on the stack, so deleting it in Clear
        // or in the list's destructor would be an error.
        TSba_ValuesDataList list;
        EXPECT_EQ(list.Add(&kept), 0);
        EXPECT_EQ(list.GetItem(0), &kept);
        list.Clear();  // frees nothing
        EXPECT_EQ(list.Count(), 0);
    }
    TSba_ValuesDataList owned;
    // These items come from new and have no other owner, so FreeItems must be called before the
    // list goes.
    owned.Add(new TSba_ValuesData());
    owned.Add(new TSba_ValuesData());
    EXPECT_EQ(owned.Count(), 2);
    owned.FreeItems();
    EXPECT_EQ(owned.Count(), 0);
}

}  // namespace
}  // namespace sba
