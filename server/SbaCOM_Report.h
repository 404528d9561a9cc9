#pragma once
// TSbaCOM_Report: one graph of the session handed to the client: a graph window that is never
// shown (owned: freed with the last reference) and the report ID the report manager gave it. It
// renders the graph as image files and reads and changes the chart's titles, measurements,
// colours, scale factors, granularity, notes, zoom and time filter. Errors of the image, colour
// and scale methods come back in their HRESULT out value with a settings-log line; methods that
// need a chart or a chart component give their neutral answers without one.
#include <cstdint>
#include <string>

#include "Classes.h"
#include "KestrelCOM_IMP.h"
#include "SbaChartView.h"

namespace sba {

class TChart;
class TSbaCOM_ReportManager;
class TSba_ChartData;
class TSba_Dimension;

// A client colour 0xRRGGBB as the chart layer holds it (0x00BBGGRR), and back; values below 0 or
// above 0xFFFFFF give 0.
int32_t RgbToChartColor(int32_t value);

class TSbaCOM_Report : public TKestrelAutoObject<ISba_Report> {
public:
    TSbaCOM_Report() : TKestrelAutoObject("TSbaCOM_Report") {}
    ~TSbaCOM_Report() override;

    // The report takes the window.
    void SetView(TComponentPtr<TSba_ChartView> window) { window_ = std::move(window); }
    // The window goes (its tables through the session's database that is still open): a report a
    // client still holds after its session closed answers without a graph.
    void FreeView() { window_.reset(); }
    // The report manager that made the report (not counted): told when the report goes.
    void SetManager(TSbaCOM_ReportManager* manager) { manager_ = manager; }
    TSba_ChartView* GetView() const { return window_.get(); }
    void SetReportID(int32_t id) { reportId_ = id; }
    int32_t ReportID() const { return reportId_; }

    // The window's graph filtered by Dimension alone: 0 with data, 1 (the previous filter back)
    // without, E_FAIL for an error.
    HRESULT ApplyFilterToReport(const TSba_Dimension& dimension);

    HRESULT GetGraphAsJPEG(BSTR FileName, int32_t Width, int32_t Height, int32_t LegendInGraph, HRESULT* Value) override;
    HRESULT GetGraphTitle(BSTR* Value) override;
    HRESULT GetMeasurementCount(int32_t* Value) override;
    HRESULT GetMeasurementName(int32_t index, BSTR* Value) override;
    HRESULT IsMeasurementShown(int32_t index, int32_t* Value) override;
    HRESULT ShowMeasurement(int32_t index, int32_t ShowIt, HRESULT* Value) override;
    HRESULT GetMeasurementColor(int32_t index, int32_t* Value) override;
    HRESULT CanHideMeasurements(int32_t* Value) override;
    HRESULT GetGraphAsGif(BSTR FileName, int32_t Width, int32_t Height, int32_t LegendInGraph, HRESULT* Value) override;
    HRESULT GetDescription(BSTR* Value) override;
    HRESULT GetAsData(BSTR FilePath, HRESULT* Value) override;
    HRESULT GetNotes(BSTR* Value) override;
    HRESULT SetNotes(BSTR NoteText, HRESULT* Value) override;
    HRESULT ZoomX(int32_t from, int32_t to_, HRESULT* Value) override;
    HRESULT GetGranularity(int32_t* Gran, int32_t* Max, int32_t* Min, int32_t* TimeScale, HRESULT* Value) override;
    HRESULT GetType(VARIANT_BOOL* Value) override;
    HRESULT IsXElapsedTime(VARIANT_BOOL* Param1) override;
    HRESULT SetGranularity(int32_t NewGran, int32_t TimeScale, HRESULT* Param3) override;
    HRESULT GetStartEndTime(int32_t* startT, int32_t* endT, HRESULT* Value) override;
    HRESULT GetReportObject(int32_t* Value) override;
    HRESULT GetReportID(int32_t* Value) override;
    HRESULT GetCustomData(BSTR* CustomData) override;
    HRESULT SetCustomData(BSTR CustomData) override;
    HRESULT SetGraphColors(int32_t BackColor, int32_t PanelColor, int32_t LeftWallColor, int32_t BottomWallColor,
                           HRESULT* Value) override;
    HRESULT GetScaleForMeasurement(BSTR Name, double* Scale) override;
    HRESULT SetScaleForMeasurement(BSTR Name, double Scale, HRESULT* Value) override;
    HRESULT GetGraphAsPng(BSTR FileName, int32_t Width, int32_t Height, int32_t LegendInGraph, HRESULT* Value) override;
    HRESULT Get3DPercent(int32_t* Value) override;
    HRESULT Set3DPercent(int32_t lngPercent) override;
    HRESULT SetGraphTitle(BSTR bsNewTitle) override;
    HRESULT GetMeasurementsData(VARIANT* RetValue) override;
    HRESULT ApplyTimeFilter(int32_t from, int32_t to_, HRESULT* RetValue) override;

private:
    template <class F, class... Outs>
    HRESULT Run(F&& body, Outs*... outs) {
        return Guard(ISba_Report::InterfaceID, std::forward<F>(body), outs...);
    }
    // Nil without a window or a chart component.
    TChart* TeeChart() const;
    // The chart data of the window's chart, or nil.
    TSba_ChartData* ChartData() const;
    void GetGranularityValues(int32_t& gran, int32_t& max, int32_t& min, int32_t& timeScale);
    void ImageFailed(const char* method, const std::exception& e, HRESULT* Value);

    TComponentPtr<TSba_ChartView> window_;
    TSbaCOM_ReportManager* manager_ = nullptr;
    int32_t reportId_ = 0;
};

}  // namespace sba
