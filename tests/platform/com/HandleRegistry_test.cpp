/*
 * Checks that object handles lead back to their object only while the TObjectHandle lives and only
 * when the right kind is asked for.
 */
#include "HandleRegistry.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sba;

TEST(HandleRegistry, HandlesAreTypedAndNeverReused) {
    int result = 1, window = 2;
    // Kept outside the block so the numbers can still be looked up after their handles are gone.
    int32_t first, second;
    {
        TObjectHandle r(THandleKind::Result, &result);
        TObjectHandle w(THandleKind::GraphWindow, &window);
        first = r.Value();
        second = w.Value();
        EXPECT_GT(first, 0);
        EXPECT_NE(first, second);
        EXPECT_EQ(FindHandleAs<int>(first, THandleKind::Result), &result);
        EXPECT_EQ(FindHandleAs<int>(second, THandleKind::GraphWindow), &window);
        EXPECT_EQ(FindHandle(first, THandleKind::GraphWindow), nullptr) << "another kind";
        EXPECT_EQ(FindHandle(second, THandleKind::Result), nullptr);
    }
    EXPECT_EQ(FindHandle(first, THandleKind::Result), nullptr) << "a freed object's handle finds nothing";
    EXPECT_EQ(FindHandle(second, THandleKind::GraphWindow), nullptr);
    TObjectHandle again(THandleKind::Result, &result);
    // Numbers keep growing after a release, so an old number can't reach a newer object.
    EXPECT_GT(again.Value(), second) << "handles are not reused";
    // Covers zero, negatives, both integer limits and the next number, not yet given out.
    for (int32_t outside : {0, -1, INT32_MIN, INT32_MAX, again.Value() + 1})
        EXPECT_EQ(FindHandle(outside, THandleKind::Result), nullptr) << outside;
}
