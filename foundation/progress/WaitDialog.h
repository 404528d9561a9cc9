#pragma once
// TWaitDlg: the one process-wide please-wait dialog for short blocking operations.
#include <string>

#include "Forms.h"

namespace sba {

class TWaitDlg : public TForm {
public:
    static constexpr int MinClientWidth = 400;
    static constexpr int InitialClientHeight = 59;
    // Room right of the text label.
    static constexpr int TextMargin = 26;

    TWaitDlg();
    ~TWaitDlg() override;
    std::string ClassName() const override { return "TWaitDlg"; }

    TImage Icon;
    TLabel TextLabel;       // larger font
    TLabel SecondaryLabel;  // below it

protected:
    // Takes the application's title as caption, widens itself to the text label and shows the
    // hourglass.
    void DoShow() override;
    // Restores the default cursor.
    void DoClose() override;
    // While visible it takes the focus back.
    void DoDeactivate() override;
};

// The open wait dialog or nullptr. Main thread only.
TWaitDlg* WaitDialog();
// Closes any open wait dialog and shows a new one with the texts (the caption becomes the
// application's title when the dialog shows).
void ShowWaitDialog(const std::string& text, const std::string& secondary, const std::string& caption);
// Closes and frees the dialog.
void CloseWaitDialog();
// Hides the dialog without freeing it.
void HideWaitDialog();

}  // namespace sba
