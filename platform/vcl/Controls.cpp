/*
 * Keeps the control tree consistent and turns changes to it into layout, focus and event calls.
 * Parents and children hold plain pointers to each other, which SetParent and the destructors keep
 * in step. A change of bounds, visibility or alignment asks the parent to realign; the parent then
 * sets its children's bounds, which makes each resized container lay out its own children. Flags
 * and counters on the parent stop this from recursing and let it be postponed.
 */
#include "Controls.h"

#include <algorithm>

#include "Apartment.h"
#include "Screen.h"

namespace sba {

namespace {
TWinControl* focused = nullptr;
}

TWinControl* FocusedControl() { return focused; }

bool PostMessage(TControl* control, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!control) return false;
    // The queued call holds only a weak reference, so a message whose control is destroyed before
    // it runs is dropped. True therefore means queued, not handled.
    std::weak_ptr<TControl*> target = control->alive_;
    PostToApartment([target, msg, wParam, lParam] {
        if (auto c = target.lock()) {
            TMessage m{msg, wParam, lParam, 0};
            (*c)->Perform(m);
        }
    });
    return true;
}

intptr_t SendMessage(TControl* control, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (!control) return 0;
    TMessage m{msg, wParam, lParam, 0};
    control->Perform(m);
    return m.Result;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    // Expires first, so that posted messages no longer find the control while it is being taken
    // apart. Leaving the parent below still calls ControlChanged, by which time the derived parts
    // are gone.
    alive_.reset();
    Screen().Forget(this);
    if (parent_) SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Returning on equal bounds ends the chain of layouts once nothing moves. Otherwise the four
    // values are stored quietly, so BoundsChanged runs once and sees them all together.
    if (left == Left && top == Top && width == Width && height == Height) return;
    Left.SetQuietly(left);
    Top.SetQuietly(top);
    Width.SetQuietly(width);
    Height.SetQuietly(height);
    BoundsChanged();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) {
        TWinControl* old = parent_;
        auto& list = old->controls_;
        // Removed from the list before ControlChanged and Realign run, so neither finds the
        // control among the old parent's children.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_ = nullptr;
        old->ControlChanged(this, false);
        if (Align != alNone && Visible) old->Realign();
    }
    if (parent) {
        parent->controls_.push_back(this);
        parent_ = parent;
        parent->ControlChanged(this, true);
        if (Align != alNone) parent->Realign();
    }
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->Visible) return false;
    return true;
}

void TControl::Paint() {
    if (OnPaint) OnPaint(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::KeyDown(uint16_t key, TShiftState shift) {
    if (!Enabled) return;
    if (OnKeyDown) OnKeyDown(this, key, shift);
    // The key is tested after the handler has run, so one that the handler set to 0 goes no
    // further.
    if (key != 0) DoKeyDown(key, shift);
}

void TControl::KeyPress(char key) {
    if (!Enabled) return;
    if (OnKeyPress) OnKeyPress(this, key);
    if (key != 0) DoKeyPress(key);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    // The offset of the topmost control is not added, so the result is relative to that control.
    // Point 1,1 in a button at 10,5 on a panel at 20,30 in a form gives 31,36.
    for (const TControl* c = this; c->parent_; c = c->parent_) {
        p.X += c->Left;
        p.Y += c->Top;
    }
    return p;
}

void TControl::BoundsChanged() {
    if (parent_ && Align != alNone && Visible && !parent_->aligning_) parent_->Realign();
    // A move alone does not run Resize. The new size is recorded first, so a change made inside
    // Resize is compared with it.
    if (Width != lastWidth_ || Height != lastHeight_) {
        lastWidth_ = Width;
        lastHeight_ = Height;
        Resize();
    }
}

void TControl::VisibleChanged() {
    // Visible is not tested, because hiding a control must also give its space back to its
    // siblings.
    if (parent_ && Align != alNone) parent_->Realign();
}

void TControl::AlignChanged() {
    if (parent_) parent_->Realign();
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // A later SetFocus would otherwise call OnExit on a destroyed control.
    if (focused == this) focused = nullptr;
    // Children not freed by an owner stay alive, without a parent.
    for (TControl* c : controls_) c->parent_ = nullptr;
    controls_.clear();
}

int TWinControl::IndexOfControl(const TControl* c) const {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    return it == controls_.end() ? -1 : static_cast<int>(it - controls_.begin());
}

void TWinControl::EnableAlign() {
    // Calls nest: only the one that brings the count to 0 realigns, and only if a layout was asked
    // for meanwhile.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() {
    if (aligning_) return;
    if (alignDisabled_ > 0) {
        alignPending_ = true;
        return;
    }
    alignPending_ = false;
    aligning_ = true;
    TRect r = ClientRect();
    // A copy, since SetBounds can run handlers that change the child list.
    const std::vector<TControl*> children = controls_;
    // Each pass takes strips off what the earlier ones left. In a 200 by 100 area, a top control
    // 20 high gets the full 200, a left one 50 wide then gets height 80, and the client control
    // gets 150 by 80 at 50,20.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : children) {
            if (c->Align != a || !c->Visible) continue;
            const int w = std::max(0, r.Width()), h = std::max(0, r.Height());
            switch (a) {
            case alTop:
                c->SetBounds(r.Left, r.Top, w, c->Height);
                r.Top += c->Height;
                break;
            case alBottom:
                c->SetBounds(r.Left, r.Bottom - c->Height, w, c->Height);
                r.Bottom -= c->Height;
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, c->Width, h);
                r.Left += c->Width;
                break;
            case alRight:
                c->SetBounds(r.Right - c->Width, r.Top, c->Width, h);
                r.Right -= c->Width;
                break;
            default:
                // The rectangle is not reduced here, so several alClient children lie on top of
                // each other, as the sheets of a page control do.
                c->SetBounds(r.Left, r.Top, w, h);
                break;
            }
        }
    }
    aligning_ = false;
}

void TWinControl::Paint() {
    TControl::Paint();
    for (TControl* c : std::vector<TControl*>(controls_))
        if (c->Visible) c->Paint();
}

bool TWinControl::Focused() const { return focused == this; }

void TWinControl::SetFocus() {
    if (focused == this) return;
    TWinControl* left = focused;
    // Focus moves before OnExit runs, so the handler already sees the new control as focused.
    focused = this;
    if (left && left->OnExit) left->OnExit(left);
}

void TWinControl::BoundsChanged() {
    TControl::BoundsChanged();
    Realign();
}

}  // namespace sba
