#pragma once
// The base of every graph window that draws its graph on a chart component: the chart MainChart
// with the window's menus, tool bar and actions, the busy bracket, the no-data display, the
// charting series made from the chart data's series infos (with their tags, axes and remembered
// colours), the legend layout for many series, and the display options, 3D settings and subtitle.
// The subclasses rebuild from their chart data (see Rebuild below). GUI thread only.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ActnList.h"
#include "AppWindows.h"
#include "BarManager.h"
#include "BreakdownServices.h"
#include "Chart.h"
#include "ChartEditor.h"
#include "ColorTable.h"
#include "ComCtrls.h"
#include "EditButtons.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "Menus.h"
#include "SBTypes.h"
#include "SbaChartSeries.h"
#include "SbaCorrInfo.h"
#include "SbaChartView.h"
#include "SbaUIInfos.h"
#include "SmartCorrWindow.h"
#include "StdCtrls.h"
#include "StringList.h"

namespace sba {

class TFrmMsrNameProps;
class TMemIniFile;
class TUIIControlForAction;
class TSba_ActionData;
class TSba_Chart;
class TSba_ChartData;
class TSba_ChartViewFactory;
class TSba_Series;
class TSba_SeriesInfo;

// Whether the automatic correlation command is offered; on unless switched off.
extern std::atomic<bool> AutoCorrelationEnabled;
// The number the next accepted correlation dialog puts into its graph's title (from 1).
int32_t AutoCorrelationTitleCounter();

inline constexpr char kNoDataText[] = "No data available for current settings";
inline constexpr char kPieSeriesAssertion[] = "Attempting to draw more than one series with a pie chart";

// The correlation settings of a window's chart data, as the correlation dialog and the panel
// copy them out and back.
struct TCorrelationSettings {
    bool Mode = false;  // the chart data holds a correlation result
    TSba_CorrMat Matrix;
    int32_t BaseSeriesInfos = 1;  // series infos that came from the starting graph
    int32_t Granularity = 5;      // seconds
    double GoodValue = -2147483647.0;  // not set
    int32_t TopMeasurements = 5;
    bool UseBaseGraph = false;
    int32_t Index = -1;  // the measurement correlated against, counted over all series
    std::string Name;
};

// Charting series made for a caller that owns them.
using TChartSeriesList = std::vector<std::unique_ptr<TChartSeries>>;

// The stored selection: a charting series (its tag's chart index) and a point, -1 for none.
struct TChartSelection {
    int32_t SeriesIndex = -1;
    int32_t PointIndex = -1;
};

// The series' points are separate measurements: the info's two name lists are equal and not empty.
bool PointsAreMeasurements(const TSba_SeriesInfo& info);

class TSba_ChartForm : public TSba_TabChartView, public ISmartCorrWindow {
public:
    explicit TSba_ChartForm(TComponent* owner = nullptr);
    ~TSba_ChartForm() override;
    std::string ClassName() const override { return "TSba_ChartForm"; }

    // ---- The view operations this window answers.
    // Enables FilterBy2, mnuOverlay, mnuUndoZoom, N3dimensional1, Settings1, mnuZoomOut,
    // mnuMergeGraphs, Options1, ActionConfigureMeasurements and ActionLegendColumns; unchecks and
    // enables ActionStandardize. Subclasses call it, then set their own commands.
    void UpdateCommands() override;
    void Redraw() override;
    TMainMenu* GetMainMenu() override { return GraphMainMenu; }
    TToolBar* GetToolBar() override { return GraphToolBar; }
    bool HasTeeChart() override { return true; }
    TChart* GetTeeChart() override { return MainChart; }
    // An annotation tool, or a draw-line tool with a line, on MainChart.
    bool HasNotes() override;
    // MainChart at its own size, as a bitmap on the clipboard.
    void CopyToClipboard() override;

    // ---- Images (owned by the caller). Width or Height -1: both are MainChart's. Sizes outside
    // 1..16384 or above 2^26 pixels raise EInvalidGraphic before anything is drawn.
    // Chart (nil: MainChart) drawn into a new bitmap of exactly Width by Height.
    std::unique_ptr<TBitmap> GetGraphBitmap(TChart* chart, int width, int height) override;
    std::unique_ptr<TGraphic> GetGraphJpeg(int width, int height) override;
    // A bar graph is never made lower than MainChart; MainChart is laid out at its own size again.
    virtual std::unique_ptr<TGraphic> MakeGraphJpeg(int width, int height);
    // In the standard colours the chart is drawn from a copy on the window colour; the chart
    // document then takes View3D, 3D percent and legend visibility (not for a tile graph).
    std::unique_ptr<TGraphic> GetGraphPng(int width, int height) override;

    // ---- What the subclasses supply.
    // The display options each display type offers (nine entries).
    virtual void GetAvailableDisplayOptions(TDisplayOptionsByType& options) = 0;
    virtual TDisplayType GetDisplayType() = 0;
    // Links the series of the chart data to display-settings entries; empty here.
    virtual void AssignUIInfos() {}
    // True and nothing else here; the breakdown window passes the value on.
    virtual bool SelectBreakdownKind(int32_t value);
    // The last steps of the graph windows' Rebuild.
    // The correlation panel and the correlation values again (MainChart is visible and the
    // correlation-view flag set afterwards, also when a step raised).
    virtual void RestoreCorrelationView();
    // A standardized chart data: every series on the left axis, titled for trends, no labels.
    virtual void RestoreStandardizedView();
    // Aligns the area series, makes the breakdown and tree commands again for the new graph and
    // updates the "Breaking Measurement" panel (also when making the commands raised).
    virtual void AfterRebuild();

    // ---- Busy bracket (not nested). Unless silent, the application's windows are disabled and
    // the main window hears 4 and 5.
    virtual void BeginBusy();
    virtual void EndBusy();
    bool IsBusy() const { return busy_; }
    // Disables the named menu items and the commands of the window.
    virtual void DisableCommands();

    // ---- The bracket of the breakdown tool around an in-place change of the chart. Before: unless
    // silent the main window hears 2; the data generation goes up. After: unless silent every view
    // refreshes and the session is marked modified; then an undo step of Kind.
    virtual void BeforeDataChange();
    virtual void AfterDataChange(int32_t kind);

    // ---- No data
    // The window's no-data display after the attach raised ESba_NoDataException.
    void ShowNoData();
    // The chart data's no-data flag (false without chart data).
    bool IsNoData();

    // ---- Series building
    // Empties the chart: tags, series, title, zoom, axis titles and hint state.
    void ClearChart();
    // The first step of every Rebuild.
    void PrepareRebuild();
    // One charting series per series of SeriesInfo. HorizAxis: 1 bottom, 0 top, 2 both;
    // OnRightAxis: the vertical axis title goes to the right axis.
    virtual void AddSeriesToChart(int32_t sourceIndex, TSba_SeriesInfo& seriesInfo, uint8_t horizAxis,
                                  bool onRightAxis);
    virtual void SetupPieSeries(TChartSeries& series);
    virtual void SetupBarSeries(TChartSeries& series);
    virtual void SetupLineSeries(TChartSeries& series);
    virtual void SetupAreaSeries(TChartSeries& series);
    virtual void SetupPointSeries(TChartSeries& series);
    void SetupLegend(TDisplayType displayType);
    // Links the series of SeriesInfo to the entries of display-settings part PartIndex.
    void AssignSeriesUIInfos(int32_t partIndex, TSba_SeriesInfo& seriesInfo);
    // FromChart: the charting series' axis, visibility, colour, pen width and area outline into
    // the series objects; else back into the charting series, refilled. Nothing while no data.
    virtual void SyncSeriesAppearance(bool fromChart, bool notify);
    // The display of the chart data's standardized values on and off: the charting series
    // refilled, the left axis titled for trends (or the first series info's title again), and the
    // main window hears 3.
    virtual void Standardize();
    virtual void Unstandardize();
    void ActionStandardizeExecute(TObject* sender);

    // ---- The correlation panel of a correlation graph
    void ShowCorrelationPanel();
    void HideCorrelationPanel();
    void LayoutCorrelationPanel();
    void MainChartResize(TObject* sender);
    void MeasurementComboChange(TObject* sender);
    void SettingsBtnClick(TObject* sender);
    // Series tag Index becomes the reference measurement (SkipUnchanged: not when it already is).
    void SelectCorrelationMeasurement(int32_t index, bool skipUnchanged);
    void GetCorrelationSettings(TCorrelationSettings& settings);
    // Mode goes in through SetSmartCorrelation; with Mode the matrix and index reach the chart
    // document.
    void SetCorrelationSettings(const TCorrelationSettings& settings);
    // The title of MainChart's series at ChartIndex; empty when there is none.
    std::string GetSeriesTitle(int32_t chartIndex);
    // Line series of the Vuser-state graph over the window's result and granularity; nil when
    // its definition is missing or it has no data (errors are swallowed).
    std::unique_ptr<TChartSeriesList> GetVuserStateSeries();
    // Names of the window's non-Gantt series in the order of series infos and series; made by the
    // panel, freed when it is hidden.
    std::unique_ptr<TStringList> CorrelationMeasurements;

    // ---- Automatic correlation
    void ActionFindCorrExecute(TObject* sender);
    void RunAutoCorrelation();
    // The checks, the dialog and the correlation chart; the wait dialog stays for the caller.
    bool PrepareAutoCorrelation(std::unique_ptr<TSba_Chart>& chart, std::string& measurementName, double& from,
                                double& to);
    // What the correlation dialog gave back.
    struct TCorrelationChoice {
        std::string MeasurementName;
        bool UseBaseGraph = false;
        double From = 0, To = 0;
        std::vector<std::string> Groups;
        std::vector<std::string> Titles;
        int32_t Granularity = 5;
        double GoodValue = -2147483647.0;
        int32_t TopMeasurements = 5;
    };
    // Shows the correlation dialog; true when a measurement was chosen with OK.
    bool EditCorrelationSettings(const TStringList& monitors, int32_t uncheckedCount, bool reconfigure,
                                 TCorrelationChoice& choice);
    // The window's graph over From..To merged with the graphs of Groups (a group that fails is
    // left out); false when the graph itself has no data.
    bool BuildCorrelationChart(const std::vector<std::string>& groups, const std::vector<std::string>& titles,
                               std::unique_ptr<TSba_Chart>& chart, int32_t granularity, double from, double to);
    // The display filter of a correlation window (nil: this window).
    bool ShowTopCorrelated(TSba_ChartForm* view);
    bool FilterCorrelatedSeries(const TSba_CorrMat& values, double goodValue, int32_t topMeasurements,
                                int32_t baseSeriesInfos, bool useBaseGraph, int32_t index);
    void ReconfigureCorrelation();
    // A new window over the graph's whole time range, owned by this window, and the scale records
    // of its series; View nil when building fails.
    void CreateFullRangeView(TComponentPtr<TSba_ChartView>& view, TScaleArray& scales);
    // The factory new correlation windows come from (set by the factory that made this window).
    TSba_ChartViewFactory* ViewFactory = nullptr;

    // ---- What the correlation dialog asks of the window.
    TChart* SmartCorrChart() override { return MainChart; }
    // The full-range view above; a view that is no correlation window is freed (nil).
    TSmartCorrWindowPtr CreateFullRangeView(TScaleArray& scales) override;
    void FreeSmartCorrWindow() override { Free(); }

    // After the chart editor: true (and rebuilt) when the series changed.
    bool CheckSeriesAfterEdit(TChart& chart, const std::vector<TChartSeries*>& seriesBefore);
    // The left (and right) axis of a flat series, and a bottom range below its increment, get an
    // increment; true when something changed.
    static bool FixAxisIncrements(TChart& chart);

    // ---- Chart settings file (".cfg" beside the graph definition)
    // FileName with ".cfg" for its extension gets MainChart with its series, points and tools, each
    // series' Tag written as its tag-record index (-1 without one); the Tags, events and children
    // stay as they were. Unless Snapshot the document takes View3D, 3D percent and legend
    // visibility. A tile graph writes nothing. Never raises: a failed write is logged and answers false.
    bool SaveDisplaySettings(const std::string& fileName, bool snapshot);
    // An existing FileName (not for a tile graph) loaded into MainChart; the document's 3D and
    // legend settings applied, then the series' appearance synced (from the chart when FromOpen).
    void LoadDisplaySettings(const std::string& fileName, bool fromOpen);
    // Reads FileName whole, then replaces Chart's settings, series and tools: stored Tags become
    // tag records (by index when the title matches, else by title; a series of no record is
    // dropped, one stored without a record keeps Tag 0) and XSelectLineColor is the first tool.
    // A file that cannot be read raises EChartStoreError and leaves Chart unchanged.
    void LoadChartSettingsFile(TChart& chart, const std::string& fileName);
    // Whether the window offers a tree command now; the selection line is active only then.
    virtual bool BreakdownCommandAvailable() { return TreeCommandAvailable; }

    // The chart document (not a tile graph) takes MainChart's View3D, 3D percent and legend
    // visibility.
    void TakeChartSettingsIntoDocument();

    // ---- Display options, 3D, subtitle, saved settings
    void GetDisplayOptions(TDisplayOptions& options);
    void SetDisplayOptions(const TDisplayOptions& options);
    void GetTypeDisplayOptions(TDisplayType displayType, TDisplayOptions& options);
    void Apply3D(bool view3D);
    // "Showing - " and the value types of Current, for a non-line graph whose options differ
    // from Defaults.
    static void SetSubTitle(TChart& chart, const TDisplayOptions& defaults, const TDisplayOptions& current);
    // [MultiUIInfos] and its parts, then [MoreUiInfos] ShowPieMarks and XSelectScnTimeOrig.
    void SaveMoreUiInfos(TMemIniFile& ini);
    // The rules of every display-settings part that has none, with the window's colour table.
    void InstallUIRules();

    // ---- Selection
    // A changed selection updates the breakdown and tree commands.
    void SetSelection(int32_t seriesIndex, int32_t pointIndex);
    const TChartSelection& Selection() const { return selection_; }
    // Through the tag of the selected charting series; otherwise series info 0 when the chart
    // data has exactly one or is breakdown data, and no series.
    void GetSelection(int32_t& graphIndex, int32_t& seriesIndex, int32_t& subIndex, TSba_Series*& series,
                      TSba_SeriesInfo*& seriesInfo);
    // The selected point when the info's points are separate measurements; else -1.
    int32_t SelectedPoint(const TSba_SeriesInfo* seriesInfo) const;
    // The selection as the breakdown and tree commands take it.
    struct TSelectedObjects {
        int32_t GraphIndex = -1;
        TSba_Series* Series = nullptr;
        TSba_SeriesInfo* SeriesInfo = nullptr;
        int32_t Point = -1;
    };
    TSelectedObjects SelectedObjects();

    // ---- Breakdown and tree commands (remade by AfterRebuild, tagged for the selection)
    void EnsureBreakdownTool();
    IBreakdownMgrTool* BreakdownTool() const { return breakdownTool_.get(); }
    // Enables, shows and tags the commands for the current selection; the main window's bar
    // manager stays locked meanwhile (unless silent).
    void UpdateBreakdownCommands();
    // Applies (or with Remove, removes) a breakdown for the current selection; nothing for nil.
    void DoBreakdown(const TMsrBD* msrBD, bool inPlace, bool remove);
    void BreakdownDownExecute(TObject* sender);
    void BreakdownUpExecute(TObject* sender);
    // Opens a measurement tree window for the selection and the interval under the line.
    void ShowMeasurementsTree(TObject* sender);
    // The interval the tree of scenario second Selected shows: the granularity interval that
    // starts nearest to it.
    void GetTreeInterval(int32_t selected, int32_t& startTime, int32_t& duration);
    // Scenario seconds under the x-selection line, and the bottom-axis value of a scenario time.
    int32_t GetSelectedTime();
    double TimeToAxisValue(int32_t seconds);
    void MainChartClickBackground(TChart* sender, TMouseButton button, TShiftState shift, int x, int y);
    // Stacked area series get the same x values; the added points are null.
    void AlignAreaSeries();
    void UpdateBreakingMeasurementPanel();
    // Called with Recreated true after the commands were made again, false after an update.
    std::function<void(TSba_ChartForm& sender, bool recreated)> OnCommandsChanged;

    // The commands of one tree build.
    struct TMsrsTreeBuildToActionRec {
        TSba_MsrsTreeBuild* TreeBuild = nullptr;  // not owned
        TAction* Action = nullptr;
        TAction* ButtonAction = nullptr;
    };
    // The window's current commands: the actions, the controls made for them (bar buttons, tool
    // buttons, menu items, category submenus, separators), the entries of the tool whose actions
    // this window made, and one record per tree command. The window owns every action and control.
    std::vector<TComponent*> BreakdownActions;
    std::vector<TComponent*> CommandControls;
    TBDDirToDataPtrs BreakdownEntries;
    std::vector<TMsrsTreeBuildToActionRec> TreeCommands;
    std::map<const TAction*, size_t> TreeCommandIndex;
    bool TreeCommandAvailable = false;
    // Commands replaced by a rebuild that ran under one of their handlers; freed by the next
    // rebuild outside every handler and when the window goes.
    std::vector<TComponent*> CommandBin;
    bool ImagesAdded = false;
    int32_t ImageOffset = 0;

    // ---- AppSight bridge command
    void ActionAppSightExecute(TObject* sender);

    // ---- Window upkeep
    // The floating command window placed again (moves and resizes; nothing without a main window).
    void WMWindowPosChanged();
    void WMSize();
    // Keeps the x-selection line at the selected time while that is on the bottom axis.
    void MainChartBeforeDrawChart(TObject* sender);
    void FormDestroy(TObject* sender);

    // The colours of a chart of the window.
    static void ApplyChartColors(TChart& chart);

    // ---- Handlers
    void FormCreate(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void MainChartAfterDraw(TObject* sender);
    void MainChartGetLegendRect(TChart* sender, TRect& rect);
    void ActionConfigureMeasurementsExecute(TObject* sender);
    void ActionLegendColumnsExecute(TObject* sender);
    // The selection line was dragged; the selection commands react.
    virtual void XSelectLineColorEndDragLine(TColorLineTool& tool);

    // ---- Undo and redo history. Only simple and external-dependency graphs (chart types 0 and 7)
    // record; each entry after the first has a snapshot file, the file base + its index + ".cfg".
    // The first of FormShow and RecordAction makes the file base and the first entry.
    void FormShow(TObject* sender);
    // Records the state after an action of that kind (TSba_ActionKind).
    virtual void RecordAction(int32_t kind);
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // Frees the entries from Index to the end (their snapshot files are deleted).
    void TruncateHistory(int32_t index);
    int32_t HistoryCount() const { return static_cast<int32_t>(History.size()); }
    TSba_ActionData* HistoryEntry(int32_t index) const;
    const std::string& HistoryFileBase() const { return historyFileBase_; }

    // ---- Filter, group-by, granularity and display-option commands
    void ActionFilterGroupByExecute(TObject* sender);
    void ActionClearFilterExecute(TObject* sender);
    void ActionGranularityExecute(TObject* sender);
    void ActionGraphOptionsExecute(TObject* sender);
    void MenuGraphOptionsClick(TObject* sender);
    // The chart editor on Chart (nil: MainChart); nothing while silent. Changed series rebuild the
    // window and record nothing; other changes record "Changing Display Options".
    virtual void ShowChartEditor(TChart* chart = nullptr);
    // The breakdown window's filter: true when the item gave no data and the filters were reset.
    virtual bool ApplyBreakdownFilter(int32_t itemId, bool flag);

    // ---- Zoom, point hints and series clicks
    void MainChartZoom(TObject* sender);
    void MainChartUndoZoom(TObject* sender);
    // "Clear &Display Options ".
    void UndoZoomClick(TObject* sender);
    void MainChartMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MainChartMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MainChartMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ShowHintAfterDelay(TObject* sender);
    void HintTimerTimer(TObject* sender);
    void MainChartClickSeries(TChart* sender, TChartSeries* series, int valueIndex, TMouseButton button,
                              TShiftState shift, int x, int y);
    virtual void SeriesClicked(TChartSeries* series, int valueIndex, TMouseButton button, TShiftState shift, int x,
                               int y);
    // The values of point PointIndex of charting series SeriesIndex.
    std::string BuildPointHint(int32_t seriesIndex, int32_t pointIndex);
    // PointIndex or the next point, whichever is nearer to MousePos (a tie keeps PointIndex), when
    // at most 5 pixels away; else -1. The last point is taken as it is.
    int32_t NearestPointIndex(const TChartSeries& series, TPoint mousePos, int32_t pointIndex);
    void PlaceHintLabel(TLabel& label, int x, int y);

    // ---- Comments, arrows and cursor
    void btnCrNoteClick(TObject* sender);
    void btnArrowClick(TObject* sender);
    void MainChartClick(TObject* sender);
    void AddNote1Click(TObject* sender);
    void mnuAddNote2Click(TObject* sender);
    void pmnuNotesEditClick(TObject* sender);
    void ChartPopupMenuPopup(TObject* sender);
    void Graph1Click(TObject* sender);
    void ActionShowCursorExecute(TObject* sender);
    void ActionShowMsrDescriptionExecute(TObject* sender);
    void ActionShowMsrDescriptionUpdate(TObject* sender);
    void ActionWANOverlayExecute(TObject* sender);
    // A new comment at Position, edited at once; with Blink it flashes twice first.
    void AddComment(TPoint position, bool blink);
    void SetArrowMode(bool enable);
    void CancelDrawingModes();
    void RemoveArrows();
    void RemoveComments();
    void RemoveCursor();
    bool CanOverlayWithWAN();
    void ArrowDrawn(TDrawLineTool& tool);
    void ArrowMoved(TDrawLineTool& tool);
    bool CommentPlacementMode() const { return commentPlacement_; }
    TPoint PopupPosition;

    // ---- Components (form file order)
    TdxBarDockControl* dxBarDockControl = nullptr;
    TToolBar* GraphToolBar = nullptr;
    TToolButton* SettingsToolBtn = nullptr;
    TToolButton* ClearToolBtn = nullptr;
    TToolButton* ToolButton6 = nullptr;
    TToolButton* ToolButtonBeginBD = nullptr;
    TToolButton* ToolButtonEndBD = nullptr;
    TToolButton* btnMerge = nullptr;
    TToolButton* ToolButton3 = nullptr;
    TToolButton* ToolButton1 = nullptr;
    TToolButton* ToolButton4 = nullptr;
    TToolButton* ToolButton2 = nullptr;
    TToolButton* btnCrNote = nullptr;
    TToolButton* btnArrow = nullptr;
    TToolButton* ToolButton5 = nullptr;
    TChartScrollBar* HorizontalScrollBar = nullptr;
    TFrmMsrNameProps* FrmBDMsrProps = nullptr;  // filled from name=value pairs
    TPanel* PanelMain = nullptr;
    TPanel* PanelBDMsr = nullptr;
    TLabel* LabelBDMsr = nullptr;
    TPopupEdit* dxPopupEditBDMsr = nullptr;
    TChart* MainChart = nullptr;
    TLabel* HintLabel = nullptr;
    TPanel* SmartCorrPanel = nullptr;
    TLabel* MeasurementLabel = nullptr;
    TComboBox* MeasurementCombo = nullptr;
    TButton* SettingsBtn = nullptr;
    TColorLineTool* XSelectLineColor = nullptr;  // a tool of MainChart
    TActionList* ActionList1 = nullptr;
    TAction* ActionFilterGroupBy = nullptr;
    TAction* ActionGranularity = nullptr;
    TAction* actionOverlay = nullptr;
    TAction* ActionUndoZoom = nullptr;
    TAction* ActionClearFilter = nullptr;
    TAction* ActionRawData = nullptr;
    TAction* ActionGraphOptions = nullptr;
    TAction* ActionConfigureMeasurements = nullptr;
    TAction* ActionLegendColumns = nullptr;
    TAction* ActionFindCorr = nullptr;
    TAction* ActionStandardize = nullptr;
    TAction* ActionShowMsrDescription = nullptr;
    TAction* ActionShowCursor = nullptr;
    TAction* ActionWANOverlay = nullptr;
    TAction* ActionAppSight = nullptr;
    TPopupMenu* ChartPopupMenu = nullptr;
    TMainMenu* GraphMainMenu = nullptr;
    TMenuItem* Graph1 = nullptr;  // "&View"
    TMenuItem* MenuItemBeginBD2 = nullptr;
    TMenuItem* MenuItemEndBD2 = nullptr;
    TMenuItem* MenuItemBeginBD1 = nullptr;  // the popup menu's breakdown separators
    TMenuItem* MenuItemEndBD1 = nullptr;
    TMenuItem* mnuMainNotes = nullptr;  // the View menu's "Comments" and its "Edit... "
    TMenuItem* mnuNotesEdit = nullptr;
    TMenuItem* pmMainNotes = nullptr;  // the popup menu's
    TMenuItem* pmnuNotesEdit = nullptr;
    TMenuItem* mnuUnDoAction = nullptr;
    TMenuItem* mnuReDoAction = nullptr;
    // Items the commands enable and disable that sit in neither menu.
    TMenuItem* FilterBy2 = nullptr;
    TMenuItem* mnuOverlay = nullptr;
    TMenuItem* mnuUndoZoom = nullptr;
    TMenuItem* N3dimensional1 = nullptr;
    TMenuItem* Settings1 = nullptr;
    TMenuItem* mnuZoomOut = nullptr;
    TMenuItem* mnuMergeGraphs = nullptr;
    TMenuItem* Options1 = nullptr;
    TTimer* HintTimer = nullptr;
    TTimer* DelayTimer = nullptr;
    TChartEditor* ChartOptionEditor = nullptr;
    TdxBarManager* dxBarManager = nullptr;
    TImageList* TBarImageList = nullptr;
    TImageList* GraphDisabledImageList = nullptr;

    // ---- Own state
    std::unique_ptr<TColorLineTool> SavedSelectionLine;
    std::vector<std::unique_ptr<TChartSeriesTag>> SeriesTags;
    int32_t LegendItemWidth = 0;
    int32_t SeriesCount = 0;  // charting series after the last rebuild (set by the subclasses)
    int32_t HintPoint = -1;
    int32_t HintSeries = -1;
    bool MouseButtonDown = false;
    bool HorizAxisAutomatic = false;
    bool TimeBasedXAxis = false;  // the first series info's flag (set by the subclasses)
    TMultiUIInfos UIInfos;
    std::unique_ptr<TColorTable> ColorTable;
    int32_t HistoryPosition = 0;
    TComponentPtr<TChart> DefaultAxes;  // the form file's bottom and left axes, no owner
    bool LegendRight = false;
    bool LegendNarrow = false;
    // The enabled states of ActionRawData, actionOverlay, ActionUndoZoom, ActionClearFilter,
    // ActionStandardize and ActionFindCorr, then the visibility of ActionAppSight, kept by
    // BeginBusy; a command that changes one of them while busy changes the copy.
    std::array<bool, 7> SavedCommands{};
    int32_t DataGeneration = 0;
    bool PieMarksVisible = true;
    TAppWindowsState SavedWindows;
    // The selected time of the selection line in scenario seconds; -1 until it was dragged.
    int32_t XSelectScnTimeOrig = -1;

    std::vector<std::unique_ptr<TSba_ActionData>> History;

protected:
    void Loaded() override;
    void BoundsChanged() override;
    // Removes the arrows, comments and cursor of the chart and hides the correlation panel.
    virtual void RemoveDrawings();
    // Sets an action's enabled state, also in the copy the busy bracket keeps.
    void SetCommandEnabled(TAction* action, bool enabled);
    // An action's enabled state as the end of the busy bracket leaves it.
    bool CommandEnabled(TAction* action) const;
    // The session's data holds events of that type (through the chart data's result).
    virtual bool HasEventType(const std::string& eventType);

private:
    void CreateComponents();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    // The handlers of the commands, menus, chart events and timers.
    void ConnectCommands();
    TAction* NewAction(const char* name, const char* caption, const char* hint, TShortCut shortCut, int helpContext);
    TMenuItem* NewItem(const char* name, TMenuItem* parent, TAction* action = nullptr, const char* caption = nullptr);
    TSba_ChartData* ChartData();
    TSba_Series* SeriesOfTag(const TChartSeriesTag& tag);

    void SeedHistory();
    void RestoreDisplayState(const TSba_ActionData& entry);
    void RestoreEnables(const TSba_ActionData& entry);
    void BeginDataChange(const std::string& text);
    void TakeFilters(const TSba_ActionData& entry);
    void OpenCommentEditor(int32_t commentIndex);
    void SelectCorrelatedMeasurement();
    void UpdateMenuStates(TMenuItem* notes, TMenuItem* notesEdit, bool popup);
    // The arrow handlers on every draw-line tool of MainChart.
    void ConnectArrowTools();
    // The commands of the last rebuild hidden and binned; the bin emptied outside every handler.
    void RemoveCommands();
    void EmptyCommandBin();
    void RecreateCommands();
    void AddBreakdownCommands(TUIIControlForAction& factory);
    void AddTreeCommands(TUIIControlForAction& factory);
    void AddCommand(TUIIControlForAction& factory, TAction* action, TAction* buttonAction, bool beginGroup,
                    bool tracked);
    void TagBreakdownCommands(TSba_SeriesInfo* info, TSba_Series* series, int32_t graphIndex, int32_t point);
    void TagTreeCommands(TSba_SeriesInfo* info, TSba_Series* series, int32_t graphIndex, int32_t point);
    void HideEmptyCommandMenus();
    void PlaceFloatingCommands();
    // Raised around the command handlers: the commands they run under are not freed meanwhile.
    int32_t commandHandlers_ = 0;
    std::unique_ptr<IBreakdownMgrTool> breakdownTool_;

    bool busy_ = false;
    TChartSelection selection_;
    std::string historyFileBase_;
    bool commentPlacement_ = false;
};

}  // namespace sba
