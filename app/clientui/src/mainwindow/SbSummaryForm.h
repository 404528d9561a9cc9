#pragma once
// The summary viewer: the session's summary page, written from the summary document, shown in a
// browser control on the summary tab; it saves the summary beside the session file when the
// session is saved. A followed link fills the pending request (template name, value, filter and
// group-by dimension) that the main window reads on its notifications.
#include <memory>
#include <string>

#include "ActnList.h"
#include "ComCtrls.h"
#include "Menus.h"
#include "SbaTabView.h"
#include "WebBrowser.h"

namespace sba {

class TSba_SummaryData;

class TSbSummaryForm : public TSba_TabView {
public:
    explicit TSbSummaryForm(TComponent* owner = nullptr);
    ~TSbSummaryForm() override;
    std::string ClassName() const override { return "TSbSummaryForm"; }

    TMainMenu* GetMainMenu() override { return SummaryMainMenu; }
    TToolBar* GetToolBar() override { return SummaryToolBar; }

    TSba_SummaryData* GetSummaryDocument() const { return SummaryDocument.get(); }
    // The document shown (owned); the main window frees it when the summary tab goes.
    void SetSummaryDocument(std::unique_ptr<TSba_SummaryData> document);
    std::unique_ptr<TSba_SummaryData> TakeSummaryDocument();
    // PreviousPageFile := PageFile; PageFile := SessionFile up to its last "." + ".html" (a dot
    // in a folder name stays).
    void SetPage(const std::string& sessionFile);
    // The definition and values beside the page; after a move the support files are copied
    // and the page written, else the page is written and its "1.html" copy deleted. Modified
    // ends false and the page is shown.
    void SaveSummary(bool moved, bool valuesFlag);
    // The page's support files copied next to PageFile, then the page written.
    void CopySupportFiles();
    // The browser goes to PageFile (with UseCopy: every ".html" replaced by "1.html"); the form
    // is shown.
    void Navigate(bool useCopy);

    // ---- Components
    TWebBrowser* SummaryBrowser = nullptr;
    TToolBar* SummaryToolBar = nullptr;
    TToolButton* btnFilter = nullptr;
    TActionList* alSummary = nullptr;
    TAction* ActionSummaryFilter = nullptr;
    TAction* ActionExpToExcel = nullptr;
    TMainMenu* SummaryMainMenu = nullptr;
    TMenuItem* mnuView = nullptr;
    TMenuItem* mnuSFilter = nullptr;
    TMenuItem* mnuExcekexp = nullptr;

    // ---- Own state
    bool Modified = false;
    std::unique_ptr<TSba_SummaryData> SummaryDocument;
    std::string PageFile;
    std::string PreviousPageFile;
    // The pending link request.
    std::string TemplateName;
    std::string Value;
    std::string FilterDimension;
    std::string GroupByDimension;
};

// Text with every ".html" replaced by "1.html".
std::string SummaryPageCopyName(const std::string& pageFile);

}  // namespace sba
