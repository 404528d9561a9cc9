/*
 * Lets the user edit the colour and scale of one legend line at a time while holding the choices
 * for all lines in parallel arrays, where one index means the same line in the arrays and in the
 * combo box. The controls show only the current line, so their contents are stored back before
 * another line is shown and before OK closes the dialog. The scale mode, in contrast, is a single
 * value shared by all lines. The caller adds the lines first, then may replace the scales with
 * SetStandardizedScales, and selects a line last. Two flags keep changes made by the code from
 * being handled as user input.
 */
#include "LegendDlg.h"

#include "Legend.h"
#include "RangeDlg.h"
#include "SysUtils.h"

namespace sba {

TLegendLineDlg::TLegendLineDlg(TComponent* owner) : TForm(owner) {
    Caption = "Measurement Options";
    HelpContext = 561;
    BorderStyle = TFormBorderStyle::bsDialog;
    LabelMeasurement = Create<TLabel>(this);
    LabelMeasurement->Caption = "Measurement:";
    LabelMeasurement->SetParent(this);
    MeasurementsCombo = Create<TComboBox>(this);
    MeasurementsCombo->Name = "MeasurementsCombo";
    MeasurementsCombo->Style = csDropDownList;
    MeasurementsCombo->SetParent(this);
    MeasurementsCombo->OnChange = [this](TObject* s) { MeasurementsComboChange(s); };
    ColorGroup = Create<TGroupBox>(this);
    ColorGroup->Caption = "Color";
    ColorGroup->SetParent(this);
    ColorPanel = Create<TPanel>(this);
    ColorPanel->Name = "ColorPanel";
    ColorPanel->SetParent(ColorGroup);
    ColorPanel->OnClick = [this](TObject* s) { ColorBtnClick(s); };
    ColorBtn = Create<TButton>(this);
    ColorBtn->Name = "ColorBtn";
    ColorBtn->Caption = "Change Color...";
    ColorBtn->SetParent(ColorGroup);
    ColorBtn->OnClick = [this](TObject* s) { ColorBtnClick(s); };
    ColorDialog = Create<TColorDialog>(this);
    ScaleGroup = Create<TGroupBox>(this);
    ScaleGroup->Caption = "Scale";
    ScaleGroup->SetParent(this);
    ScaleManualRadio = NewRadio("ScaleManualRadio", "&Set measurement scale to", smManual);
    ScaleEdit = Create<TEdit>(this);
    ScaleEdit->Name = "ScaleEdit";
    ScaleEdit->SetParent(ScaleGroup);
    ScaleEdit->Text = std::string("1");
    ScaleEdit->OnChange = [this](TObject* s) { ScaleEditChange(s); };
    UpDown1 = Create<TUpDown>(this);
    UpDown1->SetParent(ScaleGroup);
    UpDown1->Min = 1;
    UpDown1->Max = 999;
    ScaleAutoRadio = NewRadio("ScaleAutoRadio", "Set &automatic scale for all measurements", smAutomatic);
    Scale1Radio = NewRadio("Scale1Radio", "Set scale &1 for all measurements", smScaleOne);
    ScaleStdRadio = NewRadio("ScaleStdRadio", "View measurement &trends for all measurements", smStandardized);
    // Checking a radio button from code can fire its click handler; quiet_ keeps ScaleRadioClick
    // from running on a half-built dialog.
    quiet_ = true;
    ScaleManualRadio->Checked = true;
    quiet_ = false;
    OkBtn = Create<TButton>(this);
    OkBtn->Name = "OkBtn";
    OkBtn->Caption = "&OK";
    OkBtn->Default = true;
    OkBtn->SetParent(this);
    // OkBtn gets no ModalResult of its own, unlike CancelBtn, because the handler must store the
    // current line before the dialog closes.
    OkBtn->OnClick = [this](TObject* s) { OkBtnClick(s); };
    CancelBtn = Create<TButton>(this);
    CancelBtn->Name = "CancelBtn";
    CancelBtn->Caption = "&Cancel";
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->SetParent(this);
}

TRadioButton* TLegendLineDlg::NewRadio(const char* name, const char* caption, TLegendScaleMode mode) {
    auto* radio = Create<TRadioButton>(this);
    radio->Name = name;
    radio->Caption = caption;
    radio->SetParent(ScaleGroup);
    // The mode is captured by value for each button, while quiet_ is read through this at the time
    // of the click.
    radio->OnClick = [this, mode](TObject*) {
        if (!quiet_) ScaleRadioClick(mode);
    };
    return radio;
}

TRadioButton* TLegendLineDlg::RadioOf(TLegendScaleMode mode) const {
    switch (mode) {
    case smAutomatic: return ScaleAutoRadio;
    case smScaleOne: return Scale1Radio;
    case smStandardized: return ScaleStdRadio;
    default: return ScaleManualRadio;
    }
}

// Each call adds one entry to every list, also for an unscalable line; skipping one would shift
// the indexes.
void TLegendLineDlg::AddLine(const TLineInfo& line) {
    Colors.push_back(line.Color);
    ScaleTexts.push_back(line.Scale);
    Scalables.push_back(line.Scalable ? 1 : 0);
    MeasurementsCombo->Items.Add(line.Name);
}

void TLegendLineDlg::SetStandardizedScales(const std::vector<double>& values) {
    // Overwrites entries that AddLine made, so it has no effect before the lines are in. Surplus
    // values are ignored, and lines without a value keep their text.
    for (size_t i = 0; i < values.size() && i < ScaleTexts.size(); ++i) ScaleTexts[i] = FloatToStr(values[i]);
    ScaleMode = smStandardized;
}

bool TLegendLineDlg::AnyScalable() const {
    for (uint8_t s : Scalables)
        if (s) return true;
    return false;
}

void TLegendLineDlg::ShowMode() {
    // Without quiet_, checking the button could call ScaleRadioClick, which calls ShowMode again.
    quiet_ = true;
    RadioOf(ScaleMode)->Checked = true;
    quiet_ = false;
    const bool manual = ScaleMode == smManual;
    ScaleEdit->Enabled = manual;
    ScaleEdit->Color = manual ? clWindow : clBtnFace;
    validating_ = manual;
}

void TLegendLineDlg::SelectLine(int32_t i) {
    // Also catches the -1 of a combo box without a selection and index 0 of an empty legend.
    if (i < 0 || i >= static_cast<int32_t>(Colors.size())) return;
    CurrentLine = i;
    const auto k = static_cast<size_t>(i);
    ColorPanel->Color = Colors[k];
    // Setting the text fires ScaleEditChange, so checking is off while a stored text is loaded.
    // ShowMode turns it on again if the mode is manual.
    validating_ = false;
    ScaleEdit->Text = ScaleTexts[k];
    ShowMode();
    MeasurementsCombo->SetItemIndex(i);
    const bool scalable = Scalables[k] != 0;
    for (TControl* c : std::initializer_list<TControl*>{ScaleEdit, ScaleManualRadio, ScaleAutoRadio, Scale1Radio, ScaleStdRadio})
        c->Enabled = scalable && (c != ScaleEdit || ScaleMode == smManual);
    if (!scalable) {
        ScaleMode = smScaleOne;
        ShowMode();
        ScaleEdit->Enabled = false;
    }
}

void TLegendLineDlg::StoreCurrent() {
    if (CurrentLine < 0 || CurrentLine >= static_cast<int32_t>(Colors.size())) return;
    const auto k = static_cast<size_t>(CurrentLine);
    // With standardized trends the field is no input, so the stored scale is left alone; the
    // colour is stored in every mode. An emptied field counts as "1".
    if (ScaleMode != smStandardized) {
        const std::string text = ScaleEdit->Text;
        ScaleTexts[k] = text.empty() ? "1" : text;
    }
    Colors[k] = ColorPanel->Color;
}

void TLegendLineDlg::MeasurementsComboChange(TObject*) {
    // CurrentLine still names the line being left, although the combo box already shows the new
    // one. Selecting first would overwrite the controls and lose the edits.
    StoreCurrent();
    SelectLine(MeasurementsCombo->ItemIndex());
}

void TLegendLineDlg::ScaleRadioClick(TLegendScaleMode mode) {
    ScaleMode = mode;
    ShowMode();
}

void TLegendLineDlg::ScaleEditChange(TObject*) {
    if (!validating_) return;
    const std::string text = ScaleEdit->Text;
    // An empty field or a lone minus sign is a normal stage of typing and is let through. So is 0,
    // which lets "0.5" be typed from its first character; ConfigureMeasurements later turns a
    // remaining 0 into 1.
    if (text.empty() || text == "-") return;
    double value = 0;
    const char* refusal = nullptr;
    if (!TryStrToFloat(text, value))
        refusal = kNumericOnlyText;
    else if (value < 0)
        refusal = kScaleNotPositiveText;
    if (!refusal) return;
    MessageDlg(refusal, mtError, MsgDlgButtons({mbOK}), 0);
    // This fires the handler once more, but "1" passes the check, so no second message appears.
    ScaleEdit->Text = std::string("1");
}

void TLegendLineDlg::ColorBtnClick(TObject*) {
    ColorDialog->Color = static_cast<uint32_t>(ColorPanel->Color);
    // Only the panel changes here; StoreCurrent later copies its colour to the line.
    if (ColorDialog->Execute()) ColorPanel->Color = static_cast<TColor>(ColorDialog->Color);
}

void TLegendLineDlg::OkBtnClick(TObject*) {
    StoreCurrent();
    // Follows StoreCurrent, which would otherwise put the field's text back for the current line:
    // "10" and "0.5" both become "1".
    if (ScaleMode == smScaleOne)
        ScaleTexts.assign(ScaleTexts.size(), std::string(1, '1'));
    ModalResult = mrOk;
}

}  // namespace sba
