/*
 * Carries out the main window's work on a TMainWindowParts: adding, moving and removing graph
 * tabs, switching views, and keeping commands, help contexts, bottom views and floating bars in
 * step. A tab switch runs through ActivateCurrentTab, which picks ActivateView or
 * ActivateSummaryView; these hand the old tool bar back, show the new one and attach the new
 * document to the listed views. Functions that take the parts do the work, while overloads without
 * them look up the window set by SetMainWindow and forward. ToolBarOwner, ShownToolBar, WindowList
 * and Busy are shared state on which the order of the steps depends.
 */
#include "MainWindowServices.h"

#include <algorithm>
#include <cmath>

#include "Dialogs.h"
#include "EjbSourcePath.h"
#include "FormFloat.h"
#include "Legend.h"
#include "MainWindowGraphs.h"
#include "RawDataFrm.h"
#include "SbSummaryForm.h"
#include "SbaBreakdownData.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "Rounding.h"
#include "SbaRawData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaSingleChartFrm.h"
#include "SbaSummaryData.h"
#include "SysUtils.h"
#include "SeriesDescribeUI.h"
#include "WebPageTree.h"

namespace sba {

namespace {
TMainWindowParts* mainWindow = nullptr;

// The reference as the graph windows reach it: set, and messages not hidden.
TMainWindowParts* Reachable() { return mainWindow; }

TSba_Chart* ChartOf(TSba_TabView* view) {
    return view && view->HasChart() ? view->GetChart() : nullptr;
}

// A sheet's tag is either the summary marker or a view's address, so the marker has to be ruled
// out before the cast. A tag of 0 gives null.
TSba_TabView* ViewOfSheet(const TMainWindowParts& parts, const TTabSheet* sheet) {
    if (!sheet || sheet->Tag == parts.SummaryMarker) return nullptr;
    return reinterpret_cast<TSba_TabView*>(sheet->Tag);
}

bool Contains(const std::vector<TSba_TabView*>& list, const TSba_TabView* view) {
    return std::find(list.begin(), list.end(), view) != list.end();
}

// The listed views in order, safe against the list changing underneath.
template <class F>
void ForEachListed(TMainWindowParts& parts, F&& f) {
    // Works on a copy because a callback can add or remove views; the membership test then skips a
    // view that left the list during the round. A view added meanwhile is not visited in this
    // round.
    const std::vector<TSba_TabView*> views = parts.WindowList;
    for (TSba_TabView* view : views)
        if (Contains(parts.WindowList, view)) f(view);
}

// Notification code 2 makes the same round without this catch, so there a failing view's exception
// reaches the caller; here the views after it just miss the notice.
void NotifyListedViews(TMainWindowParts& parts) {
    try {
        ForEachListed(parts, [](TSba_TabView* view) { view->MainWindowNotify(); });
    } catch (const std::exception&) {
        // A view that fails ends the round silently.
    }
}

TTreeNode* NodeOfSheet(TMainWindowParts& parts, const TTabSheet* sheet) {
    for (TTreeNode* node : parts.GraphsTreeView->AllNodes())
        if (node->Data == sheet) return node;
    return nullptr;
}

void SetBusy(TMainWindowParts& parts, bool busy) {
    parts.Busy = busy;
    UpdateMainCommands(&parts);
}

// Sends the shown tool bar back to the view it was taken from. A null ToolBarOwner stands for the
// summary viewer, because ActivateSummaryView shows that bar with no owner set. Callers therefore
// run this before they change ToolBarOwner, or the bar would end up on the wrong window.
void ReturnToolBar(TMainWindowParts& parts) {
    if (!parts.ShownToolBar) return;
    TWinControl* home = parts.ToolBarOwner ? static_cast<TWinControl*>(parts.ToolBarOwner)
                                           : static_cast<TWinControl*>(parts.SummaryViewer);
    parts.ShownToolBar->Visible = false;
    parts.ShownToolBar->SetParent(home);
    parts.ShownToolBar = nullptr;
}

void ShowToolBar(TMainWindowParts& parts, TToolBar* bar) {
    if (!bar) return;
    bar->SetParent(parts.ViewPanel);
    bar->Left = 1;
    bar->Visible = true;
    parts.ShownToolBar = bar;
    parts.Form->Watch(bar);
}

void MergeMenu(TMainWindowParts& parts, TMainMenu* menu) {
    // While the window is busy the merged menu stays as it was, so a caller that ends the busy
    // state has to do so before it activates a view.
    if (!parts.Busy) {
        parts.MergedMenu = menu;
        parts.Form->Watch(menu);
    }
}

void AddBottomViews(TMainWindowParts& parts) {
    // The legend leads this list because ActivateView treats the first entry of WindowList as the
    // view that SharesFirstBottomView is about. Views already listed keep their place, so repeated
    // activations add nothing.
    for (TSba_TabView* view : std::initializer_list<TSba_TabView*>{parts.LegendView, parts.GridView, parts.DetailsView,
                                                                   parts.NotesView, parts.RawDataView})
        if (view && !Contains(parts.WindowList, view)) {
            parts.WindowList.push_back(view);
            parts.Form->Watch(view);
        }
}

void RebuildLegendBreakdownItems(TMainWindowParts& parts, TSba_ChartForm* form) {
    if (!parts.LegendView) return;
    parts.LegendView->ClearBreakdownMenuItems();
    if (!form || !form->MenuItemBeginBD2 || !form->MenuItemEndBD2) return;
    TMenuItem* menu = form->MenuItemBeginBD2->Parent();
    if (!menu || menu != form->MenuItemEndBD2->Parent()) return;
    const int begin = menu->IndexOf(form->MenuItemBeginBD2);
    const int end = menu->IndexOf(form->MenuItemEndBD2);
    // Takes the items strictly between the two markers: with markers at 3 and 7, items 4, 5 and 6
    // go to the legend. Adjacent or reversed markers give none.
    for (int i = begin + 1; i < end; ++i) parts.LegendView->AddBreakdownMenuItem(menu->Items(i));
}

// A view that is not a TSba_ChartForm gives a null form, which clears the legend's breakdown items
// and empties the merged bars.
void AttachViewBars(TMainWindowParts& parts, TSba_TabView* view) {
    auto* form = dynamic_cast<TSba_ChartForm*>(view);
    RebuildLegendBreakdownItems(parts, form);
    MergeBars(&parts, form ? form->dxBarManager : nullptr);
    // The window's breakdown commands: remade ones are merged again, updated ones refresh the bars.
    if (form)
        form->OnCommandsChanged = [](TSba_ChartForm& sender, bool recreated) {
            TMainWindowParts* main = GetMainWindow();
            // The callback stays on the window after another tab is activated, so it acts only
            // while that window owns the shown tool bar; otherwise an inactive graph could replace
            // the bars of the active one.
            if (!main || main->ToolBarOwner != &sender) return;
            if (recreated) RebuildLegendBreakdownItems(*main, &sender);
            MergeBars(main, sender.dxBarManager);
        };
}

TSba_SingleChartData* SingleData(TSba_Chart* chart) {
    return chart ? dynamic_cast<TSba_SingleChartData*>(chart->GetChartData()) : nullptr;
}
}  // namespace

std::atomic<int32_t> ModalDialogCount{0};

void NotifyWindowList(TMainWindowParts* mainForm) {
    if (mainForm) NotifyListedViews(*mainForm);
}

TMainWindowParts* GetMainWindow() { return mainWindow; }
void SetMainWindow(TMainWindowParts* window) { mainWindow = window; }

// ---- Tabs and views

bool IsSummaryTab(TMainWindowParts* mainForm, intptr_t tag) { return mainForm && tag == mainForm->SummaryMarker; }

bool IsGraphWindow(TMainWindowParts* mainForm, TSba_TabView* view) {
    if (!mainForm || !view) return false;
    // The marker is compared as a number before the cast because it is not the address of a view,
    // and dynamic_cast must not touch it.
    if (reinterpret_cast<intptr_t>(view) == mainForm->SummaryMarker) return false;
    return dynamic_cast<TSba_ChartForm*>(view) != nullptr;
}

TSba_TabView* ActiveTabView(TMainWindowParts* mainForm) {
    if (!mainForm) return nullptr;
    return ViewOfSheet(*mainForm, mainForm->GraphsPages->ActivePage());
}

// Goes by ToolBarOwner, not by the active page, so it is null for the summary and for a view
// without a tool bar. During ActivateView it still names the previous window until the owner is
// replaced.
TSba_ChartForm* CurrentChartForm(TMainWindowParts* mainForm) {
    return mainForm ? dynamic_cast<TSba_ChartForm*>(mainForm->ToolBarOwner) : nullptr;
}

int32_t GraphImageIndex(TMainWindowParts* mainForm, TSba_TabView* view) {
    (void)mainForm;
    TSba_Chart* chart = ChartOf(view);
    if (!chart) return 48;
    if (chart->TemplateName == "EjbBreakdown") return 45;
    if (chart->TemplateName == "COMplusBreakdown") return 46;
    return 48;
}

// Wraps the view in a new sheet and gives it a tree node. With show false the sheet gets no page
// control and stays out of the tabs until GraphsTreeChange docks it when its node is picked.
// Position -1 selects the new node; another position moves the tab, provided it is shown. With
// select the view is activated as well.
TTabSheet* AddGraphTab(TMainWindowParts* mainForm, TSba_TabView* view, bool show, int32_t position, bool select) {
    if (!mainForm || !view) return nullptr;
    TMainWindowParts& parts = *mainForm;
    parts.GraphsChanged = true;
    parts.GraphViews.push_back(view);
    parts.Form->Watch(view);
    auto* sheet = Create<TTabSheet>(parts.Form);
    view->Align = alClient;
    view->SetParent(sheet);
    TSba_Chart* chart = ChartOf(view);
    const std::string title = chart ? chart->Title : std::string();
    sheet->Caption = title;
    sheet->Tag = reinterpret_cast<intptr_t>(view);
    if (show) {
        sheet->SetPageControl(parts.GraphsPages);
        parts.GraphsPages->SetActivePage(sheet);
    }
    view->Show();
    TTreeNode* node = parts.GraphsTreeView->AddChild(parts.GraphsRoot(), title, sheet);
    node->ImageIndex = node->SelectedIndex = GraphImageIndex(mainForm, view);
    if (position == -1) {
        const TTVChangedEvent handler = parts.GraphsTreeView->OnChange;
        // The handler is taken off so that selecting the node does not run GraphsTreeChange, which
        // would activate the sheet before the select argument is considered.
        parts.GraphsTreeView->OnChange = nullptr;
        parts.GraphsTreeView->SetSelected(node);
        parts.GraphsTreeView->OnChange = handler;
        UpdateTreeHelpContext(mainForm);
    } else if (show) {
        // The new sheet is the last page, and position counts from 1: with 4 pages, position 2
        // moves index 3 to index 1. Position 0 becomes -1, which MoveGraphTab refuses.
        MoveGraphTab(mainForm, parts.GraphsPages->PageCount() - 1, position - 1);
    }
    if (select) ActivateView(mainForm, view);
    UpdateTreeHelpContext(mainForm);
    return sheet;
}

// Reorders tabs without moving the sheets or nodes: the contents of the pages between the two
// indexes shift by one place and the moved content fills the gap. Indexes count from 0; one out of
// range, or two equal ones, change nothing.
void MoveGraphTab(TMainWindowParts* mainForm, int32_t from, int32_t to) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TPageControl& pages = *parts.GraphsPages;
    if (from < 0 || to < 0 || from >= pages.PageCount() || to >= pages.PageCount()) return;
    if (from == to) return;
    const std::vector<TTreeNode*> nodes = parts.GraphsTreeView->AllNodes();
    // Page 0 pairs with the first node that has data, and page i with the node i places further
    // on, or with none when the list is shorter. Nodes and pages therefore have to stand in the
    // same order.
    size_t offset = 0;
    while (offset < nodes.size() && !nodes[offset]->Data) ++offset;
    const auto node = [&](int32_t i) -> TTreeNode* {
        const size_t at = offset + static_cast<size_t>(i);
        return at < nodes.size() ? nodes[at] : nullptr;
    };
    // What one page shows: its window (tag, child) and caption, with its node's image.
    struct TSlot {
        intptr_t Tag;
        std::string Caption;
        int Image;
        int Selected;
    };
    const auto read = [&](int32_t i) {
        TTabSheet* s = pages.Pages(i);
        TTreeNode* n = node(i);
        return TSlot{s->Tag, s->Caption, n ? n->ImageIndex : -1, n ? n->SelectedIndex : -1};
    };
    const auto write = [&](int32_t i, const TSlot& slot) {
        TTabSheet* s = pages.Pages(i);
        s->Tag = slot.Tag;
        s->Caption = slot.Caption;
        // The window has to follow its tag to the new sheet, or the page would show one graph
        // while ViewOfSheet answers with another.
        if (slot.Tag != parts.SummaryMarker && slot.Tag != 0)
            reinterpret_cast<TSba_TabView*>(slot.Tag)->SetParent(s);
        else if (slot.Tag == parts.SummaryMarker && parts.SummaryViewer)
            parts.SummaryViewer->SetParent(s);
        if (TTreeNode* n = node(i)) {
            n->Text = slot.Caption;
            n->ImageIndex = slot.Image;
            n->SelectedIndex = slot.Selected;
        }
    };
    // Saved first because the loops overwrite it. From 0 to 2, pages A B C D become B C C D, and
    // writing A to index 2 gives B C A D. Moving down runs the other way, so a page is read before
    // it is overwritten.
    const TSlot moved = read(from);
    if (from < to)
        for (int32_t i = from; i < to; ++i) write(i, read(i + 1));
    else
        for (int32_t i = from; i > to; --i) write(i, read(i - 1));
    write(to, moved);
    pages.SetActivePage(pages.Pages(to));
    ActivateCurrentTab(mainForm, nullptr);
}

void RemoveGraphTab(TMainWindowParts* mainForm, TTabSheet* sheet) {
    if (!mainForm || !sheet) return;
    TMainWindowParts& parts = *mainForm;
    // The merged links point to items taken from a graph window's own bar manager, so they are
    // cleared before a window is freed.
    MergeBars(mainForm, nullptr);
    if (sheet->Tag == parts.SummaryMarker) {
        if (parts.SummaryViewer) parts.SummaryViewer->TakeSummaryDocument().reset();
        if (!parts.GraphViews.empty()) parts.GraphViews.erase(parts.GraphViews.begin());
        parts.SummaryViewer = nullptr;
    } else if (TSba_TabView* view = ViewOfSheet(parts, sheet)) {
        parts.GraphViews.erase(std::remove(parts.GraphViews.begin(), parts.GraphViews.end(), view),
                               parts.GraphViews.end());
        if (auto* chartView = dynamic_cast<TSba_ChartView*>(view)) {
            TSba_Chart* chart = ChartOf(view);
            if (chart && !chart->GetSaved() && chart->GetChartData()) chart->GetChartData()->DropResultTable();
            (void)chartView;
        }
        // The tool bar goes home before its owner is freed; ToolBarOwner itself is cleared by
        // Forget through the notification that comes with the freeing.
        if (parts.ToolBarOwner == view) ReturnToolBar(parts);
        view->Free();
    }
    sheet->Free();
}

// Makes a view, or none, the current one. StopChartDrawing and ReturnToolBar still need the old
// ToolBarOwner, so they come first, and the new owner is set once its bar is on the panel. A null
// view leaves no view tool bar, empties the merged bars and detaches the listed chart views.
void ActivateView(TMainWindowParts* mainForm, TSba_TabView* view) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    StopChartDrawing(mainForm);
    ReturnToolBar(parts);
    if (view) MergeMenu(parts, view->GetMainMenu());
    AttachViewBars(parts, view);
    parts.ToolBarOwner = nullptr;
    if (view) {
        if (TToolBar* bar = view->GetToolBar()) {
            ShowToolBar(parts, bar);
            parts.ToolBarOwner = view;
            parts.Form->Watch(view);
        }
    }
    // Views already listed hear of the change before they get the new chart; bottom views added on
    // the next line miss this notice but do get the chart below.
    NotifyListedViews(parts);
    AddBottomViews(parts);
    TSba_Chart* chart = ChartOf(view);
    bool first = true;
    ForEachListed(parts, [&](TSba_TabView* listed) {
        auto* chartView = dynamic_cast<TSba_ChartView*>(listed);
        const bool isFirst = first;
        first = false;
        if (!chartView) return;
        // The position counts over the whole list, including entries that are no chart views. A
        // chart implies a view, so the SharesFirstBottomView call has a valid pointer. If it
        // answers false, the first listed view is emptied while the later ones still get the
        // chart.
        if (!chart || (isFirst && !view->SharesFirstBottomView()))
            chartView->DetachChart();
        else
            chartView->AttachChart(chart);
    });
}

// The listed chart views get the summary document, the first one included, or are detached when
// there is none. ToolBarOwner stays null, which ReturnToolBar later reads as the summary viewer.
void ActivateSummaryView(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    StopChartDrawing(mainForm);
    NotifyListedViews(parts);
    TSba_SummaryData* summary = parts.SummaryViewer ? parts.SummaryViewer->GetSummaryDocument() : nullptr;
    ForEachListed(parts, [&](TSba_TabView* listed) {
        if (auto* chartView = dynamic_cast<TSba_ChartView*>(listed)) {
            if (summary)
                chartView->AttachChart(summary);
            else
                chartView->DetachChart();
        }
    });
    ReturnToolBar(parts);
    parts.ToolBarOwner = nullptr;
    if (parts.SummaryViewer) {
        ShowToolBar(parts, parts.SummaryViewer->GetToolBar());
        MergeMenu(parts, parts.SummaryViewer->GetMainMenu());
    }
    MergeBars(mainForm, nullptr);
}

// Brings the view, the selected tree node, the help contexts and the breakdown pane into line with
// the active page, in that order, and then runs the view's own OnActivate. Without an active page
// it activates a null view. Sender is passed on so that UpdateViewsHelpContext can recognise a
// switch made by the graph pages.
void ActivateCurrentTab(TMainWindowParts* mainForm, TObject* sender) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TTabSheet* sheet = parts.GraphsPages->ActivePage();
    if (sheet && IsSummaryTab(mainForm, sheet->Tag))
        ActivateSummaryView(mainForm);
    else
        ActivateView(mainForm, ViewOfSheet(parts, sheet));
    if (TTreeNode* node = NodeOfSheet(parts, sheet)) {
        const TTVChangedEvent handler = parts.GraphsTreeView->OnChange;
        // Selecting the node would otherwise call GraphsTreeChange, which calls back into this
        // function.
        parts.GraphsTreeView->OnChange = nullptr;
        parts.GraphsTreeView->SetSelected(node);
        parts.GraphsTreeView->OnChange = handler;
    }
    UpdateTreeHelpContext(mainForm);
    UpdateViewsHelpContext(mainForm, sender);
    UpdateBreakdownPane(mainForm, true);
    if (TSba_TabView* view = ViewOfSheet(parts, parts.GraphsPages->ActivePage()))
        if (view->OnActivate) view->OnActivate(view);
}

void GraphsTreeChange(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    UpdateTreeHelpContext(mainForm);
    if (parts.Busy) return;
    TTreeNode* node = parts.GraphsTreeView->Selected();
    if (!node || !node->Parent()) return;
    if (node->Text == "<New Graph>") return;
    auto* sheet = static_cast<TTabSheet*>(node->Data);
    if (!sheet) return;
    // A sheet added with show false has no page control yet; picking its node docks it here and
    // shows its window.
    if (sheet->PageControl() != parts.GraphsPages) {
        sheet->SetPageControl(parts.GraphsPages);
        if (TSba_TabView* view = ViewOfSheet(parts, sheet)) view->Show();
    }
    parts.GraphsPages->SetActivePage(sheet);
    ActivateCurrentTab(mainForm, parts.GraphsTreeView);
}

void SetGraphsTreeChangeHandler(TMainWindowParts* mainForm, bool on) {
    if (!mainForm) return;
    if (on)
        mainForm->GraphsTreeView->OnChange = [mainForm](TObject*, TTreeNode*) { GraphsTreeChange(mainForm); };
    else
        mainForm->GraphsTreeView->OnChange = nullptr;
}

// Shares the left panel between the graph tree and the breakdown tree when the active chart is
// ready and has breakdown data or a set BreakdownTreeFlag. Otherwise the graph tree gets the whole
// height and the page tree is cleared.
void UpdateBreakdownPane(TMainWindowParts* mainForm, bool refill) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TSba_TabView* view = ActiveTabView(mainForm);
    TSba_Chart* chart = IsGraphWindow(mainForm, view) ? ChartOf(view) : nullptr;
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    bool wanted = false;
    if (data && !data->NotReady) {
        auto* single = dynamic_cast<TSba_SingleChartData*>(data);
        wanted = (single && single->BreakdownTreeFlag) || dynamic_cast<TSba_BreakdownData*>(data) != nullptr;
    }
    if (wanted) {
        // The upper panel gets 12 of 30 parts: a left panel 600 high gives 600 / 30 * 12 = 240.
        parts.Left_Up_Panel->Height = static_cast<int>(RoundHalfEven(parts.Left_Panel->Height / 30.0 * 12));
        // The breakdown window refills its page list in its own rebuild (which comes here).
        if (refill && parts.WebPageTree) parts.WebPageTree->SetChart(chart);
        return;
    }
    parts.Left_Up_Panel->Height = parts.Left_Panel->Height;
    if (parts.WebPageTree) parts.WebPageTree->Clear();
}

void UpdateMainCommands(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TMainWindowCommands& c = parts.Commands;
    // Busy wins over the other rules: the form and its commands go off and the tree becomes
    // read-only. The rules below are not reached until Busy is cleared and this function is called
    // again.
    if (parts.Busy) {
        for (TAction* a : c.All())
            if (a) a->Enabled = false;
        parts.Form->Enabled = false;
        parts.GraphsTreeView->ReadOnly = true;
        return;
    }
    parts.Form->Enabled = true;
    parts.GraphsTreeView->ReadOnly = false;
    for (TAction* a : {c.NewSession, c.OpenSession, c.CloseSession, c.SaveSessionAs, c.AddGraph, c.MergeGraphs,
                       c.DeleteGraph, c.OpenGraphButton, c.Copy})
        if (a) a->Enabled = true;
    c.SaveSession->Enabled = parts.GraphsChanged || parts.SessionModified;
    const int32_t results = parts.ResultMgr ? parts.ResultMgr->GetCount() : 0;
    // Has to follow the loop above, which has just enabled AddGraph and MergeGraphs; without
    // results they go off again.
    for (TAction* a : {c.CrossResult, c.SessionInfo, c.AddGraph, c.MergeGraphs})
        if (a && results == 0) a->Enabled = false;
    const int tabs = parts.GraphsPages->PageCount();
    TTabSheet* active = parts.GraphsPages->ActivePage();
    auto* form = dynamic_cast<TSba_ChartForm*>(ViewOfSheet(parts, active));
    const bool graphTab = tabs > 0 && active && !IsSummaryTab(mainForm, active->Tag) && form;
    c.Undo->Enabled = graphTab && form->CanUndo();
    c.Redo->Enabled = graphTab && form->CanRedo();
    parts.NotesReadOnly = tabs == 0;
    TTreeNode* selected = parts.GraphsTreeView->Selected();
    c.RenameGraph->Enabled = selected && selected->Text != "Summary Report";
    c.OpenGraphButton->Enabled = !(selected && selected->Text == "<New Graph>");
    // A report needs a graph: the summary tab alone counts 1 with a SummaryViewer and gives false,
    // while one graph alone, or the summary plus one graph, gives true.
    const bool report = tabs > 1 || (tabs == 1 && !parts.SummaryViewer);
    c.HtmlReport->Enabled = report;
    c.WordReport->Enabled = report;
    c.Upload->Enabled = parts.TestManagement && parts.TestManagement->Connected();
    c.SummaryOnly->Enabled = parts.ResultMgr && parts.ResultMgr->IsSummaryData && results == 1 && !parts.SummaryPending;
    const bool ejb = parts.ResultMgr && parts.ResultMgr->HasTemplateData("", "ejb_class");
    c.EjbOptions->Visible = ejb;
    c.EjbOptions->Enabled = ejb;
    const bool templates = !IsWorkstationInstall;
    c.TemplateImport->Enabled = templates;
    c.TemplateExport->Enabled = templates;
    c.SarmBreakdown->Visible = parts.SarmBreakdownShown;
    c.SarmBreakdown->Enabled = results == 1;
}

// While HideMessages is set the flag keeps its value, whether the call would set or clear it.
void SetSessionModified(TMainWindowParts* mainForm, bool value) {
    if (mainForm && !HideMessages) mainForm->SessionModified = value;
}

std::vector<TSba_Result*> GetCurrentResults(TMainWindowParts* mainForm) {
    if (!mainForm || !mainForm->ResultMgr || mainForm->ResultMgr->GetCount() == 0) return {};
    return {mainForm->ResultMgr->GetFirstResult()};
}

// Answers whether raw data can be viewed for the active tab, offering to enable it first. The
// question concerns single chart windows of chart type 0 or 7 whose raw data exists without rows;
// other cases answer true without asking.
bool ConfirmRawDataViewing(TMainWindowParts* mainForm) {
    if (!mainForm) return false;
    TSba_TabView* view = ActiveTabView(mainForm);
    auto* form = dynamic_cast<TSba_SingleChartForm*>(view);
    TSba_Chart* chart = ChartOf(view);
    if (!form || !chart || (chart->ChartType != 0 && chart->ChartType != 7)) return true;
    TSba_SingleChartData* data = SingleData(chart);
    const bool off = data && data->RawData && data->RawData->GetRows().empty();
    if (!off) return true;
    if (MessageDlg("You have not enabled raw data viewing. Click OK to enable raw data and set its range.",
                   mtConfirmation, mbOKCancel, 0) == mrOk)
        form->ActionRawDataExecute(form);
    // The rows are tested again because a cancel leaves them empty and the action may too. Here
    // data is not null, since off was true.
    return !(data->RawData && data->RawData->GetRows().empty());
}

// ---- Series description and legend

void ShowSeriesDescription(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TSba_Chart* chart = ChartOf(ActiveTabView(mainForm));
    // There is one description window at a time. Creating it needs a chart, but an existing one is
    // shown again even when the active tab has none.
    if (!parts.SeriesDescription) {
        if (!chart) return;
        auto* window = Create<TSeriesDescribeForm>(parts.Form);
        window->FreeOnClose = true;
        window->OnClose = [mainForm](TObject* sender, TCloseAction&) {
            TMainWindowParts& p = *mainForm;
            // The window leaves the list before FreeOnClose destroys it, so no later round of
            // ForEachListed reaches it.
            p.WindowList.erase(std::remove(p.WindowList.begin(), p.WindowList.end(),
                                           static_cast<TSba_TabView*>(static_cast<TSeriesDescribeForm*>(sender))),
                               p.WindowList.end());
            p.SeriesDescription = nullptr;
        };
        window->OnSeriesChange = [mainForm](TSeriesDescribeForm* w) {
            if (mainForm->LegendView) mainForm->LegendView->SelectLine(w->CurrentSeriesInfo, w->CurrentSeriesIndex, w->CurrentValue);
        };
        parts.SeriesDescription = window;
        parts.Form->Watch(window);
        window->AttachChart(chart);
        parts.WindowList.push_back(window);
        if (parts.LegendView) parts.LegendView->SetDescribeWindow(window);
    }
    parts.SeriesDescription->Show();
}

bool HasSeriesDescription(TMainWindowParts* mainForm) { return mainForm && mainForm->SeriesDescription; }

namespace {
// The legend made current in the bottom pages; nil without an active graph window or legend.
TLegendForm* CurrentLegend(TMainWindowParts& parts) {
    // Falls back to page 0 when another bottom page is in front, which relies on the legend being
    // the first page. With no bottom pages the legend is still returned.
    if (!IsGraphWindow(&parts, ActiveTabView(&parts)) || !parts.LegendView) return nullptr;
    TTabSheet* active = parts.ViewsPages->ActivePage();
    if (!(active && active->Caption() == "Legend") && parts.ViewsPages->PageCount() > 0)
        parts.ViewsPages->SetActivePageIndex(0);
    return parts.LegendView;
}

void FocusLegend(TMainWindowParts& parts, bool focus) {
    // Focus cannot go to a control on a disabled form, and the form is disabled while the window
    // is busy. The page control takes the focus first, then the legend inside it.
    if (!focus || !parts.Form->Enabled) return;
    parts.ViewsPages->SetFocus();
    if (parts.LegendView && parts.LegendView->Legend) parts.LegendView->Legend->SetFocus();
}
}  // namespace

void SelectLegendMeasurement(TMainWindowParts* mainForm, const std::string& name, bool focus) {
    if (!mainForm) return;
    if (TLegendForm* legend = CurrentLegend(*mainForm)) {
        legend->SetSelectedMeasurement(name);
        FocusLegend(*mainForm, focus);
    }
}

void SortLegend(TMainWindowParts* mainForm, int32_t columnType, int32_t sortSetting, bool checkedFirst) {
    if (!mainForm) return;
    if (TLegendForm* legend = CurrentLegend(*mainForm)) {
        // The direction travels through this shared variable because the sort call below has no
        // parameter for it, so it must be set first.
        LegendSortDirection = sortSetting;
        legend->SortByColumnType(static_cast<uint8_t>(columnType), checkedFirst);
    }
}

void SelectLegendPoint(TMainWindowParts* mainForm, int32_t seriesInfo, int32_t series, int32_t value) {
    if (mainForm && mainForm->LegendView) mainForm->LegendView->SelectLine(seriesInfo, series, value);
}

bool LegendHasDescriptions(TMainWindowParts* mainForm) {
    return mainForm && mainForm->LegendView && IsGraphWindow(mainForm, ActiveTabView(mainForm)) &&
           mainForm->LegendView->HasDescriptions();
}

void RecalcLegendValues(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    // Goes through GraphViews, so graph windows whose sheet is not docked are recalculated too,
    // not just the one in front.
    for (TSba_TabView* view : mainForm->GraphViews) {
        if (!IsGraphWindow(mainForm, view)) continue;
        TSba_Chart* chart = ChartOf(view);
        if (!chart || !chart->GetChartData()) continue;
        chart->ApplyLegendColumns();
        for (TSba_SeriesInfo* info : chart->GetChartData()->GetSeriesInfos())
            if (info) info->CalcLegendValues();
    }
}

// ---- Help

void HookHtmlHelp(TMainWindowParts* mainForm) {
    if (!mainForm || mainForm->HelpHooked) return;
    Application().HelpCommand(1, 2000);
    mainForm->HelpHooked = true;
    mainForm->HelpHookMode = 2;
}

void UnhookHtmlHelp(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    mainForm->HelpHooked = false;
    mainForm->HelpHookMode = 0;
}

void UpdateTreeHelpContext(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    // 526 stays for the root node, for no selection and for a sheet without a chart; the summary
    // gets 570 and a chart brings its own number.
    int context = 526;
    if (TTreeNode* node = parts.GraphsTreeView->Selected(); node && node->Parent()) {
        auto* sheet = static_cast<TTabSheet*>(node->Data);
        if (sheet && IsSummaryTab(mainForm, sheet->Tag))
            context = 570;
        else if (TSba_Chart* chart = ChartOf(ViewOfSheet(parts, sheet)))
            context = chart->HelpContext;
    }
    parts.GraphsTreeView->HelpContext = context;
    parts.GraphsPages->HelpContext = context;
}

void UpdateViewsHelpContext(TMainWindowParts* mainForm, TObject* sender) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TTabSheet* active = parts.ViewsPages->ActivePage();
    const std::string caption = active ? static_cast<std::string>(active->Caption) : std::string();
    // A caption outside this table leaves the help context as it was.
    static const std::pair<const char*, int> contexts[] = {
        {"User Notes", 529}, {"Graph Data", 530}, {"Graph Details", 528}, {"Raw Data", 531}, {"Legend", 558}};
    for (const auto& [name, context] : contexts)
        if (caption == name) parts.ViewsPages->HelpContext = context;
    const bool results = parts.ResultMgr && parts.ResultMgr->GetCount() > 0;
    // Having the raw data page in front can ask the user to enable raw data. A change sent by the
    // graph pages is excluded, so switching tabs there does not raise the question.
    if (!parts.Busy && caption == "Raw Data" && results && IsGraphWindow(mainForm, ActiveTabView(mainForm)) &&
        sender != parts.GraphsPages)
        ConfirmRawDataViewing(mainForm);
}

// ---- Views

void RefreshAllViews(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    try {
        ForEachListed(*mainForm, [](TSba_TabView* view) { view->Refresh(); });
    } catch (const std::exception&) {
        MessageBox("No data in tabs", Application().Title(), MB_OK | MB_ICONWARNING);
    }
}

void ShowRawDataTab(TMainWindowParts* mainForm) {
    if (!mainForm || !mainForm->RawDataView) return;
    mainForm->RawDataView->Refresh();
    if (mainForm->RawDataSheet && mainForm->RawDataSheet->PageControl() == mainForm->ViewsPages)
        mainForm->ViewsPages->SetActivePage(mainForm->RawDataSheet);
}

void StopChartDrawing(TMainWindowParts* mainForm) {
    if (TSba_ChartForm* form = CurrentChartForm(mainForm)) form->CancelDrawingModes();
}

// ---- Bars

namespace {
// Finds the screen point 10 pixels inside the area the bars float over: the summary sheet, else
// the main chart of the active graph window, else the page control. A control being destroyed
// gives 0, 0 and is not asked to translate a point.
TPoint FloatingBarsOrigin(TMainWindowParts& parts) {
    TControl* control = parts.GraphsPages;
    TTabSheet* active = parts.GraphsPages->ActivePage();
    if (active && IsSummaryTab(&parts, active->Tag))
        control = active;
    else if (auto* form = dynamic_cast<TSba_ChartForm*>(ViewOfSheet(parts, active)); form && form->MainChart)
        control = form->MainChart;
    if (!control || control->Destroying()) return TPoint{0, 0};
    return control->ClientToScreen(TPoint{10, 10});
}

void FitFloatingBars(TForm& window) {
    const TRect work = Screen().WorkAreaRect();
    TRect r = window.BoundsRect();
    const int width = r.Right - r.Left;
    const int height = r.Bottom - r.Top;
    int left = r.Left, top = r.Top;
    // Right and bottom are corrected first and left and top last, so a window larger than the work
    // area keeps its top left corner in view. With a right edge of 1920, a window 200 wide at 1800
    // moves to 1800 - 80 = 1720.
    if (left + width > work.Right) left -= left + width - work.Right;
    if (top + height > work.Bottom) top -= top + height - work.Bottom;
    if (left < work.Left) left = work.Left;
    if (top < work.Top) top = work.Top;
    if (left != r.Left || top != r.Top) window.SetBounds(left, top, width, height);
}

void UpdateBarVisibility(TdxBar& bar) {
    // A bar shows when at least one of its links is an enabled TdxBarButton; other item types do
    // not count, and a bar without links is hidden.
    bool visible = false;
    for (int i = 0; i < bar.LinkCount(); ++i) {
        auto* button = dynamic_cast<TdxBarButton*>(bar.ItemLinks(i).Item);
        if (button && button->Enabled) visible = true;
    }
    bar.Visible = visible;
}

void PlaceFloatingBars(TMainWindowParts& parts) {
    if (!parts.FloatWindow || !parts.dxBarDockControl) return;
    int width = 0, height = 0;
    bool any = false;
    for (int i = 0; i < parts.dxBarManager->BarCount(); ++i) {
        TdxBar& bar = parts.dxBarManager->Bars(i);
        if (bar.DockControl != parts.dxBarDockControl || !bar.Visible) continue;
        any = true;
        // Allows 23 pixels for each link and takes the widest bar, not the sum: bars of 4 and 6
        // links ask for 138 pixels.
        width = std::max(width, 23 * std::max(1, bar.LinkCount()));
        height = std::max(height, 26);
    }
    if (!(parts.Form->Enabled && any)) {
        parts.FloatWindow->Hide();
        return;
    }
    const TPoint origin = FloatingBarsOrigin(parts);
    // The window can grow here but does not shrink, since its present size is one side of each
    // maximum.
    parts.FloatWindow->SetBounds(origin.X, origin.Y, std::max<int>(parts.FloatWindow->Width, width),
                                 std::max<int>(parts.FloatWindow->Height, height));
    FitFloatingBars(*parts.FloatWindow);
    parts.FloatWindow->Visible = true;
}

TdxBarDockControl* DockControl(TMainWindowParts& parts) {
    // Made when the first docked bar is merged. The form owns the float window, the window owns
    // the panel and the panel owns the dock control, so freeing the form removes the whole chain.
    if (!parts.dxBarDockControl) {
        parts.FloatWindow = Create<TFrmFloat>(parts.Form);
        parts.FloatWindow->SetParentWnd(parts.Form->Handle());
        parts.FloatWindow->SetShowCaption(false);
        parts.FloatPanel = Create<TPanel>(parts.FloatWindow);
        parts.FloatPanel->BevelOuter = bvNone;
        parts.FloatPanel->Caption = "";
        parts.FloatPanel->SetBounds(0, 0, 200, 400);
        parts.FloatPanel->SetParent(parts.FloatWindow);
        parts.dxBarDockControl = Create<TdxBarDockControl>(parts.FloatPanel);
        parts.dxBarDockControl->BarManager = parts.dxBarManager;
        parts.dxBarDockControl->SetParent(parts.FloatPanel);
    }
    return parts.dxBarDockControl;
}
}  // namespace

// Copies the bars of a graph window's manager into the main one, matched by name. Main bars that
// the source lacks are kept but emptied and so hidden; a null source does this to all of them.
// PlaceFloatingBars then hides the float window if no visible docked bar is left.
void MergeBars(TMainWindowParts* mainForm, TdxBarManager* source) {
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TdxBarManager& main = *parts.dxBarManager;
    main.LockUpdate = true;
    if (source) {
        for (int i = 0; i < source->BarCount(); ++i) {
            TdxBar& from = source->Bars(i);
            TdxBar* to = main.BarByName(from.Name);
            if (!to) to = &main.AddBar(from.Name, from.Caption);
            to->Caption = from.Caption;
            // The source's dock control merely says that the bar is docked; the merged bar goes
            // onto the main window's own dock control.
            if (from.DockControl) to->DockControl = DockControl(parts);
            while (to->LinkCount() > 0) to->DeleteLink(0);
            // AddLink makes a link for the item, and the assignment then copies the source link's
            // settings over it.
            for (int l = 0; l < from.LinkCount(); ++l) to->AddLink(from.ItemLinks(l).Item) = from.ItemLinks(l);
        }
    }
    for (int i = 0; i < main.BarCount(); ++i) {
        TdxBar& bar = main.Bars(i);
        if (!source || !source->BarByName(bar.Name))
            while (bar.LinkCount() > 0) bar.DeleteLink(0);
        UpdateBarVisibility(bar);
    }
    main.LockUpdate = false;
    PlaceFloatingBars(parts);
}

void MoveFloatingBars(TMainWindowParts* mainForm) {
    if (!mainForm || !mainForm->FloatWindow) return;
    TForm& window = *mainForm->FloatWindow;
    const TPoint origin = FloatingBarsOrigin(*mainForm);
    window.SetBounds(origin.X, origin.Y, window.Width, window.Height);
    FitFloatingBars(window);
}

void UpdateScenarioCaptions(TMainWindowParts* mainForm) {
    if (!mainForm) return;
    // The replacement works in both directions, so the captions follow a later change of
    // ResultMode: in mode 2 a caption Scenario Info becomes Step Info, and in another mode it
    // turns back.
    const bool step = ResultMode == 2;
    for (TAction* a : {mainForm->Commands.SessionInfo, mainForm->Commands.CrossResult}) {
        std::string caption = a->Caption;
        caption = StringReplace(caption, step ? "Scenario" : "Step", step ? "Step" : "Scenario", true, true);
        a->Caption = caption;
    }
}

// ---- The notification codes

void NotifyMainForm(TMainWindowParts* mainForm, int32_t code) {
    // Dispatches the numbered requests of other windows. Unknown codes are ignored, and codes 0, 9
    // and 17 do nothing without a summary viewer.
    if (!mainForm) return;
    TMainWindowParts& parts = *mainForm;
    TSbSummaryForm* summary = parts.SummaryViewer;
    switch (code) {
        case 0:
            if (summary) SelectGraphByTemplate(mainForm, summary->TemplateName);
            break;
        case 1:
            if (parts.ReloadSession) parts.ReloadSession(parts, false);
            break;
        case 2:
            ForEachListed(parts, [](TSba_TabView* view) { view->MainWindowNotify(); });
            break;
        case 3:
            if (TTabSheet* active = parts.GraphsPages->ActivePage()) {
                if (IsSummaryTab(mainForm, active->Tag))
                    ActivateSummaryView(mainForm);
                else
                    ActivateView(mainForm, ViewOfSheet(parts, active));
            }
            break;
        case 4:
            SetBusy(parts, true);
            break;
        case 5:
            SetBusy(parts, false);
            break;
        case 6:
            if (parts.LegendView) parts.LegendView->ConfigureMeasurements();
            break;
        case 7:
            if (parts.LegendView) parts.LegendView->ConfigureColumns();
            break;
        case 8:
            RecalcLegendValues(mainForm);
            break;
        case 9:
            if (summary) {
                // The graph has to be selected first, because the measurement is then selected in
                // the legend of the active graph window.
                SelectGraphByTemplate(mainForm, summary->TemplateName);
                SelectLegendMeasurement(mainForm, summary->Value, true);
            }
            break;
        case 10:
            if (parts.LegendView) parts.LegendView->ClearHighlight();
            break;
        case 11:
            HookHtmlHelp(mainForm);
            break;
        case 12:
            UnhookHtmlHelp(mainForm);
            break;
        case 13:
            parts.GraphsChanged = true;
            break;
        case 14:
            if (summary && summary->GetSummaryDocument() && !parts.SummaryPagePath.empty())
                summary->GetSummaryDocument()->SaveDefinitionToFile(SummaryDefinitionPath(parts));
            if (parts.SummaryPending && parts.LastProgressPosition > 70) parts.SummaryRebuilt = true;
            // Busy ends before the summary is activated, because MergeMenu ignores a menu while
            // the window is busy.
            SetBusy(parts, false);
            ActivateSummaryView(mainForm);
            break;
        case 15:
            if (parts.LegendView) parts.LegendView->ShowMeasurementDescription();
            break;
        case 16:
            CreateWanOverlay(mainForm);
            break;
        case 17:
            if (summary)
                NewGraphFromSummaryLink(mainForm, summary->TemplateName, summary->GroupByDimension,
                                        summary->FilterDimension, summary->Value);
            break;
        default:
            break;
    }
}

std::string SummaryDefinitionPath(const TMainWindowParts& parts) {
    // Cuts the last 8 characters off the page path and appends FD1.asc: a path of 20 characters
    // keeps 12 and comes out 19 long. A path of 8 characters or fewer gives the bare file name.
    const std::string& page = parts.SummaryPagePath;
    return (page.size() > 8 ? page.substr(0, page.size() - 8) : std::string()) + "FD1.asc";
}

// ---- The entry points of the graph windows

void NotifyMainForm(int32_t code) {
    // The listener hears of the code before the work is done; without a main window the request is
    // dropped.
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->Notified(code);
        NotifyMainForm(parts, code);
    }
}

void ActivateGraphWindow(TSba_TabView* window) {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->ViewActivated(window);
        ActivateView(parts, window);
    }
}

void RefreshAllViews() {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->ViewsRefreshed();
        RefreshAllViews(parts);
    }
}

void SetSessionModified(bool value) {
    TMainWindowParts* parts = Reachable();
    // HideMessages is tested before the listener call, so the listener does not hear of a change
    // that the flag will not take.
    if (!parts || HideMessages) return;
    if (parts->Listener) parts->Listener->SessionModifiedSet(value);
    SetSessionModified(parts, value);
}

void UpdateMainCommands() {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->CommandsUpdated();
        UpdateMainCommands(parts);
    }
}

void SelectLegendPoint(int32_t seriesInfo, int32_t series, int32_t value) {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->LegendPointSelected(seriesInfo, series, value);
        SelectLegendPoint(parts, seriesInfo, series, value);
    }
}

void SelectLegendMeasurement(const std::string& name, bool focus) {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->LegendMeasurementSelected(name, focus);
        SelectLegendMeasurement(parts, name, focus);
    }
}

void SortLegendByColumn(int32_t kind, int32_t direction, bool flag) {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->LegendSorted(kind, direction, flag);
        SortLegend(parts, kind, direction, flag);
    }
}

void UpdateBreakdownPanel(bool reload) {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->BreakdownPaneUpdated(reload);
        UpdateBreakdownPane(parts, reload);
    }
}

void AddGraphTab(TSba_TabView* view, bool show, bool select, int32_t position) {
    if (TMainWindowParts* parts = Reachable()) {
        // The argument order differs: this function takes select before position, while the
        // listener and the working overload take position first.
        if (parts->Listener) parts->Listener->GraphTabAdded(view, show, position, select);
        AddGraphTab(parts, view, show, position, select);
    }
}

void ShowRawDataTab() {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->RawDataTabShown();
        ShowRawDataTab(parts);
    }
}

bool ShowBreakdownGraph(int32_t pathId) {
    TMainWindowParts* parts = Reachable();
    if (!parts) return true;
    if (parts->Listener) parts->Listener->BreakdownGraphShown(pathId);
    return ShowBreakdownGraph(parts, pathId);
}

void AddGraphFromTemplate(const TSba_ChartTemplate& tmpl, const std::vector<TSba_Result*>& results) {
    if (TMainWindowParts* parts = Reachable()) AddGraphFromTemplate(parts, tmpl, results);
}

std::vector<TSba_Result*> GetCurrentResults() { return GetCurrentResults(Reachable()); }

TSba_ChartViewFactory* GetChartViewFactory() {
    TMainWindowParts* parts = Reachable();
    return parts ? parts->ChartViewFactory : nullptr;
}

void ShowSeriesDescription() {
    if (TMainWindowParts* parts = Reachable()) {
        if (parts->Listener) parts->Listener->SeriesDescriptionShown();
        ShowSeriesDescription(parts);
    }
}

bool ShowEjbPathDialog(TComponent* owner) {
    TMainWindowParts* parts = Reachable();
    if (!parts) return false;
    // An installed callback replaces the dialog entirely, including the saving of the paths below.
    if (parts->EjbPathDialog) return parts->EjbPathDialog(owner);
    TComponentPtr<TEjbPathDlg> dialog = MakeComponent<TEjbPathDlg>(owner);
    if (dialog->ShowModal() != mrOk) return false;
    dialog->SaveEjbPaths();
    return true;
}

TSba_TabView* ActiveGraphView() { return ActiveTabView(Reachable()); }

bool CanDescribeMeasurement(TSba_TabView* window) {
    TMainWindowParts* parts = Reachable();
    // The window must be the one in front, because LegendHasDescriptions speaks for the active
    // graph window.
    return parts && window && window == ActiveTabView(parts) && LegendHasDescriptions(parts);
}

}  // namespace sba
