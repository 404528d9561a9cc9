/*
 * Carries out what happens when up-downs, page controls and tool bars change or are clicked. An
 * up-down passes each new position through its range and writes it to the bound edit as text,
 * reading that text back before a click steps. A sheet and its page control point at each other
 * without owning, so joining, leaving and destruction must update both sides. A tool bar keeps its
 * own button list, rebuilt and sorted by Left whenever a button arrives, leaves, moves or changes
 * visibility; a flag stops that layout from restarting itself.
 */
#include "ComCtrls.h"

#include <algorithm>
#include <cstdlib>

namespace sba {

// ---- TUpDown

std::string TUpDown::PositionText() const {
    // Widened before abs because the magnitude of the lowest int does not fit in an int. Commas go
    // where the count of digits left is a multiple of three: 1234567 has seven digits, so they
    // precede indexes 1 and 4, giving 1,234,567.
    const std::string digits = std::to_string(std::abs(static_cast<long long>(Position())));
    std::string out = Position < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (Thousands && i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

void TUpDown::SetAssociate(TCustomEdit* edit) {
    associate_ = edit;
    // std::clamp needs its low bound first, so the bounds are ordered here in case Min exceeds
    // Max.
    Position.SetQuietly(std::clamp(Position(), std::min(Min, Max), std::max(Min, Max)));
    if (associate_) associate_->Text = PositionText();
}

void TUpDown::PositionChanged() {
    const int clamped = std::clamp(Position(), std::min(Min, Max), std::max(Min, Max));
    Position.SetQuietly(clamped);
    if (associate_) associate_->Text = PositionText();
}

void TUpDown::Click(TUDBtnType button) {
    if (!Enabled) return;
    if (associate_) {
        // Commas are dropped so that grouped text such as 1,234 reads as 1234. Empty text, or text
        // with anything left after the number such as 12a, leaves Position as it was. The value is
        // stored quietly, so the edit is not rewritten before OnChanging has answered.
        std::string t;
        for (char c : associate_->Text()) if (c != ',') t += c;
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, 10);
        if (!t.empty() && end && *end == '\0') Position.SetQuietly(std::clamp(static_cast<int>(v), std::min(Min, Max), std::max(Min, Max)));
    }
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    int next = Position + (button == btNext ? Increment : -Increment);
    // Wrapping jumps to the opposite end and does not carry the excess: with 0..100, position 99
    // and Increment 5, 104 becomes 0. Without Wrap the clamp below stops at 100.
    if (Wrap) {
        if (next > Max) next = Min;
        else if (next < Min) next = Max;
    }
    Position = std::clamp(next, std::min(Min, Max), std::max(Min, Max));
    if (OnClick) OnClick(this, button);
}

void TUpDown::DoKeyDown(uint16_t& key, TShiftState) {
    if (key == VK_UP) Click(btNext);
    else if (key == VK_DOWN) Click(btPrev);
}

// ---- TTabSheet, TPageControl

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pc == pageControl_) return;
    if (pageControl_) {
        TPageControl* old = pageControl_;
        auto& p = old->pages_;
        const bool wasActive = old->active_ == this;
        // The sheet leaves the list before a successor is chosen, so front() cannot be this sheet.
        p.erase(std::remove(p.begin(), p.end(), this), p.end());
        pageControl_ = nullptr;
        if (wasActive) old->SetActivePage(p.empty() ? nullptr : p.front());
    }
    pageControl_ = pc;
    if (pc) {
        // List entry and back pointer are both set before SetActivePage, which ignores a sheet
        // whose pageControl_ is another control. The first sheet becomes the active one; later
        // ones start hidden.
        pc->pages_.push_back(this);
        Align = alClient;
        SetParent(pc);
        if (!pc->active_) pc->SetActivePage(this);
        else Visible = false;
    } else if (Parent()) {
        SetParent(nullptr);
    }
}

int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    auto& p = pageControl_->pages_;
    return static_cast<int>(std::find(p.begin(), p.end(), this) - p.begin());
}

TPageControl::~TPageControl() {
    // Sheets are not freed here. Clearing their back pointers keeps a sheet destroyed later from
    // reaching into this object.
    for (TTabSheet* s : pages_) s->pageControl_ = nullptr;
}

void TPageControl::SetActivePage(TTabSheet* sheet) {
    // A sheet of another page control is ignored, while nullptr is accepted and hides every page.
    if (sheet && sheet->pageControl_ != this) return;
    active_ = sheet;
    for (TTabSheet* s : pages_) s->Visible = s == sheet;
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int i) {
    // An index out of range leaves no page active.
    SetActivePage(i >= 0 && i < PageCount() ? Pages(i) : nullptr);
}

void TPageControl::SelectTab(int i) {
    if (!Enabled || i < 0 || i >= PageCount() || !Pages(i)->TabVisible || Pages(i) == active_) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    SetActivePage(Pages(i));
    if (OnChange) OnChange(this);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool forward) const {
    const int n = PageCount();
    if (n == 0) return nullptr;
    // Without a current sheet the search starts one step outside the end, so the first tab tried
    // is 0 going forward and n - 1 going back.
    int start = current ? current->PageIndex() : (forward ? n - 1 : 0);
    if (start < 0) start = forward ? n - 1 : 0;
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: from 0
        // backwards among 3 pages, -1 becomes 2. As k reaches n, the starting tab is tried last
        // and is returned if it is the only visible one.
        const int i = ((start + (forward ? k : -k)) % n + n) % n;
        if (Pages(i)->TabVisible) return Pages(i);
    }
    return nullptr;
}

// ---- TToolButton, TToolBar

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner) {
    Width.SetQuietly(23);
    Height.SetQuietly(22);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

int TToolButton::Index() const {
    TToolBar* bar = ToolBar();
    if (!bar) return -1;
    auto& b = bar->buttons_;
    auto it = std::find(b.begin(), b.end(), this);
    return it == b.end() ? -1 : static_cast<int>(it - b.begin());
}

void TToolButton::DoClick() {
    if (IsSeparator()) return;
    if (Style == tbsCheck) {
        if (Grouped && Down) {
            // a pressed grouped button stays down
        } else {
            Down = !Down;
        }
        // Pressing a grouped check button releases every other grouped check button on the bar,
        // adjacent or not.
        if (Grouped && Down && ToolBar())
            for (TToolButton* b : ToolBar()->buttons_)
                if (b != this && b->Grouped && b->Style == tbsCheck) b->Down = false;
    }
    // The action runs only when no OnClick is assigned.
    if (OnClick) OnClick(this);
    else if (Action()) Action()->Execute();
}

void TToolButton::StyleChanged() {
    TToolBar* bar = ToolBar();
    if (IsSeparator()) Width = 8;
    else Width = bar ? bar->ButtonWidth : 23;
}

void TToolButton::BoundsChanged() {
    TControl::BoundsChanged();
    // ArrangeButtons moves buttons through SetBounds, which comes back here; arranging_ marks
    // those calls as its own.
    if (TToolBar* bar = ToolBar(); bar && !bar->arranging_) bar->ArrangeButtons();
}

void TToolButton::VisibleChanged() {
    TControl::VisibleChanged();
    if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

void TToolBar::ControlChanged(TControl* child, bool inserted) {
    if (!inserted) {
        // The child may be going (its own destructor ran): compare addresses only.
        const auto gone = std::remove_if(buttons_.begin(), buttons_.end(),
                                         [child](TToolButton* b) { return static_cast<TControl*>(b) == child; });
        if (gone == buttons_.end()) return;
        buttons_.erase(gone, buttons_.end());
        ArrangeButtons();
        return;
    }
    auto* b = dynamic_cast<TToolButton*>(child);
    if (!b) return;
    // Set quietly, so the bar is laid out once, by the call below. That call also adds the button
    // to buttons_, finding it among the child controls.
    if (!b->IsSeparator()) b->Width.SetQuietly(ButtonWidth);
    ArrangeButtons();
}

void TToolButton::ActionChanged(const TAction& action, bool captionToo) {
    if (captionToo) Caption = action.Caption;
    Hint = action.Hint;
    Enabled = action.Enabled;
    Visible = action.Visible;
    Down = action.Checked;
    ImageIndex = action.ImageIndex;
}

void TToolBar::ArrangeButtons() {
    if (arranging_) return;
    arranging_ = true;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b && std::find(buttons_.begin(), buttons_.end(), b) == buttons_.end())
            buttons_.push_back(b);
    // A stable sort matters because a hidden button takes no room and so shares its Left with the
    // next one; their order must survive the next layout.
    std::stable_sort(buttons_.begin(), buttons_.end(), [](TToolButton* a, TToolButton* b) { return a->Left < b->Left; });
    int x = 0;
    for (TToolButton* b : buttons_) {
        // Separators keep their own width and other buttons take the bar's: a button, a separator
        // of 8 and a button land at 0, 23 and 31 with the default width.
        const int w = b->IsSeparator() ? b->Width() : ButtonWidth;
        b->SetBounds(x, 0, w, ButtonHeight);
        if (b->Visible) x += w;
    }
    arranging_ = false;
}

}  // namespace sba
