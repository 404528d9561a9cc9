/*
 * Turns button, popup and pick actions into events and text changes; a disabled edit ignores
 * clicks, drop-downs and picks, though an open popup can still be closed.
 */
#include "EditButtons.h"

#include <cctype>

namespace sba {

void TButtonEdit::ClickButton(int index) {
    if (!Enabled || index < 0 || index >= ButtonCount) return;
    if (OnButtonClick) OnButtonClick(this, index);
}

void TPopupEdit::DropDown() {
    if (!Enabled || dropped_) return;
    // Runs before dropped_ is set, so the handler still sees DroppedDown() as false and can set
    // PopupControl before it is shown.
    if (OnPopup) OnPopup(this);
    dropped_ = true;
    if (PopupControl) PopupControl->Visible = true;
}

void TPopupEdit::CloseUp(bool accept) {
    if (!dropped_) return;
    if (OnCloseUp) OnCloseUp(this, accept);
    dropped_ = false;
    if (PopupControl) PopupControl->Visible = false;
}

void TPickEdit::Pick(int i) {
    if (!Enabled || ReadOnly || i < 0 || i >= Items.Count()) return;
    Text = Items[i];
}

void TPickEdit::DoKeyDown(uint16_t& key, TShiftState shift) {
    // A text not in Items gives a negative index, so Down and Up both pick item 0; Pick ignores
    // steps past either end.
    const int i = ItemIndex();
    if (key == VK_DOWN) Pick(i + 1);
    else if (key == VK_UP) Pick(i < 0 ? 0 : i - 1);
    else if (!DropDownListStyle) TCustomEdit::DoKeyDown(key, shift);
}

void TPickEdit::DoKeyPress(char& key) {
    if (!DropDownListStyle) {
        TCustomEdit::DoKeyPress(key);
        return;
    }
    // A list-style pick edit takes the first item starting with the typed character.
    for (int i = 0; i < Items.Count(); ++i)
        if (!Items[i].empty() && std::tolower(static_cast<unsigned char>(Items[i][0])) == std::tolower(static_cast<unsigned char>(key))) {
            Pick(i);
            return;
        }
}

}  // namespace sba
