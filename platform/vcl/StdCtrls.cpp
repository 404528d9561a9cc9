#include "StdCtrls.h"

#include "Forms.h"

namespace sba {

TWinControl* TopParent(const TControl* control) {
    TWinControl* p = control ? control->Parent() : nullptr;
    while (p && p->Parent()) p = p->Parent();
    return p;
}

void TLabel::CaptionChanged() {
    if (AutoSize) AdjustSize();
}

void TLabel::AdjustSize() {
    SetBounds(Left, Top, TextWidth(Caption, Font), TextHeight(Caption, Font));
}

void TButton::DoClick() {
    TControl::DoClick();
    if (ModalResult != mrNone) {
        if (auto* form = dynamic_cast<TForm*>(TopParent(this))) form->ModalResult = ModalResult;
    }
}

void TButton::DoKeyDown(uint16_t& key, TShiftState) {
    if (key == VK_SPACE || key == VK_RETURN) Click();
}

}  // namespace sba
