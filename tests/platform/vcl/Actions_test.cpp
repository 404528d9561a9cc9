/*
 * Exercises actions and the menu items and tool buttons tied to them, then short cuts, menu
 * editing, tool bar order, timers and image lists. An action pushes its caption, hint, short cut
 * and states to its clients, and a click on a client runs the action's handler in return. Action
 * and client each drop the link when the other is destroyed. Menu items and tool buttons are
 * inserted before an end marker, by position in a menu and by the Left value in a tool bar.
 */
#include "ActnList.h"

#include <gtest/gtest.h>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "Menus.h"

using namespace sba;

TEST(ActionsTest, DisabledActionRunsNothingAndClientsFollow) {
    TActionList list;
    TAction action;
    action.SetActionList(&list);
    action.Caption = "Set &Filter/Group By...";
    action.Hint = "Set Filter/Group By...";
    action.ShortCut = TextToShortCut("Ctrl+T");
    action.HelpContext = 524;
    int runs = 0, updates = 0;
    action.OnExecute = [&](TObject*) { ++runs; };
    action.OnUpdate = [&](TObject*) { ++updates; };
    TMenuItem item;
    item.SetAction(&action);
    TToolBar bar;
    TToolButton button;
    button.SetParent(&bar);
    button.SetAction(&action);
    EXPECT_EQ(item.Caption, "Set &Filter/Group By...");
    EXPECT_EQ(item.ShortCut, scCtrl | 'T');
    EXPECT_EQ(item.HelpContext, 524);
    EXPECT_EQ(button.Hint, "Set Filter/Group By...");

    EXPECT_TRUE(action.Execute());
    action.Enabled = false;
    EXPECT_FALSE(action.Execute());
    // Both clicks stop at the disabled clients. The two direct Execute calls already account for
    // the two updates counted below, and only the first of them, made while enabled, ran the
    // handler.
    item.Click();
    Screen().Click(button);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(updates, 2);  // Execute updates first
    EXPECT_FALSE(item.Enabled);
    EXPECT_FALSE(button.Enabled);
    action.Visible = false;
    action.Checked = true;
    EXPECT_FALSE(item.Visible);
    EXPECT_FALSE(button.Visible);
    EXPECT_TRUE(item.Checked);
    EXPECT_TRUE(button.Down);

    // A client caption of its own stays when the action's caption changes; others follow.
    TMenuItem own;
    // SetAction copies the action's caption, so the item's own text has to be set after it.
    own.SetAction(&action);
    own.Caption = "Clear &Display Options ";
    action.Caption = "Renamed";
    EXPECT_EQ(own.Caption, "Clear &Display Options ");
    EXPECT_EQ(item.Caption, "Renamed");

    // The short cut reaches the enabled action through the list.
    action.Enabled = true;
    action.Visible = true;
    // Key names are matched without regard to case. Finding the short cut also runs the action,
    // which takes runs from 1 to 2.
    EXPECT_TRUE(list.IsShortCut(TextToShortCut("ctrl+t")));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(list.IsShortCut(TextToShortCut("Ctrl+G")));
}

TEST(ActionsTest, ClientsForgetAFreedAction) {
    TMenuItem item;
    {
        TAction action;
        item.SetAction(&action);
        EXPECT_EQ(action.ClientCount(), 1);
    }
    // The action died with the block above; the item must not keep a pointer to it.
    EXPECT_EQ(item.Action(), nullptr);
    TAction kept;
    {
        TMenuItem gone;
        gone.SetAction(&kept);
    }
    EXPECT_EQ(kept.ClientCount(), 0);
    int target = 3;
    // Tag is wide enough to hold a pointer, and it comes back unchanged.
    kept.Tag = reinterpret_cast<intptr_t>(&target);
    EXPECT_EQ(*reinterpret_cast<int*>(kept.Tag), 3);
}

TEST(ShortCutTest, TextsParseAndPrintBack) {
    // The texts must be in the order the printer uses, Shift before Ctrl, to come back equal; the
    // parser itself takes the modifiers in either order.
    for (const char* text : {"Ctrl+T", "Ctrl+G", "Ctrl+M", "Ctrl+E", "Ctrl+I", "Ctrl+R", "Ctrl+U", "Ctrl+P", "Ctrl+D",
                             "Shift+Ctrl+F5", "Alt+Del", "F1", "Ctrl+Enter", "Ins", "Ctrl+5"})
        EXPECT_EQ(ShortCutToText(TextToShortCut(text)), text);
    EXPECT_EQ(TextToShortCut("Ctrl+Shift+A"), TextToShortCut("Shift+Ctrl+A"));
    // 0 stands for no short cut: it is the answer for text that can't be parsed, and it prints as
    // empty text.
    for (const char* bad : {"", "Ctrl+", "Ctrl+Nope", "F25", "Ctrl+TT", "+"}) EXPECT_EQ(TextToShortCut(bad), 0) << bad;
    EXPECT_EQ(ShortCutToText(0), "");
}

TEST(MenusTest, InsertBeforeEndMarkerDeleteAndPopup) {
    TMenuItem view;
    view.Add("Set &Filter/Group By...");
    TMenuItem* begin = &view.Add("-");
    TMenuItem* end = &view.Add("-");
    view.Add("&Merge Graphs...");
    for (const char* c : {"BD 1", "BD 2"}) {
        auto* item = new TMenuItem();
        item->Caption = c;
        // Each item goes directly before the end marker, so a later one lands behind the earlier
        // ones: the order becomes filter, begin, BD 1, BD 2, end, merge.
        InsertBeforeMarker(view, end, item);
    }
    EXPECT_EQ(view.IndexOf(begin), 1);
    EXPECT_EQ(view.Items(2).Caption, "BD 1");
    EXPECT_EQ(view.Items(3).Caption, "BD 2");
    EXPECT_EQ(view.IndexOf(end), 4);
    TMenuItem other;
    auto* stray = new TMenuItem();
    stray->Caption = "appended";
    InsertBeforeMarker(other, end, stray);  // the marker is not in this menu
    EXPECT_EQ(other.IndexOf(stray), 0);
    // Without a marker the item is still added, which makes seven of the six.
    InsertBeforeMarker(view, nullptr, new TMenuItem());
    EXPECT_EQ(view.Count(), 7);

    TMenuItem* bd1 = &view.Items(2);
    view.Remove(bd1);  // taken out, not freed
    EXPECT_EQ(bd1->Parent(), nullptr);
    EXPECT_EQ(view.IndexOf(bd1), -1);
    // Taking BD 1 out moved the merge item from 5 to 4, and putting it back at the front moves it
    // to 5 again. Find below matches its caption without the ampersand.
    view.Insert(0, bd1);
    EXPECT_EQ(view.IndexOf(bd1), 0);
    EXPECT_EQ(view.Find("Merge Graphs..."), &view.Items(5));

    TPopupMenu popup;
    int popups = 0;
    popup.OnPopup = [&](TObject* s) { ++popups; EXPECT_EQ(s, &popup); };
    popup.Popup(10, 20);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(popup.PopupX, 10);
}

TEST(ToolBarTest, ButtonsInsertedBeforeTheEndDividerKeepTheirOrder) {
    TToolBar bar;
    bar.ButtonWidth = 25;
    bar.ButtonHeight = 25;
    TToolButton settings, beginBD, endBD, merge;
    beginBD.Style = tbsDivider;
    endBD.Style = tbsDivider;
    // Left decides a button's place at the moment it joins the bar, so it is set before SetParent.
    for (TToolButton* b : {&settings, &beginBD, &endBD, &merge}) {
        b->Left = 1000;  // each new one goes last
        b->SetParent(&bar);
    }
    std::vector<TToolButton*> made;
    for (int i = 0; i < 5; ++i) {
        auto* sep = new TToolButton(&bar);
        sep->Style = tbsSeparator;
        // One less than the divider's Left sorts behind everything already before the divider. It
        // is read anew for each button, because the divider moves right as buttons join.
        sep->Left = endBD.Left - 1;
        sep->SetParent(&bar);
        auto* btn = new TToolButton(&bar);
        btn->Left = endBD.Left - 1;
        btn->SetParent(&bar);
        made.push_back(sep);
        made.push_back(btn);
    }
    // Four fixed buttons and five pairs of separator and button.
    ASSERT_EQ(bar.ButtonCount(), 14);
    EXPECT_EQ(bar.Buttons(0), &settings);
    EXPECT_EQ(bar.Buttons(1), &beginBD);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bar.Buttons(2 + i), made[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(bar.Buttons(12), &endBD);
    EXPECT_EQ(bar.Buttons(13), &merge);
    // A separator has its own width and ignores ButtonWidth.
    EXPECT_EQ(made[0]->Width, 8);
    EXPECT_EQ(made[1]->Width, 25);
    for (int i = 1; i < bar.ButtonCount(); ++i) EXPECT_GT(bar.Buttons(i)->Left, bar.Buttons(i - 1)->Left);
    // Freed buttons leave the order.
    made[1]->Free();
    EXPECT_EQ(bar.ButtonCount(), 13);
    // made[1] stood at 3, so its successor moves up from 4.
    EXPECT_EQ(bar.Buttons(3), made[2]);
}

TEST(TimerTest, FireRunsOnlyWhenEnabled) {
    TTimer delay;
    delay.Interval = 1500;
    delay.Enabled = false;
    int fired = 0;
    delay.OnTimer = [&](TObject*) { ++fired; };
    // Fire is called directly, so the test doesn't wait for the interval; its result tells whether
    // the handler ran.
    EXPECT_FALSE(delay.Fire());
    delay.Enabled = true;
    EXPECT_TRUE(delay.Fire());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(delay.Interval, 1500u);
}

TEST(ImageListTest, AddAndAddImages) {
    TImageList a, b;
    a.SetSize(16, 16);
    // The 20 by 10 bitmap is brought to the list's image size, and Add returns the new index.
    EXPECT_EQ(a.Add(TBitmap(20, 10)), 0);
    EXPECT_EQ(a.Image(0).Width(), 16);
    EXPECT_EQ(a.Image(0).Height(), 16);
    b.Add(TBitmap(16, 16));
    b.AddImages(a);
    // Adding a list to itself doubles it, from 2 to 4; it must not chase its own growing end.
    b.AddImages(b);
    EXPECT_EQ(b.Count(), 4);
}
