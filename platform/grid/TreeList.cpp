/*
 * Holds a tree of nodes under a hidden root, together with columns, cell texts, selection and
 * focus. Nodes own their children and store texts by column id, so moving a column leaves the data
 * alone. A depth-first walk gives the row order that cell rectangles, Shift ranges, arrow keys and
 * best-fit widths rely on. Edits from cells and check boxes meet in EditValue, which first
 * resolves a column that stands in for another. A deleted node passes through NodeGoing while
 * still linked, so that pending edit, selection and focus let go of it before it is freed. During
 * an update bracket focus events are held back and merged into at most one.
 */
#include "TreeList.h"

#include <algorithm>

namespace sba {

namespace {

// Finds the position of a raw pointer in a list of owners, by address and in linear time; -1 means
// it is not there.
template <class T>
int IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* p) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == p) return static_cast<int>(i);
    return -1;
}

}  // namespace

// ---- TcxTreeListColumn

int TcxTreeListColumn::Index() const { return list_ ? IndexIn(list_->columns_, this) : -1; }

void TcxTreeListColumn::SetIndex(int index) {
    if (!list_) return;
    auto& cols = list_->columns_;
    const int from = Index();
    // The index is the column's final position, counted after its removal: moving A to 2 in A B C
    // D gives B C A D.
    index = std::clamp(index, 0, static_cast<int>(cols.size()) - 1);
    if (from < 0 || from == index) return;
    // Ownership is taken out first, or the erase would destroy the column.
    auto self = std::move(cols[static_cast<size_t>(from)]);
    cols.erase(cols.begin() + from);
    cols.insert(cols.begin() + index, std::move(self));
}

int TcxTreeListColumn::VisibleIndex() const {
    if (!list_ || !Visible) return -1;
    int n = 0;
    for (auto& c : list_->columns_) {
        // Only visible columns to the left count; a hidden column has already returned -1.
        if (c.get() == this) return n;
        if (c->Visible) ++n;
    }
    return -1;
}

void TcxTreeListColumn::ApplyBestFit() {
    if (!list_) return;
    const TFont& font = list_->Font;
    int best = TextWidth(Caption, font);
    const bool first = VisibleIndex() == 0;
    for (TcxTreeListNode* n : list_->VisibleNodes()) {
        int w = TextWidth(n->Values(this), font);
        // The first visible column also carries the tree indent, one step for a top node and three
        // for a node at level 2.
        if (first) w += list_->Indent * (n->Level() + 1);
        best = std::max(best, w);
    }
    Width = std::max(best + 2 * list_->CellMargin, MinWidth);
    // A MaxWidth of 0 or less means no limit, and MinWidth wins a conflict: minimum 50 with
    // maximum 30 gives 50.
    if (MaxWidth > 0) Width = std::min(Width, std::max(MaxWidth, MinWidth));
}

// Asks the handler which column supplies this node's value. No answer, or a column of another
// list, falls back to this column. The handler of the returned column is not asked in turn.
TcxTreeListColumn* TcxTreeListColumn::ReferenceColumn(TcxTreeListNode* node) {
    TcxTreeListColumn* reference = OnGetReferenceColumn ? OnGetReferenceColumn(this, node) : nullptr;
    return reference && reference->list_ == list_ ? reference : this;
}

// ---- TcxTreeListNode

std::string TcxTreeListNode::Values(const TcxTreeListColumn* column) const {
    if (!column || column->list_ != list_) return std::string();
    if (column->OnGetReferenceColumn) {
        // The casts are needed because the event takes non-const pointers, while reading a value
        // is a const operation.
        auto* self = const_cast<TcxTreeListColumn*>(column);
        TcxTreeListColumn* reference = self->ReferenceColumn(const_cast<TcxTreeListNode*>(this));
        if (reference != column) column = reference;
    }
    // The lookup goes by id, not position, so it still finds the text after columns were moved. A
    // cell never set reads as empty.
    auto it = values_.find(column->id_);
    return it == values_.end() ? std::string() : it->second;
}

std::string TcxTreeListNode::Values(int columnIndex) const {
    if (!list_ || columnIndex < 0 || columnIndex >= list_->ColumnCount()) return std::string();
    return Values(list_->Columns(columnIndex));
}

// Writes straight to the given column without following a reference column; EditValue resolves
// that before calling here. A column of another list is ignored, since its id could match one of
// this list's.
void TcxTreeListNode::SetValue(const TcxTreeListColumn* column, const std::string& value) {
    if (column && column->list_ == list_) values_[column->id_] = value;
}

void TcxTreeListNode::SetValue(int columnIndex, const std::string& value) {
    if (list_ && columnIndex >= 0 && columnIndex < list_->ColumnCount()) SetValue(list_->Columns(columnIndex), value);
}

void TcxTreeListNode::SetChecked(const TcxTreeListColumn* column, bool checked) {
    SetValue(column, checked ? kTreeListTrue : kTreeListFalse);
}

TcxTreeListNode* TcxTreeListNode::Parent() const {
    // The hidden root is reported as null, so callers climbing with Parent() stop at the top
    // nodes.
    return parent_ && list_ && parent_ != list_->root_.get() ? parent_ : nullptr;
}

TcxTreeListNode* TcxTreeListNode::AddChild() { return InsertChild(Count()); }

TcxTreeListNode* TcxTreeListNode::InsertChild(int index) {
    if (!list_) return nullptr;
    index = std::clamp(index, 0, Count());
    // MakeNode only sets the links upward; the insert below gives the parent ownership and makes
    // the node reachable.
    auto node = list_->MakeNode(this);
    TcxTreeListNode* p = node.get();
    children_.insert(children_.begin() + index, std::move(node));
    return p;
}

TcxTreeListNode* TcxTreeListNode::GetNextSibling() const {
    if (!parent_) return nullptr;
    const int i = IndexIn(parent_->children_, this);
    return i >= 0 && i + 1 < parent_->Count() ? parent_->Items(i + 1) : nullptr;
}

TcxTreeListNode* TcxTreeListNode::GetPrevSibling() const {
    if (!parent_) return nullptr;
    const int i = IndexIn(parent_->children_, this);
    return i > 0 ? parent_->Items(i - 1) : nullptr;
}

// Steps depth first, regardless of expansion: for A with children A1 and A2, followed by B, the
// order is A, A1, A2, B. Without children it climbs until an ancestor has a next sibling; the root
// has no parent_ and ends the climb.
TcxTreeListNode* TcxTreeListNode::GetNext() const {
    if (!children_.empty()) return children_.front().get();
    for (const TcxTreeListNode* n = this; n && n->parent_; n = n->parent_)
        if (TcxTreeListNode* s = n->GetNextSibling()) return s;
    return nullptr;
}

int TcxTreeListNode::Index() const { return parent_ ? IndexIn(parent_->children_, this) : -1; }

int TcxTreeListNode::Level() const {
    // Counting starts at -1 to leave out the hidden root, so top nodes have level 0.
    int level = -1;
    for (const TcxTreeListNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

// Each Delete removes the child from children_, which is what ends the loop. Working from the back
// avoids shifting the remaining siblings.
void TcxTreeListNode::DeleteChildren() {
    while (!children_.empty()) children_.back()->Delete();
}

void TcxTreeListNode::Delete() {
    if (!parent_ || !list_) return;  // the root stays
    TcxTreeList* list = list_;
    // Children go first, so OnDeletion runs from the leaves upward. NodeGoing must come before the
    // erase because it looks for siblings and parent to take over the focus.
    DeleteChildren();
    list->NodeGoing(this);
    TcxTreeListNode* parent = parent_;
    const int i = IndexIn(parent->children_, this);
    if (i >= 0) parent->children_.erase(parent->children_.begin() + i);  // frees this
}

void TcxTreeListNode::SetExpanded(bool expanded) {
    // A node without children cannot be expanded, but it can still be collapsed.
    if (expanded == expanded_ || (expanded && !HasChildren())) return;
    expanded_ = expanded;
    if (list_) {
        if (expanded && list_->OnExpanded) list_->OnExpanded(list_, this);
        if (!expanded && list_->OnCollapsed) list_->OnCollapsed(list_, this);
    }
}

void TcxTreeListNode::Expand(bool recursive) {
    SetExpanded(true);
    if (recursive)
        for (auto& c : children_) c->Expand(true);
}

void TcxTreeListNode::Collapse(bool recursive) {
    // The recursive form also closes the inner branches, so expanding this node later shows just
    // its direct children.
    SetExpanded(false);
    if (recursive)
        for (auto& c : children_) c->Collapse(true);
}

// Depends on the ancestors only, not on the node's own expanded flag or any scroll position. The
// root has no parent_ and is never visible.
bool TcxTreeListNode::IsVisible() const {
    for (const TcxTreeListNode* p = Parent(); p; p = p->Parent())
        if (!p->expanded_) return false;
    return parent_ != nullptr;
}

void TcxTreeListNode::MakeVisible() {
    // Opens the ancestors from the inside out and leaves the node's own state alone.
    for (TcxTreeListNode* p = Parent(); p; p = p->Parent()) p->Expand(false);
}

bool TcxTreeListNode::Focused() const { return list_ && list_->focused_ == this; }

void TcxTreeListNode::SetFocused(bool focused) {
    if (!list_) return;
    if (focused) list_->SetFocusedNode(this);
    else if (Focused()) list_->SetFocusedNode(nullptr);
}

void TcxTreeListNode::SetSelected(bool selected) {
    // The parent_ test keeps the hidden root out of the selection.
    if (list_ && parent_) list_->SelectNode(this, selected);
}

// ---- TcxTreeList

TcxTreeList::TcxTreeList(TComponent* AOwner) : TCustomControl(AOwner) {
    Color = clWindow;
    TabStop = true;
    root_ = std::make_unique<TcxTreeListNode>();
    // The root gets a list but no parent_, and that missing parent marks it as the root elsewhere.
    root_->list_ = this;
    root_->expanded_ = true;
}

TcxTreeList::~TcxTreeList() {
    // The flag makes NodeGoing return at once. Focus and selection are emptied before the nodes
    // go, so neither is left pointing at freed nodes.
    destroying_ = true;
    focused_ = nullptr;
    selection_.clear();
    root_.reset();
}

std::unique_ptr<TcxTreeListNode> TcxTreeList::MakeNode(TcxTreeListNode* parent) {
    auto node = std::make_unique<TcxTreeListNode>();
    node->list_ = this;
    node->parent_ = parent;
    return node;
}

TcxTreeListColumn* TcxTreeList::CreateColumn() { return InsertColumn(ColumnCount()); }

TcxTreeListColumn* TcxTreeList::InsertColumn(int index) {
    auto column = std::make_unique<TcxTreeListColumn>();
    column->list_ = this;
    // Ids only count up, so a new column cannot pick up texts stored under the id of a deleted
    // one.
    column->id_ = nextColumnId_++;
    TcxTreeListColumn* p = column.get();
    index = std::clamp(index, 0, ColumnCount());
    columns_.insert(columns_.begin() + index, std::move(column));
    return p;
}

TcxTreeListColumn* TcxTreeList::ColumnByName(const std::string& name) const {
    for (auto& c : columns_)
        if (SameName(c->Name, name)) return c.get();
    return nullptr;
}

void TcxTreeList::DeleteColumn(TcxTreeListColumn* column) {
    const int i = column && column->list_ == this ? column->Index() : -1;
    if (i < 0) return;
    // Everything that refers to the column is cleared while it still exists: node texts, focused
    // column, pending edit and the reference handlers of other columns. The erase that frees it
    // comes last.
    const int id = column->id_;
    for (TcxTreeListNode* n : AllNodes()) n->values_.erase(id);
    if (FocusedColumn == column) FocusedColumn = nullptr;
    if (pending_.Column == column) pending_ = {};
    for (auto& c : columns_)
        if (c.get() != column && c->OnGetReferenceColumn) {
            // A column that referred to the one going shows its own values again.
            auto refer = c->OnGetReferenceColumn;
            // The wrapper keeps a copy of the old handler, since the member itself is being
            // replaced, and uses column only as an address to compare. Returning null makes
            // ReferenceColumn fall back to the asking column.
            c->OnGetReferenceColumn = [refer, column](TcxTreeListColumn* s, TcxTreeListNode* n) {
                TcxTreeListColumn* r = refer(s, n);
                return r == column ? nullptr : r;
            };
        }
    columns_.erase(columns_.begin() + i);
}

int TcxTreeList::VisibleColumnCount() const {
    return static_cast<int>(std::count_if(columns_.begin(), columns_.end(), [](const auto& c) { return c->Visible; }));
}

// The index counts down on visible columns only: with A hidden, index 1 in A B C returns C. An
// index out of range gives null.
TcxTreeListColumn* TcxTreeList::VisibleColumns(int i) const {
    for (auto& c : columns_)
        if (c->Visible && i-- == 0) return c.get();
    return nullptr;
}

void TcxTreeList::ApplyBestFit() {
    for (auto& c : columns_)
        if (c->Visible) c->ApplyBestFit();
}

void TcxTreeList::DragColumn(TcxTreeListColumn* column, int toIndex) {
    if (column && column->list_ == this) column->SetIndex(toIndex);
}

void TcxTreeList::DropColumnOutside(TcxTreeListColumn* column) {
    if (!column || column->list_ != this) return;
    // The event runs before the deletion, so the handler can still read the column.
    if (OnColumnDroppedOutside) OnColumnDroppedOutside(this, column);
    DeleteColumn(column);
}

int TcxTreeList::AbsoluteCount() const { return static_cast<int>(AllNodes().size()); }

std::vector<TcxTreeListNode*> TcxTreeList::AllNodes() const {
    std::vector<TcxTreeListNode*> out;
    for (TcxTreeListNode* n = root_->GetFirstChild(); n; n = n->GetNext()) out.push_back(n);
    return out;
}

// Collects the nodes in screen order from top to bottom. The list is built anew by walking the
// whole tree on each call, so callers keep the result in a local.
std::vector<TcxTreeListNode*> TcxTreeList::VisibleNodes() const {
    std::vector<TcxTreeListNode*> out;
    for (TcxTreeListNode* n = root_->GetFirstChild(); n; n = n->GetNext())
        if (n->IsVisible()) out.push_back(n);
    return out;
}

void TcxTreeList::Clear() {
    // Deleting the focused node hands the focus to a neighbour, perhaps many times over; the
    // bracket keeps those steps from being reported one by one.
    BeginUpdate();
    root_->DeleteChildren();
    EndUpdate();
}

void TcxTreeList::FullExpand() {
    for (int i = 0; i < Count(); ++i) Items(i)->Expand(true);
}

void TcxTreeList::FullCollapse() {
    for (int i = 0; i < Count(); ++i) Items(i)->Collapse(true);
}

void TcxTreeList::EndUpdate() {
    if (updateCount_ == 0 || --updateCount_ > 0) return;
    if (focusChangedInLock_) {
        // The bracket state is reset before the event, so a handler may open a bracket of its own.
        focusChangedInLock_ = false;
        TcxTreeListNode* prev = focusedAtLock_;
        focusedAtLock_ = nullptr;
        // Only the two ends count: focus going A, B, C is reported as A to C, and A, B, A is not
        // reported.
        if (prev != focused_ && OnFocusedNodeChanged) OnFocusedNodeChanged(this, prev, focused_);
    }
    Invalidate();
}

void TcxTreeList::SetFocusedNode(TcxTreeListNode* node) {
    // Null is allowed and clears the focus; the root and nodes of another list are refused.
    if (node && (node->list_ != this || node == root_.get())) return;
    if (node == focused_) return;
    TcxTreeListNode* prev = focused_;
    focused_ = node;
    if (updateCount_ > 0) {
        // Only the first change in a bracket records the old node, because EndUpdate compares
        // against the focus at that point.
        if (!focusChangedInLock_) {
            focusChangedInLock_ = true;
            focusedAtLock_ = prev;
        }
        return;
    }
    if (OnFocusedNodeChanged) OnFocusedNodeChanged(this, prev, node);
}

// Keeps the node's flag and selection_ in step. selection_ holds nodes in the order they were
// selected, not in tree order.
void TcxTreeList::SelectNode(TcxTreeListNode* node, bool selected) {
    if (selected == node->selected_) return;
    if (selected && !MultiSelect) ClearSelection();
    node->selected_ = selected;
    if (selected) selection_.push_back(node);
    else selection_.erase(std::remove(selection_.begin(), selection_.end(), node), selection_.end());
}

void TcxTreeList::ClearSelection() {
    for (TcxTreeListNode* n : selection_) n->selected_ = false;
    selection_.clear();
}

void TcxTreeList::ClickNode(TcxTreeListNode* node, TShiftState shift) {
    if (!Enabled || !node || node->list_ != this || node == root_.get()) return;
    if (MultiSelect && (shift & ssCtrl)) {
        SelectNode(node, !node->selected_);
    } else if (MultiSelect && (shift & ssShift) && focused_) {
        // The range runs from the focused node to the clicked one over visible rows, both ends
        // included: with rows A B C D and focus on D, Shift and a click on B select B, C and D.
        // The focus then moves to B, so the next range starts there.
        const auto nodes = VisibleNodes();
        auto a = std::find(nodes.begin(), nodes.end(), focused_);
        auto b = std::find(nodes.begin(), nodes.end(), node);
        // If the focused node sits in a collapsed branch there is no range; the selection stays
        // and only the focus moves.
        if (a != nodes.end() && b != nodes.end()) {
            if (a > b) std::swap(a, b);
            ClearSelection();
            for (auto it = a; it <= b; ++it) SelectNode(*it, true);
        }
    } else {
        ClearSelection();
        SelectNode(node, true);
    }
    SetFocusedNode(node);
    DoClickEvent();
}

bool TcxTreeList::EditValue(TcxTreeListNode* node, TcxTreeListColumn* column, const std::string& value) {
    // Resolved first, so the read-only and check tests below apply to the column that will store
    // the value.
    if (column && column->list_ == this && node) column = column->ReferenceColumn(node);
    if (!Enabled || !Editing || !node || node->list_ != this || node == root_.get() || !column || column->list_ != this ||
        column->ReadOnly)
        return false;
    // A check column accepts only the two check constants.
    if (column->IsCheck && value != kTreeListTrue && value != kTreeListFalse) return false;
    node->SetValue(column, value);
    if (OnEdited) OnEdited(this, node, column);
    return true;
}

bool TcxTreeList::ToggleCheck(TcxTreeListNode* node, TcxTreeListColumn* column) {
    // Resolved before the IsCheck test, so a column that refers to a check column can be toggled
    // too.
    if (column && column->list_ == this && node) column = column->ReferenceColumn(node);
    if (!column || !column->IsCheck || !node) return false;
    return EditValue(node, column, node->Checked(column) ? kTreeListFalse : kTreeListTrue);
}

void TcxTreeList::BeginCellEdit(TcxTreeListNode* node, TcxTreeListColumn* column, const std::string& value) {
    // A waiting edit is posted first, as pending_ has room for one. The new edit is not tested
    // until PostEdit.
    if (HasPendingEdit()) PostEdit();
    pending_ = TPendingEdit{node, column, value};
}

bool TcxTreeList::PostEdit() {
    if (!HasPendingEdit()) return false;
    // The edit is copied and cleared before it is applied, so an OnEdited handler can begin
    // another one. A refused value is dropped, not kept for a retry.
    const TPendingEdit edit = pending_;
    pending_ = {};
    return EditValue(edit.Node, edit.Column, edit.Value);
}

void TcxTreeList::FitColumns(int width) {
    TcxTreeListColumn* last = nullptr;
    int total = 0;
    for (auto& c : columns_) {
        if (!c->Visible) continue;
        if (c->MaxWidth > 0) c->Width = std::min(c->Width, std::max(c->MaxWidth, c->MinWidth));
        total += c->Width;
        last = c.get();
    }
    if (!last) return;
    // The last visible column takes up the difference: widths 100, 80 and 60 in 300 give it 60 +
    // 300 - 240 = 120. In 150 the sum is -30, so MinWidth applies and the columns together may
    // exceed the width.
    int fitted = std::max(last->MinWidth, last->Width + width - total);
    if (last->MaxWidth > 0) fitted = std::min(fitted, std::max(last->MaxWidth, last->MinWidth));
    last->Width = fitted;
}

const TcxStyle& TcxTreeList::ContentStyle(TcxTreeListColumn* column, TcxTreeListNode* node) {
    TcxStyle* style = nullptr;
    if (OnGetContentStyle) OnGetContentStyle(this, column, node, style);
    // The result refers to the handler's own style object, which must outlive the caller's use of
    // it.
    return style ? *style : DefaultStyle;
}

TRect TcxTreeList::CellRect(TcxTreeListNode* node, TcxTreeListColumn* column) const {
    if (!node || !column || column->list_ != this || !column->Visible || !node->IsVisible()) return TRect{};
    const auto nodes = VisibleNodes();
    // The row is the position among visible nodes, so the third one lies at HeaderHeight + 2 *
    // RowHeight. No scroll offset is applied.
    const int row = static_cast<int>(std::find(nodes.begin(), nodes.end(), node) - nodes.begin());
    int x = 0;
    for (auto& c : columns_) {
        if (c.get() == column) break;
        if (c->Visible) x += c->Width;
    }
    return Bounds(x, HeaderHeight + row * RowHeight, column->Width, RowHeight);
}

void TcxTreeList::NodeGoing(TcxTreeListNode* node) {
    if (destroying_) return;
    // A pending edit on the node is dropped without being posted.
    if (pending_.Node == node) pending_ = {};
    // The handler runs while the node is still linked and keeps its texts, selection and focus;
    // its children are already gone.
    if (OnDeletion) OnDeletion(this, node);
    if (node->selected_) SelectNode(node, false);
    // Otherwise EndUpdate would hand a freed node to the handler as the previous focus.
    if (focusedAtLock_ == node) focusedAtLock_ = nullptr;
    if (focused_ == node) {
        // Focus passes to the next sibling, then the previous one, then the parent. For a lone top
        // node Parent() is null, so the hidden root never gets the focus.
        TcxTreeListNode* next = node->GetNextSibling();
        if (!next) next = node->GetPrevSibling();
        if (!next) next = node->Parent();
        focused_ = nullptr;
        if (updateCount_ > 0) {
            if (!focusChangedInLock_) {
                focusChangedInLock_ = true;
                // The old node is recorded as null because it will no longer exist when EndUpdate
                // reports the change; the direct event below passes null for the same reason.
                focusedAtLock_ = nullptr;
            }
            focused_ = next;
        } else {
            focused_ = next;
            if (OnFocusedNodeChanged) OnFocusedNodeChanged(this, nullptr, next);
        }
    }
}

void TcxTreeList::DoKeyDown(uint16_t& key, TShiftState shift) {
    const auto nodes = VisibleNodes();
    // With no focus, or focus inside a collapsed branch, the search gives end: Down then clicks
    // the first row and Up does nothing.
    auto it = std::find(nodes.begin(), nodes.end(), focused_);
    switch (key) {
    case VK_DOWN:
        if (it == nodes.end()) {
            if (!nodes.empty()) ClickNode(nodes.front(), shift);
        } else if (it + 1 != nodes.end()) {
            // The whole shift state is passed on, so in a multi-select list Ctrl with Down toggles
            // the next row and Shift extends the selection.
            ClickNode(*(it + 1), shift);
        }
        break;
    case VK_UP:
        if (it != nodes.end() && it != nodes.begin()) ClickNode(*(it - 1), shift);
        break;
    case VK_RIGHT:
        if (focused_) focused_->Expand(false);
        break;
    case VK_LEFT:
        if (focused_) focused_->Collapse(false);
        break;
    case VK_SPACE:
        // ToggleCheck ignores columns that are not check columns, so Space changes nothing there.
        if (focused_ && FocusedColumn) ToggleCheck(focused_, FocusedColumn);
        break;
    default: break;
    }
}

}  // namespace sba
