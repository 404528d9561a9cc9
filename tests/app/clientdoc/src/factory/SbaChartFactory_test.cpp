// The chart factory: classes by chart type, one graph per result, merging, the cache of Simple
// templates and its section in the session file, and the names and files it refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "CombinedFixture.h"
#include "SbaChart.h"
#include "SbaChartFactory.h"
#include "SbaChartTemplate.h"
#include "SbaConstants.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaOverlayData.h"

namespace sba {
namespace {

using test::Fake;
using test::TFakeGraph;

// The cast to a reference throws std::bad_cast when the object is of another class, so a wrong
// type fails the test and is not read as a fake.
TFakeGraph& AsFake(TSba_ChartData& data) { return dynamic_cast<TFakeGraph&>(data); }

// Provides one result, a factory with an empty cache and a set of definition files. Most tests
// compare the counters of TFakeGraph to tell whether a graph was loaded, built or copied.
class ChartFactory : public ::testing::Test, public test::TCombinedFixture {
protected:
    ChartFactory() {
        result = AddResult("C:\\runs\\run1");
        WriteTemplate("Hits", "[BasicInfo]\nTitle=Hits\nChartType=Simple\n");
        // Has no ChartType. The cache tests show that it is treated like the Simple template
        // above, as it is kept in the cache too.
        WriteTemplate("Resp", "[BasicInfo]\nTitle=Response\n");
        // The Percentile entry is what keeps this template out of the cache.
        WriteTemplate("Pct", "[BasicInfo]\nTitle=Percentile\n[Graph Definitions]\nPercentile=1\n");
        // This template and the next name the two above as their parts, so their chart data is
        // expected to hold two graphs.
        WriteTemplate("Tiles", "[BasicInfo]\nTitle=Tiles\nChartType=Tile\nTemplateGraphs=Hits,Resp\n");
        WriteTemplate("Both", "[BasicInfo]\nTitle=Both\nChartType=Overlay\nTemplateGraphs=Hits,Resp\n");
        WriteTemplate("Schema", "[BasicInfo]\nTitle=Schema\nChartType=Schema\n");
    }

    std::unique_ptr<TSba_ChartTemplate> Template(const std::string& name) {
        return TSba_ChartTemplate::CreateFromFile(Dir.file("data/" + name + ".def"));
    }

    TSba_Result* result;
    TSba_ChartFactory factory;
};

// The position in the array is the chart type. Types 2 and 3 share the overlay class, and 4 and 8
// have no class, which is reported as an empty name and not as an error.
TEST_F(ChartFactory, ClassNamesByChartType) {
    const char* names[] = {"TSba_SingleChartData", "TSba_CorrelateData", "TSba_OverlayData", "TSba_OverlayData", "",
                           "TSba_BreakdownData",   "TSba_MultiDispData", "TSba_ExtDependData", ""};
    // The cast in the message is needed because a uint8_t would be printed as a character and not
    // as a number.
    for (uint8_t t = 0; t < 9; ++t) EXPECT_EQ(TSba_ChartFactory::ClassNameOfChartType(t), names[t]) << int(t);
}

TEST_F(ChartFactory, OneGraphPerResult) {
    const std::string hits = Dir.file("data/Hits.def");
    // A single result with an ordinary definition file gets one graph, and the group-by on the
    // result name is added to it once.
    auto one = factory.CreateChartDataForResults(kSingleChartDataClass, hits, {result});
    EXPECT_EQ(AsFake(*one).ResultNameGroupBys, 1);
    EXPECT_EQ(one->GetResult(), result);

    // The file name marks a graph saved with a session. Its definition is taken as it is, so the
    // group-by is not added a second time.
    const std::string saved = Dir.write("sess/Result2_Graph5.def", "[BasicInfo]\nTitle=Saved\n");
    auto restored = factory.CreateChartDataForResults(kSingleChartDataClass, saved, {result});
    EXPECT_EQ(AsFake(*restored).ResultNameGroupBys, 0);
    // The digits are optional, so "Result_Graph.def" counts as well. The two names after it do
    // not: in one the parts are split over directory and file, the other starts with a small
    // letter.
    EXPECT_TRUE(TSba_ChartFactory::IsSavedSessionGraph("C:\\s\\Result_Graph.def"));
    EXPECT_FALSE(TSba_ChartFactory::IsSavedSessionGraph("Result/Graph.def"));
    EXPECT_FALSE(TSba_ChartFactory::IsSavedSessionGraph("result2_Graph5.def"));

    TSba_Result* second = AddResult("/runs/run2");
    // More than one result gives an overlay with one graph for each, in the order of the results.
    // These graphs get no group-by on the result name.
    auto two = factory.CreateChartDataForResults(kSingleChartDataClass, hits, {result, second});
    auto* overlay = dynamic_cast<TSba_OverlayData*>(two.get());
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->GetGraphCount(), 2);
    EXPECT_EQ(overlay->BaseGraphs[1]->GetResult(), second);
    EXPECT_EQ(AsFake(*overlay->BaseGraphs[0]).ResultNameGroupBys, 0);

    // An empty list of results is a broken precondition and raises an assertion; it does not give
    // an empty chart.
    EXPECT_THROW(factory.CreateChartDataForResults(kSingleChartDataClass, hits, {}), EAssertionFailed);
    try {
        factory.CreateChartDataForResults("TSba_MultiChartData", hits, {result});
        FAIL() << "no exception";
    } catch (const EClassNotFound& e) {
        EXPECT_STREQ(e.what(), "Class TSba_MultiChartData not found");
    }
}

TEST_F(ChartFactory, ChartDataOfDefinitionFilesAndTemplates) {
    try {
        // The same Schema definition raises here, but gives null when it comes in as a template
        // further down. Callers have to handle both.
        factory.CreateChartDataForFile(Dir.file("data/Schema.def"), {result});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unexpected ChartType");
    }
    const std::string missing = Dir.file("data/None.def");
    try {
        factory.CreateChartDataForFile(missing, {result});
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Missing graph definition file " + missing);
    }
    EXPECT_EQ(factory.CreateChartDataForTemplate(*Template("Schema"), {result}), nullptr);

    auto tiles = factory.CreateChartDataForTemplate(*Template("Tiles"), {result});
    ASSERT_NE(dynamic_cast<TSba_OverlayData*>(tiles.get()), nullptr);
    EXPECT_EQ(tiles->GetGraphCount(), 2);
    auto fromFile = factory.CreateChartDataForFile(Dir.file("data/Both.def"), {result});
    EXPECT_EQ(fromFile->GetGraphCount(), 2);

    // A template name has to be a plain file name. Names with a directory, a drive or dots, and
    // the empty one, are refused with the same message as a missing file, which repeats the name
    // as it was given. Caching refuses them too.
    for (const char* name : {"..", "../Hits", "sub/Hits", "C:\\Hits", ""}) {
        TSba_ChartTemplate tmpl;
        tmpl.TemplateName = name;
        try {
            factory.CreateChartDataForTemplate(tmpl, {result});
            FAIL() << name;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Missing graph definition file ") + name);
        }
        EXPECT_THROW(factory.CacheTemplateGraph(name, {result}), EIniFileException) << name;
    }
}

TEST_F(ChartFactory, SecondOpeningOfASimpleTemplateIsACopyOfTheCachedGraph) {
    const auto tmpl = Template("Hits");
    // The counter is shared by the fakes of all tests, so only the difference to this starting
    // value means anything.
    const int loads = TFakeGraph::Loads();
    // Loads and builds the graph once. The caller gets one object and the cache keeps another, so
    // a change to the opened graph does not reach the cached one.
    auto first = factory.CreateChartDataForTemplate(*tmpl, {result});
    EXPECT_EQ(TFakeGraph::Loads(), loads + 1);
    EXPECT_EQ(AsFake(*first).Builds, 1);
    ASSERT_EQ(factory.CacheCount(), 1);
    EXPECT_NE(&factory.CachedGraph(0), first.get());

    auto second = factory.CreateChartDataForTemplate(*tmpl, {result});
    EXPECT_EQ(TFakeGraph::Loads(), loads + 1);  // not read or built again
    EXPECT_EQ(AsFake(*second).Builds, 0);
    EXPECT_NE(second.get(), &factory.CachedGraph(0));
    EXPECT_EQ(second->Title, "Hits");
    EXPECT_EQ(factory.CacheCount(), 1);

    // A global filter the cached graph cares about, and two results, go past the cache.
    AsFake(factory.CachedGraph(0)).FilterApplies = true;
    // The line above made the cached graph report that a global filter applies to it. A copy would
    // then show the wrong data, so the graph is loaded again and the count goes from loads + 1 to
    // loads + 2.
    factory.CreateChartDataForTemplate(*tmpl, {result});
    EXPECT_EQ(TFakeGraph::Loads(), loads + 2);
    TSba_Result* other = AddResult("/runs/run2");
    // The cached graph belongs to a single result, so it cannot serve a request for two.
    auto overlay = factory.CreateChartDataForTemplate(*tmpl, {result, other});
    EXPECT_EQ(overlay->GetGraphCount(), 2);
}

TEST_F(ChartFactory, TemplatesWithTheirOwnFilterNeverUseOrFillTheCache) {
    auto tmpl = Template("Hits");
    tmpl->Filter = std::make_unique<TSba_FilterData>();
    tmpl->Filter->AddNewDimension(0, "Host", "Host", "Host", "");
    tmpl->GroupByItems = "Host,Event Name,Vuser ID";
    // The plain template is put into the cache first. The load counted below then proves that the
    // cached graph was passed over and not merely absent.
    factory.CacheTemplateGraph("Hits", {result});
    ASSERT_EQ(factory.CacheCount(), 1);
    const int loads = TFakeGraph::Loads();
    auto data = factory.CreateChartDataForTemplate(*tmpl, {result});
    EXPECT_EQ(TFakeGraph::Loads(), loads + 1);
    EXPECT_EQ(AsFake(*data).FiltersApplied, 1);
    std::string groupBy;
    AsFake(*data).AdditionalGroupBy.GetText(groupBy);
    // The items are given with bare commas and come back separated by a comma and a space.
    EXPECT_EQ(groupBy, "Host, Event Name, Vuser ID");
    EXPECT_EQ(AsFake(*data).Builds, 1);
    // Still the one graph from the start: the filtered graph must not be kept, or a later plain
    // opening would receive it.
    EXPECT_EQ(factory.CacheCount(), 1);

    auto pct = factory.CreateChartDataForTemplate(*Template("Pct"), {result});
    EXPECT_EQ(factory.CacheCount(), 1);  // percentile graphs are not kept
}

TEST_F(ChartFactory, CacheTemplateGraphOncePerTemplate) {
    EXPECT_TRUE(factory.CacheTemplateGraph("Hits", {result}));
    // False means that the template is already in the cache, and nothing is done.
    EXPECT_FALSE(factory.CacheTemplateGraph("Hits", {result}));
    EXPECT_EQ(factory.CacheCount(), 1);
    EXPECT_EQ(AsFake(factory.CachedGraph(0)).Builds, 1);
    // True does not mean that a graph was stored. The percentile and the tile template both return
    // true, yet the count stays at 1.
    EXPECT_TRUE(factory.CacheTemplateGraph("Pct", {result}));
    EXPECT_TRUE(factory.CacheTemplateGraph("Tiles", {result}));
    EXPECT_EQ(factory.CacheCount(), 1);
    EXPECT_THROW(factory.CacheTemplateGraph("None", {result}), EIniFileException);

    auto copy = factory.CreateChartDataFromTemplate(*Template("Hits"), {result}, true, false);
    EXPECT_EQ(copy->Title, "Hits");
    EXPECT_EQ(factory.CacheCount(), 1);
    // "Resp" is not in the cache yet, so it is built once and kept, which takes the count from 1
    // to 2. The copy of "Hits" above left it unchanged.
    auto resp = factory.CreateChartDataFromTemplate(*Template("Resp"), {result}, true, false);
    EXPECT_EQ(AsFake(*resp).Builds, 1);
    EXPECT_EQ(factory.CacheCount(), 2);
    auto unbuilt = factory.CreateChartDataFromTemplate(*Template("Resp"), {result}, false, false);
    EXPECT_EQ(AsFake(*unbuilt).Builds, 0);
    factory.ClearCache();
    EXPECT_EQ(factory.CacheCount(), 0);
}

TEST_F(ChartFactory, CacheSectionOfTheSessionFile) {
    // The definition carries its own TemplateName, which differs from the file name. The index is
    // expected to hold "ThirdName" and not "Third", and to store the TableName under TableNum.
    WriteTemplate("Third", "[BasicInfo]\nTemplateName=ThirdName\n[Graph Definitions]\nTableName=T77T\n");
    for (const char* name : {"Hits", "Resp", "Third"}) factory.CacheTemplateGraph(name, {result});
    const std::string file = Dir.write("sess/FD.cf", "[Other]\nKey=kept\n");
    // Writes into the existing file and replaces only its own entries, so the foreign section
    // [Other] is still there afterwards.
    factory.SaveCacheIndexTo(file);
    TMemIniFile ini(file);
    // The section name is part of the file format and has to be read and written with exactly this
    // spelling.
    EXPECT_EQ(ini.ReadInteger("ExsistTemplateGraphs", "NumberOfGraphs", 0), 3);
    EXPECT_EQ(ini.ReadString("Graph_0", "TemplateName", ""), "Hits");
    EXPECT_EQ(ini.ReadString("Graph_2", "TemplateName", ""), "ThirdName");
    EXPECT_EQ(ini.ReadString("Graph_2", "TableNum", ""), "T77T");
    EXPECT_EQ(ini.ReadString("Other", "Key", ""), "kept");

    TSba_ChartFactory shorter;
    shorter.CacheTemplateGraph("Resp", {result});
    // Only one graph this time: the number drops from 3 to 1 and Graph_0 is overwritten, while
    // Graph_2 remains from the first save. A reader has to go by NumberOfGraphs and not by the
    // sections it finds.
    shorter.SaveCacheIndexTo(file);
    TMemIniFile again(file);
    EXPECT_EQ(again.ReadInteger("ExsistTemplateGraphs", "NumberOfGraphs", 0), 1);
    EXPECT_EQ(again.ReadString("Graph_0", "TemplateName", ""), "Resp");
    EXPECT_EQ(again.ReadString("Graph_2", "TemplateName", ""), "ThirdName");  // older sections stay

    Mgr.SessionFile = Dir.file("sess/sess.sba");
    // Takes the path from the session file of the result's session, which is set just before, and
    // not from the caller.
    shorter.SaveCacheIndex(*result);
    EXPECT_EQ(TMemIniFile(Dir.file("sess/sess.sba")).ReadInteger("ExsistTemplateGraphs", "NumberOfGraphs", 0), 1);
}

TEST_F(ChartFactory, ChartsOfTemplatesAndFiles) {
    // The chart keeps its own type, ctTile, although its data is the same overlay class that an
    // overlay chart uses.
    auto tiles = factory.CreateChartFromTemplate(*Template("Tiles"), {result});
    EXPECT_EQ(tiles->GetChartType(), ctTile);
    auto* overlay = dynamic_cast<TSba_OverlayData*>(tiles->GetChartData());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetGraphCount(), 2);

    // A schema chart is created without chart data, so GetChartData() can be null on a valid
    // chart. Opening the same definition as a file throws instead, as the last check shows.
    auto schema = factory.CreateChartFromTemplate(*Template("Schema"), {result});
    EXPECT_EQ(schema->GetChartData(), nullptr);
    EXPECT_EQ(schema->GetChartType(), ctSchema);

    auto simple = factory.CreateChartFromTemplate(*Template("Hits"), {result});
    EXPECT_EQ(simple->GetChartType(), ctSimple);
    EXPECT_EQ(simple->GetChartData()->Title, "Hits");

    auto both = factory.CreateChartFromFile(Dir.file("data/Both.def"), {result});
    EXPECT_EQ(both->GetChartType(), ctOverlay);
    EXPECT_EQ(both->GetChartData()->GetGraphCount(), 2);
    EXPECT_THROW(factory.CreateChartFromFile(Dir.file("data/Schema.def"), {result}), Exception);
}

class ChartMerge : public ChartFactory {
protected:
    // The two graphs are moved into the object, which owns them from then on.
    std::unique_ptr<TSba_CorrelateData> Correlate() {
        TChartDataList graphs;
        graphs.push_back(Fake("X", result));
        graphs.push_back(Fake("Y", result));
        return std::make_unique<TSba_CorrelateData>(std::move(graphs));
    }
};

TEST_F(ChartMerge, CorrelateAndSimpleGiveThreeGraphs) {
    auto correlate = Correlate();
    auto simple = Fake("S", result);
    // The correlation is taken apart and not nested: its two graphs and the simple one give 2 + 1
    // = 3, in the order of the arguments.
    auto merged = factory.MergeChartData(ctOverlay, correlate.get(), simple.get(), "Merged");
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->GetGraphCount(), 3);
    auto& overlay = dynamic_cast<TSba_OverlayData&>(*merged);
    EXPECT_EQ(overlay.BaseGraphs[0]->Title, "X");
    EXPECT_EQ(overlay.BaseGraphs[2]->Title, "S");
    EXPECT_NE(overlay.BaseGraphs[2].get(), simple.get());  // copies: the charts keep theirs
    EXPECT_EQ(correlate->GetGraphCount(), 2);
    EXPECT_EQ(merged->Title, "Merged");

    // The same graph may be given on both sides; it then appears twice.
    auto asCorrelate = factory.MergeChartData(ctCorrelate, simple.get(), simple.get(), "C");
    EXPECT_NE(dynamic_cast<TSba_CorrelateData*>(asCorrelate.get()), nullptr);
    EXPECT_EQ(asCorrelate->GetGraphCount(), 2);

    auto ext = Fake("E", result, kExtDependDataClass);
    // Graphs are copied with their own class, so the first one is still of the dependent class
    // inside the overlay.
    auto withExt = factory.MergeChartData(ctTile, ext.get(), simple.get(), "T");
    EXPECT_EQ(dynamic_cast<TSba_OverlayData&>(*withExt).BaseGraphs[0]->ClassName(), kExtDependDataClass);
}

TEST_F(ChartMerge, MergedCharts) {
    auto a = factory.CreateChartFromTemplate(*Template("Hits"), {result});
    auto b = factory.CreateChartFromTemplate(*Template("Resp"), {result});
    // The new title goes to the merged chart and to its data, and both are checked. A target type
    // without merging, or a chart without data, gives null.
    auto merged = factory.MergeCharts(ctCorrelate, a.get(), b.get(), "Hits by response");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetChartType(), ctCorrelate);
    EXPECT_EQ(merged->Title, "Hits by response");
    EXPECT_EQ(merged->GetChartData()->GetTypeName(), "Correlate");
    EXPECT_EQ(merged->GetChartData()->Title, "Hits by response");
    EXPECT_EQ(factory.MergeCharts(ctSchema, a.get(), b.get(), ""), nullptr);
    TSba_Chart schema(ctSchema);
    EXPECT_EQ(factory.MergeCharts(ctOverlay, a.get(), &schema, ""), nullptr);
}

TEST_F(ChartMerge, KindsWithoutMergeAndUncopyableGraphs) {
    auto a = Fake("A", result);
    auto b = Fake("B", result);
    EXPECT_EQ(factory.MergeChartData(ctSimple, a.get(), b.get(), ""), nullptr);
    EXPECT_EQ(factory.MergeChartData(ctSchema, a.get(), b.get(), ""), nullptr);
    EXPECT_EQ(factory.MergeChartData(ctOverlay, a.get(), nullptr, ""), nullptr);  // a chart without chart data
    TSba_OverlayData none, noneEither;
    // Both sides exist but hold no graphs, so there is nothing to merge, and the result is null
    // and not an empty overlay.
    EXPECT_EQ(factory.MergeChartData(ctOverlay, &none, &noneEither, ""), nullptr);
    // Bears a class name that cannot be copied. Unlike the cases above this raises an assertion,
    // whose text names the source file.
    auto plain = Fake("P", result, "TTestChartData");
    try {
        factory.MergeChartData(ctOverlay, a.get(), plain.get(), "");
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("SbaChartFactory.cpp"), std::string::npos) << e.what();
    }
}

TEST_F(ChartMerge, GranularitiesMerged) {
    struct Case {
        double first, second, minimum, expected;
    };
    // The expected value is the larger of the first graph's granularity and the minimum. With 5,
    // 10 and 1 it is 5; with 5, 10 and 8 the first is too fine and becomes 8. The second graph's
    // own granularity plays no part.
    const Case cases[] = {{5, 10, 1, 5}, {10, 5, 1, 10}, {5, 10, 8, 8}, {5, 5, 0, 5}};
    for (const Case& c : cases) {
        // Declared before the graphs because these point to them: locals are destroyed in reverse
        // order, so the sources outlive the graphs.
        TSba_Data firstSource, secondSource;
        auto a = Fake("A", result);
        auto b = Fake("B", result);
        a->Granularity = c.first, b->Granularity = c.second, b->MinGranularity = c.minimum;
        a->Data = &firstSource, b->Data = &secondSource;
        auto merged = factory.MergeChartData(ctOverlay, a.get(), b.get(), "");
        auto& overlay = dynamic_cast<TSba_OverlayData&>(*merged);
        EXPECT_EQ(AsFake(*overlay.BaseGraphs[0]).Granularity, c.expected) << c.first << "/" << c.second;
        EXPECT_EQ(AsFake(*overlay.BaseGraphs[1]).Granularity, c.expected);
        // FirstRun stays true for a source whose granularity already fits and turns false for one
        // that had to change. With 5, 10 and 1 the first source keeps true and the second gets
        // false; with 5, 10 and 8 both get false.
        EXPECT_EQ(firstSource.FirstRun, c.first == c.expected);
        EXPECT_EQ(secondSource.FirstRun, c.second == c.expected);
    }
}

}  // namespace
}  // namespace sba
