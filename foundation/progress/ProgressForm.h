#pragma once
// TPRogressForm: the progress window of an import, a headless dialog with the heading, the result,
// group and vuser lines, a big-text label in their place, a gauge and a Cancel button.
#include <atomic>
#include <string>

#include "Forms.h"

namespace sba {

class TPRogressForm : public TForm {
public:
    static constexpr int FormClientWidth = 368;
    static constexpr int FormClientHeight = 181;
    static constexpr int ResultPathLength = 42;

    TPRogressForm();
    std::string ClassName() const override { return "TPRogressForm"; }

    TImage Icon;
    TLabel Heading;        // "Currently Analyzing", bold
    TLabel ResultLabel;    // "Result:"
    TLabel ResultValue;
    TLabel GroupLabel;     // "Group:"
    TLabel GroupValue;
    TLabel VuserLabel;     // "Vuser:"
    TLabel VuserValue;
    TLabel BigText;        // bold, larger, hidden at first
    TGauge Gauge;          // navy, 0..100
    TButton CancelButton;  // "Cancel"

    std::atomic<bool> Cancelled{false};
    std::string ResultName;  // the shortened result path last shown
    std::string Prompt;      // the question asked when Cancel is pressed

    void SetMax(int value);
    // Writes the gauge only when the value changes.
    void SetPosition(int value);
    void SetTitle(const std::string& title);
    // Shows the path shortened to 42 characters and keeps it in ResultName.
    void SetResultPath(const std::string& path);
    void SetGroupVuser(const std::string& group, const std::string& vuser);
    // Hides the result line and the group and vuser lines and shows text in the big-text label.
    void ShowBigText(const std::string& text);
    // Hides and clears the big text and shows the result, group and vuser lines again.
    void HideBigText();
    void SetDetailsVisible(bool visible);
    void SetResultVisible(bool visible);

    // The Cancel button: asks Prompt + ResultName (OK/Cancel; OK cancels) or, without a result
    // name, Prompt alone (Yes/No; Yes cancels).
    void CancelClick();
};

}  // namespace sba
