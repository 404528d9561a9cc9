#pragma once
// The "Time Range" page of the automatic-correlation dialog: the graph's measurements (only the
// one to correlate visible) against the running Vusers, a green start bar and a red end bar that
// are dragged or typed as "hhh:mm:ss", and suggested Trend and Feature ranges walked through with
// Best, Previous and Next. The chart runs in days from the scenario start; the fields hold seconds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Chart.h"
#include "Forms.h"
#include "Mask.h"
#include "SbaSeries.h"
#include "StatisticClasses.h"

namespace sba {

class TSmartCorrInputForm;

inline constexpr int kSmartCorrTimeRangeHelp = 605;
inline constexpr char kRunningVusersText[] = "Running Vusers";

class TSmartCorrTimeRangeForm : public TForm {
public:
    explicit TSmartCorrTimeRangeForm(TComponent* owner = nullptr);
    ~TSmartCorrTimeRangeForm() override;
    std::string ClassName() const override { return "TSmartCorrTimeRangeForm"; }

    // Chart: the graph window's chart component (nil: no measurements). VuserSeries is copied
    // when FirstTime (nil or empty: none); otherwise the copies of the first Init are used.
    void Init(TSmartCorrInputForm* owner, const TChart* chart, bool firstTime, bool fullRangeAvailable, double toTime,
              double fromTime, int32_t step, double maxTime, double minTime, double scenarioStart, int32_t index,
              const std::vector<const TChartSeries*>* vuserSeries, const TScaleArray& scales);
    void SelectMeasurement(int32_t index);
    void SetRange(double fromTime, double toTime);
    void PositionBars();
    // Minutes and seconds of a fully typed "hhh:mm:ss" are cut to 59.
    void NormalizeTimeText(TMaskEdit& edit);
    bool ValidateRange();
    enum TSuggestAction : int32_t { saCurrent = 0, saBest = 1, saNext = 2, saPrev = 3 };
    void Suggest(bool recompute, int32_t action);

    // The bottom-axis pixel of a time in seconds.
    int TimeToPixel(double seconds) const;
    // The number of measurement series on the chart (the Vuser series follow them).
    int32_t MeasurementCount() const;

    // ---- Handlers
    void FormShow(TObject* sender);
    void FormPaint(TObject* sender);
    void Chart1AfterDraw(TObject* sender);
    void Chart1MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ShapeMouseDown(TShape* bar, TMouseButton button);
    void ShapeMouseUp(TShape* bar);
    void Timer1Timer(TObject* sender);
    void Timer2Timer(TObject* sender);
    void FromEditChange(TObject* sender);
    void ToEditChange(TObject* sender);
    void FromEditExit(TObject* sender);
    void ToEditExit(TObject* sender);
    void btnSuggestBestClick(TObject* sender);
    void btnSuggestPrevClick(TObject* sender);
    void btnSuggestNextClick(TObject* sender);
    void ComboSuggestByChange(TObject* sender);
    void ShowFullRangeBtnClick(TObject* sender);
    void TimerHintTimer(TObject* sender);

    TChart* Chart1 = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TMemo* HintMemo = nullptr;
    TTimer* Timer1 = nullptr;
    TTimer* Timer2 = nullptr;
    TLabel* Label1 = nullptr;
    TMaskEdit* FromEdit = nullptr;
    TMaskEdit* ToEdit = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TShape* Shape1 = nullptr;
    TShape* Shape1Top = nullptr;
    TShape* Shape1Bottom = nullptr;
    TShape* Shape1Shade = nullptr;
    TShape* Shape1TopShade = nullptr;
    TShape* Shape1BottomShade = nullptr;
    TShape* Shape2 = nullptr;
    TShape* Shape2Top = nullptr;
    TShape* Shape2Bottom = nullptr;
    TShape* Shape2Shade = nullptr;
    TShape* Shape2TopShade = nullptr;
    TShape* Shape2BottomShade = nullptr;
    TButton* ShowFullRangeBtn = nullptr;
    TLabel* ShowFullRangeLabel = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TComboBox* ComboSuggestBy = nullptr;
    TLabel* LabelSuggestBy = nullptr;
    TButton* btnSuggestBest = nullptr;
    TButton* btnSuggestPrev = nullptr;
    TButton* btnSuggestNext = nullptr;
    TCheckBox* CheckboxAutoSuggest = nullptr;
    TTimer* TimerHint = nullptr;

    TSmartCorrInputForm* OwnerDialog = nullptr;  // not owned
    double MinTime = 0, MaxTime = 0;
    int32_t Step = 0;
    double FromTime = 0, ToTime = 0;
    int32_t SelectedIndex = -1;
    int32_t VuserCount = 0;
    bool Ready = false;
    std::vector<std::unique_ptr<TChartSeries>> VuserSeries;
    double ScenarioStart = 0;
    bool Painted = false;
    std::unique_ptr<TSba_AllSuggests> Suggests;
    TPoint LastMouse;

private:
    struct TBar {
        TShape* Bar;
        TShape* Top;
        TShape* Bottom;
        TShape* Shade;
        TShape* TopShade;
        TShape* BottomShade;
    };
    TBar Bar(const TShape* shape) const;
    // Left edge of the bar and its caps and shadows; the bars span the plot vertically.
    void PlaceBar(const TBar& bar, int left);
    void ColorBar(const TBar& bar, TColor color);
    void DragTick(TShape* dragged);
    // Writes a time into an edit with the edit handlers held off.
    void ShowTime(TMaskEdit& edit, double seconds);
    void AttachEditHandlers(bool attach);
    // A valid range in the edits becomes FromTime and ToTime (both, so that they stay in order).
    void TakeEditTimes();
    // An edit's seconds; false when its text is no complete time.
    static bool EditSeconds(const TMaskEdit& edit, double& seconds);
    // Adds a copy of Source on Chart1, its times shifted to days since the scenario start.
    TChartSeries* CopyOntoChart(const TChartSeries& source);
    double StartShift() const;
    // The hint text of the control under Point (page coordinates), empty over none.
    std::string HintAt(TPoint point) const;
};

}  // namespace sba
