/*
 * Shows, replaces and frees the one please-wait dialog held in waitDialog, which has no lock and
 * so belongs to a single thread. ShowWaitDialog sets the texts before Show, because DoShow sizes
 * the window from the text label.
 */
#include "WaitDialog.h"

#include <algorithm>
#include <memory>

namespace sba {

namespace {
std::unique_ptr<TWaitDlg> waitDialog;
}

TWaitDlg::TWaitDlg() {
    BorderStyle = TFormBorderStyle::bsSingle;
    BorderIcons = 0;
    Position = TPosition::poDesktopCenter;
    Scaled = false;
    ClientWidth = MinClientWidth;
    ClientHeight = InitialClientHeight;
    CenterOnDesktop();
    Icon.ShowsApplicationIcon = true;
    Icon.Left = 8;
    Icon.Top = 12;
    Icon.Width = 32;
    Icon.Height = 32;
    TextLabel.Font.Size = 10;
    TextLabel.Left = 52;
    TextLabel.Top = 10;
    SecondaryLabel.Left = 52;
    SecondaryLabel.Top = 34;
}

TWaitDlg::~TWaitDlg() {
    // Covers a dialog destroyed while still shown, which would otherwise leave the hourglass
    // behind.
    if (Visible) Screen().SetCursor(crDefault);
}

void TWaitDlg::DoShow() {
    SetCaption(Application().Title());
    // A label up to 322 wide keeps the width at 400 (52 + 322 + 26); one of 400 gives 478.
    ClientWidth = std::max(MinClientWidth, TextLabel.Left + TextLabel.Width + TextMargin);
    CenterOnDesktop();
    Screen().SetCursor(crHourGlass);
}

void TWaitDlg::DoClose() { Screen().SetCursor(crDefault); }

void TWaitDlg::DoDeactivate() {
    if (Visible) SetFocus();
}

TWaitDlg* WaitDialog() { return waitDialog.get(); }

void ShowWaitDialog(const std::string& text, const std::string& secondary, const std::string& caption) {
    CloseWaitDialog();
    waitDialog = std::make_unique<TWaitDlg>();
    waitDialog->SetCaption(caption);
    waitDialog->TextLabel.SetCaption(text);
    waitDialog->SecondaryLabel.SetCaption(secondary);
    waitDialog->Show();
    // Paints at once, as the blocking work that follows may not let the window handle paint
    // messages.
    waitDialog->Repaint();
}

void CloseWaitDialog() {
    if (!waitDialog) return;
    waitDialog->Close();
    waitDialog.reset();
}

void HideWaitDialog() {
    if (waitDialog) waitDialog->Hide();
}

}  // namespace sba
