/*
 * Covers the bar manager with its bars and buttons, and then speed buttons, edits with popups or
 * buttons, splitters and scroll boxes. Bar items are reached through links that a bar keeps, and
 * an item tied to an action takes over its caption and states. The other tests drive each control
 * through clicks, keys or direct calls and check its state and how often its events ran. Sizes and
 * positions follow from the parent's layout.
 */
#include "BarManager.h"

#include <gtest/gtest.h>

#include "Buttons.h"
#include "EditButtons.h"
#include "ExtCtrls.h"
#include "Forms.h"

using namespace sba;

TEST(BarManagerTest, LockStateBarsAndBoundButtons) {
    TComponentPtr<TForm> form(Create<TForm>());
    auto* manager = new TdxBarManager(form.get());
    EXPECT_FALSE(manager->LockUpdate);
    manager->LockUpdate = true;
    // LockUpdate is assigned like a flag but counts: two locks need two unlocks. Only the last
    // unlock counts as an update, hence UpdateCount is 1 below.
    manager->LockUpdate = true;
    EXPECT_TRUE(manager->LockUpdate);
    manager->LockUpdate = false;
    EXPECT_TRUE(manager->LockUpdate);  // nested
    manager->LockUpdate = false;
    EXPECT_FALSE(manager->LockUpdate);
    EXPECT_EQ(manager->UpdateCount, 1);
    manager->LockUpdate = false;  // an extra unlock does nothing
    EXPECT_FALSE(manager->LockUpdate);

    TdxBar& bar = manager->AddBar("FloatingBreakdown", "Breakdown");
    // A bar is found by its name in any case or by its caption; an unknown name gives null.
    EXPECT_EQ(manager->BarByName("floatingbreakdown"), &bar);
    EXPECT_EQ(manager->BarByName("Breakdown"), &bar);
    EXPECT_EQ(manager->BarByName("Other"), nullptr);

    auto* action = new TAction(form.get());
    action->Caption = "Break down by host";
    action->Hint = "Host";
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    auto* button = new TdxBarButton(form.get());
    button->SetBarManager(manager);
    // The glyph is set before the action, which has no image here, and must survive the tie; its
    // width is checked at the end.
    button->Glyph = TBitmap(16, 16);
    button->SetAction(action);
    TdxBarItemLink& link = bar.AddLink(button);
    // AddLink returns the link kept by the bar itself, so the change shows when the bar is looked
    // up again.
    link.BeginGroup = true;
    EXPECT_TRUE(manager->BarByName("FloatingBreakdown")->ItemLinks(0).BeginGroup);
    EXPECT_EQ(button->Caption, "Break down by host");
    // This is the one click that counts; the one after the action is disabled leaves runs at 1.
    button->Click();
    action->Enabled = false;
    EXPECT_FALSE(button->Enabled);
    button->Click();
    action->Visible = false;
    EXPECT_EQ(button->Visible, ivNever);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button->Glyph.Width(), 16);

    // A freed item leaves the bars.
    button->Free();
    EXPECT_EQ(bar.LinkCount(), 0);
    EXPECT_EQ(manager->ItemCount(), 0);
}

TEST(SpeedButtonTest, GroupedButtonsAreDownOneAtATime) {
    TPanel p;
    TSpeedButton a, b;
    for (TSpeedButton* s : {&a, &b}) {
        // Buttons release each other when they share a parent and a group index other than 0.
        s->GroupIndex = 1;
        s->SetParent(&p);
    }
    Screen().Click(a);
    EXPECT_TRUE(a.Down());
    Screen().Click(b);
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(b.Down());
    Screen().Click(b);  // stays down without AllowAllUp
    EXPECT_TRUE(b.Down());
    b.AllowAllUp = a.AllowAllUp = true;
    Screen().Click(b);
    EXPECT_FALSE(b.Down());
    TSpeedButton alone;
    alone.SetDown(true);  // group 0 never stays down
    EXPECT_FALSE(alone.Down());
}

TEST(EditButtonsTest, PopupPickAndButtonEdits) {
    TFrame frame;
    frame.Visible = false;
    TPopupEdit popup;
    popup.ReadOnly = true;
    popup.PopupControl = &frame;
    std::string log;
    popup.OnPopup = [&](TObject*) { log += "open "; };
    popup.OnCloseUp = [&](TObject*, bool& accept) { log += accept ? "accept " : "cancel "; };
    popup.DropDown();
    EXPECT_TRUE(frame.Visible);
    EXPECT_TRUE(popup.DroppedDown());
    // The argument reaches OnCloseUp as the initial value of accept, so the log says cancel.
    popup.CloseUp(false);
    EXPECT_FALSE(frame.Visible);
    popup.CloseUp();  // not open: nothing
    EXPECT_EQ(log, "open cancel ");

    TPickEdit pick;
    pick.Items.Add("Average");
    pick.Items.Add("Maximum");
    pick.DropDownListStyle = true;
    int changes = 0;
    pick.OnChange = [&](TObject*) { ++changes; };
    // Nothing is chosen yet, so Down takes the first item.
    Screen().Down(pick);
    EXPECT_EQ(pick.Text, "Average");
    pick.TypeText("m");
    EXPECT_EQ(pick.Text, "Maximum");
    pick.TypeText("z");  // no such item: unchanged
    EXPECT_EQ(pick.Text, "Maximum");
    // The two changes are Average and Maximum; a key that matches no item raises no event.
    EXPECT_EQ(changes, 2);

    TButtonEdit edit;
    int clicked = -1;
    edit.OnButtonClick = [&](TObject*, int i) { clicked = i; };
    // There is no button 3, so the handler isn't called and clicked stays -1.
    edit.ClickButton(3);
    EXPECT_EQ(clicked, -1);
    edit.ClickButton(0);
    EXPECT_EQ(clicked, 0);
}

TEST(SplitterTest, MovesItsNeighbourWithinLimits) {
    TPanel p;
    p.SetBounds(0, 0, 400, 100);
    TPanel left, client;
    TSplitter split;
    left.Width = 100;
    left.Align = alLeft;
    left.SetParent(&p);
    // Puts the splitter to the right of the left panel, which makes that panel the neighbour it
    // resizes.
    split.Left = 100;
    split.SetParent(&p);
    client.Align = alClient;
    client.SetParent(&p);
    EXPECT_EQ(split.FindControl(), &left);
    int moved = 0;
    split.OnMoved = [&](TObject*) { ++moved; };
    EXPECT_TRUE(split.MoveBy(50));
    EXPECT_EQ(left.Width, 150);
    // 150 for the left panel and 3 for the splitter itself.
    EXPECT_EQ(client.Left, 153);
    // The move is cut down to what MinSize allows; since the panel still changes, it returns true
    // and OnMoved runs.
    EXPECT_TRUE(split.MoveBy(-1000));
    EXPECT_EQ(left.Width, split.MinSize);
    EXPECT_TRUE(split.MoveBy(10000));  // the client keeps MinSize
    EXPECT_EQ(client.Width, split.MinSize);
    EXPECT_EQ(moved, 3);
}

TEST(ScrollBoxTest, ScrollInViewMovesChildren) {
    TScrollBox box;
    box.SetBounds(0, 0, 100, 100);
    TPanel far;
    far.SetBounds(0, 250, 50, 30);
    far.SetParent(&box);
    // The child ends at 250 + 30 = 280 and the box shows 100, so it scrolls by 180 and the child's
    // Top becomes 250 - 180 = 70.
    box.ScrollInView(&far);
    EXPECT_EQ(box.VertScrollBar.Position, 180);
    EXPECT_EQ(far.Top, 70);
    box.UpdateRanges();
    // The range is measured without the scrolling: 70 + 30 + 180 = 280.
    EXPECT_EQ(box.VertScrollBar.Range, 280);
}
