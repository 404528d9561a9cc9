#include "VUserTransMap.h"

#include <gtest/gtest.h>

namespace sba {
namespace {

class TransMapTest : public ::testing::Test {
protected:
    int32_t Add(int32_t transId, double start, double end, int64_t key = 0) {
        return map.AddTransaction(transId, transId * 10, 0.0, start, end, "", key);
    }
    TVUserTransMap map;
};

TEST_F(TransMapTest, OrderByStartThenLongerFirst) {
    Add(1, 5, 9);
    Add(2, 2, 4);
    EXPECT_EQ(Add(3, 5, 12), 1);
    EXPECT_EQ(Add(4, 5, 12), 2);  // equal records go after the existing ones
    TVUserTransRec r;
    const int32_t expected[] = {2, 3, 4, 1};
    for (int i = 0; i < 4; ++i) {
        map.GetRecord(i, r);
        EXPECT_EQ(r.TransId, expected[i]) << i;
    }
    EXPECT_EQ(map.MinStart(), 2);
    EXPECT_EQ(map.MaxEnd(), 12);
}

TEST_F(TransMapTest, GrowsByOneHundredFifty) {
    EXPECT_EQ(map.Capacity(), 300);
    for (int i = 0; i < 301; ++i) Add(i, i, i + 0.5);
    EXPECT_EQ(map.Capacity(), 450);
    EXPECT_EQ(map.Count(), 301);
}

TEST_F(TransMapTest, WideIdsDoNotWrap) {
    Add(40000, 0, 1);
    TVUserTransRec r;
    map.GetRecord(0, r);
    EXPECT_EQ(r.TransId, 40000);
    EXPECT_EQ(r.PathId, 400000);
}

TEST_F(TransMapTest, FindAt) {
    EXPECT_EQ(map.FindAt(1), -1);  // empty
    Add(1, 0, 100);
    Add(2, 40, 60);
    Add(3, 200, 210);
    EXPECT_EQ(map.FindAt(50), 1);   // nested: the inner one, whose start is closer
    EXPECT_EQ(map.FindAt(10), 0);
    EXPECT_EQ(map.FindAt(150), -1);  // between two transactions
    EXPECT_EQ(map.FindAt(205), 2);
    EXPECT_EQ(map.FindAt(210.0004), 2);  // equal at three decimals
    EXPECT_EQ(map.FindAt(300), -1);
    EXPECT_EQ(map.FindAt(-1), -1);
}

TEST_F(TransMapTest, FindAtEqualStartsPrefersTheNearerEnd) {
    Add(1, 10, 30);
    Add(2, 10, 20);
    EXPECT_EQ(map.FindAt(15), 1);  // starts tie: (10, 20) ends nearer
}

TEST_F(TransMapTest, FindTransactionMatchesAndRemembers) {
    map.NewIdSource = [] { return 999; };
    Add(1, 0, 10);
    Add(2, 20, 30);
    int32_t index = -2;
    TVUserTransRec rec;
    map.FindTransaction(0, 77, 5, index, rec);  // Prev and Next are the same transaction
    EXPECT_EQ(index, 0);
    EXPECT_EQ(rec.TransId, 1);
    // The same time again answers the remembered match.
    map.FindTransaction(-1, 78, 5, index, rec);
    EXPECT_EQ(index, 0);
    // A key matched before to transaction 2 finds it from a neighbour's hint.
    map.FindTransaction(1, 80, 25, index, rec);
    EXPECT_EQ(index, 1);
    map.FindTransaction(0, 80, 20.5, index, rec);
    EXPECT_EQ(index, 1);
}

TEST_F(TransMapTest, FindTransactionNearestRecord) {
    Add(1, 0, 10);
    Add(2, 11, 20);
    int32_t index = -2;
    TVUserTransRec rec;
    // Only records starting at or before the time are candidates: at 10.8 the first one.
    map.FindTransaction(0, 5, 10.8, index, rec);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(rec.TransId, 1);
}

TEST_F(TransMapTest, FindTransactionNearestByEnd) {
    Add(1, 0, 5);
    Add(2, 6, 8);
    int32_t index = -2;
    TVUserTransRec rec;
    // After both: the one whose start or end lies nearest wins.
    map.FindTransaction(0, 5, 9, index, rec);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(rec.TransId, 2);
}

TEST_F(TransMapTest, NoMatchGivesTheNewId) {
    int calls = 0;
    map.NewIdSource = [&] {
        ++calls;
        return 500;
    };
    int32_t index = 3;
    TVUserTransRec rec;
    rec.Start = 1.5;
    map.FindTransaction(-1, 1, 5, index, rec);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(rec.TransId, 500);
    EXPECT_EQ(rec.PathId, -1);
    EXPECT_EQ(rec.End, 5);
    EXPECT_EQ(rec.Start, 1.5);
    map.FindTransaction(-1, 2, 6, index, rec);
    EXPECT_EQ(calls, 1);  // the new id is kept
    // A hint outside the records counts as none.
    map.FindTransaction(12, 2, 7, index, rec);
    EXPECT_EQ(index, -1);
}

TEST_F(TransMapTest, FlagsAndProperties) {
    Add(1, 0, 1);
    map.SetFlags(0, 1);
    map.SetFlags(0, 4);
    TVUserTransRec r;
    map.GetRecord(0, r);
    EXPECT_EQ(r.Flags, 5u);
    EXPECT_EQ(map.SetProperty("a", "1"), 0);
    EXPECT_EQ(map.SetProperty("b", "2"), 1);
    EXPECT_EQ(map.SetProperty("a", "3"), 0);
    std::string v;
    map.GetProperty("a", v);
    EXPECT_EQ(v, "3");
    map.GetProperty("missing", v);
    EXPECT_EQ(v, "");
}

TEST_F(TransMapTest, IntervalsAndSyncTransactions) {
    EXPECT_EQ(map.GetIntervalMidpoint("x", 0), -1.0);
    map.AddInterval("x", 10, 20);
    map.AddInterval("y", 15, 25);
    map.AddInterval("x", 30, 40);
    EXPECT_EQ(map.GetIntervalMidpoint("x", 5), 15.0);   // the lowest index reached
    EXPECT_EQ(map.GetIntervalMidpoint("x", 12), 35.0);  // (10, 20) starts before 12
    EXPECT_EQ(map.GetIntervalMidpoint("y", 12), 20.0);
    EXPECT_EQ(map.GetIntervalMidpoint("x", 31), -1.0);
    EXPECT_EQ(map.MinStart(), 10);
    EXPECT_EQ(map.MaxEnd(), 40);

    EXPECT_EQ(map.GetSyncTransMidpoint(7), -1.0);
    map.AddSyncTrans(7, 2, 4);
    map.AddSyncTrans(7, 10, 20);
    EXPECT_EQ(map.GetSyncTransMidpoint(7), 3.0);
}

}  // namespace
}  // namespace sba
