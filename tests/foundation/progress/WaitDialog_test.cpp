/*
 * Checks the small dialog shown while the user has to wait. ShowWaitDialog creates the one global
 * dialog and sets the hourglass cursor, HideWaitDialog only makes it invisible, and
 * CloseWaitDialog destroys it and restores the cursor. The width is worked out from the text label
 * when the dialog is shown.
 */
#include "WaitDialog.h"

#include <gtest/gtest.h>

using namespace sba;

TEST(WaitDialogTest, WidthFollowsTheTextLabel) {
    struct Case { int labelWidth; int expected; };
    // The width is the label's plus 78, but at least 400: 322 + 78 is just 400, 323 gives 401, and
    // 300 would give 378 and is raised to 400.
    for (const Case& c : {Case{300, 400}, Case{500, 578}, Case{322, 400}, Case{323, 401}}) {
        TWaitDlg dlg;
        // Keeps the width assigned below from being replaced by one measured from the caption.
        dlg.TextLabel.AutoSize = false;
        EXPECT_EQ(dlg.TextLabel.Left, 52);
        dlg.TextLabel.Width = c.labelWidth;
        dlg.Show();
        EXPECT_EQ(dlg.ClientWidth, c.expected) << c.labelWidth;
        dlg.Close();
    }
}

TEST(WaitDialogTest, ShowCloseAndHide) {
    // The dialog takes its caption from the application's title, so this has to come first.
    Application().SetTitle("Analysis");
    EXPECT_EQ(WaitDialog(), nullptr);
    ShowWaitDialog("Please wait", "loading", "");
    TWaitDlg* first = WaitDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Visible);
    EXPECT_EQ(first->Caption(), "Analysis");
    EXPECT_EQ(first->TextLabel.Caption(), "Please wait");
    EXPECT_EQ(first->SecondaryLabel.Caption(), "loading");
    EXPECT_EQ(first->ClientHeight, 59);
    EXPECT_FALSE(first->Scaled);
    EXPECT_EQ(first->BorderIcons, 0);
    EXPECT_GE(first->RepaintCount, 1);
    EXPECT_EQ(Screen().Cursor(), crHourGlass);

    ShowWaitDialog(std::string(200, 'w'), "", "");  // replaces the open one
    ASSERT_NE(WaitDialog(), nullptr);
    EXPECT_GT(WaitDialog()->ClientWidth, 400);
    // The earlier dialog is really gone, not just covered by the new one.
    EXPECT_EQ(Screen().Forms().size(), 1u);

    HideWaitDialog();
    ASSERT_NE(WaitDialog(), nullptr);
    EXPECT_FALSE(WaitDialog()->Visible);
    CloseWaitDialog();
    EXPECT_EQ(WaitDialog(), nullptr);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    CloseWaitDialog();  // nothing open: nothing happens
}

TEST(WaitDialogTest, TakesTheFocusBack) {
    ShowWaitDialog("Please wait", "", "");
    TForm other;
    other.Show();
    // Showing another form does not take the activation from a visible wait dialog; once it is
    // hidden, the other form can have it.
    EXPECT_EQ(Screen().ActiveForm(), WaitDialog());
    HideWaitDialog();
    other.Show();
    other.SetFocus();
    EXPECT_EQ(Screen().ActiveForm(), &other);
    CloseWaitDialog();
}
