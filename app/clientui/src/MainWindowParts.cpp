/*
 * Builds the main window's controls, bars and actions under one form and keeps the shared pointers
 * valid as components go. The constructor makes parents before the children placed on them, and
 * the form owns what is made, so freeing the form frees them. Views come from outside: they are
 * registered through Watch, and when one is destroyed the form's Notification passes it to Forget,
 * which takes it out of the lists and clears the fields that point to it.
 */
#include "MainWindowParts.h"

#include <algorithm>

#include "FormFloat.h"
#include "Legend.h"
#include "RawDataFrm.h"
#include "SbSummaryForm.h"
#include "SeriesDescribeUI.h"
#include "SbaTabView.h"
#include "WebPageTree.h"

namespace sba {

// The base class handles the event first; a removal then reaches Forget, so the parts do not keep
// a pointer to a component that is being destroyed.
void TMainWindowForm::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    if (operation == TOperation::opRemove) parts_.Forget(component);
}

// UpdateMainCommands disables this whole list while the window is busy, so a command left out here
// would stay enabled. The entries are null until TMainWindowParts has made them.
std::vector<TAction*> TMainWindowCommands::All() const {
    return {NewSession, OpenSession,  CloseSession, SaveSession, SaveSessionAs,  AddGraph,       MergeGraphs,
            RenameGraph, DeleteGraph, OpenGraphButton, CrossResult, SessionInfo, Undo,           Redo,
            Copy,        HtmlReport,  WordReport,   Upload,      SummaryOnly,    EjbOptions,     TemplateImport,
            TemplateExport, SarmBreakdown};
}

TMainWindowParts::TMainWindowParts() {
    Form = Create<TMainWindowForm>(*this);
    Form->Name = "MainForm";
    // The form becomes the owner whatever the parent is: the owner frees the control, the parent
    // shows it.
    const auto make = [this]<class T>(T*& field, const char* name, TWinControl* parent) {
        field = Create<T>(Form);
        field->Name = name;
        if (parent) field->SetParent(parent);
    };
    make(Left_Panel, "Left_Panel", Form);
    make(Left_Up_Panel, "Left_Up_Panel", Left_Panel);
    make(GraphsTreeView, "GraphsTreeView", Left_Up_Panel);
    make(BreakdownUITree, "BreakdownUITree", Left_Panel);
    make(GraphsPages, "GraphsPages", Form);
    make(ViewsPages, "ViewsPages", Form);
    make(ViewPanel, "ViewPanel", Form);
    Left_Panel->SetBounds(0, 0, 200, 600);
    Left_Up_Panel->SetBounds(0, 0, 200, 600);
    GraphsTreeView->ReadOnly = false;
    BreakdownUITree->ReadOnly = true;
    BreakdownUITree->HideSelection = false;
    BreakdownUITree->HelpContext = 576;
    dxBarManager = Create<TdxBarManager>(Form);
    dxBarManager->Name = "dxBarManager";
    MainMenu = Create<TMainMenu>(Form);
    MainMenu->Name = "MainMenu";
    ActionList = Create<TActionList>(Form);
    ActionList->Name = "ActionList";
    const auto action = [this](TAction*& field, const char* name) {
        field = Create<TAction>(Form);
        field->Name = name;
        field->SetActionList(ActionList);
    };
    TMainWindowCommands& c = Commands;
    action(c.NewSession, "ActionNewSession");
    action(c.OpenSession, "ActionOpenSession");
    action(c.CloseSession, "ActionCloseSession");
    action(c.SaveSession, "ActionSaveSession");
    action(c.SaveSessionAs, "ActionSaveSessionAs");
    action(c.AddGraph, "ActionAddGraph");
    action(c.MergeGraphs, "ActionMergeGraphs");
    action(c.RenameGraph, "ActionRenameGraph");
    action(c.DeleteGraph, "ActionDeleteGraph");
    action(c.OpenGraphButton, "ActionOpenGraph");
    action(c.CrossResult, "ActionCrossResult");
    action(c.SessionInfo, "ActionSessionInfo");
    action(c.Undo, "ActionUndo");
    action(c.Redo, "ActionRedo");
    action(c.Copy, "ActionCopy");
    action(c.HtmlReport, "ActionHtmlReport");
    action(c.WordReport, "ActionWordReport");
    action(c.Upload, "ActionUpload");
    action(c.SummaryOnly, "ActionSummaryOnly");
    action(c.EjbOptions, "ActionEjbOptions");
    action(c.TemplateImport, "ActionTemplateImport");
    action(c.TemplateExport, "ActionTemplateExport");
    action(c.SarmBreakdown, "ActionSarmBreakdown");
    WebPageTree = std::make_unique<TWebPageTree>(BreakdownUITree);
}

TMainWindowParts::~TMainWindowParts() {
    // The page tree was made on BreakdownUITree, a control that the form frees, so it has to go
    // before the form.
    WebPageTree.reset();
    TMainWindowForm* form = Form;
    Form = nullptr;
    // The views are not the form's: they lose their parents but stay.
    GraphViews.clear();
    WindowList.clear();
    ToolBarOwner = nullptr;
    ShownToolBar = nullptr;
    // Freeing the form sends removal notices back to Forget, which still finds the members of this
    // object alive because they are destroyed after this body.
    if (form) form->Free();
}

// The caption is the page's key: a second call with the same text returns the sheet made first.
TTabSheet* TMainWindowParts::AddViewsPage(const std::string& caption) {
    for (int i = 0; i < ViewsPages->PageCount(); ++i)
        if (ViewsPages->Pages(i)->Caption() == caption) return ViewsPages->Pages(i);
    auto* sheet = Create<TTabSheet>(Form);
    sheet->Caption = caption;
    sheet->SetPageControl(ViewsPages);
    return sheet;
}

TTreeNode* TMainWindowParts::GraphsRoot() {
    if (GraphsTreeView->TopCount() == 0) GraphsTreeView->Add("Session");
    return GraphsTreeView->TopItem(0);
}

void TMainWindowParts::Forget(TComponent* component) {
    if (!component) return;
    const auto drop = [component](std::vector<TSba_TabView*>& list) {
        // Compares addresses and reads nothing inside the component, which may be partly destroyed
        // by now.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [component](TSba_TabView* v) { return static_cast<TComponent*>(v) == component; }),
                   list.end());
    };
    drop(WindowList);
    drop(GraphViews);
    const auto clear = [component]<class T>(T*& field) {
        if (field && static_cast<TComponent*>(field) == component) field = nullptr;
    };
    clear(ToolBarOwner);
    clear(ShownToolBar);
    clear(LegendView);
    clear(RawDataView);
    clear(GridView);
    clear(DetailsView);
    clear(NotesView);
    clear(SeriesDescription);
    clear(SummaryViewer);
    clear(FloatWindow);
    clear(MergedMenu);
}

}  // namespace sba
