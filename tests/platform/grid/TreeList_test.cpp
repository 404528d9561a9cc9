/*
 * Exercises the tree list's columns, nodes, focus, selection and cell editing. Columns are kept in
 * display order, and a node's values stay with their column when columns are inserted or moved.
 * Edits go through the list, which checks the column's rules before it stores anything and raises
 * its event. Several cases rely on state built up earlier in the same case, such as which nodes
 * are expanded or which columns are hidden.
 */
#include "TreeList.h"

#include <gtest/gtest.h>

#include "Screen.h"

using namespace sba;

namespace {

// Appends one column for each name, in the given order, with the name as its caption too. The
// returned pointer is the caller's own list, so nothing changes owner.
TcxTreeList* MakeList(TcxTreeList& tl, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        TcxTreeListColumn* c = tl.CreateColumn();
        c->Name = n;
        c->Caption = n;
    }
    return &tl;
}

// Reads the names by column index, hidden columns included, so one comparison checks the whole
// order.
std::vector<std::string> Names(const TcxTreeList& tl) {
    std::vector<std::string> out;
    for (int i = 0; i < tl.ColumnCount(); ++i) out.push_back(tl.Columns(i)->Name);
    return out;
}

}  // namespace

TEST(TreeListTest, ColumnsInsertMoveAndLeave) {
    TcxTreeList tl;
    MakeList(tl, {"a", "b", "c", "d"});
    TcxTreeListNode* n = tl.Add();
    n->SetValue(tl.Columns(2), "value c");
    TcxTreeListColumn* x = tl.InsertColumn(2);
    x->Name = "x";
    EXPECT_EQ(Names(tl), (std::vector<std::string>{"a", "b", "x", "c", "d"}));
    // The name is looked up without regard to case. The column inserted at 2 pushed c from index 2
    // to 3.
    EXPECT_EQ(tl.ColumnByName("C")->Index(), 3);
    EXPECT_EQ(n->Values(3), "value c");  // values follow their column
    EXPECT_EQ(n->Values(x), "");

    // The target is the index the column has after the move: a is taken out and stands at 3 among
    // b, x, c, a, d.
    tl.DragColumn(tl.Columns(0), 3);
    EXPECT_EQ(Names(tl), (std::vector<std::string>{"b", "x", "c", "a", "d"}));
    tl.DragColumn(tl.Columns(4), -7);  // clipped
    EXPECT_EQ(Names(tl), (std::vector<std::string>{"d", "b", "x", "c", "a"}));

    std::string dropped;
    tl.OnColumnDroppedOutside = [&](TObject*, TcxTreeListColumn* c) { dropped = c->Name; };
    TcxTreeListColumn* c = tl.ColumnByName("c");
    tl.FocusedColumn = c;
    // The handler still sees the column's name. After the call the column is gone from the list,
    // and the focus that was on it is null.
    tl.DropColumnOutside(c);
    EXPECT_EQ(dropped, "c");
    EXPECT_EQ(Names(tl), (std::vector<std::string>{"d", "b", "x", "a"}));
    EXPECT_EQ(tl.FocusedColumn, nullptr);
    EXPECT_EQ(tl.ColumnByName("c"), nullptr);

    // Hiding b leaves d, x, a in view, so x is at visible position 1 while b keeps its index but
    // has no visible one.
    tl.Columns(1)->Visible = false;
    EXPECT_EQ(tl.VisibleColumnCount(), 3);
    EXPECT_EQ(tl.VisibleColumns(1)->Name, "x");
    EXPECT_EQ(tl.Columns(1)->VisibleIndex(), -1);
    // Only d, 100 pixels wide, stands to the left of x, so the cell starts at 100. The first
    // node's row lies directly below the header.
    EXPECT_EQ(tl.CellRect(n, tl.ColumnByName("x")), Bounds(100, tl.HeaderHeight, 100, tl.RowHeight));
}

TEST(TreeListTest, CheckColumnsEditingAndStyles) {
    TcxTreeList tl;
    MakeList(tl, {"Name", "Show"});
    TcxTreeListColumn* show = tl.Columns(1);
    show->IsCheck = true;
    TcxTreeListNode* n = tl.Add();
    n->SetValue(tl.Columns(0), "Transaction");
    n->SetChecked(show, true);
    EXPECT_EQ(n->Values(show), "True");
    n->SetChecked(show, false);
    EXPECT_EQ(n->Values(show), "False");

    int edits = 0;
    tl.OnEdited = [&](TObject*, TcxTreeListNode*, TcxTreeListColumn*) { ++edits; };
    EXPECT_FALSE(tl.EditValue(n, show, "maybe"));  // a check cell holds True or False only
    tl.FocusedColumn = show;
    tl.SetFocusedNode(n);
    // Space acts on the cell where the focused column and the focused node meet, so both are set
    // first.
    Screen().Space(tl);
    EXPECT_TRUE(n->Checked(show));
    show->ReadOnly = true;
    EXPECT_FALSE(tl.ToggleCheck(n, show));
    EXPECT_TRUE(tl.EditValue(n, tl.Columns(0), "Renamed"));
    // The toggle by Space and the renaming count. The refused "maybe" and the toggle on the
    // read-only column raise no event.
    EXPECT_EQ(edits, 2);

    TcxStyle bold;
    bold.FontStyle = fsBold;
    // The handler answers by pointer, so the style must live as long as the list may ask for it.
    // Leaving the pointer alone keeps the default style.
    tl.OnGetContentStyle = [&](TObject*, TcxTreeListColumn* c, TcxTreeListNode*, TcxStyle*& s) {
        if (c == show) s = &bold;
    };
    EXPECT_EQ(tl.ContentStyle(show, n).FontStyle, fsBold);
    EXPECT_EQ(tl.ContentStyle(tl.Columns(0), n).FontStyle, 0);
}

TEST(TreeListTest, NodesFocusSelectionDeletionAndBestFit) {
    TcxTreeList tl;
    MakeList(tl, {"Name"});
    TcxTreeListColumn* name = tl.Columns(0);
    name->Caption = "N";
    TcxTreeListNode* top = tl.Add();
    top->SetValue(name, "Top");
    TcxTreeListNode* child = top->AddChild();
    child->SetValue(name, "A much longer child text");
    TcxTreeListNode* other = tl.Add();
    other->SetValue(name, "Other");
    EXPECT_EQ(child->Level(), 1);
    EXPECT_EQ(top->Level(), 0);
    EXPECT_EQ(child->Parent(), top);
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_EQ(tl.AbsoluteCount(), 3);
    EXPECT_EQ(tl.VisibleNodes().size(), 2u);

    name->ApplyBestFit();
    const int collapsed = name->Width;
    // Best fit measures only nodes in view. With the child hidden, "Other" is the widest text, at
    // one indent plus a margin on each side; expanding top brings in the child, which lies one
    // level deeper and takes two indents.
    EXPECT_EQ(collapsed, TextWidth("Other", tl.Font) + tl.Indent + 2 * tl.CellMargin);
    top->Expand(false);
    name->ApplyBestFit();
    EXPECT_EQ(name->Width, TextWidth("A much longer child text", tl.Font) + 2 * tl.Indent + 2 * tl.CellMargin);

    std::vector<std::pair<TcxTreeListNode*, TcxTreeListNode*>> focus;
    tl.OnFocusedNodeChanged = [&](TObject*, TcxTreeListNode* p, TcxTreeListNode* f) { focus.emplace_back(p, f); };
    // Focus changes inside the bracket are held back and reported once at its end, with the last
    // node focused.
    tl.BeginUpdate();
    tl.SetFocusedNode(top);
    tl.SetFocusedNode(child);
    EXPECT_TRUE(focus.empty());
    tl.EndUpdate();
    ASSERT_EQ(focus.size(), 1u);  // one change for the bracket
    EXPECT_EQ(focus[0].second, child);

    tl.MultiSelect = true;
    tl.ClickNode(top);
    // The range runs over the nodes in view, so the expanded child between top and other is
    // included: three nodes. The Ctrl click then takes the child out again.
    tl.ClickNode(other, ssShift);
    EXPECT_EQ(tl.SelectionCount(), 3);
    tl.ClickNode(child, ssCtrl);
    EXPECT_EQ(tl.SelectionCount(), 2);

    std::vector<std::string> deleted;
    tl.OnDeletion = [&](TObject*, TcxTreeListNode* n) { deleted.push_back(n->Values(name)); };
    tl.SetFocusedNode(child);
    top->Delete();
    // Children are reported before their parent, and their values can still be read in the
    // handler. The focus, which was on the deleted child, passes to the remaining node.
    EXPECT_EQ(deleted, (std::vector<std::string>{"A much longer child text", "Top"}));
    EXPECT_EQ(tl.FocusedNode(), other);
    EXPECT_EQ(tl.SelectionCount(), 1);
    EXPECT_EQ(tl.Selections(0), other);
    tl.Clear();
    EXPECT_EQ(tl.Count(), 0);
    EXPECT_EQ(tl.FocusedNode(), nullptr);
    EXPECT_EQ(tl.SelectionCount(), 0);
}

namespace {

TEST(TreeListTest, ReferenceColumnsPendingEditsAndWidthLimits) {
    TcxTreeList tl;
    MakeList(tl, {"Enabled", "ReadOnly", "Shown", "Text"});
    TcxTreeListColumn* enabled = tl.Columns(0);
    TcxTreeListColumn* readOnly = tl.Columns(1);
    TcxTreeListColumn* shown = tl.Columns(2);
    enabled->IsCheck = readOnly->IsCheck = true;
    readOnly->ReadOnly = true;
    TcxTreeListNode* free = tl.Add();
    TcxTreeListNode* locked = tl.Add();
    free->SetChecked(enabled, false);
    locked->SetChecked(readOnly, true);
    // The reference is chosen for each node: free uses the enabled column and locked uses the
    // read-only one. Reads, toggles and the read-only check all follow that choice.
    shown->OnGetReferenceColumn = [&](TcxTreeListColumn*, TcxTreeListNode* n) { return n == free ? enabled : readOnly; };
    // The shown column reads and edits the node's reference column.
    EXPECT_EQ(shown->ReferenceColumn(free), enabled);
    EXPECT_EQ(locked->Values(shown), kTreeListTrue);
    EXPECT_TRUE(tl.ToggleCheck(free, shown));
    EXPECT_TRUE(free->Checked(enabled));
    EXPECT_FALSE(tl.ToggleCheck(locked, shown));  // the read-only reference refuses
    EXPECT_TRUE(locked->Checked(readOnly));

    // A pending edit changes nothing until posted; a second edit posts the first; a node that
    // goes takes its pending edit with it.
    tl.BeginCellEdit(free, enabled, kTreeListFalse);
    EXPECT_TRUE(free->Checked(enabled));
    // Starting this edit posts the waiting False to the enabled cell. The new text is itself only
    // pending, so column 3 still reads empty until PostEdit.
    tl.BeginCellEdit(free, tl.Columns(3), "typed");
    EXPECT_FALSE(free->Checked(enabled));
    EXPECT_EQ(free->Values(3), "");
    EXPECT_TRUE(tl.PostEdit());
    EXPECT_EQ(free->Values(3), "typed");
    // With nothing waiting, PostEdit answers false.
    EXPECT_FALSE(tl.PostEdit());
    tl.BeginCellEdit(locked, tl.Columns(3), "lost");
    locked->Delete();
    EXPECT_FALSE(tl.HasPendingEdit());

    // Width limits hold for best fit and fitting; the last visible column fills the rest.
    tl.Columns(3)->MaxWidth = 30;
    free->SetValue(3, std::string(200, 'w'));
    tl.Columns(3)->ApplyBestFit();
    EXPECT_EQ(tl.Columns(3)->Width, 30);
    shown->Visible = false;
    for (int i = 0; i < 2; ++i) tl.Columns(i)->Width = 50;
    tl.Columns(3)->MaxWidth = 0;
    tl.FitColumns(300);
    // With shown hidden, two columns take 50 each and the last gets 300 - 100 = 200. A MaxWidth of
    // 0 sets no limit, or the earlier 30 would still hold.
    EXPECT_EQ(tl.Columns(3)->Width, 200);
    tl.Columns(0)->MaxWidth = 20;
    tl.FitColumns(300);
    EXPECT_EQ(tl.Columns(0)->Width, 20);
    // Column 0 is cut to its limit of 20, so the last column takes 300 - 20 - 50 = 230.
    EXPECT_EQ(tl.Columns(3)->Width, 230);
    // A referenced column that leaves is no longer referred to.
    shown->Visible = true;
    tl.DeleteColumn(enabled);
    // With its reference column deleted, shown answers itself for this node.
    EXPECT_EQ(shown->ReferenceColumn(free), shown);
}

}  // namespace
