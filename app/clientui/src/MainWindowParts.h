#pragma once
// The parts of an interactive host's main window that the main-window services read and write:
// the graph tabs and tree, the bottom views, the panels, bars and menu, the flags, the summary
// marker and the test-management connection. Plain state: the host (or a test) fills it and
// installs it with SetMainWindow; the services take it as their first argument. The form owns the
// controls and the graph tab sheets; the views are not owned, and a view or tool bar that goes is
// forgotten by every list and field here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActnList.h"
#include "BarManager.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "TreeView.h"

namespace sba {

class TFrmFloat;
class TLegendForm;
class TMainWindowParts;
class TRawDataForm;
class TSba_ChartForm;
class TSba_ChartViewFactory;
class TSba_ResultMgr;
class TSba_SessionMgr;
class TSba_TabView;
class TSbSummaryForm;
class TSeriesDescribeForm;
class TWebPageTree;

// The connection to the test-management product that a session can be uploaded to.
class ITestManagementConnection {
public:
    virtual ~ITestManagementConnection() = default;
    virtual bool Connected() = 0;
    // Uploads the files that Mask selects below RootDir for the test and run ids; raises on failure.
    virtual void Upload(int32_t firstId, int32_t secondId, const std::string& mask, int32_t flags,
                        const std::string& rootDir, int32_t options) = 0;
    // The last failure: its code and text.
    virtual void LastError(int32_t& code, std::string& text) = 0;
};

// What the host form hears of each request that reaches it through the process-wide reference
// (its repaint and status work); every default does nothing.
class TMainWindowListener {
public:
    virtual ~TMainWindowListener() = default;
    virtual void Notified(int32_t code) { (void)code; }
    virtual void ViewActivated(TSba_TabView* view) { (void)view; }
    virtual void ViewsRefreshed() {}
    virtual void SessionModifiedSet(bool value) { (void)value; }
    virtual void CommandsUpdated() {}
    virtual void LegendPointSelected(int32_t seriesInfo, int32_t series, int32_t value) {
        (void)seriesInfo, (void)series, (void)value;
    }
    virtual void LegendMeasurementSelected(const std::string& name, bool focus) { (void)name, (void)focus; }
    virtual void LegendSorted(int32_t kind, int32_t direction, bool checkedFirst) {
        (void)kind, (void)direction, (void)checkedFirst;
    }
    virtual void BreakdownPaneUpdated(bool refill) { (void)refill; }
    virtual void GraphTabAdded(TSba_TabView* view, bool show, int32_t position, bool select) {
        (void)view, (void)show, (void)position, (void)select;
    }
    virtual void BreakdownGraphShown(int32_t pathId) { (void)pathId; }
    virtual void SeriesDescriptionShown() {}
    virtual void RawDataTabShown() {}
};

// The main window's form: owner of the controls and the graph tab sheets.
class TMainWindowForm : public TForm {
public:
    TMainWindowForm(TMainWindowParts& parts, TComponent* owner = nullptr) : TForm(owner), parts_(parts) {}
    std::string ClassName() const override { return "TMainForm"; }
    // The parts forget Component when it goes.
    void Watch(TComponent* component) {
        if (component) component->FreeNotification(this);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TMainWindowParts& parts_;
};

// The main window's commands. Which menu item or button shows each is the host's.
struct TMainWindowCommands {
    // Session commands.
    TAction* NewSession = nullptr;
    TAction* OpenSession = nullptr;
    TAction* CloseSession = nullptr;
    TAction* SaveSession = nullptr;
    TAction* SaveSessionAs = nullptr;
    // Graph commands.
    TAction* AddGraph = nullptr;
    TAction* MergeGraphs = nullptr;
    TAction* RenameGraph = nullptr;
    TAction* DeleteGraph = nullptr;
    // The tool button that is off on the "<New Graph>" node.
    TAction* OpenGraphButton = nullptr;
    // Commands that need a loaded result.
    TAction* CrossResult = nullptr;
    TAction* SessionInfo = nullptr;
    // Edit commands.
    TAction* Undo = nullptr;
    TAction* Redo = nullptr;
    TAction* Copy = nullptr;
    // Report commands.
    TAction* HtmlReport = nullptr;
    TAction* WordReport = nullptr;
    TAction* Upload = nullptr;
    TAction* SummaryOnly = nullptr;
    TAction* EjbOptions = nullptr;
    TAction* TemplateImport = nullptr;
    TAction* TemplateExport = nullptr;
    TAction* SarmBreakdown = nullptr;
    // Every command, in the order above.
    std::vector<TAction*> All() const;
};

class TMainWindowParts {
public:
    TMainWindowParts();
    virtual ~TMainWindowParts();
    TMainWindowParts(const TMainWindowParts&) = delete;
    TMainWindowParts& operator=(const TMainWindowParts&) = delete;

    TMainWindowForm* Form = nullptr;  // owned
    // One tab sheet per shown graph; a sheet's tag holds its graph window (or the summary marker).
    TPageControl* GraphsPages = nullptr;
    // A root node whose children are one node per graph; a node's data is its tab sheet.
    TTreeView* GraphsTreeView = nullptr;
    // The bottom views: "Legend", "Graph Data", "Graph Details", "User Notes", "Raw Data".
    TPageControl* ViewsPages = nullptr;
    TPanel* ViewPanel = nullptr;
    TPanel* Left_Panel = nullptr;
    TPanel* Left_Up_Panel = nullptr;
    TTreeView* BreakdownUITree = nullptr;
    TdxBarManager* dxBarManager = nullptr;
    // Made on first use, on a panel of the float window.
    TdxBarDockControl* dxBarDockControl = nullptr;
    TMainMenu* MainMenu = nullptr;
    // The view menu last merged into MainMenu (nil: none).
    TMainMenu* MergedMenu = nullptr;
    TActionList* ActionList = nullptr;
    TMainWindowCommands Commands;

    // Every view that follows the current graph: the bottom views and, while shown, the series
    // description window.
    std::vector<TSba_TabView*> WindowList;
    // The graph windows in tab order; the summary viewer first when present.
    std::vector<TSba_TabView*> GraphViews;

    // The fixed bottom views (not owned); the raw-data view has its own tab sheet.
    TLegendForm* LegendView = nullptr;
    TRawDataForm* RawDataView = nullptr;
    TTabSheet* RawDataSheet = nullptr;
    TSba_TabView* GridView = nullptr;
    TSba_TabView* DetailsView = nullptr;
    TSba_TabView* NotesView = nullptr;
    // The notes view's editor state.
    bool NotesReadOnly = false;
    bool NotesModified = false;
    TSeriesDescribeForm* SeriesDescription = nullptr;

    TSbSummaryForm* SummaryViewer = nullptr;
    // The tag value of the summary tab; -1 when there is none.
    intptr_t SummaryMarker = -1;

    TSba_TabView* ToolBarOwner = nullptr;
    TToolBar* ShownToolBar = nullptr;
    TFrmFloat* FloatWindow = nullptr;
    TPanel* FloatPanel = nullptr;

    TSba_ChartViewFactory* ChartViewFactory = nullptr;  // not owned
    TSba_ResultMgr* ResultMgr = nullptr;                // not owned
    TSba_SessionMgr* SessionMgr = nullptr;              // not owned
    ITestManagementConnection* TestManagement = nullptr;  // not owned
    int32_t TestManagementIds[2] = {-1, -1};
    std::unique_ptr<TWebPageTree> WebPageTree;

    bool Busy = false;
    bool GraphsChanged = false;
    bool SessionModified = false;
    bool GraphStateChanged = false;
    bool SummaryPending = false;
    bool SummaryRebuilt = false;
    // The host's import mode (2: results load in full) and its pending-name text.
    int32_t ImportMode = 0;
    std::string PendingName;
    // The help hook: installed, and the mode it was made with.
    bool HelpHooked = false;
    int32_t HelpHookMode = 0;
    // Whether the database-breakdown command is shown.
    bool SarmBreakdownShown = false;
    // The summary page path (notification 14 writes the summary definition beside it).
    std::string SummaryPagePath;

    // The session operations that the notifications reach (close and reload: code 1); installed
    // with the session services, nothing before.
    std::function<void(TMainWindowParts& parts, bool save)> ReloadSession;
    // In place of the EJB source path dialog when set (its answer is the dialog's).
    std::function<bool(TComponent* owner)> EjbPathDialog;
    // The progress reporter's last position (notification 14 reads it).
    int32_t LastProgressPosition = 0;

    TMainWindowListener* Listener = nullptr;  // not owned

    // A bottom tab sheet of ViewsPages captioned Caption, made when missing.
    TTabSheet* AddViewsPage(const std::string& caption);
    // The root node of GraphsTreeView, made when missing.
    TTreeNode* GraphsRoot();
    // Forgets Component in every list and field.
    void Forget(TComponent* component);
};

}  // namespace sba
