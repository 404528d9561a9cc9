#pragma once
// The graph window of Simple, Correlate and ExtDepend graphs: the series of the chart data's first
// series info on MainChart, and the window's own commands: drill down into a point or a series,
// show or hide the transaction breakdown tree, open the web page breakdown of a page and view the
// raw data of a range. The automation server uses it unshown for images and time ranges.
// GUI thread only.
#include <cstdint>
#include <string>

#include "SbaChartForm.h"

namespace sba {

class TSba_ChartData;
class TSba_SeriesInfo;

// The saved scales of Owner back on Info's series when their number matches; else each series
// standardized (Owner standardized), scaled automatically or by its display-settings entry
// (Owner scaling; bar and pie and user scales keep the entry's), or by its entry. Owner's saved
// scales are emptied.
void RestoreSavedScales(TSba_ChartData& owner, TSba_SeriesInfo& info);

class TSba_SingleChartForm : public TSba_ChartForm {
public:
    explicit TSba_SingleChartForm(TComponent* owner = nullptr);
    ~TSba_SingleChartForm() override;
    std::string ClassName() const override { return "TSba_SingleChartForm"; }

    // The chart data's series info 0; nil without chart data or series info.
    TSba_SeriesInfo* GetFirstSeriesInfo();

    // ESba_NoDataException "No Data to display" when the first series info has no series.
    uint8_t Rebuild() override;
    // Nothing changes without a first series info.
    void UpdateCommands() override;
    void AssignUIInfos() override;
    void GetAvailableDisplayOptions(TDisplayOptionsByType& options) override;
    TDisplayType GetDisplayType() override;
    void BeginBusy() override;
    void EndBusy() override;
    void DisableCommands() override;

    // The saved scales of the chart data (a Correlate chart: its second base graph) applied to the
    // first series info's series, then emptied.
    void RestoreSeriesScales();

    // Drills into point PointIndex (or the whole series) of charting series SeriesIndex.
    void DrillDown(int32_t seriesIndex, int32_t pointIndex);
    // The breakdown tree is offered: a Simple chart of a transaction breakdown graph.
    bool TreeCommandAvailable();
    // The page the selection names: the selected point's label when the points are measurements,
    // else the selected series' title; empty without a selected series.
    std::string SelectedPageName();

    // ---- Handlers
    void DrillDown1Click(TObject* sender);
    void ActionRawDataExecute(TObject* sender);
    void ActionShowTreeExecute(TObject* sender);
    void ActionWebPagesBreakdownExecute(TObject* sender);
    void ChartPopupMenuPopup(TObject* sender);

    // ---- Components of this window
    TMenuItem* DrillDown1 = nullptr;  // popup menu
    TMenuItem* DrillDown2 = nullptr;  // View menu
    TAction* ActionShowTree = nullptr;
    TMenuItem* ShowTree1 = nullptr;
    TMenuItem* ShowTransactionBreakdownTree1 = nullptr;
    TAction* ActionWebPagesBreakdown = nullptr;
    TMenuItem* WebPagesBreakdown1 = nullptr;
    TAction* ActionBreakdownInformation = nullptr;  // no behaviour
    TMenuItem* N8 = nullptr;
    TMenuItem* N40 = nullptr;

    // Changes made through the window's commands.
    int32_t ChangeCount = 0;

private:
    void CreateOwnComponents();
    void SetTreeCaptions();
    TSba_ChartData* Data();

    bool savedDrillDownEnabled_ = false;
    bool savedShowTreeEnabled_ = false;
};

}  // namespace sba
