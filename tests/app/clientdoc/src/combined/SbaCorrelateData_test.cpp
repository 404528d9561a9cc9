// Correlation of a Y graph's measurements with the X graph's one measurement: pairing by time,
// averaging per X value, the common time grid, axis titles, the per-result form and the errors.
#include <gtest/gtest.h>

#include <functional>

#include "CombinedFixture.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaGroupBy.h"
#include "SbaSingleChartData.h"

namespace sba {
namespace {

using test::Fake;
using test::MakeSeries;
using test::TFakeGraph;

// x and y run in parallel: the same index in both makes one point, so they must have equal
// lengths.
struct TPoints {
    std::vector<double> x, y;
};

TPoints PointsOf(const TSba_Series& s) {
    TPoints p;
    for (int32_t i = 0; i < s.Count(); ++i) p.x.push_back(s.XValues()[i]), p.y.push_back(s.YValues()[i]);
    return p;
}

// The object under test holds two fake graphs. A test sets what each graph delivers, builds, and
// reads the resulting series, so no database is needed.
class CorrelateData : public ::testing::Test, public test::TCombinedFixture {
protected:
    CorrelateData() {
        TChartDataList graphs;
        // The order decides the roles: the first graph gives the X values, the second the
        // measurements correlated with them.
        graphs.push_back(Fake("X"));
        graphs.push_back(Fake("Y"));
        correlate = std::make_unique<TSba_CorrelateData>(std::move(graphs));
    }

    // The cast to a reference throws if the graph is not a fake, so a wrong setup fails at once
    // and does not return a null pointer.
    TFakeGraph& X() { return dynamic_cast<TFakeGraph&>(*correlate->BaseGraphs[0]); }
    TFakeGraph& Y() { return dynamic_cast<TFakeGraph&>(*correlate->BaseGraphs[1]); }

    // The graph's series info: one series per (times, values), MinX and MaxX over all times.
    static void SetSeries(TFakeGraph& g, std::vector<TPoints> series, const std::string& yTitle = "Hits") {
        // Series and title are captured by copy because the function runs later, and again with
        // each rebuild, when the arguments of SetSeries are long gone.
        g.Fill = [series, yTitle](TSba_SeriesInfo& info) {
            // The start values are reversed on purpose, so that the first time replaces both. With
            // no points they stay as they are and MinX lies above MaxX.
            float lo = 1e30f, hi = -1e30f;
            int n = 0;
            for (const TPoints& p : series) {
                info.AddSeries(MakeSeries("s" + std::to_string(n++), p.x, p.y).release());
                for (double t : p.x) lo = std::min(lo, static_cast<float>(t)), hi = std::max(hi, static_cast<float>(t));
            }
            info.MinX = lo, info.MaxX = hi;
            info.SetAxisTitle(1, yTitle);
            info.AddDimensionName("Transaction");
        };
    }

    // BuildSeriesInfo hands over a raw pointer that the caller must delete, so it is wrapped here.
    std::unique_ptr<TSba_SeriesInfo> Build() { return std::unique_ptr<TSba_SeriesInfo>(correlate->BuildSeriesInfo()); }

    std::unique_ptr<TSba_CorrelateData> correlate;
};

TEST_F(CorrelateData, EqualXValuesAverageTheirYValues) {
    // The X value is 10 at times 0 and 1, and 20 at time 2, so two of the three pairs share one X
    // value.
    SetSeries(X(), {{{0, 1, 2}, {10, 10, 20}}}, "Users");
    SetSeries(Y(), {{{0, 1, 2}, {1, 3, 5}}, {{0, 1, 2}, {2, 2, 2}}, {{5, 6}, {9, 9}}});
    const auto info = Build();
    ASSERT_EQ(info->SeriesCount(), 3);
    const TPoints first = PointsOf(*info->GetSeries(0));
    EXPECT_EQ(first.x, (std::vector<double>{10, 20}));
    // The pairs are (10, 1), (10, 3) and (20, 5). The two at 10 average to (1 + 3) / 2 = 2, and 20
    // keeps its single 5.
    EXPECT_EQ(first.y, (std::vector<double>{2, 5}));
    EXPECT_EQ(PointsOf(*info->GetSeries(1)).y, (std::vector<double>{2, 2}));
    EXPECT_EQ(info->GetSeries(2)->Count(), 0);  // no time of it matches an X point
    EXPECT_EQ(info->GetSeries(0)->Name, "s0");
    EXPECT_FALSE(info->GetSeries(0)->DateTimeX);
    ASSERT_NE(info->GetSeries(0)->LinkedSeries(), nullptr);
    EXPECT_EQ(info->GetSeries(0)->LinkedSeries()->Count(), 3);  // the Y series as it was
    // The X axis of the result takes over the value title of the X graph, since its values and no
    // longer the times are plotted there.
    EXPECT_EQ(info->GetAxisTitle(0), "Users");
    EXPECT_EQ(info->GetAxisTitle(1), "Hits (Average)");
    EXPECT_TRUE(info->HasTimeAxis);
    EXPECT_EQ(info->Layout, kTimeLayout);
    EXPECT_EQ(info->GetDimensionNames().CommaText(), "Transaction");
}

TEST_F(CorrelateData, AxisTitles) {
    struct Case {
        const char* title;
        const char* separator;
        const char* expected;
    };
    // A title ending in a parenthesis gets the word inside it, after the separator; one that
    // already speaks of an average stays as it is; others get a parenthesis of their own, even
    // when empty.
    const Case cases[] = {
        {"Hits", "\\", "Hits (Average)"},
        {"Time (sec)", "\\", "Time (sec \\ Average)"},
        {"Time (sec)", "-", "Time (sec - Average)"},
        {"Average Time", "\\", "Average Time"},
        {"", "\\", " (Average)"},
    };
    for (const Case& c : cases) EXPECT_EQ(TSba_CorrelateData::AverageTitle(c.title, c.separator), c.expected) << c.title;
}

TEST_F(CorrelateData, WithoutCompletionOnlyTimesWithinTheToleranceMatch) {
    // Time 1.0000005 is 0.0000005 away from 1 and still matches, while 2.1 is 0.1 away from 2 and
    // does not. The X value 30 therefore has no partner and is left out.
    SetSeries(X(), {{{0, 1.0000005, 2.1}, {10, 20, 30}}});
    SetSeries(Y(), {{{0, 1, 2}, {1, 2, 3}}});
    const auto info = Build();
    const TPoints p = PointsOf(*info->GetSeries(0));
    EXPECT_EQ(p.x, (std::vector<double>{10, 20}));
    EXPECT_EQ(p.y, (std::vector<double>{1, 2}));
}

TEST_F(CorrelateData, TimeSearch) {
    const auto s = MakeSeries("s", {1, 2, 3, 5}, {0, 0, 0, 0});
    struct Case {
        bool sorted;
        int32_t from;
        double t;
        int32_t found;
    };
    // The columns are the sorted flag, the start position, the time sought and the position
    // expected, with -1 for not found. From position 3, time 2 is missed in a sorted series but
    // found at 1 in an unsorted one.
    const Case cases[] = {
        {true, 0, 3, 2},          {true, 0, 3.0000009, 2}, {true, 0, 4, -1},
        {true, 3, 2, -1},  // sorted: the search goes on from the last position only
        {false, 3, 2, 1},         {true, 0, 6, -1},        {false, 0, 0.9999995, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from its own copy of the position, so that no search can carry on from
        // where another one ended.
        int32_t index = c.from;
        EXPECT_EQ(TSba_CorrelateData::FindTime(*s, c.sorted, index, c.t), c.found) << c.t << " from " << c.from;
    }
}

TEST_F(CorrelateData, CompletionPutsBothOnTheGridAndEarlyTimesGiveZero) {
    // The grid takes its step from the X graph; the Y graph needs none here.
    X().Granularity = 1;
    X().CompleteValFromLast = true;
    Y().CompleteValFromLast = true;
    SetSeries(X(), {{{2, 3}, {7, 8}}});
    SetSeries(Y(), {{{0, 1, 2, 3}, {1, 3, 5, 7}}});
    const auto info = Build();
    const TPoints p = PointsOf(*info->GetSeries(0));
    // The grid runs over 0, 1, 2 and 3, the times of both graphs together. At 0 and 1 the X graph
    // has no earlier value to carry on, so it counts as 0 and pairs with 1 and 3, which average to
    // 2. Times 2 and 3 give (7, 5) and (8, 7).
    EXPECT_EQ(p.x, (std::vector<double>{0, 7, 8}));  // grid times 0 and 1 lie before the X series
    EXPECT_EQ(p.y, (std::vector<double>{2, 5, 7}));
}

TEST_F(CorrelateData, ResamplingFillsFromTheLastValue) {
    X().Granularity = 2;
    for (bool sorted : {true, false}) {
        // The points are out of order on purpose; both passes must give the same grid, whether the
        // series was sorted beforehand or not.
        auto s = MakeSeries("s", {4, 0, 3}, {40, 1, 30});
        if (sorted) s->SortByX();
        s->Stairs = true;
        correlate->Resample(*s, false, 0, 8);
        EXPECT_FALSE(s->Stairs);
        const TPoints p = PointsOf(*s);
        EXPECT_EQ(p.x, (std::vector<double>{0, 2, 4, 6, 8})) << sorted;
        // Each grid time takes the latest value at or before it: time 2 still has the 1 from time
        // 0, and time 4 has its own 40. The 30 from time 3 never shows, because 40 has replaced it
        // by the next grid time. Times 6 and 8 carry 40 on.
        EXPECT_EQ(p.y, (std::vector<double>{1, 1, 40, 40, 40})) << sorted;
    }
    auto untouched = MakeSeries("s", {4, 0}, {40, 1});
    correlate->Resample(*untouched, false, 0, 8);
    EXPECT_EQ(untouched->Count(), 2);
}

TEST_F(CorrelateData, Errors) {
    // Two series in the X graph leave open which one gives the X values, so the build must refuse
    // with an exception.
    SetSeries(X(), {{{0}, {1}}, {{0}, {2}}});
    SetSeries(Y(), {{{0}, {1}}});
    try {
        Build();
        // FAIL records the failure and returns from the test. It throws no Exception, so the
        // handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Correlate will not work unless base object is one series");
    }
    // No series at all is refused as well: the X graph must have exactly one.
    SetSeries(X(), {});
    EXPECT_THROW(Build(), Exception);

    // The X graph is valid again, so the next error can only come from the granularity, which is
    // needed once completion is switched on.
    SetSeries(X(), {{{0, 1}, {1, 2}}});
    X().CompleteValFromLast = true;
    X().FailGranularity = true;
    try {
        Build();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot Correlate these two graphs");
    }
}

TEST_F(CorrelateData, UpdateSeriesInfoAlwaysRebuilds) {
    SetSeries(X(), {{{0, 1}, {10, 20}}});
    SetSeries(Y(), {{{0, 1}, {1, 2}}});
    TDisplayOptions options;
    options.DisplayType = sbPie;
    TSba_SeriesInfo* first = correlate->UpdateSeriesInfo(options);
    EXPECT_EQ(correlate->SeriesInfoCount(), 1);
    correlate->UpdateSeriesInfo(options);
    // Both calls made the X graph build its info again, though the options had not changed, so a
    // pointer from an earlier update should not be used after the next one.
    EXPECT_EQ(X().InfoBuilds, 2);
    EXPECT_EQ(correlate->GetSeriesInfo(0)->SeriesCount(), 1);
    (void)first;
    EXPECT_FALSE(correlate->CanFindCorrelation());
    EXPECT_EQ(correlate->GetTypeName(), "Correlate");
}

TEST_F(CorrelateData, PerResultCorrelation) {
    // The two paths use different separators, and both must yield their last part, run1 and run2,
    // as the result name.
    TSba_Result* r1 = AddResult("C:\\runs\\run1");
    AddResult("/runs/run2");
    AddResult("nofolder");  // skipped: no folder part
    X().Result = r1;
    Y().Result = r1;
    X().Class = kSingleChartDataClass;
    TSba_Data source;
    // The result name among the additional group-bys, together with the class set above, selects
    // the form that pairs series result by result.
    source.GroupBy.Additional.Add(kResultNameDimension);
    X().Data = &source;

    auto perResult = [](std::vector<std::string> names, std::vector<TPoints> points, const std::string& title) {
        return [names, points, title](TSba_SeriesInfo& info) {
            info.AddDimensionName("Transaction");
            // The order of the dimension names matches the parts of the series names: in "a:run1"
            // the transaction comes first, then the result.
            info.AddDimensionName(kResultNameDimension);
            for (size_t i = 0; i < names.size(); ++i) {
                auto s = MakeSeries(names[i], points[i].x, points[i].y);
                info.AddSeries(s.release());
            }
            info.MinX = 0, info.MaxX = 2;
            info.SetAxisTitle(1, title);
        };
    };
    X().Fill = perResult({"x:run1", "x:run2"}, {{{0, 1, 2}, {10, 10, 20}}, {{0, 1}, {30, 40}}}, "Users");
    Y().Fill = perResult({"a:run1", "a:run2", "b:run2"}, {{{0, 1, 2}, {1, 3, 5}}, {{0, 1}, {7, 9}}, {{1}, {4}}},
                         "Time (sec)");
    const auto info = Build();
    ASSERT_EQ(info->SeriesCount(), 3);
    EXPECT_EQ(info->GetSeries(0)->Name, "a:run1");
    // "a:run1" pairs only with "x:run1" and gives 10 with (1 + 3) / 2 = 2 and 20 with 5. Both run2
    // series use "x:run2": "a:run2" meets 30 and 40, while "b:run2" has only time 1 and so meets
    // just 40.
    EXPECT_EQ(PointsOf(*info->GetSeries(0)).y, (std::vector<double>{2, 5}));
    EXPECT_EQ(PointsOf(*info->GetSeries(1)).x, (std::vector<double>{30, 40}));
    EXPECT_EQ(PointsOf(*info->GetSeries(2)).x, (std::vector<double>{40}));
    EXPECT_EQ(info->GetAxisTitle(1), "Time (sec - Average)");
    EXPECT_EQ(info->GetAxisTitle(0), "Users");

    // Several X series are fine as long as each belongs to another result. Here two belong to
    // run1, so the choice would be ambiguous and the build throws.
    X().Fill = perResult({"x:run1", "y:run1"}, {{{0}, {1}}, {{0}, {2}}}, "Users");
    try {
        Build();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Base graph has more than one series per Result");
    }
}

// A single graph whose series info the test gives.
class TGivenSingle : public TSba_SingleChartData {
public:
    // Each call makes a fresh info and gives it to the caller; nothing is kept in the graph.
    TSba_SeriesInfo* BuildSeriesInfo() override {
        auto info = std::make_unique<TSba_SeriesInfo>();
        Fill(*info);
        return info.release();
    }
    std::function<void(TSba_SeriesInfo&)> Fill;
};

TEST_F(CorrelateData, PerResultStairsGraphsDropTheirZeroPoints) {
    TSba_Result* r1 = AddResult("C:\\runs\\run1");
    AddResult("C:\\runs\\run2");
    auto graph = [&](const std::string& name, std::vector<double> values) {
        auto g = std::make_unique<TGivenSingle>();
        g->SetResult(r1);
        g->DisplayAsStairs = true;
        // This time the result name stands among the basic group-bys, not the additional ones, and
        // the per-result form must be chosen all the same.
        g->Data->GroupBy.Basic.Add(kResultNameDimension);
        g->Fill = [name, values](TSba_SeriesInfo& info) {
            info.AddDimensionName(kResultNameDimension);
            info.AddSeries(MakeSeries(name, {0, 1, 2}, values).release());
            info.MinX = 0, info.MaxX = 2;
        };
        return g;
    };
    TChartDataList graphs;
    graphs.push_back(graph("run1", {0, 10, 20}));
    // Both graphs name their series run1, the key by which they are paired. The second graph is
    // the Y graph, with 0 at times 0 and 1.
    graphs.push_back(graph("run1", {0, 0, 5}));
    TSba_CorrelateData stairs(std::move(graphs));
    std::unique_ptr<TSba_SeriesInfo> info(stairs.BuildSeriesInfo());
    ASSERT_EQ(info->SeriesCount(), 1);
    // Pairs (0, 0), (10, 0), (20, 5): the X value 0 goes, then the first Y value 0.
    const TPoints p = PointsOf(*info->GetSeries(0));
    EXPECT_EQ(p.x, (std::vector<double>{20}));
    EXPECT_EQ(p.y, (std::vector<double>{5}));
}

TEST_F(CorrelateData, PointsArrayGrowsAndSortsStably) {
    TSba_PointsArray pairs;
    // X falls from 200 to 1 while Y rises from 0 to 199, so sorting has to reverse the pairs.
    for (int i = 0; i < 200; ++i) pairs.Add(200 - i, i);
    EXPECT_EQ(pairs.Count, 200);
    // Count is the number of pairs in use and X.size() the room set aside, so code that walks the
    // arrays must stop at Count.
    EXPECT_EQ(pairs.X.size(), 256u);  // 64, 128, 256
    pairs.Add(1, 1000);
    pairs.Sort();
    EXPECT_EQ(pairs.X[0], 1);
    EXPECT_EQ(pairs.X[200], 200);
    // The pair added first, (200, 0), ends up last with its own Y value, so X and Y move together.
    // The index is 200 because there are now 201 pairs, two of them with X = 1.
    EXPECT_EQ(pairs.Y[200], 0);

    TSba_Series series;
    TSba_PointsArray none;
    // The series has a point beforehand to show that averaging clears it, even when there are no
    // pairs to put in.
    series.AddValue(1, 1);
    TSba_CorrelateData::AverageInto(none, series);
    EXPECT_EQ(series.Count(), 0);
}

TEST_F(CorrelateData, ResultNameGroupByOnBothGraphs) {
    EXPECT_TRUE(correlate->AddResultNameGroupBy());
    EXPECT_EQ(Y().ResultNameGroupBys, 1);
    // The X graph is asked first and its refusal ends the call, so the count of the Y graph stays
    // at 1.
    X().ResultNameAnswer = false;
    EXPECT_FALSE(correlate->AddResultNameGroupBy());
    EXPECT_EQ(Y().ResultNameGroupBys, 1);  // not asked once the X graph says no
    // Without any graphs the answer is no, and nothing is accessed.
    EXPECT_FALSE(TSba_CorrelateData().AddResultNameGroupBy());
}

TEST_F(CorrelateData, CorrelationValuesFromTheBaseRowsFirstCell) {
    SetSeries(X(), {{{0, 1}, {1, 2}}});
    SetSeries(Y(), {{{0, 1}, {1, 3}}, {{0, 1}, {2, 2}}, {{0, 1}, {4, 1}}});
    correlate->UpdateSeriesInfo(TDisplayOptions{});
    TSba_SeriesInfo* info = correlate->GetSeriesInfo(0);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->SeriesCount(), 3);
    TSba_CorrMat matrix(3, TSba_CorrVec(4));
    // Each cell spells out its place, row before the point and column after it, so 2.1 can only be
    // row 2, column 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c].R = r + c / 10.0;
    struct Case {
        int32_t base, rowLength;
        std::vector<double> values;
    } cases[] = {
        {1, 4, {1.0, 1.1, 1.2}},
        {2, 4, {2.0, 2.1, 2.2}},
        {2, 2, {2.0, 2.1}},  // a short row stops at its end
    };
    for (const Case& c : cases) {
        TSba_CorrMat m = matrix;
        // Only the base row is cut, to test a row shorter than the number of series. At full
        // length its fourth cell is left over, since there are just three series.
        m[static_cast<size_t>(c.base)].resize(static_cast<size_t>(c.rowLength));
        correlate->CorrelationMatrix = m;
        correlate->SmartCorrBase = c.base;
        correlate->ApplyCorrelationValues();
        EXPECT_EQ(info->CorrelationValues, c.values) << c.base << " " << c.rowLength;
    }
    // A base outside the matrix applies nothing.
    correlate->SmartCorrBase = 3;
    correlate->ApplyCorrelationValues();
    // These are still the values of the last case above; a base out of range neither clears nor
    // changes them.
    EXPECT_EQ(info->CorrelationValues, (std::vector<double>{2.0, 2.1}));

    // With a second series info it takes the values and the first is left alone.
    auto* second = new TSba_SeriesInfo;
    second->AddSeries(MakeSeries("t0", {0, 1}, {1, 2}).release());
    second->AddSeries(MakeSeries("t1", {0, 1}, {2, 1}).release());
    correlate->SeriesInfos.SetCount(2);
    correlate->SeriesInfos.SetItem(1, second);
    // The full matrix is put back because the last case had cut row 2 to two cells.
    correlate->CorrelationMatrix = matrix;
    correlate->SmartCorrBase = 1;
    correlate->ApplyCorrelationValues();
    // The second info has two series, so it takes two cells of row 1, although that row has four.
    EXPECT_EQ(second->CorrelationValues, (std::vector<double>{1.0, 1.1}));
    EXPECT_EQ(info->CorrelationValues, (std::vector<double>{2.0, 2.1}));
}

}  // namespace
}  // namespace sba
