// The overlay's series infos: the base graphs' own, each drawn with its display type, nested
// overlays flattened, axes switched by standardization, and freed once.
#include <gtest/gtest.h>

#include "CombinedFixture.h"
#include "AppSightBridge.h"
#include "SbaOverlayData.h"

namespace sba {
namespace {

using test::Fake;
using test::TFakeGraph;

// A base graph whose series info has one series "<title>" with a value of `value`.
std::unique_ptr<TFakeGraph> WithSeries(const std::string& title, double value = 1) {
    // Fill runs later, when the fake's series info is made, so it captures its values by copy. The
    // info takes over the released series. The points are value times 1, 3 and 5: a value of 100
    // gives 100, 300 and 500, with an average of 300.
    auto g = Fake(title);
    g->Fill = [title, value](TSba_SeriesInfo& info) {
        info.GraphName = title;
        info.AddSeries(test::MakeSeries(title, {0, 1, 2}, {value, value * 3, value * 5}).release());
    };
    return g;
}

// Takes base-class pointers, unlike a list of fakes, so that an overlay can itself be a base graph
// of another overlay.
std::unique_ptr<TSba_OverlayData> OverlayOf(std::vector<std::unique_ptr<TSba_ChartData>> graphs) {
    TChartDataList list;
    for (auto& g : graphs) list.push_back(std::move(g));
    return std::make_unique<TSba_OverlayData>(std::move(list));
}

using test::FakeAt;

std::vector<std::string> InfoNames(const TSba_SeriesInfoArray& infos) {
    std::vector<std::string> names;
    for (auto* i : infos) names.push_back(i->GraphName);
    return names;
}

TEST(OverlayData, DisplayTypesPerBaseGraph) {
    struct Case {
        std::vector<TDisplayType> given;
        std::vector<TDisplayType> used;
    };
    // Entry i of SDisplayTypes goes to base graph i. Where the list is too short the general
    // DisplayType, sbBar, fills in: two entries leave the third graph with sbBar. A fourth entry
    // has no graph and is ignored.
    const Case cases[] = {
        {{}, {sbBar, sbBar, sbBar}},
        {{sbLine, sbArea}, {sbLine, sbArea, sbBar}},
        {{sbLine, sbArea, sbScatter, sbPie}, {sbLine, sbArea, sbScatter}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<TSba_ChartData>> v;
        for (const char* t : {"a", "b", "c"}) v.push_back(WithSeries(t));
        auto overlay = OverlayOf(std::move(v));
        TDisplayOptions options;
        options.DisplayType = sbBar;
        options.SDisplayTypes = c.given;
        TSba_SeriesInfoArray infos;
        overlay->BuildOverlay(options, infos);
        ASSERT_EQ(infos.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(infos[i]->DisplayOptions.DisplayType, c.used[i]) << c.given.size() << " " << i;
            EXPECT_EQ(infos[i], FakeAt(*overlay, i).GetSeriesInfo(0));  // the base graph's own
        }
        EXPECT_EQ(overlay->SeriesInfoCount(), 3);
        EXPECT_EQ(overlay->GetSeriesInfos(), infos);
    }
}

TEST(OverlayData, NestedOverlayGivesAllItsInfosInOrder) {
    std::vector<std::unique_ptr<TSba_ChartData>> inner;
    inner.push_back(WithSeries("n1"));
    inner.push_back(WithSeries("n2"));
    std::vector<std::unique_ptr<TSba_ChartData>> outer;
    outer.push_back(WithSeries("first"));
    outer.push_back(OverlayOf(std::move(inner)));
    auto overlay = OverlayOf(std::move(outer));
    TDisplayOptions options;
    options.DisplayType = sbLine;
    // There are two entries for the two direct base graphs, although three infos result. sbLine is
    // never used, since at both levels every graph finds an entry.
    options.SDisplayTypes = {sbBar, sbArea};
    TSba_SeriesInfoArray infos;
    overlay->BuildOverlay(options, infos);
    EXPECT_EQ(InfoNames(infos), (std::vector<std::string>{"first", "n1", "n2"}));
    // The nested overlay hands the same array on to its own base graphs.
    EXPECT_EQ(infos[0]->DisplayOptions.DisplayType, sbBar);
    EXPECT_EQ(infos[1]->DisplayOptions.DisplayType, sbBar);
    EXPECT_EQ(infos[2]->DisplayOptions.DisplayType, sbArea);

    // Building again replaces the entries; freeing the overlay frees each info once.
    overlay->BuildOverlay(options, infos);
    // A count of six would mean that the entries of the first build had been kept beside the new
    // ones.
    EXPECT_EQ(overlay->SeriesInfoCount(), 3);
}

TEST(OverlayData, DefaultOptionsCarryEachBaseGraphsType) {
    std::vector<std::unique_ptr<TSba_ChartData>> v;
    v.push_back(WithSeries("a"));
    v.push_back(WithSeries("b"));
    auto overlay = OverlayOf(std::move(v));
    // No series info exists yet, so each graph answers with its own DisplayType, and the general
    // type is taken from the first graph.
    FakeAt(*overlay, 0).DisplayType = sbBar;
    FakeAt(*overlay, 1).DisplayType = sbArea;
    TDisplayOptions options;
    overlay->GetDefaultDisplayOptions(options);
    EXPECT_EQ(options.DisplayType, sbBar);
    EXPECT_EQ(options.SDisplayTypes, (TDisplayTypesArray{sbBar, sbArea}));

    TDisplayOptions built;
    built.DisplayType = sbScatter;
    FakeAt(*overlay, 1).UpdateSeriesInfo(built);  // a series info of its own now decides
    overlay->GetDefaultDisplayOptions(options);
    EXPECT_EQ(options.SDisplayTypes, (TDisplayTypesArray{sbBar, sbScatter}));
}

TEST(OverlayData, StandardizingMovesTheSecondGraphsSeriesBetweenAxes) {
    std::vector<std::unique_ptr<TSba_ChartData>> v;
    // The series are 1, 3, 5 and 100, 300, 500, far enough apart to make separate axes useful
    // until both are standardized.
    v.push_back(WithSeries("a", 1));
    v.push_back(WithSeries("b", 100));
    auto overlay = OverlayOf(std::move(v));
    TDisplayOptions options;
    options.DisplayType = sbLine;
    TSba_SeriesInfoArray infos;
    // The infos must be built before the axes are switched, because that change is made on their
    // series. The pointers in the array stay valid throughout, so the same series are checked
    // after every step.
    overlay->BuildOverlay(options, infos);

    // In raw form the second graph's series goes to axis 1 while the first stays on axis 0.
    // Standardized values share a scale, so both then use axis 0.
    overlay->Unstandardize();
    EXPECT_EQ(infos[0]->GetSeries(0)->VertAxis, 0);
    EXPECT_EQ(infos[1]->GetSeries(0)->VertAxis, 1);
    EXPECT_FALSE(overlay->IsStandardized());

    overlay->Standardize();
    EXPECT_EQ(infos[0]->GetSeries(0)->VertAxis, 0);
    EXPECT_EQ(infos[1]->GetSeries(0)->VertAxis, 0);
    EXPECT_TRUE(overlay->IsStandardized());
    EXPECT_TRUE(FakeAt(*overlay, 1).IsStandardized());
    EXPECT_LT(infos[1]->GetSeries(0)->YValues()[0], 0);  // below the average of 300

    overlay->Unstandardize();
    EXPECT_EQ(infos[1]->GetSeries(0)->VertAxis, 1);
    // The original 500 is restored after the round trip; the small tolerance allows for
    // floating-point rounding.
    EXPECT_NEAR(infos[1]->GetSeries(0)->YValues()[2], 500, 1e-6);
}

TEST(OverlayData, AFailingBaseGraphLeavesNoInfos) {
    std::vector<std::unique_ptr<TSba_ChartData>> v;
    v.push_back(WithSeries("a"));
    v.push_back(WithSeries("b"));
    auto overlay = OverlayOf(std::move(v));
    TDisplayOptions options;
    TSba_SeriesInfoArray infos;
    // A first successful build leaves two infos. The next one fails at the second graph, after the
    // first has been handled, so a count of 0 shows that neither old nor partial entries remain.
    overlay->BuildOverlay(options, infos);
    FakeAt(*overlay, 1).Fill = [](TSba_SeriesInfo&) { throw Exception("no rows"); };
    EXPECT_THROW(overlay->BuildOverlay(options, infos), Exception);
    EXPECT_EQ(overlay->SeriesInfoCount(), 0);
}

// A base graph that answers the bridge-link questions as told.
class TLinkGraph : public TFakeGraph {
public:
    // The single series is named after the title, which lets a test address this graph by series
    // name. The per-series answer ignores the name it is given, so picking the right graph is left
    // to the overlay. Link can still be changed after construction.
    TLinkGraph(const std::string& title, bool link) : TFakeGraph(title), Link(link) {
        Fill = [title](TSba_SeriesInfo& info) {
            info.GraphName = title;
            info.AddSeries(test::MakeSeries(title, {0, 1}, {1, 2}).release());
        };
    }
    bool HasAppSightLink() override { return Link; }
    bool HasAppSightLinkForSeries(const std::string&) override { return Link; }
    bool Link;
};

TEST(OverlayData, BridgeLinkAsksTheBaseGraphs) {
    // The bridge path is global state, so the destructor puts it back to empty even when the test
    // is left by an exception, and later tests do not see it.
    struct Restore {
        ~Restore() { SetAppSightBridgePath(""); }
    } restore;
    std::vector<std::unique_ptr<TSba_ChartData>> v;
    v.push_back(std::make_unique<TLinkGraph>("off", false));
    v.push_back(std::make_unique<TLinkGraph>("on", true));
    auto overlay = OverlayOf(std::move(v));
    TDisplayOptions options;
    TSba_SeriesInfoArray infos;
    // Building gives the graphs their series, which the lookups by series name below need.
    overlay->BuildOverlay(options, infos);
    TSba_OverlayData empty;

    EXPECT_FALSE(overlay->HasAppSightLink());  // no path: never offered
    EXPECT_FALSE(empty.HasAppSightLink());
    SetAppSightBridgePath("bridge.so");
    EXPECT_TRUE(overlay->HasAppSightLink());
    // With a path set, an overlay without base graphs says yes, whereas one whose graphs all
    // refuse says no, as the last check shows.
    EXPECT_TRUE(empty.HasAppSightLink());
    // The graph that holds the series decides: "off" is refused although the other graph has a
    // link, and "none" is in no graph.
    EXPECT_FALSE(overlay->HasAppSightLinkForSeries("off"));
    EXPECT_TRUE(overlay->HasAppSightLinkForSeries("on"));
    EXPECT_FALSE(overlay->HasAppSightLinkForSeries("none"));
    // The answer follows at once without a new build, so it is asked from the graphs on each call.
    dynamic_cast<TLinkGraph&>(*overlay->BaseGraphs[1]).Link = false;
    EXPECT_FALSE(overlay->HasAppSightLink());
}

}  // namespace
}  // namespace sba
