/*
 * Edits a pen directly while the dialog is open, so that each change of style, width, colour or
 * visibility is in the caller's pen at once. SetPen comes first, then FormShow takes a backup and
 * loads the controls, the handlers write to the pen, and BCancelClick copies the backup back. A
 * non-null small-dots flag marks a chart pen, which adds the visibility box and, where
 * PenStylesAnyWidth allows it, a sixth style. EditArrowPen runs the whole sequence for a caller.
 */
#include "MyPenDialog.h"

#include "ChildControls.h"
#include "Dialogs.h"
#include "SysUtils.h"

namespace sba {

bool PenStylesAnyWidth = true;

namespace {

// The position of a name is cast to TPenStyle in CBStyleChange, so the order must match that
// enumeration. FormShow's checks against 5 depend on the number of names here.
const char* const kStyleNames[] = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"};
constexpr int kPenStyleHelp = 1457;

}  // namespace

TMyPenDialog::TMyPenDialog(TComponent* owner) : TForm(owner) {
    Name = "MyPenDialog";
    Caption = "Draw Arrow Options";
    BorderStyle = TFormBorderStyle::bsDialog;
    BorderIcons = biSystemMenu;
    ClientWidth = 247;
    ClientHeight = 104;
    Position = TPosition::poScreenCenter;
    CBVisible = CreateChild<TCheckBox>(this, this, "CBVisible", 8, 8, 97, 17);
    CBVisible->Caption = "&Visible";
    CBVisible->Visible = false;
    CBVisible->HelpContext = 680;
    Label1 = CreateChild<TLabel>(this, this, "Label1", 8, 12, 28, 13);
    Label1->Caption = "&Style:";
    CBStyle = CreateChild<TComboBox>(this, this, "CBStyle", 48, 8, 113, 22);
    CBStyle->Style = csOwnerDrawFixed;
    CBStyle->ItemHeight = 16;
    CBStyle->HelpContext = kPenStyleHelp;
    for (const char* name : kStyleNames) CBStyle->Items.Add(name);
    LWidth = CreateChild<TLabel>(this, this, "LWidth", 8, 44, 31, 13);
    LWidth->Caption = "&Width:";
    SEWidth = CreateChild<TEdit>(this, this, "SEWidth", 48, 40, 33, 21);
    SEWidth->ReadOnly = true;
    SEWidth->Text = "1";
    SEWidth->HelpContext = kPenStyleHelp;
    UDWidth = CreateChild<TUpDown>(this, this, "UDWidth", 81, 40, 15, 21);
    UDWidth->Min = 1;
    UDWidth->Position = 1;
    UDWidth->Wrap = false;
    UDWidth->SetAssociate(SEWidth);
    BColor = CreateChild<TButton>(this, this, "BColor", 168, 8, 73, 25);
    BColor->Caption = "&Color...";
    BColor->HelpContext = kPenStyleHelp;
    BOk = CreateChild<TButton>(this, this, "BOk", 88, 72, 75, 25);
    BOk->Caption = "OK";
    BOk->Default = true;
    BOk->ModalResult = mrOk;
    BCancel = CreateChild<TButton>(this, this, "BCancel", 168, 72, 75, 25);
    BCancel->Caption = "Cancel";
    BCancel->Cancel = true;
    BCancel->ModalResult = mrCancel;

    OnShow = [this](TObject* s) { FormShow(s); };
    CBVisible->OnClick = [this](TObject* s) { CBVisibleClick(s); };
    CBStyle->OnChange = [this](TObject* s) { CBStyleChange(s); };
    CBStyle->OnDrawItem = [this](TObject* c, int i, TRect r, uint8_t st) { CBStyleDrawItem(c, i, r, st); };
    SEWidth->OnChange = [this](TObject* s) { SEWidthChange(s); };
    BColor->OnClick = [this](TObject* s) { BColorClick(s); };
    BCancel->OnClick = [this](TObject* s) { BCancelClick(s); };
}

// Keeps the bare pointers, so the pen and the flag must stay alive until the dialog is finished.
// Call it before showing the form, because FormShow does nothing without a pen.
void TMyPenDialog::SetPen(TPen* pen, bool* smallDots) {
    pen_ = pen;
    smallDots_ = smallDots;
}

void TMyPenDialog::FormShow(TObject*) {
    if (!pen_) return;
    // A full copy taken before any control is touched, as the handlers change the pen itself and
    // Cancel has nothing else to go back to.
    backup_ = std::make_unique<TPen>(*pen_);
    backupSmallDots_ = smallDots_ && *smallDots_;
    if (ChartPen()) {
        CBVisible->Visible = true;
        CBVisible->Checked = pen_->Visible;
        if (SmallDotsOffered()) CBStyle->Items.Add(kSmallDotsStyleText);
        // Small dots is a separate flag, not a pen style, so it wins over the pen's Style here.
        // The entry just added is the last one, and the width controls are locked while it is
        // selected.
        if (SmallDotsOffered() && *smallDots_) {
            CBStyle->SetItemIndex(CBStyle->Items.Count() - 1);
            UDWidth->Enabled = false;
            SEWidth->Enabled = false;
        } else {
            // A style beyond the five named ones has no entry in the list, so the box shows Solid
            // instead; the pen's own style is left as it is.
            CBStyle->SetItemIndex(pen_->Style < 5 ? pen_->Style : 0);
        }
    } else {
        CBVisible->Visible = false;
        CBStyle->SetItemIndex(pen_->Style < 5 ? pen_->Style : 0);
    }
    UDWidth->Position = pen_->Width;
    EnableStyleBox();
    // Set last: until then SEWidthChange and CBVisibleClick ignore events, so loading the width
    // and the check box can't write back to the pen.
    shown_ = true;
}

void TMyPenDialog::FormClose(TObject*) {
    backup_.reset();
    shown_ = false;
}

void TMyPenDialog::EnableStyleBox() {
    // Where dashed styles need a width of 1, the style box waits for it.
    if (!PenStylesAnyWidth && pen_) CBStyle->Enabled = pen_->Width == 1;
}

void TMyPenDialog::SEWidthChange(TObject*) {
    if (!shown_ || !pen_) return;
    pen_->Width = UDWidth->Position;
    EnableStyleBox();
}

void TMyPenDialog::CBStyleChange(TObject*) {
    if (!pen_) return;
    const int i = CBStyle->ItemIndex();
    // With small dots offered the list has six items, so index 5 sets the flag and leaves the
    // pen's Style alone. Index 2 would set Style to 2, clear the flag and unlock the width again.
    if (SmallDotsOffered() && i == CBStyle->Items.Count() - 1) {
        *smallDots_ = true;
        UDWidth->Enabled = false;
        SEWidth->Enabled = false;
        return;
    }
    if (i >= 0) pen_->Style = static_cast<TPenStyle>(i);
    if (smallDots_) *smallDots_ = false;
    UDWidth->Enabled = true;
    SEWidth->Enabled = true;
}

void TMyPenDialog::CBVisibleClick(TObject*) {
    if (shown_ && pen_) pen_->Visible = CBVisible->Checked;
}

void TMyPenDialog::BColorClick(TObject*) {
    if (!pen_) return;
    auto dialog = MakeComponent<TColorDialog>(this);
    dialog->Color = pen_->Color;
    if (dialog->Execute()) pen_->Color = static_cast<TColor>(dialog->Color);
    // The samples are drawn in the pen's colour, so the style box has to be redrawn after the
    // colour changes.
    CBStyle->Repaint();
}

void TMyPenDialog::BCancelClick(TObject*) {
    if (pen_ && backup_) {
        // A plain pen has no visibility box in this dialog, so its Visible value is carried over
        // the restore instead of being taken from the backup.
        const bool visible = pen_->Visible;
        *pen_ = *backup_;
        if (!ChartPen()) pen_->Visible = visible;
        if (smallDots_) *smallDots_ = backupSmallDots_;
    }
    ModalResult = mrCancel;
}

// Keeps a sample line visible when pen and background are the same colour: white on white becomes
// black, and any other match, such as black on black, becomes white. Near matches are not
// adjusted.
TColor TMyPenDialog::SampleColor(TColor penColor, TColor background) {
    if (penColor != background) return penColor;
    return penColor == clWhite ? clBlack : clWhite;
}

void TMyPenDialog::CBStyleDrawItem(TObject*, int index, TRect, uint8_t state) {
    // Item 0 starts a new round of drawing, so the list doesn't grow with each repaint.
    if (index == 0) DrawnItems.clear();
    const TColor background = (state & odSelected) ? clHighlight : CBStyle->Color;
    DrawnItems.push_back({index, SampleColor(pen_ ? pen_->Color : clBlack, background)});
}

bool EditArrowPen(TComponent* owner, TPen& pen, bool* smallDots) {
    auto dialog = MakeComponent<TMyPenDialog>(owner);
    dialog->SetPen(&pen, smallDots);
    const bool ok = dialog->ShowModal() == mrOk;
    // Called by hand because the constructor connects no close event; it drops the backup once the
    // modal loop has ended. Any result other than mrOk makes the function return false.
    dialog->FormClose(dialog.get());
    return ok;
}

}  // namespace sba
