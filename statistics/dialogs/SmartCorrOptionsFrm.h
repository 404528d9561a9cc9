#pragma once
// The "Correlation Options" page of the automatic-correlation dialog: the graph categories to
// search, the data interval and the output choice (the N best measurements or those above an
// influence factor). A borderless form shown inside its tab sheet.
#include <cstdint>
#include <string>

#include "Forms.h"
#include "StringList.h"

namespace sba {

inline constexpr int kSmartCorrOptionsHelp = 606;

class TSmartCorrOptionsForm : public TForm {
public:
    explicit TSmartCorrOptionsForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TSmartCorrOptionsForm"; }

    // "Current Graph" first, then the categories, the first NumUnchecked of them unchecked.
    void Init(int32_t numUnchecked, const TStringList& categories, bool checkCurrent, bool useTop,
              bool userGranularity, double goodCorr, int32_t topN, int32_t granularity);
    // Each checks its edit; a refused text is reset to its default and the edit focused.
    bool GetGranularity();
    bool GetGoodCorrValue();
    bool GetTopCount();

    // ---- Handlers
    void FormShow(TObject* sender);
    void AutoGranuRadioClick(TObject* sender);
    void UserGranuRadioClick(TObject* sender);
    void TopRadioClick(TObject* sender);
    void GoodCorrRadioClick(TObject* sender);

    TGroupBox* GroupBox1 = nullptr;
    TLabel* Label2 = nullptr;
    TCheckListBox* SelectGraphsListBox = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TRadioButton* AutoGranuRadio = nullptr;
    TRadioButton* UserGranuRadio = nullptr;
    TEdit* GranuEdit = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TRadioButton* TopRadio = nullptr;
    TEdit* TopEdit = nullptr;
    TRadioButton* GoodCorrRadio = nullptr;
    TEdit* GoodCorrValueEdit = nullptr;
    TGroupBox* GroupBox4 = nullptr;
    TMemo* HintMemo = nullptr;

    bool UseTop = true;
    bool UserGranularity = false;

private:
    static void EnableEdit(TEdit& edit, bool enabled, bool focus);
};

}  // namespace sba
