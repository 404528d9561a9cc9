#pragma once
// The graph window of web page breakdowns (chart type 5): the main chart shows the transaction's
// pages or components; below it the user picks a page of the breakdown tree and one of four detail
// charts of that page (download time as bars, component response times, download-time parts and
// time to first buffer over time), each with its legend panel: the bar table, the legend window or
// grouped selectors. Every detail chart is one base graph of the breakdown chart data, known by its
// template name. The automation server uses the window unshown for its images. GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Legend.h"
#include "SbaChartForm.h"

namespace sba {

class TBreakdownTree;
class TSba_BreakdownData;

inline constexpr char kBreakdownBarTemplate[] = "BreakdownBar";
inline constexpr char kBreakdownResponseTimeTemplate[] = "BreakdownLineResponseTime";
inline constexpr char kBreakdownLineTemplate[] = "BreakdownLine";
inline constexpr char kBreakdownNetworkServerTemplate[] = "BreakdownLineNetworkServer";
inline constexpr char kNoComponentUrl[] = "Component has no URL";

// The colour of a detail chart's series by the first keyword in its upper-cased title; clNone
// when it holds none.
TColor BreakdownKeywordColour(const std::string& title);
// The grouped legend's group of a series title: up to its last ".", the whole title without one.
std::string BreakdownGroupName(const std::string& title);

class TSba_BreakdownForm : public TSba_ChartForm, public ILegendBreakdownWindow {
public:
    explicit TSba_BreakdownForm(TComponent* owner = nullptr);
    ~TSba_BreakdownForm() override;
    std::string ClassName() const override { return "TSba_BreakdownForm"; }

    // ---- The base window's operations
    void UpdateCommands() override;
    uint8_t Rebuild() override;
    void SetupBarSeries(TChartSeries& series) override;
    void SetupLineSeries(TChartSeries& series) override;
    void SetupAreaSeries(TChartSeries& series) override;
    // The display settings of every series info, then the saved scales per base graph.
    void AssignUIInfos() override;
    // Line, scatter and no-points with option byte 4.
    void GetAvailableDisplayOptions(TDisplayOptionsByType& options) override;
    // Series info 0's display type, sbLine without one.
    TDisplayType GetDisplayType() override;
    void EndBusy() override;
    // Line-series copies of the main chart's series with visible pointers, on a temporary chart.
    std::unique_ptr<TGraphic> MakeGraphJpeg(int width, int height) override;
    void DisableCommands() override;
    void SyncSeriesAppearance(bool fromChart, bool notify) override;
    // Shows the breakdown of component Id and rebuilds; true.
    bool SelectBreakdownKind(int32_t value) override;
    // Filters the base graphs by component Id and builds: true when no data came back.
    bool ApplyBreakdownFilter(int32_t itemId, bool flag) override;

    // ---- The legend window's questions
    void ChooseMeasurementStartingWith(const std::string& prefix) override;
    void SetSelectedMeasurementName(const std::string& name) override { SelectedName = name; }

    // ---- Window steps
    void ResetWindow();
    void SetControlsState(bool enabled, bool chartsVisible);
    // Mode 1 to the number of charts - 1, only with a selected page.
    void ShowMode(int32_t mode);
    void SelectPage(int32_t pageIndex);
    void AddAsTabBtnClick(TObject* sender);
    void PageComboBoxChange(TObject* sender);
    void RadioClick(TObject* sender);
    void Splitter3Moved(TObject* sender);
    void DownPanelResize(TObject* sender);
    void ChartPopupMenuPopup(TObject* sender);
    void ActionGraphOptionsExecute(TObject* sender);
    void SecChartClickSeries(TChart* sender, TChartSeries* series, int valueIndex, TMouseButton button,
                             TShiftState shift, int x, int y);
    void SecChartAfterDraw(TObject* sender);
    void PopupWebResourcePopup(TObject* sender);
    void menuPathToClipboardClick(TObject* sender);
    void menuViewPageInBrowserClick(TObject* sender);
    // A component's full path: the Detail of the node named Name under the selected page; false
    // without a selected page, a node or a Detail.
    bool ComponentFullPath(const std::string& name, std::string& path);

    // ---- Detail charts and legend panels
    // The base window's series routine for Chart.
    void AddSeriesToChartOf(int32_t index, TSba_SeriesInfo& info, bool onBottomAxis, bool onRightAxis, TChart& chart);
    void BuildBarTable();
    void BuildResponseTimeLegend();
    void BuildGroupedLegend(const std::string& templateName);
    void SelectGroup(int32_t index);
    void ClearLegendControls();
    // The template name of base graph Index ("" outside them).
    std::string TemplateOfGraph(int32_t index);
    // The breakdown data's detail graph index (1 for other chart data).
    int32_t DetailIndex();
    TSba_BreakdownData* BreakdownData();
    TBreakdownTree* Tree();

    // ---- Components
    TSplitter* Splitter1 = nullptr;
    TPanel* DownPanel = nullptr;
    TPanel* ControlPanel = nullptr;
    TMemo* Memo7 = nullptr;
    TComboBox* PageComboBox = nullptr;
    std::array<TRadioButton*, 4> Radios{};  // Radio1 .. Radio4
    TSpeedButton* AddAsTabBtn = nullptr;
    TSplitter* Splitter2 = nullptr;
    TPanel* ChartPanel = nullptr;
    TPanel* LegendPanel = nullptr;
    TSplitter* Splitter3 = nullptr;
    TPanel* TChartPanel = nullptr;
    TChart* m_SecChart = nullptr;  // the detail chart shown (the hidden design-time chart at first)
    TChart* DesignChart = nullptr;  // the design-time chart, which the field falls back to
    TScrollBox* ScrollBox1 = nullptr;
    TPopupMenu* PopupWebResource = nullptr;
    TMenuItem* menuPathToClipboard = nullptr;
    TMenuItem* menuViewPageInBrowser = nullptr;

    // ---- State
    std::vector<TChart*> Charts;  // entry 0 MainChart; the others the window's own
    TLegendForm* LegendWindow = nullptr;
    int32_t SelectedPage = -1;
    std::array<TLabel*, 3> HeaderLabels{};
    std::vector<TLabel*> ValueLabels;
    std::vector<std::vector<TLabel*>> RowLabels;
    std::vector<std::string> GroupNames;
    std::vector<std::vector<int32_t>> GroupMembers;
    std::vector<TRadioButton*> GroupSelectors;
    std::string SelectedName;
    int32_t MenuChart = 0;
    std::string WebResourceName;
    int32_t MainSeriesCount = 0;

private:
    TSba_ChartData* Data();
    TSba_ChartData* DetailGraph();
    void FillPageCombo();
    void RestorePageSelection();
    void ColourDetailChart(int32_t index);
    void FreeDetailCharts();
    void HighlightSelectors();
    TLabel* NewLegendLabel(TWinControl* parent, int left, int top, int width, int height);
};

}  // namespace sba
