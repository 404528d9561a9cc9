#pragma once
// "Tree Path Dialog": selects nodes of the measurement tree for an ids dimension that refers to
// the tree. The parents of the metadata's ids are the selectable nodes; their ancestors are shown
// for orientation and cannot be checked.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "HashTables.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TreeList.h"

namespace sba {

class TMsrTreeItem;
class TSba_IdsDimension;

struct TNodeDataRec {
    bool Selectable = false;
    bool Checked = false;
    std::string PathText;
};

// The data of one node.
struct TNodeDataContainer {
    TMsrTreeItem* Item = nullptr;  // not owned
    TNodeDataRec Rec;
};

class TTreePathDimDlg : public TForm {
public:
    explicit TTreePathDimDlg(TComponent* owner = nullptr);
    ~TTreePathDimDlg() override;
    std::string ClassName() const override { return "TTreePathDimDlg"; }

    // The nodes for the ids of MetaDimension in the global measurement tree, checked where
    // Dimension holds their ids.
    void Setup(const TSba_IdsDimension* metaDimension, const TSba_IdsDimension* dimension);
    // Adds the checked nodes' ids to Dimension; Text their path texts joined by " or ".
    void GetResult(TSba_IdsDimension& dimension, std::string& text);

    // The node registered for a tree item id, nil when none.
    TcxTreeListNode* NodeOfId(int32_t id) const;
    static TNodeDataContainer* DataOf(const TcxTreeListNode* node);

    // ---- Handlers
    void TreePathDblClick(TObject* sender);
    void pmnuTreePathPopup(TObject* sender);
    void mnuToggleClick(TObject* sender);
    void mnuUnSelectClick(TObject* sender);
    void mnuSelectAllSiblingsClick(TObject* sender);
    void mnuUnSelectAllSiblingsClick(TObject* sender);
    void btnHelpClick(TObject* sender);

    TcxTreeList* TreePath = nullptr;
    TcxTreeListColumn* TreeCol = nullptr;
    TcxTreeListColumn* EnabledCheckCol = nullptr;
    TcxTreeListColumn* DisabledCheckCol = nullptr;
    TcxTreeListColumn* VlauesColumn = nullptr;
    TPopupMenu* pmnuTreePath = nullptr;
    TMenuItem* mnuToggle = nullptr;
    TMenuItem* mnuUnSelect = nullptr;
    TMenuItem* mnuSelectAllSiblings = nullptr;
    TMenuItem* mnuUnSelectAllSiblings = nullptr;
    TButton* btnHelp = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

private:
    void SetCheck(TcxTreeListNode* node, bool checked);
    // Every selectable node below Node (Node itself left alone).
    void SetDescendants(TcxTreeListNode* node, bool checked);

    TNumbersHashTable nodeIndex_{128};              // tree item id -> index into nodes_
    std::vector<TcxTreeListNode*> nodes_;
    std::vector<std::unique_ptr<TNodeDataContainer>> data_;
};

}  // namespace sba
