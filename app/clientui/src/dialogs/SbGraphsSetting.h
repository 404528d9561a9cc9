#pragma once
// "Graph Settings": the modal page dialog of the filter command, one tab per graph page, with
// "&OK" (1), "&Cancel" (2), "&Set Default" (4) and "&Help" (help topic 524, the dialog stays).
#include <string>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace sba {

class TSba_GraphSettingsDlg;

class TGraphsSetting : public TForm {
public:
    explicit TGraphsSetting(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TGraphsSetting"; }

    // Page goes on a new tab with that title, which becomes the active page and the current
    // page form; the page is shown. Answers the tab.
    TTabSheet* AddPage(TSba_GraphSettingsDlg* page, const std::string& title);
    int PageCount() const { return PageControlGraphs->PageCount(); }
    // The page form of tab I.
    TSba_GraphSettingsDlg* Page(int i) const;
    TSba_GraphSettingsDlg* CurrentPage() const { return current_; }

    // ---- Handlers
    void OKBtnClick(TObject* sender);
    void CancelBtnClick(TObject* sender);
    void DefaulBtnClick(TObject* sender);
    void HelpBtnClick(TObject* sender);
    // The new tab's page becomes current; the previous one closes its open drop list.
    void PageControlGraphsChange(TObject* sender);

    TPanel* Panel1 = nullptr;
    TPageControl* PageControlGraphs = nullptr;
    TPanel* Panel2 = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* HelpBtn = nullptr;
    TButton* DefaulBtn = nullptr;

private:
    TSba_GraphSettingsDlg* current_ = nullptr;
};

}  // namespace sba
