/*
 * Shows a dialog that edits the text of a chart's annotation tools, either picked from a list or,
 * in add mode, for the last one alone. The chart arrives as a pointer in the form's Tag, and
 * AddMode and CommentIndex must be set after creation and before the form is shown. Showing the
 * form fills the list and selects a row, which opens an editor panel for that row's tool. The
 * editor writes every change straight into the tool, so closing the dialog has nothing left to
 * save.
 */
#include "FormAnnEdit.h"

#include "Chart.h"
#include "ChartTools.h"
#include "SilentMessages.h"

namespace sba {

namespace {

constexpr int ListWidth = 88;
constexpr int AddHelp = 1165;
constexpr int ListHelp = 1166;

}  // namespace

// Keeps a bare pointer to the tool and uses it on each change, so the editor must be freed before
// its tool is removed.
TAnnotationToolEdit::TAnnotationToolEdit(TComponent* owner, TAnnotationTool* tool) : TPanel(owner), tool_(tool) {
    BevelOuter = bvNone;
    TextMemo = Create<TMemo>(this);
    TextMemo->Align = alClient;
    TextMemo->SetParent(this);
    TextMemo->SetText(tool->Text);
    // Attached after the memo has been filled, so loading the text does not write it back to the
    // tool.
    TextMemo->OnChange = [this](TObject*) { tool_->Text = static_cast<std::string>(TextMemo->Text); };
}

void TAnnotationToolEdit::SetText(const std::string& text) { TextMemo->SetText(text); }
void TAnnotationToolEdit::SetBoxColor(TColor color) { tool_->Shape.Color = color; }
void TAnnotationToolEdit::SetFontColor(TColor color) { tool_->Shape.Font.Color = color; }

TFormAnnEdit::TFormAnnEdit(TComponent* owner) : TForm(owner) {
    Caption = "Edit Comment";
    BorderStyle = TFormBorderStyle::bsDialog;
    ClientWidth = 352;
    ClientHeight = 233;
    PanelButtons = Create<TPanel>(this);
    PanelButtons->Align = alBottom;
    PanelButtons->Height = 33;
    PanelButtons->SetParent(this);
    LBTools = Create<TListBox>(this);
    LBTools->Style = lbOwnerDrawFixed;
    LBTools->Align = alLeft;
    LBTools->Width = ListWidth;
    LBTools->ItemHeight = 18;
    LBTools->OnClick = [this](TObject* s) { LBToolsClick(s); };
    LBTools->SetParent(this);
    Splitter1 = Create<TSplitter>(this);
    Splitter1->SetParent(this);
    Panel1 = Create<TPanel>(this);
    Panel1->BevelOuter = bvLowered;
    Panel1->Align = alClient;
    Panel1->SetParent(this);
    // The form owns each button and PanelButtons shows it. The left positions are 88 apart, the
    // same as ListWidth, which FormShow relies on in add mode.
    const auto button = [this](const char* caption, int left) {
        auto* b = Create<TButton>(this);
        b->Caption = caption;
        b->Left = left;
        b->Width = 75;
        b->SetParent(PanelButtons);
        return b;
    };
    btnAdd = button("Add...", 8);
    btnAdd->Visible = false;
    btnDelete = button("&Delete", 96);
    btnDelete->OnClick = [this](TObject* s) { BDeleteClick(s); };
    btnClose = button("&Close", 184);
    // Escape acts as this button in both modes, so in add mode it asks the same question.
    btnClose->Cancel = true;
    btnClose->OnClick = [this](TObject* s) { btnCloseClick(s); };
    btnHelp = button("&Help", 272);
    btnHelp->OnClick = [this](TObject* s) { btnHelpClick(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// Sets the defaults, edit mode with no preferred comment; values assigned before this runs would
// be lost.
void TFormAnnEdit::FormCreate(TObject*) {
    AddMode = false;
    CommentIndex = -1;
}

void TFormAnnEdit::FormShow(TObject*) {
    if (AddMode) {
        HelpContext = AddHelp;
        btnClose->Caption = "&Cancel";
        // The delete button doubles as OK here, and BDeleteClick checks AddMode to tell the two
        // uses apart.
        btnDelete->Caption = "&OK";
        btnDelete->Default = true;
        btnAdd->Visible = false;
        LBTools->Visible = false;
        Splitter1->Visible = false;
        // Takes the hidden list's width out of the form: 352 becomes 264, and the buttons at 96,
        // 184 and 272 move to 8, 96 and 184.
        ClientWidth = ClientWidth - ListWidth;
        for (TButton* b : {btnDelete, btnClose, btnHelp}) b->Left = b->Left - ListWidth;
        Caption = "Add Comment";
    } else {
        HelpContext = ListHelp;
        btnDelete->Default = false;
        Caption = "Edit Comments";
    }
    // A Tag of 0 gives a null chart, and the dialog then opens without a list or an editor.
    ChartInUse = reinterpret_cast<TChart*>(Tag);
    if (!ChartInUse) return;
    FillList();
    if (LBTools->Items.Count() > 0) {
        const int last = LBTools->Items.Count() - 1;
        // Add mode takes the last comment; otherwise a negative CommentIndex means the first, and
        // one past the end is lowered to the last, so 7 among 3 comments selects row 2.
        int i = AddMode ? last : (CommentIndex < 0 ? 0 : CommentIndex);
        if (i > last) i = last;
        LBTools->SetItemIndex(i);
        LBToolsClick(LBTools);
    }
}

// Tools of other kinds are skipped, so a row number is not a tool index; each row therefore
// carries its tool as the attached object. Names are numbered afresh on every fill, so after a
// deletion the later comments move up by one.
void TFormAnnEdit::FillList() {
    LBTools->Clear();
    int number = 0;
    for (int i = 0; ChartInUse && i < ChartInUse->ToolCount(); ++i)
        if (auto* comment = dynamic_cast<TAnnotationTool*>(ChartInUse->Tool(i)))
            LBTools->Items.AddObject("Comment " + std::to_string(++number), comment);
    btnDelete->Enabled = LBTools->Items.Count() > 0;
}

TAnnotationTool* TFormAnnEdit::ItemTool(int i) const {
    if (i < 0 || i >= LBTools->Items.Count()) return nullptr;
    // The cast relies on FillList, which attaches nothing but annotation tools.
    return static_cast<TAnnotationTool*>(LBTools->Items.Objects(i));
}

void TFormAnnEdit::FreeEditor() {
    if (!editor_) return;
    editor_->Free();
    editor_ = nullptr;
}

void TFormAnnEdit::LBToolsClick(TObject*) {
    // The old editor goes first even when no row is selected, so the panel never shows text of a
    // comment that is no longer chosen.
    FreeEditor();
    TAnnotationTool* tool = ItemTool(LBTools->ItemIndex());
    if (!tool) return;
    editor_ = Create<TAnnotationToolEdit>(this, tool);
    editor_->Align = alClient;
    editor_->SetParent(Panel1);
    editor_->HelpContext = AddMode ? AddHelp : ListHelp;
    if (AddMode) {
        ActiveControl = editor_->TextMemo;
        // The whole text is selected so that typing replaces it.
        editor_->TextMemo->SelectAll();
    }
}

void TFormAnnEdit::BDeleteClick(TObject*) {
    if (AddMode) {
        // The text is already in the tool by now, so OK only has to close the dialog.
        ModalResult = mrOk;
        return;
    }
    const int index = LBTools->ItemIndex();
    TAnnotationTool* tool = ItemTool(index);
    if (!tool || !ChartInUse) return;
    if (SilentMessageDlg("Delete the comment?", mtConfirmation, mbYesNo, 0) != mrYes) return;
    // The editor still points to the tool, so it has to go before the tool is removed from the
    // chart.
    FreeEditor();
    ChartInUse->RemoveTool(tool);
    FillList();
    const int count = LBTools->Items.Count();
    // After deleting row 3 of 5, row 2 is selected, which is always in range. Deleting row 0 or 1
    // selects the last comment left, and an empty list selects nothing.
    if (index > 1)
        LBTools->SetItemIndex(index - 1);
    else if (count > 0)
        LBTools->SetItemIndex(count - 1);
    btnDelete->Enabled = LBTools->ItemIndex() >= 0;
    if (btnDelete->Enabled) LBToolsClick(LBTools);
}

void TFormAnnEdit::btnCloseClick(TObject*) {
    if (AddMode) {
        // Hidden messages answer OK: the dialog closes as after Yes.
        const TModalResult answer = SilentMessageDlg("Cancel comment?", mtConfirmation, mbYesNo, 0);
        if (answer != mrYes && answer != mrOk) return;
    }
    // In edit mode the changes made so far stay in the tools despite this result. In add mode the
    // form does not remove the comment itself; it only reports the cancel.
    ModalResult = mrCancel;
}

void TFormAnnEdit::btnHelpClick(TObject*) { HelpShown = AddMode ? AddHelp : ListHelp; }

}  // namespace sba
