// The window's components and their form-file settings, its create and close steps, the commands,
// the busy bracket and the no-data display.
#include "SbaChartForm.h"

#include <algorithm>

#include "ChartFormUIRules.h"
#include "FrameMsrNameProps.h"
#include "MainWindowServices.h"
#include "SbaBreakdownData.h"
#include "SbaActionData.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaSettings.h"
#include "Screen.h"

namespace sba {

namespace {

// Action, visibility or enabled state at each place of the saved commands.
enum TSavedCommand : size_t {
    // These serve as plain indexes into SavedCommands, which must have room for the last of them.
    // A new entry needs a line in both BeginBusy and EndBusy, and one in SetCommandEnabled if the
    // command can change while the window is busy.
    scRawData,
    scOverlay,
    scUndoZoom,
    scClearFilter,
    scStandardize,
    scFindCorr,
    scAppSightVisible
};

}  // namespace

// FormCreate copies this switch into ActionFindCorr->Visible, so changing it later does not by
// itself reach a window that has already been created.
std::atomic<bool> AutoCorrelationEnabled{true};

// The components come first because the rest depends on them: Menu and PopupMenu take pointers
// that CreateMenus fills, FormCreate works on MainChart and XSelectLineColor, and ConnectCommands
// runs last, when the actions, menu items and buttons all exist.
TSba_ChartForm::TSba_ChartForm(TComponent* owner) : TSba_TabChartView(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    BorderIcons = 0;
    ClientWidth = 708;
    ClientHeight = 517;
    Color = clBtnFace;
    Font.Name = "MS Sans Serif";
    Font.Height = -11;
    CreateComponents();
    Menu = GraphMainMenu;
    PopupMenu = ChartPopupMenu;
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    ConnectCommands();
}

TSba_ChartForm::~TSba_ChartForm() = default;

// ActionList1 must exist before the first call, as each action joins it here. OnExecute stays
// empty and is left to the caller.
TAction* TSba_ChartForm::NewAction(const char* name, const char* caption, const char* hint, TShortCut shortCut,
                                   int helpContext) {
    auto* action = Create<TAction>(this);
    action->Name = name;
    action->Caption = caption;
    action->Hint = hint;
    action->ShortCut = shortCut;
    action->HelpContext = helpContext;
    action->SetActionList(ActionList1);
    return action;
}

// The action is linked before the caption is set, because linking copies the action's caption.
// UndoZoom1 relies on this: its action says "Clear &Zoom", but the item shows "Clear &Display
// Options ". A null caption keeps the action's text, and a null parent leaves the item outside
// both menus.
TMenuItem* TSba_ChartForm::NewItem(const char* name, TMenuItem* parent, TAction* action, const char* caption) {
    auto* item = Create<TMenuItem>(this);
    item->Name = name;
    if (action) item->SetAction(action);
    if (caption) item->Caption = caption;
    if (parent) parent->Add(item);
    return item;
}

// Must run before CreateToolBar and CreateMenus, which link these pointers. A wrong order would
// not fail visibly: NewItem and the tool-bar helper skip a null action and would leave entries
// that do nothing. Menu items and buttons share one action, so its Enabled, Visible and Checked
// states reach all of them at once.
void TSba_ChartForm::CreateActions() {
    ActionList1 = Create<TActionList>(this);
    ActionList1->Name = "ActionList1";
    ActionList1->Images = TBarImageList;
    const TShortCut ctrl = scCtrl;
    ActionFilterGroupBy = NewAction("ActionFilterGroupBy", "Set &Filter/Group By...", "Set Filter/Group By...",
                                    ctrl | 'T', 524);
    ActionGranularity = NewAction("ActionGranularity", "Set &Granularity...", "Set Granularity", ctrl | 'G', 523);
    actionOverlay = NewAction("actionOverlay", "&Merge Graphs...", "Merge Graphs", ctrl | 'M', 532);
    ActionUndoZoom = NewAction("ActionUndoZoom", "Clear &Zoom", "Zoom out", scNone, 0);
    ActionUndoZoom->Enabled = false;
    ActionClearFilter = NewAction("ActionClearFilter", "&Clear Filter/Group By", "Clear Filter and Group By",
                                  ctrl | 'E', 0);
    ActionClearFilter->Enabled = false;
    ActionRawData = NewAction("ActionRawData", "View &Raw Data", "View Raw Data", scNone, 0);
    ActionRawData->Enabled = false;
    ActionGraphOptions = NewAction("ActionGraphOptions", "&Options", "Set Graph Display Options", ctrl | 'I', 521);
    ActionConfigureMeasurements =
        NewAction("ActionConfigureMeasurements", "Configure Measurements...", "", scNone, 0);
    ActionConfigureMeasurements->OnExecute = [this](TObject* s) { ActionConfigureMeasurementsExecute(s); };
    ActionLegendColumns = NewAction("ActionLegendColumns", "Legend Columns...", "", scNone, 0);
    ActionLegendColumns->OnExecute = [this](TObject* s) { ActionLegendColumnsExecute(s); };
    ActionFindCorr = NewAction("ActionFindCorr", "Auto &Correlate...", "Auto Correlate", ctrl | 'R', 1129);
    ActionStandardize = NewAction("ActionStandardize", "View Measurement Trends", "Standardize Values", scNone, 1122);
    ActionShowMsrDescription =
        NewAction("ActionShowMsrDescription", "Show Measurement &Description...", "", scNone, 1184);
    ActionShowCursor = NewAction("ActionShowCursor", "View Cursor", "Display cursor", ctrl | 'U', 1175);
    ActionWANOverlay = NewAction("ActionWANOverlay", "Overlay with WAN Emulation", "", scNone, 1180);
    ActionAppSight = NewAction("ActionAppSight", "Launch Identify A&ppSight...", "", ctrl | 'P', 0);
    ActionAppSight->Visible = false;
}

// The View menu and the popup offer largely the same actions, in the order of the NewItem calls.
// The popup alone has Undo and Redo; the View menu alone has Configure Measurements and Legend
// Columns. A command meant for both places has to be added twice.
void TSba_ChartForm::CreateMenus() {
    GraphMainMenu = Create<TMainMenu>(this);
    GraphMainMenu->Name = "GraphMainMenu";
    ChartPopupMenu = Create<TPopupMenu>(this);
    ChartPopupMenu->Name = "ChartPopupMenu";

    TMenuItem& root = GraphMainMenu->Items;
    Graph1 = NewItem("Graph1", &root, nullptr, "&View");
    // GroupIndex decides where the item lands when this menu is merged into another form's main
    // menu: items there with the same index are replaced, and the others are ordered by index.
    Graph1->GroupIndex = 3;
    TMenuItem* v = Graph1;
    NewItem("FilterGroupBy1", v, ActionFilterGroupBy);
    NewItem("Granularity1", v, ActionGranularity);
    NewItem("Standardize1", v, ActionStandardize);
    NewItem("ShowCursor1", v, ActionShowCursor);
    NewItem("RawData1", v, ActionRawData);
    NewItem("AppSight1", v, ActionAppSight);
    // Two separators side by side with nothing between them, kept in members so that this place
    // can be found again. The popup and the tool bar carry a pair of the same kind.
    MenuItemBeginBD2 = NewItem("MenuItemBeginBD2", v, nullptr, "-");
    MenuItemEndBD2 = NewItem("MenuItemEndBD2", v, nullptr, "-");
    NewItem("MergeGraphs1", v, actionOverlay);
    NewItem("WANOverlay1", v, ActionWANOverlay);
    NewItem("N1", v, nullptr, "-");
    NewItem("FindCorr1", v, ActionFindCorr);
    NewItem("N2", v, nullptr, "-");
    NewItem("ConfigureMeasurements1", v, ActionConfigureMeasurements);
    NewItem("ShowMsrDescription1", v, ActionShowMsrDescription);
    NewItem("LegendColumns1", v, ActionLegendColumns);
    NewItem("N3", v, nullptr, "-");
    NewItem("ClearFilter1", v, ActionClearFilter);
    NewItem("UndoZoom1", v, ActionUndoZoom, "Clear &Display Options ");
    NewItem("N4", v, nullptr, "-");
    mnuMainNotes = NewItem("mnuMainNotes", v, nullptr, "Comments");
    NewItem("mnuAddNote2", mnuMainNotes, nullptr, "Add...")->ShortCut = scCtrl | 'D';
    mnuNotesEdit = NewItem("mnuNotesEdit", mnuMainNotes, nullptr, "Edit... ");
    mnuNotesEdit->ShortCut = scCtrl | 'T';
    NewItem("N5", v, nullptr, "-");
    NewItem("GraphOptions1", v, ActionGraphOptions, "Display &Options...");

    TMenuItem& p = ChartPopupMenu->Items;
    NewItem("PopFilterGroupBy", &p, ActionFilterGroupBy);
    NewItem("PopGranularity", &p, ActionGranularity);
    NewItem("PopStandardize", &p, ActionStandardize);
    NewItem("PopShowCursor", &p, ActionShowCursor);
    NewItem("PopRawData", &p, ActionRawData);
    NewItem("PopAppSight", &p, ActionAppSight);
    MenuItemBeginBD1 = NewItem("MenuItemBeginBD1", &p, nullptr, "-");
    MenuItemEndBD1 = NewItem("MenuItemEndBD1", &p, nullptr, "-");
    NewItem("PopMergeGraphs", &p, actionOverlay);
    NewItem("PopWANOverlay", &p, ActionWANOverlay);
    NewItem("PopFindCorr", &p, ActionFindCorr);
    NewItem("PopN1", &p, nullptr, "-");
    NewItem("PopClearFilter", &p, ActionClearFilter);
    // Undo and Redo have no action behind them, so their Enabled state and help context are set on
    // the items themselves.
    mnuUnDoAction = NewItem("mnuUnDoAction", &p, nullptr, "Undo");
    mnuUnDoAction->Enabled = false;
    mnuUnDoAction->HelpContext = 1024;
    mnuReDoAction = NewItem("mnuReDoAction", &p, nullptr, "Redo");
    mnuReDoAction->Enabled = false;
    mnuReDoAction->HelpContext = 1025;
    NewItem("PopUndoZoom", &p, ActionUndoZoom, "Clear &Display Options ");
    NewItem("PopN2", &p, nullptr, "-");
    pmMainNotes = NewItem("pmMainNotes", &p, nullptr, "Comments");
    NewItem("AddNote1", pmMainNotes, nullptr, "Add...")->ShortCut = scCtrl | 'D';
    pmnuNotesEdit = NewItem("pmnuNotesEdit", pmMainNotes, nullptr, "Edit... ");
    pmnuNotesEdit->ShortCut = scCtrl | 'T';
    NewItem("PopShowMsrDescription", &p, ActionShowMsrDescription);
    NewItem("PopN3", &p, nullptr, "-");
    NewItem("PopGraphOptions", &p, ActionGraphOptions, "Display &Options...");

    // These eight items get no parent, so neither menu shows them. They are owned by the form, and
    // UpdateCommands and DisableCommands switch them as a group.
    FilterBy2 = NewItem("FilterBy2", nullptr);
    mnuOverlay = NewItem("mnuOverlay", nullptr);
    mnuUndoZoom = NewItem("mnuUndoZoom", nullptr);
    N3dimensional1 = NewItem("N3dimensional1", nullptr);
    Settings1 = NewItem("Settings1", nullptr);
    mnuZoomOut = NewItem("mnuZoomOut", nullptr);
    mnuMergeGraphs = NewItem("mnuMergeGraphs", nullptr);
    Options1 = NewItem("Options1", nullptr);
}

void TSba_ChartForm::CreateToolBar() {
    GraphToolBar = Create<TToolBar>(this);
    GraphToolBar->Name = "GraphToolBar";
    GraphToolBar->Visible = false;
    GraphToolBar->Flat = true;
    GraphToolBar->ButtonWidth = 25;
    GraphToolBar->ButtonHeight = 25;
    GraphToolBar->Images = TBarImageList;
    GraphToolBar->ShowHint = true;
    GraphToolBar->SetParent(this);
    // Left is given before SetParent because the tool bar places a new button by its position. At
    // 1 << 20, or 1048576 pixels, it lies to the right of the existing ones, so the order of the
    // calls below is the order on the bar.
    const auto button = [this](const char* name, TAction* action, TToolButtonStyle style = tbsButton) {
        auto* b = Create<TToolButton>(this);
        b->Name = name;
        b->Style = style;
        b->Left = 1 << 20;  // after the buttons placed so far
        b->SetParent(GraphToolBar);
        if (action) b->SetAction(action);
        return b;
    };
    SettingsToolBtn = button("SettingsToolBtn", ActionFilterGroupBy);
    ClearToolBtn = button("ClearToolBtn", ActionClearFilter);
    ToolButton6 = button("ToolButton6", ActionGranularity);
    ToolButtonBeginBD = button("ToolButtonBeginBD", nullptr, tbsDivider);
    ToolButtonEndBD = button("ToolButtonEndBD", nullptr, tbsDivider);
    btnMerge = button("btnMerge", actionOverlay);
    ToolButton3 = button("ToolButton3", ActionFindCorr);
    ToolButton1 = button("ToolButton1", nullptr, tbsSeparator);
    ToolButton4 = button("ToolButton4", ActionRawData);
    ToolButton2 = button("ToolButton2", nullptr, tbsSeparator);
    // This button and btnArrow have no action to supply a hint or an enabled state. Their hints
    // are set here, and BeginBusy and EndBusy have to switch them one by one.
    btnCrNote = button("btnCrNote", nullptr);
    btnCrNote->Hint = "Add comment";
    btnArrow = button("btnArrow", nullptr);
    btnArrow->Hint = "Draw arrow";
    ToolButton5 = button("ToolButton5", ActionGraphOptions);
}

// The order of creation matters, because later parts store pointers to earlier ones: the image
// list goes into the action list and the tool bar, the actions into buttons and menus,
// FrmBDMsrProps into the popup edit, and MainChart into the scroll bar, the overlays and the chart
// editor.
void TSba_ChartForm::CreateComponents() {
    TBarImageList = Create<TImageList>(this);
    TBarImageList->Name = "TBarImageList";
    GraphDisabledImageList = Create<TImageList>(this);
    GraphDisabledImageList->Name = "GraphDisabledImageList";
    CreateActions();

    dxBarManager = Create<TdxBarManager>(this);
    dxBarManager->Name = "dxBarManager";
    dxBarManager->AllowCustomizing = false;
    dxBarManager->Font.Name = "Tahoma";
    dxBarDockControl = Create<TdxBarDockControl>(this);
    dxBarDockControl->Name = "dxBarDockControl";
    dxBarDockControl->BarManager = dxBarManager;
    dxBarDockControl->Visible = false;
    dxBarDockControl->SetParent(this);
    dxBarManager->AddBar("FloatingBreakdown", "Breakdown").DockControl = dxBarDockControl;

    CreateToolBar();

    HorizontalScrollBar = Create<TChartScrollBar>(this);
    HorizontalScrollBar->Name = "HorizontalScrollBar";
    HorizontalScrollBar->Align = alBottom;
    HorizontalScrollBar->Visible = false;
    HorizontalScrollBar->LargeChange = 3000;
    HorizontalScrollBar->SmallChange = 300;
    HorizontalScrollBar->SetParent(this);

    FrmBDMsrProps = Create<TFrmMsrNameProps>(this);
    FrmBDMsrProps->Name = "FrmBDMsrProps";
    FrmBDMsrProps->Visible = false;
    FrmBDMsrProps->SetParent(this);

    // PanelMain fills what the bottom scroll bar leaves free, and inside it MainChart fills what
    // the top PanelBDMsr leaves free. Showing either of those two therefore shrinks the chart
    // without any further sizing code.
    PanelMain = Create<TPanel>(this);
    PanelMain->Name = "PanelMain";
    PanelMain->BevelOuter = bvNone;
    PanelMain->Align = alClient;
    PanelMain->SetParent(this);

    PanelBDMsr = Create<TPanel>(this);
    PanelBDMsr->Name = "PanelBDMsr";
    PanelBDMsr->Height = 25;
    PanelBDMsr->Align = alTop;
    PanelBDMsr->Visible = false;
    PanelBDMsr->SetParent(PanelMain);
    LabelBDMsr = Create<TLabel>(this);
    LabelBDMsr->Name = "LabelBDMsr";
    LabelBDMsr->Caption = "Breaking Measurement:";
    LabelBDMsr->SetParent(PanelBDMsr);
    dxPopupEditBDMsr = Create<TPopupEdit>(this);
    dxPopupEditBDMsr->Name = "dxPopupEditBDMsr";
    // The text cannot be typed; it is meant to come from FrmBDMsrProps, which stays hidden on the
    // form until the edit drops it down.
    dxPopupEditBDMsr->ReadOnly = true;
    dxPopupEditBDMsr->PopupControl = FrmBDMsrProps;
    dxPopupEditBDMsr->SetParent(PanelBDMsr);

    MainChart = Create<TChart>(this);
    MainChart->Name = "MainChart";
    MainChart->Align = alClient;
    MainChart->SetParent(PanelMain);
    MainChart->AllowPanning = TPanningMode::pmNone;
    MainChart->BackWall.Color = clWhite;
    MainChart->BackWall.Transparent = true;
    TChartLegend& legend = MainChart->Legend;
    legend.Alignment = TLegendAlignment::laBottom;
    legend.ColorWidth = 40;
    legend.MaxNumRows = 5;
    legend.SymbolWidth = 40;
    legend.Visible = false;
    MainChart->MarginTop = 0;
    MainChart->Title.Font.Color = clBlack;
    MainChart->Title.Font.Height = -13;
    MainChart->Title.Font.Style = fsBold;
    for (TChartAxis* axis : {&MainChart->LeftAxis, &MainChart->TopAxis, &MainChart->RightAxis, &MainChart->BottomAxis})
        axis->Title.Font.Height = -13;
    MainChart->Chart3DPercent = 30;
    MainChart->LeftAxis.LabelsMultiLine = true;
    MainChart->LeftAxis.LabelsSize = 30;
    MainChart->OnAfterDraw = [this](TObject* s) { MainChartAfterDraw(s); };
    MainChart->OnBeforeDrawChart = [this](TObject* s) { MainChartBeforeDrawChart(s); };
    MainChart->OnClickBackground = [this](TChart* c, TMouseButton b, TShiftState sh, int x, int y) {
        MainChartClickBackground(c, b, sh, x, y);
    };
    MainChart->OnGetLegendRect = [this](TChart* s, TRect& r) { MainChartGetLegendRect(s, r); };
    // Linked here and not with the other scroll bar settings, because the scroll bar is created
    // before the chart.
    HorizontalScrollBar->Chart = MainChart;

    // As a child of the chart, the label lies over the plot and is positioned in chart
    // coordinates.
    HintLabel = Create<TLabel>(this);
    HintLabel->Name = "HintLabel";
    HintLabel->Color = clInfoBk;
    HintLabel->Transparent = false;
    HintLabel->Visible = false;
    HintLabel->SetParent(MainChart);

    // The panel lies over the top edge of the chart and does not push it down. Its width of 708
    // matches the ClientWidth set in the constructor, and the controls fit inside: the combo box
    // ends at 136 + 480 = 616, the button starts at 627 and ends at 702.
    SmartCorrPanel = Create<TPanel>(this);
    SmartCorrPanel->Name = "SmartCorrPanel";
    SmartCorrPanel->Visible = false;
    SmartCorrPanel->SetParent(MainChart);
    SmartCorrPanel->SetBounds(0, 0, 708, 33);
    MeasurementLabel = Create<TLabel>(this);
    MeasurementLabel->Name = "MeasurementLabel";
    MeasurementLabel->Caption = "Measurement to Correlate:";
    MeasurementLabel->SetParent(SmartCorrPanel);
    MeasurementLabel->SetBounds(8, 10, 124, 13);
    MeasurementCombo = Create<TComboBox>(this);
    MeasurementCombo->Name = "MeasurementCombo";
    MeasurementCombo->Style = csDropDownList;
    // The list sorts itself, so an item's index says nothing about the order in which the
    // measurements were added; look an entry up by its text.
    MeasurementCombo->Items.SetSorted(true);
    MeasurementCombo->SetParent(SmartCorrPanel);
    MeasurementCombo->SetBounds(136, 6, 480, 21);
    SettingsBtn = Create<TButton>(this);
    SettingsBtn->Name = "SettingsBtn";
    SettingsBtn->Caption = "Settings...";
    SettingsBtn->SetParent(SmartCorrPanel);
    SettingsBtn->SetBounds(627, 4, 75, 25);

    XSelectLineColor = MainChart->AddTool<TColorLineTool>();
    XSelectLineColor->Name = "XSelectLineColor";
    XSelectLineColor->Pen.Color = 33023;
    XSelectLineColor->Pen.Width = 3;
    XSelectLineColor->OnEndDragLine = [this](TColorLineTool& t) { XSelectLineColorEndDragLine(t); };

    CreateMenus();

    HintTimer = Create<TTimer>(this);
    HintTimer->Name = "HintTimer";
    // Both timers start switched off and fire only after something enables them. The intervals are
    // milliseconds, so the hint waits one second and the other timer one and a half.
    HintTimer->Enabled = false;
    HintTimer->Interval = 1000;
    DelayTimer = Create<TTimer>(this);
    DelayTimer->Name = "DelayTimer";
    DelayTimer->Enabled = false;
    DelayTimer->Interval = 1500;

    ChartOptionEditor = Create<TChartEditor>(this);
    ChartOptionEditor->Name = "ChartOptionEditor";
    ChartOptionEditor->Chart = MainChart;
    ChartOptionEditor->HiddenTabs = cetSeriesData | cetTools;
    ChartOptionEditor->Title = "Chart Options";

    // Aligned once more now that every child control is in place.
    Realign();
}

// Second stage of the setup, run from OnCreate on finished components. It replaces some of the
// settings made in CreateComponents, such as the legend's symbol width (40 becomes 15) and the
// transparent back wall.
void TSba_ChartForm::FormCreate(TObject*) {
    // A second line tool outside the chart, with the pen, brush and drag handler of
    // XSelectLineColor as they are at creation.
    SavedSelectionLine = std::make_unique<TColorLineTool>();
    SavedSelectionLine->Pen = XSelectLineColor->Pen;
    SavedSelectionLine->Brush = XSelectLineColor->Brush;
    SavedSelectionLine->OnEndDragLine = [this](TColorLineTool& t) { XSelectLineColorEndDragLine(t); };
    HintSeries = -1;
    MouseButtonDown = LegendRight = LegendNarrow = TimeBasedXAxis = false;
    HistoryPosition = 0;
    DataGeneration = 0;
    ColorTable = std::make_unique<TColorTable>();
    // This chart has no owner component and is not placed on the form; it serves as a store for
    // axis settings.
    DefaultAxes = MakeComponent<TChart>(nullptr);
    MainChart->LeftAxis.Grid.Style = psSolid;
    MainChart->BottomAxis.Grid.Style = psSolid;
    // The copies are taken after the solid grid style is set and before ApplyChartColors, so they
    // hold the former but not the colours. Moving either step changes what DefaultAxes contains.
    DefaultAxes->BottomAxis.Assign(MainChart->BottomAxis);
    DefaultAxes->LeftAxis.Assign(MainChart->LeftAxis);
    TMemIniFile* settings = GetGeneralSettingsIni();
    MainChart->BottomAxis.LabelsFont.Charset = DEFAULT_CHARSET;
    MainChart->Zoom.Pen.Color = clRed;
    ActionFindCorr->Visible = AutoCorrelationEnabled;
    MainChart->Legend.SymbolWidth = 15;
    ApplyChartColors(*MainChart);
    // This has to follow ApplyChartColors, which sets the back colour to clWindow and would
    // overwrite the user's choice. Without a settings file, or without the DefBackColor entry, the
    // result is clWindow again.
    const int32_t defBack = settings ? settings->ReadInteger("Display", "DefBackColor", static_cast<int32_t>(clWindow))
                                     : static_cast<int32_t>(clWindow);
    MainChart->SetBackColor(static_cast<TColor>(defBack));
    MainChart->BackWall.Transparent = false;
    PieMarksVisible = true;
}

// A hint tick must not arrive once the window has closed. The close action is left as the caller
// passed it.
void TSba_ChartForm::FormClose(TObject*, TCloseAction&) { HintTimer->Enabled = false; }

// Uses system colour constants, so the chart follows the Windows colour scheme. The back colour is
// reset too, and a caller that wants another one must set it afterwards, as FormCreate does. The
// top axis is not touched.
void TSba_ChartForm::ApplyChartColors(TChart& chart) {
    chart.Title.Font.Color = clBtnText;
    chart.Color = clBtnFace;
    chart.SetBackColor(clWindow);
    chart.BackWall.Pen.Color = clWindowText;
    for (TChartAxis* axis : {&chart.LeftAxis, &chart.RightAxis, &chart.BottomAxis}) {
        axis->Title.Font.Color = clBtnText;
        axis->AxisPen.Color = clBtnText;
        axis->Ticks.Color = clBtnText;
        axis->MinorTicks.Color = clBtnText;
        axis->LabelsFont.Color = clBtnText;
        axis->Grid.Color = clGradientInactiveCaption;
    }
}

// ---- Commands

void TSba_ChartForm::UpdateCommands() {
    // Not the exact reverse of DisableCommands: the raw data, granularity, clear filter,
    // correlation and AppSight actions stay as they are and have to be enabled separately. The
    // trends command also loses its check mark.
    for (TMenuItem* item : {FilterBy2, mnuOverlay, mnuUndoZoom, N3dimensional1, Settings1, mnuZoomOut, mnuMergeGraphs,
                            Options1})
        item->Enabled = true;
    ActionConfigureMeasurements->Enabled = true;
    ActionLegendColumns->Enabled = true;
    ActionStandardize->Checked = false;
    ActionStandardize->Enabled = true;
}

void TSba_ChartForm::DisableCommands() {
    // ActionFilterGroupBy is not in either list, so after ShowNoData, which calls this, the filter
    // can still be reached from the menus.
    for (TMenuItem* item : {FilterBy2, mnuOverlay, mnuUndoZoom, N3dimensional1, Settings1, mnuZoomOut, mnuMergeGraphs,
                            Options1})
        item->Enabled = false;
    for (TAction* action : {ActionRawData, ActionGranularity, ActionConfigureMeasurements, ActionLegendColumns,
                            ActionClearFilter, ActionStandardize, ActionFindCorr, ActionAppSight})
        action->Enabled = false;
}

void TSba_ChartForm::Redraw() {
    if (MainChart) MainChart->Repaint();
}

// Comments are annotation tools, and one is enough. Arrows share a draw-line tool that can sit in
// the chart while empty, so it counts only when it holds at least one line.
bool TSba_ChartForm::HasNotes() {
    for (int i = 0; i < MainChart->ToolCount(); ++i) {
        const TChartTool* tool = MainChart->Tool(i);
        if (tool->Kind() == TToolKind::Annotation) return true;
        if (const auto* arrows = dynamic_cast<const TDrawLineTool*>(tool); arrows && !arrows->Lines.empty()) return true;
    }
    return false;
}

// The chart is drawn again into a bitmap of its present size, so windows lying over it do not
// appear in the copy. The white fill comes first and shows wherever the chart paints nothing.
void TSba_ChartForm::CopyToClipboard() {
    TBitmap bitmap(MainChart->Width, MainChart->Height);
    bitmap.Fill(clWhite);
    MainChart->Draw(bitmap, MainChart->Width, MainChart->Height);
    Clipboard().Assign(bitmap);
}

// Accepts whatever kind is passed and changes nothing.
bool TSba_ChartForm::SelectBreakdownKind(int32_t) { return true; }

// This handler and the next pass their dialog on to the main window by service code. Without an
// installed main window the call does nothing.
void TSba_ChartForm::ActionConfigureMeasurementsExecute(TObject*) {
    if (!HideMessages) NotifyMainForm(6);
}

void TSba_ChartForm::ActionLegendColumnsExecute(TObject*) {
    if (!HideMessages) NotifyMainForm(7);
}

// ---- Busy bracket

void TSba_ChartForm::BeginBusy() {
    // The bracket does not count its depth: a nested call is ignored, and the first EndBusy ends
    // it. Without this test a second call would save the states already switched off, and EndBusy
    // would then leave the commands disabled.
    if (busy_) return;
    busy_ = true;
    // SavedWindows is handed to EnableAppWindows in EndBusy, so HideMessages should have the same
    // value at both ends of the bracket.
    if (!HideMessages) DisableAppWindows(SavedWindows);
    // Saved before the loop below switches the actions off, since EndBusy brings back exactly
    // these values. For ActionAppSight it is the visibility that is kept.
    SavedCommands[scRawData] = ActionRawData->Enabled;
    SavedCommands[scOverlay] = actionOverlay->Enabled;
    SavedCommands[scUndoZoom] = ActionUndoZoom->Enabled;
    SavedCommands[scClearFilter] = ActionClearFilter->Enabled;
    SavedCommands[scStandardize] = ActionStandardize->Enabled;
    SavedCommands[scFindCorr] = ActionFindCorr->Enabled;
    SavedCommands[scAppSightVisible] = ActionAppSight->Visible;
    Graph1->Enabled = false;
    for (TAction* action : {actionOverlay, ActionUndoZoom, ActionRawData, ActionGraphOptions, ActionClearFilter,
                            ActionStandardize, ActionFindCorr, ActionAppSight})
        action->Enabled = false;
    btnCrNote->Enabled = false;
    btnArrow->Enabled = false;
    if (!HideMessages) NotifyMainForm(4);
}

void TSba_ChartForm::EndBusy() {
    if (!busy_) return;
    if (!HideMessages) EnableAppWindows(SavedWindows);
    ActionRawData->Enabled = SavedCommands[scRawData];
    actionOverlay->Enabled = SavedCommands[scOverlay];
    ActionUndoZoom->Enabled = SavedCommands[scUndoZoom];
    ActionClearFilter->Enabled = SavedCommands[scClearFilter];
    ActionStandardize->Enabled = SavedCommands[scStandardize];
    ActionFindCorr->Enabled = SavedCommands[scFindCorr];
    ActionAppSight->Visible = SavedCommands[scAppSightVisible];
    // These four have no place in SavedCommands, so they come back enabled whatever their state
    // was before BeginBusy.
    Graph1->Enabled = true;
    ActionGraphOptions->Enabled = true;
    btnCrNote->Enabled = true;
    btnArrow->Enabled = true;
    if (!HideMessages) NotifyMainForm(5);
    // Cleared last: while the main window handles code 5, CommandEnabled still answers from the
    // saved states and a BeginBusy from there is ignored.
    busy_ = false;
}

// ---- No data

TSba_ChartData* TSba_ChartForm::ChartData() {
    // Null while there is no chart, so callers have to test the result.
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

bool TSba_ChartForm::IsNoData() {
    // A missing data object gives false: the answer is true only when data exists and is marked as
    // empty.
    TSba_ChartData* data = ChartData();
    return data && data->NoData;
}

// Shows the message as a shape series on axes fixed at 0 to 100. With corners at 20 and 80, the
// box covers the middle 60 percent of the plot in both directions, whatever the chart's size.
void TSba_ChartForm::ShowNoData() {
    DisableCommands();
    GraphToolBar->Enabled = false;
    auto* shape = MainChart->AddSeries<TChartShape>();
    shape->Text = {kNoDataText};
    shape->Font.Size = 14;
    shape->Font.Color = clBlue;
    shape->Font.Style = fsBold;
    shape->X0 = 20;
    shape->Y0 = 20;
    shape->X1 = 80;
    shape->Y1 = 80;
    shape->Tag = 0;
    for (TChartAxis* axis : {&MainChart->BottomAxis, &MainChart->LeftAxis}) {
        // Automatic scaling must be off for both ends; otherwise the axes would fit themselves to
        // the shape and the box would lose its margins.
        axis->Automatic = false;
        axis->AutomaticMinimum = false;
        axis->AutomaticMaximum = false;
        axis->Minimum = 0;
        axis->Maximum = 100;
    }
    MainChart->Legend.Visible = false;
    // The flag is what IsNoData reports from now on. Without chart data the message still appears,
    // but IsNoData stays false.
    if (TSba_ChartData* data = ChartData()) {
        data->NoData = true;
        data->ClearSeriesInfos();
    }
    RemoveDrawings();
    MainChart->InvalidateLayout();
}

void TSba_ChartForm::RemoveDrawings() {
    RemoveArrows();
    RemoveComments();
    RemoveCursor();
    HideCorrelationPanel();
}

bool TSba_ChartForm::CommandEnabled(TAction* action) const {
    // While busy, the live state of these two actions is off only because of the bracket, so the
    // saved one is returned. For example, with a filter set before BeginBusy,
    // ActionClearFilter->Enabled is false but the answer is true. Other actions give their live
    // state.
    if (!busy_) return action->Enabled;
    if (action == ActionClearFilter) return SavedCommands[scClearFilter];
    if (action == ActionUndoZoom) return SavedCommands[scUndoZoom];
    return action->Enabled;
}

void TSba_ChartForm::SetCommandEnabled(TAction* action, bool enabled) {
    action->Enabled = enabled;
    // During the bracket the new state also goes into SavedCommands, or EndBusy would bring back
    // the old one. Actions that are not listed, such as ActionGranularity, change their live state
    // alone.
    if (!busy_) return;
    if (action == ActionClearFilter) SavedCommands[scClearFilter] = enabled;
    if (action == ActionUndoZoom) SavedCommands[scUndoZoom] = enabled;
    if (action == ActionRawData) SavedCommands[scRawData] = enabled;
    if (action == actionOverlay) SavedCommands[scOverlay] = enabled;
    if (action == ActionStandardize) SavedCommands[scStandardize] = enabled;
    if (action == ActionFindCorr) SavedCommands[scFindCorr] = enabled;
}

// ---- Selection

void TSba_ChartForm::SetSelection(int32_t seriesIndex, int32_t pointIndex) {
    // An unchanged selection returns early and spares the update of the breakdown commands.
    // SeriesIndex counts the series of MainChart, not those of the data; GetSelection translates
    // it.
    if (selection_.SeriesIndex == seriesIndex && selection_.PointIndex == pointIndex) return;
    selection_.SeriesIndex = seriesIndex;
    selection_.PointIndex = pointIndex;
    UpdateBreakdownCommands();
}

void TSba_ChartForm::GetSelection(int32_t& graphIndex, int32_t& seriesIndex, int32_t& subIndex,
                                  TSba_Series*& series, TSba_SeriesInfo*& seriesInfo) {
    TSba_ChartData* data = ChartData();
    // All outputs get their "nothing" values first, so callers can rely on -1 and null whichever
    // path is taken below.
    series = nullptr;
    seriesInfo = nullptr;
    graphIndex = seriesIndex = subIndex = -1;
    const int32_t i = selection_.SeriesIndex;
    // The range test covers both no selection and an index left over after the chart lost series.
    // A chart series tagged with info 1, series 2 and sub-index 0 gives graphIndex 1, seriesIndex
    // 2 and subIndex 0.
    const TChartSeriesTag* tag =
        i >= 0 && i < MainChart->SeriesCount() ? GetChartSeriesTag(*MainChart->Series(i)) : nullptr;
    if (tag && data) {
        graphIndex = tag->SeriesInfoIndex;
        seriesIndex = tag->SeriesIndex;
        subIndex = tag->SubIndex;
        seriesInfo = data->GetSeriesInfo(graphIndex);
        // This may still be null although the indexes are set, when the tag no longer matches the
        // data.
        series = SeriesOfTag(*tag);
        return;
    }
    // With no usable selection, the graph is still clear if there is one series info or the data
    // is a breakdown. Graph 0 is then reported, while seriesIndex stays -1 and series null.
    if (data && (data->SeriesInfoCount() == 1 || dynamic_cast<TSba_BreakdownData*>(data))) {
        graphIndex = 0;
        seriesInfo = data->GetSeriesInfo(0);
    }
}

TSba_Series* TSba_ChartForm::SeriesOfTag(const TChartSeriesTag& tag) {
    TSba_ChartData* data = ChartData();
    TSba_SeriesInfo* info = data ? data->GetSeriesInfo(tag.SeriesInfoIndex) : nullptr;
    // A tag can outlive the data it was made for, so its indexes are checked before use. With
    // three series, index 2 is the last valid one and 3 gives null.
    if (!info || tag.SeriesIndex < 0 || tag.SeriesIndex >= info->SeriesCount()) return nullptr;
    return info->GetSeries(tag.SeriesIndex);
}

}  // namespace sba
