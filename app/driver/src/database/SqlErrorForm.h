#pragma once
// TSQLErrorForm: the modal dialog that shows a statement the database rejected.
#include <string>

#include "Forms.h"

namespace sba {

// The statement memo of the dialog: its lines as one text.
class TSqlErrorMemo : public TControl {
public:
    void SetText(const std::string& text) { text_ = text; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class TSQLErrorForm : public TForm {
public:
    TSQLErrorForm();
    std::string ClassName() const override { return "TSQLErrorForm"; }
    // With HideMessages set the answer is 1 (OK) and nothing is shown.
    TModalResult ShowModal() override;
    void CloseButtonClick() { Close(); }

    TLabel Label1;
    TColor LabelColor = clBlack;  // the heading's text colour
    TControl Panel1;
    TSqlErrorMemo SqlMemo;
    TControl BottomPanel;
    TButton CloseButton;
};

}  // namespace sba
