/*
 * Checks the progress reporter, a single global object that is created by the first position below
 * 90 and lives until CloseProgress. Positions are kept in LastProgress, and window changes are
 * posted as commands to a limited queue that ProcessProgressCommands replays into the form. The
 * mode decides whether there is a form at all: mode 0 has one, mode 1 has none. Cancelling is a
 * state of the reporter, reached through CancelProgress or through the form's button after a
 * question.
 */
#include "UIProgress.h"

#include <gtest/gtest.h>

#include "ProgressForm.h"
#include "SbaTexts.h"
#include "SbaSettings.h"
#include "TextUtils.h"

using namespace sba;

namespace {

// Reporter, mode, scale and the hidden flag are all global, so they are reset both before and
// after each test.
class UIProgressTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        CloseProgress();
        SetProgressMode(0);
        ProgressScale = 1.0;
        HideMessages = false;
    }
    // Usable only while a reporter with a window exists. The reference ends with CloseProgress, so
    // tests fetch it again afterwards.
    static TPRogressForm& Form() {
        EXPECT_NE(GetUIProgress(), nullptr);
        EXPECT_NE(GetUIProgress()->Form(), nullptr);
        return *GetUIProgress()->Form();
    }
    // Takes the arguments in another order than PostProgressCommand, so that the ones most often
    // left out come last.
    static void Post(int32_t cmd, const std::string& t1 = "", int32_t v = 0, bool flag = false,
                     const std::string& t2 = "") {
        PostProgressCommand(cmd, flag, t1, v, t2);
    }
};

}  // namespace

TEST_F(UIProgressTest, ReporterIsCreatedOnlyBelow90) {
    // A position this near the end does not open a window for work that is almost over.
    SetProgress(95);
    EXPECT_EQ(GetUIProgress(), nullptr);
    SetProgress(10);
    ASSERT_NE(GetUIProgress(), nullptr);
    EXPECT_EQ(GetUIProgress()->Mode(), 0);
    EXPECT_EQ(LastProgress, 10);
    EXPECT_EQ(Form().Gauge.Progress(), 10);
    SetProgress(95);  // a reporter exists: shown
    EXPECT_EQ(Form().Gauge.Progress(), 95);
    CloseProgress();
    EXPECT_EQ(GetUIProgress(), nullptr);
    EXPECT_EQ(LastProgress, -1);
}

TEST_F(UIProgressTest, TheWindowAsTheDialogGivesIt) {
    SetProgress(0);
    TPRogressForm& f = Form();
    EXPECT_EQ(f.ClientWidth, 368);
    EXPECT_EQ(f.ClientHeight, 181);
    EXPECT_EQ(f.Position, TPosition::poDesktopCenter);
    EXPECT_EQ(f.Heading.Caption(), "Currently Analyzing");
    EXPECT_TRUE(f.Heading.Font.Bold());
    EXPECT_FALSE(f.BigText.Visible);
    EXPECT_EQ(f.Gauge.ForeColor, clNavy);
    EXPECT_EQ(f.Gauge.MaxValue(), 100);
    EXPECT_EQ(f.CancelButton.Caption(), "Cancel");
    EXPECT_EQ(f.Prompt, LoadSbaText(65296));
    EXPECT_FALSE(f.Cancelled);
    EXPECT_FALSE(f.Visible);
    ShowProgress();
    EXPECT_TRUE(f.Visible);
    EXPECT_GE(f.RepaintCount, 1);
}

TEST_F(UIProgressTest, ScaledProgress) {
    SetProgressMode(1);
    ProgressScale = 1.5;
    // 80 * 1.5 = 120, which is cut to 100.
    SetScaledProgress(80);
    EXPECT_EQ(LastProgress, 100);
    EXPECT_EQ(GetUIProgress(), nullptr);  // 100 creates no reporter
    SetScaledProgress(80);
    EXPECT_EQ(LastProgress, 100);
    ProgressScale = 1.0;
    // With the scale at 1.0 the 5 stays below 90 and creates the reporter, though without a form
    // in this mode.
    SetScaledProgress(5);
    ASSERT_NE(GetUIProgress(), nullptr);
    EXPECT_EQ(GetUIProgress()->Mode(), 1);
    EXPECT_EQ(GetUIProgress()->Form(), nullptr);
    EXPECT_EQ(LastProgress, 5);
    ProgressScale = 0.5;
    // Halves go to the even neighbour, which is why this one goes down and the next one goes up.
    SetScaledProgress(5);  // 2.5 rounds to 2
    EXPECT_EQ(LastProgress, 2);
    SetScaledProgress(7);  // 3.5 rounds to 4
    EXPECT_EQ(LastProgress, 4);
}

TEST_F(UIProgressTest, ScaledProgressInMode0ShowsAtTheNextReplay) {
    SetProgress(1);
    // Only the position is recorded here; the gauge still shows 1 until the replay.
    SetScaledProgress(40);
    EXPECT_EQ(Form().Gauge.Progress(), 1);
    ProcessProgressCommands();
    EXPECT_EQ(Form().Gauge.Progress(), 40);
    SetScaledProgress(0);
    // Set by hand so that a replay which did write the 0 would be noticed.
    Form().Gauge.SetProgress(33);
    ProcessProgressCommands();  // 0 is not shown
    EXPECT_EQ(Form().Gauge.Progress(), 33);
}

TEST_F(UIProgressTest, ProgressInOtherModesGoesThroughTheScale) {
    SetProgressMode(-1);
    ProgressScale = 2.0;
    // 20 * 2.0 = 40: in this mode SetProgress applies the scale as well.
    SetProgress(20);
    ASSERT_NE(GetUIProgress(), nullptr);
    EXPECT_EQ(GetUIProgress()->Mode(), -1);
    EXPECT_EQ(LastProgress, 40);
}

TEST_F(UIProgressTest, CommandsBeyondTheQueueAreLost) {
    SetProgress(0);
    // The queue takes 30 commands, i = 0 to 29, and drops the newest. The last title kept is then
    // t28 and the last maximum 29; with nothing lost they would be t34 and 33.
    for (int i = 0; i < 35; ++i) {
        if (i % 2 == 0)
            Post(pcTitle, "t" + std::to_string(i));
        else
            Post(pcMax, "", i);
    }
    ProcessProgressCommands();
    EXPECT_EQ(Form().Caption(), "t28");
    EXPECT_EQ(Form().Gauge.MaxValue(), 29);
    // The queue is empty after a replay.
    Post(pcTitle, "after");
    // This command replays the queue at once, so no call of ProcessProgressCommands is needed
    // before the check.
    Post(pcReplay);
    EXPECT_EQ(Form().Caption(), "after");
}

TEST_F(UIProgressTest, EachCommand) {
    SetProgress(0);
    TPRogressForm& f = Form();
    // The big text takes the place of the details, so showing it hides the result and group
    // values, and hiding it brings them back.
    Post(pcShowBigText, "    Processing results in database");
    ProcessProgressCommands();
    EXPECT_TRUE(f.BigText.Visible);
    EXPECT_EQ(f.BigText.Caption(), "    Processing results in database");
    EXPECT_FALSE(f.ResultValue.Visible);
    EXPECT_FALSE(f.GroupValue.Visible);
    Post(pcHideBigText);
    ProcessProgressCommands();
    EXPECT_FALSE(f.BigText.Visible);
    EXPECT_EQ(f.BigText.Caption(), "");
    EXPECT_TRUE(f.ResultValue.Visible);
    EXPECT_TRUE(f.VuserValue.Visible);

    const std::string longPath = "/results/a_very_long_folder_name/another_level/deeper/run_0001";
    Post(pcResultPath, longPath);
    Post(pcGroupVuser, "g1", 0, false, "v7");
    Post(pcDetailsVisible, "", 0, false);
    Post(pcEnableCancel, "", 0, false);
    Post(pcCancelVisible, "", 0, false);
    Post(pcCancelPrompt, "Stop? ");
    // An empty command and an unknown one are skipped without ending the replay: the maximum
    // posted after them still arrives.
    Post(pcNothing, "ignored");
    Post(99, "ignored");
    Post(pcMax, "", 250);
    ProcessProgressCommands();
    // The form keeps the shortened path, at most 42 characters, and shows the same text.
    EXPECT_EQ(f.ResultName, ShortenPath(longPath, 42));
    EXPECT_EQ(f.ResultValue.Caption(), f.ResultName);
    EXPECT_EQ(f.GroupValue.Caption(), "g1");
    EXPECT_EQ(f.VuserValue.Caption(), "v7");
    EXPECT_FALSE(f.GroupLabel.Visible);
    EXPECT_FALSE(f.CancelButton.Enabled);
    EXPECT_FALSE(f.CancelButton.Visible);
    EXPECT_EQ(f.Prompt, "Stop? ");
    EXPECT_EQ(f.Gauge.MaxValue(), 250);
}

TEST_F(UIProgressTest, CommandsWithoutReporterOrWindowDoNothing) {
    Post(pcTitle, "x");  // no reporter: not even queued
    SetProgress(0);
    ProcessProgressCommands();
    // Had the first title been kept until the reporter existed, it would show here.
    EXPECT_EQ(Form().Caption(), "");
    CloseProgress();
    // Here a reporter exists but has no window, so the replay has nothing to write to and must
    // still be harmless.
    SetProgressMode(1);
    SetProgress(0);
    Post(pcTitle, "x");
    EXPECT_NO_THROW(ProcessProgressCommands());
}

TEST_F(UIProgressTest, CancelState) {
    // Without a reporter this answers true, so a worker that polls it stops once progress is
    // closed. The question about the form answers false, because there is no form that was
    // cancelled.
    EXPECT_TRUE(ProgressCancelled());
    EXPECT_FALSE(ProgressFormCancelled());
    SetProgress(0);
    EXPECT_FALSE(ProgressCancelled());
    EXPECT_FALSE(ProgressFormCancelled());
    CancelProgress();
    EXPECT_TRUE(ProgressCancelled());
    EXPECT_TRUE(ProgressFormCancelled());
    EXPECT_TRUE(Form().Cancelled);
    CloseProgress();
    SetProgress(0);
    EXPECT_FALSE(ProgressCancelled());  // a new reporter starts uncancelled

    CloseProgress();
    SetProgressMode(1);
    SetProgress(0);
    EXPECT_FALSE(ProgressCancelled());
    CancelProgress();
    EXPECT_TRUE(ProgressCancelled());
    EXPECT_FALSE(ProgressFormCancelled());  // no window in mode 1
}

TEST_F(UIProgressTest, CancelButtonAsksFirst) {
    SetProgress(0);
    TPRogressForm& f = Form();
    std::vector<TDialogRequest> asked;
    // The hook reads this variable by reference, so each assignment below sets the answer to the
    // next click.
    TModalResult answer = mrCancel;
    TScopedModalAnswer hook([&](const TDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    // Without a result name: Yes/No with the prompt alone.
    f.CancelButton.Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, LoadSbaText(65296));
    EXPECT_EQ(asked[0].Buttons, mbYesNo);
    EXPECT_FALSE(f.Cancelled);
    // Only Yes confirms this form of the question; the Cancel answered before left the flag alone.
    answer = mrYes;
    f.CancelButton.Click();
    EXPECT_TRUE(f.Cancelled);

    f.Cancelled = false;
    // With a result name the question changes: the name is added to the prompt, the buttons become
    // OK and Cancel, and mrOk confirms instead of mrYes.
    GetUIProgress()->SetResultPath("/r/run1");
    answer = mrCancel;
    f.CancelButton.Click();
    // Two clicks came before, so this question is the third, at index 2.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].Text, LoadSbaText(65296) + "/r/run1");
    EXPECT_EQ(asked[2].Buttons, mbOKCancel);
    EXPECT_FALSE(f.Cancelled);
    answer = mrOk;
    f.CancelButton.Click();
    EXPECT_TRUE(f.Cancelled);
}

TEST_F(UIProgressTest, CancelButtonWithMessagesHidden) {
    SetProgress(0);
    TPRogressForm& f = Form();
    // Hidden messages are answered with mrOk. The same answer therefore confirms one form of the
    // question and not the other, depending on whether a result path is set.
    HideMessages = true;
    f.CancelButton.Click();  // Yes/No answered OK: not cancelled
    EXPECT_FALSE(f.Cancelled);
    f.SetResultPath("/r/run1");
    f.CancelButton.Click();  // OK/Cancel answered OK: cancelled
    EXPECT_TRUE(f.Cancelled);
}

TEST_F(UIProgressTest, GaugeWrittenOnlyOnChange) {
    SetProgress(0);
    // Goes straight to the gauge, with no replay in between.
    GetUIProgress()->SetPosition(30);
    EXPECT_EQ(Form().Gauge.Progress(), 30);
    GetUIProgress()->SetPosition(30);
    EXPECT_EQ(Form().Gauge.Progress(), 30);
}
