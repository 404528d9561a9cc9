// A chart data read through the tree configurations' adapter: the points of its series info with
// their ids and aggregates, the time range and modified flag, copies through the chart-data class
// registry, and a configuration built over it that drops its result table when released.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChartDataForTree.h"
#include "J2EEMsrData.h"
#include "MsrInfosCfg.h"
#include "MsrsTree.h"
#include "SbaChartData.h"
#include "SbaChartDataClasses.h"
#include "SbaFilter.h"
#include "SbaGraphMetaDataInfo.h"
#include "TestChartData.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"

namespace sba {
namespace {

// Feeds rows of known points through a chart data class into TChartDataForTree and reads them
// back, first directly, then through a copy, and last through a tree configuration and its clone.
// Copying finds its function by class name, so the fixture registers the test class before each
// test and removes it afterwards. Build and drop counters are shared between a chart and its
// copies, which lets a test count work done on copies it never sees.
constexpr const char* TestClassName = "TTreeTestChartData";

// One point of a test series: id, average, count, minimum, maximum, sum of squares.
struct TPointRow {
    // The rows are brace-initialised by position, so the order of these fields must match the
    // literals in Chart().
    int32_t Id;
    double Avg, Count, Min, Max, SumSquares;
};

// The test chart data with a series info made from the test's rows; builds and drops of result
// tables are counted across copies.
class TTreeTestChartData : public test::TTestChartData {
public:
    // Must be the name used for registration, or CreateCopy finds no copy function.
    std::string ClassName() const override { return TestClassName; }
    void GetDefaultDisplayOptions(TDisplayOptions& options) const override { options = TDisplayOptions{}; }
    // Calls the TSba_ChartData version by name, passing over the one in the test base class.
    TSba_GraphMetaDataInfo* GetMetaData() override { return TSba_ChartData::GetMetaData(); }
    int32_t Build() override {
        ++*BuildCount;
        // Clearing the flag is what makes NeedsBuild turn false; no result table is made.
        Modified = false;
        return 0;
    }
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions&) override {
        auto info = std::make_unique<TSba_SeriesInfo>();
        for (const auto& rows : Series) {
            auto series = std::make_unique<TSba_Series>();
            series->SetHasYMin(true);
            series->SetHasYMax(true);
            series->SetHasYCont(true);
            series->SetHasYSqr(true);
            // Creates the id list, which must exist before the first push_back below.
            series->PointIds.emplace();
            for (const TPointRow& r : rows) {
                // The x value is the count before the insertion, so points get 0, 1, 2 and so on.
                // The calls that follow fill in the last point, so AddValue has to come first.
                series->AddValue(series->Count(), r.Avg);
                series->SetLastMin(r.Min);
                series->SetLastMax(r.Max);
                series->AddLastCount(r.Count);
                series->AddLastSumSq(r.SumSquares);
                series->PointIds->push_back(r.Id);
            }
            // Ownership passes to the series info here, and from there to the chart data below.
            info->AddSeries(series.release());
        }
        SetSeriesInfo(info.release());
        return GetSeriesInfo(0);
    }
    void DropResultTable() override { ++*Drops; }
    // Only records the call and leaves Modified alone, so a rebuild request after a range change
    // has to come from the adapter.
    void SetTimeFilterRange(bool, double from, double to) override {
        RangeFrom = from;
        RangeTo = to;
        ++RangeSets;
    }

    std::vector<std::vector<TPointRow>> Series;
    std::shared_ptr<int> BuildCount = std::make_shared<int>(0);
    std::shared_ptr<int> Drops = std::make_shared<int>(0);
    double RangeFrom = 0, RangeTo = 0;
    int RangeSets = 0;
};

// Copies rows and filter and shares the counters. The time range and modified flag are not carried
// over. A source of another class makes the reference cast throw.
std::unique_ptr<TSba_ChartData> CopyOf(const TSba_ChartData& source) {
    const auto& from = dynamic_cast<const TTreeTestChartData&>(source);
    auto copy = std::make_unique<TTreeTestChartData>();
    copy->Series = from.Series;
    copy->Filter.Assign(from.Filter);
    copy->BuildCount = from.BuildCount;
    copy->Drops = from.Drops;
    return copy;
}

class ChartDataForTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterChartDataClass({TestClassName, [] { return std::make_unique<TTreeTestChartData>(); }, CopyOf, {}, {}});
    }
    // The configuration test points GlobalMsrsTree at a local tree, so the pointer is reset here
    // for the next test.
    void TearDown() override {
        UnregisterChartDataClass(TestClassName);
        GlobalMsrsTree = nullptr;
    }
    std::unique_ptr<TTreeTestChartData> Chart() {
        auto chart = std::make_unique<TTreeTestChartData>();
        // Two series: ids 1 and 2 in the first, id 3 in the second. Average times count gives
        // totals of 20, 2 and 1, which the percentages in the last test rest on.
        chart->Series = {{{1, 2, 10, 1, 3, 50}, {2, 0.5, 4, 0.25, 1, 1.25}}, {{3, 1, 1, 1, 1, 1}}};
        return chart;
    }
};

TEST_F(ChartDataForTreeTest, PointsOfTheSeriesInfo) {
    auto chart = Chart();
    // The adapter takes ownership, so this pointer is good only while data lives.
    TTreeTestChartData* raw = chart.get();
    TChartDataForTree data(std::move(chart));
    EXPECT_TRUE(data.NeedsBuild());
    EXPECT_EQ(data.GetSeriesCount(), 0);  // no series info before it is made
    data.Build();
    EXPECT_FALSE(data.NeedsBuild());
    data.UpdateSeriesInfo();
    ASSERT_EQ(data.GetSeriesCount(), 2);
    ASSERT_EQ(data.GetPointCount(0), 2);
    EXPECT_EQ(data.GetPointCount(1), 1);
    const TTreeChartPoint p = data.GetPoint(0, 1);
    EXPECT_EQ(p.Id, 2);
    EXPECT_DOUBLE_EQ(p.Value, 0.5);
    EXPECT_DOUBLE_EQ(p.Count, 4);
    EXPECT_DOUBLE_EQ(p.Min, 0.25);
    EXPECT_DOUBLE_EQ(p.Max, 1);
    EXPECT_DOUBLE_EQ(p.SumSquares, 1.25);
    EXPECT_EQ(data.GetPoint(1, 0).Id, 3);
    // A bad point or series index yields a point with id -2 instead of throwing, and a bad series
    // has zero points.
    EXPECT_EQ(data.GetPoint(0, 5).Id, -2);
    EXPECT_EQ(data.GetPoint(7, 0).Id, -2);
    EXPECT_EQ(data.GetPointCount(7), 0);

    data.SetTimeRange(10, 60);
    EXPECT_EQ(raw->RangeSets, 1);
    EXPECT_DOUBLE_EQ(raw->RangeTo, 60);
    EXPECT_TRUE(data.NeedsBuild());
    // The filter is the chart's own object and not a copy, so changes made through the adapter
    // reach the chart.
    EXPECT_EQ(&data.GetFilter(), &raw->Filter);
}

TEST_F(ChartDataForTreeTest, CopiesGoThroughTheClassRegistry) {
    TChartDataForTree data(Chart());
    std::unique_ptr<ITreeChartData> copy = data.CreateCopy();
    auto* adapted = dynamic_cast<TChartDataForTree*>(copy.get());
    ASSERT_NE(adapted, nullptr);
    EXPECT_NE(&adapted->ChartData(), &data.ChartData());
    // The copy has to make its own series info before it has any series to show.
    adapted->UpdateSeriesInfo();
    EXPECT_EQ(adapted->GetSeriesCount(), 2);
    UnregisterChartDataClass(TestClassName);
    // With the class unregistered there is no way to copy, and that raises rather than returning
    // null.
    EXPECT_THROW(data.CreateCopy(), Exception);
    EXPECT_THROW(TChartDataForTree(nullptr), Exception);
}

TEST_F(ChartDataForTreeTest, AConfigurationOverChartData) {
    TMsrsTree global;
    // Builds transaction 1 with children 2 and 3, the same ids as the chart points, so that the
    // points find their items.
    TMsrTreeItem* t = global.Root->AddChild();
    t->SetId(1);
    TMsrTreeItem* a = t->AddChild();
    a->SetId(2);
    TMsrTreeItem* b = t->AddChild();
    b->SetId(3);
    for (TMsrTreeItem* item : {t, a, b}) item->Data = CreateJ2EEMethodData();
    GlobalMsrsTree = &global;

    auto chart = Chart();
    // Both counters are taken before the chart is moved into the configuration, and they outlive
    // all its copies.
    std::shared_ptr<int> drops = chart->Drops;
    std::shared_ptr<int> builds = chart->BuildCount;
    TTreeProps props;
    props.RootId = -1;
    TTreeChartDatas datas;
    datas.push_back(std::make_unique<TChartDataForTree>(std::move(chart)));
    {
        TComPtr<IMsrInfosCfg> cfg = CreateJ2EEMsrInfosCfg(props, std::move(datas));
        TComPtr<IMsrInfosCfg> clone = cfg->Clone();
        // The statistics are read from the clone's tree, so this also shows that a clone has its
        // values filled in. The pointer is valid only inside this block.
        auto* tree = &dynamic_cast<TMsrInfosCfg*>(clone.Get())->Tree();
        TMsrStatistics stats;
        ASSERT_TRUE(GetItemStatistics(*tree->FindById(2), TMsrDataFamily::J2EE, stats));
        // Item 2 totals 0.5 * 4 = 2 against 2 * 10 = 20 for its caller, item 1, which is 10
        // percent. Item 3 totals 1, hence 5 percent below.
        EXPECT_DOUBLE_EQ(stats.PctOfCaller, 10);
        EXPECT_DOUBLE_EQ(stats.Min, 0.25);
        ASSERT_TRUE(GetItemStatistics(*tree->FindById(3), TMsrDataFamily::J2EE, stats));
        EXPECT_DOUBLE_EQ(stats.PctOfCaller, 5);
        // The configuration and its clone account for two builds between them.
        EXPECT_EQ(*builds, 2);
    }
    // Checked after the block because the tables are dropped when the configuration and its clone
    // are released, one drop for each.
    EXPECT_EQ(*drops, 2);
}

}  // namespace
}  // namespace sba
