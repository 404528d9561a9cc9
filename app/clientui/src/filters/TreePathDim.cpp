/*
 * Shows part of the global measurement tree and lets the user check nodes in it. Setup climbs from
 * each metadata id to nodes already built or to the root, then adds the missing nodes from the top
 * down. The tree list nodes point at data objects owned by data_, while nodeIndex_ and nodes_ find
 * a node by its item id. Checks from the menu and the double click pass through SetCheck, which
 * leaves nodes that are not selectable alone. GetResult then collects the checked nodes.
 */
#include "TreePathDim.h"

#include <algorithm>

#include "MsrsTree.h"
#include "SbaIdsDimension.h"
#include "Screen.h"

namespace sba {

namespace {

constexpr int kTreePathHelpContext = 1186;
constexpr char kHighestLevel[] = "Highest Level";

}  // namespace

TTreePathDimDlg::TTreePathDimDlg(TComponent* owner) : TForm(owner) {
    Caption = "Tree Path Dialog";
    BorderStyle = TFormBorderStyle::bsDialog;
    HelpContext = kTreePathHelpContext;
    TreePath = Create<TcxTreeList>(this);
    TreePath->SetParent(this);
    TreePath->MultiSelect = true;
    TreeCol = TreePath->CreateColumn();
    TreeCol->Name = "TreeCol";
    TreeCol->ReadOnly = true;
    TreeCol->Width = 438;
    EnabledCheckCol = TreePath->CreateColumn();
    EnabledCheckCol->Name = "EnabledCheckCol";
    EnabledCheckCol->IsCheck = true;
    EnabledCheckCol->Visible = false;
    EnabledCheckCol->Width = 52;
    DisabledCheckCol = TreePath->CreateColumn();
    DisabledCheckCol->Name = "DisabledCheckCol";
    DisabledCheckCol->IsCheck = true;
    DisabledCheckCol->ReadOnly = true;
    DisabledCheckCol->Visible = false;
    DisabledCheckCol->Width = 103;
    VlauesColumn = TreePath->CreateColumn();
    VlauesColumn->Name = "VlauesColumn";
    VlauesColumn->Width = 42;
    // Nothing is written to this column directly. It stands for the editable check column on
    // selectable nodes and for the read-only one on the rest, decided per node when asked, so a
    // change of Selectable takes effect without rebuilding the node.
    VlauesColumn->OnGetReferenceColumn = [this](TcxTreeListColumn*, TcxTreeListNode* node) {
        const TNodeDataContainer* data = DataOf(node);
        return data && data->Rec.Selectable ? EnabledCheckCol : DisabledCheckCol;
    };
    TreePath->OnDblClick = [this](TObject* s) { TreePathDblClick(s); };

    pmnuTreePath = Create<TPopupMenu>(this);
    pmnuTreePath->OnPopup = [this](TObject* s) { pmnuTreePathPopup(s); };
    const auto item = [this](const char* caption, void (TTreePathDimDlg::*handler)(TObject*)) {
        TMenuItem& m = pmnuTreePath->Items.Add(caption);
        m.OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        return &m;
    };
    mnuToggle = item("&Select", &TTreePathDimDlg::mnuToggleClick);
    mnuUnSelect = item("&Unselect", &TTreePathDimDlg::mnuUnSelectClick);
    mnuSelectAllSiblings = item("Select &all sub levels", &TTreePathDimDlg::mnuSelectAllSiblingsClick);
    mnuUnSelectAllSiblings = item("U&nselect all sub levels", &TTreePathDimDlg::mnuUnSelectAllSiblingsClick);
    TreePath->PopupMenu = pmnuTreePath;

    btnHelp = Create<TButton>(this);
    btnHelp->Caption = "&Help";
    btnHelp->OnClick = [this](TObject* s) { btnHelpClick(s); };
    btnHelp->SetParent(this);
    btnOK = Create<TButton>(this);
    btnOK->Caption = "&OK";
    btnOK->Default = true;
    btnOK->ModalResult = mrOk;
    btnOK->SetParent(this);
    btnCancel = Create<TButton>(this);
    btnCancel->Caption = "&Cancel";
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetParent(this);
}

// The owned controls (the tree list with its nodes) are gone before this runs; the data objects
// go with the members.
TTreePathDimDlg::~TTreePathDimDlg() = default;

// Setup stores a TNodeDataContainer in the Data of the nodes it adds, which is what makes the cast
// valid. Nodes added elsewhere must do the same or leave Data null.
TNodeDataContainer* TTreePathDimDlg::DataOf(const TcxTreeListNode* node) {
    return node ? static_cast<TNodeDataContainer*>(node->Data) : nullptr;
}

TcxTreeListNode* TTreePathDimDlg::NodeOfId(int32_t id) const {
    if (!nodeIndex_.Find(id)) return nullptr;
    const int32_t index = nodeIndex_.GetValue(id);
    return index >= 0 && index < static_cast<int32_t>(nodes_.size()) ? nodes_[static_cast<size_t>(index)] : nullptr;
}

void TTreePathDimDlg::Setup(const TSba_IdsDimension* metaDimension, const TSba_IdsDimension* dimension) {
    if (!metaDimension || !GlobalMsrsTree) return;
    std::vector<int32_t> ids;
    for (TBucketPos pos = metaDimension->Ids.FirstPos(); !metaDimension->Ids.IsEndPos(pos);
         pos = metaDimension->Ids.NextPos(pos))
        ids.push_back(metaDimension->Ids.IdAtPos(pos));
    // The ids come in hash table order; sorting makes the order of the nodes depend on the ids
    // alone.
    std::sort(ids.begin(), ids.end());
    TreePath->BeginUpdate();
    for (const int32_t id : ids) {
        TMsrTreeItem* item = GlobalMsrsTree->FindById(id);
        // Ids that the measurement tree does not know are skipped.
        if (!item) continue;
        std::vector<TNodeDataContainer*> walk;
        TcxTreeListNode* stop = nullptr;
        // The climb starts at the parent, so the metadata's own item gets no node from its own id.
        // For an item under B, with B under A under root R, walk becomes B, A, R, and B alone is
        // selectable.
        for (TMsrTreeItem* cur = item->Parent; cur; cur = cur->Parent) {
            if (TcxTreeListNode* existing = NodeOfId(cur->Id)) {
                // An empty walk means that the direct parent has a node already, perhaps added as
                // a mere ancestor of an earlier id, so it has to become selectable now.
                if (walk.empty()) DataOf(existing)->Rec.Selectable = true;
                stop = existing;
                break;
            }
            auto data = std::make_unique<TNodeDataContainer>();
            data->Item = cur;
            data->Rec.Selectable = walk.empty();
            data->Rec.Checked = dimension && dimension->ContainsId(cur->Id);
            data->Rec.PathText = cur->GetPathText(true);
            // The raw pointer stays good after the move into data_, since growing that vector
            // moves the unique_ptrs and not the objects they own.
            walk.push_back(data.get());
            data_.push_back(std::move(data));
        }
        TcxTreeListNode* parent = stop;
        // Walked backwards because a node needs its parent first: R, A, B in the example above.
        // When the climb stopped at an existing node, the new ones hang below it.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            TcxTreeListNode* node = TreePath->AddChild(parent);
            node->Data = *it;
            node->SetValue(TreeCol, parent ? (*it)->Item->GetName() : std::string(kHighestLevel));
            // Both check columns get the state, so the mark is right whichever one VlauesColumn
            // refers to, also after the node turns selectable.
            node->SetChecked(EnabledCheckCol, (*it)->Rec.Checked);
            node->SetChecked(DisabledCheckCol, (*it)->Rec.Checked);
            // The size before push_back is the index that the new node is about to take.
            nodeIndex_.Add((*it)->Item->Id, static_cast<int32_t>(nodes_.size()));
            nodes_.push_back(node);
            parent = node;
        }
    }
    TreePath->EndUpdate();
}

// Adds to what the dimension already holds but replaces the text. Nodes come in the order of their
// creation, and two checked nodes with path texts X and Y give "X or Y".
void TTreePathDimDlg::GetResult(TSba_IdsDimension& dimension, std::string& text) {
    text.clear();
    for (TcxTreeListNode* node : nodes_) {
        if (node->Values(VlauesColumn) != kTreeListTrue) continue;
        const TNodeDataContainer* data = DataOf(node);
        dimension.AddId(data->Item->Id);
        text += (text.empty() ? "" : " or ") + data->Rec.PathText;
    }
}

// Keeps the record and the editable check column in step. Callers may pass any node, as those
// without data or not selectable are ignored.
void TTreePathDimDlg::SetCheck(TcxTreeListNode* node, bool checked) {
    TNodeDataContainer* data = DataOf(node);
    if (!data || !data->Rec.Selectable) return;
    data->Rec.Checked = checked;
    node->SetChecked(EnabledCheckCol, checked);
}

// The recursion goes on below nodes that cannot be checked, because selectable ones may lie
// deeper.
void TTreePathDimDlg::SetDescendants(TcxTreeListNode* node, bool checked) {
    for (int i = 0; i < node->Count(); ++i) {
        SetCheck(node->Items(i), checked);
        SetDescendants(node->Items(i), checked);
    }
}

void TTreePathDimDlg::TreePathDblClick(TObject*) {
    if (TreePath->SelectionCount() == 0) return;
    TcxTreeListNode* node = TreePath->Selections(0);
    const TNodeDataContainer* data = DataOf(node);
    if (data && data->Rec.Selectable) SetCheck(node, !node->Checked(EnabledCheckCol));
}

// The first selected node decides for Select and Unselect, although their handlers run over the
// whole selection. The sub level items need just a selection, since an ancestor that cannot be
// checked may have selectable nodes below it.
void TTreePathDimDlg::pmnuTreePathPopup(TObject*) {
    const bool any = TreePath->SelectionCount() > 0;
    const TNodeDataContainer* first = any ? DataOf(TreePath->Selections(0)) : nullptr;
    const bool selectable = first && first->Rec.Selectable;
    mnuSelectAllSiblings->Enabled = any;
    mnuUnSelectAllSiblings->Enabled = any;
    mnuToggle->Enabled = selectable;
    mnuUnSelect->Enabled = selectable;
}

// Sets the mark on the selected nodes rather than flipping it; the double click is what flips.
void TTreePathDimDlg::mnuToggleClick(TObject*) {
    for (int i = 0; i < TreePath->SelectionCount(); ++i) SetCheck(TreePath->Selections(i), true);
    TreePath->Invalidate();
}

void TTreePathDimDlg::mnuUnSelectClick(TObject*) {
    for (int i = 0; i < TreePath->SelectionCount(); ++i) SetCheck(TreePath->Selections(i), false);
    TreePath->Invalidate();
}

// Acts on the levels below the selected nodes, not on their siblings, and leaves the selected
// nodes themselves unchanged.
void TTreePathDimDlg::mnuSelectAllSiblingsClick(TObject*) {
    for (int i = 0; i < TreePath->SelectionCount(); ++i) SetDescendants(TreePath->Selections(i), true);
    TreePath->Invalidate();
}

void TTreePathDimDlg::mnuUnSelectAllSiblingsClick(TObject*) {
    for (int i = 0; i < TreePath->SelectionCount(); ++i) SetDescendants(TreePath->Selections(i), false);
    TreePath->Invalidate();
}

void TTreePathDimDlg::btnHelpClick(TObject*) { Application().HelpCommand(1, kTreePathHelpContext); }

}  // namespace sba
