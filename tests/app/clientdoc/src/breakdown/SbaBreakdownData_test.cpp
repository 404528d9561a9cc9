// The breakdown graph: its tree from a hand-built measurement tree (top node by fact table, flags,
// child order, dropped items, paths), the copy a chart data's Assign makes, the component mode of
// Build and BuildOverlay, and the drill into a component through its base graphs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BreakdownServices.h"
#include "CombinedFixture.h"
#include "MsrsTree.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownTree.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaIdsDimension.h"

namespace sba {
namespace {

using test::TFakeGraph;

// Names of filter dimensions. The tests switch a base graph's behaviour by putting a dimension of
// one of these names into its filter, even without any id in it.
constexpr char kComponentPath[] = "Component Hierarchical Path";
constexpr char kTransactionPath[] = "Transaction Hierarchical Path";

// One row of a flat list from which the tree is built. Fields hold the kind, the caption and an
// optional detail, in that order, and may be cut short or empty.
struct TItem {
    int32_t Id;
    int32_t Parent;  // -1: the root
    // 0 for the transaction level and 1 for anything below it, however deep; it is stored as the
    // item's Kind.
    uint8_t Level;
    std::vector<std::string> Fields;
};

std::unique_ptr<TMsrsTree> MeasurementTree(const std::vector<TItem>& items) {
    auto tree = std::make_unique<TMsrsTree>();
    for (const TItem& i : items) {
        // The parent is looked up among the items already added and used without a check, so a row
        // must come after its parent's row in the list. Parent -1 has to find the root.
        TMsrTreeItem* parent = tree->FindById(i.Parent);
        TMsrTreeItem* item = parent->AddChild();
        item->SetId(i.Id);
        item->Kind = i.Level;
        for (const std::string& f : i.Fields) item->Fields.Add(f);
    }
    return tree;
}

// Transactions with pages and components; "stray" is a page at the transaction level.
const std::vector<TItem> kItems = {
    {1, -1, 0, {"Transaction", "login"}},
    {2, 1, 1, {"Image", "logo"}},
    {3, 1, 1, {"Page", "home (main URL)", "x"}},
    {4, 3, 1, {"Image", "banner"}},
    {5, 3, 1, {"Text", "body"}},
    {6, 1, 1, {"Text", "css"}},
    {7, 1, 1, {"Transaction", "inner"}},
    {8, 1, 1, {"Image", "icon"}},
    {10, -1, 0, {"Transaction", "logout"}},
    {11, 10, 1, {"Page", "bye"}},
    {12, 10, 1, {}},
    {20, -1, 0, {"Transaction", "batch"}},
    {21, 20, 1, {"Transaction", "group", "concurrent group"}},
    {22, 21, 1, {"Page", "start (main URL)"}},
    {30, -1, 0, {"Page", "stray"}},
    {31, 30, 1, {"Text", "lost"}},
    {40, -1, 0, {"Transaction"}},
};

// A tool that only builds the measurement tree of Items.
class TFakeTool : public IBreakdownMgrTool {
public:
    // Both arguments are kept as references, so the list and the counter must outlive the tool.
    // The counter belongs to the services because a new tool may be made for each request.
    TFakeTool(const std::vector<TItem>& items, int& asked) : items_(items), asked_(asked) {}
    void IndexBreakdownDefs() override {}
    TBDDirToDatas& GetDefs() override { return defs_; }
    TImageList* GetImages() override { return nullptr; }
    void GetBreakdowns(TSba_ChartForm&, int32_t, TSba_SeriesInfo*, TSba_Series*, int32_t, TBDDirToDataPtrs&,
                       TBDDirToDataPtrs&) override {}
    void GetMsrsTreeBuilds(TSba_ChartForm&, int32_t, TSba_Series*, int32_t, TSba_MsrsTreeBuildArray&) override {}
    void ApplyBreakdown(TSba_ChartForm&, int32_t, TSba_Series*, int32_t, const TMsrBD&, bool) override {}
    void RemoveBreakdown(TSba_ChartForm&, int32_t, TSba_Series*, int32_t, const TMsrBD&, bool) override {}
    void CreateMsrsTreeCfg(TSba_ChartForm&, int32_t, TSba_SeriesInfo*, TSba_Series*, int32_t,
                           const TSba_MsrsTreeBuild&, TTreeProps&, TComPtr<IMsrInfosCfg>&) override {}
    std::unique_ptr<TMsrsTree> BuildTree() override {
        // Counts how often the measurement tree is really built, which is how a test sees whether
        // a graph reuses its breakdown tree.
        ++asked_;
        return MeasurementTree(items_);
    }

private:
    const std::vector<TItem>& items_;
    int& asked_;
    TBDDirToDatas defs_;
};

// Registers itself as the breakdown services while it lives and clears them at the end, so two of
// these must not exist at the same time: the first to go would clear the registration for both.
class TFakeServices : public IBreakdownServices {
public:
    TFakeServices() { SetBreakdownServices(this); }
    ~TFakeServices() { SetBreakdownServices(nullptr); }
    TSba_DatabaseDataModule* GetDatabase() const override { return nullptr; }
    std::unique_ptr<IBreakdownMgrTool> CreateBreakdownMgrTool() override {
        return std::make_unique<TFakeTool>(Items, Asked);
    }
    std::vector<TItem> Items = kItems;
    int Asked = 0;
};

// A base graph that records its breakdown calls and keeps the filter values it is given.
class TComponentGraph : public TFakeGraph {
public:
    explicit TComponentGraph(std::string title) : TFakeGraph(std::move(title), kSingleChartDataClass) {}
    TSba_Dimension* AddFilterValue(const std::string& name, const std::string& value, bool, bool) override {
        Added.push_back(name + "=" + value);
        TSba_Dimension* d = Filter.FindDimension(name);
        // The dimension is made at the first value and found again for later ones, so ids gather
        // in one dimension. The returned pointer is used because the object passed in is a
        // temporary.
        if (!d) d = Filter.AddDimension(TSba_IdsDimension(name, "", nullptr), false);
        static_cast<TSba_IdsDimension*>(d)->AddId(static_cast<int32_t>(StrToInt(value)));
        return d;
    }
    int32_t ShowBreakdownLevel(int32_t pathId, bool asParent, const std::string& kind) override {
        // Gives texts such as "3 parent Component Breakdown", or "11 " for a path id that is not a
        // parent and has no kind.
        Levels.push_back(IntToStr(pathId) + (asParent ? " parent " : " ") + kind);
        return LevelCode;
    }
    // Only counts the call and leaves the filter alone, so whatever a test finds in the filter
    // afterwards was not touched here.
    void ClearAdditionalFilter(bool) override { ++Clears; }
    std::vector<std::string> Added, Levels;
    int32_t LevelCode = 0;
    int Clears = 0;
};

class BreakdownData : public ::testing::Test {
protected:
    // A breakdown graph over Count component graphs whose first reads Table.
    std::unique_ptr<TSba_BreakdownData> Graph(const std::string& table, size_t count = 3) {
        // All base graphs of the test point at this one data object. A later call with another
        // table changes it for earlier graphs too, so a test builds the tree of one graph before
        // it makes the next.
        data_.MainFactTableName = table;
        TChartDataList list;
        for (size_t i = 0; i < count; ++i) {
            auto g = std::make_unique<TComponentGraph>("g" + IntToStr(static_cast<int64_t>(i)));
            g->Data = &data_;
            // Runs later, when the graph is built, so i is captured by value. The name tells the
            // tests which base graph an info came from.
            g->Fill = [i](TSba_SeriesInfo& info) { info.GraphName = "g" + IntToStr(static_cast<int64_t>(i)); };
            list.push_back(std::move(g));
        }
        return std::make_unique<TSba_BreakdownData>(std::move(list));
    }
    static TComponentGraph& Base(TSba_BreakdownData& graph, size_t i) {
        // A cast to a reference, so a base graph of another type throws at once instead of giving
        // a null pointer.
        return dynamic_cast<TComponentGraph&>(*graph.BaseGraphs[i]);
    }
    // The path goes into base graph 1, not into the first one, and it holds no id: its presence
    // alone is enough to change what Build does.
    static void EnterComponentMode(TSba_BreakdownData& graph) {
        Base(graph, 1).Filter.AddDimension(TSba_IdsDimension(kComponentPath, "", nullptr), false);
    }
    static std::vector<std::string> Captions(const TBreakdownComponent& node) {
        std::vector<std::string> captions;
        for (const auto& c : node.Children) captions.push_back(c->Caption);
        return captions;
    }

    TFakeServices services_;
    TSba_Data data_;
};

TEST_F(BreakdownData, TopNodeByFactTable) {
    // The two known tables give a top node with path id -1; any other table here gives a
    // placeholder with -2 and no children. Five items stand at the top of the list, and without
    // the page "stray" four remain.
    const struct {
        const char* Table;
        const char* Kind;
        const char* Caption;
        int32_t PathId;
        int Children;
    } cases[] = {
        {"Breakdown_meter", "Component Breakdown", "Web Page Breakdown", -1, 4},
        {"Event_meter", "Transaction Breakdown", "Transaction Breakdown", -1, 4},
        {"Vuser_meter", "", "", -2, 0},
    };
    for (const auto& c : cases) {
        auto graph = Graph(c.Table);
        graph->BuildBreakdownTree();
        const TBreakdownComponent& root = *graph->BreakdownTree->Root;
        EXPECT_EQ(root.Kind, c.Kind) << c.Table;
        EXPECT_EQ(root.Caption, c.Caption) << c.Table;
        EXPECT_EQ(root.PathId, c.PathId) << c.Table;
        EXPECT_EQ(root.Parent, nullptr);
        EXPECT_EQ(root.ChildCount(), c.Children) << c.Table;
        std::string kind;
        graph->GetBreakdownKind(kind);
        EXPECT_EQ(kind, c.Kind);
    }
    // Transactions only: no pages below them.
    auto transactions = Graph("Event_meter");
    transactions->BuildBreakdownTree();
    // "login" has five items directly below it, among them the transaction "inner", and none of
    // them is taken over for this table.
    EXPECT_EQ(transactions->BreakdownTree->Root->GetChild(0)->ChildCount(), 0);
    // The tree's own list holds the pages, so with transactions only it is empty although the top
    // node has children.
    EXPECT_EQ(transactions->BreakdownTree->Count(), 0);

    // The placeholder root finds nothing and touches no filter.
    auto other = Graph("Vuser_meter");
    other->SetViewState(2);
    // 2 is the answer for a component that is not found. The view state was set to 2 beforehand to
    // show that it stays; a successful call sets it to 0, as the drill test below checks.
    EXPECT_EQ(other->ShowBreakdownComponent(1), 2);
    EXPECT_EQ(other->GetViewState(), 2);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Base(*other, i).Added.empty());
    EXPECT_FALSE(other->IsComponentActive("login"));
}

TEST_F(BreakdownData, FlagsOrderAndPaths) {
    auto graph = Graph("Breakdown_meter");
    graph->EnsureBreakdownTree();
    // The second call has to keep the existing tree, so the tool is asked only once.
    graph->EnsureBreakdownTree();
    EXPECT_EQ(services_.Asked, 1);
    TBreakdownComponent& root = *graph->BreakdownTree->Root;
    // A page at the transaction level is dropped with its children; items with fewer than two
    // fields are uncaptioned transactions or pages by their level.
    EXPECT_EQ(Captions(root), (std::vector<std::string>{"login", "logout", "batch", ""}));
    EXPECT_EQ(root.FindByName("lost", -2), nullptr);
    EXPECT_EQ(root.FindById(40)->Kind, "Transaction");
    EXPECT_EQ(root.FindById(12)->Kind, "Page");
    EXPECT_EQ(root.FindById(12)->Caption, "");

    TBreakdownComponent& login = *root.GetChild(0);
    // Children are grouped by kind: transactions, pages, texts, images. The two images stay as
    // they stand in the measurement tree, ids 2 and 8, so "logo" comes before "icon".
    EXPECT_EQ(Captions(login), (std::vector<std::string>{"inner", "home (main URL)", "css", "logo", "icon"}));
    // The page with the main URL directly below "login" gives it a breakdown. HasMainUrl is for
    // another case, the concurrent group checked below.
    EXPECT_TRUE(login.HasBreakdown);
    EXPECT_FALSE(login.HasMainUrl);
    EXPECT_FALSE(root.GetChild(1)->HasBreakdown);  // logout: no main URL below it
    // The main page "start" lies below the concurrent group, not directly below "batch". The group
    // is marked as holding it, and the breakdown itself is credited to the transaction above.
    const TBreakdownComponent& group = *root.GetChild(2)->GetChild(0);
    EXPECT_EQ(group.Detail, "concurrent group");
    EXPECT_FALSE(group.HasBreakdown);
    EXPECT_TRUE(group.HasMainUrl);
    EXPECT_TRUE(root.GetChild(2)->HasBreakdown);
    EXPECT_EQ(login.GetChild(1)->Detail, "x");

    // The pages in tree order: "home", "bye", the uncaptioned id 12 and "start". The dropped page
    // "stray" is not among them.
    ASSERT_EQ(graph->BreakdownTree->Count(), 4);
    EXPECT_EQ(graph->BreakdownTree->GetItem(0)->Caption, "home (main URL)");
    EXPECT_EQ(graph->BreakdownTree->GetItem(1)->Caption, "bye");
    EXPECT_EQ(graph->BreakdownTree->GetItem(3)->Caption, "start (main URL)");
    // An index past the end gives null here and does not raise.
    EXPECT_EQ(graph->BreakdownTree->GetItem(4), nullptr);

    std::string path;
    graph->BreakdownTree->GetItem(0)->GetPathText(path);
    // The top node is left out of a path. Asked for its own path, it answers "Highest Level", and
    // the text replaces what the string held before.
    EXPECT_EQ(path, "login -> home (main URL)");
    root.GetPathText(path);
    EXPECT_EQ(path, "Highest Level");
    EXPECT_EQ(root.FindById(5)->Caption, "body");
    EXPECT_EQ(root.FindById(5)->GetParentId(), 3);
    EXPECT_EQ(root.FindByName("body", 3), root.FindById(5));
    // A name counts only below the given parent: "body" belongs to page 3, so it is not found
    // under transaction 1.
    EXPECT_EQ(root.FindByName("body", 1), nullptr);
    EXPECT_EQ(graph->BreakdownTree->PathIdMap->FindNode(11), root.FindById(11));

    std::vector<TBreakdownComponent*> nodes;
    // The name joins a transaction and a page with ":", and the result is the transaction node,
    // not the page.
    EXPECT_TRUE(graph->FindActiveComponents("login:home (main URL)", nodes, true));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0], &login);
    EXPECT_TRUE(graph->IsComponentActive("batch"));
    // "logout" has no main URL and so no breakdown. The call must also empty the list, which still
    // holds "login" from the call before.
    EXPECT_FALSE(graph->FindActiveComponents("logout:bye", nodes, true));
    EXPECT_TRUE(nodes.empty());
    EXPECT_FALSE(graph->IsComponentActive("group"));  // a concurrent group is never a transaction
}

TEST_F(BreakdownData, AssignCopiesTheTree) {
    auto source = std::make_unique<TFakeGraph>("source");
    auto tree = std::make_unique<TBreakdownTree>();
    // The tree is put together by hand here, without a breakdown graph: first the top node, then
    // the items filled in below it.
    tree->ReplaceRoot(kComponentBreakdown, "Web Page Breakdown", -1);
    FillBreakdownTree(*tree, *MeasurementTree(kItems));
    source->SetBreakdownTree(std::move(tree));
    TFakeGraph target("target");
    target.Assign(*source);
    // Kept only to compare addresses. The source is destroyed before the copy is looked at, so a
    // node shared between the two would be left dangling.
    const TBreakdownTree* own = source->BreakdownTree.get();
    source.reset();
    ASSERT_NE(target.BreakdownTree, nullptr);
    EXPECT_NE(target.BreakdownTree.get(), own);
    TBreakdownComponent& root = *target.BreakdownTree->Root;
    EXPECT_EQ(root.Kind, kComponentBreakdown);
    EXPECT_EQ(Captions(*root.GetChild(0)), (std::vector<std::string>{"inner", "home (main URL)", "css", "logo", "icon"}));
    EXPECT_TRUE(root.GetChild(0)->HasBreakdown);
    EXPECT_EQ(target.BreakdownTree->Count(), 4);
    // The id map and each node's Tree pointer have to lead into the copy. Copying them as they
    // were would leave them pointing into the destroyed source.
    EXPECT_EQ(target.BreakdownTree->PathIdMap->FindNode(5), root.FindById(5));
    EXPECT_EQ(root.FindById(5)->Tree, target.BreakdownTree.get());

    TFakeGraph plain("plain");
    // Assigning from a graph without a tree has to drop the tree copied before, not keep it.
    target.Assign(plain);
    EXPECT_EQ(target.BreakdownTree, nullptr);
    std::unique_ptr<TBreakdownTree> taken = plain.ExtractBreakdownTree();
    EXPECT_EQ(taken, nullptr);
}

TEST_F(BreakdownData, BuildAndOverlayByMode) {
    // Five graphs, one more than there are different display types in component mode, so that the
    // type of the last one shows what happens when they run out.
    auto graph = Graph("Breakdown_meter", 5);
    // No filter holds the component path yet, so only the first base graph is built and shown.
    EXPECT_EQ(graph->Build(), 0);
    EXPECT_EQ(Base(*graph, 0).Builds, 1);
    EXPECT_EQ(Base(*graph, 1).Builds, 0);
    TDisplayOptions options;
    options.DisplayType = sbScatter;
    // Pies are given for every series, yet none appears in the results below: the first graph
    // follows DisplayType and the others have fixed types.
    options.SDisplayTypes = {sbPie, sbPie, sbPie, sbPie, sbPie};
    TSba_SeriesInfoArray infos;
    graph->BuildOverlay(options, infos);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0]->GraphName, "g0");
    EXPECT_EQ(infos[0]->DisplayOptions.DisplayType, sbScatter);

    EnterComponentMode(*graph);
    EXPECT_EQ(graph->Build(), 0);
    // Now all graphs are built. The first one was already built once before, hence 2 against 1.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Base(*graph, i).Builds, i == 0 ? 2 : 1);
    graph->BuildOverlay(options, infos);
    // The first graph keeps the chosen type, the next ones get bar, line and area, and from the
    // fourth on it stays area.
    const TDisplayType expected[] = {sbScatter, sbBar, sbLine, sbArea, sbArea};
    ASSERT_EQ(infos.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(infos[i]->DisplayOptions.DisplayType, expected[i]) << i;
    EXPECT_EQ(graph->GetSeriesInfos(), infos);

    // A single failing base graph is enough: its code is returned by Build and the whole graph
    // counts as not ready, so the overlay raises instead of showing the other four.
    Base(*graph, 3).BuildCode = 1;
    EXPECT_EQ(graph->Build(), 1);
    EXPECT_TRUE(graph->NotReady);
    try {
        graph->BuildOverlay(options, infos);
        FAIL() << "no exception";
    } catch (const ESba_NoDataException& e) {
        EXPECT_STREQ(e.what(), "No Data to be displayed");
    }
    // The list still held five infos from the overlay before. It is emptied along with the graph's
    // own list, so no caller goes on with old series.
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(graph->SeriesInfoCount(), 0);
}

TEST_F(BreakdownData, ShowComponentDrillsThroughTheBaseGraphs) {
    auto graph = Graph("Breakdown_meter");
    graph->SetViewState(2);
    // The path is put into the first base graph only. Base graph 1 stays without it, which the
    // check for path id -2 below relies on.
    Base(*graph, 0).Filter.AddDimension(TSba_IdsDimension(kComponentPath, "", nullptr), false);
    EXPECT_EQ(graph->ShowBreakdownComponent(1), 0);
    EXPECT_EQ(graph->GetViewState(), 0);
    // The subtree of "login" in the tree's order, into the current (first) base graph.
    EXPECT_EQ(Base(*graph, 0).Added,
              (std::vector<std::string>{kComponentPath + std::string("=1"), kComponentPath + std::string("=7"),
                                        kComponentPath + std::string("=3"), kComponentPath + std::string("=5"),
                                        kComponentPath + std::string("=4"), kComponentPath + std::string("=6"),
                                        kComponentPath + std::string("=2"), kComponentPath + std::string("=8")}));
    // The first page's level goes to the component graphs with the tree's kind.
    EXPECT_TRUE(Base(*graph, 0).Levels.empty());
    // "home" is the first page below "login" in the tree's order, so its id 3 is sent, marked as
    // the parent whose components are wanted.
    EXPECT_EQ(Base(*graph, 1).Levels, (std::vector<std::string>{"3 parent Component Breakdown"}));
    EXPECT_EQ(Base(*graph, 2).Levels, (std::vector<std::string>{"3 parent Component Breakdown"}));

    int32_t pathId = 0;
    bool asParent = false;
    // Both variables start with other values to show that the call sets them even when there is no
    // component path.
    graph->GetBreakdownPathId(pathId, asParent);
    EXPECT_EQ(pathId, -2);  // base graph 1 has no component path yet
    EXPECT_TRUE(asParent);
    auto& ids = static_cast<TSba_IdsDimension&>(
        *Base(*graph, 1).Filter.AddDimension(TSba_IdsDimension(kComponentPath, "", nullptr), false));
    // With two ids in the path only one is reported, here 4, which was added last. Whether it is
    // shown as a parent comes from the dimension's own flag.
    ids.AddId(9);
    ids.AddId(4);
    ids.AsParent = false;
    graph->GetBreakdownPathId(pathId, asParent);
    EXPECT_EQ(pathId, 4);
    EXPECT_FALSE(asParent);

    // A base graph that answers non-zero stops the drill; a build without data stops it at once.
    Base(*graph, 1).LevelCode = 3;
    // Base graph 1 answers 3, which becomes the result, and base graph 2 keeps the single level
    // from the first drill.
    EXPECT_EQ(graph->ShowBreakdownLevel(11, false, ""), 3);
    EXPECT_EQ(Base(*graph, 2).Levels.size(), 1u);
    Base(*graph, 0).BuildCode = 1;
    // The first graph's build code 1 wins over the 3 that base graph 1 would still answer. That
    // graph has two levels, from the first drill and the call before, and gets no third.
    EXPECT_EQ(graph->ShowBreakdownLevel(11, false, ""), 1);
    EXPECT_EQ(Base(*graph, 1).Levels.size(), 2u);
    // No node has id 99, so the answer is 2, the code for not found, and not the build code 1 that
    // is still set.
    EXPECT_EQ(graph->ShowBreakdownComponent(99), 2);
}

TEST_F(BreakdownData, TransactionFilterResetAndGroupByDialog) {
    auto graph = Graph("Event_meter");
    graph->EnsureBreakdownTree();
    TComponentGraph& first = Base(*graph, 0);
    first.Filter.AddDimension(TSba_IdsDimension(kTransactionPath, "", nullptr), false);
    first.Filter.AddDimension(TSba_IdsDimension(kComponentPath, "", nullptr), false);
    graph->SetViewState(1);
    // For this table the reset takes away only the transaction path; the component path in the
    // same filter has to stay.
    graph->ResetBreakdownFilter();
    EXPECT_EQ(first.Filter.FindDimension(kTransactionPath), nullptr);
    EXPECT_NE(first.Filter.FindDimension(kComponentPath), nullptr);

    // The first graph is the source for the others. It has one ordinary column and the component
    // path, which need different treatment, and "Old" stands for an earlier choice that must be
    // replaced.
    first.AdditionalGroupBy.Add("Host");
    first.AdditionalGroupBy.Add(kComponentPath);
    Base(*graph, 1).AdditionalGroupBy.Add("Old");
    graph->ApplyGroupByDialog();
    // The component path does not appear in the group-by text of the other graphs but turns up as
    // a dimension in their filters, where it was not before the call.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(Base(*graph, i).Clears, 1);
        EXPECT_NE(Base(*graph, i).Filter.FindDimension(kComponentPath), nullptr);
        std::string text;
        Base(*graph, i).AdditionalGroupBy.GetText(text);
        EXPECT_EQ(text, "Host");
    }
    // The first graph is only read from, so its own filter is not cleared.
    EXPECT_EQ(first.Clears, 0);
    EXPECT_FALSE(graph->CanStandardize());
    EXPECT_FALSE(graph->HasAppSightLink());
}

}  // namespace
}  // namespace sba
