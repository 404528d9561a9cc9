// The multi graph's operations over its base graphs: building, granularity, filters, results,
// texts, definition files and copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "CombinedFixture.h"
#include "SbaConstants.h"
#include "SbaCorrelateData.h"
#include "SbaOverlayData.h"
#include "SbaData.h"
#include "SbaGroupBy.h"
#include "SbaResult.h"
#include "SbaSingleChartData.h"

namespace sba {
namespace {

using test::Fake;
using test::TFakeGraph;

// Ownership moves one pointer at a time because a vector of derived unique_ptr does not convert to
// a list of base ones. The order is kept, so fakes[i] becomes base graph i.
TChartDataList Graphs(std::vector<std::unique_ptr<TFakeGraph>> fakes) {
    TChartDataList list;
    for (auto& f : fakes) list.push_back(std::move(f));
    return list;
}

using test::FakeAt;

// Each test builds a multi graph over fakes, sets their public fields to steer the answers, then
// reads the fakes' counters to see which base graphs were reached. The combined fixture supplies
// the results, the template files and the directory for definition files.
class MultiChartData : public ::testing::Test, public test::TCombinedFixture {
protected:
    // Makes one fake per title in the given order, so FakeAt(*overlay, i) is the graph named
    // titles[i]. All of them share the one result pointer, null unless given; tests that need
    // mixed results replace it on a single fake afterwards.
    std::unique_ptr<TSba_OverlayData> Overlay(std::vector<std::string> titles, TSba_Result* result = nullptr) {
        std::vector<std::unique_ptr<TFakeGraph>> fakes;
        for (auto& t : titles) fakes.push_back(Fake(t, result));
        return std::make_unique<TSba_OverlayData>(Graphs(std::move(fakes)));
    }
};

TEST_F(MultiChartData, CreatedFromChartsTheGraphsAreMembersAndViewStateIsOne) {
    auto overlay = Overlay({"A", "B"});
    EXPECT_EQ(overlay->GetViewState(), 1);
    EXPECT_EQ(overlay->GetGraphCount(), 2);
    // Being put in a multi graph clears Standalone on each base graph; no separate call does it.
    EXPECT_FALSE(FakeAt(*overlay, 0).Standalone);
    EXPECT_FALSE(FakeAt(*overlay, 1).Standalone);
    // The view state is used as a zero-based index here, so the initial 1 selects the second
    // graph.
    EXPECT_EQ(overlay->GetCurrentGraph(), overlay->BaseGraphs[1].get());
}

TEST_F(MultiChartData, OneBaseGraphViewStatePastItReadsTheLastAndOutOfRangeIndicesRaise) {
    auto overlay = Overlay({"only"});
    // The initial view state of 1 has no matching graph when index 0 is the only one, so the
    // current graph falls back to the last instead of raising.
    EXPECT_EQ(overlay->GetCurrentGraph(), overlay->BaseGraphs[0].get());
    EXPECT_EQ(overlay->GetFilter(), &FakeAt(*overlay, 0).Filter);
    EXPECT_EQ(overlay->GetGraph(0), overlay->BaseGraphs[0].get());
    // Unlike the view state, an explicit index is never clamped: with one graph, 1 and -1 are the
    // nearest values outside the range on either side, and both raise.
    EXPECT_THROW(overlay->GetGraph(1), EAssertionFailed);
    EXPECT_THROW(overlay->GetGraph(-1), EAssertionFailed);
    // A try block is used because the message is checked as well as the type. The search is for a
    // part of the text, so the message may carry more around it.
    try {
        overlay->GetResultByIndex(1);
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("Result Index out of bounds"), std::string::npos) << e.what();
    }
    // Without base graphs, calls that must have a graph to answer raise, while the time flag and
    // the axis title have a neutral answer and return it.
    TSba_OverlayData empty;
    EXPECT_THROW(empty.GetCurrentGraph(), EAssertionFailed);
    EXPECT_THROW(empty.GetGranularityValue(), EAssertionFailed);
    EXPECT_FALSE(empty.IsAbsoluteTime());
    EXPECT_EQ(empty.GetXAxisTitle(), "");
}

TEST_F(MultiChartData, BuildStopsAtTheFirstFailingBaseGraph) {
    auto overlay = Overlay({"A", "B"});
    // A non-zero build code counts as failure and is returned unchanged. The second graph's build
    // count of 0 shows that the loop ended there.
    FakeAt(*overlay, 0).BuildCode = 1;
    EXPECT_EQ(overlay->Build(), 1);
    EXPECT_TRUE(overlay->NotReady);
    EXPECT_EQ(FakeAt(*overlay, 1).Builds, 0);

    // A new Build starts over and clears NotReady once all graphs succeed. The second graph's
    // count is 1, not 2, because the failed attempt never reached it.
    FakeAt(*overlay, 0).BuildCode = 0;
    EXPECT_EQ(overlay->Build(), 0);
    EXPECT_FALSE(overlay->NotReady);
    EXPECT_EQ(FakeAt(*overlay, 1).Builds, 1);
}

TEST_F(MultiChartData, GranularitiesAndRebuild) {
    auto overlay = Overlay({"A", "B", "C"});
    // All base minimums are 0, yet the answer is 1, so the multi graph never reports less than 1
    // here. With 0, 30 and 0 the largest value, 30, wins.
    FakeAt(*overlay, 0).MinGranularity = 0;
    FakeAt(*overlay, 1).MinGranularity = 0;
    FakeAt(*overlay, 2).MinGranularity = 0;
    EXPECT_EQ(overlay->GetMinimumGranularity(), 1);
    FakeAt(*overlay, 1).MinGranularity = 30;
    EXPECT_EQ(overlay->GetMinimumGranularity(), 30);

    // Rebuild takes the granularity of the first graph and gives it to the others before they are
    // built: 15 set on graph 0 alone ends up on graphs 1 and 2.
    FakeAt(*overlay, 0).Granularity = 15;
    EXPECT_EQ(overlay->Rebuild(), 0);
    EXPECT_EQ(FakeAt(*overlay, 1).Granularity, 15);
    EXPECT_EQ(FakeAt(*overlay, 2).Granularity, 15);
    EXPECT_EQ(FakeAt(*overlay, 0).Builds, 2);  // its own rebuild, then the multi graph's build
    EXPECT_EQ(FakeAt(*overlay, 2).Builds, 1);

    // Setting the scale directly differs from Rebuild in that no graph serves as the source; the
    // first one is changed from 15 to 60 like the rest.
    overlay->SetGranularityScale(60);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(FakeAt(*overlay, i).Granularity, 60);
}

TEST_F(MultiChartData, ResetFilterToTemplateOfACorrelateLeavesTheXGraph) {
    // The lambda fills the vector with push_back because an initializer list would have to copy
    // its unique_ptr elements, which cannot be copied.
    auto correlate = std::make_unique<TSba_CorrelateData>(Graphs([] {
        std::vector<std::unique_ptr<TFakeGraph>> v;
        v.push_back(Fake("X"));
        v.push_back(Fake("Y"));
        return v;
    }()));
    // Index 0 of a correlate graph is the X graph, and its filter must survive the reset; the Y
    // graph at index 1 is reset. An overlay has no such special graph and resets both.
    correlate->ResetFilterToTemplate(false);
    EXPECT_EQ(FakeAt(*correlate, 0).Resets, 0);
    EXPECT_EQ(FakeAt(*correlate, 1).Resets, 1);

    auto overlay = Overlay({"A", "B"});
    overlay->ResetFilterToTemplate(true);
    EXPECT_EQ(FakeAt(*overlay, 0).Resets, 1);
    EXPECT_EQ(FakeAt(*overlay, 1).Resets, 1);
}

TEST_F(MultiChartData, FlagsForwardedAndCombined) {
    auto overlay = Overlay({"A", "B"});
    overlay->SetAbsoluteTime(true);
    EXPECT_TRUE(overlay->AbsoluteTime);
    EXPECT_TRUE(FakeAt(*overlay, 0).AbsoluteTime && FakeAt(*overlay, 1).AbsoluteTime);
    overlay->SetStandardized(true);
    EXPECT_TRUE(FakeAt(*overlay, 1).IsStandardized());
    overlay->SetUseQueryCache(false);
    EXPECT_FALSE(FakeAt(*overlay, 0).UseQueryCache);

    // The fakes refuse a filter until told otherwise. Only the second one is switched on, so a
    // true answer proves that the search goes on after a refusal.
    const TSba_FilterData filter;
    EXPECT_FALSE(overlay->IsFilterApplicable(filter));
    FakeAt(*overlay, 1).FilterApplies = true;
    EXPECT_TRUE(overlay->IsFilterApplicable(filter));
    EXPECT_TRUE(overlay->ApplyFilter(filter));
    EXPECT_EQ(FakeAt(*overlay, 0).FiltersApplied, 1);  // every graph, not only until the first
    EXPECT_EQ(FakeAt(*overlay, 1).FiltersApplied, 1);
    EXPECT_TRUE(overlay->IsFilterAsTemplate());
    EXPECT_TRUE(TSba_OverlayData().IsFilterAsTemplate());  // true for none

    double from = 0, to = 0;
    EXPECT_FALSE(overlay->GetValueRange(from, to));
    // The combined range is the smallest start and the largest end. From 5..7 and -2..6 it is
    // -2..7, with each bound coming from a different graph, so returning either graph's own range
    // would fail.
    FakeAt(*overlay, 0).HasRange = true, FakeAt(*overlay, 0).RangeFrom = 5, FakeAt(*overlay, 0).RangeTo = 7;
    FakeAt(*overlay, 1).HasRange = true, FakeAt(*overlay, 1).RangeFrom = -2, FakeAt(*overlay, 1).RangeTo = 6;
    EXPECT_TRUE(overlay->GetValueRange(from, to));
    EXPECT_EQ(from, -2);
    EXPECT_EQ(to, 7);
}

TEST_F(MultiChartData, DataAsTextOfOverlayCorrelateAndMixedResults) {
    // The text shows only the last part of the result's path. This one uses backslashes and the
    // later /runs/R2 uses forward slashes, so both separators are covered.
    TSba_Result* r = AddResult("C:\\runs\\R");
    auto overlay = Overlay({"A", "B"}, r);
    overlay->SetTypeName("Overlay");
    TStringList lines;
    // The old line must be gone afterwards: GetDataAsText replaces the contents of the list and
    // does not append. The later calls reuse the same list and rely on this.
    lines.Add("old");
    overlay->GetDataAsText(lines);
    EXPECT_EQ(lines.Text(), "Graph Type: \tOverlay\nGraph 1: \t\tA\nGraph 2: \t\tB\nResult: \t\tR\n");

    std::vector<std::unique_ptr<TFakeGraph>> v;
    v.push_back(Fake("A", r));
    v.push_back(Fake("B", r));
    TSba_CorrelateData correlate(Graphs(std::move(v)));
    correlate.GetDataAsText(lines);
    EXPECT_EQ(lines.Text(), "Graph Type: \tCorrelate\nBase Graph: \tA\nAdditional: \tB\nResult: \t\tR\n");

    TSba_Result* r2 = AddResult("/runs/R2");
    // Graphs 0 and 2 share R while graph 1 gets R2. The last line names each result once, in order
    // of first use, and its label changes to the plural.
    auto mixed = Overlay({"A", "B", "C"}, r);
    FakeAt(*mixed, 1).Result = r2;
    EXPECT_TRUE(mixed->HasMixedResults());
    mixed->GetDataAsText(lines);
    EXPECT_EQ(lines[lines.Count() - 1], "Results: \t\tR\r\tR2");
}

TEST_F(MultiChartData, MixedResultsAlsoInsideNestedGraphs) {
    TSba_Result* r = AddResult("R");
    TSba_Result* r2 = AddResult("R2");
    auto inner = Overlay({"a", "b"}, r);
    EXPECT_FALSE(inner->HasMixedResults());
    // The inner overlay is changed before it is moved into the outer list, since the pointer is
    // null after the move. Its first graph still has R, so the difference lies one level down, in
    // its second graph.
    FakeAt(*inner, 1).Result = r2;
    TChartDataList outer;
    outer.push_back(Fake("x", r));
    outer.push_back(std::move(inner));
    TSba_OverlayData nested(std::move(outer));
    EXPECT_TRUE(nested.HasMixedResults());
    EXPECT_EQ(nested.GetResult(), r);
}

TEST_F(MultiChartData, TemplateGraphsWinOverNumGraphsWithTitlesAndFilters) {
    WriteTemplate("Hits", "[BasicInfo]\nTitle=Hits per Second\n");
    WriteTemplate("Resp", "[BasicInfo]\nTitle=Response Time\n");
    // TemplateGraphs names two graphs and NumGraphs says five; two are made. Each name is also the
    // section of that graph: an empty Title keeps the template's title, a filled one replaces it.
    // Filters sit in sections numbered from 0 and belong to their graph alone, so Hits has none.
    const std::string file = Dir.write("G.def",
                                       "[BasicInfo]\nTitle=Both\nTemplateGraphs=Hits,Resp\nNumGraphs=5\n"
                                       "[Hits]\nTitle=\n"
                                       "[Resp]\nTitle=Own title\nNumAdditionalFilters=1\n"
                                       "[Resp_AdditionalFilter0]\nDimension=Host\nDimensionTableName=Host\nValues=a,b\n");
    TSba_Result* r = AddResult("R");
    auto overlay = TSba_OverlayData::CreateFromFile(r, file, false);
    ASSERT_EQ(overlay->GetGraphCount(), 2);
    EXPECT_EQ(overlay->Title, "Both");
    EXPECT_EQ(overlay->GetViewState(), 1);
    EXPECT_TRUE(overlay->Committed);
    EXPECT_EQ(FakeAt(*overlay, 0).Title, "Hits per Second");
    EXPECT_EQ(FakeAt(*overlay, 1).Title, "Own title");
    EXPECT_EQ(FakeAt(*overlay, 0).Filter.GetDimensionCount(), 0);
    ASSERT_EQ(FakeAt(*overlay, 1).Filter.GetDimensionCount(), 1);
    EXPECT_EQ(FakeAt(*overlay, 1).Filter.GetDimension(0)->Dimension, "Host");
    EXPECT_EQ(FakeAt(*overlay, 0).Result, r);
}

TEST_F(MultiChartData, BadDefinitions) {
    // Neither source of base graphs is usable here: TemplateGraphs is absent and NumGraphs is 0.
    // Creation then raises and does not return an empty graph.
    const std::string none = Dir.write("None.def", "[BasicInfo]\nTitle=x\nNumGraphs=0\n");
    try {
        TSba_OverlayData::CreateFromFile(nullptr, none, false);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Base Graphs not defined!");
    }
    // A template name that is a parent reference or contains either kind of slash is answered as a
    // missing definition, with the name quoted exactly as it stood in the file.
    for (const char* name : {"..", "../Hits", "a/b", "a\\b"}) {
        const std::string file = Dir.write("Bad.def", std::string("[BasicInfo]\nTemplateGraphs=") + name + "\n");
        try {
            TSba_OverlayData::CreateFromFile(nullptr, file, false);
            FAIL() << name;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Missing graph definition file ") + name);
        }
    }
}

TEST_F(MultiChartData, CompanionFilesSavedAndReadBack) {
    const std::string file = Dir.file("G.def");
    auto overlay = Overlay({"A", "B", "C"});
    {
        // TMemIniFile holds its changes in memory, so UpdateFile has to run before the file is
        // read back below.
        TMemIniFile ini(file);
        overlay->SaveToIni(ini, false);
        ini.UpdateFile();
    }
    // Companion names come from the main file's name without its extension plus the zero-based
    // graph index, so G.def gives G_BaseGraph0.def to G_BaseGraph2.def.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::filesystem::exists(Dir.file("G_BaseGraph" + std::to_string(i) + ".def")));
    TMemIniFile saved(file);
    EXPECT_EQ(saved.ReadInteger("BasicInfo", "NumGraphs", 0), 3);
    EXPECT_EQ(saved.ReadString("BasicInfo", "Title", "none"), "none");  // the multi graph writes nothing else

    auto back = TSba_OverlayData::CreateFromFile(nullptr, file, false);
    ASSERT_EQ(back->GetGraphCount(), 3);
    EXPECT_EQ(FakeAt(*back, 2).Title, "C");

    TStringList names;
    // The list receives every file written, companions first and the main file last: three graphs
    // give four names.
    overlay->SaveAsBaseGraph(Dir.file("H.def"), names);
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(names[0], Dir.file("H_BaseGraph0.def"));
    EXPECT_EQ(names[2], Dir.file("H_BaseGraph2.def"));
    EXPECT_EQ(names[3], Dir.file("H.def"));
}

TEST_F(MultiChartData, CorrelateLendsItsSeriesInfoToBothBaseGraphsWhileSaving) {
    std::vector<std::unique_ptr<TFakeGraph>> v;
    v.push_back(Fake("X"));
    v.push_back(Fake("Y"));
    TSba_CorrelateData correlate(Graphs(std::move(v)));
    // Both infos are handed to the graphs and never deleted here. The raw pointer is kept so that
    // the check after saving can compare identity, not just the name.
    auto* own = new TSba_SeriesInfo;
    own->GraphName = "x own";
    FakeAt(correlate, 0).SetSeriesInfo(own);
    auto* info = new TSba_SeriesInfo;
    info->GraphName = "correlated";
    correlate.SetSeriesInfo(info);
    const std::string file = Dir.file("C.def");
    // This ini is never flushed. NumGraphs is read from its memory, while the companion files are
    // read from disk, because SaveToIni writes those itself.
    TMemIniFile ini(file);
    correlate.SaveToIni(ini, false);
    EXPECT_EQ(TMemIniFile(Dir.file("C_BaseGraph0.def")).ReadString("BasicInfo", "SeriesInfo", ""), "correlated");
    EXPECT_EQ(TMemIniFile(Dir.file("C_BaseGraph1.def")).ReadString("BasicInfo", "SeriesInfo", ""), "correlated");
    EXPECT_EQ(ini.ReadInteger("BasicInfo", "NumGraphs", 0), 2);
    EXPECT_EQ(FakeAt(correlate, 0).GetSeriesInfo(0), own);  // its own info is back and still alive
    // The Y graph had no info before saving, so the lent one must be taken away again and not left
    // behind.
    EXPECT_EQ(FakeAt(correlate, 1).SeriesInfoCount(), 0);
}

TEST_F(MultiChartData, AssignCopiesTheBaseGraphsByFamily) {
    std::vector<std::unique_ptr<TFakeGraph>> v;
    v.push_back(Fake("X"));
    v.push_back(Fake("Y"));
    // One base graph of each family: a single graph, a correlate and a nested overlay. The copy
    // must make new objects, keep each class and also copy the graphs nested inside.
    TChartDataList mixed;
    mixed.push_back(Fake("single"));
    mixed.push_back(std::make_unique<TSba_CorrelateData>(Graphs(std::move(v))));
    mixed.push_back(Overlay({"o1", "o2"}));
    TSba_OverlayData source(std::move(mixed));
    source.Title = "source";

    const auto copy = TSba_OverlayData::CreateCopy(source);
    ASSERT_EQ(copy->GetGraphCount(), 3);
    EXPECT_EQ(copy->Title, "source");
    EXPECT_NE(copy->BaseGraphs[0].get(), source.BaseGraphs[0].get());
    EXPECT_EQ(copy->BaseGraphs[0]->Title, "single");
    EXPECT_EQ(copy->BaseGraphs[1]->ClassName(), "TSba_CorrelateData");
    EXPECT_EQ(copy->BaseGraphs[1]->GetGraphCount(), 2);
    EXPECT_EQ(copy->BaseGraphs[2]->ClassName(), "TSba_OverlayData");
    // The infos belong to the base graphs, so the copy's list must not free them as well.
    EXPECT_FALSE(copy->SeriesInfos.OwnsObjects());

    TChartDataList odd;
    // The third argument gives the fake a class name that Assign does not know how to copy. The
    // exception has to come before the target's own graphs are dropped, which is why "kept" must
    // still be there.
    odd.push_back(Fake("plain", nullptr, "TTestChartData"));
    TSba_OverlayData uncopyable(std::move(odd));
    TSba_OverlayData target(TChartDataList{});
    target.BaseGraphs.push_back(Fake("kept"));
    EXPECT_THROW(target.Assign(uncopyable), EAssertionFailed);
    ASSERT_EQ(target.GetGraphCount(), 1);
    EXPECT_EQ(target.BaseGraphs[0]->Title, "kept");
}

TEST_F(MultiChartData, MeasurementNamesSplitByTheSecondBaseGraph) {
    auto single = std::make_unique<TSba_SingleChartData>();
    single->SetResult(nullptr);
    single->Data->GroupBy.Basic.Add("Transaction Name");
    single->Data->GroupBy.Additional.Add(kResultNameDimension);
    TChartDataList graphs;
    // The name is split by the group-by of the graph at index 1, so the single graph goes second
    // and a plain fake fills the first place.
    graphs.push_back(Fake("first"));
    graphs.push_back(std::move(single));
    TSba_OverlayData overlay(std::move(graphs));
    TStringList pairs;
    // The parts between colons are matched in order to the basic and then the additional
    // dimensions: login goes to Transaction Name, run1 to Result Name.
    overlay.SplitMeasurementName("login:run1", pairs, false, false);
    EXPECT_EQ(pairs.Text(), "Transaction Name=login\nResult Name=run1\n");

    // There is no second graph to split by. The list still holds two pairs from the call before,
    // so a count of 0 shows that it is cleared even then.
    auto one = Overlay({"only"});
    one->SplitMeasurementName("login:run1", pairs, false, false);
    EXPECT_EQ(pairs.Count(), 0);
}

}  // namespace
}  // namespace sba
