// The multi-display graph: its time-scale text read, written and copied, and the answers it gives
// in place of the multi graph's.
#include <gtest/gtest.h>

#include "CombinedFixture.h"
#include "IniFiles.h"
#include "SbaMultiDispData.h"
#include "SbaOverlayData.h"

namespace sba {
namespace {

class MultiDispData : public ::testing::Test, protected test::TCombinedFixture {};

TEST_F(MultiDispData, TimeScaleReadWrittenAndCopied) {
    WriteTemplate("Classes", "[BasicInfo]\nTitle=Classes\n");
    WriteTemplate("Methods", "[BasicInfo]\nTitle=Methods\n");
    // This definition has no DispTimeScale, so the graph falls back to "(ms)"; the scaled one
    // overrides it from the Graph Definitions section.
    const std::string plain = Dir.write("Plain.def", "[BasicInfo]\nTemplateGraphs=Classes,Methods\n");
    const std::string scaled = Dir.write("Scaled.def", "[BasicInfo]\nTemplateGraphs=Classes\n"
                                                       "[Graph Definitions]\nDispTimeScale=(sec)\n");
    auto graph = TSba_MultiDispData::CreateFromFile(nullptr, plain, false);
    EXPECT_EQ(graph->ClassName(), "TSba_MultiDispData");
    EXPECT_EQ(graph->GetGraphCount(), 2);
    EXPECT_EQ(graph->DispTimeScale, "(ms)");
    EXPECT_EQ(graph->GetGranularityValue(), 1.0);
    // The old entry shows that the list is actively emptied, not just left alone.
    TStringList lines;
    lines.Add("old");
    graph->GetDataAsText(lines);
    EXPECT_EQ(lines.Count(), 0);

    auto other = TSba_MultiDispData::CreateFromFile(nullptr, scaled, false);
    EXPECT_EQ(other->DispTimeScale, "(sec)");
    const std::string saved = Dir.file("Saved.def");
    {
        TMemIniFile ini(saved);
        other->SaveToIni(ini, false);
        ini.UpdateFile();
    }
    EXPECT_EQ(TMemIniFile(saved).ReadString("Graph Definitions", "DispTimeScale", ""), "(sec)");

    // Assign replaces the base graphs as well as the text: the count drops from two to the
    // source's one.
    graph->Assign(*other);
    EXPECT_EQ(graph->DispTimeScale, "(sec)");
    EXPECT_EQ(graph->GetGraphCount(), 1);
    // The overlay has no base graphs, so a count still at 1 proves that the assignment was
    // ignored.
    TSba_OverlayData overlay;
    graph->Assign(overlay);  // only from a multi-display graph
    EXPECT_EQ(graph->GetGraphCount(), 1);

    // Built is set by hand so that the reset is visible: Build reports success but leaves the flag
    // false.
    graph->Built = true;
    EXPECT_EQ(graph->Build(), 0);
    EXPECT_FALSE(graph->Built);
    EXPECT_FALSE(graph->CanStandardize());
    EXPECT_FALSE(graph->CanFindCorrelation());
}

TEST_F(MultiDispData, ResultNameGroupByOfEveryBaseGraph) {
    // With no base graphs nothing can refuse, so the answer is true.
    TSba_MultiDispData empty;
    EXPECT_TRUE(empty.AddResultNameGroupBy());
    TChartDataList list;
    list.push_back(test::Fake("a"));
    list.push_back(test::Fake("b"));
    TSba_MultiDispData graph(std::move(list));
    EXPECT_TRUE(graph.AddResultNameGroupBy());
    auto& second = dynamic_cast<test::TFakeGraph&>(*graph.BaseGraphs[1]);
    // One refusal makes the whole answer false. The first graph's count of 2 is one request from
    // each of the two calls.
    second.ResultNameAnswer = false;
    EXPECT_FALSE(graph.AddResultNameGroupBy());
    EXPECT_EQ(dynamic_cast<test::TFakeGraph&>(*graph.BaseGraphs[0]).ResultNameGroupBys, 2);
}

}  // namespace
}  // namespace sba
