/*
 * Checks message functions that either ask through a dialog hook or, while the global HideMessages
 * is set, answer OK without asking. A TScopedModalAnswer stands in for the user by supplying the
 * answer, and a TSilentMessageSpy records calls whether or not they were asked. Both work only
 * while they are in scope.
 */
#include "SilentMessages.h"

#include <gtest/gtest.h>

#include "SbaSettings.h"

using namespace sba;

namespace {

class SilentMessagesTest : public ::testing::Test {
protected:
    // The flag is global, and a test that left it set would silence the dialogs of the tests after
    // it.
    void TearDown() override { HideMessages = false; }
};

}  // namespace

TEST_F(SilentMessagesTest, HiddenMessagesAnswerOkWithoutAsking) {
    int asked = 0;
    TScopedModalAnswer answer([&](const TDialogRequest&) {
        ++asked;
        return mrNo;
    });
    HideMessages = true;
    EXPECT_EQ(SilentMessageBox("text", "caption", MB_YESNO | MB_ICONQUESTION), IDOK);
    const TModalResult r = SilentMessageDlg("Continue?", mtConfirmation, mbYesNo, 0);
    EXPECT_EQ(r, mrOk);
    EXPECT_NE(r, mrYes);  // a caller testing for Yes does not go on
    SilentShowMessage("hello");
    EXPECT_EQ(asked, 0);
}

TEST_F(SilentMessagesTest, ShownMessagesAskTheHost) {
    std::vector<TDialogRequest> seen;
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        seen.push_back(r);
        // The two kinds use different sets of answers, so the hook picks one by the kind of
        // request.
        return r.Kind == TDialogKind::MessageBox ? IDYES : mrNo;
    });
    EXPECT_EQ(SilentMessageBox("text", "caption", MB_YESNO), IDYES);
    EXPECT_EQ(SilentMessageDlg("msg", mtWarning, mbYesNo, 7), mrNo);
    SilentShowMessage("plain");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Caption, "caption");
    EXPECT_EQ(seen[1].Text, "msg");
    EXPECT_EQ(seen[1].DlgType, mtWarning);
    EXPECT_EQ(seen[1].HelpCtx, 7);
    EXPECT_EQ(seen[2].Kind, TDialogKind::ShowMessage);
}

TEST_F(SilentMessagesTest, WithoutAHookTheUserDeclines) {
    // With no answer hook in scope each call returns the cancelling answer, so an unattended retry
    // question cannot loop.
    EXPECT_EQ(SilentMessageDlg("Retry?", mtConfirmation, mbOKCancel, 0), mrCancel);
    EXPECT_EQ(SilentMessageBox("Retry?", "", MB_RETRYCANCEL), IDCANCEL);
}

TEST_F(SilentMessagesTest, SpyRecordsEveryCallAlsoWhileHidden) {
    int asked = 0;
    TScopedModalAnswer answer([&](const TDialogRequest&) {
        ++asked;
        return mrYes;
    });
    TSilentMessageSpy spy;
    HideMessages = true;
    EXPECT_EQ(SilentMessageBox("No data available for current settings", "In the graph G", 0x40), 1);
    SilentShowMessage("hidden note");
    HideMessages = false;
    EXPECT_EQ(SilentMessageDlg("Save changes?", mtConfirmation, mbYesNoCancel, 12), mrYes);
    // Of the three calls only the last was made with messages shown, so only that one reached the
    // hook.
    EXPECT_EQ(asked, 1);
    // This is a copy, so it stays at three entries while the spy goes on recording.
    const auto calls = spy.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Kind, TSilentMessageKind::MessageBox);
    EXPECT_EQ(calls[0].Text, "No data available for current settings");
    EXPECT_EQ(calls[0].Caption, "In the graph G");
    EXPECT_EQ(calls[0].Flags, 0x40);
    EXPECT_FALSE(calls[0].Asked);
    // A hidden call is recorded with the answer its caller received, here the same 1 as was
    // returned above.
    EXPECT_EQ(calls[0].Answer, 1);
    EXPECT_EQ(calls[1].Kind, TSilentMessageKind::ShowMessage);
    EXPECT_FALSE(calls[1].Asked);
    EXPECT_EQ(calls[2].DlgType, mtConfirmation);
    EXPECT_EQ(calls[2].Buttons, mbYesNoCancel);
    EXPECT_EQ(calls[2].HelpCtx, 12);
    EXPECT_TRUE(calls[2].Asked);
    EXPECT_EQ(calls[2].Answer, mrYes);
    {
        TSilentMessageSpy inner;  // the innermost spy records
        SilentShowMessage("inner");
        EXPECT_EQ(inner.Count(), 1u);
    }
    // The inner message was not passed on to the outer spy. Once the inner one is destroyed, the
    // outer spy records again and reaches 4.
    EXPECT_EQ(spy.Count(), 3u);
    SilentShowMessage("after");
    EXPECT_EQ(spy.Count(), 4u);
}
