/*
 * Separates the events that controls fire when code sets a value from those that a user's action
 * fires. The first test runs a table of small closures, each building its own controls and
 * counting events. The later ones act as the user through Screen or through methods such as
 * Select, TypeText and SelectTab, and then read the state back. Handlers capture local counters by
 * reference, so those must live as long as the handler can be called.
 */
#include "StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"

using namespace sba;

// What setting a value in code fires, as the class library fires it.
TEST(ProgrammaticEventsTest, Table) {
    struct Case {
        const char* what;
        std::function<int()> run;  // answers the number of events seen
        int expected;
    };
    const Case cases[] = {
        {"check box to a new value fires one OnClick", [] {
             TCheckBox c; int n = 0; c.OnClick = [&](TObject*) { ++n; }; c.Checked = true; return n; }, 1},
        {"check box to the same value fires none", [] {
             // The handler is attached after the first assignment, so only the repeated one could
             // be counted.
             TCheckBox c; int n = 0; c.Checked = true; c.OnClick = [&](TObject*) { ++n; }; c.Checked = true; return n; }, 0},
        {"radio group ItemIndex fires OnClick", [] {
             TRadioGroup g; g.Items.Add("a"); g.Items.Add("b"); int n = 0;
             // The index is set to 1 twice, but only the first assignment changes anything, hence
             // one event.
             g.OnClick = [&](TObject*) { ++n; }; g.ItemIndex = 1; g.ItemIndex = 1; return n; }, 1},
        {"radio group ItemIndex out of range fires none", [] {
             TRadioGroup g; g.Items.Add("a"); int n = 0; g.OnClick = [&](TObject*) { ++n; };
             // An index past the items is stored as -1. Adding 100 otherwise makes a wrong index
             // fail the same comparison as a stray event.
             g.ItemIndex = 5; return n + (g.ItemIndex == -1 ? 0 : 100); }, 0},
        {"edit Text fires OnChange", [] {
             TEdit e; int n = 0; e.OnChange = [&](TObject*) { ++n; }; e.Text = "x"; e.Text = "x"; return n; }, 1},
        {"up-down Position writes the edit and fires its OnChange", [] {
             TEdit e; TUpDown u; u.Max = 5000; u.SetAssociate(&e); int n = 0;
             e.OnChange = [&](TObject*) { ++n; }; u.Position = 1500;
             // The up-down writes its position with a thousands separator. A wrong text returns
             // -1, which no expected count equals.
             return e.Text == "1,500" ? n : -1; }, 1},
        {"combo ItemIndex fires nothing", [] {
             TComboBox c; c.Items.Add("a"); c.Items.Add("b"); int n = 0;
             c.OnChange = [&](TObject*) { ++n; }; c.OnClick = [&](TObject*) { ++n; }; c.OnSelect = [&](TObject*) { ++n; };
             // The text follows the index although no handler runs, so code that relies on these
             // events must act itself after setting the index.
             c.SetItemIndex(1); return c.Text() == "b" ? n : -1; }, 0},
        {"list box ItemIndex fires nothing", [] {
             TListBox l; l.Items.Add("a"); int n = 0; l.OnClick = [&](TObject*) { ++n; }; l.SetItemIndex(0); return n; }, 0},
        {"OnChange assigned after filling sees nothing of it", [] {
             TEdit e; e.Text = "filled"; TUpDown u; u.SetAssociate(&e); u.Position = 3; int n = 0;
             e.OnChange = [&](TObject*) { ++n; }; return n; }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(UserEventsTest, ClicksTogglesAndTyping) {
    TForm form;
    TCheckBox box;
    box.SetParent(&form);
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    Screen().Click(box);
    EXPECT_TRUE(box.Checked);
    Screen().Space(box);
    EXPECT_FALSE(box.Checked);
    box.Enabled = false;
    Screen().Click(box);
    // The click and the space bar each toggled the box and fired OnClick; the click on the
    // disabled box did neither.
    EXPECT_EQ(clicks, 2);

    TRadioButton a, b;
    a.SetParent(&form);
    b.SetParent(&form);
    // Radio buttons with the same parent form one group, so checking b clears a.
    a.Checked = true;
    Screen().Click(b);
    EXPECT_FALSE(a.Checked);
    EXPECT_TRUE(b.Checked);

    TEdit edit;
    std::string seen;
    edit.OnChange = [&](TObject*) { seen += "|" + edit.Text(); };
    edit.MaxLength = 3;
    edit.TypeText("abcd");
    // OnChange fires once for each character accepted. The "d" goes beyond MaxLength and leaves
    // neither text nor event, while the later backspace adds an event of its own.
    EXPECT_EQ(edit.Text, "abc");
    Screen().Backspace(edit);
    EXPECT_EQ(seen, "|a|ab|abc|ab");
    edit.ReadOnly = true;
    edit.TypeText("z");
    EXPECT_EQ(edit.Text, "ab");
    edit.ReadOnly = false;
    edit.SelectAll();
    // Typing replaces the selection, so the whole "ab" gives way to "q".
    edit.TypeText("q");
    EXPECT_EQ(edit.Text, "q");

    TComboBox combo;
    combo.Style = csDropDownList;
    int x = 1, y = 2;
    // The list holds bare pointers to x and y, which belong to the test and must outlive their use
    // in the combo.
    combo.Items.AddObject("one", &x);
    combo.Items.AddObject("two", &y);
    std::string order;
    combo.OnClick = [&](TObject*) { order += "click "; };
    combo.OnChange = [&](TObject*) { order += "change "; };
    combo.Select(1);
    // A user's choice fires OnClick before OnChange, and the order matters to handlers that build
    // on each other.
    EXPECT_EQ(order, "click change ");
    EXPECT_EQ(combo.SelectedObject(), &y);
    Screen().Up(combo);
    EXPECT_EQ(combo.ItemIndex(), 0);
    combo.Items.Clear();
    EXPECT_EQ(combo.ItemIndex(), -1);  // the items went
    EXPECT_EQ(combo.SelectedObject(), nullptr);
}

TEST(UserEventsTest, SortedComboAndCheckListBox) {
    TComboBox combo;
    combo.SetSorted(true);
    combo.Items.Add("b");
    combo.Items.Add("a");
    EXPECT_EQ(combo.Items[0], "a");
    int drawn = 0;
    combo.Style = csOwnerDrawFixed;
    combo.OnDrawItem = [&](TObject*, int i, TRect r, uint8_t) { drawn += i + 1; EXPECT_EQ(r.Top, i * combo.ItemHeight); };
    combo.Paint();
    // Each item adds its index plus one, so 1 + 2 = 3 is what drawing both items once gives.
    EXPECT_EQ(drawn, 3);

    TCheckListBox list;
    list.Items.Add("x");
    list.Items.Add("y");
    int checks = 0;
    list.OnClickCheck = [&](TObject*) { ++checks; };
    list.SetChecked(1, true);  // no event
    list.Select(0);
    // The space bar toggles the selected item, here item 0, and fires OnClickCheck.
    Screen().Space(list);
    EXPECT_TRUE(list.Checked(0));
    list.SetItemEnabled(1, false);
    list.Toggle(1);
    // Item 1 is disabled, so Toggle leaves it checked and the event count stays at 1.
    EXPECT_TRUE(list.Checked(1));
    EXPECT_EQ(checks, 1);
    // An index past the end reads as unchecked and raises nothing.
    EXPECT_FALSE(list.Checked(7));

    TListBox multi;
    multi.MultiSelect = true;
    multi.Width = 100;
    for (const char* s : {"a", "b", "c"}) multi.Items.Add(s);
    multi.Select(0);
    // With ssCtrl the click adds to the selection, so item 0 stays selected too.
    multi.Select(2, ssCtrl);
    EXPECT_EQ(multi.SelCount(), 2);
    EXPECT_TRUE(multi.Selected(2));
    // One pixel below the first row's height falls into the second row, which is index 1.
    EXPECT_EQ(multi.ItemAtPos({1, multi.ItemHeight + 1}), 1);
}

TEST(UpDownTest, ClampsStepsAndReadsTheEdit) {
    TEdit e;
    TUpDown u;
    u.Min = 1;
    u.Max = 10;
    u.Increment = 3;
    u.SetAssociate(&e);
    EXPECT_EQ(e.Text, "1");  // the position was clamped into Min..Max when bound
    u.Position = 50;
    EXPECT_EQ(u.Position, 10);
    EXPECT_EQ(e.Text, "10");
    e.Text = "4";
    u.Click(btNext);
    // The click starts from the number in the edit, not from the last position: 4 + 3 = 7, where
    // the old 10 would have stayed clamped at 10.
    EXPECT_EQ(u.Position, 7);
    e.Text = "not a number";
    u.Click(btPrev);
    // Text that is no number is ignored and the last position is used: 7 - 3 = 4.
    EXPECT_EQ(u.Position, 4);
    u.OnChanging = [](TObject*, bool& allow) { allow = false; };
    u.Click(btNext);
    // OnChanging can veto a step; without the veto the position would be 7.
    EXPECT_EQ(u.Position, 4);
}

TEST(PageControlTest, ActivePageAndTabSelection) {
    TPageControl pc;
    pc.SetBounds(0, 0, 200, 100);
    TTabSheet a, b;
    a.SetPageControl(&pc);
    b.SetPageControl(&pc);
    EXPECT_EQ(pc.ActivePage(), &a);
    EXPECT_FALSE(b.Visible);
    EXPECT_EQ(b.BoundsRect(), Bounds(0, 0, 200, 100));
    int changes = 0;
    pc.OnChange = [&](TObject*) { ++changes; };
    pc.SetActivePageIndex(1);  // in code: no event
    EXPECT_EQ(changes, 0);
    // SelectTab stands for the user's click on a tab and so fires OnChange, unlike setting the
    // index in code.
    pc.SelectTab(0);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(a.Visible);
    b.TabVisible = false;
    // Page b is skipped because its tab is hidden, so the search wraps round to the page it
    // started from.
    EXPECT_EQ(pc.FindNextPage(&a, true), &a);
    a.SetPageControl(nullptr);
    // Taking away the active page makes the remaining one active, even though its tab is hidden.
    EXPECT_EQ(pc.ActivePage(), &b);
    EXPECT_EQ(pc.PageCount(), 1);
}
