// A single graph's time window, value range, command tests, measurement names and text lines,
// without a database.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppSightBridge.h"
#include "IniFiles.h"
#include "SbaContinuousDimension.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaDriverTypes.h"
#include "SbaRawData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSingleChartData.h"

namespace sba {
namespace {

// Builds without a query: the test says whether data came back.
class TRangeChartData : public TSba_SingleChartData {
public:
    // Stands in for the real build so that no query runs. It counts the call and sets NotReady
    // from GivesData before it returns 0 with data or 1 without. RebuildWithRange is seen to
    // return true in the first case and false in the second.
    int32_t Build() override {
        ++Builds;
        NotReady = !GivesData;
        return GivesData ? 0 : 1;
    }
    int Builds = 0;
    bool GivesData = true;
};

// Each test gets a fresh chart whose metadata holds one number-valued and one time dimension.
// Tests fill the group-bys, value columns or series info through the helpers and then call the
// chart directly.
class SingleChartRanges : public ::testing::Test {
protected:
    SingleChartRanges() {
        // Comes first because everything below goes through Data(), which dereferences chart_.Data
        // without a check.
        chart_.SetResult(nullptr);
        TSba_ContinuousDimension time("Elapsed Time", "Event_meter", nullptr);
        time.AddRange(0, 600);
        TSba_ContinuousDimension number("Response Time", "Event_meter", nullptr);
        number.IsContinuous = false;  // "ContinuousNumber"
        number.AddRange(0.5, 9.5);
        // The number dimension goes in ahead of the time dimension, so code that simply took the
        // first continuous dimension would pick the wrong one.
        Data().Metadata.AddDimensionCopy(number);
        Data().Metadata.AddDimensionCopy(time);
    }
    TSba_Data& Data() { return *chart_.Data; }
    TSba_FilterData& Filter() { return Data().Filter.Additional; }
    void GroupBy(std::initializer_list<const char*> basic, std::initializer_list<const char*> additional) {
        for (const char* b : basic) Data().GroupBy.Basic.Add(b);
        for (const char* a : additional) Data().GroupBy.Additional.Add(a);
    }
    // Each of the n rounds adds a Y value and a minimum. ValueColumnCount counts only the Y
    // values, so ValueColumns(1) gives 1, and calling it again gives 2 although the selection then
    // holds four entries.
    void ValueColumns(int n) {
        for (int i = 0; i < n; ++i) {
            Data().SelectString.Data.AddSelect("[Value]", 0, "", rsYValue, "V" + std::to_string(i), 0);
            Data().SelectString.Data.AddSelect("[Value]", 0, "", rsMinValue, "Min", 1);
        }
    }
    // CommaText puts quotes round an entry that contains a space, which is why some expected
    // strings below carry them.
    std::string Pairs(const std::string& name, bool append, bool strip) {
        TStringList pairs;
        chart_.SplitMeasurementName(name, pairs, append, strip);
        return pairs.CommaText();
    }
    // The chart receives the raw pointer; the fixture keeps no copy and never deletes it.
    void SeriesInfo(TDisplayType type) {
        auto* info = new TSba_SeriesInfo;
        info->DisplayOptions.DisplayType = type;
        chart_.SetSeriesInfo(info);
    }
    // Reads only the range at index 0, so the dimension must already hold at least one value.
    static TContinuousDimensionValue Range(const TSba_Dimension& d) {
        TContinuousDimensionValue r;
        d.GetValueRange(0, r);
        return r;
    }

    TRangeChartData chart_;
};

TEST_F(SingleChartRanges, SplittingMeasurementNames) {
    GroupBy({"T"}, {"H"});
    // With append set, the later group-by comes first in the list; without it the pairs follow the
    // group-by order, basic before additional.
    EXPECT_EQ(Pairs("a:b", true, false), "H=b,T=a");
    EXPECT_EQ(Pairs("a:b", false, false), "T=a,H=b");
    // Only the last ":" separates a later entry.
    EXPECT_EQ(Pairs("login:step 2:host1", false, false), "\"T=login:step 2\",H=host1");
    // A later entry without a ":" left takes the whole text; the earlier ones are empty.
    EXPECT_EQ(Pairs("alone", false, false), "T=,H=alone");
    EXPECT_EQ(Pairs("", false, false), "T=,H=");
    // The old text shows that the output is overwritten in both cases: with the part found, and
    // with an empty string when the name is not a group-by.
    std::string value = "old";
    chart_.GetDimensionValue("a:b", "T", value, false);
    EXPECT_EQ(value, "a");
    chart_.GetDimensionValue("a:b", "Missing", value, false);
    EXPECT_EQ(value, "");
}

TEST_F(SingleChartRanges, TheValueSuffixGoesOnlyWithTwoValueColumns) {
    GroupBy({"T"}, {"H"});
    ValueColumns(1);
    EXPECT_EQ(chart_.ValueColumnCount(), 1);
    // Stripping is asked for, but with a single value column the ".[Hits]" is taken as part of the
    // host's own text and stays.
    EXPECT_EQ(Pairs("a:b.[Hits]", false, true), "T=a,H=b.[Hits]");
    // Adds to the column from the first call, so the chart now has two value columns and the
    // suffix can be told apart from the name.
    ValueColumns(1);
    EXPECT_EQ(chart_.ValueColumnCount(), 2);
    EXPECT_EQ(Pairs("a:b.[Hits]", false, true), "T=a,H=b");
    EXPECT_EQ(Pairs("a:b.[Hits]", false, false), "T=a,H=b.[Hits]");
    EXPECT_EQ(Pairs("a:b.[Hits] x", false, true), "T=a,\"H=b.[Hits] x\"");  // not at the end
    std::string value;
    chart_.GetDimensionValue("a:b.[Hits]", "H", value, true);
    EXPECT_EQ(value, "b");
}

TEST_F(SingleChartRanges, SettingATimeRangeAddsTheTimeDimensionFromTheMetadata) {
    // Clears the flag first, so that finding it set later proves the call under test set it.
    chart_.SetModified(false);
    chart_.SetTimeFilterRange(false, 60, 120);
    ASSERT_EQ(Filter().GetDimensionCount(), 1);
    // This pointer is used again after the second SetTimeFilterRange, so that call has to change
    // the existing dimension in place. It must not be used once ClearTimeFilterRange has emptied
    // the filter.
    auto* time = dynamic_cast<TSba_ContinuousDimension*>(Filter().GetDimension(0));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->Dimension, "Elapsed Time");  // not the number-valued dimension
    EXPECT_EQ(time->NumValues, 1);
    EXPECT_EQ(Range(*time).Min, 60);
    EXPECT_EQ(Range(*time).Max, 120);
    EXPECT_FALSE(time->ExclusiveMax);
    EXPECT_TRUE(chart_.Modified);

    // The first argument ends up as ExclusiveMax. The new range replaces the old one: there is
    // still one dimension with one value, now starting at 10 instead of 60.
    chart_.SetTimeFilterRange(true, 10, 20);
    ASSERT_EQ(Filter().GetDimensionCount(), 1);
    EXPECT_EQ(time->NumValues, 1);
    EXPECT_EQ(Range(*time).Min, 10);
    EXPECT_TRUE(time->ExclusiveMax);

    chart_.SetModified(false);
    chart_.ClearTimeFilterRange();
    EXPECT_EQ(Filter().GetDimensionCount(), 0);
    EXPECT_TRUE(chart_.Modified);
    chart_.ClearTimeFilterRange();  // none left: only the modified flag

    // Metadata without a time dimension: only the modified flag.
    TRangeChartData bare;
    bare.SetResult(nullptr);
    bare.SetModified(false);
    bare.SetTimeFilterRange(false, 1, 2);
    EXPECT_EQ(bare.Data->Filter.Additional.GetDimensionCount(), 0);
    EXPECT_TRUE(bare.Modified);
}

TEST_F(SingleChartRanges, RebuildWithRangeKeepsWhatMinusOneLeaves) {
    chart_.SetGranularityValue("Elapsed Time", 2, 5);
    chart_.SetTimeFilterRange(false, 60, 120);
    // The arguments after the flag are granularity, start and end. With -1 as the start the end of
    // 300 is not applied either, and with -1 as the granularity the 5 set above remains.
    EXPECT_TRUE(chart_.RebuildWithRange(false, -1, -1, 300));
    EXPECT_EQ(Range(*Filter().GetDimension(0)).Min, 60);  // the time filter stays
    EXPECT_EQ(chart_.GetGranularityValue(), 5);           // and the granularity
    EXPECT_FALSE(Data().FirstRun);
    EXPECT_TRUE(chart_.StatisticsDisabled);
    EXPECT_EQ(chart_.Builds, 1);

    chart_.GivesData = false;
    // The new range and granularity are stored before the build reports that there is no data, and
    // they are not rolled back when it fails.
    EXPECT_FALSE(chart_.RebuildWithRange(true, 10, 200, 300));
    EXPECT_EQ(Range(*Filter().GetDimension(0)).Min, 200);
    EXPECT_EQ(Range(*Filter().GetDimension(0)).Max, 300);
    EXPECT_EQ(chart_.GetGranularityValue(), 10);
    EXPECT_FALSE(chart_.StatisticsDisabled);
}

TEST_F(SingleChartRanges, ValueRangeOfTheRawDataDimension) {
    double from = -1, to = -1;
    EXPECT_FALSE(chart_.GetValueRange(from, to));  // no raw-data dimension
    // Points at the metadata's own copy of the dimension, whose range 0.5 to 9.5 comes from the
    // fixture's constructor.
    Data().RawDataDimension = Data().Metadata.FindDimension("Response Time");
    ASSERT_TRUE(chart_.GetValueRange(from, to));
    EXPECT_EQ(from, 0.5);
    EXPECT_EQ(to, 9.5);
    // A dimension that the metadata does not know gives no range, even though the pointer is set.
    TSba_DiscreteDimension elsewhere("Not In Metadata", "Event_map", nullptr);
    Data().RawDataDimension = &elsewhere;
    EXPECT_FALSE(chart_.GetValueRange(from, to));
    // The dimension is a local that is destroyed before the fixture's chart, so the pointer must
    // not outlive this test body.
    Data().RawDataDimension = nullptr;
}

TEST_F(SingleChartRanges, CommandTests) {
    EXPECT_FALSE(chart_.CanStandardize());  // no series info
    EXPECT_FALSE(chart_.CanFindCorrelation());
    // The two line rows differ only in the axis: standardizing works for both, while correlation
    // also needs a time axis. Bar and pie refuse both commands even on a time axis, and the area
    // row is tested together with a dependent graph.
    const struct {
        TDisplayType type;
        bool timeBased, dependent, standardize, correlate;
    } cases[] = {
        {sbLine, true, false, true, true},   {sbLine, false, false, true, false}, {sbBar, true, false, false, false},
        {sbPie, true, false, false, false},  {sbArea, true, true, false, false},  {sbScatter, true, false, true, true},
    };
    for (const auto& c : cases) {
        SeriesInfo(c.type);
        chart_.TimeBasedXAxis = c.timeBased;
        if (c.dependent) chart_.DependentGraph = std::make_unique<TSba_SingleChartData>();
        EXPECT_EQ(chart_.CanStandardize(), c.standardize) << int(c.type);
        EXPECT_EQ(chart_.CanFindCorrelation(), c.correlate) << int(c.type);
        // Dropped after each case, otherwise the scatter row would inherit the area row's
        // dependent graph.
        chart_.DependentGraph.reset();
    }
}

TEST_F(SingleChartRanges, DataTextListsTheSessionsResults) {
    TStringList lines;
    // A leftover line shows that the list is emptied even when there is no result to describe.
    lines.Add("old");
    chart_.GetDataAsText(lines);  // no result
    EXPECT_EQ(lines.Count(), 0);
    TSba_ResultMgr manager(true);
    manager.ResultPaths.Add("C:\\runs\\one.lrr");
    manager.ResultPaths.Add("C:\\runs\\two.lrr");
    manager.ResultPaths.Add("C:\\runs\\three.lrr");
    TMemIniFile ini;
    ini.WriteString("Result0", "ResultPath", "C:\\runs\\one.lrr");
    TSba_Result result(ini, "Result0", &manager);
    chart_.Result = &result;
    chart_.GetDataAsText(lines);
    // The first path follows the heading after one tab; each further path has a line of its own,
    // indented by two tabs.
    EXPECT_EQ(lines.Text(), "Current Results:\tC:\\runs\\one.lrr\n\t\tC:\\runs\\two.lrr\n\t\tC:\\runs\\three.lrr\n");
    // The result and its manager are locals, so the chart lets go of them before they are
    // destroyed.
    chart_.Result = nullptr;
}

TEST_F(SingleChartRanges, SeriesTextWithTheBreakingMeasurementFilterAndGroupBy) {
    // Only the additional group-by, Host, appears in the text; the basic one, Transaction, is left
    // out.
    GroupBy({"Transaction"}, {"Host"});
    TSba_DiscreteDimension host("Host", "Host_map", nullptr);
    host.AddValue("web1");
    Filter().AddDimension(host, true);
    std::unique_ptr<TStringList> lines = chart_.GetSeriesAsText();
    ASSERT_EQ(lines->Count(), 2);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(lines->Strings(0).rfind("Filters:\t\t", 0), 0u);
    EXPECT_NE(lines->Strings(0).find("web1"), std::string::npos);
    EXPECT_EQ(lines->Strings(1), "Group By:\t\tHost");

    SeriesInfo(sbLine);
    chart_.GetSeriesInfo(0)->SingleValueDimensions.Add("Host");
    EXPECT_EQ(chart_.GetSeriesAsText()->Count(), 2);  // the breaking measurement is not shown
    // Turning the option on puts two lines in front of the earlier two: the breaking measurement
    // with its filter value, and an empty line.
    chart_.GetSeriesInfo(0)->DisplayOptions.BDMsrShow = true;
    lines = chart_.GetSeriesAsText();
    ASSERT_EQ(lines->Count(), 4);
    EXPECT_EQ(lines->Strings(0).rfind("Breaking measurement:\t\t", 0), 0u);
    EXPECT_NE(lines->Strings(0).find("web1"), std::string::npos);
    EXPECT_EQ(lines->Strings(1), "");

    TStringList text;
    chart_.Title = "Hits";
    chart_.GetGraphText(text);
    EXPECT_EQ(text[0], "Title:\t\tHits");
    EXPECT_EQ(text[1], "");
    // The graph text is the title, an empty line and then the series text from its first line.
    EXPECT_EQ(text[2], lines->Strings(0));
}

TEST_F(SingleChartRanges, BridgeLinkNeedsThePathATimeAxisAndTransactionNames) {
    // The path is set through a free function and would outlast this chart, so the destructor
    // clears it for the tests that follow.
    struct Restore {
        ~Restore() { SetAppSightBridgePath(""); }
    } restore;
    chart_.TimeBasedXAxis = true;
    GroupBy({"Host"}, {"Transaction Name"});
    EXPECT_FALSE(chart_.HasAppSightLink());  // no path: never offered
    // The question for a single series does not look at the path, so it can say yes while the
    // graph as a whole says no.
    EXPECT_TRUE(chart_.HasAppSightLinkForSeries("login"));
    SetAppSightBridgePath("bridge.so");
    EXPECT_TRUE(chart_.HasAppSightLink());
    chart_.TimeBasedXAxis = false;
    EXPECT_FALSE(chart_.HasAppSightLink());
    chart_.TimeBasedXAxis = true;
    // Without "Transaction Name" among the group-bys both questions are answered no, though the
    // path and the time axis are still there.
    Data().GroupBy.Additional.Clear();
    EXPECT_FALSE(chart_.HasAppSightLink());
    EXPECT_FALSE(chart_.HasAppSightLinkForSeries("login"));
}

}  // namespace
}  // namespace sba
