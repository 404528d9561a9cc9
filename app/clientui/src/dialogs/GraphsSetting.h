#pragma once
// "Graph Settings": the modal page dialog of the filter command, one tab per graph page, with
// "&OK" (1), "&Cancel" (2), "&Set Default" (4) and "&Help" (help context 524).
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace sba {

class TSba_GraphSettingsDlg;

class TGraphsSetting : public TForm {
public:
    explicit TGraphsSetting(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TGraphsSetting"; }

    // Page goes on a new tab with that title, which becomes the active page; the page is shown.
    void AddPage(TSba_GraphSettingsDlg* page, const std::string& title);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TSba_GraphSettingsDlg* Page(int i) const { return pages_.at(static_cast<size_t>(i)); }

    int HelpContext = 524;
    TPageControl* PageControl = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnDefault = nullptr;
    TButton* btnHelp = nullptr;

private:
    std::vector<TSba_GraphSettingsDlg*> pages_;
};

}  // namespace sba
