#pragma once
// The "Auto Correlate" dialog: the measurement to correlate, the time range page and the
// correlation options page. The caller initialises it, shows it modally and, after OK, reads
// SelectedName, CheckedCategories, FromTime, ToTime, Granularity, TopCount and GoodCorr.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Forms.h"
#include "SbaSeries.h"
#include "SmartCorrOptionsFrm.h"
#include "SmartCorrTimeRangeFrm.h"
#include "SmartCorrWindow.h"
#include "StringList.h"

namespace sba {

inline constexpr double kNoGoodCorr = -2147483647.0;

class TSmartCorrInputForm : public TForm {
public:
    // The client size is fixed, so that the time-range page's chart has a defined size.
    static constexpr int kClientWidth = 584;
    static constexpr int kClientHeight = 430;

    explicit TSmartCorrInputForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TSmartCorrInputForm"; }

    // Times in seconds from the scenario start; Index < 0 counts as 0. VuserSeries nil: none.
    void Init(ISmartCorrWindow* chartWindow, const TScaleArray& scales, bool fullRangeAvailable, double toTime,
              double fromTime, int32_t step, double maxTime, double minTime, double scenarioStart,
              const TStringList& names, int32_t index, const std::vector<const TChartSeries*>* vuserSeries,
              int32_t numUnchecked, const TStringList& categories, bool checkCurrent, bool useTop,
              bool userGranularity, double goodCorr, int32_t topN, int32_t granularity);
    // The graph over its whole time range replaces the page's measurements.
    void LoadFullRange();

    // ---- Handlers
    void FormShow(TObject* sender);
    void SelectLineComboChange(TObject* sender);
    void PageControl1Change(TObject* sender);
    void HelpBtnClick(TObject* sender);
    void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void OkBtnClick(TObject* sender);

    TPageControl* PageControl1 = nullptr;
    TButton* HelpBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* OkBtn = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* SelectLineCombo = nullptr;

    TSmartCorrTimeRangeForm* TimeRangePage = nullptr;  // owned through the form
    TSmartCorrOptionsForm* OptionsPage = nullptr;
    TTabSheet* TimeRangeSheet = nullptr;
    TTabSheet* OptionsSheet = nullptr;
    TStringList Names;
    std::string SelectedName;
    ISmartCorrWindow* ChartWindow = nullptr;  // not owned
    std::vector<bool> CheckedCategories;
    float FromTime = 0, ToTime = 0;
    int32_t Granularity = 0;
    int32_t TopCount = 0;
    double GoodCorr = 0;

private:
    void FillNames(const TChart& chart);
};

}  // namespace sba
