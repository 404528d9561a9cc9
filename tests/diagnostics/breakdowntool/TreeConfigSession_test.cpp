// The tree configuration of a selection over a real session of either kind, with the shipped chart
// groups, measurement groups and tree definitions: one chart data per measurement group of the
// build, made from the group's tree definition, whose points carry the tree item ids with the
// weighted average, count, minimum, maximum and sum of squares of the rows in the interval.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BreakdownMgr.h"
#include "BreakdownMgrTool.h"
#include "BreakdownToolFixture.h"
#include "ChartSessionTest.h"
#include "MsrInfosCfg.h"
#include "SbaChart.h"
#include "SbaChartForm.h"
#include "SbaChartViewFactory.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaMsrsGroups.h"
#include "SbaSeriesInfo.h"
#include "SbaShippedMsrsGroups.h"
#include "SysUtils.h"
#include "TreeChartData.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

TSba_DimensionMetaDataInfo* sessionMetadata = nullptr;

class TreeConfigSession : public test::TChartSessionTest {
protected:
    void SetUp() override {
        TChartSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* name : {"J2EETBDTrx_Tree", "J2EETBD_Tree_Gross", "J2EETBD_URL_Tree"})
            fs::copy_file(test::BinaryDir() + "/data/" + name + ".def", dir_.file("data/") + name + ".def");
        // A J2EE transaction graph: its series are named by the transaction.
        dir_.write("data/Trx.def",
                   "[BasicInfo]\nChartGroup=J2EETransactions\nTemplateName=Trx\nTitle=Trx\n[Graph Definitions]\n"
                   "MainFactTableName=Event_meter\nDefaultDisplayType=Line\nNumSelectStrings=1\nNumBasicFilters=1\n"
                   "BasicGroupBy=Transaction Name - J2EE\nHasGranularity=1\nTimeBasedXAxis=1\n"
                   "[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nTitle=RT\n"
                   "[BasicFilter0]\nDimensionType=Discrete\nDimension=Event Type\nDimensionTableName=Event_map\n"
                   "Values=J2EE Transaction\n[Granularity]\nDimension=Scenario Elapsed Time\n");
        // J2EE transaction "login" at tree item 7: rows of 2 calls each at 10 and 20 s, and one at
        // 150 s outside the interval; one more transaction so that the names are no single value.
        TAdoConnection& c = mgr_.GetDatabase()->Connection();
        c.Execute("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES "
                  "(5, 'J2EE Transaction', 'login', -1)");
        c.Execute("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES "
                  "(6, 'J2EE Transaction', 'logout', -1)");
        struct Row {
            int Id, Event, Path;
            double Time, Value, Max, Min, SumSq, Count;
        };
        for (const Row& r : {Row{200, 5, 7, 10, 1.0, 1.5, 0.5, 2.5, 2}, Row{201, 5, 7, 20, 4.0, 5.0, 3.0, 34.0, 2},
                             Row{202, 5, 7, 150, 9.0, 9.0, 9.0, 81.0, 1}, Row{203, 6, 8, 30, 2.0, 2.0, 2.0, 4.0, 1}})
            c.Execute("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID], [End Time], [Value], "
                      "[Tree Path ID], [Result ID], [Amaximum], [Aminimum], [AsumSq], [Acount]) VALUES (" +
                      IntToStr(r.Id) + ", " + IntToStr(r.Event) + ", " + FloatToStr(r.Time) + ", " +
                      FloatToStr(r.Value) + ", " + IntToStr(r.Path) + ", 0, " + FloatToStr(r.Max) + ", " +
                      FloatToStr(r.Min) + ", " + FloatToStr(r.SumSq) + ", " + FloatToStr(r.Count) + ")");
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", dir_.file("run/run1.lrr"));
        ASSERT_NE(mgr_.LoadResult(ini, "Result0"), nullptr);
        ASSERT_NE(mgr_.GetGlobalMetaDataInfo(), nullptr);
        sessionMetadata = mgr_.GetGlobalMetaDataInfo();
        previous_ = GetSessionMetadataAccessor();
        SetSessionMetadataAccessor([] { return sessionMetadata; });
        CreateShippedMsrsGroups(groups_);
        breakdowns_ = std::make_unique<TBreakdownMgr>();
        tool_ = std::make_unique<TBreakdownMgrTool>(*breakdowns_);
    }
    void TearDown() override {
        window_.reset();
        tool_.reset();
        breakdowns_.reset();
        factory_.ClearCache();
        if (sessionMetadata) SetSessionMetadataAccessor(previous_);
        sessionMetadata = nullptr;
        TChartSessionTest::TearDown();
    }

    TSba_ChartForm& Open(const std::string& name) {
        window_ = factory_.CreateViewFromFile(dir_.file("data/" + name + ".def"), {mgr_.GetFirstResult()});
        EXPECT_NE(window_, nullptr);
        return dynamic_cast<TSba_ChartForm&>(*window_);
    }

    TComponent groups_{nullptr};
    TSba_ChartViewFactory factory_;
    TComponentPtr<TSba_ChartView> window_;
    std::unique_ptr<TBreakdownMgr> breakdowns_;
    std::unique_ptr<TBreakdownMgrTool> tool_;
    TSessionMetadataAccessor previous_ = nullptr;
};

TEST_P(TreeConfigSession, OneChartDataPerMeasurementGroupFromItsTreeDefinition) {
    TSba_ChartForm& form = Open("Trx");
    TSba_SeriesInfo* info = form.GetChart()->GetChartData()->GetSeriesInfo(0);
    ASSERT_NE(info, nullptr);
    ASSERT_GT(info->SeriesCount(), 0);
    TSba_Series* series = nullptr;
    for (int32_t i = 0; i < info->SeriesCount(); ++i)
        if (info->GetSeries(i)->Name == "login") series = info->GetSeries(i);
    ASSERT_NE(series, nullptr);
    const auto* build = dynamic_cast<const TSba_MsrsTreeBuild*>(groups_.FindComponent("TreeJ2EETBDTrx"));
    ASSERT_NE(build, nullptr);
    TTreeProps props;
    props.TimePoint = 0;
    props.Interval = 100;
    TComPtr<IMsrInfosCfg> cfg;
    tool_->CreateMsrsTreeCfg(form, 0, info, series, -1, *build, props, cfg);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(props.Text, "login");
    auto* made = dynamic_cast<TMsrInfosCfg*>(cfg.Get());
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->ChartDatas.size(), 3u);  // J2EETBD_Trx, J2EETBD_Gross, J2EETBD_URL

    // The transactions' definition, built by the configuration: item 7 alone, its two rows in
    // the interval (logout is filtered out).
    ITreeChartData& transactions = *made->ChartDatas[0];
    ASSERT_EQ(transactions.GetSeriesCount(), 1);
    ASSERT_EQ(transactions.GetPointCount(0), 1);
    const TTreeChartPoint point = transactions.GetPoint(0, 0);
    EXPECT_EQ(point.Id, 7);
    EXPECT_DOUBLE_EQ(point.Value, (1.0 * 2 + 4.0 * 2) / 4);
    EXPECT_DOUBLE_EQ(point.Count, 4);
    EXPECT_DOUBLE_EQ(point.Min, 0.5);
    EXPECT_DOUBLE_EQ(point.Max, 5.0);
    EXPECT_DOUBLE_EQ(point.SumSquares, 36.5);
    // The method and URL definitions find no rows of this session.
    for (size_t i = 1; i < made->ChartDatas.size(); ++i) {
        ITreeChartData& other = *made->ChartDatas[i];
        for (int32_t s = 0; s < other.GetSeriesCount(); ++s) EXPECT_EQ(other.GetPointCount(s), 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TreeConfigSession, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Server" : "File"; });

}  // namespace
}  // namespace sba
