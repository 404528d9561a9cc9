/*
 * Saves, closes and reloads the main window's session, writes its graphs to an HTML report and
 * uploads the session to test management. The functions share one TMainWindowParts, whose graphs
 * tree is the working list: a save numbers the graph files in its order, a report collects its
 * charts from it, and closing empties it. ReloadSession calls CloseSession, which can save first,
 * and then deletes the results. That order matters because the session folder is read from the
 * first result. An upload runs inside a save, after the session file is written, and builds its
 * own report.
 */
#include "MainWindowSession.h"

#include <cstdio>
#include <filesystem>

#include "Dialogs.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "MainWindowServices.h"
#include "MouseCursor.h"
#include "PathNames.h"
#include "SbSummaryForm.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartViewFactory.h"
#include "SbaOS.h"
#include "SbaReportGen.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SessionGraphFile.h"
#include "SessionMgr.h"
#include "SysUtils.h"
#include "WaitDialog.h"
#include "WebPageTree.h"

namespace sba {

namespace {
constexpr const char* Workspace = "Workspace";

// A sheet's Tag holds its view's address, except on the summary sheet, where it holds
// SummaryMarker. The marker must be ruled out before the cast, or a plain number would be used as
// a pointer.
TSba_TabView* SheetView(TMainWindowParts& parts, const TTabSheet* sheet) {
    if (!sheet || sheet->Tag == parts.SummaryMarker) return nullptr;
    return reinterpret_cast<TSba_TabView*>(sheet->Tag);
}

// An empty folder stays empty; adding a separator would turn it into the root directory.
std::string WithSeparator(const std::string& folder) {
    return folder.empty() || IsPathDelimiter(folder.back()) ? folder : folder + "/";
}

// Empty without a result manager or a first result, which callers have to allow for.
std::string SessionFolder(TMainWindowParts& parts) {
    TSba_Result* first = parts.ResultMgr ? parts.ResultMgr->GetFirstResult() : nullptr;
    return first ? WithSeparator(first->GetSessionDir()) : std::string();
}

std::string SessionPage(TMainWindowParts& parts) {
    return parts.ResultMgr ? TSba_ResultMgr::SessionStem(parts.ResultMgr->SessionFile) + "html" : std::string();
}

// Path without its extension (a dot of a folder name is no extension).
std::string WithoutExtension(const std::string& path) {
    // The dot must come after the last separator: "runs.1/report.html" gives "runs.1/report",
    // while "runs.1/report" is returned whole.
    const size_t dot = path.rfind('.');
    const size_t cut = path.find_last_of("/\\");
    if (dot == std::string::npos || (cut != std::string::npos && dot < cut)) return path;
    return path.substr(0, dot);
}

// Brings paths into one form for comparing as text: forward slashes, no trailing slash, "." and
// ".." resolved without looking at the disk. "runs/x/../y/" becomes "runs/y".
std::string Normalized(const std::string& path) {
    std::string p = ToSlashes(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return std::filesystem::path(p).lexically_normal().generic_string();
}

void Repaint(TMainWindowParts& parts) { parts.Form->Repaint(); }

void Warn(const std::string& text) { MessageBox(text, Application().Title(), MB_OK | MB_ICONWARNING); }

// The report folder of FileName may go: it holds a report's contents page and is neither a root
// nor the session folder or one of its parents.
bool MayRemoveReportFolder(TMainWindowParts& parts, const std::string& folder) {
    const std::string normal = Normalized(folder);
    const std::filesystem::path p(normal);
    if (normal.empty() || p == p.root_path() || !p.has_relative_path()) return false;
    // Where paths have no drives, "C:" is an ordinary relative name and passes the root test
    // above, so a bare drive is refused here.
    if (normal.size() == 2 && normal[1] == ':') return false;
    if (const std::string session = SessionFolder(parts); !session.empty()) {
        const std::string inner = Normalized(session);
        // The separator keeps the prefix test to whole folder names: "runs/a" is a parent of
        // "runs/a/s" but not of "runs/ab".
        if (inner == normal || inner.starts_with(WithSeparator(normal))) return false;
    }
    return FileExists(WithSeparator(folder) + "contents.html");
}
}  // namespace

// Removes the file name and two folders: "r/a/b/c.x" gives "r/". A path with fewer than three
// separators gives an empty string.
std::string TestManagementRootDir(const std::string& sessionFile) {
    std::string path = sessionFile;
    for (int i = 0; i < 3; ++i) {
        const size_t cut = path.find_last_of("/\\");
        if (cut == std::string::npos) return std::string();
        path = path.substr(0, cut);
    }
    return path + "/";
}

void CommitOpenGraphs(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TPageControl& pages = *mainForm->GraphsPages;
    for (int i = pages.PageCount() - 1; i >= 0; --i) {
        TSba_TabView* view = SheetView(*mainForm, pages.Pages(i));
        TSba_Chart* chart = view && view->HasChart() ? view->GetChart() : nullptr;
        // Charts already saved are skipped. Since the flag is set at the commit, the second loop
        // does not commit a chart again that the first one handled.
        if (!chart || chart->GetSaved()) continue;
        chart->SetSaved(true);
        chart->CommitChartData();
    }
    // Hidden graphs (off the pages) are committed too.
    for (TSba_TabView* view : mainForm->GraphViews) {
        TSba_Chart* chart = view && view->HasChart() ? view->GetChart() : nullptr;
        if (!chart || chart->GetSaved()) continue;
        chart->SetSaved(true);
        chart->CommitChartData();
    }
}

void SaveWorkspace(TMainWindowParts* mainForm) {
    if (!mainForm || !mainForm->ResultMgr || mainForm->ResultMgr->GetCount() == 0) return;
    TMainWindowParts& parts = *mainForm;
    TSba_ResultMgr& data = *parts.ResultMgr;
    // True only if no wait dialog was up, so that a dialog opened by a caller is not closed by the
    // save itself at the end.
    const bool opened = WaitDialog() == nullptr;
    if (opened) {
        ShowWaitDialog("Saving session. Please wait", "", "");
        Repaint(parts);
    }
    NotifyMainForm(mainForm, 10);
    NotifyWindowList(mainForm);
    // A save that raises leaves the session as modified as it was, and closes what it opened.
    struct TUndo {
        TMainWindowParts& Parts;
        const bool Opened;
        // Copied when undo is constructed, so undo has to stand before the flags are cleared.
        // Parts must also stay declared before this member, because members are initialised in
        // order of declaration.
        const bool Flags[4] = {Parts.SessionModified, Parts.GraphsChanged, Parts.GraphStateChanged, Parts.NotesModified};
        bool Done = false;
        ~TUndo() {
            if (Done) return;
            Parts.SessionModified = Flags[0];
            Parts.GraphsChanged = Flags[1];
            Parts.GraphStateChanged = Flags[2];
            Parts.NotesModified = Flags[3];
            if (Opened) CloseWaitDialog();
        }
    } undo{parts, opened};
    parts.SessionModified = false;
    parts.GraphsChanged = false;
    parts.GraphStateChanged = false;
    parts.NotesModified = false;

    const std::string folder = SessionFolder(parts);
    const std::string sessionFile = data.SessionFile;
    if (FileExists(sessionFile)) PrepareFileForWrite(sessionFile);
    TMemIniFile ini(sessionFile);
    data.SaveToIni(ini);
    // Counts only the graphs written, so the file numbers have no gaps where a node was skipped.
    int32_t j = 0;
    if (parts.GraphsTreeView->TopCount() > 0) {
        TTreeNode* root = parts.GraphsTreeView->TopItem(0);
        for (int i = 0; i < root->Count(); ++i) {
            auto* sheet = static_cast<TTabSheet*>(root->Item(i)->Data);
            if (!sheet || IsSummaryTab(mainForm, sheet->Tag)) continue;
            // A hidden graph keeps its tree node and sheet, but the sheet is off the page control.
            // It is still written, marked as not visible.
            const bool visible = sheet->PageControl() == parts.GraphsPages;
            const bool active = visible && parts.GraphsPages->ActivePage() == sheet;
            WriteSessionGraphFile(folder, j, SheetView(parts, sheet), visible, active, true);
            ++j;
        }
    }
    // Removes what an earlier, larger save left behind: with five graphs then and three now, files
    // 0 to 2 were just rewritten and those from 3 up go.
    DeleteResultGraphFiles(folder, j, 2147483647);
    for (int32_t i = 0; i < data.GetCount(); ++i) {
        const std::string section = "Result" + IntToStr(i);
        data.GetResult(i)->SaveToIni(ini, section);
        // All graphs are counted under the first result; the others get 0, which also replaces any
        // older count in their sections.
        ini.WriteInteger(section, "NumGraphs", i == 0 ? j : 0);
    }
    ini.WriteInteger(Workspace, "NumResults", data.GetCount());
    // The ini object keeps its changes in memory until this call, so an exception further up
    // leaves the session file's contents as they were.
    ini.UpdateFile();
    data.RecordSave();
    if (parts.ChartViewFactory) parts.ChartViewFactory->ChartFactory().SaveCacheIndexTo(sessionFile);

    if (TSbSummaryForm* summary = parts.SummaryViewer) {
        bool moved = false;
        // Compared without extensions, since the page and the session file differ there anyway. A
        // difference means that the session was saved under a new name and the summary has to
        // follow it.
        if (WithoutExtension(sessionFile) != WithoutExtension(summary->PageFile)) {
            summary->SetPage(sessionFile);
            moved = true;
        }
        summary->SaveSummary(moved, true);
    }

    // An id of -1, which CloseSession sets, means that the session has no place in test
    // management.
    if (parts.TestManagement && parts.TestManagement->Connected() && parts.TestManagementIds[0] != -1) {
        std::string error;
        UploadSessionToTestManagement(mainForm, TestManagementRootDir(sessionFile), error);
        // A failed upload is reported but does not undo the save: the files are already written,
        // so the graphs are still committed below.
        if (!error.empty()) {
            CloseWaitDialog();
            Repaint(parts);
            MessageBox(error, Application().Title(), MB_OK | MB_ICONERROR);
        }
    }
    CommitOpenGraphs(mainForm);
    // Set only after the last step that counts as saving; until then, leaving the function brings
    // the modified flags back.
    undo.Done = true;
    if (opened) CloseWaitDialog();
    Repaint(parts);
}

void CloseSession(TMainWindowParts* mainForm, bool save) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    // Each BeginUpdate needs its EndUpdate on all three ways out: the early return, the exception
    // path and the normal end.
    if (parts.SessionMgr) parts.SessionMgr->BeginUpdate();
    if (parts.ResultMgr) parts.ResultMgr->ClearQueryCache();
    if (parts.GraphsTreeView->TopCount() == 0) {
        if (parts.SessionMgr) parts.SessionMgr->EndUpdate();
        return;
    }
    try {
        NotifyWindowList(mainForm);
        if (save) SaveWorkspace(mainForm);
        // Walks a copy, so the loop stays valid even if detaching a chart changes the window list.
        for (TSba_TabView* view : std::vector<TSba_TabView*>(parts.WindowList))
            if (auto* chartView = dynamic_cast<TSba_ChartView*>(view)) chartView->DetachChart();
        const TTVChangedEvent handler = parts.GraphsTreeView->OnChange;
        // Deleting nodes moves the tree's selection, and the handler would then run for tabs that
        // are being taken down.
        parts.GraphsTreeView->OnChange = nullptr;
        TTreeNode* root = parts.GraphsTreeView->TopItem(0);
        while (root->Count() > 0) {
            TTreeNode* node = root->Item(root->Count() - 1);
            // The tab goes before its node, because the node's Data is what leads to the sheet.
            RemoveGraphTab(mainForm, static_cast<TTabSheet*>(node->Data));
            node->Delete();
        }
        parts.GraphsTreeView->OnChange = handler;
    } catch (...) {
        if (parts.SessionMgr) parts.SessionMgr->EndUpdate();
        throw;
    }
    if (parts.SessionMgr) parts.SessionMgr->EndUpdate();
    UpdateBreakdownPane(mainForm, true);
    if (parts.ChartViewFactory) parts.ChartViewFactory->ClearCache();
    // With the root gone TopCount is 0, so a second CloseSession returns early.
    parts.GraphsTreeView->TopItem(0)->Delete();
    // These refer to views that were just removed and must not outlive them.
    parts.ShownToolBar = nullptr;
    parts.ToolBarOwner = nullptr;
    parts.SummaryViewer = nullptr;
    parts.GraphsChanged = false;
    parts.SessionModified = false;
    parts.SummaryMarker = -1;
    parts.TestManagementIds[0] = parts.TestManagementIds[1] = -1;
    if (parts.WebPageTree) parts.WebPageTree->Clear();
}

void DeleteResultAndRefresh(TMainWindowParts* mainForm, int32_t index, bool removeRow) {
    if (!mainForm || !mainForm->ResultMgr) return;
    {
        TSessionUpdate update(mainForm->SessionMgr);
        if (mainForm->ChartViewFactory) mainForm->ChartViewFactory->ClearCache();
        Screen().SetCursor(crHourGlass);
        struct TCursor {
            ~TCursor() { Screen().SetCursor(crDefault); }
        } cursor;
        mainForm->ResultMgr->DeleteResult(index, removeRow);
    }
    UpdateScenarioCaptions(mainForm);
}

void ReloadSession(TMainWindowParts* mainForm, bool save) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    parts.SummaryRebuilt = false;
    if (!parts.SummaryPagePath.empty()) PrepareFileForWrite(SummaryDefinitionPath(parts));
    // Has to precede the deletions below: a save needs the results, and the open charts are
    // detached from their data here.
    CloseSession(mainForm, save);
    if (parts.ResultMgr) {
        // Deletes index 0 each time because the remaining results move up. The count is read once,
        // so three results mean exactly three calls.
        for (int32_t n = parts.ResultMgr->GetCount(); n > 0; --n) DeleteResultAndRefresh(mainForm, 0, false);
        parts.ResultMgr->SetIsSummaryData(parts.ImportMode != 2);
    }
    parts.PendingName.clear();
}

bool CreateHtmlReportFromGui(TMainWindowParts* mainForm, const std::string& fileName, bool interactive,
                             bool noSummaryLinks) {
    if (!mainForm) return false;
    TMainWindowParts& parts = *mainForm;
    const int32_t results = parts.ResultMgr ? parts.ResultMgr->GetCount() : 0;
    const int tabs = parts.GraphsPages->PageCount();
    // A single result with at most one tab is refused only interactively; several results need at
    // least one tab; no results are refused in both modes. The message appears only when no file
    // name was given, otherwise the caller just gets false.
    if ((results == 1 && tabs <= 1 && interactive) || (results > 1 && tabs == 0) || results == 0) {
        if (fileName.empty())
            MessageBox("No graphs in this session from which to create a report", Application().Title(),
                       MB_OK | MB_ICONINFORMATION);
        return false;
    }
    NotifyWindowList(mainForm);

    // Shows the warning itself, so callers only have to return false.
    const auto isSessionPage = [&](const std::string& file) {
        if (Normalized(file) != Normalized(SessionPage(parts))) return false;
        Warn("Trying to overwrite the session main HTML page - please choose a different location.");
        return true;
    };
    std::string target = SessionFolder(parts);
    std::string name = fileName;
    // Refused before the old report is removed: that would remove the session's own page.
    if (!name.empty() && isSessionPage(name)) return false;
    if (!name.empty()) {
        // A report has a companion folder named after its file: "out/Report.html" goes with
        // "out/Report". Either one existing counts as an old report.
        const std::string folder = WithoutExtension(name);
        const bool folderExists = DirectoryExists(folder);
        if (FileExists(name) || folderExists) {
            bool remove = true;
            if (interactive)
                remove = MessageDlg("Overwrite existing HTML report by saving as: " + name + " ?", mtConfirmation,
                                    mbYesNo, 0) == mrYes;
            if (remove) {
                try {
                    if (FileExists(name) && !DeleteFile(name)) throw EInOutError("Cannot delete " + name);
                    // A folder that MayRemoveReportFolder refuses is left in place without an
                    // error; only a permitted removal that fails ends the report.
                    if (folderExists && MayRemoveReportFolder(parts, folder) && !DeleteDirectory(folder, true))
                        throw EInOutError("Cannot remove " + folder);
                } catch (const std::exception&) {
                    return false;
                }
            } else {
                // Answering no does not cancel: the empty name leads to the save dialog below,
                // where another place can be chosen.
                name.clear();
            }
        }
        if (!name.empty()) target = name;
    }
    if (name.empty()) {
        TComponentPtr<TSaveDialog> dialog = MakeComponent<TSaveDialog>(parts.Form);
        dialog->InitialDir = SessionFolder(parts);
        dialog->DefaultExt = "htm";
        dialog->FileName = "Report";
        dialog->Filter = "HTML files (*.html,*.htm)|*.html;*.htm";
        dialog->Title = "Select Report Filename and path";
        dialog->Options = ofOverwritePrompt | ofHideReadOnly;
        if (!dialog->Execute()) return false;
        target = dialog->FileNameWithDefaultExt();
    }
    // Checked again because the target may have come from the dialog, which the first check did
    // not see.
    if (isSessionPage(target)) return false;

    TSba_ReportGen report;
    report.SummaryLinks = !noSummaryLinks;
    NotifyMainForm(mainForm, 4);
    struct TEnd {
        TMainWindowParts* Main;
        // Sends the 5 that matches the 4 above on each way out from here, including a failed
        // write.
        ~TEnd() { NotifyMainForm(Main, 5); }
    } end{mainForm};
    for (TTreeNode* node : parts.GraphsTreeView->AllNodes()) {
        TSba_TabView* view = SheetView(parts, static_cast<TTabSheet*>(node->Data));
        auto* chartView = dynamic_cast<TSba_ChartView*>(view);
        // The tree also holds nodes without a sheet, the summary, and charts that are not ready;
        // all of these are passed over. Hidden graphs are included, as they have nodes too.
        if (!node->Data || !chartView || !chartView->IsChartReady()) continue;
        report.AddGraph(std::make_unique<TSba_ReportGenObj>(chartView));
    }
    if (parts.SummaryViewer && parts.SummaryViewer->GetSummaryDocument())
        report.SetSummaryData(parts.SummaryViewer->GetSummaryDocument());
    bool written = false;
    try {
        written = report.WriteHtmlReport(target, interactive, "IE");
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        Warn("Could not create HTML report");
        return false;
    }
    if (interactive) {
        std::string browser;
        GetDefaultBrowserPath(browser);
        // Opening the browser is an extra: without a known browser the report still counts as
        // created.
        if (!browser.empty()) ShellOpen(browser, target, "", Application().Title());
    }
    return true;
}

// Failure is reported only through errorText, which is empty on success; an exception from the
// upload does not reach the caller.
void UploadSessionToTestManagement(TMainWindowParts* mainForm, const std::string& rootDir, std::string& errorText) {
    errorText.clear();
    if (!mainForm || !mainForm->TestManagement) return;
    TMainWindowParts& parts = *mainForm;
    // Replaces whatever wait dialog is showing with its own and closes that at the end, so a
    // caller's dialog is gone afterwards.
    CloseWaitDialog();
    ShowWaitDialog("Uploading files to Birchvale ... ", "Please wait", "");
    Repaint(parts);
    // Not interactive, so an earlier report is replaced without a question. The result is not
    // checked, and the upload goes ahead even if no report was made.
    CreateHtmlReportFromGui(mainForm, rootDir + "Data/CWReport.html", false, true);
    // The connection is closed so that the upload does not meet session data held open by it. The
    // catch below makes sure that the reopening is reached after a failed upload too.
    if (parts.ResultMgr) parts.ResultMgr->CloseConnection();
    std::string kept;
    try {
        parts.TestManagement->Upload(parts.TestManagementIds[0], parts.TestManagementIds[1], "-r Data\\*.*", 0, rootDir,
                                     0);
    } catch (...) {
        int32_t code = 0;
        // Read at once, before reopening the connection, so the text belongs to the failed upload.
        parts.TestManagement->LastError(code, kept);
    }
    if (parts.ResultMgr) parts.ResultMgr->OpenConnection();
    errorText = kept;
    CloseWaitDialog();
}

// Sets the reload callback, so code that has only a TMainWindowParts can reload the session
// through it.
void InstallSessionServices(TMainWindowParts& parts) {
    parts.ReloadSession = [](TMainWindowParts& p, bool save) { ReloadSession(&p, save); };
}

}  // namespace sba
