/*
 * Checks the document that correlates a chart's series with each other and scores time ranges.
 * Series built in memory go through the document, and the outcome is compared with what a separate
 * statistics engine gives for the same points, so the tests pin what the document adds: zeroed
 * Gantt correlations, the list of series with little data, and the clearing of old results. The
 * last test reaches the document through an installed global function, which has to be removed
 * again afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SbaCorrelationMonitors.h"
#include "SbaSeriesInfo.h"
#include "SmartAnalysisDocument.h"
#include "SmartAnalysisHook.h"
#include "StatFixtures.h"
#include "TestChartData.h"

namespace sba {
namespace {

struct TSeriesSpec {
    std::string Name;
    TDisplayType Kind;
    int Points;
};

// Repeatable values that look irregular and differ by seed: for seed 1 and i = 2, (7 + 16) % 23 +
// 0.25 is 0.25.
double ValueAt(int seed, int i) { return (seed * 7 + i * i * (seed + 3)) % 23 + 0.25 * seed; }

// Series infos made in memory: one info per group of specs, points at t = 0, 1, ...
void Fill(test::TTestChartData& chart, const std::vector<std::vector<TSeriesSpec>>& infos) {
    chart.SeriesInfos.SetCount(static_cast<int32_t>(infos.size()));
    int seed = 0;
    for (size_t k = 0; k < infos.size(); ++k) {
        auto* info = new TSba_SeriesInfo();
        for (const TSeriesSpec& spec : infos[k]) {
            auto* s = new TSba_Series();
            s->Name = spec.Name;
            s->DisplayKind = spec.Kind;
            // The seed runs on across the infos, so no two series of a chart are built from the
            // same one.
            ++seed;
            for (int i = 0; i < spec.Points; ++i) s->AddValue(i, ValueAt(seed, i));
            info->AddSeries(s);
        }
        chart.SeriesInfos.SetItem(static_cast<int32_t>(k), info);
    }
}

// In visiting order the matrix indices are 0 Line15, 1 Line14, 2 Gantt10 and 3 Line20. The lengths
// 15 and 14 lie on either side of the limit for little data.
const std::vector<std::vector<TSeriesSpec>> kTwoInfos = {
    {{"Line15", sbLine, 15}, {"Line14", sbLine, 14}},
    {{"Gantt10", sbGantt, 10}, {"Line20", sbLine, 20}},
};

// CorrelateAll of copies of the chart's series in visiting order.
TSba_CorrMat Expected(const test::TTestChartData& chart) {
    // The list is given bare pointers, so the copies must stay alive until CorrelateAll has run.
    std::vector<std::unique_ptr<TSba_ValuesData>> copies;
    TSba_ValuesDataList list;
    for (TSba_SeriesInfo* info : chart.GetSeriesInfos())
        for (int32_t i = 0; i < info->SeriesCount(); ++i) {
            const TSba_Series* s = info->GetSeries(i);
            copies.push_back(std::make_unique<TSba_ValuesData>());
            for (int32_t k = 0; k < s->Count(); ++k) copies.back()->AddValue(s->XValues()[k], s->YValues()[k]);
            list.Add(copies.back().get());
        }
    TSba_CorrMat m;
    TSba_StatEngine().CorrelateAll(list, m);
    return m;
}

void ExpectSameMatrix(const TSba_CorrMat& a, const TSba_CorrMat& b) {
    // A size mismatch ends this helper before any cell is read out of bounds. The cells are
    // compared exactly, since both sides come from the same calculation.
    ASSERT_EQ(a.size(), b.size());
    for (size_t r = 0; r < a.size(); ++r) {
        ASSERT_EQ(a[r].size(), b[r].size());
        for (size_t c = 0; c < a[r].size(); ++c) {
            EXPECT_EQ(a[r][c].R, b[r][c].R) << r << "," << c;
            EXPECT_EQ(a[r][c].Count, b[r][c].Count) << r << "," << c;
            EXPECT_EQ(a[r][c].Z, b[r][c].Z) << r << "," << c;
            EXPECT_EQ(a[r][c].P, b[r][c].P) << r << "," << c;
        }
    }
}

TEST(SmartAnalysisDocTest, GanttSeriesShowNoCorrelationAcrossInfos) {
    test::TTestChartData chart;
    Fill(chart, kTwoInfos);
    TSmartAnalysisDoc doc;
    TStringList little;
    // An entry left from earlier use must be gone after the call: the list is refilled, not
    // extended.
    little.Add("stale");
    doc.GetCorrelationMatrix(chart, &little);

    const TSba_CorrMat expected = Expected(chart);
    ASSERT_EQ(doc.Matrix.size(), 4u);
    for (size_t r = 0; r < 4; ++r) {
        ASSERT_EQ(doc.Matrix[r].size(), 4u);
        for (size_t c = 0; c < 4; ++c) {
            const TSba_CorrInfo& got = doc.Matrix[r][c];
            const TSba_CorrInfo& want = expected[r][c];
            // Row and column 2 belong to the Gantt series. Its R is 0 even on the diagonal, while
            // Count, Z and P keep the engine's figures, so R alone is overwritten.
            EXPECT_EQ(got.R, r == 2 || c == 2 ? 0.0 : want.R) << r << "," << c;
            EXPECT_EQ(got.Count, want.Count) << r << "," << c;
            EXPECT_EQ(got.Z, want.Z) << r << "," << c;
            EXPECT_EQ(got.P, want.P) << r << "," << c;
        }
    }
    EXPECT_NE(expected[0][3].R, 0.0);  // the fixture correlates at all
    EXPECT_EQ(doc.Matrix[2][2].Count, 10);
    EXPECT_EQ(doc.Matrix[2][2].Z, 1e50);
    EXPECT_EQ(doc.Matrix[2][2].P, 1.0);
    ASSERT_EQ(little.Count(), 1);
    // Line14 is listed and Line15 is not. Gantt10 has fewer points still but does not appear, so
    // the list covers line series.
    EXPECT_EQ(little[0], "Line14");

    TSmartAnalysisDoc withoutList;
    // The list is optional, and leaving it out must not change the matrix.
    withoutList.GetCorrelationMatrix(chart, nullptr);
    ExpectSameMatrix(withoutList.Matrix, doc.Matrix);
}

TEST(SmartAnalysisDocTest, ChartDataWithoutSeriesGivesAnEmptyMatrix) {
    test::TTestChartData chart;
    TSmartAnalysisDoc doc;
    // Filled beforehand, so an empty matrix afterwards proves that the call cleared it.
    doc.Matrix.assign(2, TSba_CorrVec(2));
    TStringList little;
    doc.GetCorrelationMatrix(chart, &little);
    EXPECT_TRUE(doc.Matrix.empty());
    EXPECT_EQ(little.Count(), 0);
    Fill(chart, {{}});  // an info without series
    doc.GetCorrelationMatrix(chart, &little);
    EXPECT_TRUE(doc.Matrix.empty());
}

TEST(SmartAnalysisDocTest, ScoreRangeMatchesAFreshEngine) {
    auto zig = test::Zig300();
    auto flat = test::MakeSeries(300, test::Index, [](int) { return 10.0; });
    TSba_AllSuggests viaDoc, direct;
    TSmartAnalysisDoc doc;
    doc.ScoreRange(*zig, *flat, viaDoc);
    TSba_StatEngine().SuggestSegments(*zig, *flat, direct);
    // Pairs up the two feature lists and the two trend lists, so that one loop compares both
    // kinds.
    for (auto lists : {std::pair{&viaDoc.Features(), &direct.Features()}, std::pair{&viaDoc.Trends(), &direct.Trends()}}) {
        ASSERT_EQ(lists.first->Count(), lists.second->Count());
        // Two empty lists would agree as well; this makes sure there is something to compare.
        EXPECT_GT(lists.first->Count(), 0);
        for (int32_t i = 0; i < lists.first->Count(); ++i) {
            EXPECT_EQ(lists.first->Items[i].Start, lists.second->Items[i].Start);
            EXPECT_EQ(lists.first->Items[i].End, lists.second->Items[i].End);
            EXPECT_EQ(lists.first->Items[i].Score, lists.second->Items[i].Score);
        }
    }
    // Scoring leaves its settings on the engine this document holds. The next check looks at a
    // second, unused document.
    EXPECT_EQ(doc.Handler->EngineHandler->Engine->MinSegFraction, 0.05);  // changed by the request
    EXPECT_EQ(TSmartAnalysisDoc().Handler->EngineHandler->Engine->MinSegPoints, 15);
}

TEST(SmartAnalysisDocTest, GetSmartAnalysisValuesUsesTheInstalledDocument) {
    test::TTestChartData chart;
    Fill(chart, kTwoInfos);
    // Removes a function that may be installed already. Without one, the matrix passed in must
    // come back empty, not with its old single cell.
    SetSmartAnalysisMatrixFunction(nullptr);
    TSba_CorrMat matrix(1, TSba_CorrVec(1));
    GetSmartAnalysisValues(chart, true, matrix);
    EXPECT_TRUE(matrix.empty());

    InstallSmartAnalysis();
    GetSmartAnalysisValues(chart, true, matrix);
    // The function is global, so it is taken out before other tests can meet it.
    SetSmartAnalysisMatrixFunction(nullptr);
    TSmartAnalysisDoc doc;
    doc.GetCorrelationMatrix(chart, nullptr);
    ExpectSameMatrix(matrix, doc.Matrix);
    EXPECT_EQ(matrix.size(), 4u);
}

}  // namespace
}  // namespace sba
