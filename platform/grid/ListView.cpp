/*
 * Keeps a list of owned rows whose check, selection and focus flags live in the items, and turns
 * clicks and keys into changes of those flags. An item with an owner passes selection and focus
 * changes to the list, which alone can see the other rows; the list then runs the handlers. Arrow
 * keys go through the same click path as the mouse, so anchor, focus and events behave alike for
 * both. The row height, header height, first shown row and horizontal offset drive hit testing,
 * item rectangles and painting.
 */
#include "ListView.h"

#include <algorithm>

namespace sba {

// ---- TListItem

int TListItem::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

// The flag is stored before the event, so the handler reads the new state, and setting the same
// value again runs nothing.
void TListItem::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    if (owner_ && owner_->OnItemChecked) owner_->OnItemChecked(owner_, this);
}

void TListItem::SetSelected(bool selected) {
    if (selected == selected_) return;
    // The list writes selected_ itself, because a single-select list must first deselect the other
    // rows.
    if (owner_) owner_->ItemSelected(this, selected);
    else selected_ = selected;
}

void TListItem::SetFocused(bool focused) {
    if (!owner_) {
        focused_ = focused;
        return;
    }
    // Focus is cleared only when this item holds it; otherwise the call would take it from another
    // row.
    if (focused) owner_->SetItemFocused(this);
    else if (focused_) owner_->SetItemFocused(nullptr);
}

std::string TListItem::ColumnText(int col) const {
    if (col == 0) return Caption;
    // Column 1 is SubItems[0]. A column without a stored sub-item reads as empty text.
    const size_t i = static_cast<size_t>(col - 1);
    return col > 0 && i < SubItems.size() ? SubItems[i] : std::string();
}

void TListItem::Delete() {
    // The list frees this object, so no member may be touched after the call.
    if (owner_) owner_->Delete(Index());
}

void TListItem::MakeVisible() {
    if (!owner_) return;
    // At least one row is assumed, so a very low list still scrolls. With 5 rows and top_ 0, item
    // 7 sets top_ to 3 and becomes the last row shown.
    const int i = Index(), rows = std::max(owner_->VisibleRowCount(), 1);
    if (i < owner_->top_) owner_->top_ = i;
    else if (i >= owner_->top_ + rows) owner_->top_ = i - rows + 1;
}

TRect TListItem::DisplayRect() const { return owner_ ? owner_->ItemRect(Index()) : TRect{}; }

// ---- TListView

TListView::TListView(TComponent* AOwner) : TCustomControl(AOwner) {
    Color = clWindow;
    TabStop = true;
}

TListView::~TListView() {
    // Items go without events: the handlers' owner may be gone already.
    items_.clear();
}

TListColumn& TListView::AddColumn(const std::string& caption, int width) {
    columns_.push_back(std::make_unique<TListColumn>());
    columns_.back()->Caption = caption;
    columns_.back()->Width = width;
    return *columns_.back();
}

TListItem* TListView::Add() { return Insert(Count()); }

TListItem* TListView::Insert(int index) {
    index = std::clamp(index, 0, Count());
    auto item = std::make_unique<TListItem>();
    item->owner_ = this;
    // The raw pointer is taken first because item is empty after the move.
    TListItem* p = item.get();
    items_.insert(items_.begin() + index, std::move(item));
    return p;
}

void TListView::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    TListItem* item = Items(index);
    if (OnDeletion) OnDeletion(this, item);
    // The handler may have deleted items itself: find the item again.
    const int at = IndexOf(item);
    // The handler already removed the item, so nothing is left to free.
    if (at < 0) return;
    items_.erase(items_.begin() + at);
    if (anchor_ >= Count()) anchor_ = -1;
    // Keeps top_ on an existing row, or at 0 for an empty list: with top_ 9 and 9 items left it
    // becomes 8.
    top_ = std::min(top_, std::max(Count() - 1, 0));
}

void TListView::Clear() {
    // The bracket leaves one repaint for the end. Items go from the back, each through Delete, so
    // OnDeletion still runs.
    BeginUpdate();
    while (Count() > 0) Delete(Count() - 1);
    EndUpdate();
}

// Compares addresses without reading through item, which lets Delete ask about an item its handler
// may have freed.
int TListView::IndexOf(const TListItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].get() == item) return i;
    return -1;
}

void TListView::ItemSelected(TListItem* item, bool selected) {
    if (selected && !MultiSelect)
        for (auto& other : items_)
            if (other.get() != item && other->selected_) {
                // Each row losing its selection is reported before the newly selected one.
                other->selected_ = false;
                if (OnSelectItem) OnSelectItem(this, other.get(), false);
            }
    item->selected_ = selected;
    if (OnSelectItem) OnSelectItem(this, item, selected);
}

TListItem* TListView::Selected() const {
    for (auto& item : items_)
        if (item->selected_) return item.get();
    return nullptr;
}

int TListView::SelCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return i->selected_; }));
}

void TListView::ClearSelection() {
    for (auto& item : items_) item->SetSelected(false);
}

void TListView::SelectAll() {
    // In a single-select list each selection would undo the one before.
    if (!MultiSelect) return;
    for (auto& item : items_) item->SetSelected(true);
}

TListItem* TListView::ItemFocused() const {
    for (auto& item : items_)
        if (item->focused_) return item.get();
    return nullptr;
}

void TListView::SetItemFocused(TListItem* item) {
    // Null matches no item and so clears the focus everywhere.
    for (auto& other : items_) other->focused_ = other.get() == item;
}

bool TListView::CustomSort(const TLVCompare& compare, intptr_t data) {
    const TLVCompare& cmp = compare ? compare : OnCompare;
    if (!cmp) return false;
    // Only the owning pointers move, so item addresses and flags survive while indexes change.
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const std::unique_ptr<TListItem>& a, const std::unique_ptr<TListItem>& b) { return cmp(a.get(), b.get(), data) < 0; });
    return true;
}

bool TListView::AlphaSort() {
    // The comparison is case-sensitive: "Zeta" comes before "alpha".
    return CustomSort([](const TListItem* a, const TListItem* b, intptr_t) { return a->Caption.compare(b->Caption); });
}

void TListView::EndUpdate() {
    // A surplus call is ignored, and in nested brackets only the outermost end repaints.
    if (updateCount_ > 0 && --updateCount_ == 0) Invalidate();
}

int TListView::VisibleRowCount() const {
    const int h = Height - (ShowColumnHeaders ? HeaderHeight : 0);
    // Counts whole rows only: height 100 less header 17 leaves 83, which holds 5 rows of 16.
    return ItemHeight > 0 ? std::max(h, 0) / ItemHeight : 0;
}

void TListView::Scroll(int dx, int dy) {
    int width = 0;
    for (auto& c : columns_) width += c->Width;
    scrollX_ = std::clamp(scrollX_ + dx, 0, std::max(width - Width(), 0));
    if (ItemHeight > 0) {
        // Division drops part rows: at row height 16, dy 15 moves nothing and dy -40 moves two
        // rows up.
        const int rows = dy / ItemHeight;
        // The last page stays full: 20 items with 5 visible rows stop at top_ 15.
        top_ = std::clamp(top_ + rows, 0, std::max(Count() - std::max(VisibleRowCount(), 1), 0));
    }
}

TRect TListView::ItemRect(int index) const {
    if (index < 0 || index >= Count()) return TRect{};
    int width = 0;
    for (auto& c : columns_) width += c->Width;
    // Rows above top_ get a position above the header area: with header 17, height 16 and top_ 3,
    // index 1 lies at -15.
    const int y = (ShowColumnHeaders ? HeaderHeight : 0) + (index - top_) * ItemHeight;
    return Bounds(-scrollX_, y, width, ItemHeight);
}

TListItem* TListView::GetItemAt(int x, int y) const {
    const int top = ShowColumnHeaders ? HeaderHeight : 0;
    if (y < top || ItemHeight <= 0 || x < 0) return nullptr;
    const int i = top_ + (y - top) / ItemHeight;
    if (i >= Count()) return nullptr;
    // The row is known by now; the rectangle test rules out points beside the columns.
    return ItemRect(i).Contains(x, y) ? Items(i) : nullptr;
}

std::string TListView::InfoTip(TListItem* item) {
    if (!item) return std::string();
    std::string tip = item->Caption;
    if (OnInfoTip) OnInfoTip(this, item, tip);
    return tip;
}

void TListView::ClickItem(int index, TShiftState shift) {
    if (!Enabled || index < 0 || index >= Count()) return;
    TListItem* item = Items(index);
    if (MultiSelect && (shift & ssCtrl)) {
        item->SetSelected(!item->selected_);
    } else if (MultiSelect && (shift & ssShift) && anchor_ >= 0) {
        // The range runs either way from the anchor: anchor 5 and a click on 2 select rows 2 to 5
        // and deselect the rest.
        const int lo = std::min(anchor_, index), hi = std::max(anchor_, index);
        for (int i = 0; i < Count(); ++i) Items(i)->SetSelected(i >= lo && i <= hi);
    } else {
        for (int i = 0; i < Count(); ++i)
            if (i != index) Items(i)->SetSelected(false);
        item->SetSelected(true);
    }
    // Shift leaves the anchor alone, so repeated Shift clicks pivot on the same row.
    if (!(shift & ssShift)) anchor_ = index;
    SetItemFocused(item);
    if (OnChange) OnChange(this, item);
    DoClickEvent();
}

void TListView::ClickColumn(int column) {
    if (column >= 0 && column < ColumnCount() && OnColumnClick) OnColumnClick(this, &Columns(column));
}

void TListView::Paint() {
    if (updateCount_ > 0) return;
    ++PaintCount;
    TCustomControl::Paint();
    bool def = true;
    const TRect all = ClientRect();
    if (OnCustomDraw) OnCustomDraw(this, all, def);
    if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, all, cdPrePaint, def);
    // Both handlers share def, so either can turn off the rows and the post-paint stage.
    if (!def) return;
    const int rows = VisibleRowCount();
    for (int i = top_; i < Count() && i < top_ + rows; ++i) {
        TListItem* item = Items(i);
        // The state adds up 1 for selected, 2 for focused and 8 for checked; a selected, checked
        // row gives 9.
        const uint8_t state = static_cast<uint8_t>((item->selected_ ? 1 : 0) | (item->focused_ ? 2 : 0) | (item->checked_ ? 8 : 0));
        bool itemDef = true;
        if (OnCustomDrawItem) OnCustomDrawItem(this, item, state, itemDef);
        if (!itemDef) continue;
        if (OnCustomDrawSubItem)
            for (int s = 1; s < ColumnCount(); ++s) {
                bool subDef = true;
                OnCustomDrawSubItem(this, item, s, state, subDef);
            }
    }
    bool post = true;
    if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, all, cdPostPaint, post);
}

void TListView::DoKeyDown(uint16_t& key, TShiftState shift) {
    TListItem* f = ItemFocused();
    // Without a focused row i is -1, so Down starts at row 0 and Up does nothing. Only Shift is
    // passed on, since Ctrl would toggle the row instead of moving the selection.
    const int i = f ? f->Index() : -1;
    if (key == VK_DOWN && i + 1 < Count()) ClickItem(i + 1, shift & ssShift);
    else if (key == VK_UP && i > 0) ClickItem(i - 1, shift & ssShift);
    else if (key == VK_SPACE && Checkboxes && f) f->SetChecked(!f->Checked());
    // The focus is read again because ClickItem has moved it.
    if (f && (key == VK_DOWN || key == VK_UP) && ItemFocused()) ItemFocused()->MakeVisible();
}

}  // namespace sba
