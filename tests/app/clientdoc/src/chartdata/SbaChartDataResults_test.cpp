// The results behind a graph: names of result files in series names, the results' time ranges and
// the session's range when the graph has no time filter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestChartData.h"
#include "IniFiles.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSeriesInfo.h"

namespace sba {
namespace {

// One result that runs from 1000 to 1100 in a session ranging from 10 to 90. The numbers differ so
// that a test can tell which range an answer came from. The manager is declared first because the
// result is given its address, and members are destroyed in reverse order.
class ChartDataResults : public ::testing::Test {
protected:
    ChartDataResults() : mgr_(true) {
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", "C:\\runs\\run1.lrr");
        ini.WriteInteger("Result0", "ScenarioStartTime", 1000);
        ini.WriteInteger("Result0", "ScenarioEndTime", 1100);
        result_ = std::make_unique<TSba_Result>(ini, "Result0", &mgr_);
        mgr_.SessionStartTime = 10;
        mgr_.SessionEndTime = 90;
        data_.Result = result_.get();
    }

    static std::unique_ptr<TSba_Series> Named(const std::string& name) {
        auto s = std::make_unique<TSba_Series>();
        s->Name = name;
        return s;
    }

    TSba_ResultMgr mgr_;
    std::unique_ptr<TSba_Result> result_;
    test::TTestChartData data_;
};

// A result is found by its bare file name, in the same letter case; the full path finds nothing.
TEST_F(ChartDataResults, ResultNamesInSeriesNames) {
    EXPECT_EQ(data_.FindResultByName("run1.lrr"), result_.get());
    EXPECT_EQ(data_.FindResultByName("RUN1.lrr"), nullptr);
    EXPECT_EQ(data_.FindResultByName("C:\\runs\\run1.lrr"), nullptr);

    TSba_SeriesInfo info;
    info.AddDimensionName("Transaction");
    // The position of "Result Name" among the dimensions tells which part of the series name to
    // look up. Here it is the second, so "login:run1.lrr:x" gives "run1.lrr".
    info.AddDimensionName("Result Name");
    info.AddSeries(Named("login:run1.lrr:x").release());
    EXPECT_EQ(data_.GetSeriesResult(info, *info.GetSeries(0)), result_.get());
    EXPECT_TRUE(data_.HasDistinctResultNames(info));
    info.AddSeries(Named("logout:run1.lrr").release());
    EXPECT_EQ(data_.GetSeriesResult(info, *info.GetSeries(1)), result_.get());
    EXPECT_FALSE(data_.HasDistinctResultNames(info));  // two series of one result

    // A name that matches no result counts as one more distinct value, but just once.
    TSba_SeriesInfo mixed;
    mixed.AddDimensionName("Result Name");
    mixed.AddSeries(Named("run1.lrr").release());
    mixed.AddSeries(Named("other.lrr").release());
    EXPECT_TRUE(data_.HasDistinctResultNames(mixed));
    mixed.AddSeries(Named("third.lrr").release());
    EXPECT_FALSE(data_.HasDistinctResultNames(mixed));  // two series without a result

    // Without that dimension no part is taken for a result, even when the whole name equals a
    // result's.
    TSba_SeriesInfo noDimension;
    noDimension.AddSeries(Named("run1.lrr").release());
    EXPECT_EQ(data_.GetSeriesResult(noDimension, *noDimension.GetSeries(0)), nullptr);
}

// The return value tells whether a time filter was found; the range is filled in either way. The
// results' range is relative to their start, so 1000 to 1100 becomes 0 to 100.
TEST_F(ChartDataResults, TimeRanges) {
    double from = 0, to = 0;
    EXPECT_FALSE(data_.GetTimeFilterRange(from, to));  // the session's range
    EXPECT_EQ(from, 10);
    EXPECT_EQ(to, 90);
    int32_t start = -1, end = -1;
    data_.GetResultsTimeRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 100);

    data_.Filter.AddNewDimension(4, "End Time", "End Time", "", "")->AddRange(-5, 500);
    data_.ClipToResultsRange(from, to);
    EXPECT_EQ(from, 0);  // the results' start, aligned to the 5 s steps from -5
    EXPECT_EQ(to, 100);
    // The old filter has to go first, or two "End Time" dimensions would stand side by side. The
    // new range lies inside the results' 0 to 100 and so comes back unchanged.
    data_.Filter.Clear();
    data_.Filter.AddNewDimension(4, "End Time", "End Time", "", "")->AddRange(3, 50);
    data_.ClipToResultsRange(from, to);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 50);
}

}  // namespace
}  // namespace sba
