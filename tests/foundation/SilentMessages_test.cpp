/*
 * Checks message helpers that either answer OK by themselves when a global flag hides messages or
 * pass the request to a modal-answer hook, with cancel as the answer when no hook is set.
 */
#include "SilentMessages.h"

#include <gtest/gtest.h>

#include "SbaSettings.h"

using namespace sba;

namespace {

class SilentMessagesTest : public ::testing::Test {
protected:
    // The flag is global, so a test that sets it would silence the messages of the tests after it.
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
    // The answer is OK even though the box offers just Yes and No, so callers must expect a value
    // outside the buttons they asked for.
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
        // Different answers per kind show that each helper returns the hook's own result.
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
    EXPECT_EQ(SilentMessageDlg("Retry?", mtConfirmation, mbOKCancel, 0), mrCancel);
    EXPECT_EQ(SilentMessageBox("Retry?", "", MB_RETRYCANCEL), IDCANCEL);
}
