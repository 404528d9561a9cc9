// The merge dialog: the explanation of each merge kind, the merged title from the chosen graph,
// OK refused without a choice, and its help context.
#include "OverlayDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "Dialogs.h"
#include "Screen.h"
#include "SilentMessages.h"

namespace sba {
namespace {

// Drives the merge dialog through its controls and reads back texts, button states and
// ModalResult, without showing it modally. Each test works on a fresh dialog from this helper, so
// no choice carries over from one to the next. Selecting a radio button fills the explanation
// memo, selecting a graph fills the new title, and OK closes only after such a selection.
TComponentPtr<TOverlayDlg> NewDialog() { return MakeComponent<TOverlayDlg>(nullptr); }

TEST(OverlayDialog, ExplanationFollowsTheMergeKind) {
    auto dlg = NewDialog();
    EXPECT_EQ(dlg->Caption, "Merge Graphs");
    EXPECT_TRUE(dlg->RadioOverlay->Checked);
    // Text() ends every line with a newline, so the one-line explanation is compared with "\n"
    // added, while Lines[0] below has none.
    EXPECT_EQ(dlg->MemoExplanation->Lines.Text(), std::string(kOverlayExplanation) + "\n");
    const struct {
        TRadioButton* radio;
        const char* text;
    } cases[] = {{dlg->RadioTile, kTileExplanation},
                 {dlg->RadioCorrelate, kCorrelateExplanation},
                 {dlg->RadioOverlay, kOverlayExplanation}};
    // Overlay is checked at the start and therefore comes last, so its click is a real change back
    // from Correlate.
    for (const auto& c : cases) {
        c.radio->Click();
        ASSERT_EQ(dlg->MemoExplanation->Lines.Count(), 1);
        EXPECT_EQ(dlg->MemoExplanation->Lines[0], c.text);
    }
    EXPECT_FALSE(dlg->RadioTile->Checked);
    // The loop compares the memo with these same constants and would accept any wording, so two of
    // them are pinned literally here.
    EXPECT_STREQ(kTileExplanation, "View the contents of 2 charts that share a common X Axis, one above the other");
    EXPECT_STREQ(kCorrelateExplanation, "Plot Y axes of two charts against each other");
}

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

TEST(OverlayDialog, MergedTitleFromTheChosenGraph) {
    // The 44 characters of the row with 22 and 19 accented letters take 41 * 2 + 3 = 85 bytes, so
    // a byte count would cut it. In the last row 78 + 3 + 1 = 82 characters are cut to 77, which
    // drops the separator too.
    struct Case {
        std::string current, other, title;
    } cases[] = {
        {"Hits", "Errors", "Hits - Errors"},
        // 80 characters stay, 81 become 77 and "...".
        {std::string(70, 'a'), std::string(7, 'b'), std::string(70, 'a') + " - " + std::string(7, 'b')},
        {std::string(70, 'a'), std::string(8, 'b'), std::string(70, 'a') + " - bbbb..."},
        // Characters are counted, not bytes: "\xC3\xA9" is one character of two bytes.
        {Repeated("\xC3\xA9", 22), Repeated("\xC3\xA9", 19), Repeated("\xC3\xA9", 22) + " - " + Repeated("\xC3\xA9", 19)},
        {std::string(70, 'a'), "bbb\xC3\xA9" "bbb", std::string(70, 'a') + " - bbb\xC3\xA9" "bbb"},
        {std::string(70, 'a'), "bbb\xC3\xA9" "bbbb", std::string(70, 'a') + " - bbb\xC3\xA9..."},
        {Repeated("\xE2\x82\xAC", 78), "x", Repeated("\xE2\x82\xAC", 77) + "..."},
    };
    for (const Case& c : cases) {
        auto dlg = NewDialog();
        dlg->ChartTitleLabel->Caption = c.current;
        dlg->OverlayCombo->Items.Add("first");
        dlg->OverlayCombo->Items.Add(c.other);
        // Index 1 shows that the title takes the selected item and not simply the first.
        dlg->OverlayCombo->Select(1);
        EXPECT_EQ(static_cast<std::string>(dlg->NewTitleEdit->Text), c.title);
    }
}

TEST(OverlayDialog, OkNeedsAChosenGraph) {
    auto dlg = NewDialog();
    dlg->OverlayCombo->Items.Add("Errors");
    TSilentMessageSpy spy;
    dlg->BitBtn3->Click();
    EXPECT_EQ(dlg->ModalResult, mrNone);
    ASSERT_EQ(spy.Count(), 1u);
    EXPECT_EQ(spy.Calls()[0].Text, "Select a graph for displaying with");
    EXPECT_EQ(spy.Calls()[0].Caption, Application().Title());
    dlg->OverlayCombo->Select(0);
    dlg->BitBtn3->Click();
    EXPECT_EQ(dlg->ModalResult, mrOk);
    // Still one message: the accepted OK adds none.
    EXPECT_EQ(spy.Count(), 1u);
}

TEST(OverlayDialog, HelpContextOnTheFormAndEveryControl) {
    auto dlg = NewDialog();
    EXPECT_EQ(dlg->HelpContext, 532);
    // The list type is spelled out because the controls have different classes and no common type
    // would be deduced.
    for (TControl* control : std::initializer_list<TControl*>{dlg->OverlayCombo, dlg->RadioTile, dlg->MemoExplanation,
                                                               dlg->NewTitleEdit, dlg->BitBtn3, dlg->btnHelp})
        EXPECT_EQ(control->HelpContext, 532) << control->Name;
    dlg->btnHelp->Click();
    EXPECT_EQ(Application().LastHelpData, 532);
}

}  // namespace
}  // namespace sba
