#pragma once
// The range dialog: one from/to range entered as elapsed scenario times (hhh:mm:ss in masked
// edits) or as plain numbers, checked against a lower and an upper limit. The caller reads
// FromEdit and ToEdit back after OK (times with TimeTextToSeconds, numbers as floating-point).
#include <string>

#include "Forms.h"
#include "Mask.h"

namespace sba {

inline constexpr char kTimeEditMask[] = "!900:90:00;1;_";
inline constexpr char kNumericOnlyText[] = "This field can contain only numeric values.";

class TRangeDialog : public TForm {
public:
    explicit TRangeDialog(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TRangeDialog"; }

    // The form, both buttons, the group and both edits.
    void SetHelpContextAll(int context);
    void SetLimits(float lower, float upper);
    // The limits become From and To while the lower limit is unset (below 0); the pattern
    // labels show only for times.
    void SetRange(bool isTime, float from, float to);
    // For times, both edits show their value as clock texts.
    void ShowTimes();
    // The check of OK; true when the range may be taken.
    bool CheckRange();

    // ---- Handlers
    void EditChange(TMaskEdit& edit);
    void EditExit(TMaskEdit& edit);
    void btnOkClick(TObject* sender);

    TGroupBox* GroupBox1 = nullptr;
    TLabel* Label1 = nullptr;  // "From:"
    TMaskEdit* FromEdit = nullptr;
    TLabel* lbTimeFormat1 = nullptr;
    TLabel* Label2 = nullptr;  // "To:"
    TMaskEdit* ToEdit = nullptr;
    TLabel* lbTimeFormat2 = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    float LowerLimit = -1;
    float UpperLimit = -1;
    float FromValue = 0;
    float ToValue = 0;
    bool IsTime = false;

private:
    TMaskEdit* NewEdit(const char* name);
    // A refused input: the warning box, the focus back to Edit (when given); false.
    bool Refuse(const std::string& text, TMaskEdit* edit);
    // The edit read as a value: seconds for times, a number otherwise; false when it holds none.
    bool ReadValue(TMaskEdit& edit, float& value);
};

}  // namespace sba
