/*
 * Drives the event aggregator and the monitor data collector against fact tables of a test session
 * and checks the text rows they leave behind. An aggregation test makes an aggregator, passes
 * samples through the cells of the meter table, flushes, and then parses the table's text file
 * back into numbers. The flush has to come before the parsing, since slots still held in memory
 * are not in the file yet. The decision whether to aggregate is tested without a session, and the
 * monitor tests extend the aggregation fixture with a second table.
 */
#include "SbaAggregation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "ImportTestSession.h"
#include "SbaAggDecision.h"
#include "SbaDbFactTable.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaMonBDataCollector.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Event_meter columns.
constexpr int EndTime = 2, Value = 3, VuserId = 6, ThinkTime = 10, AMax = 13, AMin = 14, ASumSq = 15, ACount = 16;

// The members are declared in the order in which they depend on each other, so destruction runs
// from the tables back to the metadata module and the session.
class AggregationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Open(0));
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(&session_.Db());
        meter_ = std::make_unique<TSba_DbFactTable>(md_.get(), "Event_meter");
        meter_->Open();
    }
    void TearDown() override {
        // The tables were built on md_, so they go before the wait on it.
        meter_.reset();
        monitor_.reset();
        // md_ is still null if the session did not open: the assertion in SetUp returns before it
        // is made, and TearDown runs all the same.
        if (md_) test::ImportSession::WaitForImport(*md_);
    }
    // `ignore` names the column that is aggregated away, `g` is the slot width and `duration` the
    // scenario length. The last two decide the ring: 100 with a width of 5 gives 20 slots.
    std::unique_ptr<TMainAggObject> Make(const std::string& ignore, int32_t g, int64_t duration) {
        auto agg = std::make_unique<TMainAggObject>(512, std::vector<TSba_DbTable*>{meter_.get()}, ignore);
        agg->SetGranularity(g);
        agg->InitColumns();
        agg->SetScenarioDuration(duration);
        return agg;
    }
    // AddRow gets no sample values as arguments, so the cells of meter_ have to be filled before
    // the call. Clearing them first, by declared kind, makes the columns a test does not mention 0
    // instead of left over from an earlier row.
    void Sample(TMainAggObject& agg, int32_t eventId, double t, double v, int32_t vuser = 1, double think = 0) {
        for (int c = 0; c < meter_->ColumnCount; ++c) {
            if (meter_->Cells[static_cast<size_t>(c)].DeclaredKind == CellKindFloat) meter_->SetFloat(c, 0);
            else meter_->SetInt(c, 0);
        }
        meter_->SetInt(1, eventId);
        meter_->SetFloat(EndTime, t);
        meter_->SetFloat(Value, v);
        meter_->SetInt(VuserId, vuser);
        meter_->SetFloat(ThinkTime, think);
        agg.AddRow(0, false);
    }
    // The rows written so far, each as its numbers.
    std::vector<std::vector<double>> Rows() { return Rows(*meter_); }
    static std::vector<std::vector<double>> Rows(TSba_DbTable& table) {
        const std::string path = table.TempDir + table.FileName;
        // The file is closed before it is read, so that rows still buffered for writing are in the
        // text.
        table.CloseTextFile();
        const std::string text = test::ReadWholeFile(path);
        std::vector<std::vector<double>> rows;
        // With no line end in the text, find gives npos and npos + 2 wraps round to 1; the search
        // from there fails as well, so the result is empty.
        size_t from = text.find("\r\n") + 2;  // after the header
        for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
            std::vector<double> row;
            const std::string line = text.substr(from, at - from);
            // The `<=` keeps an empty last field: for a line "1," p ends at 2, the size of the
            // line, and strtod turns the empty rest into 0. Columns thus keep their numbers.
            for (size_t p = 0; p <= line.size();) {
                const size_t comma = std::min(line.find(',', p), line.size());
                row.push_back(std::strtod(line.substr(p, comma - p).c_str(), nullptr));
                p = comma + 1;
            }
            rows.push_back(row);
        }
        return rows;
    }

    test::ImportSession session_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
    std::unique_ptr<TSba_DbFactTable> meter_;
    std::unique_ptr<TSba_DbFactTable> monitor_;
};

// With a width of 5 the times 12.0, 11.5 and 14.9 share the slot [10, 15), written with its start,
// 10, as the end time. The mean is (3 + 5 + 4) / 3 = 4, the squares add up to 9 + 25 + 16 = 50,
// and the think time is averaged to 2. The ignored Vuser ID comes out as -1.
TEST_F(AggregationTest, OneSlotHoldsCountMeanExtremesAndSumOfSquares) {
    auto agg = Make("Vuser ID", 5, 100);
    Sample(*agg, 7, 12.0, 3, 1, 1.0);
    Sample(*agg, 7, 11.5, 5, 2, 2.0);
    Sample(*agg, 7, 14.9, 4, 3, 3.0);
    agg->FlushAll();
    EXPECT_EQ(agg->LiveCollectors, 0);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    EXPECT_EQ(r[1], 7);
    EXPECT_EQ(r[EndTime], 10);
    EXPECT_EQ(r[ACount], 3);
    EXPECT_EQ(r[Value], 4);
    EXPECT_EQ(r[AMax], 5);
    EXPECT_EQ(r[AMin], 3);
    EXPECT_EQ(r[ASumSq], 50);
    EXPECT_EQ(r[ThinkTime], 2);
    EXPECT_EQ(r[VuserId], -1);
}

TEST_F(AggregationTest, TheWindowMovesAndLateSamplesGoStraightThrough) {
    auto agg = Make("Vuser ID", 5, 20);  // four slots: [0, 20)
    Sample(*agg, 1, 2, 10);
    Sample(*agg, 1, 7, 20);
    Sample(*agg, 1, 22, 30);  // one slot past the end: the oldest slot (0) is written
    Sample(*agg, 1, 1, 40);   // before the window start (5): written at once
    agg->FlushAll();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        double endTime, value, count;
    };
    // The late sample keeps its own time, 1, instead of a slot start. The slot for 20 reuses the
    // place of slot 0 (20 / 5 = 4, and 4 mod 4 = 0), so the last flush writes it before the slot
    // for 5.
    const Expected expected[] = {{0, 10, 1}, {1, 40, 1}, {20, 30, 1}, {5, 20, 1}};  // ring order
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i][EndTime], expected[i].endTime) << i;
        EXPECT_EQ(rows[i][Value], expected[i].value) << i;
        EXPECT_EQ(rows[i][ACount], expected[i].count) << i;
        EXPECT_EQ(rows[i][VuserId], -1) << i;
    }
}

TEST_F(AggregationTest, WholeWindowJumpsGrowTheRingTwiceThenWriteEverySlot) {
    auto agg = Make("Vuser ID", 1, 100000);
    EXPECT_EQ(agg->BufferSize, 1200);
    Sample(*agg, 1, 0, 1);
    ASSERT_EQ(agg->LiveCollectors, 1);
    // The collector is fetched once and used through the later steps, so this test relies on it
    // staying in place while its ring grows.
    auto* c = static_cast<TDataCollector*>(agg->ItemAtPos(agg->FirstPos()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->BucketCount, 1200);
    struct Step {
        double t;
        int32_t ring;
        size_t rows;  // rows written so far
    };
    // These jumps are longer than the whole window, so the one filled slot falls out and is
    // written. Three jumps write three rows and the flush adds the fourth.
    for (const Step s : {Step{5000, 1600, 1}, Step{20000, 2000, 2}, Step{50000, 2000, 3}}) {
        Sample(*agg, 1, s.t, 1);
        EXPECT_EQ(c->BucketCount, s.ring) << s.t;
        EXPECT_LT(c->WindowStart, static_cast<int64_t>(s.t));
        EXPECT_GT(c->WindowEnd, static_cast<int64_t>(s.t));
    }
    agg->FlushAll();
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(AggregationTest, RingSizesFollowTheMemoryProbe) {
    auto agg = Make("Vuser ID", 1, 100000);
    struct Case {
        int64_t mb;
        int32_t ring;
    };
    for (const Case c : {Case{46, 1200}, Case{40, 600}, Case{30, 240}, Case{20, 120}}) {
        // The case is captured by value because the probe stays in the aggregator after this turn
        // of the loop, when a reference to `c` would dangle.
        agg->MemoryProbe = [c] { return c.mb; };
        EXPECT_EQ(agg->AdjustBufferSize(false), c.ring) << c.mb;
    }
    agg->MemoryProbe = [] { return int64_t{0}; };  // unknown: the budget's room, no shortage
    EXPECT_EQ(agg->AdjustBufferSize(false), 1200);
    EXPECT_FALSE(agg->MemoryShortage);
}

TEST_F(AggregationTest, AShortageWritesOutTheTableAndPinsItWhenChosenAgain) {
    auto agg = Make("Vuser ID", 1, 1000);
    for (int id = 1; id <= 10; ++id) Sample(*agg, id, 1, id);
    EXPECT_EQ(agg->LiveCollectors, 10);
    // 15 MB leads to a shortage, unlike the 20 MB above, which still gave a smaller ring. The ring
    // size stays at 1000 here; memory is won by writing out the ten collectors.
    agg->MemoryProbe = [] { return int64_t{15}; };
    EXPECT_EQ(agg->AdjustBufferSize(false), 1000);
    EXPECT_TRUE(agg->MemoryShortage);
    EXPECT_EQ(agg->FlushedTable, 0);
    EXPECT_EQ(agg->LiveCollectors, 0);
    EXPECT_EQ(agg->NewCollectors, 49);
    Sample(*agg, 99, 2, 5);  // a new key of the flushed table goes straight through
    EXPECT_EQ(agg->LiveCollectors, 0);
    EXPECT_FALSE(agg->Pinned);
    // Together with the call above these make three adjustments that pick the same table, and
    // after them it is pinned.
    for (int i = 0; i < 2; ++i) agg->AdjustBufferSize(false);
    EXPECT_TRUE(agg->Pinned);
    EXPECT_EQ(agg->CheckInterval, 200);
    // Ten rows from the flushed collectors and one from the sample of key 99.
    EXPECT_EQ(Rows().size(), 11u);
}

TEST_F(AggregationTest, SettingsThatGiveDegenerateRings) {
    struct Case {
        const char* ignore;
        int32_t granularity;
        int64_t duration;
        int32_t buckets, ring;
    };
    // Ignoring another column keeps the users apart, which goes with eight times the buckets and a
    // ring of one slot. A width of 0 is raised to at least 1, and a duration of 0 also gives one
    // slot. The last case is the ordinary 100 / 5 = 20.
    for (const Case c : {Case{"Host ID", 5, 100, 512 * 8, 1}, Case{"Vuser ID", 0, 0, 512, 1},
                         Case{"Vuser ID", 5, 100, 512, 20}}) {
        auto agg = Make(c.ignore, c.granularity, c.duration);
        EXPECT_EQ(agg->KeepsVuser, std::string(c.ignore) != "Vuser ID");
        EXPECT_EQ(agg->BucketCount(), c.buckets);
        EXPECT_EQ(agg->BufferSize, c.ring);
        EXPECT_GE(agg->Granularity, 1);
        Sample(*agg, 1, 3, 1);
        Sample(*agg, 1, 300, 1);  // no division by zero, nothing lost
        agg->FlushAll();
    }
    // The three aggregators write to the same meter table, two rows each: the samples at 3 and 300
    // do not share a slot in any of the cases.
    EXPECT_EQ(Rows().size(), 6u);
}

TEST(AggDecision, KindSwitchFailedUsersAndTheFlag) {
    struct Case {
        bool kindSwitch, noAggOnFailed, failed, aggregate;
    };
    // The outcome is kindSwitch && !(noAggOnFailed && failed): a failed user stops the aggregation
    // only with the flag set, and nothing is aggregated with the kind switch off.
    const Case cases[] = {
        {false, false, false, false}, {false, true, false, false}, {true, false, false, true},
        {true, false, true, true},    {true, true, false, true},   {true, true, true, false},
    };
    TAggDecision decision;
    EXPECT_FALSE(decision.NoAggOnFailedVu);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kindSwitch << c.noAggOnFailed << c.failed);
        decision.SetNoAggOnFailedVuser(c.noAggOnFailed);
        TSba_VuserInfo user;
        // The three overloads get the same fact in their own form: status 3 or 1, Extra 1 or 0, or
        // the plain bool. They have to agree.
        user.SetStatus(c.failed ? 3 : 1);
        TErrElementVar error;
        error.Extra = c.failed ? 1 : 0;
        EXPECT_EQ(decision.ShouldAggregate(c.kindSwitch, user), c.aggregate);
        EXPECT_EQ(decision.ShouldAggregate(c.kindSwitch, error), c.aggregate);
        EXPECT_EQ(decision.ShouldAggregate(c.kindSwitch, c.failed), c.aggregate);
    }
}

// Monitor_meter columns.
constexpr int MRowId = 0, MIdB = 1, MTime = 2, MValue = 3, MIdC = 4, MIdA = 5, MResult = 6, MMax = 7, MMin = 8,
              MSumSq = 9, MCount = 10;

class MonBDataTest : public AggregationTest {
protected:
    void SetUp() override {
        // The base goes first, since the monitor table needs its md_.
        AggregationTest::SetUp();
        monitor_ = std::make_unique<TSba_DbFactTable>(md_.get(), "Monitor_meter");
        monitor_->Open();
        collector_.Init(monitor_.get(), 4);
        collector_.NextRowId = 50000;
        collector_.FixedInterval = 5;
    }
    TMonBDataCollector collector_;
};

// The arguments of Add are MIdA, MIdB, rate, value, time and MIdC. The count is interval times
// rate, 5 x 2 = 10, and the sum of squares is 3 x 3 x 10 = 90. The key joins the three ids with X,
// and the row id is taken from NextRowId, which then moves on by one.
TEST_F(MonBDataTest, APointIsWrittenWithItsIntervalTimesItsRate) {
    EXPECT_EQ(collector_.BucketCount(), 256);
    collector_.Add(11, 22, 2, 3, 10, 33);
    collector_.Add(12, 22, 0, 7, 10, 33);  // a rate of 0: nothing is written
    collector_.Flush();
    const auto rows = Rows(*monitor_);
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    const std::pair<int, double> expected[] = {{MRowId, 50000}, {MIdB, 22}, {MTime, 10},  {MValue, 3},
                                               {MIdC, 33},      {MIdA, 11}, {MResult, 4}, {MMax, 3},
                                               {MMin, 3},       {MSumSq, 90}, {MCount, 10}};
    for (const auto& [column, value] : expected) EXPECT_EQ(r[static_cast<size_t>(column)], value) << column;
    EXPECT_EQ(collector_.NextRowId, 50001);
    // The flush forgets keys, intervals and the last time.
    EXPECT_EQ(collector_.FindData("11X22X33"), nullptr);
    EXPECT_EQ(collector_.IntervalAt(10), -1);
    EXPECT_EQ(collector_.LastTime, 0);
}

TEST_F(MonBDataTest, MeasuredIntervalsAndThePendingPointOfAKey) {
    collector_.UseMeasuredInterval = true;
    // time, rate, value: the first interval is 5, then the distance to the last new time.
    collector_.Add(1, 2, 1, 4, 10, 3);
    collector_.Add(1, 2, 0, 6, 10, 3);  // same time: the value replaces, the rate stays
    collector_.Add(1, 2, 2, 0, 17, 3);  // a later time writes the pending point first
    collector_.Add(9, 2, 1, 1, 17.5, 3);  // rounds to 18 (interval 1)
    collector_.Add(1, 2, 1.5, 2, 25, 3);
    EXPECT_EQ(collector_.IntervalAt(10), 5);
    EXPECT_EQ(collector_.IntervalAt(17), 7);
    EXPECT_EQ(collector_.IntervalAt(18), 1);
    // The distance is taken from 18, the last new time of whichever key, not from 17, the last
    // time of this key: 25 - 18 = 7.
    EXPECT_EQ(collector_.IntervalAt(25), 7);
    collector_.Flush();
    const auto rows = Rows(*monitor_);
    struct Expected {
        double idA, time, value, count;
    };
    // At 17 the value was reset by the write at 10 and no value above 0 came; flush order is the
    // order of the keys' buckets.
    std::vector<Expected> expected{{1, 10, 6, 5}, {1, 17, 0, 14}};
    // The keys' buckets are asked for rather than assumed, so the test does not depend on the
    // hash. In a shared bucket key 1 is expected first.
    const int32_t bucket1 = collector_.BucketOfText("1X2X3"), bucket9 = collector_.BucketOfText("9X2X3");
    // At 25: 7 x 1.5 = 10.5, rounded to the even 10.
    if (bucket1 <= bucket9) expected.insert(expected.end(), {{1, 25, 2, 10}, {9, 17.5, 1, 1}});
    else expected.insert(expected.end(), {{9, 17.5, 1, 1}, {1, 25, 2, 10}});
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][MRowId], 50000 + static_cast<double>(i));
        // The time column keeps the 17.5 as it was given; rounding to 18 serves the interval
        // alone.
        EXPECT_EQ(rows[i][MIdA], expected[i].idA);
        EXPECT_EQ(rows[i][MTime], expected[i].time);
        EXPECT_EQ(rows[i][MValue], expected[i].value);
        EXPECT_EQ(rows[i][MCount], expected[i].count);
        EXPECT_EQ(rows[i][MSumSq], expected[i].value * expected[i].value * expected[i].count);
    }
}

TEST_F(MonBDataTest, HostileSamplesAndDestroyWriteNothing) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    collector_.Add(1, 1, 2, 3, nan, 1);
    collector_.Add(1, 1, 2, 3, inf, 1);
    collector_.Add(1, 1, 2, 3, 1e12, 1);
    // A time that is not finite or is too large is turned away before anything is stored: no key
    // is made and the last time stays 0.
    EXPECT_EQ(collector_.FindData("1X1X1"), nullptr);
    EXPECT_EQ(collector_.LastTime, 0);
    collector_.Add(2, 2, inf, inf, 10, 2);  // neither replaces: rate 0, nothing written
    collector_.Add(3, 3, 1e300, 1, 10, 3);  // a huge count is written as it is
    collector_.Flush();
    const auto rows = Rows(*monitor_);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][MIdA], 3);
    EXPECT_EQ(rows[0][MCount], 5e300);
    collector_.Add(4, 4, 2, 3, 20, 4);
    // Destroy drops the pending point without writing it, so the flush after it finds nothing and
    // the file still has its one row.
    collector_.Destroy();
    EXPECT_EQ(collector_.FindData("4X4X4"), nullptr);
    EXPECT_EQ(collector_.IntervalAt(20), -1);
    collector_.Flush();  // safe after Destroy
    EXPECT_EQ(Rows(*monitor_).size(), 1u);
}

}  // namespace
}  // namespace sba
