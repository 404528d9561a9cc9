// The measurement tree frame over the fixture's configurations: nodes, columns and cells, node
// images, the worst path (expansion and colours), the who-called commands and the windows they
// open, switching the call type, the process-wide column layout and the column chooser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldChooserForm.h"
#include "SARMMsrData.h"
#include "TreeWindowFixture.h"

namespace sba {
namespace {

using test::Cells;

// The tests read the tree through two links: an item's id leads to its node, and a column's Tag
// holds the id of the field it shows.
class MsrsTreeFrameTest : public test::TreeWindowTest {
protected:
    TComponentPtr<TOnlineMsrsTree> NewFrame(const TComPtr<IMsrInfosCfg>& cfg) {
        auto frame = MakeComponent<TOnlineMsrsTree>(nullptr);
        // The drop points used by the drag tests depend on this size: x from 600 or y from 300
        // lies outside the frame.
        frame->SetBounds(0, 0, 600, 300);
        if (cfg) frame->SetMsrInfosCfg(cfg);
        return frame;
    }
    // The node of the item with that id in the private tree.
    static TcxTreeListNode* NodeOf(TOnlineMsrsTree& frame, int32_t id) {
        // Gives null for an id that is not in this frame's tree, so a comparison fails instead of
        // crashing.
        TComPtr<IMsrInfo> info = frame.Infos->FindById(id);
        return info ? frame.InfoNode(info.Get()) : nullptr;
    }
    static std::vector<intptr_t> Tags(const TcxTreeList& list) {
        std::vector<intptr_t> tags;
        for (int i = 0; i < list.ColumnCount(); ++i) tags.push_back(list.Columns(i)->Tag);
        return tags;
    }
};

TEST_F(MsrsTreeFrameTest, NodesColumnsAndCellsFollowTheTransactionTree) {
    TComPtr<IMsrInfosCfg> cfg = Cfg();
    auto frame = NewFrame(cfg);
    TcxTreeList& list = *frame->dxTreeList;
    // The expected shape is item 1 over 2 and 5, with 3 below 2, 4 below 3, and 6 below 5: six
    // nodes in all.
    ASSERT_EQ(list.Count(), 1);
    TcxTreeListNode* t = list.Items(0);
    ASSERT_EQ(t->Count(), 2);
    EXPECT_EQ(t->Items(0), NodeOf(*frame, 2));
    EXPECT_EQ(t->Items(1), NodeOf(*frame, 5));
    EXPECT_EQ(t->Items(0)->Items(0), NodeOf(*frame, 3));
    EXPECT_EQ(t->Items(0)->Items(0)->Items(0), NodeOf(*frame, 4));
    EXPECT_EQ(t->Items(1)->Items(0), NodeOf(*frame, 6));
    EXPECT_EQ(list.AbsoluteCount(), 6);

    // A column's name is "C" followed by its field id, and its Tag holds the same id as a number.
    // The display order 0, 8, 3, 2 is not numeric.
    const std::vector<std::string> names = {"C0", "C8", "C3", "C2"};
    const std::vector<std::string> captions = {"Measurement", "% of Transaction", "No. of Calls", "Avg Response Time"};
    ASSERT_EQ(list.ColumnCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.Columns(i)->Name, names[i]);
        EXPECT_EQ(list.Columns(i)->Caption, captions[i]);
    }
    EXPECT_EQ(Tags(list), (std::vector<intptr_t>{0, 8, 3, 2}));
    for (TcxTreeListNode* node : list.AllNodes()) {
        IMsrInfo* info = TOnlineMsrsTree::NodeInfo(node);
        EXPECT_EQ(Cells(node), (std::vector<std::string>{info->GetText(0), info->GetText(8), info->GetText(3),
                                                        info->GetText(2)}));
    }
    // Fixed texts for one row, because the loop above only compares the cells with GetText and
    // would miss an error shared by both.
    EXPECT_EQ(Cells(NodeOf(*frame, 3)), (std::vector<std::string>{".m3   50.0%", "25.0", "10", "0.500"}));
    EXPECT_FALSE(frame->ActionSwitchCallType->Visible);
    EXPECT_TRUE(frame->IsTransactionTree());

    // Nodes hold a reference to their items until they go.
    TComPtr<IMsrInfo> info = frame->Infos->FindById(3);
    // AddRef returns the new count, so an AddRef followed by Release reads the count without
    // changing it. Both readings contain the same extra reference, so a difference of exactly one
    // is the reference the node gave up.
    const uint32_t held = info->AddRef();
    info->Release();
    frame->SetMsrInfosCfg(nullptr);
    EXPECT_EQ(list.Count(), 0);
    const uint32_t left = info->AddRef();
    info->Release();
    EXPECT_EQ(left + 1, held);
}

TEST_F(MsrsTreeFrameTest, NodeImagesByDataKindFamilyAndView) {
    struct Case {
        bool sarm;
        int kind;  // -1: no data object
        bool chainView;
        int image;
    };
    // The view can change the image of the same kind: J2EE kind 4 gives 4 in the chain view and 5
    // in the call stack view. An item without data gets the images of J2EE kind 1, and -1 means no
    // image. The same number means different things per family: kind 7 gives 4 for J2EE in the
    // chain view, but 15 for SARM in the call stack view.
    const Case cases[] = {
        {false, 1, true, 0},   {false, 1, false, 1},  {false, 4, true, 4},  {false, 4, false, 5},
        {false, -1, true, 0},  {false, -1, false, 1}, {false, 0, true, -1}, {false, 2, false, 17},
        {false, 7, true, 4},   {true, 1, true, 0},    {true, 2, true, 18},  {true, 6, false, 3},
        {true, 7, false, 15},  {true, 0, false, -1},  {true, 3, true, 6},
    };
    for (const Case& c : cases) {
        // The data object of the global item is replaced before each configuration is built, so
        // each round gets a fresh frame.
        TMsrTreeItem* item = global_.FindById(1);
        if (c.kind < 0)
            item->Data = nullptr;
        else if (c.sarm)
            item->Data = TComPtr<IMsrData>(static_cast<IMsrData*>(NewComObject<TSARMMsrData>(c.kind).Get()));
        else
            item->Data = TComPtr<IMsrData>(static_cast<IMsrData*>(NewComObject<TJ2EEMsrData>(c.kind).Get()));
        // A single tree point keeps the list to one node, the one whose image is checked.
        auto frame = NewFrame(Cfg(-1, !c.chainView, c.sarm ? 1 : 0, {test::TreePoint(1, 2, 10)}));
        ASSERT_EQ(frame->dxTreeList->Count(), 1);
        const TcxTreeListNode* node = frame->dxTreeList->Items(0);
        EXPECT_EQ(node->ImageIndex, c.image) << c.sarm << " " << c.kind << " " << c.chainView;
        EXPECT_EQ(node->SelectedIndex, node->ImageIndex);
    }
}

TEST_F(MsrsTreeFrameTest, ExpandOnlyRedExpandsTheWorstPathAlone) {
    auto frame = NewFrame(Cfg());
    // Starting fully expanded shows that ExpandOnlyRed also collapses what lies off the worst
    // path, here item 5.
    frame->ExpandAll();
    frame->ExpandOnlyRed();
    for (int32_t id : {1, 2, 3}) EXPECT_TRUE(NodeOf(*frame, id)->Expanded()) << id;
    EXPECT_FALSE(NodeOf(*frame, 5)->Expanded());
    // Collapsing everything first proves that the action opens the path by itself.
    frame->CollapseAll();
    EXPECT_FALSE(NodeOf(*frame, 1)->Expanded());
    frame->ActionExpandOnlyRed->Execute();
    EXPECT_TRUE(NodeOf(*frame, 3)->Expanded());
}

TEST_F(MsrsTreeFrameTest, WorstPathCellsAreRed) {
    auto frame = NewFrame(Cfg());
    TcxTreeList& list = *frame->dxTreeList;
    TcxTreeListColumn* column = list.Columns(1);
    TcxTreeListNode* worst = NodeOf(*frame, 3);
    const TColor normal = list.DefaultStyle.TextColor;
    // Colours are stored with red in the lowest byte, so 0x0000FF is pure red. The top item keeps
    // the normal colour although the worst path runs through it.
    EXPECT_EQ(list.ContentStyle(column, worst).TextColor, 0x0000FFu);
    EXPECT_EQ(list.ContentStyle(column, NodeOf(*frame, 1)).TextColor, normal);
    EXPECT_EQ(list.ContentStyle(column, NodeOf(*frame, 5)).TextColor, normal);

    // A focused red row gets a lighter red, and the shade depends on whether the list itself has
    // the keyboard focus: 0xB0B0FF with it, 0x4040FF after another control takes it. Red rows
    // without the row focus stay plain red.
    list.SetFocusedNode(worst);
    list.SetFocus();
    EXPECT_EQ(list.ContentStyle(column, worst).TextColor, 0xB0B0FFu);
    auto other = MakeComponent<TEdit>(nullptr);
    other->SetFocus();
    EXPECT_EQ(list.ContentStyle(column, worst).TextColor, 0x4040FFu);
    EXPECT_EQ(list.ContentStyle(column, NodeOf(*frame, 4)).TextColor, 0x0000FFu);
}

TEST_F(MsrsTreeFrameTest, WhoCalledActionsFollowTheFocusedItem) {
    // Without a data object there is no method to build a tree for, so the actions must be
    // disabled for this item.
    global_.FindById(6)->Data = nullptr;
    auto frame = NewFrame(Cfg());
    TcxTreeList& list = *frame->dxTreeList;
    struct Case {
        int32_t id;
        bool enabled;
    };
    // The order goes from enabled to disabled and back, so a state that did not follow the focus
    // would show. Item 1 is disabled for being the transaction, item 6 for having no data.
    for (const Case& c : {Case{3, true}, Case{1, false}, Case{6, false}, Case{4, true}}) {
        list.SetFocusedNode(NodeOf(*frame, c.id));
        EXPECT_EQ(frame->ActionWhoItemCalled->Enabled, c.enabled) << c.id;
        EXPECT_EQ(frame->ActionWhoCalledItem->Enabled, c.enabled) << c.id;
    }
    EXPECT_EQ(frame->ActionWhoItemCalled->Caption, "Show Method Chain of calls");
    EXPECT_EQ(frame->ActionSwitchCallType->Caption, "Switch to Method Call Stack Statistics");

    auto sarm = NewFrame(Cfg(-1, false, 1));
    EXPECT_EQ(sarm->ActionWhoItemCalled->Caption, "Show Sub-Area Chain of calls");
    EXPECT_EQ(sarm->ActionWhoCalledItem->Caption, "Show Sub-Area call stack statistics");
    EXPECT_EQ(sarm->ActionSwitchCallType->Caption, "Switch to Sub-Area Call Stack Statistics");
    EXPECT_EQ(sarm->ActionSwitchCallType->Hint, "Switch to Sub-Area Call Stack Statistics");
}

TEST_F(MsrsTreeFrameTest, ChainOfCallsOpensARegisteredMethodTreeWindow) {
    TComPtr<IMsrInfosCfg> cfg = Cfg();
    // Makes the new windows inherit a moved range, which the check after the loop needs to mean
    // anything.
    cfg->GetTreeProps()->RequestedTimePoint = 0;  // this tree's range was moved
    auto frame = NewFrame(cfg);
    frame->ParentWnd = 4242;
    struct Case {
        int left, top, windowLeft, windowTop;
    };
    // The new window opens 20 pixels right of and below the frame, unless the frame's own position
    // has reached 1004 by 748, where the window is held. The limit is tested before the offset is
    // added, so 1003 still becomes 1023.
    const Case cases[] = {{100, 50, 120, 70}, {1010, 760, 1004, 748}, {1004, 748, 1004, 748}, {1003, 747, 1023, 767}};
    for (const Case& c : cases) {
        // Each new window registers itself with the session; clearing the list leaves just the one
        // opened in this round.
        session_.Windows.clear();
        frame->Left = c.left;
        frame->Top = c.top;
        frame->dxTreeList->SetFocusedNode(NodeOf(*frame, 3));
        ASSERT_TRUE(frame->ActionWhoItemCalled->Execute());
        ASSERT_EQ(session_.Windows.size(), 1u);
        auto* window = dynamic_cast<TMsrsTreeFrm*>(session_.Windows[0]);
        ASSERT_NE(window, nullptr);
        // The frame owns the window it opens, and hands on its own parent handle.
        EXPECT_EQ(window->Owner(), frame.get());
        EXPECT_EQ(window->ParentWnd, 4242u);
        EXPECT_TRUE(window->Visible);
        EXPECT_EQ(window->Left, c.windowLeft) << c.left;
        EXPECT_EQ(window->Top, c.windowTop) << c.top;

        TOnlineMsrsTree& tree = *window->OnlineMsrsTree;
        ASSERT_EQ(tree.dxTreeList->Count(), 1);
        TcxTreeListNode* top = tree.dxTreeList->Items(0);
        IMsrInfo* root = TOnlineMsrsTree::NodeInfo(top);
        // The focused item 3 has sub id 20, which becomes the root of the new tree, with 30 as the
        // only method below it.
        EXPECT_EQ(root->GetSubId(), 20);
        EXPECT_EQ(tree.Cfg->GetTreeProps()->RootId, 20);
        EXPECT_FALSE(tree.Cfg->GetTreeProps()->RootBased);
        EXPECT_TRUE(tree.ChainView);
        ASSERT_EQ(top->Count(), 1);
        EXPECT_EQ(TOnlineMsrsTree::NodeInfo(top->Items(0))->GetSubId(), 30);
        EXPECT_TRUE(top->Expanded());
        EXPECT_TRUE(tree.ActionSwitchCallType->Visible);
        EXPECT_EQ(window->Caption, "Method chain of calls");
    }
    // A notice would be posted and not shown at once, so the queue has to run before its absence
    // can be checked.
    ProcessMessages();
    EXPECT_TRUE(Asked.empty());  // the new windows show no moved-range notice

    frame->dxTreeList->SetFocusedNode(NodeOf(*frame, 3));
    session_.Windows.clear();
    frame->ActionWhoCalledItem->Execute();
    ASSERT_EQ(session_.Windows.size(), 1u);
    auto* callers = dynamic_cast<TMsrsTreeFrm*>(session_.Windows[0]);
    // The callers' window starts from the same method but is root based, which is the call stack
    // view; its switch action therefore offers the chain.
    EXPECT_TRUE(callers->OnlineMsrsTree->Cfg->GetTreeProps()->RootBased);
    EXPECT_FALSE(callers->OnlineMsrsTree->ChainView);
    EXPECT_EQ(callers->OnlineMsrsTree->ActionSwitchCallType->Caption, "Switch to Method Chain of Calls");

    // A transaction has no method trees.
    session_.Windows.clear();
    frame->dxTreeList->SetFocusedNode(NodeOf(*frame, 1));
    // Execute returns false for the disabled action, and no window is opened.
    EXPECT_FALSE(frame->ActionWhoItemCalled->Execute());
    EXPECT_TRUE(session_.Windows.empty());
}

TEST_F(MsrsTreeFrameTest, SwitchingTheCallTypeTwiceReturnsToTheFirstView) {
    auto frame = NewFrame(Cfg(20));
    // Opens the worst path first, so the snapshot holds both expanded and collapsed nodes and the
    // comparison covers the expansion as well.
    frame->ExpandOnlyRed();
    // Reads the tree as it stands at each call: the cell texts of each node followed by a mark for
    // its expansion.
    const auto texts = [&] {
        std::vector<std::vector<std::string>> all;
        for (TcxTreeListNode* node : frame->dxTreeList->AllNodes()) {
            all.push_back(Cells(node));
            all.back().push_back(node->Expanded() ? "+" : "-");
        }
        return all;
    };
    const auto first = texts();
    frame->SwitchCallType();
    EXPECT_FALSE(frame->ChainView);
    EXPECT_TRUE(frame->Cfg->GetTreeProps()->RootBased);
    EXPECT_NE(texts(), first);
    frame->ActionSwitchCallType->Execute();
    EXPECT_TRUE(frame->ChainView);
    EXPECT_EQ(texts(), first);
}

TEST_F(MsrsTreeFrameTest, TheColumnLayoutIsKeptForTheProcess) {
    auto frame = NewFrame(Cfg());
    frame->ActionChooseFields->Execute();
    // Moves the chooser clear of the 600 pixel wide frame, so that a drop point belongs to one
    // window or the other.
    frame->Chooser->Left = 700;
    TcxTreeList& list = *frame->dxTreeList;
    frame->DragHeader(list.ColumnByName("C8"), TPoint{750, 40});  // onto the chooser
    frame->DragHeader(list.ColumnByName("C2"), TPoint{900, 600}); // onto the desktop
    ASSERT_EQ(Tags(list), (std::vector<intptr_t>{0, 3}));
    list.Columns(0)->Width = 120;
    list.Columns(1)->Width = 60;
    // Called directly after the widths are set, to have the layout saved. It is stored as pairs of
    // field id and width in display order.
    frame->dxTreeListChangedColumnsWidth(&list);
    EXPECT_EQ(SavedColumnLayout(), (TSavedColumns{{0, 120}, {3, 60}}));

    // Even without a configuration the frame creates its columns and widths from the saved layout.
    // The captions come with the configuration.
    auto next = NewFrame(nullptr);
    ASSERT_EQ(next->dxTreeList->ColumnCount(), 2);
    EXPECT_EQ(next->dxTreeList->Columns(0)->Width, 120);
    EXPECT_EQ(next->dxTreeList->Columns(1)->Width, 60);
    next->SetMsrInfosCfg(Cfg());
    EXPECT_EQ(Tags(*next->dxTreeList), (std::vector<intptr_t>{0, 3}));
    EXPECT_EQ(next->dxTreeList->Columns(1)->Caption, "No. of Calls");
    EXPECT_EQ(Cells(NodeOf(*next, 5)), (std::vector<std::string>{".m5   15.0%", "5"}));

    // A header moved inside the tree keeps its cells and the layout follows.
    next->DragHeader(next->dxTreeList->Columns(1), TPoint{10, 5});
    EXPECT_EQ(SavedColumnLayout(), (TSavedColumns{{3, 60}, {0, 120}}));
    next->SetMsrInfosCfg(Cfg());
    EXPECT_EQ(Cells(NodeOf(*next, 5)), (std::vector<std::string>{"5", ".m5   15.0%"}));

    // An id the configuration does not know.
    SavedColumnLayout() = {{0, 100}, {42, 80}};
    auto unknown = NewFrame(Cfg());
    ASSERT_EQ(unknown->dxTreeList->ColumnCount(), 2);
    EXPECT_EQ(unknown->dxTreeList->Columns(1)->Caption, "");
    EXPECT_EQ(unknown->dxTreeList->Columns(1)->Tag, 42);
    for (TcxTreeListNode* node : unknown->dxTreeList->AllNodes()) EXPECT_EQ(node->Values(1), "");
}

TEST_F(MsrsTreeFrameTest, TheChooserListsTheFieldsTheTreeDoesNotShow) {
    auto frame = NewFrame(Cfg());
    frame->menuChooseFields->Click();
    ASSERT_NE(frame->Chooser, nullptr);
    TFieldChooserFrm& chooser = *frame->Chooser;
    EXPECT_TRUE(chooser.Visible);
    EXPECT_TRUE(frame->ActionChooseFields->Checked);
    EXPECT_EQ(chooser.Caption, "Available Fields");
    EXPECT_EQ(chooser.Width, 220);
    EXPECT_EQ(chooser.Height, 260);
    // These are the fields the tree does not show at the moment, in ascending order. Field 1 is
    // offered in neither place.
    EXPECT_EQ(Tags(*chooser.dxTreeList), (std::vector<intptr_t>{4, 5, 6, 7, 9}));
    for (int i = 0; i < chooser.dxTreeList->ColumnCount(); ++i) {
        // The headers are stacked, one in each row, and each is as wide as the list.
        EXPECT_EQ(chooser.HeaderRow(chooser.dxTreeList->Columns(i)), i);
        EXPECT_EQ(chooser.dxTreeList->Columns(i)->Width, chooser.dxTreeList->ClientWidth);
    }
    EXPECT_EQ(chooser.dxTreeList->Columns(0)->Name, "C4");
    EXPECT_EQ(chooser.dxTreeList->Columns(0)->Caption, "Min Response Time");

    // The action hides and shows the same chooser.
    frame->ActionChooseFields->Execute();
    EXPECT_FALSE(chooser.Visible);
    EXPECT_FALSE(frame->ActionChooseFields->Checked);
    frame->ActionChooseFields->Execute();
    // The same object is reused, so the reference taken above is still valid.
    EXPECT_EQ(frame->Chooser, &chooser);

    // Lists all nine fields the tree and chooser had between them, which leaves nothing to choose.
    SavedColumnLayout() = {{0, 100}, {2, 60}, {3, 60}, {4, 60}, {5, 60}, {6, 60}, {7, 60}, {9, 60}, {8, 60}};
    auto every = NewFrame(Cfg());
    every->ActionChooseFields->Execute();
    EXPECT_EQ(every->Chooser->dxTreeList->ColumnCount(), 0);
}

TEST_F(MsrsTreeFrameTest, FieldsMoveBetweenTheChooserAndTheTree) {
    auto frame = NewFrame(Cfg());
    frame->ActionChooseFields->Execute();
    TFieldChooserFrm& chooser = *frame->Chooser;
    chooser.Left = 700;
    TcxTreeList& list = *frame->dxTreeList;

    // Outside the tree's window the field stays in the chooser.
    for (TPoint p : {TPoint{650, 5}, TPoint{750, 40}, TPoint{100, 400}}) {
        chooser.DragHeader(chooser.dxTreeList->Columns(0), p);
        EXPECT_EQ(Tags(list), (std::vector<intptr_t>{0, 8, 3, 2}));
        EXPECT_EQ(chooser.dxTreeList->ColumnCount(), 5);
    }

    // Onto the third column's header: the field becomes the third column.
    chooser.DragHeader(chooser.dxTreeList->ColumnByName("C4"), TPoint{250, 5});
    EXPECT_EQ(Tags(list), (std::vector<intptr_t>{0, 8, 4, 3, 2}));
    EXPECT_EQ(list.Columns(2)->Name, "C4");
    EXPECT_EQ(list.Columns(2)->Caption, "Min Response Time");
    EXPECT_EQ(Tags(*chooser.dxTreeList), (std::vector<intptr_t>{5, 6, 7, 9}));
    // The cells must move along with the columns: field 4 now fills index 2 and pushes field 3 to
    // index 3.
    for (TcxTreeListNode* node : list.AllNodes()) {
        IMsrInfo* info = TOnlineMsrsTree::NodeInfo(node);
        EXPECT_EQ(node->Values(2), info->GetText(4));
        EXPECT_EQ(node->Values(3), info->GetText(3));
    }
    EXPECT_EQ(NodeOf(*frame, 3)->Values(2), "0.200");
    EXPECT_EQ(SavedColumnLayout().size(), 5u);
    EXPECT_EQ(SavedColumnLayout()[2].first, 4);
    // Past the last column it goes last.
    chooser.DragHeader(chooser.dxTreeList->ColumnByName("C9"), TPoint{590, 5});
    EXPECT_EQ(Tags(list), (std::vector<intptr_t>{0, 8, 4, 3, 2, 9}));

    // A tree header dropped anywhere off the tree goes back into the chooser.
    frame->DragHeader(list.ColumnByName("C3"), TPoint{900, 600});
    // The open chooser takes the field back, and the saved layout shrinks from six columns to
    // five.
    EXPECT_EQ(Tags(list), (std::vector<intptr_t>{0, 8, 4, 2, 9}));
    EXPECT_EQ(frame->Columns->IndexOf(3), -1);
    EXPECT_NE(chooser.dxTreeList->ColumnByName("C3"), nullptr);
    EXPECT_EQ(SavedColumnLayout().size(), 5u);
    // New nodes fill the cells of the columns as they now stand.
    frame->SetMsrInfosCfg(Cfg());
    EXPECT_EQ(Cells(NodeOf(*frame, 3)), (std::vector<std::string>{".m3   50.0%", "25.0", "0.200", "0.500", "5.000"}));

    // Without the chooser a header dropped off the tree stays.
    chooser.Close();
    EXPECT_FALSE(frame->ActionChooseFields->Checked);
    ProcessMessages();
    EXPECT_EQ(frame->Chooser, nullptr);
    // The same drop point removed field 3 above; the only difference now is that no chooser is
    // there to receive the field.
    frame->DragHeader(list.ColumnByName("C2"), TPoint{900, 600});
    EXPECT_NE(list.ColumnByName("C2"), nullptr);
}

}  // namespace
}  // namespace sba
