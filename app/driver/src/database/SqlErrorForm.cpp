/*
 * Lays out the SQL error dialog in code and shows it modally, unless HideMessages is set, when
 * ShowModal answers OK at once and no click is waited for.
 */
#include "SqlErrorForm.h"

#include "SbaSettings.h"

namespace sba {

namespace {
}

TSQLErrorForm::TSQLErrorForm() {
    Name = "SQLErrorForm";
    SetCaption("SQL Error");
    BorderStyle = TFormBorderStyle::bsDialog;
    ClientWidth = 653;
    ClientHeight = 267;
    Position = TPosition::poScreenCenter;
    Font.Name = "MS Sans Serif";
    Font.Size = 8;

    Label1.Name = "Label1";
    Label1.Font.Name = "MS Sans Serif";
    Label1.Font.Size = 14;  // 19 pixels
    Label1.SetCaption("The SQL query produced by the server is invalid");
    LabelColor = clRed;

    Panel1.Name = "Panel1";
    Panel1.Width = ClientWidth;
    Panel1.Height = 219;
    // 267 - 219 puts the panel's top at 48, which leaves that height above it for the heading.
    Panel1.Top = ClientHeight - Panel1.Height;

    SqlMemo.Name = "SqlMemo";
    SqlMemo.Width = ClientWidth;
    SqlMemo.Height = 177;

    BottomPanel.Width = ClientWidth;
    BottomPanel.Height = 42;
    // The memo's 177 and this panel's 42 add up to the 219 of Panel1, so the three heights have to
    // change together.
    BottomPanel.Top = SqlMemo.Height;

    CloseButton.Name = "CloseButton";
    CloseButton.SetCaption("Close");
    CloseButton.Width = 75;
    CloseButton.Height = 25;
    CloseButton.Left = (BottomPanel.Width - CloseButton.Width) / 2;
    CloseButton.Top = (BottomPanel.Height - CloseButton.Height) / 2;
    CloseButton.OnClick = [this](TObject*) { CloseButtonClick(); };
}

TModalResult TSQLErrorForm::ShowModal() {
    if (HideMessages.load()) return mrOk;
    return TForm::ShowModal();
}

}  // namespace sba
