/*
 * Lets the user change the first granularity entry of the attached chart's data as a number plus a
 * time unit. Rebuild reads the entry and works out spin bounds and start position in the chosen
 * unit, and a change of unit runs that fill again. OK checks the number against the bounds the
 * last fill left and writes the entry back, so Rebuild has to run first. A stored unit code is the
 * combo index plus one; code 0 means an entry without a unit, and the combo is then hidden.
 */
#include "SbaGranularityFrm.h"

#include <algorithm>
#include <cmath>

#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaGranularity.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaRelatedContinuousDimension.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr int kGranularityHelpContext = 523;
constexpr int kMaxSpin = 32000;
// Upper spin bound, in whichever unit is chosen, when the metadata has no dimension of the entry's
// name.
constexpr int kMaxWithoutDimension = 100;

// Seconds in the unit of scale code Code (1 ms, 2 s, 3 min, 4 h; 0 counts as seconds).
double InUnit(double seconds, int code) {
    // 7200 seconds give 7200000 for code 1, 7200 for codes 2 and 0, 120 for code 3 and 2 for code
    // 4.
    switch (code) {
    case tsMilliseconds: return seconds * 1000;
    case tsMinutes: return seconds / 60;
    case tsHours: return seconds / 3600;
    default: return seconds;
    }
}

// Rounding with halves to even.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

TGranularityForm::TGranularityForm(TComponent* owner) : TSba_ChartView(owner) {
    Caption = "Granularity";
    BorderStyle = TFormBorderStyle::bsDialog;
    HelpContext = kGranularityHelpContext;
    Width = 202;
    Height = 147;
    GroupBox1 = Create<TGroupBox>(this);
    GroupBox1->Caption = "Granularity:";
    GroupBox1->SetParent(this);
    GranularityEdit = Create<TEdit>(this);
    GranularityEdit->MaxLength = 4;
    GranularityEdit->Text = "0";
    GranularityEdit->SetParent(GroupBox1);
    GranularitySpin = Create<TUpDown>(this);
    GranularitySpin->Min = 0;
    GranularitySpin->Wrap = false;
    GranularitySpin->SetParent(GroupBox1);
    GranularitySpin->SetAssociate(GranularityEdit);
    GranularitySpin->Position = 0;
    TimeCombo = Create<TComboBox>(this);
    TimeCombo->Style = csDropDownList;
    // The order is fixed: index plus one is the unit code that Rebuild and BtnOkClick work with.
    for (const char* unit : {"Milliseconds", "Seconds", "Minutes", "Hours"}) TimeCombo->Items.Add(unit);
    TimeCombo->SetParent(GroupBox1);
    TimeCombo->OnChange = [this](TObject* s) { TimeComboChange(s); };
    BtnOk = Create<TButton>(this);
    BtnOk->Caption = "&OK";
    BtnOk->Default = true;
    // The click handler sets the modal result: a refused OK keeps the dialog open.
    BtnOk->OnClick = [this](TObject* s) { BtnOkClick(s); };
    BtnOk->SetParent(this);
    BtnCancel = Create<TButton>(this);
    BtnCancel->Caption = "&Cancel";
    BtnCancel->Cancel = true;
    BtnCancel->ModalResult = mrCancel;
    BtnCancel->SetParent(this);
    for (TControl* c : std::initializer_list<TControl*>{GroupBox1, GranularityEdit, GranularitySpin, TimeCombo,
                                                          BtnOk, BtnCancel})
        c->HelpContext = kGranularityHelpContext;
}

TSba_ChartData* TGranularityForm::ChartData() {
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

uint8_t TGranularityForm::Rebuild() {
    TSba_ChartData* data = ChartData();
    if (!data) return 0;
    TSba_GranularityData* list = data->GetGranularityList();
    if (!list || list->Count() == 0) throw Exception("No Granularity to set");
    std::string dimension, value;
    uint8_t code = 0;
    list->GetEntry(0, dimension, code, value);
    // The entry's unit is taken over just while nothing is chosen; later fills come from
    // TimeComboChange and must keep the user's unit. Code 3 selects index 2, "Minutes".
    if (TimeCombo->ItemIndex() < 0 && code > 0) TimeCombo->SetItemIndex(code - 1);
    const int chosen = code == 0 ? 0 : TimeCombo->ItemIndex() + 1;

    const double minimum = data->GetMinimumGranularity();
    // A minimum of 90 seconds gives 90 in seconds, 2 in minutes (1.5 rounded to even) and 0 in
    // hours, which is raised to 1 so that zero is no valid granularity.
    int spinMin = RoundEven(InUnit(minimum, chosen));
    if (spinMin == 0) spinMin = 1;
    GranularitySpin->Min = spinMin;

    int position = spinMin;
    // The stored number counts in the entry's own unit, so under another unit the position starts
    // at the minimum. A stored text that is no number falls back to the minimum too.
    if (chosen == code) position = static_cast<int>(StrToIntDef(value, spinMin));
    keptValue_ = static_cast<int16_t>(position);
    // Milliseconds are refused at OK, so the unit to go back to is the last other one.
    if (code > 0 && chosen != tsMilliseconds) keptUnit_ = TimeCombo->ItemIndex();
    TimeCombo->Visible = code != 0;

    int spinMax = kMaxWithoutDimension;
    TSba_GraphMetaDataInfo* metadata = data->GetMetaData();
    if (TSba_Dimension* d = metadata ? metadata->FindDimension(dimension) : nullptr) {
        double end = 0;
        if (auto* related = dynamic_cast<TSba_RelatedContinuousDimension*>(d)) {
            TRelatedContinuousDimensionValue largest;
            related->GetLargestRange(largest);
            end = largest.Max;
        } else {
            TContinuousDimensionValue range;
            d->GetValueRange(0, range);
            end = range.Max;
        }
        // The fraction is cut off after the cap: an end of 5400 seconds gives 90 minutes or 1
        // hour, and 40 seconds in milliseconds stop at 32000. An end of 1800 seconds gives 0
        // hours, the case BtnOkClick reports as a scenario that is too short.
        spinMax = static_cast<int>(std::min<double>(InUnit(end, chosen), kMaxSpin));
    }
    GranularitySpin->Max = spinMax;
    GranularitySpin->Position = position;
    return 0;
}

void TGranularityForm::TimeComboChange(TObject*) {
    // The chosen index is put back after the fill, so the user's unit stands whatever Rebuild does
    // to the combo.
    const int unit = TimeCombo->ItemIndex();
    Rebuild();
    TimeCombo->SetItemIndex(unit);
}

void TGranularityForm::BtnOkClick(TObject*) {
    if (!GranularityEdit->Enabled) return;
    // Cleared before the checks: each refusal below, and an exception from StrToInt, leaves it at
    // mrNone and the dialog stays open.
    ModalResult = mrNone;
    if (TimeCombo->Visible && TimeCombo->ItemIndex() + 1 == tsMilliseconds) {
        SilentMessageBox("Millisecond Granularity is currently unsupported", Application().Title(), MB_ICONWARNING);
        // Still -1 when no fill has seen another unit; the combo then stays on milliseconds.
        // Otherwise TimeComboChange is called by hand so that the bounds follow the restored unit.
        if (keptUnit_ >= 0) {
            TimeCombo->SetItemIndex(keptUnit_);
            TimeComboChange(TimeCombo);
        }
        return;
    }
    const int value = StrToInt(GranularityEdit->Text);
    if (GranularitySpin->Max == 0) {
        SilentMessageBox("The granularity value must be smaller than the duration of the scenario.",
                         Application().Title(), MB_ICONWARNING);
        GranularityEdit->Text = std::to_string(keptValue_);
        GranularityEdit->SetFocus();
        return;
    }
    if (value < GranularitySpin->Min || value > GranularitySpin->Max) throw Exception("");
    TSba_ChartData* data = ChartData();
    TSba_GranularityData* list = data ? data->GetGranularityList() : nullptr;
    if (!list || list->Count() == 0) return;
    std::string dimension, old;
    uint8_t code = 0;
    list->GetEntry(0, dimension, code, old);
    // An entry without a unit keeps code 0, whatever index the hidden combo has.
    const uint8_t newCode = code == 0 ? 0 : static_cast<uint8_t>(TimeCombo->ItemIndex() + 1);
    // Clear empties the list, so the dimension and code had to be read out before it.
    list->Clear();
    list->AddEntry(dimension, GranularityEdit->Text, newCode);
    ModalResult = mrOk;
}

}  // namespace sba
