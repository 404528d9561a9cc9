/*
 * Checks the set of value histograms kept per group key, within a group capacity and a memory
 * limit. Groups are added with a histogram that is either handed over or lent, and its OnGrow
 * callback feeds later growth into MemoryUsed. HasRoom tells whether another group may be
 * admitted, EvictToLimit moves groups out to the deferred keys, and CompletePass ends a pass by
 * emptying the set and marking its keys completed.
 */
#include "SbaGroupsCount.h"

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace sba {
namespace {

// The caller gets a heap object; the tests pass it to AddGroup with true and never delete it
// themselves.
TSba_RangeValueCount* NewCounter() { return new TSba_RangeValueCount(0, 100000, 100, 0.0001, 100); }

TEST(GroupsCount, AddFindAndOrder) {
    TSba_GroupsCount g(3);
    EXPECT_TRUE(g.HasRoom());
    TSba_RangeValueCount* b = NewCounter();
    g.AddGroup("b", b, true);
    g.AddGroup("a", NewCounter(), true);
    EXPECT_EQ(g.Count(), 2);
    EXPECT_EQ(g.GetCounter(0), b);
    EXPECT_EQ(g.GetGroupKey(0), "b");
    EXPECT_EQ(g.GetGroupKey(1), "a");
    EXPECT_EQ(g.FindGroup("b"), b);
    EXPECT_EQ(b->Key, "b");
    EXPECT_EQ(g.FindGroup("c"), nullptr);
    EXPECT_EQ(g.MemoryUsed(), 2 * b->GetMemorySize());
}

TEST(GroupsCount, MoreGroupsThanTheCapacityAreRefused) {
    TSba_GroupsCount g(1);
    g.AddGroup("a", NewCounter(), true);
    EXPECT_FALSE(g.HasRoom());
    TSba_RangeValueCount extra(0, 100, 100, 0.0001, 100);
    try {
        // The histogram is lent with false, so it stays the test's own local object when the call
        // throws.
        g.AddGroup("b", &extra, false);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Adding to many groups when counting values");
    }
    EXPECT_EQ(g.Count(), 1);
}

TEST(GroupsCount, AdmissionAndEvictionFollowTheLimit) {
    TSba_GroupsCount g(10);
    g.SetMemoryLimit(10000000);
    EXPECT_EQ(g.AdmissionLevel(), 9000000);

    // One growable group whose growth is accounted: each growth adds its bytes to MemoryUsed.
    TSba_RangeValueCount* c = NewCounter();
    c->Growable = true;
    g.AddGroup("a", c, true);
    const int64_t base = g.MemoryUsed();
    EXPECT_EQ(base, c->GetMemorySize());

    // Bring MemoryUsed to exactly 9000000 and then 9000001 with a borrowed histogram's growth events.
    TSba_RangeValueCount probe(0, 100, 100, 0.0001, 100);
    g.AddGroup("probe", &probe, false);
    const int64_t used = g.MemoryUsed();
    // Calling OnGrow directly reports bytes without enlarging probe, so MemoryUsed can be set to
    // an exact figure while probe.GetMemorySize() stays the same.
    probe.OnGrow(probe, static_cast<int>(9000000 - used));
    EXPECT_EQ(g.MemoryUsed(), 9000000);
    EXPECT_TRUE(g.HasRoom());
    probe.OnGrow(probe, 1);
    EXPECT_EQ(g.MemoryUsed(), 9000001);
    EXPECT_FALSE(g.HasRoom());

    // Eviction starts only above the limit itself.
    probe.OnGrow(probe, 10000000 - 9000001);
    g.EvictToLimit();
    EXPECT_EQ(g.Count(), 2);
    probe.OnGrow(probe, 1);
    g.EvictToLimit();
    EXPECT_EQ(g.Count(), 1);  // the last added group went
    EXPECT_EQ(g.FindGroup("probe"), nullptr);
    EXPECT_EQ(g.GetDeferredCount(), 1);
    EXPECT_EQ(g.Deferred()[0], "probe");
    EXPECT_FALSE(probe.OnGrow);  // a borrowed histogram is released, not freed
    // Eviction takes off the histogram's actual size, so the bytes that were only reported remain
    // in the sum.
    EXPECT_EQ(g.MemoryUsed(), 10000001 - probe.GetMemorySize());
}

TEST(GroupsCount, GrowthOfAGroupIsAccounted) {
    TSba_GroupsCount g(2);
    TSba_RangeValueCount* c = NewCounter();
    c->Growable = true;
    g.AddGroup("a", c, true);
    // -3 lies below the first bucket, so the array grows at the front; the sums agree only if
    // AddGroup connected OnGrow.
    c->Add(-3);
    EXPECT_EQ(g.MemoryUsed(), c->GetMemorySize());
}

TEST(GroupsCount, DeferredKeysLeaveWhenAddedAndPassesComplete) {
    TSba_GroupsCount g(2);
    g.DeferGroup("x");
    // Deferring a key twice keeps it once, so two distinct keys remain.
    g.DeferGroup("x");
    g.DeferGroup("y");
    EXPECT_EQ(g.GetDeferredCount(), 2);
    g.AddGroup("x", NewCounter(), true);
    EXPECT_EQ(g.GetDeferredCount(), 1);
    // Adding a group takes its key off the deferred list, but the key is completed only by
    // CompletePass.
    EXPECT_FALSE(g.IsCompleted("x"));

    TSba_RangeValueCount borrowed(0, 100, 100, 0.0001, 100);
    g.AddGroup("y", &borrowed, false);
    g.CompletePass();
    EXPECT_EQ(g.Count(), 0);
    EXPECT_EQ(g.MemoryUsed(), 0);
    EXPECT_TRUE(g.IsCompleted("x"));
    EXPECT_TRUE(g.IsCompleted("y"));
    EXPECT_EQ(g.FindGroup("x"), nullptr);
    EXPECT_FALSE(borrowed.OnGrow);
    EXPECT_TRUE(g.HasRoom());
}

TEST(GroupsCount, RenameGroupRekeysIndexAndHistogram) {
    TSba_GroupsCount g(2);
    TSba_RangeValueCount* c = NewCounter();
    g.AddGroup("12", c, true);
    // The group keeps its position 0 while the lookup index and the histogram's own Key both
    // change to the new name.
    g.RenameGroup(0, "Login");
    EXPECT_EQ(c->Key, "Login");
    EXPECT_EQ(g.FindGroup("Login"), c);
    EXPECT_EQ(g.FindGroup("12"), nullptr);
    EXPECT_EQ(g.GetGroupKey(0), "Login");
}

}  // namespace
}  // namespace sba
