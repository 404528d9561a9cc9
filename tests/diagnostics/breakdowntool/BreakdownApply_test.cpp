// The breakdown tool's changing part: applying and removing a breakdown in place, nothing without
// a main window, target names that are not plain; the tree configuration of a selection; silent
// commands; and the breakdown services' web-page breakdown questions over the manager's tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BreakdownToolFixture.h"
#include "FakeMainWindow.h"
#include "Forms.h"
#include "MsrInfosCfg.h"
#include "MsrsTree.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownTree.h"
#include "SbaChartData.h"
#include "SbaChartViewFactory.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaGroupBy.h"
#include "SbaMsrsGroups.h"
#include "SbaTimeConv.h"
#include "TreeProps.h"
#include "WaitDialog.h"

namespace sba {
namespace {

using test::TBreakdownGraph;
using test::TDef;
using test::TGraphSpec;

// Breaks transactions down into components on the graphs of group 3 (Trx, TrxBD).
const TDef kInPlace{1, "Transaction Name", "", 3, 3, "Transaction Name", "Component"};

// Test fixture whose constructor fills the global dimensions that the series names refer to. A
// test loads definitions, builds a graph whose series name lists one value per group-by dimension
// separated by ":", and runs a command of the tool on it. It then reads the graph's live filter
// and group-by through the helpers below. The tests depend on a main window existing or not and on
// the process-wide wait dialog, so each sets up its own window and closes the dialog it opened.
class BreakdownApplyTest : public test::BreakdownToolTest {
protected:
    BreakdownApplyTest() {
        // The second name holds a quote and a closing bracket, which end a quoted text or a
        // bracketed name in SQL. A command that pasted it in unescaped would fail on it while
        // still working for "login".
        global_.Discrete("Transaction Name", {"login", "o'k]x"});
        global_.Discrete("Component", {"a", "b"});
        global_.Discrete(kResultNameDimension, {"r1", "r2"});
        global_.Discrete("Server", {"s1"});
    }

    // The graph's own metadata also knows Name (the breakdown dimension by default).
    static void KnowComponent(TBreakdownGraph& graph, const std::string& name = "Component") {
        // The dimension is a local that ends with this function, so the graph depends on its
        // metadata keeping a copy.
        TSba_DiscreteDimension dimension(name, "", nullptr);
        graph.window.Data->GetData()->Metadata.AddDimensionCopy(dimension);
    }

    // Returns the value texts in index order, so comparisons against it depend on order. A missing
    // dimension and one without values both give an empty list; tests that mean "not filtered at
    // all" therefore check FindDimension for null instead.
    static std::vector<std::string> Values(const TSba_FilterData& filter, const std::string& dimension) {
        std::vector<std::string> values;
        const TSba_Dimension* d = filter.FindDimension(dimension);
        for (int32_t i = 0; d && i < d->GetCount(); ++i) {
            std::string text;
            d->GetValueText(i, text);
            values.push_back(text);
        }
        return values;
    }
    // Keeps order and repeats: a dimension grouped twice would appear twice, which is how the
    // in-place test sees that a second apply adds nothing.
    static std::vector<std::string> Names(const TSba_GroupByData& groupBy) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < groupBy.Count(); ++i) {
            std::string name;
            groupBy.GetItem(i, name);
            names.push_back(name);
        }
        return names;
    }
    // Both accessors return references into the graph's own data, so a call after a command sees
    // what the command changed.
    TSba_FilterData& Filter(TBreakdownGraph& graph) { return graph.window.Data->GetData()->Filter.Additional; }
    TSba_GroupByData& Additional(TBreakdownGraph& graph) { return graph.window.Data->GetData()->GroupBy.Additional; }
};

// Runs apply and remove, in place and not, and then checks each trace a command could leave:
// filter, group-by, rebuilds, data generation and undo steps.
TEST_F(BreakdownApplyTest, WithoutAMainWindowNothingChanges) {
    Definitions({kInPlace});
    // The other tests create their main window as a local. One still registered here would send
    // the calls down the normal path and void the test.
    ASSERT_EQ(GetMainWindow(), nullptr);
    TBreakdownGraph graph({"Trx", {"Transaction Name"}, "login"});
    KnowComponent(graph);
    // A wait dialog of the caller's stays open: the tool shows none of its own.
    ShowWaitDialog("ours", "", "");
    for (bool inPlace : {true, false}) {
        tool_->ApplyBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, inPlace);
        tool_->RemoveBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, inPlace);
    }
    // An assertion that stops the test, because the next line dereferences the dialog.
    ASSERT_NE(WaitDialog(), nullptr);
    EXPECT_EQ(WaitDialog()->TextLabel.Caption, "ours");
    // The dialog outlives the graph and the fixture's locals; left open it would upset the
    // in-place test, which expects none after its command.
    CloseWaitDialog();
    EXPECT_EQ(Filter(graph).GetDimensionCount(), 0);
    EXPECT_EQ(Additional(graph).Count(), 0);
    EXPECT_EQ(graph.window.Data->Builds, 0);
    EXPECT_EQ(graph.window.Form->DataGeneration, 0);
    EXPECT_TRUE(graph.window.Form->UndoSteps.empty());
}

// Takes a graph through apply, a second apply on the broken-down series and a single remove, once
// for a simple name and once for the one with special characters.
TEST_F(BreakdownApplyTest, InPlaceTheGraphGroupsByTheBreakdownAndFiltersTheMeasurement) {
    Definitions({kInPlace});
    // Needed for the commands to do anything, as the test above shows. It is declared outside the
    // loop so that it outlives the graphs of both rounds.
    test::TFakeMainWindow main;
    for (const char* name : {"login", "o'k]x"}) {
        SCOPED_TRACE(name);
        TBreakdownGraph graph({"Trx", {"Transaction Name"}, name});
        KnowComponent(graph);
        // The count is remembered rather than assumed to start at zero; the apply must raise it by
        // exactly one.
        const int32_t generation = graph.window.Form->DataGeneration;
        // Building the graph may have marked it modified already. With the flag cleared, a true
        // value further down can only come from the apply.
        graph.window.Data->SetModified(false);
        // The rebuild runs under the wait dialog of the apply command, which closes after it.
        std::vector<std::string> waitTexts;
        // Records the caption only if a dialog is open, so the single entry expected below means
        // that one rebuild ran under the dialog.
        graph.window.Data->OnBuild = [&] {
            if (TWaitDlg* wait = WaitDialog()) waitTexts.push_back(wait->TextLabel.Caption);
        };
        tool_->ApplyBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, true);
        EXPECT_EQ(waitTexts, (std::vector<std::string>{"Break down"}));
        EXPECT_EQ(WaitDialog(), nullptr);
        // The hook refers to waitTexts, which is destroyed before the graph, and the next two
        // commands rebuild as well, so it is taken off here.
        graph.window.Data->OnBuild = nullptr;
        EXPECT_EQ(Names(Additional(graph)), (std::vector<std::string>{"Component"}));
        EXPECT_TRUE(graph.window.Data->Modified);
        EXPECT_EQ(Values(Filter(graph), "Transaction Name"), (std::vector<std::string>{name}));
        EXPECT_EQ(graph.window.Form->DataGeneration, generation + 1);
        EXPECT_EQ(graph.window.Form->UndoSteps, (std::vector<int32_t>{2}));

        // Again on the broken-down name: the group-by keeps the dimension once.
        graph.Series->Name = std::string(name) + ":a";
        // With Component now in the group-by, "login:a" splits into the transaction "login" and
        // the component "a". The filter therefore gains Component = a, while the transaction keeps
        // its one value.
        tool_->ApplyBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, true);
        EXPECT_EQ(Names(Additional(graph)), (std::vector<std::string>{"Component"}));
        EXPECT_EQ(Values(Filter(graph), "Transaction Name"), (std::vector<std::string>{name}));
        EXPECT_EQ(Values(Filter(graph), "Component"), (std::vector<std::string>{"a"}));

        // One remove takes back both applies: the group-by is empty again and neither the
        // transaction nor the component stays filtered, though the series still has its two-part
        // name.
        tool_->RemoveBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, true);
        EXPECT_EQ(Additional(graph).Count(), 0);
        EXPECT_EQ(Filter(graph).FindDimension("Transaction Name"), nullptr);
        EXPECT_EQ(Filter(graph).FindDimension("Component"), nullptr);
        // Apply, apply and remove each add one undo step, even the second apply, which leaves the
        // group-by as it was.
        EXPECT_EQ(graph.window.Form->UndoSteps, (std::vector<int32_t>{2, 2, 2}));
    }
}

// The name "login:home" gives a value for both group-by dimensions. Only "login" may reach the
// filter, because Page Path is tree-based; the breakdown itself is still added.
TEST_F(BreakdownApplyTest, ATreeBasedIdsValueIsNotFiltered) {
    Definitions({kInPlace});
    test::TFakeMainWindow main;
    TBreakdownGraph graph({"Trx", {"Transaction Name", "Page Path"}, "login:home"});
    KnowComponent(graph);
    TSba_GraphMetaDataInfo& metadata = graph.window.Data->GetData()->Metadata;
    // The graph spec already brought a Page Path dimension of another kind. It is deleted before
    // the tree-based one is added, so that a lookup by name can find only the new one.
    metadata.DeleteDimension(metadata.IndexOfDimension("Page Path"), true);
    TSba_IdsDimension tree("Page Path", "", nullptr);
    tree.SetTreeBased(true);
    metadata.AddDimensionCopy(tree);
    tool_->ApplyBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, true);
    EXPECT_EQ(Values(Filter(graph), "Transaction Name"), (std::vector<std::string>{"login"}));
    EXPECT_EQ(Filter(graph).FindDimension("Page Path"), nullptr);
    EXPECT_EQ(Names(Additional(graph)), (std::vector<std::string>{"Component"}));
}

// Group 4 ties the source graph to its target, so the definition does lead to "../x". The path
// characters in that name must stop the command before a tab opens, and the source graph must stay
// as it was.
TEST_F(BreakdownApplyTest, ATargetNameThatIsNotPlainOpensNothing) {
    // Family 4 holds Trx and the target "../x"; the breakdown opens a new graph.
    Definitions({{1, "Transaction Name", "", 1, 2, "Transaction Name", "Component"}},
                "INSERT INTO [TempalteGroups] VALUES (1, 'source');\n"
                "INSERT INTO [TempalteGroups] VALUES (2, 'target');\n"
                "INSERT INTO [TempalteGroups] VALUES (4, 'family');\n"
                "INSERT INTO [TemplateGraphs] VALUES (1, 'Trx');\n"
                "INSERT INTO [TemplateGraphs] VALUES (2, '../x');\n"
                "INSERT INTO [TemplateGroupGraphs] VALUES (1, 1, 1, 0);\n"
                "INSERT INTO [TemplateGroupGraphs] VALUES (2, 2, 2, 0);\n"
                "INSERT INTO [TemplateGroupGraphs] VALUES (3, 4, 1, 0);\n"
                "INSERT INTO [TemplateGroupGraphs] VALUES (4, 4, 2, 1);\n"
                "INSERT INTO [UIItem] VALUES (1, 'Break down', 'Breakdown', -1);\n"
                "INSERT INTO [UIItem] VALUES (2, 'Roll up', 'Breakdown', -1);\n");
    test::TFakeMainWindow main;
    TSba_ChartViewFactory factory;
    // With a factory in place, an empty tab list can't be put down to the lack of one.
    main.ChartViewFactory = &factory;
    TBreakdownGraph graph({"Trx", {"Transaction Name"}, "login"});
    KnowComponent(graph);
    // Shows that the definition was indexed, so the refusal comes from the command and not from
    // loading; it also guards the access to the first entry.
    ASSERT_EQ(tool_->Defs.size(), 1u);
    tool_->ApplyBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, false);
    EXPECT_TRUE(main.Tabs.empty());
    EXPECT_EQ(Filter(graph).GetDimensionCount(), 0);
    EXPECT_EQ(graph.window.Form->DataGeneration, 0);
}

// A tree build of Tag over the transactions and the servers with Groups measurement groups. The
// graphs here have no result, so making a group's chart data raises.
std::unique_ptr<TSba_MsrsTreeBuild> Build(intptr_t tag, int groups = 0) {
    auto build = std::make_unique<TSba_MsrsTreeBuild>();
    // The tag ends up as the tree kind of the properties: 0 and 1 give a configuration, 2 gives
    // none.
    build->Tag = tag;
    build->TrxDimName = "Transaction Name";
    build->ServerDimName = "Server";
    // Without groups there is no chart data to make and a configuration succeeds. With one group
    // the making raises, which the test of refused selections uses to tell how far a call got.
    for (int i = 0; i < groups; ++i) {
        auto* group = new TSba_MsrsGroup(build.get());
        group->DefaultTreeTempalteName = "Tree";
        build->MsrsGroups.Add()->SetMsrGroup(group);
    }
    return build;
}

// Checks where each part of the configuration comes from: the time point from the nearest series
// point, and the transaction, results and servers from the series name or, where the name lacks
// them, from the graph's filter.
TEST_F(BreakdownApplyTest, TreeConfigurationOfASelection) {
    Definitions({});
    // Points at 90 and 100 s of a relative time axis.
    TGraphSpec spec{"Trx", {"Transaction Name", kResultNameDimension}, "login:r2"};
    const auto points = [](TBreakdownGraph& graph) {
        graph.Series->Clear();
        graph.Series->AddValue(ScenarioSecondsToDateTime(0, false, 90), 1);
        graph.Series->AddValue(ScenarioSecondsToDateTime(0, false, 100), 2);
    };
    struct Case {
        int32_t Start, Shown, Requested;
    };
    // The time moves to the nearest point: 96 is 4 s from 100 and 6 s from 90, so 100 is shown; 93
    // is 3 s from 90, so 90 is shown; 100 is itself a point. The requested time keeps the input in
    // each case.
    for (const Case& c : {Case{96, 100, 96}, Case{93, 90, 93}, Case{100, 100, 100}}) {
        SCOPED_TRACE(c.Start);
        TBreakdownGraph graph(spec);
        points(graph);
        TTreeProps props;
        props.TimePoint = c.Start;
        TComPtr<IMsrInfosCfg> cfg;
        // The build is a temporary that is destroyed at the end of this statement, so neither the
        // configuration nor the properties may be used to reach it afterwards.
        tool_->CreateMsrsTreeCfg(graph.Form(), 0, graph.Info, graph.Series, -1, *Build(0), props, cfg);
        ASSERT_TRUE(cfg);
        EXPECT_EQ(props.TimePoint, c.Shown);
        EXPECT_EQ(props.RequestedTimePoint, c.Requested);
        EXPECT_EQ(props.Text, "login");
        // The text of the list ends each entry with a line break, hence "r2\n" for a single
        // result.
        EXPECT_EQ(props.List1.Text(), "r2\n");
        EXPECT_EQ(props.TreeKind, 0);
        EXPECT_EQ(Values(props.Filter, "Transaction Name"), (std::vector<std::string>{"login"}));
        EXPECT_EQ(Values(props.Filter, kResultNameDimension), (std::vector<std::string>{"r2"}));
    }

    // The transaction and the servers from the base filter when the name lacks them; a SARM tree.
    {
        TBreakdownGraph graph({"Trx", {kResultNameDimension}, "r1"});
        points(graph);
        // The name carries only the result, so the metadata is first told of the two other
        // dimensions and the filter then supplies their values.
        KnowComponent(graph, "Transaction Name");
        KnowComponent(graph, "Server");
        graph.window.Data->AddFilterValue("Transaction Name", std::string("login"), false, true);
        graph.window.Data->AddFilterValue("Server", std::string("s1"), false, true);
        TTreeProps props;
        TComPtr<IMsrInfosCfg> cfg;
        tool_->CreateMsrsTreeCfg(graph.Form(), 0, graph.Info, graph.Series, -1, *Build(1), props, cfg);
        ASSERT_TRUE(cfg);
        EXPECT_EQ(props.Text, "login");
        EXPECT_EQ(props.List2.Text(), "s1\n");
        EXPECT_EQ(props.TreeKind, 1);
    }

    // The results from the base filter, both of them, and the server from the name.
    {
        TBreakdownGraph graph({"Trx", {"Transaction Name", "Server"}, "login:s1"});
        points(graph);
        KnowComponent(graph, kResultNameDimension);
        graph.window.Data->AddFilterValue(kResultNameDimension, std::string("r1"), false, true);
        // The last argument is false here and true for the first value, so that r2 joins r1
        // instead of taking its place; both results are expected below.
        graph.window.Data->AddFilterValue(kResultNameDimension, std::string("r2"), false, false);
        TTreeProps props;
        TComPtr<IMsrInfosCfg> cfg;
        tool_->CreateMsrsTreeCfg(graph.Form(), 0, graph.Info, graph.Series, -1, *Build(0), props, cfg);
        ASSERT_TRUE(cfg);
        EXPECT_EQ(props.List1.Text(), "r1\nr2\n");
        EXPECT_EQ(props.List2.Text(), "s1\n");
        EXPECT_EQ(Values(props.Filter, kResultNameDimension), (std::vector<std::string>{"r1", "r2"}));
        EXPECT_EQ(Values(props.Filter, "Server"), (std::vector<std::string>{"s1"}));
    }
}

// While messages are hidden the commands show no wait dialog of their own, leave the caller's as it
// is and keep the application's windows enabled.
TEST_F(BreakdownApplyTest, SilentCommandsLeaveTheWindowsAndTheCallersWaitDialog) {
    Definitions({kInPlace});
    test::TFakeMainWindow main;
    // Stands for the application's other windows, which a wait dialog of the command's own would
    // disable while it is open.
    TForm other;
    other.Show();
    HideMessages = true;
    ShowWaitDialog("ours", "", "");
    TBreakdownGraph graph({"Trx", {"Transaction Name", kResultNameDimension}, "login:r2"});
    KnowComponent(graph);
    graph.Series->Clear();
    graph.Series->AddValue(ScenarioSecondsToDateTime(0, false, 90), 1);
    std::vector<std::string> seen;  // the wait dialog and the other window while the graph rebuilds
    // Each rebuild adds one entry, so the two entries expected below also show that apply and
    // remove rebuild the graph once each.
    graph.window.Data->OnBuild = [&] {
        seen.push_back((WaitDialog() ? std::string(WaitDialog()->TextLabel.Caption) : std::string("none")) +
                       (other.Enabled ? " enabled" : " disabled"));
    };
    tool_->ApplyBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, true);
    tool_->RemoveBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, true);
    graph.window.Data->OnBuild = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"ours enabled", "ours enabled"}));
    TTreeProps props;
    TComPtr<IMsrInfosCfg> cfg;
    tool_->CreateMsrsTreeCfg(graph.Form(), 0, graph.Info, graph.Series, -1, *Build(0), props, cfg);
    EXPECT_TRUE(cfg);
    ASSERT_NE(WaitDialog(), nullptr);
    // The caption would differ if one of the three commands had reused the caller's dialog for its
    // own text.
    EXPECT_EQ(WaitDialog()->TextLabel.Caption, "ours");
    EXPECT_TRUE(other.Enabled);
    CloseWaitDialog();
}

// A control call first shows that a good selection gets as far as the chart data and raises there.
// The refused selections use the same kind of build, so their not raising proves that they stop
// earlier.
TEST_F(BreakdownApplyTest, SelectionsThatAllowNoTreeConfiguration) {
    Definitions({});
    // The name holds no transaction and the filter holds two, so there is no single transaction to
    // build a tree for.
    TBreakdownGraph twoValues({"Trx", {kResultNameDimension}, "r1"});
    KnowComponent(twoValues, "Transaction Name");
    twoValues.window.Data->AddFilterValue("Transaction Name", std::string("login"), false, true);
    twoValues.window.Data->AddFilterValue("Transaction Name", std::string("o'k]x"), false, false);
    TBreakdownGraph named({"Trx", {"Transaction Name"}, "login"});
    {
        // A selection that allows a configuration gets as far as making the chart data.
        TTreeProps props;
        TComPtr<IMsrInfosCfg> cfg;
        EXPECT_THROW(tool_->CreateMsrsTreeCfg(named.Form(), 0, named.Info, named.Series, -1, *Build(0, 1), props, cfg),
                     ESba_SingleChartDataException);
    }
    struct Case {
        const char* what;
        TBreakdownGraph* graph;
        intptr_t tag;
        bool withSeries;
    };
    for (const Case& c : {Case{"two transactions in the filter", &twoValues, 0, true},
                          Case{"tree kind 2", &named, 2, true}, Case{"no series", &named, 0, false}}) {
        SCOPED_TRACE(c.what);
        TTreeProps props;
        // A value that no build here uses as its tag; finding it unchanged afterwards shows that a
        // refused call leaves the properties alone.
        props.TreeKind = 7;
        TComPtr<IMsrInfosCfg> cfg;
        EXPECT_NO_THROW(tool_->CreateMsrsTreeCfg(c.graph->Form(), 0, c.graph->Info,
                                                 c.withSeries ? c.graph->Series : nullptr, -1, *Build(c.tag, 1), props,
                                                 cfg))
            << "no chart data is made";
        EXPECT_FALSE(cfg);
        EXPECT_EQ(props.TreeKind, 7);
        EXPECT_TRUE(props.Text.empty());
    }
}

// A transaction graph over the manager's tree: "login" with a main-URL page, "logout" without.
class WebPageBreakdownTest : public BreakdownApplyTest {
protected:
    void SetUp() override {
        Definitions({});
        struct Row {
            int32_t Id, Parent;
            uint8_t Kind;
            std::vector<std::string> Fields;
        };
        // A parent has to come before its children, because it is looked up among the items
        // already added and the result is used without a check. A parent id of -1 means the root.
        const Row rows[] = {{1, -1, 0, {"Transaction", "login"}},
                            {2, 1, 1, {"Page", "home (main URL)"}},
                            {3, -1, 0, {"Transaction", "logout"}},
                            {4, 3, 1, {"Page", "bye"}}};
        TMsrsTree& tree = mgr_->Tree();
        for (const Row& r : rows) {
            TMsrTreeItem* parent = r.Parent < 0 ? tree.Root.get() : tree.FindById(r.Parent);
            TMsrTreeItem* item = parent->AddChild();
            item->SetId(r.Id);
            item->Kind = r.Kind;
            for (const std::string& f : r.Fields) item->Fields.Add(f);
        }
    }
};

// "login" counts as broken down because its page is marked as the main URL, and the path id
// returned is the id of its transaction item, 1. "logout" has a page without the mark and gets a
// no.
TEST_F(WebPageBreakdownTest, TheServicesAnswerFromTheGraphsTree) {
    ASSERT_EQ(BreakdownServices(), mgr_.get());
    TBreakdownGraph graph({"Trx", {"Transaction Name"}, "login"});
    // The fact table decides whether the manager's tree is asked: with this name it is, with the
    // other name further down the same questions are answered no.
    graph.window.Data->GetData()->MainFactTableName = "Breakdown_meter";
    TSba_ChartData& data = *graph.window.Data;
    EXPECT_TRUE(mgr_->IsComponentActive(data, "login"));
    // This question ignores what follows the ":", whereas the search for a page breakdown below
    // takes the name whole for this graph and so fails on "login:x".
    EXPECT_TRUE(mgr_->IsComponentActive(data, "login:anything"));
    EXPECT_FALSE(mgr_->IsComponentActive(data, "logout"));
    int32_t pathId = -1;
    EXPECT_TRUE(mgr_->FindWebPageBreakdown(data, "login", pathId));
    EXPECT_EQ(pathId, 1);
    // Reset so that the check after the two failed searches shows that a failed search leaves the
    // id untouched.
    pathId = -1;
    EXPECT_FALSE(mgr_->FindWebPageBreakdown(data, "login:x", pathId));  // cut only under transactions
    EXPECT_FALSE(mgr_->FindWebPageBreakdown(data, "logout", pathId));
    EXPECT_EQ(pathId, -1);
    // The question builds no tree into the graph.
    EXPECT_EQ(data.BreakdownTree, nullptr);

    // A graph of another fact table has the placeholder tree only.
    graph.window.Data->GetData()->MainFactTableName = "Vuser_meter";
    EXPECT_FALSE(mgr_->IsComponentActive(data, "login"));
    EXPECT_FALSE(mgr_->FindWebPageBreakdown(data, "login", pathId));

    // A breakdown graph asks the tree it holds; under transactions the name is cut at its first ":".
    auto tree = std::make_unique<TBreakdownTree>();
    // This root type makes the search cut the name: "checkout:x:y" becomes "checkout", whose path
    // id is 5.
    TBreakdownComponent& root = tree->ReplaceRoot(kTransactionBreakdown, "Transaction Breakdown", -1);
    root.AddChild("", kBreakdownKindTransaction, "checkout", 5)->HasBreakdown = true;
    TSba_BreakdownData breakdown;
    breakdown.SetBreakdownTree(std::move(tree));
    EXPECT_TRUE(mgr_->IsComponentActive(breakdown, "checkout"));
    // "login" is active in the manager's tree, so a no here proves that the graph's own tree is
    // asked instead.
    EXPECT_FALSE(mgr_->IsComponentActive(breakdown, "login"));
    EXPECT_TRUE(mgr_->FindWebPageBreakdown(breakdown, "checkout:x:y", pathId));
    EXPECT_EQ(pathId, 5);
}

}  // namespace
}  // namespace sba
