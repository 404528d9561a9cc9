#pragma once
// "Granularity": the modal dialog of a graph window's granularity command. The user picks a number
// and a time unit; OK replaces the chart data's first granularity entry. Filled from the attached
// chart (Rebuild): the spin bounds follow the chosen unit, the graph's minimum granularity and the
// range of the entry's dimension.
#include <cstdint>
#include <string>

#include "ComCtrls.h"
#include "SbaChartView.h"
#include "StdCtrls.h"

namespace sba {

class TSba_ChartData;

class TGranularityForm : public TSba_ChartView {
public:
    explicit TGranularityForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TGranularityForm"; }

    // Raises "No Granularity to set" when the chart data has no granularity entry.
    uint8_t Rebuild() override;

    // ---- Handlers
    void TimeComboChange(TObject* sender);
    // Refused values keep the dialog open: a message for milliseconds and for a scenario too
    // short, an exception without text for a value outside the bounds.
    void BtnOkClick(TObject* sender);

    TGroupBox* GroupBox1 = nullptr;
    TEdit* GranularityEdit = nullptr;
    TUpDown* GranularitySpin = nullptr;
    TComboBox* TimeCombo = nullptr;
    TButton* BtnOk = nullptr;
    TButton* BtnCancel = nullptr;

private:
    TSba_ChartData* ChartData();

    // The value and the unit index of the last fill, for putting the controls back.
    int16_t keptValue_ = 0;
    int keptUnit_ = -1;
};

}  // namespace sba
