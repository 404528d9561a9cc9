#pragma once
// TTreeView: nodes with a text, data, image indexes and children; expanding and collapsing (also
// recursively); the selected node with OnChanging and OnChange.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"

namespace sba {

class TTreeView;

class TTreeNode {
public:
    std::string Text;
    void* Data = nullptr;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int StateIndex = -1;

    TTreeView* TreeView() const { return tree_; }
    TTreeNode* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    bool HasChildren() const { return !children_.empty(); }
    TTreeNode* Item(int i) const { return children_.at(static_cast<size_t>(i)).get(); }
    TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // The next node in display order (children first), expanded or not.
    TTreeNode* GetNext() const;
    int Index() const;
    int Level() const;
    int AbsoluteIndex() const;

    bool Expanded() const { return expanded_; }
    // Expanding runs OnExpanding (which may refuse) then OnExpanded; with recursive, the
    // descendants too.
    void Expand(bool recursive);
    void Collapse(bool recursive);
    void SetExpanded(bool expanded) { expanded ? Expand(false) : Collapse(false); }
    bool Selected() const;
    void SetSelected(bool selected);
    // Visible when every ancestor is expanded.
    bool IsVisible() const;
    void MakeVisible();
    // Runs OnDeletion for the node and its descendants, then frees them.
    void Delete();
    void DeleteChildren();

private:
    friend class TTreeView;
    TTreeView* tree_ = nullptr;
    TTreeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> children_;
    bool expanded_ = false;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;

class TTreeView : public TCustomControl {
public:
    explicit TTreeView(TComponent* AOwner = nullptr);
    ~TTreeView() override;
    std::string ClassName() const override { return "TTreeView"; }

    bool ReadOnly = true;
    bool HideSelection = true;
    bool RowSelect = false;
    bool ShowRoot = true;
    bool AutoExpand = false;
    int ItemHeight = 16;

    // ---- The nodes (TTreeNodes of the class library).
    // Adds a top-level node after the top-level nodes (or a child of parent with AddChild).
    TTreeNode* Add(const std::string& text, void* data = nullptr) { return AddChild(nullptr, text, data); }
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text, void* data = nullptr);
    // Inserts before sibling (at the top level when sibling is nullptr: last).
    TTreeNode* Insert(TTreeNode* sibling, const std::string& text, void* data = nullptr);
    int TopCount() const { return static_cast<int>(roots_.size()); }
    TTreeNode* TopItem(int i) const { return roots_.at(static_cast<size_t>(i)).get(); }
    TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    // Every node in display order.
    std::vector<TTreeNode*> AllNodes() const;
    int Count() const { return static_cast<int>(AllNodes().size()); }
    void Clear();
    void FullExpand();
    void FullCollapse();
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate() { if (updateCount_ > 0) --updateCount_; }
    // The first node with that text (case-sensitive), or nullptr.
    TTreeNode* FindNode(const std::string& text) const;

    TTreeNode* Selected() const { return selected_; }
    // Selects node (nullptr: none): OnChanging may refuse, then OnChange runs.
    void SetSelected(TTreeNode* node);
    // A person clicking node: selects it; with AutoExpand it expands too.
    void ClickNode(TTreeNode* node);
    // The visible nodes (every ancestor expanded) in display order and the one at a point.
    std::vector<TTreeNode*> VisibleNodes() const;
    TTreeNode* GetNodeAt(int x, int y) const;

    TTVChangedEvent OnChange;
    TTVChangingEvent OnChanging;
    TTVExpandingEvent OnExpanding;
    TTVExpandingEvent OnCollapsing;
    TTVChangedEvent OnExpanded;
    TTVChangedEvent OnCollapsed;
    TTVChangedEvent OnDeletion;

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    friend class TTreeNode;
    std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent) { return parent ? parent->children_ : roots_; }
    const std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(const TTreeNode* parent) const { return parent ? parent->children_ : roots_; }
    void NodeGoing(TTreeNode* node);
    std::vector<std::unique_ptr<TTreeNode>> roots_;
    TTreeNode* selected_ = nullptr;
    int updateCount_ = 0;
    bool destroying_ = false;
};

}  // namespace sba
