/*
 * Builds a fixed message box in its constructor, lets the caller fill it, and decides when it is
 * shown whether there is anything to display. Call Init before showing the form: the memo starts
 * without lines, and a form shown that way cancels itself.
 */
#include "MemoMsg.h"

#include "SbaTexts.h"

namespace sba {

namespace {
constexpr uint16_t kInformationText = 65265;  // "Information"
}  // namespace

TMemoMsgForm::TMemoMsgForm(TComponent* owner) : TForm(owner) {
    Caption = LoadSbaText(kInformationText);
    BorderStyle = TFormBorderStyle::bsDialog;
    Label1 = Create<TLabel>(this);
    Label1->Name = "Label1";
    Label1->Caption = "Note: The following measurements contain a small amount of data.";
    Label1->SetParent(this);
    Label2 = Create<TLabel>(this);
    Label2->Name = "Label2";
    Label2->Caption = "This may result in an inaccurate correlation value.";
    Label2->SetParent(this);
    Image1 = Create<TImage>(this);
    Image1->Name = "Image1";
    Image1->SetParent(this);
    Memo1 = Create<TMemo>(this);
    Memo1->Name = "Memo1";
    Memo1->ReadOnly = true;
    Memo1->SetParent(this);
    OkBtn = Create<TButton>(this);
    OkBtn->Name = "OkBtn";
    OkBtn->Caption = "OK";
    OkBtn->Default = true;
    // Enter and Escape both press this button, so either one answers mrOk.
    OkBtn->Cancel = true;
    OkBtn->ModalResult = mrOk;
    OkBtn->SetParent(this);
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TMemoMsgForm::Init(const std::string& caption, const std::string& text1, const TStringList* lines,
                        const std::string& text2) {
    Caption = caption.empty() ? LoadSbaText(kInformationText) : caption;
    Label1->Caption = text1;
    Label2->Caption = text2;
    // Clearing first lets the form be filled again without keeping the previous lines.
    Memo1->Lines.Clear();
    if (lines)
        for (int i = 0; i < lines->Count(); ++i) Memo1->Lines.Add((*lines)[i]);
}

// The line count decides the outcome: with no lines the result is mrCancel, which the caller can
// tell from the mrOk of the button.
void TMemoMsgForm::FormShow(TObject*) {
    if (Memo1->Lines.Count() > 0)
        OkBtn->SetFocus();
    else
        ModalResult = mrCancel;
}

}  // namespace sba
