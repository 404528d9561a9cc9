/*
 * Shows the session's summary page in a browser control and writes that page, with its definition
 * and support files, from the summary document the form owns. SetPage has to come first, because
 * saving, copying and browsing all work on PageFile. SaveSummary then stores the document, writes
 * the page and ends in Navigate, which loads the page and shows the form. Without a document the
 * writing steps are skipped and the browser still goes to PageFile.
 */
#include "SbSummaryForm.h"

#include <cstdio>

#include "FileUtils.h"
#include "SbaSummaryData.h"

namespace sba {

std::string SummaryPageCopyName(const std::string& pageFile) {
    std::string out;
    const std::string from = ".html";
    size_t pos = 0;
    // The search goes on behind the match just replaced, so inserted text is not scanned again:
    // "a.html" gives "a1.html", and a folder named "x.html" in the path changes as well.
    for (size_t hit; (hit = pageFile.find(from, pos)) != std::string::npos; pos = hit + from.size())
        out += pageFile.substr(pos, hit - pos) + "1.html";
    return out + pageFile.substr(pos);
}

TSbSummaryForm::TSbSummaryForm(TComponent* owner) : TSba_TabView(owner) {
    Name = "SbSummaryForm";
    BorderStyle = TFormBorderStyle::bsNone;
    SetBounds(0, 0, 744, 516);
    SummaryBrowser = Create<TWebBrowser>(this);
    SummaryBrowser->Name = "SummaryBrowser";
    SummaryBrowser->Align = alClient;
    SummaryBrowser->SetParent(this);
    SummaryToolBar = Create<TToolBar>(this);
    SummaryToolBar->Name = "SummaryToolBar";
    SummaryToolBar->Visible = false;
    SummaryToolBar->Flat = true;
    SummaryToolBar->ButtonWidth = SummaryToolBar->ButtonHeight = 25;
    SummaryToolBar->SetParent(this);
    alSummary = Create<TActionList>(this);
    alSummary->Name = "alSummary";
    ActionSummaryFilter = Create<TAction>(this);
    ActionSummaryFilter->Name = "ActionSummaryFilter";
    ActionSummaryFilter->Caption = "Summary Filter ...";
    ActionSummaryFilter->Hint = "Apply filter on summary page";
    ActionSummaryFilter->HelpContext = 1132;
    ActionSummaryFilter->ImageIndex = 40;
    ActionSummaryFilter->SetActionList(alSummary);
    ActionExpToExcel = Create<TAction>(this);
    ActionExpToExcel->Name = "ActionExpToExcel";
    ActionExpToExcel->Caption = "Export summary to Excel";
    ActionExpToExcel->HelpContext = 1133;
    ActionExpToExcel->ImageIndex = 16;
    ActionExpToExcel->SetActionList(alSummary);
    btnFilter = Create<TToolButton>(this);
    btnFilter->Name = "btnFilter";
    btnFilter->Caption = "Filter";
    btnFilter->Hint = "Apply filter on summary page";
    btnFilter->ImageIndex = 40;
    btnFilter->SetParent(SummaryToolBar);
    SummaryMainMenu = Create<TMainMenu>(this);
    SummaryMainMenu->Name = "SummaryMainMenu";
    mnuView = &SummaryMainMenu->Items.Add("&View");
    mnuView->GroupIndex = 3;
    mnuSFilter = &mnuView->Add("");
    mnuSFilter->SetAction(ActionSummaryFilter);
    mnuExcekexp = &mnuView->Add("");
    mnuExcekexp->SetAction(ActionExpToExcel);
    // Set after SetAction, so that the menu item shows this text and not the caption taken over
    // from the action.
    mnuExcekexp->Caption = "Export Summary to Excel...";
}

// Defined here, where TSba_SummaryData is a complete type; the header just declares it, and the
// unique_ptr member cannot delete an incomplete type.
TSbSummaryForm::~TSbSummaryForm() = default;

void TSbSummaryForm::SetSummaryDocument(std::unique_ptr<TSba_SummaryData> document) {
    SummaryDocument = std::move(document);
}

// Leaves SummaryDocument null; from then on saving and copying write nothing.
std::unique_ptr<TSba_SummaryData> TSbSummaryForm::TakeSummaryDocument() { return std::move(SummaryDocument); }

void TSbSummaryForm::SetPage(const std::string& sessionFile) {
    PreviousPageFile = PageFile;
    // In "/runs.v2/res" the last dot is at 5 and the last separator at 8, so the name is kept
    // whole and the page becomes "/runs.v2/res.html".
    const size_t dot = sessionFile.rfind('.');
    const size_t cut = sessionFile.find_last_of("/\\");
    // Only a dot of the file's own name ends it.
    const std::string stem = dot == std::string::npos || (cut != std::string::npos && dot < cut)
                                 ? sessionFile
                                 : sessionFile.substr(0, dot);
    PageFile = stem + ".html";
}

void TSbSummaryForm::SaveSummary(bool moved, bool valuesFlag) {
    if (SummaryDocument) {
        SummaryDocument->SaveToFile(PageFile, valuesFlag);
        if (moved) {
            CopySupportFiles();
        } else {
            SummaryDocument->WriteHTML(PageFile, nullptr, "IE");
            // The result is ignored, so a copy that does not exist is no error.
            std::remove(SummaryPageCopyName(PageFile).c_str());
        }
    }
    Modified = false;
    Navigate(false);
}

void TSbSummaryForm::CopySupportFiles() {
    if (!SummaryDocument) return;
    const size_t cut = PageFile.find_last_of("/\\");
    // The folder keeps its trailing separator; a bare file name gives an empty folder.
    const std::string folder = cut == std::string::npos ? std::string() : PageFile.substr(0, cut + 1);
    SummaryDocument->CopyHtmlSupportFiles(folder);
    SummaryDocument->WriteHTML(PageFile, nullptr, "IE");
}

void TSbSummaryForm::Navigate(bool useCopy) {
    SummaryBrowser->Navigate(useCopy ? SummaryPageCopyName(PageFile) : PageFile);
    Show();
}

}  // namespace sba
