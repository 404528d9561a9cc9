#pragma once
// The measurement description window: for one measurement of the attached graph its monitor
// type, description, SQL statement and, for Siebel request measurements, the request's URL. Any
// measurement of the graph can be picked from its list; the legend points it at its selected
// line. The window shows itself only while the graph has descriptions. GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "EditButtons.h"
#include "ExtCtrls.h"
#include "OrderedMaps.h"
#include "SbaChartView.h"
#include "SbaSeriesInfo.h"
#include "StdCtrls.h"

namespace sba {

class TFrmMsrNameProps;
class TSba_IdsDimension;
class TSba_Series;

class TSeriesDescribeForm : public TSba_ChartView {
public:
    explicit TSeriesDescribeForm(TComponent* owner = nullptr);
    ~TSeriesDescribeForm() override;
    std::string ClassName() const override { return "TSeriesDescribeForm"; }

    // The series infos copied from the chart data with their descriptions loaded, the list
    // refilled; shown when any series info has descriptions, else hidden.
    uint8_t Rebuild() override;
    // The loaded descriptions are cleared from the chart's series infos.
    void ReleaseChart() override;

    // Chooses the entry of exactly these indices (none when there is no such entry) and shows
    // it, without the change handler.
    void ShowSeries(int32_t seriesInfo, int32_t series, int32_t value);

    // A person picking entry I of comboSeries.
    void comboSeriesChange(TObject* sender);
    void btnStayOnTopClick(TObject* sender);
    void btnCloseClick(TObject* sender);
    void FormDeactivate(TObject* sender);
    void PopupCloseUp(TObject* sender, bool& accept);

    // One entry of comboSeries.
    struct TEntry {
        int32_t SeriesInfo = -1;
        int32_t Series = -1;
        int32_t Value = -1;  // -1 for the whole series
    };
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    const TEntry& Entry(int32_t i) const { return entries_.at(static_cast<size_t>(i)); }

    // ---- Components
    TLabel* LabelMeasurement = nullptr;
    TComboBox* comboSeries = nullptr;
    TPopupEdit* dxPopupEditMsrName = nullptr;
    TFrmMsrNameProps* FrmMsrNameProps = nullptr;
    TSpeedButton* btnStayOnTop = nullptr;
    TLabel* LabelMonitorType = nullptr;
    TEdit* edtMonitorType = nullptr;
    TPanel* PanelAll = nullptr;
    TPanel* PanelURL = nullptr;
    TMemo* MemoURL = nullptr;
    TPanel* PanelDescAndSQL = nullptr;
    TPanel* PanelDesc = nullptr;
    TMemo* memoDescription = nullptr;
    TPanel* PanelSQL = nullptr;
    TMemo* edSQLView = nullptr;  // read-only, SQL highlighted
    TButton* btnClose = nullptr;
    TButton* btnHelp = nullptr;

    // ---- Own state
    TSba_SeriesInfoArray SeriesInfos;
    bool StayOnTop = false;
    TSba_Series* CurrentSeries = nullptr;
    int32_t CurrentSeriesInfo = -1;
    int32_t CurrentSeriesIndex = -1;
    int32_t CurrentValue = -1;
    // Runs after the user picked another entry.
    std::function<void(TSeriesDescribeForm*)> OnSeriesChange;
    // The ids dimension behind each series info's descriptions, or nil.
    std::vector<TSba_IdsDimension*> DescriptionDimensions;
    std::unique_ptr<TMapStrToStr> URLMap;
    bool FreeOnClose = false;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TPanel* NewPanel(const char* name, TWinControl* parent, TAlign align);
    TMemo* NewMemo(const char* name, TWinControl* parent);
    void FillList();
    void ReadURLMap();
    void ShowEntry(int32_t index, bool byUser);
    bool NeedsURL() const;

    std::vector<TEntry> entries_;
};

}  // namespace sba
