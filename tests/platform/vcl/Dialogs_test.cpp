/*
 * Checks what dialogs answer when nobody sits at the screen. Without a hook each call gives a
 * fixed, declining answer; while a TScopedModalAnswer lives, its function receives a
 * TDialogRequest and its return value becomes the result of the call. Message boxes, message
 * dialogs, plain messages and modal forms share that one hook, so the tests keep each one inside a
 * scope and check that the earlier state returns when the scope ends.
 */
#include "Dialogs.h"

#include <gtest/gtest.h>

#include <vector>

#include "Forms.h"

using namespace sba;

TEST(DialogsTest, NumberingFollowsThePlatform) {
    EXPECT_EQ(mrOk, 1);
    EXPECT_EQ(mrCancel, 2);
    EXPECT_EQ(mrIgnore, 5);
    EXPECT_EQ(mrYes, 6);
    EXPECT_EQ(mrNo, 7);
    EXPECT_EQ(IDOK, 1);
    EXPECT_EQ(IDYES, 6);
    EXPECT_EQ(MB_ICONWARNING, 0x30);
    EXPECT_EQ(MB_ICONINFORMATION, 0x40);
    EXPECT_EQ(mtConfirmation, 3);
    // Button sets are bit masks: Yes and No fill the two lowest bits (0x3), OK and Cancel the next
    // two (0xC).
    EXPECT_EQ(MsgDlgButtons({mbYes, mbNo}), 0x3);
    EXPECT_EQ(mbOKCancel, 0xC);
    EXPECT_TRUE(HasButton(mbYesNoCancel, mbCancel));
    EXPECT_FALSE(HasButton(mbYesNo, mbOK));
}

TEST(DialogsTest, DefaultAnswerDeclines) {
    struct Case { TMsgDlgButtons buttons; TModalResult answer; };
    // Cancel wins wherever it is offered, then No or Abort; a lone OK can only be answered with
    // OK, and an empty set still gives mrCancel.
    for (const Case& c : std::vector<Case>{{mbOKCancel, mrCancel},
                                           {mbYesNoCancel, mrCancel},
                                           {mbYesNo, mrNo},
                                           {MsgDlgButtons({mbOK}), mrOk},
                                           {mbAbortRetryIgnore, mrAbort},
                                           {0, mrCancel}}) {
        EXPECT_EQ(MessageDlg("q", mtConfirmation, c.buttons, 0), c.answer) << c.buttons;
    }
    struct BoxCase { int32_t flags; int32_t answer; };
    for (const BoxCase& c : std::vector<BoxCase>{{MB_OK | MB_ICONWARNING, IDOK},
                                                 {MB_OKCANCEL, IDCANCEL},
                                                 {MB_YESNO | MB_ICONQUESTION, IDNO},
                                                 {MB_YESNOCANCEL, IDCANCEL},
                                                 {MB_RETRYCANCEL, IDCANCEL},
                                                 {MB_ABORTRETRYIGNORE, IDABORT}}) {
        EXPECT_EQ(MessageBox("t", "c", c.flags), c.answer) << c.flags;
    }
    EXPECT_EQ(AskModalForm("TSomeForm"), mrCancel);
}

TEST(DialogsTest, HookSeesTheRequestAndAnswers) {
    std::vector<TDialogRequest> seen;
    {
        TScopedModalAnswer answer([&](const TDialogRequest& r) {
            // The request is copied because it is read after the hook's scope has ended.
            seen.push_back(r);
            return r.Kind == TDialogKind::MessageBox ? IDYES : mrRetry;
        });
        EXPECT_EQ(MessageBox("text", "caption", MB_YESNO), IDYES);
        EXPECT_EQ(MessageDlg("msg", mtError, mbAbortRetryIgnore, 42), mrRetry);
        // ShowMessage returns nothing, yet it passes through the hook and so counts as the third
        // of the four requests.
        ShowMessage("plain");
        TForm form;
        EXPECT_EQ(form.ShowModal(), mrRetry);
        EXPECT_EQ(form.ModalResult, mrRetry);
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Kind, TDialogKind::MessageBox);
    EXPECT_EQ(seen[0].Text, "text");
    EXPECT_EQ(seen[0].Caption, "caption");
    EXPECT_EQ(seen[0].Flags, MB_YESNO);
    EXPECT_EQ(seen[1].DlgType, mtError);
    EXPECT_EQ(seen[1].Buttons, mbAbortRetryIgnore);
    EXPECT_EQ(seen[1].HelpCtx, 42);
    EXPECT_EQ(seen[2].Kind, TDialogKind::ShowMessage);
    EXPECT_EQ(seen[3].FormClass, "TForm");
    // The scope restored the default.
    EXPECT_EQ(MessageDlg("q", mtConfirmation, mbYesNo, 0), mrNo);
}

TEST(DialogsTest, NestedScopesRestoreInOrder) {
    TScopedModalAnswer outer([](const TDialogRequest&) { return mrYes; });
    {
        TScopedModalAnswer inner([](const TDialogRequest&) { return mrIgnore; });
        EXPECT_EQ(MessageDlg("q", mtWarning, mbYesNo, 0), mrIgnore);
    }
    // The answer is mrYes again and not the unhooked mrNo, so the inner scope put back the outer
    // hook and did not simply clear it.
    EXPECT_EQ(MessageDlg("q", mtWarning, mbYesNo, 0), mrYes);
}
