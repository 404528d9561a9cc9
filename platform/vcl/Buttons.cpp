/*
 * Lets a speed button that goes down release the others of its group, found by walking the
 * parent's controls for the same GroupIndex; a click settles the state first and then raises the
 * event.
 */
#include "Buttons.h"

namespace sba {

void TSpeedButton::SetDown(bool down) {
    if (GroupIndex == 0) down = false;
    if (down == down_) return;
    if (!down && !AllowAllUp) {
        // One of the group must stay down: only another button's going down releases this one.
        bool otherDown = false;
        if (Parent())
            for (int i = 0; i < Parent()->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); b && b != this && b->GroupIndex == GroupIndex && b->down_)
                    otherDown = true;
        if (!otherDown) return;
    }
    down_ = down;
    if (down_ && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); b && b != this && b->GroupIndex == GroupIndex)
                b->down_ = false;
}

void TSpeedButton::DoClick() {
    // With AllowAllUp a click toggles; otherwise it can only press, and a button already down
    // stays down.
    if (GroupIndex != 0) SetDown(AllowAllUp ? !down_ : true);
    DoClickEvent();
}

}  // namespace sba
