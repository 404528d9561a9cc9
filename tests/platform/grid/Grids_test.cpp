/*
 * Drives the string grid, list view and tree view through direct calls, simulated clicks and
 * simulated keys, then checks the state they report. Event handlers are lambdas that record into
 * local strings, vectors and counters, so the order and number of notifications is checked as well
 * as the result. Each case builds its own control and works on it step by step, so a later
 * expectation usually depends on the selection, scroll position or handlers left by earlier steps.
 */
#include "Grids.h"

#include <gtest/gtest.h>

#include "ListView.h"
#include "Screen.h"
#include "TreeView.h"

using namespace sba;

TEST(StringGridTest, CellsAndObjectsSurviveResizing) {
    TStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(2);
    int a = 1;
    g.SetCell(0, 0, "Name");
    g.SetCell(2, 1, "x");
    g.SetObject(1, 1, &a);
    g.SetColWidth(2, 120);
    g.SetRowCount(3);
    EXPECT_EQ(g.Cells(0, 0), "Name");
    EXPECT_EQ(g.Cells(2, 1), "x");
    EXPECT_EQ(g.Objects(1, 1), &a);
    EXPECT_EQ(g.Cells(2, 2), "");
    EXPECT_EQ(g.ColWidths(2), 120);
    EXPECT_EQ(g.ColWidths(0), g.DefaultColWidth);
    // Shrinking to two columns puts cell (2, 1) out of range. Reads outside the grid answer an
    // empty text or a null object, and writes there are dropped without an error.
    g.SetColCount(2);
    EXPECT_EQ(g.Cells(2, 1), "");  // out of range now
    g.SetCell(5, 5, "ignored");
    EXPECT_EQ(g.Cells(5, 5), "");
    EXPECT_EQ(g.Objects(-1, 0), nullptr);
    EXPECT_EQ(g.Rows(0), (std::vector<std::string>{"Name", ""}));
}

TEST(StringGridTest, SelectionCellRectsAndEditing) {
    TStringGrid g;
    g.SetColCount(4);
    g.SetRowCount(4);
    g.DefaultColWidth = 50;
    g.DefaultRowHeight = 20;
    g.SetColWidth(0, 30);
    EXPECT_EQ(g.CellRect(0, 0), Bounds(0, 0, 30, 20));
    // Each column and row is followed by a one-pixel line. Column 2 starts at 30 + 1 + 50 + 1 = 82
    // and row 1 at 20 + 1 = 21.
    EXPECT_EQ(g.CellRect(2, 1), Bounds(30 + 1 + 50 + 1, 21, 50, 20));
    EXPECT_EQ(g.CellRect(9, 9), TRect{});
    // Column 0 and its line end at 31 and row 0 with its line at 21, so (35, 25) falls in cell (1,
    // 1). A point outside the grid gives -1 for both coordinates.
    EXPECT_EQ(g.MouseCoord(35, 25), (TGridCoord{1, 1}));
    EXPECT_EQ(g.MouseCoord(-1, 5), (TGridCoord{-1, -1}));

    int asked = 0;
    g.OnSelectCell = [&](TObject*, int c, int, bool& can) { ++asked; can = c != 3; };
    g.ClickCell(2, 2);
    EXPECT_EQ(g.Selection(), (TGridRect{2, 2, 2, 2}));
    g.ClickCell(3, 1);  // refused
    EXPECT_EQ(g.Col(), 2);
    g.ClickCell(0, 0);  // fixed: not selectable
    // Only the clicks on (2, 2) and (3, 1) reached the handler; the fixed cell was turned down
    // without asking.
    EXPECT_EQ(asked, 2);
    // Shift extends from the current cell (2, 2) to (1, 3), which gives columns 1 to 2 and rows 2
    // to 3.
    g.ClickCell(1, 3, ssShift);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 2, 2, 3}));
    // Corners given in reverse order are put in order.
    g.SetSelection({3, 3, 1, 1});
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 3, 3}));

    EXPECT_FALSE(g.BeginEdit());  // no goEditing
    g.Options |= goEditing;
    g.SetCurrent(2, 2);
    std::string committed;
    g.OnSetEditText = [&](TObject*, int, int, const std::string& v) { committed = v; };
    g.EditText("12:30");
    EXPECT_TRUE(g.EditorMode());
    // Ending with false throws the typed text away, so the cell stays empty; Return below commits
    // the same text and passes it to the handler.
    g.EndEdit(false);
    EXPECT_EQ(g.Cells(2, 2), "");
    g.EditText("12:30");
    Screen().KeyDown(g, VK_RETURN);
    EXPECT_EQ(g.Cells(2, 2), "12:30");
    EXPECT_EQ(committed, "12:30");
    Screen().Down(g);
    EXPECT_EQ(g.Row(), 3);
}

TEST(ListViewTest, CustomSortSelectionAndDeletion) {
    TListView lv;
    lv.AddColumn("Name", 100);
    lv.AddColumn("Value", 60);
    const char* names[] = {"b", "c", "a"};
    int values[] = {2, 3, 1};
    for (int i = 0; i < 3; ++i) {
        TListItem* it = lv.Add();
        it->Caption = names[i];
        it->SubItems.push_back(std::to_string(values[i]));
        // Data points into the local array, which has to outlive the sorting that reads through
        // it.
        it->Data = &values[i];
    }
    // The last argument reaches the comparator as dir. With -1 the sign is turned round, so 2, 3,
    // 1 sort to 3, 2, 1 and the captions to c, b, a.
    EXPECT_TRUE(lv.CustomSort([](const TListItem* a, const TListItem* b, intptr_t dir) {
        return static_cast<int>(dir) * (*static_cast<int*>(a->Data) - *static_cast<int*>(b->Data));
    }, -1));
    EXPECT_EQ(lv.Items(0)->Caption, "c");
    EXPECT_EQ(lv.Items(2)->Caption, "a");
    EXPECT_FALSE(lv.CustomSort(nullptr));
    lv.AlphaSort();
    // Column 0 is the caption, so column 1 is the first subitem. A column past the last subitem
    // reads as empty.
    EXPECT_EQ(lv.Items(0)->ColumnText(1), "1");
    EXPECT_EQ(lv.Items(0)->ColumnText(5), "");

    std::vector<std::string> selections;
    lv.OnSelectItem = [&](TObject*, TListItem* i, bool s) { selections.push_back(i->Caption + (s ? "+" : "-")); };
    lv.ClickItem(0);
    lv.ClickItem(1);
    // With single selection, moving to b reports the loss of a before the gain of b.
    EXPECT_EQ(selections, (std::vector<std::string>{"a+", "a-", "b+"}));
    EXPECT_EQ(lv.SelCount(), 1);
    lv.MultiSelect = true;
    lv.ClickItem(2, ssCtrl);
    EXPECT_EQ(lv.SelCount(), 2);
    EXPECT_EQ(lv.ItemFocused(), lv.Items(2));
    lv.ClickItem(0, ssShift);
    EXPECT_EQ(lv.SelCount(), 3);

    std::vector<std::string> deleted;
    lv.OnDeletion = [&](TObject*, TListItem* i) { deleted.push_back(i->Caption); };
    lv.Items(1)->Delete();
    EXPECT_EQ(lv.Count(), 2);
    lv.Clear();
    // The rows stood as a, b, c. Deleting b reports it at once, then Clear reports what is left
    // from the last row to the first.
    EXPECT_EQ(deleted, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(ListViewTest, ScrollingRectanglesInfoTipsAndCustomDraw) {
    TListView lv;
    // A header of 17 pixels and three rows of 16 fill the height exactly. The columns add up to
    // 140, wider than the 100 in view, so there is room to scroll sideways.
    lv.SetBounds(0, 0, 100, 17 + 16 * 3);
    lv.AddColumn("Name", 80);
    lv.AddColumn("Value", 60);
    for (int i = 0; i < 10; ++i) lv.Add()->Caption = "item " + std::to_string(i);
    EXPECT_EQ(lv.VisibleRowCount(), 3);
    EXPECT_EQ(lv.ItemRect(1), Bounds(0, 17 + 16, 140, 16));
    lv.Scroll(30, 16 * 2);
    EXPECT_EQ(lv.TopItem(), lv.Items(2));
    EXPECT_EQ(lv.ItemRect(2), Bounds(-30, 17, 140, 16));
    // A scroll far past the end stops where the last three of ten rows fill the view: 10 - 3 = 7.
    lv.Scroll(0, 16 * 100);
    EXPECT_EQ(lv.TopIndex(), 7);  // the last page
    lv.Items(0)->MakeVisible();
    EXPECT_EQ(lv.TopIndex(), 0);
    EXPECT_EQ(lv.GetItemAt(5, 17 + 16 + 2), lv.Items(1));
    EXPECT_EQ(lv.GetItemAt(5, 5), nullptr);  // the header

    EXPECT_EQ(lv.InfoTip(lv.Items(1)), "item 1");
    lv.OnInfoTip = [](TObject*, TListItem* i, std::string& tip) { tip = "tip of " + i->Caption; };
    EXPECT_EQ(lv.InfoTip(lv.Items(1)), "tip of item 1");

    std::string stages;
    lv.OnAdvancedCustomDraw = [&](TObject*, const TRect&, TCustomDrawStage s, bool&) { stages += s == cdPrePaint ? "[" : "]"; };
    // Clearing def for item 1 stops the drawing of its subitem, so that row adds "i" alone while
    // rows 0 and 2 add "is".
    lv.OnCustomDrawItem = [&](TObject*, TListItem* i, uint8_t, bool& def) { stages += "i"; def = i->Index() != 1; };
    lv.OnCustomDrawSubItem = [&](TObject*, TListItem*, int, uint8_t, bool&) { stages += "s"; };
    lv.BeginUpdate();
    lv.Paint();
    EXPECT_EQ(stages, "");  // nothing painted inside the bracket
    lv.EndUpdate();
    lv.Paint();
    EXPECT_EQ(stages, "[isiis]");
}

TEST(TreeViewTest, NodesExpandCollapseAndSelection) {
    TTreeView tv;
    TTreeNode* root = tv.Add("Root");
    TTreeNode* a = tv.AddChild(root, "A");
    TTreeNode* a1 = tv.AddChild(a, "A1");
    TTreeNode* b = tv.AddChild(root, "B");
    int data = 5;
    b->Data = &data;
    b->ImageIndex = 3;
    b->SelectedIndex = 4;
    EXPECT_EQ(tv.Count(), 4);
    EXPECT_EQ(a1->Level(), 2);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(tv.VisibleNodes().size(), 1u);
    root->Expand(true);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(tv.VisibleNodes().size(), 4u);
    root->Collapse(true);
    EXPECT_FALSE(a->Expanded());
    EXPECT_FALSE(a1->Expanded());  // a leaf never expands
    a1->MakeVisible();
    EXPECT_TRUE(root->Expanded());
    EXPECT_TRUE(a->Expanded());

    std::vector<std::string> changes;
    tv.OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n ? n->Text : "none"); };
    tv.SetSelected(a1);
    // Selecting the node that is already selected raises no second change; "A1" is recorded once.
    tv.SetSelected(a1);
    tv.OnChanging = [](TObject*, TTreeNode* n, bool& allow) { allow = n->Text != "B"; };
    b->SetSelected(true);
    EXPECT_EQ(tv.Selected(), a1);
    // The veto on B has to go first, since the deletion below must be free to move the selection
    // there.
    tv.OnChanging = nullptr;
    a->Delete();  // the selection moves to a neighbour (A1 goes first: to its parent A, then B)
    EXPECT_EQ(tv.Selected(), b);
    EXPECT_EQ(changes, (std::vector<std::string>{"A1", "A", "B"}));
    EXPECT_EQ(tv.FindNode("A1"), nullptr);
    tv.Clear();
    EXPECT_EQ(tv.Count(), 0);
    EXPECT_EQ(tv.Selected(), nullptr);
}
