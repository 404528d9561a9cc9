/*
 * Exercises the behaviour that chart data classes share, through a small test subclass without a
 * data source. The tests follow a chart data from its stale, unbuilt start through holding,
 * standardizing and assigning its series infos. They then turn to the helpers around it: aligning
 * times to the granularity, comparing filters, collecting dimension values and building series
 * names. The last test covers the registry that makes chart data by class name. The tests of the
 * series name parts and of the registry change state shared by the whole program and put it back
 * at their end.
 */
#include "SbaChartData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "SbaChartDataClasses.h"
#include "SbaContinuousDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "MsrsTree.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSeriesInfo.h"
#include "TestChartData.h"

namespace sba {
namespace {

using test::TTestChartData;

// The x values count up from 0, so two series of equal length share their points.
std::unique_ptr<TSba_Series> Series(const std::string& name, std::initializer_list<double> ys) {
    auto s = std::make_unique<TSba_Series>();
    s->Name = name;
    double x = 0;
    for (double y : ys) s->AddValue(x++, y);
    return s;
}

// A new object is stale, modified and not ready at once, so it counts as still to be built. It is
// also its own single graph: GetGraph returns the object itself even for index 5.
TEST(ChartData, Defaults) {
    TTestChartData d;
    EXPECT_TRUE(d.SeriesInfos.OwnsObjects());
    EXPECT_TRUE(d.SeriesInfosStale);
    EXPECT_TRUE(d.NotReady);
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.SmartCorrBase, -1);
    EXPECT_EQ(d.SmartCorrGoodValue, 0.5);
    EXPECT_EQ(d.SmartCorrTopMeasurements, 5);
    EXPECT_EQ(d.NumOfSeriesInfosInSmartCorrBaseGraph, 1);
    EXPECT_EQ(d.SmartCorrSelectedGranularity, 5);
    EXPECT_TRUE(d.SmartCorrReady);
    EXPECT_TRUE(d.UseQueryCache);
    EXPECT_EQ(d.GetDataColumnTitle(), "Measurement");
    EXPECT_EQ(d.GetGraphCount(), 1);
    EXPECT_EQ(d.GetGraph(5), &d);
    EXPECT_EQ(d.GetCurrentGraph(), &d);
    EXPECT_EQ(d.ShowBreakdownComponent(3), 2);
    EXPECT_EQ(d.GetSeriesAsText(), nullptr);
    // Both start with values other than the expected ones, which shows that the call really writes
    // them.
    int32_t pathId = 0;
    bool asParent = false;
    d.GetBreakdownPathId(pathId, asParent);
    EXPECT_EQ(pathId, -2);
    EXPECT_TRUE(asParent);
    EXPECT_EQ(d.CreateSeries(sbBar)->DisplayKind, sbBar);
}

TEST(ChartData, OperationsAClassDoesNotImplement) {
    TTestChartData d;
    // Runs the call and gives back the text of the exception, so a test can compare the exact
    // message. If nothing is thrown, the fixed text at the end makes the comparison fail with a
    // readable reason.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(message([&] { d.GetData(); }), "Function not implemented in child class");
    EXPECT_EQ(message([&] { d.AddResultNameFilter(); }), "Function not implemented in child class");
    EXPECT_EQ(message([&] { d.BuildSeriesInfo(); }), "BuildSeriesInfo function not implemented");
    EXPECT_EQ(message([&] { d.UpdateSeriesInfo(DefaultDisplayOptions); }), "UpdateSeriesInfo function not implemented");
    // The two pointers stay null, as the base class raises whatever it is given.
    TSba_SeriesInfo* a = nullptr;
    TSba_SeriesInfo* b = nullptr;
    EXPECT_EQ(message([&] { d.UpdateSeriesInfoPair(a, b, DefaultDisplayOptions); }),
              "UpdateSeriesInfo function not implemented");
    EXPECT_THROW(d.GetSelectString(), ESba_ChartDataException);
    EXPECT_THROW(d.GetAdditionalGroupBy(), ESba_ChartDataException);
    EXPECT_THROW(d.GetGranularityList(), ESba_ChartDataException);
    EXPECT_THROW(d.GetAvailableGroupBy(), ESba_ChartDataException);
    EXPECT_EQ(message([&] { d.GetSelectString(); }), "Function not Implemented for this child class");
    // Unlike its neighbours, this one answers false and raises nothing.
    EXPECT_EQ(d.AddResultNameGroupBy(), false);
}

// An index below zero or just past the end gives null instead of raising.
TEST(ChartData, SeriesInfosAndModified) {
    TTestChartData d;
    EXPECT_EQ(d.GetSeriesInfo(-1), nullptr);
    EXPECT_EQ(d.GetSeriesInfo(d.SeriesInfoCount()), nullptr);
    auto* info = new TSba_SeriesInfo;
    d.SetSeriesInfo(info);
    EXPECT_EQ(d.SeriesInfoCount(), 1);
    EXPECT_EQ(d.GetSeriesInfo(0), info);
    EXPECT_EQ(d.GetSeriesInfo(1), nullptr);
    EXPECT_EQ(d.GetSeriesInfos().size(), 1u);

    // Marking as modified also makes the series infos stale, while clearing the mark leaves the
    // stale flag alone.
    d.SeriesInfosStale = false;
    d.SetModified(false);
    EXPECT_FALSE(d.Modified);
    EXPECT_FALSE(d.SeriesInfosStale);
    d.SetModified(true);
    EXPECT_TRUE(d.SeriesInfosStale);
    // The field is set directly, so the mark seen after Rebuild can come only from Rebuild itself.
    d.Modified = false;
    EXPECT_EQ(d.Rebuild(), 0);
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.Builds, 1);
    d.ClearSeriesInfos();
    EXPECT_EQ(d.SeriesInfoCount(), 0);
}

// Entry 0 holds a current info whose series has a minimum and a saved one whose series has a
// count. The minimum is missing from the result, so the saved info was asked in place of the
// current one. The second entry adds nothing beyond the average, and the count brings the sum with
// it.
TEST(ChartData, AvailableRealStatsPreferTheSavedInfo) {
    TTestChartData d;
    d.SeriesInfos.SetCount(2);
    auto* current = new TSba_SeriesInfo;
    auto withMin = Series("m", {1});
    withMin->SetHasYMin(true);
    current->AddSeries(withMin.release());
    auto* saved = new TSba_SeriesInfo;
    auto counted = Series("c", {1});
    counted->AddLastCount(3);
    saved->AddSeries(counted.release());
    d.SeriesInfos.SetPair(0, current, saved);
    auto* second = new TSba_SeriesInfo;
    second->AddSeries(Series("none", {1}).release());
    d.SeriesInfos.SetItem(1, second);
    TValueTypeSet set;
    d.GetAvailableRealStats(set);
    EXPECT_EQ(set, TValueTypeSet({vtAvg, vtCount, vtSum}));
}

// Times are pulled back to a step of the granularity, 5 by default, counted from the start of the
// time filter or from 0 without one. 12 becomes 10. With a filter from 3 the steps are 3, 8, 13,
// so 12 becomes 8. The integer and the double form have to agree.
TEST(ChartData, AlignToGranularity) {
    TTestChartData d;
    int32_t t = 12;
    d.AlignToGranularity(t);
    EXPECT_EQ(t, 10);
    double dt = 12.5;
    d.AlignToGranularity(dt);
    EXPECT_EQ(dt, 10);
    TSba_Dimension* time = d.Filter.AddNewDimension(4, "End Time", "End Time", "", "");
    time->AddRange(3, 30);
    t = 12;
    d.AlignToGranularity(t);
    EXPECT_EQ(t, 8);
    double from = 0, to = 0;
    EXPECT_TRUE(d.GetTimeFilterRange(from, to));
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 30);
    d.Granularity = 0;  // nothing to align to
    t = 12;
    d.AlignToGranularity(t);
    EXPECT_EQ(t, 12);
}

// Times outside the whole seconds a run can have come back unchanged, as do times aligned from a
// filter start outside them.
TEST(ChartData, AlignToGranularityOutsideTheRunTimes) {
    // These two serve different ends: infinity is a time to be aligned, while NaN as a filter
    // start means that no filter is added.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Time aligned on a chart data of granularity 5 whose time filter starts at FilterStart (NaN:
    // no time filter).
    const auto aligned = [](double filterStart, auto time) {
        TTestChartData d;
        // The time parameter is auto, so the type of the argument decides whether the integer or
        // the double form is called.
        if (!std::isnan(filterStart)) d.Filter.AddNewDimension(4, "End Time", "End Time", "", "")->AddRange(filterStart, 30);
        d.AlignToGranularity(time);
        return time;
    };
    struct Case {
        double filterStart;
        double time;
        double aligned;
    } cases[] = {
        {nan, 1e300, 1e300},
        {nan, -1e300, -1e300},
        {nan, inf, inf},
        {nan, 4294967296.0, 4294967296.0},
        {nan, 2147483647.0, 2147483645.0},
        {nan, -12.5, -10},
        {3, 12.5, 8},
        {-1e300, 12, 12},
    };
    // 2147483647 is the last whole second that still gets aligned, to 2147483645; 4294967296 is
    // past it and comes back as it was. Steps are cut towards zero, so -12.5 gives -10 and not
    // -15. From a filter start of 3, 12.5 lies 9.5 on, which holds one full step, and the answer
    // is 8.
    for (const Case& c : cases) EXPECT_EQ(aligned(c.filterStart, c.time), c.aligned) << c.time;
    struct WholeCase {
        double filterStart;
        int32_t time, aligned;
    } whole[] = {{nan, INT32_MAX, 2147483645}, {nan, INT32_MIN, -2147483645}, {-1e300, 12, 12}, {1e12, 12, 12}};
    // Cutting towards zero also keeps the smallest integer in range: INT32_MIN gives -2147483645,
    // where rounding down would need -2147483650, which 32 bits can't hold.
    for (const WholeCase& c : whole) EXPECT_EQ(aligned(c.filterStart, c.time), c.aligned) << c.time;
}

// A time dimension without a range counts as no filter. The outputs are still written, here with
// 0, because no result is set that could lead to a session range.
TEST(ChartData, TimeFilterRangeWithoutFilter) {
    TTestChartData d;
    d.Filter.AddNewDimension(4, "End Time", "End Time", "", "");  // no range
    double from = -1, to = -1;
    EXPECT_FALSE(d.GetTimeFilterRange(from, to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
}

// No result is attached, so both names lead to null. One series without a result still counts as
// distinct, the second repeats it.
TEST(ChartData, DistinctResultNames) {
    TTestChartData d;
    TSba_SeriesInfo one;
    one.AddDimensionName("Result Name");
    one.AddSeries(Series("run1.lrr:a", {1}).release());
    EXPECT_TRUE(d.HasDistinctResultNames(one));
    one.AddSeries(Series("run1.lrr:b", {1}).release());
    EXPECT_FALSE(d.HasDistinctResultNames(one));
    EXPECT_EQ(d.GetSeriesResult(one, *one.GetSeries(0)), nullptr);
    EXPECT_EQ(d.FindResultByName("run1.lrr"), nullptr);
}

// The values 1 and 3 have mean 2 and deviation 1, taken over both points, so 3 becomes (3 - 2) / 1
// = 1. The series are changed in place, and Unstandardize has to bring the 3 back. For a Gantt
// graph neither the values nor the flag change.
TEST(ChartData, StandardizeSkipsGanttGraphs) {
    TTestChartData d;
    auto* info = new TSba_SeriesInfo;
    info->AddSeries(Series("a", {1, 3}).release());
    d.SetSeriesInfo(info);
    d.DisplayType = sbGantt;
    d.Standardize();
    EXPECT_FALSE(d.Standardized);
    EXPECT_EQ(info->GetSeries(0)->YValues()[1], 3);
    d.DisplayType = sbLine;
    d.Standardize();
    EXPECT_TRUE(d.IsStandardized());
    EXPECT_EQ(info->GetSeries(0)->YValues()[1], 1);
    d.Unstandardize();
    EXPECT_FALSE(d.IsStandardized());
    EXPECT_DOUBLE_EQ(info->GetSeries(0)->YValues()[1], 3);
}

// Assign carries over the title, the flags and the series infos. The result tables, scales, custom
// data, correlation base and matrix, and the view state stay behind, and the target shows its
// defaults for them, such as -1 for SmartCorrBase.
TEST(ChartData, AssignCopiesTheCommonFields) {
    TTestChartData source;
    source.Title = "T";
    source.Scaling = true;
    source.CompleteValFromLast = true;
    source.NotReady = false;
    source.Modified = false;
    source.Standardized = true;
    source.SmartCorrelation = true;
    source.UseQueryCache = false;
    source.SeriesInfosStale = false;
    source.ResultTable = "T1T";
    source.KeptResultTable = "T2T";
    source.Scales.resize(2);
    source.CustomData = "custom";
    source.SmartCorrBase = 3;
    source.CorrelationMatrix.resize(1);
    source.ViewState = 4;
    auto* info = new TSba_SeriesInfo;
    info->AddSeries(Series("a", {1}).release());
    source.SetSeriesInfo(info);

    TTestChartData target;
    target.Assign(source);
    EXPECT_EQ(target.Title, "T");
    EXPECT_TRUE(target.Scaling);
    EXPECT_TRUE(target.CompleteValFromLast);
    EXPECT_FALSE(target.NotReady);
    EXPECT_FALSE(target.Modified);
    EXPECT_TRUE(target.Standardized);
    EXPECT_TRUE(target.SmartCorrelation);
    EXPECT_FALSE(target.UseQueryCache);
    EXPECT_FALSE(target.SeriesInfosStale);
    ASSERT_EQ(target.SeriesInfoCount(), 1);
    // The info is copied, not shared: another address with the same series. Two owning lists with
    // the same pointer would delete it twice.
    EXPECT_NE(target.GetSeriesInfo(0), info);
    EXPECT_EQ(target.GetSeriesInfo(0)->GetSeries(0)->Name, "a");
    EXPECT_EQ(target.ResultTable, "");
    EXPECT_EQ(target.KeptResultTable, "");
    EXPECT_TRUE(target.Scales.empty());
    EXPECT_EQ(target.CustomData, "");
    EXPECT_EQ(target.SmartCorrBase, -1);
    EXPECT_TRUE(target.CorrelationMatrix.empty());
    EXPECT_EQ(target.ViewState, 0);

    // A group that does not own its infos gets empty entries.
    TTestChartData overlay;
    // A list that doesn't own its objects would never free a copy, so it gets the right number of
    // entries and null in them.
    overlay.SeriesInfos.SetOwnsObjects(false);
    overlay.Assign(source);
    EXPECT_EQ(overlay.SeriesInfoCount(), 1);
    EXPECT_EQ(overlay.GetSeriesInfo(0), nullptr);

    try {
        // A series info passes the compiler here, so the kind of object has to be checked at run
        // time. ADD_FAILURE is reached when nothing is thrown.
        target.Assign(TSba_SeriesInfo());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Internal error. Assigning to ChartData an object that is not ChartData");
    }
}

// The view state has to be put back on the way out through an exception too, not just after a
// normal return.
TEST(ChartData, LoadCorrelationTableRestoresTheViewState) {
    TTestChartData d;
    d.ViewState = 3;
    EXPECT_THROW(d.LoadCorrelationTable(), Exception);  // this class has no data source
    EXPECT_EQ(d.ViewState, 3);
}

// The metadata knows h1, h2 and h3, and the filter decides which are listed. A plain filter gives
// its own values, a negated one gives the metadata's values without them. Each call replaces the
// content of the list.
TEST(ChartData, CollectDimensionValues) {
    TTestChartData d;
    TSba_DiscreteDimension hosts("Host", "Host", nullptr);
    for (const char* h : {"h1", "h2", "h3"}) hosts.AddValue(h);
    d.Metadata.AddDimensionCopy(hosts);
    TStringList list;
    d.CollectDimensionValues("Host", list);
    EXPECT_EQ(list.CommaText(), "h1,h2,h3");  // no filter dimension: every value

    TSba_Dimension* filter = d.Filter.AddNewDimension(0, "Host", "Host", "Host", "");
    filter->AddValue("h2");
    d.CollectDimensionValues("Host", list);
    EXPECT_EQ(list.CommaText(), "h2");
    filter->Negated = true;
    d.CollectDimensionValues("Host", list);
    EXPECT_EQ(list.CommaText(), "h1,h3");

    // A continuous dimension has a range and no single values to list, so the list ends up empty,
    // as it does for an unknown name.
    d.Filter.AddNewDimension(4, "End Time", "End Time", "", "")->AddRange(0, 10);
    TSba_ContinuousDimension time("End Time", "", nullptr);
    d.Metadata.AddDimensionCopy(time);
    d.CollectDimensionValues("End Time", list);
    EXPECT_EQ(list.Count(), 0);
    d.CollectDimensionValues("Nothing", list);
    EXPECT_EQ(list.Count(), 0);
}

// Ranges are compared without tolerance, so a difference of 0.0000001 is enough. A further
// dimension on one side or a different Negated flag also makes two filters differ.
TEST(ChartData, SameDimensionsAndFilters) {
    TSba_FilterData a, b;
    a.AddNewDimension(4, "End Time", "End Time", "", "")->AddRange(1, 2);
    b.AddNewDimension(4, "End Time", "End Time", "", "")->AddRange(1, 2.0000001);
    EXPECT_FALSE(TSba_ChartData::SameFilters(a, b));
    b.Clear();
    b.AddNewDimension(4, "End Time", "End Time", "", "")->AddRange(1, 2);
    EXPECT_TRUE(TSba_ChartData::SameFilters(a, b));
    a.AddNewDimension(0, "Host", "Host", "Host", "")->AddValue("h1");
    EXPECT_FALSE(TSba_ChartData::SameFilters(a, b));
    TSba_Dimension* host = b.AddNewDimension(0, "Host", "Host", "Host", "");
    host->AddValue("h1");
    EXPECT_TRUE(TSba_ChartData::SameFilters(a, b));
    host->Negated = true;
    EXPECT_FALSE(TSba_ChartData::SameFilters(a, b));

    TSba_DiscreteDimension d1("Host", "Host", nullptr), d2("Host", "Host", nullptr);
    d1.AddValue("a");
    d1.AddValue("b");
    d2.AddValue("b");
    d2.AddValue("a");
    EXPECT_FALSE(TSba_ChartData::SameDimensions(d1, d2));  // values compared by position
    // Equal names are not enough: a discrete and a continuous dimension are never the same.
    TSba_ContinuousDimension c("Host", "Host", nullptr);
    EXPECT_FALSE(TSba_ChartData::SameDimensions(d1, c));
}

// Part i belongs to dimension i; the parts are joined by colons and the extra text comes last.
// Dimensions listed in singles have one value and are left out, so "login:g1:h1" becomes
// "login:h1".
TEST(ChartData, FormatSeriesName) {
    TStringList dims, singles;
    for (const char* n : {"Transaction", "Group", "Host"}) dims.Add(n);
    TSeriesNameCache cache;
    std::string name;
    const TArrayOfVars parts = {Variant("login"), Variant("g1"), Variant("h1")};
    FormatSeriesName(parts, "", dims, singles, cache, name);
    EXPECT_EQ(name, "login:g1:h1");
    FormatSeriesName(parts, "Avg", dims, singles, cache, name);
    EXPECT_EQ(name, "login:g1:h1:Avg");
    singles.Add("Group");
    FormatSeriesName(parts, "", dims, singles, cache, name);
    EXPECT_EQ(name, "login:h1");
    // A single-value dimension stays only as the whole name: last part, nothing before, no Extra.
    const TArrayOfVars lone = {Variant("g1")};
    TStringList oneDim;
    oneDim.Add("Group");
    FormatSeriesName(lone, "", oneDim, singles, cache, name);
    EXPECT_EQ(name, "g1");
    FormatSeriesName(lone, "Avg", oneDim, singles, cache, name);
    EXPECT_EQ(name, "Avg");
    // Here "g1" is the last part too, but "login" stands before it, so it is dropped.
    const TArrayOfVars two = {Variant("login"), Variant("g1")};
    FormatSeriesName(two, "", dims, singles, cache, name);
    EXPECT_EQ(name, "login");
    // Integers of dimensions that are not ids dimensions stay numbers.
    FormatSeriesName({Variant(int32_t(7))}, "", dims, TStringList(), cache, name);
    EXPECT_EQ(name, "7");

    TStringList hint;
    // The hint pairs each part with its dimension's name and leaves out the single-value ones in
    // the same way. The extra text is an entry without a name.
    FormatSeriesHint(hint, parts, "Avg", singles, cache, dims);
    EXPECT_EQ(hint.CommaText(), "Transaction=login,Host=h1,Avg");
}

// An id part is turned into text in one of two ways: through the measurements tree for the
// hierarchical path, or through a table for the host. The tree and the metadata are reached
// through globals, so the test puts its own in place first.
TEST(ChartData, IdsPartsBecomeTheirText) {
    TMsrsTree tree;
    TMsrTreeItem* item = tree.Root->AddChild();
    item->SetId(5);
    item->Fields.Add("k");
    item->Fields.Add("Login");
    TMsrsTree* savedTree = GlobalMsrsTree;
    GlobalMsrsTree = &tree;
    TSba_IdsDimension path("Transaction Hierarchical Path", "", nullptr);
    TSba_IdsDimension host("Host", "Host", nullptr);
    host.SetTableBased("Host");
    // A static variable can be used in the lambda below without a capture.
    static TSba_GraphMetaDataInfo* metadata = nullptr;
    TSba_GraphMetaDataInfo md;
    md.AddDimensionCopy(path);
    md.AddDimensionCopy(host);
    metadata = &md;
    SetSessionMetadataAccessor([]() -> TSba_DimensionMetaDataInfo* { return metadata; });
    TStringList dims;
    dims.Add("Transaction Hierarchical Path");
    dims.Add("Host");
    TSeriesNameCache cache;
    std::string name;
    FormatSeriesName({Variant(int32_t(5)), Variant(int32_t(1))}, "", dims, TStringList(), cache, name);
    // The tree node's path; an id of a table without rows stays a number.
    EXPECT_EQ(name, item->GetPathText(true) + ":1");
    // If the path's text were just "5", the check before it would also pass for an id that was
    // never looked up.
    EXPECT_NE(item->GetPathText(true), "5");
    // The cache has an entry for each of the two parts. The host's is filled although its id led
    // to no text.
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_NE(cache[1], nullptr);
    // A text value of an ids dimension stays as it is.
    FormatSeriesName({Variant("5")}, "", dims, TStringList(), cache, name);
    EXPECT_EQ(name, "5");
    // The tree and the metadata are local, so the globals must let go of them before the test
    // ends.
    SetSessionMetadataAccessor(nullptr);
    GlobalMsrsTree = savedTree;
}

// Names are matched with their letter case, and an unknown name gives null. The registry outlives
// the test, so the class is taken out again at the end.
TEST(ChartDataClasses, RegistryByName) {
    EXPECT_EQ(FindChartDataClass("TTestChartData"), nullptr);
    TChartDataClass entry;
    entry.Name = "TTestChartData";
    entry.Create = [] { return std::unique_ptr<TSba_ChartData>(new TTestChartData); };
    // The source arrives as the base class, and Assign copies the shared fields such as the title.
    entry.CreateCopy = [](const TSba_ChartData& source) {
        auto d = std::make_unique<TTestChartData>();
        d->Assign(source);
        return std::unique_ptr<TSba_ChartData>(std::move(d));
    };
    RegisterChartDataClass(entry);
    const TChartDataClass* found = FindChartDataClass("TTestChartData");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindChartDataClass("ttestchartdata"), nullptr);
    std::unique_ptr<TSba_ChartData> made = found->Create();
    EXPECT_EQ(made->ClassName(), "TTestChartData");
    made->Title = "copy me";
    EXPECT_EQ(found->CreateCopy(*made)->Title, "copy me");
    // This function was never set in the entry, so a caller has to test it before calling it.
    EXPECT_FALSE(found->CreateFromCharts);
    UnregisterChartDataClass("TTestChartData");
    EXPECT_EQ(FindChartDataClass("TTestChartData"), nullptr);
}

}  // namespace
}  // namespace sba
