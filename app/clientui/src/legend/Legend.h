#pragma once
// The legend of a graph: one row per measurement line of the attached chart with a check box
// (the line is drawn), a colour swatch and the chart's legend columns. From it the lines are
// shown, hidden, highlighted on the chart and sorted, and the column, colour/scale and
// description windows are opened. The legend never owns the chart: it reads the chart data's
// series infos, writes visibility, colour, scale and pen width back into their series, and asks
// its graph window to redraw. The rows reach the chart at the list's pre-paint stage. GUI thread
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditButtons.h"
#include "ImgList.h"
#include "ListView.h"
#include "Menus.h"
#include "SbaChartView.h"
#include "SbaLegendColumns.h"
#include "SbaSeriesInfo.h"
#include "StringList.h"

namespace sba {

class TFrmMsrNameProps;
class TSba_ChartData;
class TSba_ChartForm;
class TSeriesDescribeForm;

// The direction every legend sorts in: 1 ascending, -1 descending; 1 after every reset.
extern int32_t LegendSortDirection;

// What a breakdown window offers its secondary legend: its list of measurements and the name of
// the measurement chosen in it.
class ILegendBreakdownWindow {
public:
    // Chooses the first entry of the window's measurement list that begins with Prefix (ignoring
    // case); nothing when none does.
    virtual void ChooseMeasurementStartingWith(const std::string& prefix) = 0;
    virtual void SetSelectedMeasurementName(const std::string& name) = 0;

protected:
    ~ILegendBreakdownWindow() = default;
};

// The data of one legend row.
class TLineInfo {
public:
    int32_t SeriesInfoIndex = 0;
    int32_t SeriesIndex = 0;  // 0 for every row of a pie series info
    int32_t LineIndex = 0;    // indexes the stored pen widths and outline flags
    TColor Color = 0;
    bool Checked = false;  // the check state last written to the chart
    std::string Name;
    std::string Scale;
    int32_t ValueIndex = -1;  // the pie value of the row, -1 for a whole series
    bool Scalable = true;
};

// The swatches of the rows: image i is a 30 x 30 square of the colour whose decimal text is
// entry i.
class TLegendColors : public TPersistent {
public:
    explicit TLegendColors(TImageList* images) : images_(images) {}
    // The swatch of that colour text, added on first use.
    int IndexOf(const std::string& colorText);
    int Count() const { return texts_.Count(); }
    void Clear();

private:
    TImageList* images_;  // the form's
    TStringList texts_;
};

// A row's name: the info-tip handler may fill the tip, the full-path handler answers whether a
// full path exists and which.
using TLegendInfoTipHandler = std::function<void(const std::string& name, std::string& tip)>;
using TLegendFullPathHandler = std::function<void(const std::string& name, bool& exists, std::string& path)>;

class TLegendForm : public TSba_ChartView {
public:
    explicit TLegendForm(TComponent* owner = nullptr);
    ~TLegendForm() override;
    std::string ClassName() const override { return "TLegendForm"; }

    // ---- View operations
    // Clears the highlight, takes the main window's active graph window, holds the chart and,
    // for a chart document, resets and rebuilds; anything else detaches. 0.
    uint8_t AttachChart(TSba_Document* chart) override;
    uint8_t DetachChart() override;
    uint8_t Rebuild() override;

    // ---- What other windows call
    void Reset();
    // As AttachChart, without the rebuild (the breakdown window's secondary legend).
    uint8_t AttachWindowChart(TSba_Document* chart);
    // From then on only series info Index is shown (ignored outside the series infos).
    void SetSeriesInfoRange(int32_t index);
    // The row named Name, else the first named Name + ":" and more, becomes current and is drawn
    // even while unchecked, until the user selects another row.
    void SetSelectedMeasurement(const std::string& name);
    // The chart window's click: the rows of that series and value selected.
    void SelectLine(int32_t seriesInfo, int32_t series, int32_t value);
    // Sorts by the first column of that type (the caller sets the direction first).
    void SortByColumnType(uint8_t type, bool checkedFirst);
    // Sorts by list column c in the process-wide direction.
    void SortByColumn(int32_t column);
    void ConfigureMeasurements();
    void ConfigureColumns();
    void ShowMeasurementDescription();
    void ClearHighlight();
    bool HasDescriptions();
    // Copies Item with copies of its sub-items before MenuItemEndBD1.
    void AddBreakdownMenuItem(const TMenuItem& item);
    void ClearBreakdownMenuItems();
    void SetOnInfoTip(TLegendInfoTipHandler handler);
    void SetOnFullPath(TLegendFullPathHandler handler) { fullPathHandler_ = std::move(handler); }
    // The description window the rows are shown in (not owned; forgotten when it goes).
    void SetDescribeWindow(TSeriesDescribeForm* window);
    TSeriesDescribeForm* DescribeWindow() const { return describeWindow_; }

    // ---- Applying the rows to the chart (the list's pre-paint stage)
    void ApplyAll();
    void ApplyCheckMarks();
    void ApplyVisibility();
    void ApplyPenWidths(int32_t selectedWidth = -1, int32_t otherWidth = -1);
    void ApplyChartSelection();
    void NotifyChart();
    void AnimateCurrentLine();

    // ---- Handlers
    void LegendAdvancedCustomDraw(TObject* sender, const TRect& rect, TCustomDrawStage stage, bool& defaultDraw);
    void LegendClick(TObject* sender);
    void LegendColumnClick(TObject* sender, TListColumn* column);
    void LegendColumnRightClick(int32_t column);
    // The mouse at (X, Y) of the list.
    void LegendContextPopup(int x, int y);
    void LegendInfoTip(TObject* sender, TListItem* item, std::string& tip);
    void LegendKeyUp(uint16_t key);
    void LegendSelectItem(TObject* sender, TListItem* item, bool selected);
    void PopupMenu1Popup(TObject* sender);
    void Show1Click(TObject* sender);
    void Hide1Click(TObject* sender);
    void ShowOnlySelected1Click(TObject* sender);
    void ShowAll1Click(TObject* sender);
    void Animate1Click(TObject* sender);
    void BreakDownClick(TObject* sender);
    void WebPagesBreakdownForTransaction1Click(TObject* sender);
    void Asc1Click(TObject* sender);
    void Desc1Click(TObject* sender);
    void menuCopyFullPathClick(TObject* sender);
    void menuViewPageInBrowserClick(TObject* sender);

    // ---- Reading the state
    // The window the legend selects on and notifies; nil without one.
    TSba_ChartForm* GraphWindow() const { return graphWindow_; }
    int32_t RowCount() const { return Legend->Count(); }
    TListItem* Row(int32_t i) const { return Legend->Items(i); }
    TLineInfo* LineOf(const TListItem* row) const { return row ? static_cast<TLineInfo*>(row->Data) : nullptr; }
    TSba_Series* SeriesOf(const TLineInfo& line) const;
    TSba_SeriesInfo* SeriesInfoOf(const TLineInfo& line) const;
    TSba_ChartData* ChartData();
    // Chart, chart data with NotReady clear and a series info at the first index.
    bool IsLegendReady();

    // ---- Components
    TListView* Legend = nullptr;
    TPopupEdit* dxPopupEditMsrName = nullptr;
    TFrmMsrNameProps* FrmMsrNameProps = nullptr;
    TImageList* SwatchImages = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* menuCopyFullPath = nullptr;
    TMenuItem* menuViewPageInBrowser = nullptr;
    TMenuItem* Show1 = nullptr;
    TMenuItem* Hide1 = nullptr;
    TMenuItem* ShowOnlySelected1 = nullptr;
    TMenuItem* ShowAll1 = nullptr;
    TMenuItem* MenuItemBeginBD1 = nullptr;
    TMenuItem* MenuItemEndBD1 = nullptr;
    TMenuItem* Configure1 = nullptr;
    TMenuItem* menuShowMeasDesc = nullptr;
    TMenuItem* Animate1 = nullptr;
    TMenuItem* BreakDown = nullptr;
    TMenuItem* WebPagesBreakdownForTransaction1 = nullptr;
    TMenuItem* FindCorrMenuItem = nullptr;
    TMenuItem* SortColumn1 = nullptr;
    TMenuItem* Asc1 = nullptr;
    TMenuItem* Desc1 = nullptr;
    TMenuItem* Columns1 = nullptr;

    // ---- Own state
    bool Updating = false;
    bool CheckMarksChanged = false;
    bool RedrawNeeded = false;
    bool PenWidthsChanged = false;
    TSba_SeriesInfoArray SeriesInfos;
    int32_t LineCount = 0;
    int32_t ColumnCount = 0;
    std::unique_ptr<TLegendColors> Colors;
    std::vector<std::unique_ptr<TLineInfo>> Lines;
    bool Animate = false;
    int32_t CurrentLine = -1;
    TLegendColumnsArray Columns;
    uint8_t SortColumnType = lcMeasurement;
    bool ColumnRightClicked = false;
    int32_t RightClickedColumn = -1;
    std::vector<int32_t> StoredWidths;
    std::vector<uint8_t> StoredOutlines;
    int32_t FirstInfo = 0;
    int32_t LastInfo = -1;
    bool RangeFixed = false;
    bool FullPathAvailable = false;
    std::string FullPath;
    bool NumericSort = true;
    bool CheckedFirstSort = false;
    bool ShowSelectedLines = false;
    bool KeepOneChecked = true;

protected:
    // The menu copies go and the watched windows are forgotten before the components are freed.
    void BeforeDestruction() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void CreateComponents();
    void CreateMenu();
    TMenuItem* NewItem(const char* name, const char* caption, TNotifyEvent onClick = nullptr);
    void ClearRows();
    void AddRows(int32_t infoIndex, TSba_SeriesInfo& info, int32_t offset);
    void SelectBreakdownComponentLines();
    void PlaceNameButton();
    void SetGraphWindow(TSba_ChartForm* window);
    // The graph window as a breakdown window; nil for any other.
    ILegendBreakdownWindow* BreakdownWindow() const;
    bool IsLineType(const TSba_SeriesInfo& info) const;
    int CompareRows(const TListItem* a, const TListItem* b, int32_t column);
    TListItem* RowAtLine(int32_t current) const;
    // The first selected row's name cut before its first ":".
    std::string SelectedBaseName() const;
    void SetChecks(const std::function<bool(TListItem&)>& checked);

    TSba_ChartForm* graphWindow_ = nullptr;  // not owned
    TSeriesDescribeForm* describeWindow_ = nullptr;  // not owned
    TLegendInfoTipHandler infoTipHandler_;
    TLegendFullPathHandler fullPathHandler_;
    std::vector<TMenuItem*> breakdownItems_;  // owned copies
};

}  // namespace sba
