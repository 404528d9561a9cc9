#pragma once
// The "Display Options" dialog of a graph window: display type and its options (value types, bar
// arrangement, breaking measurement), relative or absolute time, 3D view and depth, the legend
// and the arrows' pen. Every change goes into the window at once; the caller fills Available
// before Init, shows the dialog modally and then asks HasChanges. "&Advanced..." closes with 6.
#include <cstdint>
#include <string>

#include "ComCtrls.h"
#include "DisplayValuesFrm.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "SBTypes.h"
#include "StdCtrls.h"

namespace sba {

class TChart;
class TSba_ChartForm;

inline constexpr int kDisplayOptionsHelp = 521;
inline constexpr TModalResult kAdvancedResult = 6;

class TDisplayOptionsForm : public TForm {
public:
    explicit TDisplayOptionsForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TDisplayOptionsForm"; }

    void Init(TSba_ChartForm* window);
    bool HasChanges() const;
    bool IsAbsoluteTime() const { return TimeRadioGroup->ItemIndex == 1; }

    // ---- Handlers
    void DisplayTypeComboChange(TObject* sender);
    void ValuesChanged(TObject* sender);
    void TimeRadioGroupClick(TObject* sender);
    void CheckBoxShowBDMsrClick(TObject* sender);
    void ThreeDCheckBoxClick(TObject* sender);
    void Edit3dChange(TObject* sender);
    void ShowLegendCheckBoxClick(TObject* sender);
    void btnPenPropClick(TObject* sender);
    void AdvancedButtonClick(TObject* sender);

    TGroupBox* GroupBox1 = nullptr;
    TPanel* pnlTypes = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* DisplayTypeCombo = nullptr;
    TDisplayValuesFrm* DisplayValuesFrm = nullptr;
    TRadioGroup* TimeRadioGroup = nullptr;
    TCheckBox* CheckBoxShowBDMsr = nullptr;
    TGroupBox* GroupBoxDisplayOptions = nullptr;
    TCheckBox* ThreeDCheckBox = nullptr;
    TLabel* Label3D = nullptr;
    TEdit* Edit3d = nullptr;
    TUpDown* ThreeDUpDown = nullptr;
    TCheckBox* ShowLegendCheckBox = nullptr;
    TGroupBox* gbDrow = nullptr;
    TButton* btnPenProp = nullptr;
    TLabel* Label2 = nullptr;
    TShape* lbColor = nullptr;
    TButton* Button1 = nullptr;
    TButton* btnClose = nullptr;

    TSba_ChartForm* Window = nullptr;
    TChart* Chart = nullptr;
    bool SavedAbsoluteTime = false;
    bool Saved3D = false;
    bool SavedLegend = false;
    int32_t Saved3DPercent = 0;
    bool PenChanged = false;
    TDisplayOptions SavedOptions;
    // What the window offers per display type, and the current options.
    TDisplayAvailable Available;
    // The arrows' small-dots flag as the pen dialog leaves it.
    bool ArrowSmallDots = false;

private:
    // The refresh after a change, with the correlation-view flag cleared.
    void RefreshWindow();
    // The views refreshed, the selected measurement in the legend, the session modified.
    void AfterChange();
    void EnableTimeOptions();
};

}  // namespace sba
