#pragma once
// Edits with buttons: a button edit (buttons at its right end), a popup edit that drops down a
// hosted control such as a frame, and a pick edit that offers a list of texts.
#include <functional>
#include <string>

#include "StdCtrls.h"

namespace sba {

using TButtonClickEvent = std::function<void(TObject* Sender, int AbsoluteIndex)>;

class TButtonEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TButtonEdit"; }
    int ButtonCount = 1;
    TButtonClickEvent OnButtonClick;
    // A person clicking button index.
    void ClickButton(int index = 0);
};

// The popup control is shown while the edit is dropped down; CloseUp(accept) hides it.
using TPopupCloseUpEvent = std::function<void(TObject* Sender, bool& Accept)>;

class TPopupEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TPopupEdit"; }
    TControl* PopupControl = nullptr;
    TNotifyEvent OnPopup;
    TPopupCloseUpEvent OnCloseUp;
    bool DroppedDown() const { return dropped_; }
    // Runs OnPopup and shows the popup control.
    void DropDown();
    // Runs OnCloseUp (which may refuse) and hides the popup control.
    void CloseUp(bool accept = true);

private:
    bool dropped_ = false;
};

// A pick edit: Items offered in a list; with DropDownListStyle the text is always one of them.
class TPickEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TPickEdit"; }
    TStringList Items;
    bool DropDownListStyle = false;
    int ItemIndex() const { return Items.IndexOf(Text()); }
    // A person picking item i: the text changes (OnChange).
    void Pick(int i);
    // Up and Down pick the neighbouring item.

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;
    void DoKeyPress(char& key) override;
};

}  // namespace sba
