// The breakdown window: its controls, rebuild, page picker, modes, commands, the detail graph as a
// graph of its own, the context menu and the web-resource commands.
#include "SbaBreakdownForm.h"

#include <algorithm>

#include "ChildControls.h"
#include "ImageEncoding.h"
#include "MainWindowServices.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownTree.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartSeries.h"
#include "SbaChartTemplate.h"
#include "SbaFilter.h"
#include "SbaGranularity.h"
#include "SbaGroupBy.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaMetadataInfo.h"
#include "SbaOS.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaSingleChartFrm.h"
#include "SbaUIInfo.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "SysUtils.h"
#include "TraceLogger.h"
#include "WaitDialog.h"

namespace sba {

namespace {

// Both the design width that the controls are laid out from and the least width of ControlPanel at
// which ShowMode shows AddAsTabBtn, so changing it moves that threshold too.
constexpr int kFormWidth = 732;
constexpr char kWaitText[] = "Please wait";
// Compared with the dimension names split from SelectedName, and also the name of the dimension
// added to the filter of a graph opened in its own window.
constexpr char kComponentNameDimension[] = "Component Name";

struct TKeywordColour {
    const char* Word;
    TColor Colour;
};
// Order matters, because the first word found in a title decides. "Network Buffer" holds both
// BUFFER and NETWORK and gets 0x990000, since BUFFER comes earlier. Words are in capitals because
// the title is upper-cased before the search.
constexpr TKeywordColour kKeywordColours[] = {
    {"DNS", 0x0066FF},     {"CONNECTION", 0x003366}, {"BUFFER", 0x990000}, {"RECEIVE", 0x999933},
    {"SSL", 0x33CCFF},     {"FTP", 0x006600},        {"NETWORK", 0x999933}, {"SERVER", 0x990000},
    {"CLIENT", 0x660099},  {"ERROR", 0x6633CC},
};

// Restores the main chart pointer after a routine ran on another chart of the window.
class TMainChartSwap {
public:
    // saved_ is initialised from the slot before the body overwrites it. The slot is held by
    // reference, so it must outlive this object.
    TMainChartSwap(TChart*& slot, TChart& chart) : slot_(slot), saved_(slot) { slot_ = &chart; }
    // Runs on an exception as well, so the window can't be left with a detail chart as its main
    // chart. Copying is deleted because a second destructor would write the saved pointer again.
    ~TMainChartSwap() { slot_ = saved_; }
    TMainChartSwap(const TMainChartSwap&) = delete;
    TMainChartSwap& operator=(const TMainChartSwap&) = delete;

private:
    TChart*& slot_;
    TChart* saved_;
};

}  // namespace

// Finds the colour by substring, ignoring case. clNone means that no keyword matched, and
// ColourDetailChart then leaves the series colour as it is.
TColor BreakdownKeywordColour(const std::string& title) {
    const std::string upper = UpperCase(title);
    for (const TKeywordColour& k : kKeywordColours)
        if (upper.find(k.Word) != std::string::npos) return k.Colour;
    return clNone;
}

// Cuts at the last dot, so "a.b.Client" gives "a.b". A title without a dot is its own group, and
// one whose only dot comes first gives an empty name.
std::string BreakdownGroupName(const std::string& title) {
    const size_t dot = title.rfind('.');
    return dot == std::string::npos ? title : title.substr(0, dot);
}

// ---- Construction

TSba_BreakdownForm::TSba_BreakdownForm(TComponent* owner) : TSba_ChartForm(owner) {
    Caption = "Breakdown Chart ";
    ClientWidth = kFormWidth;
    ClientHeight = 513;

    DownPanel = CreateChild<TPanel>(this, this, "DownPanel", 0, 277, kFormWidth, 236);
    DownPanel->Align = alBottom;
    DownPanel->OnResize = [this](TObject* s) { DownPanelResize(s); };
    Splitter1 = CreateChild<TSplitter>(this, this, "Splitter1", 0, 274, kFormWidth, 3);
    Splitter1->Align = alBottom;
    ControlPanel = CreateChild<TPanel>(this, DownPanel, "ControlPanel", 0, 0, kFormWidth, 50);
    ControlPanel->Align = alTop;
    Memo7 = CreateChild<TMemo>(this, ControlPanel, "Memo7", 2, 4, 72, 30);
    Memo7->ReadOnly = true;
    Memo7->SetText("Select Page to\n   Break Down:");
    PageComboBox = CreateChild<TComboBox>(this, ControlPanel, "PageComboBox", 76, 8, 260, 21);
    PageComboBox->Style = csDropDownList;
    PageComboBox->ShowHint = true;
    PageComboBox->OnChange = [this](TObject* s) { PageComboBoxChange(s); };
    const char* radioCaptions[4] = {"Download Time Breakdown ", "Component Breakdown (Over Time)",
                                    "Download Time Breakdown (Over Time)", "Time to First Buffer Breakdown (Over Time)"};
    // Lays the buttons out in two columns and two rows: i = 3 gives column 1 and row 1, so left is
    // 344 + 190 = 534 and top is 4 + 20 = 24.
    for (size_t i = 0; i < Radios.size(); ++i) {
        const std::string name = "Radio" + std::to_string(i + 1);
        TRadioButton* r = CreateChild<TRadioButton>(this, ControlPanel, name.c_str(), 344 + static_cast<int>(i % 2) * 190,
                                                    4 + static_cast<int>(i / 2) * 20, 188, 17);
        r->Caption = radioCaptions[i];
        r->Font.Name = "Arial";
        r->Font.Height = -9;
        // The tag is the mode that RadioClick hands to ShowMode, and so an index into Charts. It
        // starts at 1 because slot 0 is the main chart.
        r->Tag = static_cast<intptr_t>(i + 1);
        r->OnClick = [this](TObject* s) { RadioClick(s); };
        Radios[i] = r;
    }
    AddAsTabBtn = CreateChild<TSpeedButton>(this, ControlPanel, "AddAsTabBtn", kFormWidth - 26, 4, 23, 22);
    AddAsTabBtn->Hint = "Opens the graph in full view";
    AddAsTabBtn->OnClick = [this](TObject* s) { AddAsTabBtnClick(s); };
    Splitter2 = CreateChild<TSplitter>(this, DownPanel, "Splitter2", 0, 50, kFormWidth, 2);
    Splitter2->Align = alTop;
    ChartPanel = CreateChild<TPanel>(this, DownPanel, "ChartPanel", 0, 52, kFormWidth, 184);
    ChartPanel->Align = alClient;
    LegendPanel = CreateChild<TPanel>(this, ChartPanel, "LegendPanel", 0, 0, 200, 184);
    LegendPanel->Align = alLeft;
    Splitter3 = CreateChild<TSplitter>(this, ChartPanel, "Splitter3", 200, 0, 3, 184);
    Splitter3->Align = alLeft;
    Splitter3->OnMoved = [this](TObject* s) { Splitter3Moved(s); };
    TChartPanel = CreateChild<TPanel>(this, ChartPanel, "TChartPanel", 203, 0, kFormWidth - 203, 184);
    TChartPanel->Align = alClient;
    m_SecChart = CreateChild<TChart>(this, TChartPanel, "m_SecChart", 0, 0, 100, 100);
    m_SecChart->Visible = false;
    m_SecChart->View3D = false;
    m_SecChart->Legend.Alignment = TLegendAlignment::laBottom;
    // Remembers the placeholder chart, so that m_SecChart has something valid to point to after
    // FreeDetailCharts has freed the chart it showed.
    DesignChart = m_SecChart;
    ScrollBox1 = CreateChild<TScrollBox>(this, ChartPanel, "ScrollBox1", 0, 0, 100, 100);
    ScrollBox1->Visible = false;

    PopupWebResource = Create<TPopupMenu>(this);
    PopupWebResource->Name = "PopupWebResource";
    PopupWebResource->OnPopup = [this](TObject* s) { PopupWebResourcePopup(s); };
    menuPathToClipboard = &PopupWebResource->Items.Add("&Copy the full path to the clipboard");
    menuPathToClipboard->OnClick = [this](TObject* s) { menuPathToClipboardClick(s); };
    menuViewPageInBrowser = &PopupWebResource->Items.Add("&View page in browser");
    menuViewPageInBrowser->OnClick = [this](TObject* s) { menuViewPageInBrowserClick(s); };

    // The base window's events reach this window's handlers of the same names.
    MainChart->OnMouseDown = nullptr;
    MainChart->OnMouseUp = nullptr;
    ChartPopupMenu->OnPopup = [this](TObject* s) { ChartPopupMenuPopup(s); };
    ActionGraphOptions->OnExecute = [this](TObject* s) { ActionGraphOptionsExecute(s); };

    // FormCreate: the panel arrays and the scroll box in the chart panel.
    ScrollBox1->SetParent(ChartPanel);
    ScrollBox1->Visible = false;
    SelectedName.clear();
    // Slot 0 is the main chart for the whole life of the window. Loops over detail charts start at
    // 1, and FreeDetailCharts relies on this slot being present.
    Charts = {MainChart};
    // Comes last because it touches the scroll box, the tab button and all the radio buttons,
    // which must exist by then.
    ResetWindow();
}

TSba_BreakdownForm::~TSba_BreakdownForm() = default;

// Root of the data accessors below. It is null while the window has no chart, and they pass that
// null on, so callers have to test the result.
TSba_ChartData* TSba_BreakdownForm::Data() {
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

// Null both without data and when the data is of another class, so a null here does not mean that
// Data() is null.
TSba_BreakdownData* TSba_BreakdownForm::BreakdownData() { return dynamic_cast<TSba_BreakdownData*>(Data()); }

// The tree stays owned by the chart data; callers get a borrowed pointer and must not free it.
TBreakdownTree* TSba_BreakdownForm::Tree() {
    TSba_ChartData* data = Data();
    return data ? data->BreakdownTree.get() : nullptr;
}

// The graph shown in the lower panel, as last stored by ShowMode or by the loop in Rebuild.
// Without breakdown data it falls back to 1, the mode of the first radio button.
int32_t TSba_BreakdownForm::DetailIndex() {
    TSba_BreakdownData* data = BreakdownData();
    return data ? data->DetailGraphIndex : 1;
}

// The index is checked against the graph count first, so a stored index that no longer fits gives
// null instead of a wrong access.
TSba_ChartData* TSba_BreakdownForm::DetailGraph() {
    TSba_ChartData* data = Data();
    const int32_t index = DetailIndex();
    if (!data || index < 0 || index >= data->GetGraphCount()) return nullptr;
    return data->GetGraph(index);
}

// Uses the first template name only. A bad index or a graph without names gives an empty string.
// The result decides how ShowMode, the splitter and the click handler treat the graph.
std::string TSba_BreakdownForm::TemplateOfGraph(int32_t index) {
    TSba_ChartData* data = Data();
    if (!data || index < 0 || index >= data->GetGraphCount()) return {};
    TStringList names;
    data->GetGraph(index)->GetTemplateNames(names);
    return names.Count() > 0 ? names[0] : std::string();
}

// ---- Reset and states

void TSba_BreakdownForm::ResetWindow() {
    if (m_SecChart && m_SecChart->Parent() == TChartPanel) m_SecChart->Visible = false;
    ScrollBox1->Visible = false;
    AddAsTabBtn->Visible = false;
    SelectedName.clear();
    // Cleared before the radio buttons change: if setting Checked raises OnClick, RadioClick finds
    // no page and returns without drawing a mode.
    SelectedPage = -1;
    MenuChart = 0;
    Radios[0]->Checked = true;
    for (size_t i = 1; i < Radios.size(); ++i) Radios[i]->Checked = false;
    ClearLegendControls();
    Invalidate();
}

// The two flags are independent: Rebuild enables the controls while keeping the detail charts
// hidden. Slot 0 is skipped, so the main chart keeps its visibility.
void TSba_BreakdownForm::SetControlsState(bool enabled, bool chartsVisible) {
    PageComboBox->Enabled = enabled;
    Memo7->Enabled = enabled;
    for (TRadioButton* r : Radios) r->Enabled = enabled;
    AddAsTabBtn->Enabled = enabled;
    for (size_t i = 1; i < Charts.size(); ++i)
        if (Charts[i]) Charts[i]->Visible = chartsVisible;
}

// Must run before Charts is given new contents, because the array holds the pointers through which
// the old charts are freed. Empty slots are skipped.
void TSba_BreakdownForm::FreeDetailCharts() {
    for (size_t i = 1; i < Charts.size(); ++i) {
        if (!Charts[i]) continue;
        // Without this m_SecChart would point to a freed chart, and ShowMode or the splitter
        // handler would use it.
        if (m_SecChart == Charts[i]) m_SecChart = DesignChart;
        Charts[i]->Free();
    }
    // Drops the freed pointers and keeps slot 0, the main chart.
    Charts.resize(1);
}

// ---- Rebuild

void TSba_BreakdownForm::FillPageCombo() {
    // Refills the list only when its length differs from the tree's. Row i stands for tree item i,
    // and SelectPage and RestorePageSelection depend on that, so the list must not be sorted or
    // filtered.
    TBreakdownTree* tree = Tree();
    if (!tree || PageComboBox->Items.Count() == tree->Count()) return;
    try {
        PageComboBox->Clear();
        PageComboBox->Hint.clear();
        for (int32_t i = 0; i < tree->Count(); ++i) {
            TBreakdownComponent* page = tree->GetItem(i);
            std::string text = page->Caption;
            // A page below another page also shows its parent's path, so that equal captions can
            // be told apart: "Login" under a parent with path "Shop" reads "Login (Shop)".
            if (page->GetParentId() >= 0 && page->Parent) {
                std::string path;
                page->Parent->GetPathText(path);
                text += " (" + path + ")";
            }
            // The page object goes with the row, and RestorePageSelection finds the row again by
            // comparing this pointer, not the text.
            PageComboBox->Items.AddObject(text, page);
        }
    } catch (const std::exception& e) {
        // A failure here is logged only, so the rebuild goes on and the charts are still drawn.
        LogTraceError(std::string("Breakdown pages not listed: ") + e.what());
    }
}

// Makes the whole window anew from its data: reset, page list, series infos, one chart per info,
// legend, and last the page selection. Each way out returns 0, also when there is no data to show.
// It loses SelectedPage, so a caller that wants to keep it must save it first.
uint8_t TSba_BreakdownForm::Rebuild() {
    ResetWindow();
    SetControlsState(true, false);
    TSba_ChartData* data = Data();
    TSba_BreakdownData* breakdown = BreakdownData();
    if (!data) {
        PrepareRebuild();
        return 0;
    }
    // The tree has to be built before FillPageCombo, which does nothing when there is none.
    if (breakdown) breakdown->EnsureBreakdownTree();
    FillPageCombo();

    // The old legend goes before the charts it describes are replaced; a new one is made further
    // down. The correlation results belong to the old series and are dropped with it.
    if (LegendWindow) FreeAndNil(LegendWindow);
    data->CorrelationMatrix.clear();
    data->SetSmartCorrelation(false);
    data->SmartCorrBase = -1;
    GetChart()->RemoveCorrelationColumns();

    PrepareRebuild();
    data->SetModified(true);
    TDisplayOptions current;
    GetDisplayOptions(current);
    TSba_SeriesInfoArray infos;
    try {
        // Fills infos with one entry per graph, using the display options in force. Data that is
        // not overlay data leaves infos empty, and the code below copes with that.
        if (auto* overlay = dynamic_cast<TSba_OverlayData*>(data)) overlay->BuildOverlay(current, infos);
    } catch (const ESba_NoDataException&) {
        // With no data the old detail charts would still show the previous page, so they are freed
        // before the message is put up.
        FreeDetailCharts();
        ShowNoData();
        return 0;
    }
    // The first graph decides the kind of X axis. Without a first info it counts as time based.
    TimeBasedXAxis = infos.empty() || !infos[0] ? true : infos[0]->TimeBasedX;

    FreeDetailCharts();
    MainChart->FreeAllSeries();
    SeriesTags.clear();

    // The array is sized before AssignUIInfos runs, and both come before the loop that adds the
    // series to the charts.
    UIInfos.SetCount(static_cast<int32_t>(infos.size()));
    InstallUIRules();
    ColorTable->ResetUsage();
    AssignUIInfos();

    // Keeps at least one slot for the main chart even when infos is empty. With five infos the
    // slots are 0 to 4, and 1 to 4 match the tags of the radio buttons.
    Charts.assign(std::max<size_t>(infos.size(), 1), nullptr);
    Charts[0] = MainChart;
    for (size_t i = 0; i < infos.size(); ++i) {
        if (i >= 1) {
            const std::string name = "DetailChart" + std::to_string(i);
            Charts[i] = CreateChild<TChart>(this, TChartPanel, name.c_str(), 0, 0, TChartPanel->Width,
                                            TChartPanel->Height);
            Charts[i]->Visible = false;
        }
        // A graph without series info keeps its empty, hidden chart, so the later slots still
        // match their graph numbers.
        if (!infos[i]) continue;
        TChart& chart = *Charts[i];
        // DetailGraph() follows this index, and SetupBarSeries asks it whether the graph is
        // stacked. The index must therefore name graph i before its series are added.
        if (breakdown) breakdown->DetailGraphIndex = static_cast<int32_t>(i);
        AddSeriesToChartOf(static_cast<int32_t>(i), *infos[i], true, false, chart);
        for (int s = 0; s < chart.SeriesCount(); ++s)
            if (auto* custom = dynamic_cast<TCustomSeries*>(chart.Series(s))) {
                custom->Pointer.Style = TSeriesPointerStyle::psCircle;
                custom->Pointer.HorizSize = custom->Pointer.VertSize = 3;
            }
        // The main chart keeps its own look; the settings below are for detail charts only.
        if (i == 0) continue;
        // The graph index picks the look: 2 has no chart legend, 1 has View3D on, and 3 and 4 have
        // the legend without View3D.
        chart.Legend.Visible = i != 2;
        chart.View3D = i == 1;
        chart.Legend.Alignment = TLegendAlignment::laBottom;
        chart.Legend.Color = chart.BackColor();
        chart.Legend.Frame.Visible = false;
        chart.LeftAxis.Title.Caption.clear();
        chart.BottomAxis.Title.Caption.clear();
        chart.Title.Visible = false;
        chart.AllowPanning = TPanningMode::pmNone;
        chart.SetBackColor(MainChart->BackColor());
        chart.BackWall.Transparent = false;
        chart.OnAfterDraw = [this](TObject* s) { SecChartAfterDraw(s); };
        // Only the response time graph reacts to a click on a series, as only there does a click
        // choose what is shown.
        if (TemplateOfGraph(static_cast<int32_t>(i)) == kBreakdownResponseTimeTemplate)
            chart.OnClickSeries = [this](TChart* c, TChartSeries* s, int v, TMouseButton b, TShiftState sh, int x,
                                         int y) { SecChartClickSeries(c, s, v, b, sh, x, y); };
        // Needs the series in place, since it picks the colours by their titles.
        ColourDetailChart(static_cast<int32_t>(i));
    }

    Apply3D(false);
    // Scatter display gets no click handler. It is set to null explicitly because the same chart
    // may still carry the one from an earlier rebuild.
    if (!infos.empty() && infos[0] && infos[0]->DisplayOptions.DisplayType == sbScatter)
        MainChart->OnClickSeries = nullptr;
    else
        MainChart->OnClickSeries = [this](TChart* c, TChartSeries* s, int v, TMouseButton b, TShiftState sh, int x,
                                          int y) { MainChartClickSeries(c, s, v, b, sh, x, y); };

    // Counted only now, when the main chart has received its series; the legend rows below are
    // worked out from it.
    MainSeriesCount = MainChart->SeriesCount();
    SeriesCount = MainSeriesCount;
    // About half as many rows as series. Halves go to the even number: 4 series give 2.5 and so 2
    // rows, 5 give 3, and 6 give 3.5 and so 4.
    MainChart->Legend.MaxNumRows = static_cast<int>(RoundHalfEven(MainSeriesCount / 2.0 + 0.5));
    MainChart->BottomAxis.MinorTickCount = 4;
    for (int s = 0; s < MainChart->SeriesCount(); ++s) SetupLineSeries(*MainChart->Series(s));
    MainChart->Title.Text = {"Web Page Breakdown"};

    LegendWindow = CreateChild<TLegendForm>(this, LegendPanel, "BreakdownLegend", 0, 0, LegendPanel->Width,
                                           LegendPanel->Height);
    LegendWindow->Visible = false;
    LegendWindow->Align = alClient;
    LegendWindow->Color = clBtnFace;
    // Shows the component's full path as the tip and falls back to the plain name when none is
    // found.
    LegendWindow->SetOnInfoTip([this](const std::string& name, std::string& tip) {
        std::string path;
        tip = ComponentFullPath(name, path) ? path : name;
    });
    LegendWindow->SetOnFullPath([this](const std::string& name, bool& exists, std::string& path) {
        // Remembered for the web resource menu commands, which look the path up again from this
        // name when they are clicked.
        WebResourceName = name;
        exists = ComponentFullPath(name, path);
    });
    LegendWindow->Reset();
    LegendWindow->AttachWindowChart(GetChart());
    LegendWindow->SetSeriesInfoRange(2);
    LegendWindow->Rebuild();

    AddAsTabBtn->ShowHint = true;
    // Has to wait until Charts is filled, because it calls ShowMode, which returns at once for a
    // mode without a slot.
    RestorePageSelection();
    SetSelection(-1, -1);
    UIInfos.Shrink();
    AfterRebuild();
    MainChart->InvalidateLayout();
    return 0;
}

// Gives series with a known keyword in the title their fixed colour. The index must be a filled
// slot of Charts; it is not checked here. Series s of the chart is taken to be series s of the
// info.
void TSba_BreakdownForm::ColourDetailChart(int32_t index) {
    TChart& chart = *Charts[static_cast<size_t>(index)];
    TSba_ChartData* data = Data();
    TSba_SeriesInfo* info = data ? data->GetSeriesInfo(index) : nullptr;
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        TChartSeries& series = *chart.Series(s);
        const TColor colour = BreakdownKeywordColour(series.Title);
        if (colour == clNone) continue;
        try {
            // The data series gets the colour too, because SyncSeriesAppearance copies colours
            // from data to chart and would otherwise undo the change below.
            if (info && s < info->SeriesCount()) info->GetSeries(s)->SetColor(colour);
        } catch (const std::exception&) {
            // A data series that takes no colour keeps its own; the chart series still changes.
        }
        series.SeriesColor = colour;
    }
}

// Takes the page from the path id kept in the data, not from the window, whose selection
// ResetWindow has just cleared. If no page of the tree has that id, the combo box is left without
// a choice.
void TSba_BreakdownForm::RestorePageSelection() {
    if (!HideMessages) ActivateGraphWindow(this);
    TSba_ChartData* data = Data();
    TBreakdownTree* tree = Tree();
    TBreakdownComponent* node = nullptr;
    // Stays negative unless the data names a page, and a negative id skips the search.
    int32_t pathId = -1;
    if (data && tree && tree->Root) {
        bool asParent = false;
        data->GetBreakdownPathId(pathId, asParent);
        if (pathId >= 0) node = tree->Root->FindById(pathId);
    }
    if (node) {
        // Stays -1 when the node is in the tree but not in the list. The combo box is then
        // cleared, and ShowMode returns without drawing.
        SelectedPage = -1;
        for (int i = 0; i < PageComboBox->Items.Count(); ++i)
            if (PageComboBox->Items.Objects(i) == node) SelectedPage = i;
        PageComboBox->SetItemIndex(SelectedPage);
        if (SelectedPage >= 0) PageComboBox->Hint = tree->GetItem(SelectedPage)->Detail;
        // Mode 1 is that of the first radio button, which ResetWindow has checked, so buttons and
        // chart agree.
        ShowMode(1);
    } else {
        SelectedPage = -1;
        PageComboBox->SetItemIndex(-1);
        PageComboBox->Hint.clear();
    }
}

// ---- Modes and pages

void TSba_BreakdownForm::ShowMode(int32_t mode) {
    // Mode 0 is the main chart and is never shown in the lower panel. Nothing is drawn either
    // until a page is selected, so resize and splitter events can call this at any time.
    if (mode < 1 || mode >= static_cast<int32_t>(Charts.size()) || SelectedPage < 0) return;
    // Stores the mode, so that later calls with DetailIndex(), as on a resize or after a click,
    // redraw the same graph.
    if (TSba_BreakdownData* data = BreakdownData())
        if (mode < data->GetGraphCount()) data->DetailGraphIndex = mode;
    // Removes what the previous mode left in the legend area before the builder for the new mode
    // adds its own controls.
    ClearLegendControls();
    ScrollBox1->Visible = false;
    AddAsTabBtn->Visible = false;
    LegendPanel->Width = 0;
    // Hides the chart of the previous mode before m_SecChart moves on; afterwards nothing here
    // would refer to it, and it would stay in the same panel.
    if (m_SecChart) m_SecChart->Visible = false;
    TChart* chart = Charts[static_cast<size_t>(mode)];
    if (!chart) return;
    m_SecChart = chart;
    chart->Visible = false;
    chart->SetParent(TChartPanel);
    chart->Align = alClient;
    if (LegendWindow) LegendWindow->Visible = false;
    ControlPanel->Repaint();
    ChartPanel->Repaint();
    // The layout is chosen by template name, not by mode number, so it follows the graph if the
    // order of the graphs changes. The builders work on m_SecChart, which is why it is set above.
    const std::string name = TemplateOfGraph(mode);
    if (name == kBreakdownBarTemplate)
        BuildBarTable();
    else if (name == kBreakdownResponseTimeTemplate)
        BuildResponseTimeLegend();
    else if (name == kBreakdownNetworkServerTemplate || name == kBreakdownLineTemplate)
        BuildGroupedLegend(name);
    AddAsTabBtn->SetParent(ControlPanel);
    // Keeps the button 3 pixels from the right edge: a panel 732 wide and a button 23 wide give
    // 706, the place set in the constructor.
    AddAsTabBtn->Left = ControlPanel->Width - AddAsTabBtn->Width - 3;
    AddAsTabBtn->Visible = ControlPanel->Width >= kFormWidth;
}

void TSba_BreakdownForm::RadioClick(TObject* sender) {
    auto* radio = dynamic_cast<TRadioButton*>(sender);
    // Ignores the call for a button that is being unchecked, so a change of mode draws only the
    // newly checked one.
    if (!radio || !radio->Checked || SelectedPage < 0) return;
    if (!HideMessages) ShowWaitDialog(kWaitText, "", "");
    ShowMode(static_cast<int32_t>(radio->Tag));
    if (!HideMessages) CloseWaitDialog();
}

void TSba_BreakdownForm::PageComboBoxChange(TObject*) {
    const int index = PageComboBox->ItemIndex();
    if (index >= 0) SelectPage(index);
    TBreakdownTree* tree = Tree();
    // Index and tree are read again after SelectPage, because its rebuild may have changed the
    // selection.
    if (PageComboBox->ItemIndex() >= 0 && tree && SelectedPage >= 0 && SelectedPage < tree->Count())
        PageComboBox->Hint = tree->GetItem(SelectedPage)->Detail;
}

// Picks the first row that starts with the prefix, ignoring case: "log" finds "Login" but not
// "Blog". An empty prefix matches the first row, and without a match the selection stays.
void TSba_BreakdownForm::ChooseMeasurementStartingWith(const std::string& prefix) {
    const std::string wanted = LowerCase(prefix);
    for (int i = 0; i < PageComboBox->Items.Count(); ++i)
        if (LowerCase(PageComboBox->Items[i]).rfind(wanted, 0) == 0) {
            PageComboBox->Select(i);
            return;
        }
}

// The result reads the other way round from what one may expect: SelectPage treats false as page
// accepted and true as refused. Missing data gives true. The second argument is not used.
bool TSba_BreakdownForm::ApplyBreakdownFilter(int32_t itemId, bool) {
    TSba_ChartData* data = Data();
    if (!data) return true;
    ++DataGeneration;
    return data->ShowBreakdownComponent(itemId) != 0;
}

// Breaks down another page: it copies every graph's filter, applies the page, puts the filters
// back if the page is refused, and then rebuilds the window in both cases. An index outside the
// tree changes nothing.
void TSba_BreakdownForm::SelectPage(int32_t pageIndex) {
    TSba_ChartData* data = Data();
    TBreakdownTree* tree = Tree();
    if (!data || !tree || pageIndex < 0 || pageIndex >= tree->Count()) return;
    const std::string waitText = std::string("Breaking") + " " +
                                 (pageIndex < PageComboBox->Items.Count() ? PageComboBox->Items[pageIndex] : "");
    ++DataGeneration;
    // Must be matched by EndBusy on each way out below, the exception path included.
    BeginBusy();
    if (!HideMessages) ShowWaitDialog(waitText, kWaitText, "");
    std::vector<std::unique_ptr<TSba_FilterData>> kept;
    try {
        for (int32_t i = 0; i < data->GetGraphCount(); ++i) {
            // GetFilter answers for the graph chosen by SetViewState, so the state is switched
            // before each filter is read, and again before each is restored.
            data->SetViewState(i);
            auto copy = std::make_unique<TSba_FilterData>();
            if (TSba_FilterData* filter = data->GetFilter()) copy->Assign(*filter);
            // A copy is stored even for a graph without a filter. Entry i of the list therefore
            // belongs to graph i, which the restoring loop counts on.
            kept.push_back(std::move(copy));
        }
        if (!ApplyBreakdownFilter(tree->GetItem(pageIndex)->PathId, true)) {
            // Only an accepted page becomes the selected one. After a refusal SelectedPage still
            // holds the earlier page, and that one is selected again below.
            SelectedPage = pageIndex;
        } else {
            for (int32_t i = 0; i < data->GetGraphCount(); ++i) {
                data->SetViewState(i);
                if (TSba_FilterData* filter = data->GetFilter()) filter->Assign(*kept[static_cast<size_t>(i)]);
            }
            data->SetModified(true);
            // The refused attempt may have altered the data, so it is built again from the
            // restored filters.
            data->Build();
        }
        // Saved because Rebuild resets SelectedPage and then takes it from the data's path id. The
        // saved value is put back afterwards.
        const int32_t selected = SelectedPage;
        SelectedName.clear();
        Rebuild();
        if (selected >= 0 && selected < tree->Count()) {
            SelectedPage = selected;
            PageComboBox->SetItemIndex(selected);
            PageComboBox->Hint = tree->GetItem(selected)->Detail;
        }
    } catch (...) {
        // Ends the busy state and closes the dialog before passing the error on; otherwise the
        // window would stay busy behind an open wait dialog.
        EndBusy();
        if (!HideMessages) CloseWaitDialog();
        throw;
    }
    EndBusy();
    if (!HideMessages) CloseWaitDialog();
    Repaint();
    if (!HideMessages) UpdateBreakdownPanel(true);
}

// Unlike SelectPage it keeps no copy of the filters and ignores the result of
// ShowBreakdownComponent. The page shown afterwards is the one RestorePageSelection reads from the
// data. The answer is true with or without data.
bool TSba_BreakdownForm::SelectBreakdownKind(int32_t value) {
    TSba_ChartData* data = Data();
    if (!data) return true;
    const TCursor cursor = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    data->ShowBreakdownComponent(value);
    Rebuild();
    Screen().SetCursor(cursor);
    return true;
}

// ---- The detail graph as a graph of its own

void TSba_BreakdownForm::AddAsTabBtnClick(TObject*) {
    // Opens the graph of the lower panel in a window of its own. The new graph starts from the
    // template file, then takes over filter, grouping and granularity, and for two templates also
    // the chosen series.
    TSba_ChartData* detail = DetailGraph();
    if (!detail) return;
    const std::string name = TemplateOfGraph(DetailIndex());
    const std::string file = GetDataPath() + name + ".def";
    // The template name becomes part of a file path, so it must be a bare file name without folder
    // parts. An empty or odd name ends the command with a log entry.
    if (!IsPlainFileName(name)) {
        LogTraceError("Missing graph definition file " + file);
        return;
    }
    const std::unique_ptr<TSba_ChartTemplate> tmpl = TSba_ChartTemplate::CreateFromFile(file);
    const std::vector<TSba_Result*> results = GetCurrentResults();
    // Only the first of the current results is passed on; without results the empty list goes
    // through unchanged.
    AddGraphFromTemplate(*tmpl, results.empty() ? results : std::vector<TSba_Result*>{results[0]});
    auto* window = dynamic_cast<TSba_ChartView*>(ActiveGraphView());
    // The new window is found as the active one. If that is still this window, no other graph was
    // activated, and going on would overwrite this window's own filter.
    if (!window || window == this || !window->GetChart()) return;
    TSba_ChartData* target = window->GetChart()->GetChartData();
    if (!target) return;
    TSba_ChartData* current = target->GetCurrentGraph();
    if (TSba_FilterData* filter = current->GetFilter())
        if (TSba_FilterData* source = detail->GetFilter()) filter->Assign(*source);
    if (TSba_GroupByData* groupBy = current->GetAdditionalGroupBy())
        if (TSba_GroupByData* source = detail->GetAdditionalGroupBy()) groupBy->Assign(*source);
    if (auto* single = dynamic_cast<TSba_SingleChartData*>(detail))
        if (TSba_GranularityData* list = single->GetGranularityList(); list && list->Count() > 0)
            target->SetGranularityScale(detail->GetGranularityValue());
    // In these two templates the user picks one series in the lower panel, so the new graph is
    // narrowed to it by turning the series name into dimension values.
    if ((name == kBreakdownNetworkServerTemplate || name == kBreakdownLineTemplate)) {
        TStringList pairs;
        if (auto* single = dynamic_cast<TSba_SingleChartData*>(detail))
            single->SplitMeasurementName(SelectedName, pairs, false, false);
        std::string componentName;
        TSba_FilterData* filter = current->GetFilter();
        for (int i = 0; i < pairs.Count() && filter; ++i) {
            const std::string dimension = pairs.Names(i);
            const std::string value = pairs.ValueFromIndex(i);
            if (dimension == kComponentNameDimension) componentName = value;
            TSba_Dimension* d = filter->FindDimension(dimension);
            // A dimension missing from the filter is looked up in the graph's metadata and added.
            // One unknown there too is skipped, and the remaining pairs are still applied.
            if (!d)
                if (TSba_GraphMetaDataInfo* meta = detail->GetMetaData())
                    if (TSba_Dimension* known = meta->FindDimension(dimension)) d = filter->AddDimension(*known, true);
            if (!d) continue;
            // Clears the copied values first, so the filter keeps only the value of the chosen
            // series and not the whole former list.
            d->ClearValues();
            d->AddValue(value);
        }
        if (!componentName.empty() && filter) {
            TSba_Dimension* d = filter->AddNewDimension(0, kComponentNameDimension, "Event Name", "Breakdown_map", "");
            if (d) {
                d->ClearValues();
                d->AddValue(componentName);
            }
        }
    }
    // The filter was changed in place, so the data is marked as modified before Build, and the
    // window is refreshed only after that.
    target->SetModified(true);
    target->Build();
    window->Refresh();
    if (!HideMessages) {
        ActivateGraphWindow(window);
        UpdateBreakdownPanel(true);
    }
}

// ---- Commands

void TSba_BreakdownForm::UpdateCommands() {
    TSba_ChartData* data = Data();
    // Data that is not ready is treated like no data: all commands are switched off.
    if (!data || data->NotReady) {
        DisableCommands();
        return;
    }
    // The base class goes first, since the lines below override some of the states it sets.
    TSba_ChartForm::UpdateCommands();
    for (TMenuItem* off : {mnuOverlay, Settings1, mnuMergeGraphs}) off->Enabled = false;
    for (TMenuItem* on : {mnuUndoZoom, N3dimensional1, mnuZoomOut, Options1}) on->Enabled = true;
    ActionConfigureMeasurements->Enabled = true;
    ActionLegendColumns->Enabled = true;
    SetCommandEnabled(ActionClearFilter, false);
    btnMerge->Enabled = false;
    ActionStandardize->Checked = data->IsStandardized();
    SetCommandEnabled(ActionStandardize, data->CanStandardize());
    SetCommandEnabled(ActionFindCorr, data->CanFindCorrelation());
    ActionAppSight->Visible = false;
}

// Also locks the page picker and the radio buttons and hides the detail charts. The main chart
// stays visible.
void TSba_BreakdownForm::DisableCommands() {
    TSba_ChartForm::DisableCommands();
    SetControlsState(false, false);
}

void TSba_BreakdownForm::EndBusy() {
    // Tested before the base call, which ends the busy state. A call without a matching BeginBusy
    // leaves the commands untouched.
    if (!IsBusy()) return;
    TSba_ChartForm::EndBusy();
    // Set after the base call, so that these states are the ones that last.
    ActionRawData->Enabled = false;
    actionOverlay->Enabled = false;
    ActionClearFilter->Enabled = false;
    ActionUndoZoom->Enabled = CommandEnabled(ActionUndoZoom);
    Graph1->Enabled = true;
    ActionGraphOptions->Enabled = true;
    btnCrNote->Enabled = true;
    btnArrow->Enabled = true;
    if (!HideMessages) NotifyMainForm(5);
    btnMerge->Enabled = false;
    ActionAppSight->Visible = false;
}

void TSba_BreakdownForm::ChartPopupMenuPopup(TObject* sender) {
    TSba_ChartForm::ChartPopupMenuPopup(sender);
    UpdateCommands();
    TSba_ChartData* data = Data();
    if (!data || data->NotReady) return;
    // 0 stands for the main chart. It is reset on each popup, so a choice left from an earlier
    // menu can't reach ActionGraphOptionsExecute.
    MenuChart = 0;
    // The spot of the click tells which chart is meant. Both values are screen coordinates: with
    // the lower panel's top at 500, a popup at 499 belongs to the main chart and one at 500 to the
    // detail graph.
    const TPoint downTop = DownPanel->ClientToScreen({0, 0});
    if (ChartPopupMenu->PopupY < downTop.Y) return;
    DisableCommands();
    ActionGranularity->Enabled = true;
    if (DetailIndex() > 0) {
        ActionGraphOptions->Enabled = true;
        Options1->Enabled = true;
        // Passes the clicked graph to ActionGraphOptionsExecute, which opens the options for that
        // chart.
        MenuChart = DetailIndex();
    }
}

void TSba_BreakdownForm::ActionGraphOptionsExecute(TObject* sender) {
    // Without a valid detail chart from the popup menu the command works on the main chart as
    // usual.
    if (MenuChart <= 0 || MenuChart >= static_cast<int32_t>(Charts.size()) || !Charts[static_cast<size_t>(MenuChart)]) {
        TSba_ChartForm::ActionGraphOptionsExecute(sender);
    } else {
        {
            // The base handler works on MainChart, so the detail chart takes its place for that
            // call. The inner block ends the swap before ShowMode runs, which must see the real
            // main chart again.
            TMainChartSwap swap(MainChart, *Charts[static_cast<size_t>(MenuChart)]);
            TSba_ChartForm::ActionGraphOptionsExecute(sender);
        }
        // Used up by this one command, so the next call from elsewhere concerns the main chart
        // again.
        MenuChart = 0;
        ShowMode(DetailIndex());
    }
    // Leaves the option editor on the main chart, whichever chart was edited.
    ChartOptionEditor->Chart = MainChart;
}

// ---- Series set-up of every chart

void TSba_BreakdownForm::SetupBarSeries(TChartSeries& series) {
    auto* bar = dynamic_cast<TBarSeries*>(&series);
    // Bars stand side by side with their values shown, unless the detail graph is stacked. Then
    // the marks are hidden and the bars pile up, which is why the graph is looked up after these
    // defaults.
    series.Marks.Style = TSeriesMarksStyle::smsValue;
    if (bar) {
        bar->BarStyle = TBarStyle::bsRectangle;
        bar->MultiBar = TMultiBar::mbSide;
    }
    TSba_ChartData* detail = DetailGraph();
    if (detail && detail->Stacked) {
        series.Marks.Visible = false;
        if (bar) bar->MultiBar = TMultiBar::mbStacked;
    }
}

void TSba_BreakdownForm::SetupLineSeries(TChartSeries& series) {
    if (auto* line = dynamic_cast<TLineSeries*>(&series)) {
        line->Pointer.Visible = true;
        // Copies the series colour to the pen, so the colour must be set before this call. Series
        // of other classes are left alone.
        line->LinePen.Color = series.SeriesColor;
        line->Pointer.Style = TSeriesPointerStyle::psCircle;
    }
}

void TSba_BreakdownForm::SetupAreaSeries(TChartSeries& series) {
    if (auto* area = dynamic_cast<TAreaSeries*>(&series)) {
        area->Pointer.Visible = false;
        area->MultiArea = TMultiArea::maStacked;
    }
}

// Works in two passes: first the UI infos of each graph that has series info, then the saved
// scales of each graph. The second pass ends at the first graph without series info.
void TSba_BreakdownForm::AssignUIInfos() {
    TSba_ChartData* data = Data();
    if (!data) return;
    const TSba_SeriesInfoArray& infos = data->GetSeriesInfos();
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i]) AssignSeriesUIInfos(static_cast<int32_t>(i), *infos[i]);
    const int32_t graphs = data->GetGraphCount();
    for (int32_t i = 0; i < graphs; ++i) {
        TSba_SeriesInfo* info = data->GetSeriesInfo(i);
        if (!info) break;
        TSba_ChartData* graph = data->GetGraph(i);
        // Skips the data object itself, which may turn up as one of its own graphs, so that only
        // separate graphs get their saved scales here.
        if (graph && graph != data) RestoreSavedScales(*graph, *info);
    }
}

// Graph 0, the main chart's graph, decides for the window. Without data or series info the answer
// is sbLine.
TDisplayType TSba_BreakdownForm::GetDisplayType() {
    TSba_ChartData* data = Data();
    TSba_SeriesInfo* info = data ? data->GetSeriesInfo(0) : nullptr;
    return info ? info->DisplayOptions.DisplayType : sbLine;
}

void TSba_BreakdownForm::GetAvailableDisplayOptions(TDisplayOptionsByType& options) {
    // Blanks all entries first, so that types not listed below carry nothing over from the
    // caller's array.
    for (TDisplayOptions& entry : options) entry = TDisplayOptions{};
    for (TDisplayType t : {sbLine, sbScatter, sbNoPoints}) {
        options[t].DisplayType = t;
        options[t].Values = TValueTypeSet::FromBits(4);
    }
}

// Copies visibility, colour and pen width between chart and data series: fromChart true stores
// what the user changed in the chart, false applies the data to the chart. Series are paired by
// position.
void TSba_BreakdownForm::SyncSeriesAppearance(bool fromChart, bool notify) {
    TSba_ChartData* data = Data();
    if (!data || data->NotReady) return;
    for (size_t i = 0; i < Charts.size(); ++i) {
        TSba_SeriesInfo* info = data->GetSeriesInfo(static_cast<int32_t>(i));
        if (!Charts[i] || !info) continue;
        TChart& chart = *Charts[i];
        // Stops at the shorter of the two lists, so extra series on either side stay unchanged.
        for (int j = 0; j < chart.SeriesCount() && j < info->SeriesCount(); ++j) {
            TChartSeries& cs = *chart.Series(j);
            TSba_Series& ds = *info->GetSeries(j);
            auto* line = dynamic_cast<TLineSeries*>(&cs);
            if (fromChart) {
                ds.SetActive(cs.Active);
                info->SetSeriesColor(j, cs.SeriesColor);
                if (line) ds.PenWidth = line->LinePen.Width;
            } else {
                cs.Active = ds.Active();
                cs.SeriesColor = ds.Color();
                ds.FillChartSeries(*info, cs);
                if (line) line->LinePen.Width = ds.PenWidth;
            }
        }
    }
    if (fromChart && notify && !HideMessages) ActivateGraphWindow(this);
}

std::unique_ptr<TGraphic> TSba_BreakdownForm::MakeGraphJpeg(int width, int height) {
    // Draws on a temporary chart, so that size and point style can differ from the screen without
    // touching the main chart.
    TChart* temporary = Create<TChart>(this);
    temporary->Assign(*MainChart);
    // Removes any series that came along with Assign, so the image holds only the copies made
    // below.
    temporary->FreeAllSeries();
    for (int i = 0; i < MainChart->SeriesCount(); ++i) {
        const TChartSeries& source = *MainChart->Series(i);
        // Each copy is a line series whatever the class of its source, so the image shows lines
        // with points in all cases.
        auto copy = std::make_unique<TLineSeries>();
        copy->Title = source.Title;
        copy->Active = source.Active;
        copy->SeriesColor = source.SeriesColor;
        copy->VertAxis = source.VertAxis;
        copy->HorizAxis = source.HorizAxis;
        copy->XValues = source.XValues;
        copy->YValues = source.YValues;
        copy->Labels = source.Labels;
        copy->Colors = source.Colors;
        if (const auto* custom = dynamic_cast<const TCustomSeries*>(&source)) {
            copy->Pointer.Style = custom->Pointer.Style;
            copy->Pointer.HorizSize = custom->Pointer.HorizSize;
            copy->Pointer.VertSize = custom->Pointer.VertSize;
        }
        copy->Pointer.Visible = true;
        temporary->AddSeries(std::move(copy));
    }
    // One -1 is enough to replace both values: 800 by -1 gives the main chart's own width and
    // height, not 800 by its height.
    if (width == -1 || height == -1) {
        width = MainChart->Width;
        height = MainChart->Height;
    }
    std::unique_ptr<TGraphic> image;
    try {
        const std::unique_ptr<TBitmap> bitmap = GetGraphBitmap(temporary, width, height);
        image = BitmapToJpeg(*bitmap);
    } catch (...) {
        // The window owns the temporary chart, so without this call it would stay until the window
        // is destroyed.
        temporary->Free();
        throw;
    }
    temporary->Free();
    return image;
}

// ---- Chart events

void TSba_BreakdownForm::SecChartAfterDraw(TObject* sender) {
    auto* chart = dynamic_cast<TChart*>(sender);
    // Asks for another layout only when FixAxisIncrements reports a change. Asking each time would
    // make every drawing cause the next one.
    if (chart && FixAxisIncrements(*chart)) chart->InvalidateLayout();
}

void TSba_BreakdownForm::SecChartClickSeries(TChart*, TChartSeries* series, int, TMouseButton button, TShiftState,
                                             int, int) {
    TSba_ChartData* data = Data();
    // The right button is left to the context menu; a click with it must not change the selection.
    if (button == TMouseButton::mbRight || !series || !data || data->NotReady || data->SeriesInfoCount() == 0) return;
    if (TemplateOfGraph(DetailIndex()) != kBreakdownResponseTimeTemplate) return;
    // Stored before ShowMode, which builds the legend again for the newly chosen series.
    SelectedName = series->Title;
    ShowMode(DetailIndex());
}

void TSba_BreakdownForm::Splitter3Moved(TObject*) {
    const std::string name = TemplateOfGraph(DetailIndex());
    if (name == kBreakdownBarTemplate) {
        // The bar table is laid out from scratch for the new width, while the grouped legends
        // below only need their widths adjusted.
        ShowMode(DetailIndex());
        return;
    }
    if (name == kBreakdownNetworkServerTemplate || name == kBreakdownLineTemplate) {
        const int n = static_cast<int>(GroupSelectors.size());
        // Counts 14 pixels per row. Ten rows need 141: in a box 141 high or lower a 200 wide panel
        // gives buttons of 177, in a higher one 193. The 16 pixels between them leave room for a
        // scroll bar.
        const int width = LegendPanel->Width - (14 * n + 1 >= ScrollBox1->Height ? 23 : 7);
        for (TRadioButton* r : GroupSelectors) r->Width = width;
        if (m_SecChart) m_SecChart->Width = TChartPanel->Width;
    }
}

void TSba_BreakdownForm::DownPanelResize(TObject*) {
    if (HideMessages) return;
    // Only the active window redraws its detail graph. With no page selected ShowMode returns at
    // once, so early resize events do no harm.
    if (ActiveGraphView() == this) ShowMode(DetailIndex());
}

// ---- Web resources

bool TSba_BreakdownForm::ComponentFullPath(const std::string& name, std::string& path) {
    // Cleared first, so that path is empty whenever the answer is false. Callers must still test
    // the result and not only the text.
    path.clear();
    TBreakdownTree* tree = Tree();
    if (SelectedPage < 0 || !tree || !tree->Root) return false;
    TBreakdownComponent* page = tree->GetItem(SelectedPage);
    TBreakdownComponent* from = page ? page : tree->Root.get();
    const int32_t parentId = page ? page->PathId : -2;
    // The search starts at the selected page, so a component name that also occurs in other pages
    // is looked up in the one on display.
    TBreakdownComponent* node = from->FindByName(name, parentId);
    // A component without Detail text has no path to offer and counts as not found.
    if (!node || node->Detail.empty()) return false;
    path = node->Detail;
    return true;
}

void TSba_BreakdownForm::PopupWebResourcePopup(TObject*) {
    auto* control = dynamic_cast<TControl*>(PopupWebResource->PopupComponent);
    std::string path;
    // The caption of the control that was clicked is taken as the component name. Anything that is
    // not a control gives an empty name, and both menu items are disabled.
    WebResourceName = control ? std::string(control->Caption) : std::string();
    const bool has = control && ComponentFullPath(WebResourceName, path);
    menuPathToClipboard->Enabled = has;
    menuViewPageInBrowser->Enabled = has;
}

void TSba_BreakdownForm::menuPathToClipboardClick(TObject*) {
    std::string path;
    // The path is looked up again on each click instead of being stored with the name, so it fits
    // the page selected at that moment.
    if (!ComponentFullPath(WebResourceName, path)) {
        SilentShowMessage(kNoComponentUrl);
        return;
    }
    Clipboard().SetAsText(path);
}

void TSba_BreakdownForm::menuViewPageInBrowserClick(TObject*) {
    std::string path;
    if (!ComponentFullPath(WebResourceName, path)) {
        SilentShowMessage(kNoComponentUrl);
        return;
    }
    // The component's text is opened only if it is a web address; anything else is passed over
    // without a message.
    if (IsWebAddress(path)) OpenURLInBrowser(path);
}

}  // namespace sba
