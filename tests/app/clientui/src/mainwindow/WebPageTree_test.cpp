/*
 * Checks that the page tree shows a chart's breakdown components as tree nodes and selects the one
 * the chart is filtered on. The fixture builds a small breakdown with two transactions, hands it
 * to a chart through fake data, and keeps a raw pointer to that data so a test can change the
 * filter or drop the breakdown. SetChart or Fill must run after such a change, since the nodes and
 * the selection are made from the data at that moment.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeChartData.h"
#include "SbaBreakdownTree.h"
#include "SbaChart.h"
#include "TreeView.h"
#include "WebPageTree.h"

namespace sba {
namespace {

// A graph filtered on a breakdown component by path id and name.
class TFilteredData : public test::TFakeChartData {
public:
    // A path id of -2 together with an empty name stands for no filter, which is how the fixture
    // starts.
    void GetBreakdownPathId(int32_t& pathId, bool& asParent) override { pathId = PathId, asParent = false; }
    void GetBreakdownName(std::string& name) override { name = Name; }
    int32_t PathId = -2;
    std::string Name;
};

class WebPageTreeTest : public ::testing::Test {
protected:
    WebPageTreeTest() {
        auto data = std::make_unique<TFilteredData>();
        // Taken before the data moves into the chart, which owns it from then on; the pointer is
        // good only while Chart lives.
        Data = data.get();
        auto tree = std::make_unique<TBreakdownTree>();
        TBreakdownComponent& root = tree->ReplaceRoot("Transaction Breakdown", "All", -1);
        TBreakdownComponent* login = root.AddChild("", "Transaction", "login", 1);
        TBreakdownComponent* page = login->AddChild("", "Page", "home", 2);
        // The id uses the child count before the new child is added, so the nine kinds get 10 to
        // 18.
        for (const char* kind : {"Text", "Multipart", "Message", "Application", "Image", "Audio", "Video", "Resource",
                                 "Unknown"})
            page->AddChild("", kind, kind, 10 + static_cast<int32_t>(page->ChildCount()));
        root.AddChild("", "Transaction", "logout", 3)->AddChild("", "Page", "home", 4);
        Data->SetBreakdownTree(std::move(tree));
        Chart = TSba_Chart::CreateWithData(std::move(data), 0);
        Tree = MakeComponent<TTreeView>(nullptr);
    }
    // The counter drops only on a text match, so Find("home", 1) skips the page under login and
    // gives the one under logout.
    TTreeNode* Find(const std::string& text, int nth = 0) {
        for (TTreeNode* n : Tree->AllNodes())
            if (n->Text == text && nth-- == 0) return n;
        return nullptr;
    }

    TFilteredData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    TComponentPtr<TTreeView> Tree;
};

TEST_F(WebPageTreeTest, NodesShowTheTreeWithImagesByKind) {
    TWebPageTree pages(Tree.get());
    pages.SetChart(Chart.get());
    ASSERT_EQ(Tree->TopCount(), 1);
    EXPECT_EQ(Tree->TopItem(0)->Text, "All");
    const std::pair<const char*, int> images[] = {{"All", 24},        {"login", 38},     {"home", 28},
                                                  {"Text", 29},       {"Multipart", 30}, {"Message", 31},
                                                  {"Application", 32}, {"Image", 33},    {"Audio", 34},
                                                  {"Video", 35},      {"Resource", 36},  {"Unknown", 38}};
    for (const auto& [text, image] : images) {
        SCOPED_TRACE(text);
        TTreeNode* node = Find(text);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ImageIndex, image);
        EXPECT_EQ(node->SelectedIndex, image);
    }
    // The top node, two transactions, two pages and nine kinds make 14.
    EXPECT_EQ(Tree->Count(), 14);
    // Each node's Data points at its breakdown component, which the tree view does not own.
    EXPECT_EQ(static_cast<TBreakdownComponent*>(Find("logout")->Data)->PathId, 3);
}

TEST_F(WebPageTreeTest, TheFilteredComponentIsSelectedInACollapsedTree) {
    struct Case {
        int32_t PathId;
        const char* Name;
        const char* Selected;
        int Nth;
    } cases[] = {
        {2, "", "home", 0},        // by path id
        {3, "home", "home", 1},    // by name below the parent id
        {-2, "home", "home", 0},   // by name below any parent: the first from the top
        {-2, "", "All", 0},        // not filtered: the top node
        {99, "", "All", 0},        // an id the tree lacks
    };
    TWebPageTree pages(Tree.get());
    // One page tree serves all cases, so each SetChart must also replace the selection left by the
    // case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PathId);
        Data->PathId = c.PathId;
        Data->Name = c.Name;
        pages.SetChart(Chart.get());
        EXPECT_EQ(pages.SelectedNode, Find(c.Selected, c.Nth));
        EXPECT_EQ(Tree->Selected(), pages.SelectedNode);
        for (TTreeNode* node : Tree->AllNodes()) EXPECT_FALSE(node->Expanded()) << node->Text;
    }
}

TEST_F(WebPageTreeTest, AGraphWithoutBreakdownTreeLeavesTheTreeEmpty) {
    TWebPageTree pages(Tree.get());
    pages.SetChart(Chart.get());
    // Makes sure there are nodes to lose, or the empty tree below would prove nothing.
    ASSERT_GT(Tree->Count(), 0);
    Data->SetBreakdownTree(nullptr);
    // The chart is the same; Fill alone must notice that its breakdown is gone and clear both
    // nodes and selection.
    pages.Fill();
    EXPECT_EQ(Tree->Count(), 0);
    EXPECT_EQ(pages.SelectedNode, nullptr);
    pages.SetChart(nullptr);
    EXPECT_EQ(Tree->Count(), 0);
}

}  // namespace
}  // namespace sba
