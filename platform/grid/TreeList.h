#pragma once
// A tree list: a tree of nodes shown in columns. Columns have a name, caption, Tag, width,
// index, visibility and read-only flag; a check column holds "True" or "False". Nodes hold a
// text value per column, data, image indexes, expansion, focus and selection. Header drags are
// simulated: a column dragged to another index moves there, one dropped outside the header
// leaves the list.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "Graphics.h"

namespace sba {

class TcxTreeList;
class TcxTreeListNode;

constexpr const char* kTreeListTrue = "True";
constexpr const char* kTreeListFalse = "False";

class TcxTreeListColumn {
public:
    std::string Name;
    std::string Caption;
    intptr_t Tag = 0;
    int Width = 100;
    int MinWidth = 20;
    bool Visible = true;
    bool ReadOnly = false;
    // A check column: its values are "True" and "False".
    bool IsCheck = false;
    // The widest the column may become (0: no limit); best fit and fitting keep to it.
    int MaxWidth = 0;
    // A column that shows, per node, the values of another column (its reference column, e.g.
    // an enabled or a read-only check column); nil or this column itself: its own values.
    std::function<TcxTreeListColumn*(TcxTreeListColumn* Sender, TcxTreeListNode* Node)> OnGetReferenceColumn;
    // The column whose value the node shows in this one.
    TcxTreeListColumn* ReferenceColumn(TcxTreeListNode* node);

    TcxTreeList* TreeList() const { return list_; }
    // The position among the columns; setting it moves the column (the ones between shift).
    int Index() const;
    void SetIndex(int index);
    // The position among the visible columns, -1 when hidden.
    int VisibleIndex() const;
    // Width to fit the caption and the values of the visible nodes.
    void ApplyBestFit();
    // The key under which nodes keep this column's values.
    int Id() const { return id_; }

private:
    friend class TcxTreeList;
    friend class TcxTreeListNode;
    TcxTreeList* list_ = nullptr;
    int id_ = 0;
};

class TcxTreeListNode {
public:
    void* Data = nullptr;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int StateIndex = -1;

    TcxTreeList* TreeList() const { return list_; }
    // The value in a column (by column or by its index); empty when none was set.
    std::string Values(const TcxTreeListColumn* column) const;
    std::string Values(int columnIndex) const;
    void SetValue(const TcxTreeListColumn* column, const std::string& value);
    void SetValue(int columnIndex, const std::string& value);
    // A check column's value as a flag; setting writes "True" or "False".
    bool Checked(const TcxTreeListColumn* column) const { return Values(column) == kTreeListTrue; }
    void SetChecked(const TcxTreeListColumn* column, bool checked);

    TcxTreeListNode* Parent() const;  // nullptr for top-level nodes
    int Count() const { return static_cast<int>(children_.size()); }
    bool HasChildren() const { return !children_.empty(); }
    TcxTreeListNode* Items(int i) const { return children_.at(static_cast<size_t>(i)).get(); }
    TcxTreeListNode* AddChild();
    TcxTreeListNode* InsertChild(int index);
    TcxTreeListNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    TcxTreeListNode* GetNextSibling() const;
    TcxTreeListNode* GetPrevSibling() const;
    // The next node in display order, expanded or not.
    TcxTreeListNode* GetNext() const;
    int Index() const;
    int Level() const;
    // Runs OnDeletion for the descendants and the node, then frees them.
    void Delete();
    void DeleteChildren();

    bool Expanded() const { return expanded_; }
    void SetExpanded(bool expanded);
    void Expand(bool recursive);
    void Collapse(bool recursive);
    bool IsVisible() const;
    void MakeVisible();
    bool Focused() const;
    void SetFocused(bool focused);
    bool Selected() const { return selected_; }
    void SetSelected(bool selected);

private:
    friend class TcxTreeList;
    TcxTreeList* list_ = nullptr;
    TcxTreeListNode* parent_ = nullptr;  // the list's root for top-level nodes
    std::vector<std::unique_ptr<TcxTreeListNode>> children_;
    std::map<int, std::string> values_;
    bool expanded_ = false;
    bool selected_ = false;
};

// The style a cell is drawn with (the answer of the custom-draw style query).
struct TcxStyle {
    TColor Color = clWindow;
    TColor TextColor = clWindowText;
    TFontStyles FontStyle = 0;
};

using TcxFocusedNodeChangedEvent = std::function<void(TObject* Sender, TcxTreeListNode* PrevFocused, TcxTreeListNode* Focused)>;
using TcxNodeEvent = std::function<void(TObject* Sender, TcxTreeListNode* Node)>;
using TcxEditedEvent = std::function<void(TObject* Sender, TcxTreeListNode* Node, TcxTreeListColumn* Column)>;
using TcxGetContentStyleEvent =
    std::function<void(TObject* Sender, TcxTreeListColumn* Column, TcxTreeListNode* Node, TcxStyle*& Style)>;
using TcxColumnEvent = std::function<void(TObject* Sender, TcxTreeListColumn* Column)>;

class TcxTreeList : public TCustomControl {
public:
    explicit TcxTreeList(TComponent* AOwner = nullptr);
    ~TcxTreeList() override;
    std::string ClassName() const override { return "TcxTreeList"; }

    bool MultiSelect = false;
    bool Editing = true;
    int RowHeight = 18;
    int Indent = 19;
    // Room around a text in best fit.
    int CellMargin = 4;
    TcxStyle DefaultStyle;

    // ---- Columns.
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TcxTreeListColumn* Columns(int i) const { return columns_.at(static_cast<size_t>(i)).get(); }
    TcxTreeListColumn* CreateColumn();
    // A new column at index (the later ones move on).
    TcxTreeListColumn* InsertColumn(int index);
    TcxTreeListColumn* ColumnByName(const std::string& name) const;
    // Frees the column; the nodes forget its values.
    void DeleteColumn(TcxTreeListColumn* column);
    int VisibleColumnCount() const;
    TcxTreeListColumn* VisibleColumns(int i) const;
    void ApplyBestFit();

    // A person's header drag: the column moves to index (clipped).
    void DragColumn(TcxTreeListColumn* column, int toIndex);
    // A person's drop outside the header: OnColumnDroppedOutside runs, then the column leaves the
    // list and is freed.
    void DropColumnOutside(TcxTreeListColumn* column);

    // ---- Nodes.
    TcxTreeListNode* Root() { return root_.get(); }
    int Count() const { return root_->Count(); }  // top-level nodes
    TcxTreeListNode* Items(int i) const { return root_->Items(i); }
    TcxTreeListNode* Add() { return root_->AddChild(); }
    TcxTreeListNode* AddChild(TcxTreeListNode* parent) { return parent ? parent->AddChild() : Add(); }
    int AbsoluteCount() const;
    // Every node in display order, and the visible ones (every ancestor expanded).
    std::vector<TcxTreeListNode*> AllNodes() const;
    std::vector<TcxTreeListNode*> VisibleNodes() const;
    TcxTreeListNode* TopNode() const { return Count() ? Items(0) : nullptr; }
    void Clear();
    void FullExpand();
    void FullCollapse();

    // ---- Updates: OnFocusedNodeChanged waits for the end of the outermost bracket.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    bool IsUpdating() const { return updateCount_ > 0; }

    // ---- Focus and selection.
    TcxTreeListNode* FocusedNode() const { return focused_; }
    void SetFocusedNode(TcxTreeListNode* node);
    TcxTreeListColumn* FocusedColumn = nullptr;
    int SelectionCount() const { return static_cast<int>(selection_.size()); }
    TcxTreeListNode* Selections(int i) const { return selection_.at(static_cast<size_t>(i)); }
    void ClearSelection();
    // A person clicking node (Ctrl toggles in a multi-select list, Shift extends from the focus).
    void ClickNode(TcxTreeListNode* node, TShiftState shift = 0);

    // ---- Editing: a person's edit of a cell (refused for read-only columns or lists); runs
    // OnEdited. A check cell toggles with ToggleCheck (or Space on the focused node and column).
    bool EditValue(TcxTreeListNode* node, TcxTreeListColumn* column, const std::string& value);
    bool ToggleCheck(TcxTreeListNode* node, TcxTreeListColumn* column);
    // An edit typed into a cell and not yet posted: the node keeps its value until PostEdit (or
    // CancelEdit). A second edit posts the first.
    void BeginCellEdit(TcxTreeListNode* node, TcxTreeListColumn* column, const std::string& value);
    bool HasPendingEdit() const { return pending_.Node != nullptr; }
    // Posts the pending edit as EditValue does; false when there is none or it is refused.
    bool PostEdit();
    void CancelEdit() { pending_ = {}; }
    // Clips each visible column to its MaxWidth, then widens or narrows the last visible column
    // so that the visible columns fill Width.
    void FitColumns(int width);

    // ---- Custom draw: the style of a cell, OnGetContentStyle's answer or DefaultStyle.
    const TcxStyle& ContentStyle(TcxTreeListColumn* column, TcxTreeListNode* node);
    // The cell's rectangle (the visible column's position and the visible node's row).
    TRect CellRect(TcxTreeListNode* node, TcxTreeListColumn* column) const;
    int HeaderHeight = 18;

    TcxFocusedNodeChangedEvent OnFocusedNodeChanged;
    TcxNodeEvent OnDeletion;
    TcxEditedEvent OnEdited;
    TcxGetContentStyleEvent OnGetContentStyle;
    TcxColumnEvent OnColumnDroppedOutside;
    TcxNodeEvent OnExpanded;
    TcxNodeEvent OnCollapsed;

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    friend class TcxTreeListNode;
    friend class TcxTreeListColumn;
    void NodeGoing(TcxTreeListNode* node);
    void SelectNode(TcxTreeListNode* node, bool selected);
    std::unique_ptr<TcxTreeListNode> MakeNode(TcxTreeListNode* parent);

    struct TPendingEdit {
        TcxTreeListNode* Node = nullptr;
        TcxTreeListColumn* Column = nullptr;
        std::string Value;
    };

    // Before the nodes, which ask for it while they go.
    TPendingEdit pending_;
    std::vector<std::unique_ptr<TcxTreeListColumn>> columns_;
    std::unique_ptr<TcxTreeListNode> root_;
    std::vector<TcxTreeListNode*> selection_;
    TcxTreeListNode* focused_ = nullptr;
    TcxTreeListNode* focusedAtLock_ = nullptr;
    bool focusChangedInLock_ = false;
    int updateCount_ = 0;
    int nextColumnId_ = 1;
    bool destroying_ = false;
};

}  // namespace sba
