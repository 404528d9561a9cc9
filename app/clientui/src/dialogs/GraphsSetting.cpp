/*
 * Builds a modal dialog with a page control and four buttons, and adds a tab for each settings
 * page it is given. The buttons carry their modal results themselves, so no click handlers are
 * needed here.
 */
#include "GraphsSetting.h"

#include "SbaGraphSettingsDlg.h"

namespace sba {

TGraphsSetting::TGraphsSetting(TComponent* owner) : TForm(owner) {
    Caption = "Graph Settings";
    BorderStyle = TFormBorderStyle::bsDialog;
    PageControl = Create<TPageControl>(this);
    PageControl->Align = alClient;
    PageControl->SetParent(this);
    const auto button = [this](const char* caption, TModalResult result) {
        auto* b = Create<TButton>(this);
        b->Caption = caption;
        b->ModalResult = result;
        b->SetParent(this);
        return b;
    };
    btnOK = button("&OK", mrOk);
    btnOK->Default = true;
    btnCancel = button("&Cancel", mrCancel);
    btnCancel->Cancel = true;
    btnDefault = button("&Set Default", mrRetry);
    btnHelp = button("&Help", mrNone);
}

// The order of calls is the order of Page(i), since pages_ grows at the end. It holds plain
// pointers, so a page must outlive its use through Page.
void TGraphsSetting::AddPage(TSba_GraphSettingsDlg* page, const std::string& title) {
    auto* sheet = Create<TTabSheet>(this);
    sheet->Caption = title;
    sheet->SetPageControl(PageControl);
    page->SetParent(sheet);
    page->Align = alClient;
    page->Visible = true;
    PageControl->SetActivePage(sheet);
    pages_.push_back(page);
}

}  // namespace sba
