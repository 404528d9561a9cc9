/*
 * Walks, changes and frees the nodes of a tree control. A node is owned by one list, its parent's
 * children or the control's top-level list, and SiblingsOf picks that list, so both kinds share
 * the same code. The whole-tree searches follow GetNext, and VisibleNodes filters that walk by
 * expansion. Clicks and arrow keys change the selection through SetSelected, where OnChanging may
 * refuse. Delete works from the bottom up and calls NodeGoing while the node is still in its list.
 */
#include "TreeView.h"

#include <algorithm>

namespace sba {

namespace {

// Compares addresses one by one, so a sibling lookup takes time in proportion to the list. -1
// means the node is not in it.
int IndexIn(const std::vector<std::unique_ptr<TTreeNode>>& list, const TTreeNode* node) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node) return static_cast<int>(i);
    return -1;
}

}  // namespace

// ---- TTreeNode

int TTreeNode::Index() const { return tree_ ? IndexIn(tree_->SiblingsOf(parent_), this) : -1; }

TTreeNode* TTreeNode::GetNextSibling() const {
    if (!tree_) return nullptr;
    auto& s = tree_->SiblingsOf(parent_);
    const int i = Index();
    return i >= 0 && i + 1 < static_cast<int>(s.size()) ? s[static_cast<size_t>(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
    if (!tree_) return nullptr;
    auto& s = tree_->SiblingsOf(parent_);
    const int i = Index();
    return i > 0 ? s[static_cast<size_t>(i - 1)].get() : nullptr;
}

// Without children, climbs until a node on the way up has a next sibling. With A holding A1 and
// followed by B, the order is A, A1, B, then nullptr.
TTreeNode* TTreeNode::GetNext() const {
    if (!children_.empty()) return children_.front().get();
    for (const TTreeNode* n = this; n; n = n->parent_)
        if (TTreeNode* s = n->GetNextSibling()) return s;
    return nullptr;
}

int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

int TTreeNode::AbsoluteIndex() const {
    if (!tree_) return -1;
    const auto all = tree_->AllNodes();
    auto it = std::find(all.begin(), all.end(), this);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

// Only a node with children can expand, so a handler that loads them on demand needs one child
// there beforehand. With recursive the descendants are tried even when OnExpanding refuses this
// node.
void TTreeNode::Expand(bool recursive) {
    if (!expanded_ && HasChildren()) {
        bool allow = true;
        if (tree_ && tree_->OnExpanding) tree_->OnExpanding(tree_, this, allow);
        if (allow) {
            expanded_ = true;
            if (tree_ && tree_->OnExpanded) tree_->OnExpanded(tree_, this);
        }
    }
    if (recursive)
        for (auto& c : children_) c->Expand(true);
}

// There is no test for children here: a node that lost them while expanded can still be collapsed.
void TTreeNode::Collapse(bool recursive) {
    if (expanded_) {
        bool allow = true;
        if (tree_ && tree_->OnCollapsing) tree_->OnCollapsing(tree_, this, allow);
        if (allow) {
            expanded_ = false;
            if (tree_ && tree_->OnCollapsed) tree_->OnCollapsed(tree_, this);
        }
    }
    if (recursive)
        for (auto& c : children_) c->Collapse(true);
}

bool TTreeNode::Selected() const { return tree_ && tree_->selected_ == this; }

void TTreeNode::SetSelected(bool selected) {
    if (!tree_) return;
    if (selected) tree_->SetSelected(this);
    else if (Selected()) tree_->SetSelected(nullptr);
}

bool TTreeNode::IsVisible() const {
    for (const TTreeNode* p = parent_; p; p = p->parent_)
        if (!p->expanded_) return false;
    return true;
}

void TTreeNode::MakeVisible() {
    for (TTreeNode* p = parent_; p; p = p->parent_) p->Expand(false);
}

void TTreeNode::DeleteChildren() {
    while (!children_.empty()) children_.back()->Delete();
}

void TTreeNode::Delete() {
    if (!tree_) return;
    TTreeView* tree = tree_;
    // Children go first, the last one leading. If A1, the only child of A, is selected, the
    // selection passes to A and then from A to its neighbour, unless OnChanging refuses.
    DeleteChildren();
    tree->NodeGoing(this);
    auto& s = tree->SiblingsOf(parent_);
    // Searched only now, since the handlers run by NodeGoing may have changed the list.
    const int i = IndexIn(s, this);
    if (i >= 0) s.erase(s.begin() + i);  // frees this
}

// ---- TTreeView

TTreeView::TTreeView(TComponent* AOwner) : TCustomControl(AOwner) {
    Color = clWindow;
    TabStop = true;
}

TTreeView::~TTreeView() {
    destroying_ = true;
    selected_ = nullptr;
    // Frees the nodes through their unique_ptr and not through Delete, so OnDeletion does not run
    // for them as it does in Clear.
    roots_.clear();
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text, void* data) {
    if (parent && parent->tree_ != this) return nullptr;
    auto node = std::make_unique<TTreeNode>();
    node->tree_ = this;
    node->parent_ = parent;
    node->Text = text;
    node->Data = data;
    TTreeNode* p = node.get();
    SiblingsOf(parent).push_back(std::move(node));
    return p;
}

TTreeNode* TTreeView::Insert(TTreeNode* sibling, const std::string& text, void* data) {
    if (!sibling) return Add(text, data);
    if (sibling->tree_ != this) return nullptr;
    auto node = std::make_unique<TTreeNode>();
    node->tree_ = this;
    node->parent_ = sibling->parent_;
    node->Text = text;
    node->Data = data;
    TTreeNode* p = node.get();
    auto& s = SiblingsOf(sibling->parent_);
    // The new node takes sibling's place and sibling moves on by one. The list holds pointers, so
    // the nodes themselves stay where they are in memory.
    s.insert(s.begin() + IndexIn(s, sibling), std::move(node));
    return p;
}

std::vector<TTreeNode*> TTreeView::AllNodes() const {
    std::vector<TTreeNode*> out;
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) out.push_back(n);
    return out;
}

std::vector<TTreeNode*> TTreeView::VisibleNodes() const {
    std::vector<TTreeNode*> out;
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
        if (n->IsVisible()) out.push_back(n);
    return out;
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
    if (x < 0 || y < 0 || ItemHeight <= 0 || x >= Width) return nullptr;
    const auto nodes = VisibleNodes();
    // With ItemHeight 16, y = 40 gives row 2, the third visible node.
    const size_t i = static_cast<size_t>(y / ItemHeight);
    return i < nodes.size() ? nodes[i] : nullptr;
}

void TTreeView::Clear() {
    BeginUpdate();
    while (!roots_.empty()) roots_.back()->Delete();
    EndUpdate();
}

void TTreeView::FullExpand() {
    for (auto& r : roots_) r->Expand(true);
}

void TTreeView::FullCollapse() {
    for (auto& r : roots_) r->Collapse(true);
}

TTreeNode* TTreeView::FindNode(const std::string& text) const {
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
        if (n->Text == text) return n;
    return nullptr;
}

void TTreeView::SetSelected(TTreeNode* node) {
    if (node && node->tree_ != this) return;
    if (node == selected_) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, node, allow);
    if (!allow) return;
    selected_ = node;
    if (OnChange) OnChange(this, node);
}

void TTreeView::ClickNode(TTreeNode* node) {
    if (!Enabled || !node || node->tree_ != this) return;
    SetSelected(node);
    if (AutoExpand) node->Expand(false);
    DoClickEvent();
}

void TTreeView::NodeGoing(TTreeNode* node) {
    if (destroying_) return;
    if (OnDeletion) OnDeletion(this, node);
    if (selected_ == node) {
        // The selection moves to a neighbour, as the control does.
        TTreeNode* next = node->GetNextSibling();
        if (!next) next = node->GetPrevSibling();
        if (!next) next = node->parent_;
        // Cleared before the neighbour is tried: if OnChanging refuses it, selected_ must not keep
        // pointing at a node about to be freed.
        selected_ = nullptr;
        if (next) SetSelected(next);
        else if (OnChange) OnChange(this, nullptr);
    }
}

void TTreeView::DoKeyDown(uint16_t& key, TShiftState) {
    const auto nodes = VisibleNodes();
    // A selection that is empty or hidden in a collapsed branch is not found; Down then starts at
    // the first visible node and Up does nothing.
    auto it = std::find(nodes.begin(), nodes.end(), selected_);
    if (key == VK_DOWN) {
        if (it == nodes.end()) {
            if (!nodes.empty()) SetSelected(nodes.front());
        } else if (it + 1 != nodes.end()) {
            SetSelected(*(it + 1));
        }
    } else if (key == VK_UP && it != nodes.end() && it != nodes.begin()) {
        SetSelected(*(it - 1));
    } else if (key == VK_RIGHT && selected_) {
        selected_->Expand(false);
    } else if (key == VK_LEFT && selected_) {
        // The first Left closes an expanded node; on a collapsed one it moves to the parent.
        if (selected_->Expanded()) selected_->Collapse(false);
        else if (selected_->Parent()) SetSelected(selected_->Parent());
    }
}

}  // namespace sba
