/*
 * Builds the import's progress window and changes its texts, gauge and visible lines on request.
 * The heading and detail lines share their area with the big text, so one set is hidden when the
 * other is shown. The setters take no lock themselves; the reporter that owns the window holds the
 * progress lock around them. A confirmed Cancel only sets an atomic flag for others to poll;
 * nothing here stops the work.
 */
#include "ProgressForm.h"

#include "SbaTexts.h"
#include "SilentMessages.h"
#include "TextUtils.h"
#include "UIProgress.h"

namespace sba {

namespace {

void Place(TControl& c, int left, int top, int width, int height) {
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
}

}  // namespace

TPRogressForm::TPRogressForm() {
    BorderStyle = TFormBorderStyle::bsDialog;
    BorderIcons = 0;
    Position = TPosition::poDesktopCenter;
    ClientWidth = FormClientWidth;
    ClientHeight = FormClientHeight;
    CenterOnDesktop();

    Icon.ShowsApplicationIcon = true;
    Place(Icon, 8, 8, 32, 32);
    Heading.Font.Style = fsBold;
    Heading.Left = 52;
    Heading.Top = 8;
    Heading.SetCaption("Currently Analyzing");
    ResultLabel.Left = 52;
    ResultLabel.Top = 32;
    ResultLabel.SetCaption("Result:");
    ResultValue.Left = 96;
    ResultValue.Top = 32;
    GroupLabel.Left = 52;
    GroupLabel.Top = 52;
    GroupLabel.SetCaption("Group:");
    GroupValue.Left = 96;
    GroupValue.Top = 52;
    VuserLabel.Left = 52;
    VuserLabel.Top = 72;
    VuserLabel.SetCaption("Vuser:");
    VuserValue.Left = 96;
    VuserValue.Top = 72;
    BigText.Font.Style = fsBold;
    BigText.Font.Size = 12;
    BigText.Left = 52;
    BigText.Top = 44;
    BigText.Visible = false;
    Gauge.ForeColor = clNavy;
    Gauge.SetMinValue(0);
    Gauge.SetMaxValue(100);
    Place(Gauge, 52, 104, 300, 20);
    CancelButton.SetCaption("Cancel");
    // Centred in the client width of 368: (368 - 75) / 2 = 146, rounded down.
    Place(CancelButton, 146, 140, 75, 25);
    CancelButton.OnClick = [this](TObject*) { CancelClick(); };

    // Only the starting question: the reporter's SetCancelPrompt overwrites it.
    Prompt = LoadSbaText(65296);
}

void TPRogressForm::SetMax(int value) { Gauge.SetMaxValue(value); }

void TPRogressForm::SetPosition(int value) {
    if (Gauge.Progress() != value) Gauge.SetProgress(value);
}

void TPRogressForm::SetTitle(const std::string& title) { SetCaption(title); }

void TPRogressForm::SetResultPath(const std::string& path) {
    const std::string shortened = ShortenPath(path, ResultPathLength);
    ResultValue.SetCaption(shortened);
    // CancelClick appends this name to its question and picks the buttons by whether it is empty.
    ResultName = shortened;
}

void TPRogressForm::SetGroupVuser(const std::string& group, const std::string& vuser) {
    GroupValue.SetCaption(group);
    VuserValue.SetCaption(vuser);
}

void TPRogressForm::ShowBigText(const std::string& text) {
    SetResultVisible(false);
    SetDetailsVisible(false);
    BigText.SetCaption(text);
    BigText.Visible = true;
}

// Both groups of lines come back, whatever SetDetailsVisible had set before the big text was
// shown.
void TPRogressForm::HideBigText() {
    BigText.Visible = false;
    BigText.SetCaption("");
    SetResultVisible(true);
    SetDetailsVisible(true);
}

void TPRogressForm::SetDetailsVisible(bool visible) {
    GroupLabel.Visible = visible;
    GroupValue.Visible = visible;
    VuserLabel.Visible = visible;
    VuserValue.Visible = visible;
}

void TPRogressForm::SetResultVisible(bool visible) {
    Heading.Visible = visible;
    ResultLabel.Visible = visible;
    ResultValue.Visible = visible;
}

// Copies both strings under the lock and asks after releasing it, so a worker can still report
// progress while the dialog waits for its answer.
void TPRogressForm::CancelClick() {
    std::string prompt, resultName;
    {
        // Texts of the window change under the progress lock.
        std::lock_guard lock(ProgressLock());
        prompt = Prompt;
        resultName = ResultName;
    }
    if (!resultName.empty()) {
        if (SilentMessageDlg(prompt + resultName, mtConfirmation, mbOKCancel, 0) == mrOk) Cancelled = true;
    } else {
        if (SilentMessageDlg(prompt, mtConfirmation, mbYesNo, 0) == mrYes) Cancelled = true;
    }
}

}  // namespace sba
