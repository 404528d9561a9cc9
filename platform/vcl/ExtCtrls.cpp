/*
 * Holds the arithmetic behind gauges, splitters and scroll boxes, and the timer's manual tick. A
 * splitter finds its neighbour from the current bounds alone, so the layout must be settled before
 * MoveBy. A scroll box stores its children's Left and Top relative to the visible area, so
 * scrolling changes the bar position and shifts the children by the same amount the other way.
 */
#include "ExtCtrls.h"

#include <algorithm>

namespace sba {

void TGauge::SetMinValue(int v) {
    min_ = v;
    // The other limit is pulled along to keep min_ <= max_, which std::clamp requires: a minimum
    // of 120 over a maximum of 100 makes both 120, and the progress too.
    if (max_ < min_) max_ = min_;
    SetProgress(progress_);
}

void TGauge::SetMaxValue(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    SetProgress(progress_);
}

void TGauge::SetProgress(int v) { progress_ = std::clamp(v, min_, max_); }

bool TTimer::Fire() {
    if (!Enabled || !OnTimer) return false;
    // Counted before the handler runs, so OnTimer sees its own run included.
    ++FireCount;
    OnTimer(this);
    return true;
}

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner) {
    Align.SetQuietly(alLeft);
    Width.SetQuietly(3);
    Cursor = crHSplit;
}

TControl* TSplitter::FindControl() const {
    TWinControl* p = Parent();
    if (!p || Align == alNone || Align == alClient) return nullptr;
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* c = p->Controls(i);
        if (c == this || !c->Visible || c->Align != Align) continue;
        const bool touches = (Align == alLeft && c->Left + c->Width == Left) ||
                             (Align == alRight && Left + Width == c->Left) ||
                             (Align == alTop && c->Top + c->Height == Top) ||
                             (Align == alBottom && Top + Height == c->Top);
        if (touches) return c;
    }
    return nullptr;
}

bool TSplitter::MoveBy(int delta) {
    TControl* c = FindControl();
    if (!c || !Enabled) return false;
    const bool horizontal = Align == alLeft || Align == alRight;
    const bool grows = Align == alLeft || Align == alTop;
    const int size = horizontal ? c->Width : c->Height;
    // The room the parent's client-aligned control can give.
    int spare = 0;
    if (TWinControl* p = Parent())
        for (int i = 0; i < p->ControlCount(); ++i)
            if (TControl* o = p->Controls(i); o->Visible && o->Align == alClient)
                spare = std::max(spare, (horizontal ? o->Width : o->Height) - MinSize);
    // A right or bottom neighbour shrinks on a positive delta. With size 100, MinSize 30 and a
    // client control 200 wide, spare is 170, so next stays within 30 to 270.
    int next = size + (grows ? delta : -delta);
    next = std::max(next, MinSize);
    next = std::min(next, size + spare);
    bool accept = true;
    // The handler gets the limited size by reference and may change it or refuse; setting it back
    // to the current size also cancels the move.
    if (OnCanResize) OnCanResize(this, next, accept);
    if (!accept || next == size) return false;
    if (horizontal) c->Width = next;
    else c->Height = next;
    if (OnMoved) OnMoved(this);
    return true;
}

void TScrollBox::UpdateRanges() {
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible) continue;
        // Adding the position turns the visible offset into a content one: Left -20, Width 100 and
        // Position 50 reach 130.
        right = std::max(right, c->Left + c->Width + HorzScrollBar.Position);
        bottom = std::max(bottom, c->Top + c->Height + VertScrollBar.Position);
    }
    HorzScrollBar.Range = right;
    VertScrollBar.Range = bottom;
    HorzScrollBar.Position = std::clamp(HorzScrollBar.Position, 0, std::max(0, right - Width));
    VertScrollBar.Position = std::clamp(VertScrollBar.Position, 0, std::max(0, bottom - Height));
}

void TScrollBox::ScrollInView(const TControl* child) {
    if (!child || child->Parent() != this) return;
    // Scrolls by the least needed: start 80, size 50, client 100 moves by 30. For a child larger
    // than the client area the min stops at start, so its leading edge stays in view.
    auto scroll = [](TControlScrollBar& bar, int start, int size, int client) {
        // start is relative to the visible area
        if (start < 0) bar.Position += start;
        else if (start + size > client) bar.Position += std::min(start, start + size - client);
        bar.Position = std::max(bar.Position, 0);
    };
    const int oldX = HorzScrollBar.Position, oldY = VertScrollBar.Position;
    scroll(HorzScrollBar, child->Left, child->Width, Width);
    scroll(VertScrollBar, child->Top, child->Height, Height);
    // The children move opposite to the scroll.
    const int dx = HorzScrollBar.Position - oldX, dy = VertScrollBar.Position - oldY;
    if (dx || dy)
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            c->SetBounds(c->Left - dx, c->Top - dy, c->Width, c->Height);
        }
}

}  // namespace sba
