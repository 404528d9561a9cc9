/*
 * Tests that drive the aggregation of event-meter rows one sample at a time and check both its
 * internal counters and the text file it writes. The fixture opens an import session, connects a
 * metadata module to its database and builds a fact table on that module; an aggregator then works
 * on the table. Samples go in through the table's cells, collect in a ring of time slots per key,
 * and come out as rows when the window moves, memory runs short or everything is flushed. Reading
 * the rows closes the text file, so each test does that last.
 */
#include "SbaAggregation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ImportTestSession.h"
#include "SbaDbFactTable.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Event_meter columns.
constexpr int EndTime = 2, Value = 3, VuserId = 6, ThinkTime = 10, AMax = 13, AMin = 14, ASumSq = 15, ACount = 16;

class AggregationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Open(0));
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(&session_.Db());
        meter_ = std::make_unique<TSba_DbFactTable>(md_.get(), "Event_meter");
        meter_->Open();
    }
    // The table was built on the module's raw pointer, so it goes first. The module can still be
    // null here, because a failed session open leaves SetUp early.
    void TearDown() override {
        meter_.reset();
        if (md_) test::ImportSession::WaitForImport(*md_);
    }
    // The aggregator gets the table as a raw pointer, so it has to be gone before TearDown; the
    // tests keep it in a local variable.
    std::unique_ptr<TMainAggObject> Make(const std::string& ignore, int32_t g, int64_t duration) {
        auto agg = std::make_unique<TMainAggObject>(512, std::vector<TSba_DbTable*>{meter_.get()}, ignore);
        agg->SetGranularity(g);
        agg->InitColumns();
        agg->SetScenarioDuration(duration);
        return agg;
    }
    void Sample(TMainAggObject& agg, int32_t eventId, double t, double v, int32_t vuser = 1, double think = 0) {
        // Clears the whole row by cell kind, so that nothing from the previous sample carries over
        // into columns this one does not set.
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
    std::vector<std::vector<double>> Rows() {
        const std::string path = meter_->TempDir + meter_->FileName;
        // Closed before reading, so that the file on disk holds all rows written so far.
        meter_->CloseTextFile();
        const std::string text = test::ReadWholeFile(path);
        std::vector<std::vector<double>> rows;
        size_t from = text.find("\r\n") + 2;  // after the header
        for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) {
            std::vector<double> row;
            const std::string line = text.substr(from, at - from);
            // The bound includes the line's end, so an empty last field still yields a value, 0.
            // With "7,10", p goes 0, 2, 5: the second search finds no comma, is cut to the length
            // 4, and the step past it ends the loop.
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
};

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
    // With slots of 5, the times 11.5, 12.0 and 14.9 all fall in [10, 15), and the row carries the
    // slot's start. The mean is (3+5+4)/3 = 4 and the sum of squares 9+25+16 = 50.
    EXPECT_EQ(r[EndTime], 10);
    EXPECT_EQ(r[ACount], 3);
    EXPECT_EQ(r[Value], 4);
    EXPECT_EQ(r[AMax], 5);
    EXPECT_EQ(r[AMin], 3);
    EXPECT_EQ(r[ASumSq], 50);
    EXPECT_EQ(r[ThinkTime], 2);
    // The ignored column is written as -1, so samples of vusers 1, 2 and 3 share one row.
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
    // Time 22 takes over the ring place freed by slot 0, so the final flush meets slot 20 before
    // slot 5. The late sample keeps its own time, 1, instead of a slot start.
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
    // The collector belongs to the aggregator; the pointer is used only before FlushAll, which
    // leaves no live collectors.
    auto* c = static_cast<TDataCollector*>(agg->ItemAtPos(agg->FirstPos()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->BucketCount, 1200);
    struct Step {
        double t;
        int32_t ring;
        size_t rows;  // rows written so far
    };
    // Each jump leaves the whole window behind, so the one filled slot is written: 5000 lies
    // beyond [0, 1200), which writes the row of time 0 and grows the ring to 1600. The third jump
    // writes a row too, but the ring stays at 2000.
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
        agg->MemoryProbe = [c] { return c.mb; };
        EXPECT_EQ(agg->AdjustBufferSize(false), c.ring) << c.mb;
    }
    // Follows the case with the smallest ring, so it also shows that the size is worked out afresh
    // and can grow back.
    agg->MemoryProbe = [] { return int64_t{0}; };  // unknown: the budget's room, no shortage
    EXPECT_EQ(agg->AdjustBufferSize(false), 1200);
    EXPECT_FALSE(agg->MemoryShortage);
}

TEST_F(AggregationTest, AShortageWritesOutTheTableAndPinsItWhenChosenAgain) {
    auto agg = Make("Vuser ID", 1, 1000);
    for (int id = 1; id <= 10; ++id) Sample(*agg, id, 1, id);
    EXPECT_EQ(agg->LiveCollectors, 10);
    agg->MemoryProbe = [] { return int64_t{15}; };
    EXPECT_EQ(agg->AdjustBufferSize(false), 1000);
    EXPECT_TRUE(agg->MemoryShortage);
    EXPECT_EQ(agg->FlushedTable, 0);
    EXPECT_EQ(agg->LiveCollectors, 0);
    EXPECT_EQ(agg->NewCollectors, 49);
    Sample(*agg, 99, 2, 5);  // a new key of the flushed table goes straight through
    EXPECT_EQ(agg->LiveCollectors, 0);
    EXPECT_FALSE(agg->Pinned);
    // The shortage persists, so these calls choose the same table again, now with no collectors
    // left to write out.
    for (int i = 0; i < 2; ++i) agg->AdjustBufferSize(false);
    EXPECT_TRUE(agg->Pinned);
    EXPECT_EQ(agg->CheckInterval, 200);
    // Ten rows from the flushed collectors and one from the sample that went straight through.
    EXPECT_EQ(Rows().size(), 11u);
}

TEST_F(AggregationTest, SettingsThatGiveDegenerateRings) {
    struct Case {
        const char* ignore;
        int32_t granularity;
        int64_t duration;
        int32_t buckets, ring;
    };
    // A ring of one slot comes from keeping the vuser, or from a duration of zero; a granularity
    // of 0 is raised to at least 1. The last case is the ordinary one, 100 / 5 = 20 slots.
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
    // The three aggregators write to the same table, and times 3 and 300 never share a slot: 3 * 2
    // = 6 rows.
    EXPECT_EQ(Rows().size(), 6u);
}

}  // namespace
}  // namespace sba
