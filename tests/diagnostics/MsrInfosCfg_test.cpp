// Measurement-tree configurations over a small process-wide tree: the transaction tree with its
// percentages and worst path, the callees and callers of a method, switching between them, the
// preparation of the graph data, graph data that fails, unlinked items, column lists, Clone and
// the release of the graph data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DiagnosticsFixture.h"
#include "FakeTreeChartData.h"
#include "J2EEMsrData.h"
#include "MsrInfosCfg.h"
#include "MsrsTreeFixture.h"
#include "MsrsTree.h"
#include "SARMMsrData.h"
#include "SbaDimension.h"

namespace sba {
namespace {

using test::FakeCounters;
using test::FakeTreeChartData;

// Builds measurement-tree configurations from a small process-wide tree and fake graph data, then
// reads the numbers in the private trees that result. The fixture loads the process tree and
// publishes it through GlobalMsrsTree, which has to happen before a configuration is created or
// refreshed. Data wraps series of points as graph data, Cfg passes them with the tree properties
// to the factory function, and Of, Stats and ItemCount look into the result. One shared set of
// counters records builds, drops and live graph data across all fakes of a test.
TTreeChartPoint P(int32_t id, double avg, double count, double sumSquares = 0, double min = 0, double max = 0) {
    return test::TreePoint(id, avg, count, sumSquares, min, max);
}

std::vector<TTreeChartPoint> AllPoints() { return test::FixtureTreePoints(); }

// Counts notifications, so a test can tell how often a Refresh reports items.
class Listener : public TComImplements<TComObject, IMsrInfosNotify> {
public:
    void ItemAdded(IMsrInfo*) override { ++Added; }
    void ItemRemoved(IMsrInfo*) override { ++Removed; }
    int Added = 0;
    int Removed = 0;
};

// Each test gets its own process tree, row source and counters. A test that wants another tree
// clears global_ and loads new rows.
class MsrInfosCfgTest : public ::testing::Test {
protected:
    // T (1, key 100) -> A (2, key 10) -> B (3, key 20) -> C (4, key 30); T -> B (5, key 20) -> C (6, key 30).
    void SetUp() override {
        Load(test::FixtureTreeRows());
        // Configurations read the process tree through this pointer, so it must be set before the
        // first one is made.
        GlobalMsrsTree = &global_;
    }
    // global_ ends with the fixture; a pointer left behind would dangle in the next test.
    void TearDown() override { GlobalMsrsTree = nullptr; }

    // A row holds id, parent id, kind and key. The id finds an item for a point, whereas the key
    // names the method and may occur several times.
    void Load(const std::vector<std::string>& rows) { test::LoadJ2EETree(global_, rows_, rows); }

    // The outer list holds the series of one graph data object, the inner lists their points.
    std::unique_ptr<FakeTreeChartData> Data(std::vector<FakeTreeChartData::TSeries> series) {
        return std::make_unique<FakeTreeChartData>(counters_, std::move(series));
    }
    // A root key of -1 asks for the transaction tree, another key for the method with that key.
    // The callers flag then chooses between its callers and its callees. Time point 10 and
    // interval 50 make the range 10 to 60.
    TComPtr<IMsrInfosCfg> Cfg(int32_t rootKey, bool callers, std::vector<std::unique_ptr<FakeTreeChartData>> datas) {
        TTreeProps props;
        props.RootId = rootKey;
        props.RootBased = callers;
        props.TimePoint = 10;
        props.Interval = 50;
        TTreeChartDatas chartDatas;
        // The pointers are moved one by one because the target list holds another pointer type;
        // ownership goes to the configuration.
        for (auto& d : datas) chartDatas.push_back(std::move(d));
        return CreateJ2EEMsrInfosCfg(props, std::move(chartDatas));
    }
    TComPtr<IMsrInfosCfg> Cfg(int32_t rootKey, bool callers) {
        std::vector<std::unique_ptr<FakeTreeChartData>> datas;
        datas.push_back(Data({AllPoints()}));
        return Cfg(rootKey, callers, std::move(datas));
    }
    static TMsrInfosCfg& Of(const TComPtr<IMsrInfosCfg>& cfg) { return *dynamic_cast<TMsrInfosCfg*>(cfg.Get()); }
    // Reads the J2EE numbers of an item by its id in the private tree. For a missing item it
    // records a failure and returns default statistics, so the test goes on without dereferencing
    // null. ASSERT macros cannot be used here, since they need a function that returns void.
    static TMsrStatistics Stats(const TComPtr<IMsrInfosCfg>& cfg, int32_t id) {
        TMsrStatistics stats;
        const TMsrTreeItem* item = Of(cfg).Tree().FindById(id);
        EXPECT_NE(item, nullptr) << id;
        if (item) {
            EXPECT_TRUE(GetItemStatistics(*item, TMsrDataFamily::J2EE, stats)) << id;
        }
        return stats;
    }
    // GetNext walks through the whole tree, children included, and not just along the root items.
    static int ItemCount(const TComPtr<IMsrInfosCfg>& cfg) {
        int count = 0;
        for (const TMsrTreeItem* item = Of(cfg).Tree().GetFirstItem(); item; item = item->GetNext()) ++count;
        return count;
    }

    test::RowSource rows_;
    TMsrsTree global_;
    // Shared with the fakes, so the counts can still be read after the last graph data is gone.
    std::shared_ptr<FakeCounters> counters_ = std::make_shared<FakeCounters>();
};

TEST_F(MsrInfosCfgTest, TransactionTree) {
    auto cfg = Cfg(-1, false);
    EXPECT_EQ(ItemCount(cfg), 6);
    struct Case {
        int32_t id;
        double pctOfCaller;
        double pctOfRoot;
        bool worst;
    };
    // Percentages compare totals. B (3) has 5 of the root's 20, which is 25 % of the root and 50 %
    // of A's 10. C (6) has 0.5 of B's 3, hence 100 / 6. The worst path takes the child with the
    // largest share at each level, A before B (5), and the root itself is not marked.
    const Case cases[] = {{1, 0, 100, false}, {2, 50, 50, true},  {3, 50, 25, true},
                          {4, 40, 10, true},  {5, 15, 15, false}, {6, 100.0 / 6, 2.5, false}};
    for (const Case& c : cases) {
        const TMsrStatistics s = Stats(cfg, c.id);
        EXPECT_NEAR(s.PctOfCaller, c.pctOfCaller, 1e-9) << c.id;
        EXPECT_NEAR(s.PctOfRoot, c.pctOfRoot, 1e-9) << c.id;
        EXPECT_EQ(s.Worst, c.worst) << c.id;
    }
    EXPECT_EQ(Of(cfg).Tree().FindById(6)->GetInfo()->GetText(7), "16.7");
    // The statistics of a point; the items are copies of the process tree's.
    const TMsrStatistics b = Stats(cfg, 3);
    EXPECT_DOUBLE_EQ(b.Total, 5);
    // The deviation is the root of the mean square minus the squared average, here 0.3 - 0.5 *
    // 0.5.
    EXPECT_NEAR(b.Std, std::sqrt(0.3 - 0.25), 1e-12);
    EXPECT_DOUBLE_EQ(b.Min, 0.2);
    EXPECT_DOUBLE_EQ(Stats(cfg, 1).Std, 0);  // a negative variance gives 0
    const TMsrTreeItem* copy = Of(cfg).Tree().FindById(4);
    // In the transaction tree a copy keeps the id of its source, and SubId holds the key.
    EXPECT_EQ(copy->SourceId, 4);
    EXPECT_EQ(copy->SubId, 30);
    EXPECT_EQ(copy->Kind, MsrKindJ2EEMethod);
    EXPECT_EQ(copy->Fields.CommaText(), "row4");
    EXPECT_EQ(copy->Parent->Id, 3);
    // The copy needs data of its own: the numbers depend on this configuration and must not reach
    // the process tree, whose item still has none.
    EXPECT_NE(copy->Data.Get(), global_.FindById(4)->Data.Get());
    EXPECT_FALSE(AsJ2EEMsrData(global_.FindById(4)->Data.Get())->GetStatistics().HasData());
    EXPECT_EQ(Of(cfg).Tree().FindById(1)->TypeName, "J2EE Transaction");
}

// Both occurrences of key 20 are merged into one top item, and their callees are merged by key
// below it.
TEST_F(MsrInfosCfgTest, CalleesOfAMethod) {
    auto cfg = Cfg(20, false);
    const TMsrsTree& tree = Of(cfg).Tree();
    ASSERT_EQ(tree.GetRootItems().Count(), 1);
    const TMsrTreeItem* top = tree.GetFirstItem();
    EXPECT_EQ(top->SubId, 20);
    TMsrStatistics b;
    ASSERT_TRUE(GetItemStatistics(*top, TMsrDataFamily::J2EE, b));
    // 10 calls with total 5 and 5 calls with total 3 give 15 calls and total 8. The average is 8 /
    // 15, not the mean of the two averages.
    EXPECT_DOUBLE_EQ(b.Count, 15);
    EXPECT_DOUBLE_EQ(b.Total, 8);
    EXPECT_DOUBLE_EQ(b.Avg, 8.0 / 15);
    EXPECT_DOUBLE_EQ(b.Min, 0.2);
    EXPECT_DOUBLE_EQ(b.Max, 1.0);
    // Calculated from the merged squares: the root of 1/3 - (8/15) * (8/15). Deviations cannot
    // simply be added or averaged.
    EXPECT_NEAR(b.Std, 0.221108319357, 1e-11);
    EXPECT_DOUBLE_EQ(b.PctOfRoot, 100);
    EXPECT_FALSE(b.Worst);
    ASSERT_EQ(top->Children.Count(), 1);
    const TMsrTreeItem* c = top->Children[0];
    EXPECT_EQ(c->SubId, 30);
    TMsrStatistics cs;
    ASSERT_TRUE(GetItemStatistics(*c, TMsrDataFamily::J2EE, cs));
    EXPECT_DOUBLE_EQ(cs.Count, 15);
    // The two C items add up to 2 + 0.5 = 2.5 over 15 calls, and 2.5 of B's 8 is 31.25 %.
    EXPECT_NEAR(cs.Avg, 1.0 / 6, 1e-15);
    EXPECT_NEAR(cs.Std, 0.110554159679, 1e-11);
    EXPECT_NEAR(cs.PctOfCaller, 31.25, 1e-9);
    EXPECT_TRUE(cs.Worst);
    EXPECT_EQ(c->Children.Count(), 0);
    // Merged items match no single source item, so they are numbered anew from 1.
    EXPECT_EQ(top->Id, 1);
    EXPECT_EQ(c->Id, 2);
}

// The tree is turned round: the method is on top and its callers hang below it, up to the
// transaction. T appears twice, once above A and once as a direct caller.
TEST_F(MsrInfosCfgTest, CallersOfAMethod) {
    auto cfg = Cfg(20, true);
    const TMsrsTree& tree = Of(cfg).Tree();
    ASSERT_EQ(tree.GetRootItems().Count(), 1);
    const TMsrTreeItem* top = tree.GetFirstItem();
    EXPECT_EQ(top->Id, 1);
    const TMsrStatistics b = Stats(cfg, 1);
    EXPECT_DOUBLE_EQ(b.Count, 15);
    EXPECT_NEAR(b.Std, 0.221108319357, 1e-11);
    ASSERT_EQ(top->Children.Count(), 2);
    struct Case {
        int32_t id;
        int32_t parent;
        int32_t key;
        double count;
        double total;
        double pctOfCaller;
        bool worst;
    };
    // New ids in creation order: B 1, A' 2, T' 3, T'' 4.
    const Case cases[] = {{2, 1, 10, 10, 5, 62.5, true}, {3, 2, 100, 10, 5, 100, true}, {4, 1, 100, 5, 3, 37.5, false}};
    // A caller carries the numbers of the calls to B that came through it, not its own. A'
    // therefore has 10 calls and total 5, which is 5 / 8 = 62.5 % of B, and T' passes on the same
    // 5, 100 % of A'. The direct calls from T bring 3 / 8 = 37.5 %, so the worst path goes through
    // A'.
    for (const Case& c : cases) {
        const TMsrTreeItem* item = tree.FindById(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->Parent->Id, c.parent) << c.id;
        EXPECT_EQ(item->SubId, c.key) << c.id;
        const TMsrStatistics s = Stats(cfg, c.id);
        EXPECT_DOUBLE_EQ(s.Count, c.count) << c.id;
        EXPECT_NEAR(s.Total, c.total, 1e-12) << c.id;
        EXPECT_NEAR(s.PctOfCaller, c.pctOfCaller, 1e-9) << c.id;
        EXPECT_EQ(s.Worst, c.worst) << c.id;
    }
    EXPECT_EQ(tree.FindById(5), nullptr);
}

TEST_F(MsrInfosCfgTest, TwoOccurrencesUnderOneParentReachTheTopOnly) {
    // B (3) and B (7) both below A: the second reaches B but not the caller chain.
    global_.Clear();
    Load({"1, -1, 0, 100", "2, 1, 2, 10", "3, 2, 2, 20", "7, 2, 2, 20"});
    std::vector<std::unique_ptr<FakeTreeChartData>> datas;
    datas.push_back(Data({{P(1, 2, 10), P(2, 1, 10), P(3, 0.5, 10), P(7, 0.4, 5)}}));
    auto cfg = Cfg(20, true, std::move(datas));
    // The top counts both occurrences, 10 + 5, while A' and T' keep the 10 of the first. The calls
    // of the top can thus exceed the sum of its callers.
    EXPECT_DOUBLE_EQ(Stats(cfg, 1).Count, 15);
    EXPECT_DOUBLE_EQ(Stats(cfg, 2).Count, 10);  // A'
    EXPECT_DOUBLE_EQ(Stats(cfg, 3).Count, 10);  // T'
    EXPECT_EQ(ItemCount(cfg), 3);
}

TEST_F(MsrInfosCfgTest, SwitchingBetweenCallersAndCalleesNeedsNoClone) {
    auto cfg = Cfg(20, false);
    auto listener = NewComObject<Listener>();
    // Registered after the first build, so the counts start with the Refresh calls below.
    cfg->GetMsrInfos()->AddNotify(listener.Get());
    // Remembers the builds so far; the comparison further down shows that switching added none.
    const int builds = counters_->Builds;
    cfg->GetTreeProps()->RootBased = true;
    cfg->Refresh();
    EXPECT_EQ(ItemCount(cfg), 4);
    EXPECT_EQ(Of(cfg).Tree().GetFirstItem()->Children.Count(), 2);
    // One notification for a tree of four items: the single top item is reported, its descendants
    // are not.
    EXPECT_EQ(listener->Added, 1);
    cfg->GetTreeProps()->RootBased = false;
    cfg->Refresh();
    EXPECT_EQ(ItemCount(cfg), 2);
    EXPECT_EQ(listener->Added, 2);
    EXPECT_EQ(counters_->Builds, builds);  // built data is not built again
    // One live graph data object means that switching made no copy of it.
    EXPECT_EQ(counters_->Live, 1);
    // Back to the transaction tree: the private tree of measured items again.
    cfg->GetTreeProps()->RootId = -1;
    cfg->Refresh();
    EXPECT_EQ(ItemCount(cfg), 6);
    // Unregistered while both still exist. The listener is declared after cfg, so its local
    // pointer is released first.
    cfg->GetMsrInfos()->RemoveNotify(listener.Get());
}

// No graph data, or a root key that no item has, gives an empty tree and no error, for callees and
// callers alike.
TEST_F(MsrInfosCfgTest, EmptyGraphDataAndAMissingRoot) {
    auto empty = Cfg(-1, false, {});
    EXPECT_EQ(ItemCount(empty), 0);
    EXPECT_EQ(empty->GetMsrInfos()->GetCount(), 0);
    auto noRoot = Cfg(999, false);
    EXPECT_EQ(ItemCount(noRoot), 0);
    auto noRootCallers = Cfg(999, true);
    EXPECT_EQ(ItemCount(noRootCallers), 0);
}

TEST_F(MsrInfosCfgTest, NegligibleTotalsAndParentsWithoutData) {
    // T's total is 0: its children are 100 % of it. A has no point: B (3) has 0 % of its caller and,
    // with C (4), stays off the worst path.
    std::vector<std::unique_ptr<FakeTreeChartData>> datas;
    datas.push_back(Data({{P(1, 0, 10), P(3, 0.5, 10), P(4, 0.2, 10), P(5, 0.6, 5)}}));
    auto cfg = Cfg(-1, false, std::move(datas));
    // A (2) has no point but is still copied, because it lies on the path from B (3) to the root.
    // Stats would report a missing item.
    const TMsrStatistics t = Stats(cfg, 1), a = Stats(cfg, 2), b = Stats(cfg, 3), c = Stats(cfg, 4), b5 = Stats(cfg, 5);
    EXPECT_DOUBLE_EQ(t.PctOfRoot, 100);
    EXPECT_FALSE(a.HasData());
    EXPECT_DOUBLE_EQ(b.PctOfCaller, 0);
    EXPECT_FALSE(b.Worst);
    // C has a measured caller, so its share is normal: 0.2 * 10 = 2 of 5. It is still not marked,
    // since a worst path cannot continue below an unmarked item.
    EXPECT_DOUBLE_EQ(c.PctOfCaller, 40);
    EXPECT_FALSE(c.Worst);
    EXPECT_DOUBLE_EQ(b5.PctOfCaller, 100);
    EXPECT_DOUBLE_EQ(b5.PctOfRoot, 100);
    EXPECT_TRUE(b5.Worst);
    EXPECT_FALSE(t.Worst);

    // The first argument is the part, the second the whole. A whole as small as 1e-11 counts as
    // zero and gives 100, which avoids a division by almost nothing.
    EXPECT_DOUBLE_EQ(PercentOf(PointStatistics(1, 1, 0, 0, 0), PointStatistics(1e-11, 1, 0, 0, 0)), 100);
    // A part without data gives 0, whereas a part that was measured as zero, as in the next line,
    // gives 100 of a zero whole.
    EXPECT_DOUBLE_EQ(PercentOf(TMsrStatistics{}, PointStatistics(1, 1, 0, 0, 0)), 0);
    EXPECT_DOUBLE_EQ(PercentOf(PointStatistics(0, 0, 0, 0, 0), PointStatistics(0, 0, 0, 0, 0)), 100);
}

TEST_F(MsrInfosCfgTest, GraphDataThatFailsContributesNothing) {
    std::vector<std::unique_ptr<FakeTreeChartData>> datas;
    datas.push_back(Data({{P(1, 2, 10), P(2, 1, 10)}}));
    datas.push_back(Data({{P(3, 0.5, 10), P(4, 0.2, 10)}}));
    // back() is the second object at this point, so this line has to come before the third one is
    // added.
    datas.back()->FailBuild = true;
    datas.push_back(Data({{P(5, 0.6, 5)}, {P(6, 0.1, 5)}}));
    auto cfg = Cfg(-1, false, std::move(datas));
    // The items 1, 2, 5 and 6. Items 3 and 4 were in the object that failed, and the objects
    // before and after it still count.
    EXPECT_EQ(ItemCount(cfg), 4);
    EXPECT_EQ(Of(cfg).Tree().FindById(3), nullptr);
    EXPECT_DOUBLE_EQ(Stats(cfg, 6).Count, 5);
    // The failed attempt is counted among the builds, but the series are read from just the two
    // objects that succeeded.
    EXPECT_EQ(counters_->Builds, 3);
    EXPECT_EQ(counters_->SeriesInfos, 2);
}

TEST_F(MsrInfosCfgTest, PointsWithoutAnItemOrAPathAreSkipped) {
    // 9 lies below 8, which has no row: no path to the root.
    global_.Clear();
    Load({"1, -1, 0, 100", "2, 1, 2, 10", "9, 8, 2, 90"});
    // Makes sure that item 9 is in the process tree, so that the missing path, and not a missing
    // item, is what keeps it out.
    ASSERT_NE(global_.FindById(9), nullptr);
    std::vector<std::unique_ptr<FakeTreeChartData>> datas;
    datas.push_back(Data({{P(9, 1, 1), P(2, 1, 10), P(77, 1, 1), P(-1, 1, 1)}}));
    auto cfg = Cfg(-1, false, std::move(datas));
    // Point 2 brings its parent 1 along. Points 77 and -1 match no item.
    EXPECT_EQ(ItemCount(cfg), 2);
    EXPECT_EQ(Of(cfg).Tree().FindById(9), nullptr);
    EXPECT_EQ(Of(cfg).Tree().FindById(8), nullptr);
    EXPECT_DOUBLE_EQ(Stats(cfg, 2).Count, 10);
    // Without a process tree nothing can be copied.
    GlobalMsrsTree = nullptr;
    // Refresh looks at the process tree again, and the items copied earlier do not survive it.
    cfg->Refresh();
    EXPECT_EQ(ItemCount(cfg), 0);
}

TEST_F(MsrInfosCfgTest, AnIdMetAgainOverwritesTheEarlierStatistics) {
    std::vector<std::unique_ptr<FakeTreeChartData>> datas;
    datas.push_back(Data({{P(1, 2, 10)}, {P(1, 3, 4)}}));
    auto cfg = Cfg(-1, false, std::move(datas));
    // The second series wins: 4 calls with total 3 * 4 = 12, not a sum of 14 calls with total 32.
    EXPECT_DOUBLE_EQ(Stats(cfg, 1).Count, 4);
    EXPECT_DOUBLE_EQ(Stats(cfg, 1).Total, 12);
}

// Three graph data objects in different states show what a configuration changes before it reads
// them: the time range, the filter dimensions and, if something changed, the built data.
TEST_F(MsrInfosCfgTest, PreparingTheGraphData) {
    TTreeProps props;
    props.RootId = -1;
    props.TimePoint = 10;
    props.Interval = 50;
    TSba_Dimension* host = props.Filter.AddNewDimension(0, "Host", "Host", "Host", "");
    host->AddValue("h1");

    // Already in range and filtered alike: nothing is set, nothing is built again.
    auto ready = Data({{P(1, 2, 10)}});
    ready->SetRange(10, 60);
    ready->GetFilter().AddDimension(*host, true);
    // Clears the mark last, so that a build can be caused only by what the configuration itself
    // changes.
    ready->SetModified(false);
    // Another range and another host value: both set, the data marked and built.
    auto other = Data({{P(2, 1, 10)}});
    other->SetRange(0, 60);
    // Holds a dimension of the right name but without the value h1, so comparing names alone would
    // wrongly find it equal.
    other->GetFilter().AddDimension(*host, true)->ClearValues();
    other->SetModified(false);
    // No range, no host dimension.
    auto bare = Data({{P(3, 1, 10)}});
    bare->SetModified(false);
    // Plain pointers for the checks below, because ownership moves away. They stay usable while
    // cfg keeps the graph data.
    FakeTreeChartData* readyData = ready.get();
    FakeTreeChartData* otherData = other.get();
    FakeTreeChartData* bareData = bare.get();
    TTreeChartDatas chartDatas;
    chartDatas.push_back(std::move(ready));
    chartDatas.push_back(std::move(other));
    chartDatas.push_back(std::move(bare));
    auto cfg = CreateJ2EEMsrInfosCfg(props, std::move(chartDatas));

    // The objects "other" and "bare", whose range was wrong or absent. Both are built for that
    // reason, and "ready" is used as it is.
    EXPECT_EQ(counters_->TimeRangeSets, 2);
    EXPECT_EQ(counters_->Builds, 2);
    double from = 0, to = 0;
    for (FakeTreeChartData* data : {readyData, otherData, bareData}) {
        EXPECT_TRUE(data->GetTimeFilterRange(from, to));
        EXPECT_DOUBLE_EQ(from, 10);
        EXPECT_DOUBLE_EQ(to, 60);
        TSba_Dimension* held = data->GetFilter().FindDimension("Host");
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->IsEqual(*host));
        EXPECT_FALSE(data->Modified());
    }
    // One item from each object, so the points of "ready" are read although it was not built
    // again.
    EXPECT_EQ(ItemCount(cfg), 3);
}

TEST_F(MsrInfosCfgTest, ColumnLists) {
    auto transactions = Cfg(-1, false);
    auto callers = Cfg(20, true);
    struct Column {
        int32_t id;
        const char* calls;
        const char* stack;
    };
    // The list is in display order, which is not the order of the ids: 9 comes before 8 and there
    // is no column 1. The captions change with the direction of the tree, the ids do not.
    const Column all[] = {{0, "Measurement", "Measurement"},
                          {2, "Avg Response Time", "Avg Time Spent in Root"},
                          {3, "No. of Calls", "No. of Calls to Root"},
                          {4, "Min Response Time", "Min Time Spent in Root"},
                          {5, "Max Response Time", "Max Time Spent in Root"},
                          {6, "STD Response Time", "STD Time Spent in Root"},
                          {7, "% of Caller", "% of Called"},
                          {9, "Total Time", "Total Time Spent in Root"},
                          {8, "% of Transaction", "% of Root Method"}};
    TComPtr<IMsrProps> plain = transactions->GetAllColumns();
    TComPtr<IMsrProps> stack = callers->GetAllColumns();
    ASSERT_EQ(plain->GetCount(), 9);
    ASSERT_EQ(stack->GetCount(), 9);
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(plain->GetItem(i), all[i].id) << i;
        EXPECT_EQ(plain->GetName(i), all[i].calls) << i;
        EXPECT_EQ(stack->GetItem(i), all[i].id) << i;
        EXPECT_EQ(stack->GetName(i), all[i].stack) << i;
    }
    TComPtr<IMsrProps> defaults = transactions->GetDefaultColumns();
    // The defaults have an order of their own, with the share of the transaction right after the
    // name.
    const int32_t expected[] = {0, 8, 3, 2};
    ASSERT_EQ(defaults->GetCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(defaults->GetItem(i), expected[i]);
    EXPECT_EQ(defaults->GetName(1), "% of Transaction");

    TTreeProps props;
    props.RootId = 5;
    // Captions depend on the tree properties alone, so no graph data is needed.
    auto sarm = CreateSARMMsrInfosCfg(props, {});
    // The argument is a position, not a column id; position 8 happens to hold column 8.
    EXPECT_EQ(sarm->GetAllColumns()->GetName(8), "% of Root Sub-Area");
    props.RootId = -1;
    sarm->SetTreeProps(&props);
    // The caption follows the new properties at once, without a Refresh.
    EXPECT_EQ(sarm->GetAllColumns()->GetName(8), "% of Transaction");
}

TEST_F(MsrInfosCfgTest, CloneSharesNothingAndReleaseDropsEveryTableOnce) {
    {
        // The inner block ends the life of both configurations before the final counts are
        // checked.
        std::vector<std::unique_ptr<FakeTreeChartData>> datas;
        datas.push_back(Data({AllPoints()}));
        datas.push_back(Data({{P(1, 2, 10)}}));
        auto cfg = Cfg(20, false, std::move(datas));
        TComPtr<IMsrInfosCfg> clone = cfg->Clone();
        // Two graph data objects in the source and two in the clone.
        EXPECT_EQ(counters_->Live, 4);
        EXPECT_NE(clone->GetTreeProps(), cfg->GetTreeProps());
        EXPECT_EQ(clone->GetTreeProps()->RootId, 20);
        EXPECT_NE(&Of(clone).Tree(), &Of(cfg).Tree());
        EXPECT_NE(clone->GetMsrInfos().Get(), cfg->GetMsrInfos().Get());
        EXPECT_EQ(ItemCount(clone), 2);
        EXPECT_NE(Of(clone).Tree().GetFirstItem()->Data.Get(), Of(cfg).Tree().GetFirstItem()->Data.Get());
        EXPECT_NE(Of(clone).ChartDatas[0].get(), Of(cfg).ChartDatas[0].get());
        clone->GetTreeProps()->RootBased = true;
        clone->Refresh();
        // The source still has its two callee items after the clone has switched to four caller
        // items.
        EXPECT_EQ(ItemCount(cfg), 2);
        EXPECT_EQ(ItemCount(clone), 4);
        // Releases the source while the clone is in use; its own two tables are dropped and the
        // clone's two remain.
        cfg = nullptr;
        EXPECT_EQ(counters_->Drops, 2);
        EXPECT_EQ(counters_->Live, 2);
        // The clone's tree outlives its source.
        EXPECT_EQ(clone->GetMsrInfos()->GetItem(0)->GetChildCount(), 2);
    }
    // Four objects and four drops, so none was dropped twice or forgotten.
    EXPECT_EQ(counters_->Drops, 4);
    EXPECT_EQ(counters_->Live, 0);
}

TEST_F(MsrInfosCfgTest, SARMConfigurationsUseAreasAndTheirData) {
    global_.Clear();
    // Rows of kind 5, the area kind, replace the methods. The root key 20 below belongs to item 2.
    Load({"1, -1, 0, 100", "2, 1, 5, 20", "3, 2, 5, 30"});
    // Swaps the data of every item for SARM data, because the family of the data decides which
    // configuration can read it.
    for (TMsrTreeItem* item = global_.GetFirstItem(); item; item = item->GetNext())
        item->Data = TComPtr<IMsrData>(static_cast<IMsrData*>(NewComObject<TSARMMsrData>(3).Get()));
    TTreeProps props;
    props.RootId = 20;
    TTreeChartDatas chartDatas;
    chartDatas.push_back(Data({{P(1, 2, 10), P(2, 1, 10), P(3, 0.5, 10)}}));
    auto sarm = CreateSARMMsrInfosCfg(props, std::move(chartDatas));
    const TMsrTreeItem* top = Of(sarm).Tree().GetFirstItem();
    ASSERT_NE(top, nullptr);
    TMsrStatistics stats;
    // The same item read as the other family: the call returns false, it does not convert.
    EXPECT_FALSE(GetItemStatistics(*top, TMsrDataFamily::J2EE, stats));
    ASSERT_TRUE(GetItemStatistics(*top, TMsrDataFamily::SARM, stats));
    EXPECT_DOUBLE_EQ(stats.Count, 10);
    ASSERT_EQ(top->Children.Count(), 1);
    ASSERT_TRUE(GetItemStatistics(*top->Children[0], TMsrDataFamily::SARM, stats));
    // Item 3 has 0.5 * 10 = 5 of the 1 * 10 = 10 of item 2.
    EXPECT_DOUBLE_EQ(stats.PctOfCaller, 50);
    EXPECT_TRUE(stats.Worst);
    // A J2EE configuration finds no J2EE data on SARM items: no numbers, no method tree.
    TTreeChartDatas more;
    more.push_back(Data({{P(2, 1, 10)}}));
    auto j2ee = CreateJ2EEMsrInfosCfg(props, std::move(more));
    EXPECT_EQ(ItemCount(j2ee), 0);
}

}  // namespace
}  // namespace sba
