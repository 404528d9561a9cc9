// The breakdown tool's rule part: indexing the definitions, which breakdowns apply to a selection
// and which can be removed, the tree builds of a graph and the reduced measurement tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ActnList.h"
#include "BreakdownMgrDataModule.h"
#include "BreakdownToolFixture.h"
#include "MsrsTree.h"
#include "SbaContinuousDimension.h"
#include "SbaMsrsGroups.h"

namespace sba {
namespace {

using test::TBreakdownGraph;
using test::TDef;
using test::TGraphSpec;
using IdList = std::vector<int32_t>;

// Test fixture with the global dimensions against which the tool's rules are tested. A test loads
// definitions, describes a graph by template name, group-by dimensions, series name, raw values
// and added breakdowns, and compares the ids of the definitions offered for breaking down or for
// removal. The remaining tests cover the index of the definitions, the tree builds that fit a
// graph and the tree reduced from the manager's one.
class BreakdownMgrToolTest : public test::BreakdownToolTest {
protected:
    BreakdownMgrToolTest() {
        global_.Discrete("Transaction Name", {"login", "logout", "checkout"});
        global_.Discrete("Component", {"a", "b"});
        global_.Discrete("Layer", {"x"});
        // Has no value besides N/A, so a breakdown by it, or one that targets it, has nothing to
        // show and must not be offered.
        global_.Discrete("Empty", {"N/A"});
        global_.Ids("Page Id", {7});
        TSba_ContinuousDimension elapsed("Elapsed", "", nullptr);  // real values, but not a list
        elapsed.AddRange(TContinuousDimensionValue{0, 100});
        global_.Metadata.AddDimensionCopy(elapsed);
    }
};

// Definition 2 refers to item 99, which the index can't resolve, so it is left out: two entries
// remain and a lookup of id 2 gives -1. The index must give each remaining definition its position
// in the list.
TEST_F(BreakdownMgrToolTest, IndexesDefinitionsWithBothItemsAndTheFamilies) {
    Definitions({{1, "", "", 1, 2, "", "Component"},
                 {2, "", "", 1, 2, "", "Layer", -1, "", 99},
                 {3, "", "", 1, 2, "", "Layer"}});
    ASSERT_EQ(tool_->Defs.size(), 2u);
    for (const TBDDirToData& entry : tool_->Defs)
        EXPECT_EQ(tool_->DefIndex.GetIndex(entry.MsrBD->Id), &entry - tool_->Defs.data());
    EXPECT_EQ(tool_->DefIndex.GetIndex(2), -1);
    ASSERT_EQ(tool_->FamilyGroups.size(), 2u);
    EXPECT_EQ(tool_->FamilyGroups[0]->Id, 4);
    EXPECT_EQ(tool_->FamilyGroups[1]->Id, 5);
    EXPECT_EQ(tool_->GetImages(), &mgr_->MsrBDs->Images);

    TAction action;
    // Sets two of the four action pointers so that indexing again has something to clear. The
    // action is a local of this test, and an entry that kept it would point to a dead object.
    tool_->Defs[0].DownAction = tool_->Defs[0].UpButtonAction = &action;
    tool_->IndexBreakdownDefs();
    ASSERT_EQ(tool_->Defs.size(), 2u);
    for (const TBDDirToData& entry : tool_->Defs) {
        EXPECT_EQ(entry.DownAction, nullptr);
        EXPECT_EQ(entry.DownButtonAction, nullptr);
        EXPECT_EQ(entry.UpAction, nullptr);
        EXPECT_EQ(entry.UpButtonAction, nullptr);
    }
}

// Only family group 5 of the two expected ones is in the database. The missing one leaves no null
// entry behind, and group 7 isn't taken for a family.
TEST_F(BreakdownMgrToolTest, AMissingFamilyGroupIsLeftOut) {
    Definitions({}, "INSERT INTO [TempalteGroups] VALUES (5, 'family b');\n"
                    "INSERT INTO [TempalteGroups] VALUES (7, 'other');\n");
    ASSERT_EQ(tool_->FamilyGroups.size(), 1u);
    EXPECT_EQ(tool_->FamilyGroups[0]->Id, 5);
}

// Each case gives the definitions, a graph and the ids expected on offer. Several cases differ
// from a neighbour in one detail only, so that a failure points to the rule that broke.
TEST_F(BreakdownMgrToolTest, DownTest) {
    struct Case {
        const char* what;
        std::vector<TDef> defs;
        TGraphSpec graph;
        bool withSeries;
        IdList down;
    };
    const TDef anyTrx{1, "", "", 1, 2, "", "Component"};
    // Applies to login and logout only and names definition 3 as its parent. For "logout" it is
    // offered itself; for "checkout" the search goes on to the parent, which is offered although
    // it is disabled.
    const TDef twoValues{2, "Transaction Name", "login,logout", 1, 2, "Transaction Name", "Component", 3};
    // Disabled: reached only as the parent of another definition.
    const TDef parent{3, "Transaction Name", "", 1, 2, "Transaction Name", "Layer", -1, "", 2, 0};
    // The same as the parent above but with the unresolved item 99, so it never enters the index
    // and the search for "checkout" ends with nothing.
    const TDef unindexed{3, "Transaction Name", "", 1, 2, "Transaction Name", "Layer", -1, "", 99, 0};
    const TDef enabled{3, "Transaction Name", "", 1, 2, "Transaction Name", "Layer"};
    // The series is grouped by Page but the target dimension holds ids, so the raw value is
    // compared and not the text "home": 7 is known, 8 is not, and the text "7" doesn't count as an
    // id.
    const TDef page{4, "Page", "", 1, 2, "Page Id", "Component"};
    const Case cases[] = {
        {"no source dimension", {anyTrx}, {}, true, {1}},
        {"no source dimension, other template", {anyTrx}, {"Other"}, true, {}},
        {"no source dimension, breakdown only N/A", {{1, "", "", 1, 2, "", "Empty"}}, {}, true, {}},
        {"a listed value", {twoValues, parent}, {"Trx", {"Transaction Name"}, "logout"}, true, {2}},
        {"a third value: the parent", {twoValues, parent}, {"Trx", {"Transaction Name"}, "checkout"}, true, {3}},
        {"a third value, unindexed parent", {twoValues, unindexed}, {"Trx", {"Transaction Name"}, "checkout"}, true, {}},
        {"a value the target dimension lacks", {enabled}, {"Trx", {"Transaction Name"}, "nobody"}, true, {}},
        {"already broken down: neither it nor its parent",
         {twoValues, parent},
         {"Trx", {"Transaction Name"}, "checkout:a", {}, {"Component"}},
         true,
         {}},
        {"breakdown by the source dimension across groups",
         {{5, "Transaction Name", "", 1, 2, "Transaction Name", "Transaction Name"}},
         {},
         true,
         {5}},
        {"breakdown by the source dimension within one group",
         {{5, "Transaction Name", "", 3, 3, "Transaction Name", "Transaction Name"}},
         {},
         true,
         {}},
        {"ids target dimension holds the raw id", {page}, {"Trx", {"Page"}, "home", {Variant(int32_t{7})}}, true, {4}},
        {"ids target dimension lacks the raw id", {page}, {"Trx", {"Page"}, "home", {Variant(int32_t{8})}}, true, {}},
        {"ids target dimension, raw part not an id", {page}, {"Trx", {"Page"}, "home", {Variant("7")}}, true, {}},
        {"discrete target dimension holds the value",
         {{6, "Transaction Name", "", 1, 2, "Transaction Name", "Component"}},
         {"Trx", {"Transaction Name"}, "login"},
         true,
         {6}},
        {"other kind of target dimension",
         {{6, "Transaction Name", "", 1, 2, "Elapsed", "Component"}},
         {"Trx", {"Transaction Name"}, "login"},
         true,
         {}},
        {"target dimension unknown",
         {{6, "Transaction Name", "", 1, 2, "Nowhere", "Component"}},
         {"Trx", {"Transaction Name"}, "login"},
         true,
         {}},
        {"no series: the target dimension has real values", {enabled}, {}, false, {3}},
        {"no series: target dimension only N/A", {{3, "Transaction Name", "", 1, 2, "Empty", "Layer"}}, {}, false, {}},
        {"in the target templates: no target test", {{3, "Transaction Name", "", 3, 3, "Empty", "Layer"}}, {}, true, {3}},
        {"disabled", {{1, "", "", 1, 2, "", "Component", -1, "", 2, 0}}, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loads a new set for each case; a definition left over from the case before would show up
        // as an extra id.
        Definitions(c.defs);
        TBreakdownGraph graph(c.graph);
        IdList down, up;
        Offered(graph, c.withSeries, down, up);
        EXPECT_EQ(down, c.down);
    }
}

// With Component and then Layer added, only definition 2, the Layer one, can be removed. Once the
// graph has just Component, definition 1 is offered, so stacked breakdowns come off in reverse
// order.
TEST_F(BreakdownMgrToolTest, OnlyTheLastStackedBreakdownIsOfferedForRemoval) {
    Definitions({{1, "Transaction Name", "", 3, 3, "Transaction Name", "Component"},
                 {2, "Component", "", 3, 3, "Component", "Layer"}});
    {
        TBreakdownGraph graph({"Trx", {"Transaction Name"}, "login:a:x", {}, {"Component", "Layer"}});
        IdList down, up;
        Offered(graph, true, down, up);
        EXPECT_EQ(up, (IdList{2}));
    }
    TBreakdownGraph graph({"Trx", {"Transaction Name"}, "login:a", {}, {"Component"}});
    IdList down, up;
    Offered(graph, true, down, up);
    EXPECT_EQ(up, (IdList{1}));
}

// A breakdown can be removed only if it was added to the graph, not if the template groups by it
// anyway, and only if the definition has the same source and target group, here 3. A source
// dimension isn't required.
TEST_F(BreakdownMgrToolTest, RemovalCases) {
    struct Case {
        const char* what;
        TDef def;
        TGraphSpec graph;
        IdList up;
    };
    const Case cases[] = {
        {"added by a breakdown", {1, "Transaction Name", "", 3, 3, "", "Component"},
         {"Trx", {"Transaction Name"}, "login:a", {}, {"Component"}}, {1}},
        {"grouped by the template itself", {1, "Transaction Name", "", 3, 3, "", "Component"},
         {"Trx", {"Transaction Name", "Component"}, "login:a"}, {}},
        {"not in both groups", {1, "Transaction Name", "", 1, 2, "", "Component"},
         {"Trx", {"Transaction Name"}, "login:a", {}, {"Component"}}, {}},
        {"no source dimension", {1, "", "", 3, 3, "", "Component"},
         {"TrxBD", {"Transaction Name"}, "login:a", {}, {"Component"}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definitions({c.def});
        TBreakdownGraph graph(c.graph);
        IdList down, up;
        Offered(graph, true, down, up);
        EXPECT_EQ(up, c.up);
    }
}

// A build is found only if the graph's template belongs to it and the transaction is known: from
// the series if one is given, otherwise from the group-by, including the dimensions added to it.
TEST_F(BreakdownMgrToolTest, TreeBuildsOfAGraph) {
    Definitions({});
    struct Case {
        const char* what;
        TGraphSpec graph;
        bool withSeries;
        std::vector<std::string> builds;
    };
    const Case cases[] = {
        {"J2EE graph, series names the transaction", {"J2EETBD_Net", {"Transaction Name - J2EE"}, "login"}, true,
         {"TreeJ2EETBD"}},
        {"J2EE graph, series without the transaction", {"J2EETBD_Net", {"Layer name"}, "Servlet"}, true, {}},
        {"no series: the group-by decides",
         {"J2EETBDTrxPerSec", {"Layer name"}, "x", {}, {"Transaction Name - J2EE"}}, false, {"TreeJ2EETBDTrx"}},
        {"SARM graph", {"SARM_AreasAvg", {"Siebel Transaction Name"}, "order"}, true, {"TreeSARM"}},
        {"outside every template group", {"ResponseTime", {"Transaction Name - J2EE"}, "login"}, true, {}},
    };
    const auto names = [this](TBreakdownGraph& graph, bool withSeries) {
        TSba_MsrsTreeBuildArray builds;
        // The builds are returned as pointers, so their names are copied out at once and the
        // comparison doesn't depend on how long the builds live.
        tool_->GetMsrsTreeBuilds(graph.Form(), 0, withSeries ? graph.Series : nullptr, -1, builds);
        std::vector<std::string> found;
        for (const TSba_MsrsTreeBuild* b : builds) found.push_back(b->Name());
        return found;
    };
    {
        TBreakdownGraph graph(cases[0].graph);
        // The same graph as in the first case, which does find a build once the module exists, so
        // the empty result is due to the missing module alone.
        EXPECT_TRUE(names(graph, true).empty()) << "without the data module";
    }
    CreateBreakdownMgrDataModule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBreakdownGraph graph(c.graph);
        EXPECT_EQ(names(graph, c.withSeries), c.builds);
    }
    // The module is process-wide, so it is freed here; otherwise a later test would no longer
    // start without it.
    FreeBreakdownMgrDataModule();
    EXPECT_EQ(BreakdownMgrDataModule(), nullptr);
}

// Transactions 1 and 7 and page 3 are kept for their own kind, method 2 because it leads to page
// 3, and URL 6 because it leads to transaction 7. Methods 4, 5 and 8 lead to nothing that is kept
// and drop out.
TEST_F(BreakdownMgrToolTest, BuildTreeKeepsTransactionsBreakdownsAndTheirAncestors) {
    Definitions({});
    // 1 trx (0) > 2 method (2) > 3 page (1); 1 > 4 method > 5 method; 6 URL (4) > 7 trx; 8 method.
    TMsrsTree& source = mgr_->Tree();
    struct Row {
        int32_t id, parent;
        uint8_t kind;
        int32_t subId;
    };
    // Each sub id is ten times the id, which lets the check below work it out from the id alone.
    // Parents come before their children, since they are looked up while the tree grows.
    const Row rows[] = {{1, -1, 0, 10}, {2, 1, 2, 20}, {3, 2, 1, 30}, {4, 1, 2, 40},
                        {5, 4, 2, 50},  {6, -1, 4, 60}, {7, 6, 0, 70}, {8, -1, 2, 80}};
    for (const Row& r : rows) {
        TMsrTreeItem* parent = r.parent < 0 ? source.Root.get() : source.FindById(r.parent);
        TMsrTreeItem* item = parent->AddChild();
        item->SetId(r.id);
        item->Kind = r.kind;
        item->SubId = r.subId;
        item->Fields.Add("name " + std::to_string(r.id));
    }
    std::unique_ptr<TMsrsTree> tree = tool_->BuildTree();
    std::vector<std::string> shape;
    // The walk goes down into the children before it moves on to the next sibling, so the shape
    // also checks the order of the items.
    for (const TMsrTreeItem* item = tree->GetFirstItem(); item; item = item->GetNext()) {
        shape.push_back(std::to_string(item->Id) + "<" + std::to_string(item->Parent->Id));
        EXPECT_EQ(item->SourceId, item->Id);
        EXPECT_TRUE(item->Loaded);
        EXPECT_EQ(item->SubId, item->Id * 10);
        EXPECT_EQ(item->Kind, source.FindById(item->Id)->Kind);
        EXPECT_EQ(item->Fields.Text(), source.FindById(item->Id)->Fields.Text());
        // The reduced tree must hold items of its own; sharing them with the manager's tree would
        // tie the two trees' lifetimes together.
        EXPECT_NE(item, source.FindById(item->Id));
    }
    // Each entry reads "id<parent id", and -1 is the id of the root. Items keep their source ids,
    // so the gap between 3 and 6 is expected.
    EXPECT_EQ(shape, (std::vector<std::string>{"1<-1", "2<1", "3<2", "6<-1", "7<6"}));
}

}  // namespace
}  // namespace sba
