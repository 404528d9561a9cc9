#pragma once
// The measurement options dialog: the colour of each legend line and how the lines are scaled
// (a scale per line, automatic, 1 for all, or standardized trends). It only collects the
// choices; the legend writes them into the series.
#include <cstdint>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace sba {

class TLineInfo;

inline constexpr char kScaleNotPositiveText[] = "Scale must be greater than 0.";

enum TLegendScaleMode : uint8_t { smManual = 0, smAutomatic = 1, smScaleOne = 2, smStandardized = 3 };

class TLegendLineDlg : public TForm {
public:
    explicit TLegendLineDlg(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TLegendLineDlg"; }

    void AddLine(const TLineInfo& line);
    // Each line's scale text becomes its value; the mode becomes standardized.
    void SetStandardizedScales(const std::vector<double>& values);
    void SelectLine(int32_t i);
    TColor GetColor(int32_t i) const { return Colors.at(static_cast<size_t>(i)); }
    const std::string& GetScaleText(int32_t i) const { return ScaleTexts.at(static_cast<size_t>(i)); }
    bool AnyScalable() const;

    // ---- Handlers
    void MeasurementsComboChange(TObject* sender);
    void ScaleRadioClick(TLegendScaleMode mode);
    void ScaleEditChange(TObject* sender);
    void ColorBtnClick(TObject* sender);
    void OkBtnClick(TObject* sender);

    TLabel* LabelMeasurement = nullptr;
    TComboBox* MeasurementsCombo = nullptr;
    TGroupBox* ColorGroup = nullptr;
    TPanel* ColorPanel = nullptr;
    TButton* ColorBtn = nullptr;
    TColorDialog* ColorDialog = nullptr;
    TGroupBox* ScaleGroup = nullptr;
    TRadioButton* ScaleManualRadio = nullptr;
    TEdit* ScaleEdit = nullptr;
    TUpDown* UpDown1 = nullptr;
    TRadioButton* ScaleAutoRadio = nullptr;
    TRadioButton* Scale1Radio = nullptr;
    TRadioButton* ScaleStdRadio = nullptr;
    TButton* OkBtn = nullptr;
    TButton* CancelBtn = nullptr;

    int32_t CurrentLine = -1;
    std::vector<TColor> Colors;
    std::vector<std::string> ScaleTexts;
    std::vector<uint8_t> Scalables;
    TLegendScaleMode ScaleMode = smManual;

private:
    TRadioButton* NewRadio(const char* name, const char* caption, TLegendScaleMode mode);
    TRadioButton* RadioOf(TLegendScaleMode mode) const;
    // The radio of the mode checked without its click; the scale field follows the mode.
    void ShowMode();
    void StoreCurrent();

    bool quiet_ = false;       // radio clicks and validation suspended
    bool validating_ = false;  // the scale field is checked on every change
};

}  // namespace sba
