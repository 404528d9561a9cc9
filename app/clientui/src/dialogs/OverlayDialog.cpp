/*
 * Asks which graph to merge the current one with, how to merge them and what to call the result.
 * The caller fills the current title and the list of graphs; choosing a graph then composes a
 * title, and choosing a merge type swaps the explanation text. The dialog merges nothing itself:
 * it leaves the answers in its controls and ends with OK once a graph is chosen, or with Cancel.
 */
#include "OverlayDialog.h"

#include "Screen.h"
#include "SilentMessages.h"
#include "TextCap.h"
#include "TextUtils.h"

namespace sba {

namespace {
constexpr int kMergeHelpContext = 532;
// The two limits belong together: 77 kept characters plus the three dots make exactly 80.
constexpr size_t kTitleLimit = 80;
constexpr size_t kTitleCut = 77;
}  // namespace

TOverlayDlg::TOverlayDlg(TComponent* owner) : TForm(owner) {
    Name = "OverlayDlg";
    Caption = "Merge Graphs";
    HelpContext = kMergeHelpContext;
    BorderStyle = TFormBorderStyle::bsDialog;
    Position = TPosition::poScreenCenter;
    // Names a control, gives it the dialog's help context and puts it into its parent, then
    // returns it with its own type, so the result can be assigned straight to the matching field.
    const auto place = [](auto* made, const char* name, TWinControl* parent) {
        made->Name = name;
        made->HelpContext = kMergeHelpContext;
        made->SetParent(parent);
        return made;
    };
    Label1 = place(Create<TLabel>(this), "Label1", this);
    Label1->Caption = "Current Graph: ";
    ChartTitleLabel = place(Create<TLabel>(this), "ChartTitleLabel", this);
    ChartTitleLabel->Font.Style = fsBold;
    GroupBox2 = place(Create<TGroupBox>(this), "GroupBox2", this);
    GroupBox2->Caption = "&Select graph to merge with";
    OverlayCombo = place(Create<TComboBox>(this), "OverlayCombo", GroupBox2);
    OverlayCombo->Style = csDropDownList;
    OverlayCombo->OnChange = [this](TObject* s) { OverlayComboChange(s); };
    GroupBox1 = place(Create<TGroupBox>(this), "GroupBox1", this);
    GroupBox1->Caption = "Select type of merge:";
    RadioOverlay = place(Create<TRadioButton>(this), "RadioOverlay", GroupBox1);
    RadioOverlay->Caption = "O&verlay";
    RadioOverlay->Checked.SetQuietly(true);
    RadioOverlay->OnClick = [this](TObject* s) { RadioOverlayClick(s); };
    RadioTile = place(Create<TRadioButton>(this), "RadioTile", GroupBox1);
    RadioTile->Caption = "&Tile";
    RadioTile->OnClick = [this](TObject* s) { RadioTileClick(s); };
    RadioCorrelate = place(Create<TRadioButton>(this), "RadioCorrelate", GroupBox1);
    RadioCorrelate->Caption = "Co&rrelate";
    RadioCorrelate->OnClick = [this](TObject* s) { RadioCorrelateClick(s); };
    MemoExplanation = place(Create<TMemo>(this), "MemoExplanation", GroupBox1);
    MemoExplanation->ReadOnly = true;
    GroupBox3 = place(Create<TGroupBox>(this), "GroupBox3", this);
    GroupBox3->Caption = "T&itle of merged graph";
    NewTitleEdit = place(Create<TEdit>(this), "NewTitleEdit", GroupBox3);
    // OK closes the dialog from its handler, which refuses without a chosen graph.
    BitBtn3 = place(Create<TBitBtn>(this), "BitBtn3", this);
    BitBtn3->Caption = "&OK";
    BitBtn3->Default = true;
    BitBtn3->OnClick = [this](TObject* s) { BtnOk1Click(s); };
    btnCancel = place(Create<TButton>(this), "btnCancel", this);
    btnCancel->Caption = "&Cancel";
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
    btnHelp = place(Create<TButton>(this), "btnHelp", this);
    btnHelp->Caption = "&Help";
    btnHelp->OnClick = [this](TObject* s) { HelpClick(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

// Clears the memo first, since Add appends and the explanations would otherwise pile up with each
// click.
void TOverlayDlg::Explain(const char* text) {
    MemoExplanation->Lines.Clear();
    MemoExplanation->Lines.Add(text);
}

// Shows the overlay text at the start because the constructor checks RadioOverlay; a different
// initial choice needs a different text here.
void TOverlayDlg::FormCreate(TObject*) { Explain(kOverlayExplanation); }
void TOverlayDlg::RadioOverlayClick(TObject*) { Explain(kOverlayExplanation); }
void TOverlayDlg::RadioTileClick(TObject*) { Explain(kTileExplanation); }
void TOverlayDlg::RadioCorrelateClick(TObject*) { Explain(kCorrelateExplanation); }

void TOverlayDlg::OverlayComboChange(TObject*) {
    const int i = OverlayCombo->ItemIndex();
    // With nothing selected there is no item to read, so the title stays as it was.
    if (i < 0) return;
    std::string title = static_cast<std::string>(ChartTitleLabel->Caption) + " - " + OverlayCombo->Items[i];
    // Two titles of 40 characters give 40 + 3 + 40 = 83, which is cut to 77 and ends at 80 with
    // the dots. A title of exactly 80 is left whole. The length is counted with Utf8Length, as
    // size() would count bytes and cut accented titles too early.
    if (Utf8Length(title) > kTitleLimit) {
        CapText(title, kTitleCut);
        title += "...";
    }
    // Replaces whatever the edit holds, including a title the user has typed, each time another
    // graph is chosen.
    NewTitleEdit->Text = title;
}

void TOverlayDlg::BtnOk1Click(TObject*) {
    if (OverlayCombo->ItemIndex() < 0) {
        SilentMessageBox(kSelectGraphToMerge, Application().Title(), MB_ICONINFORMATION);
        // mrNone keeps the modal loop running, so the user can choose a graph after the message
        // and press OK again.
        ModalResult = mrNone;
        return;
    }
    ModalResult = mrOk;
}

void TOverlayDlg::HelpClick(TObject*) { Application().HelpCommand(1, kMergeHelpContext); }

}  // namespace sba
