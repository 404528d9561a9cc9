/*
 * Hosts graph settings pages on tabs and turns its buttons into modal results for the caller. Each
 * tab's Tag holds the pointer to its page, which is how Page and the tab change handler get from a
 * tab to its page. current_ remembers the page in front, so that its filter drop-down can be
 * closed when the user moves to another tab.
 */
#include "SbGraphsSetting.h"

#include "SbaGraphSettings.h"
#include "Screen.h"

namespace sba {

namespace {

constexpr int kHelpContext = 524;
constexpr TModalResult kSetDefaultResult = 4;

}  // namespace

TGraphsSetting::TGraphsSetting(TComponent* owner) : TForm(owner) {
    Caption = "Graph Settings";
    BorderStyle = TFormBorderStyle::bsDialog;
    Position = TPosition::poDesktopCenter;
    HelpContext = kHelpContext;
    Panel1 = Create<TPanel>(this);
    Panel1->Align = alClient;
    Panel1->SetParent(this);
    PageControlGraphs = Create<TPageControl>(this);
    PageControlGraphs->Align = alClient;
    PageControlGraphs->SetParent(Panel1);
    PageControlGraphs->OnChange = [this](TObject* s) { PageControlGraphsChange(s); };
    Panel2 = Create<TPanel>(this);
    Panel2->Align = alBottom;
    Panel2->SetParent(this);
    // Takes a member function pointer, so the buttons share one set-up and differ in caption and
    // handler. The handlers set the form's ModalResult; the buttons have none assigned here.
    const auto button = [this](const char* caption, void (TGraphsSetting::*handler)(TObject*)) {
        auto* b = Create<TButton>(this);
        b->Caption = caption;
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        b->SetParent(Panel2);
        return b;
    };
    OKBtn = button("&OK", &TGraphsSetting::OKBtnClick);
    CancelBtn = button("&Cancel", &TGraphsSetting::CancelBtnClick);
    CancelBtn->Cancel = true;
    HelpBtn = button("&Help", &TGraphsSetting::HelpBtnClick);
    DefaulBtn = button("&Set Default", &TGraphsSetting::DefaulBtnClick);
}

TTabSheet* TGraphsSetting::AddPage(TSba_GraphSettingsDlg* page, const std::string& title) {
    auto* sheet = Create<TTabSheet>(this);
    sheet->Caption = title;
    page->SetParent(sheet);
    page->Align = alClient;
    // Stored before the sheet joins the page control and becomes active, so that a change handler
    // run by either step already finds the page in Tag.
    sheet->Tag = reinterpret_cast<intptr_t>(page);
    sheet->SetPageControl(PageControlGraphs);
    PageControlGraphs->SetActivePage(sheet);
    page->Visible = true;
    current_ = page;
    return sheet;
}

// Reads the page control directly, so i counts tabs in their current order and must be a valid tab
// index.
TSba_GraphSettingsDlg* TGraphsSetting::Page(int i) const {
    return reinterpret_cast<TSba_GraphSettingsDlg*>(PageControlGraphs->Pages(i)->Tag);
}

void TGraphsSetting::OKBtnClick(TObject*) { ModalResult = mrOk; }
void TGraphsSetting::CancelBtnClick(TObject*) { ModalResult = mrCancel; }
void TGraphsSetting::DefaulBtnClick(TObject*) { ModalResult = kSetDefaultResult; }

void TGraphsSetting::HelpBtnClick(TObject*) {
    Application().HelpCommand(1, kHelpContext);
    // Leaves the form's result at none, so asking for help doesn't close the dialog.
    ModalResult = mrNone;
}

void TGraphsSetting::PageControlGraphsChange(TObject*) {
    // The page control already reports the new tab here, so the page being left is known just from
    // current_. With no active tab current_ becomes null, and the old page's drop-down is still
    // closed.
    TSba_GraphSettingsDlg* previous = current_;
    TTabSheet* active = PageControlGraphs->ActivePage();
    current_ = active ? reinterpret_cast<TSba_GraphSettingsDlg*>(active->Tag) : nullptr;
    if (previous && previous != current_) previous->CloseFilterDropDown();
}

}  // namespace sba
