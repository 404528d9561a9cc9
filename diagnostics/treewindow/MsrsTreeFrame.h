#pragma once
// TOnlineMsrsTree: the frame that shows one measurement-tree configuration as a multi-column tree
// list, one node per tree item and one column per chosen field, the worst path drawn in red. It
// follows the configuration's tree through TOnlineMsrsTreeMsrsNotify, lets the user choose and
// arrange the columns (the column chooser), expand the worst path, switch between chain of calls
// and call stack statistics, open the method trees of the selected method in new windows and save
// the tree as XML.
//
// A node's Data is its item's IMsrInfo, holding one counted reference released when the node is
// deleted. An item's tag is the key of its node in the frame's own map (a tag holds 32 bits).
//
// The column layout (column id and width per column) is process-wide: every frame saves it when
// its columns change and every new frame starts with it. The apartment thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ActnList.h"
#include "ComObject.h"
#include "ComPtr.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "Menus.h"
#include "MsrInfo.h"
#include "TreeList.h"

namespace sba {

class TFieldChooserFrm;
class TOnlineMsrsTree;

// The process-wide column layout: (column id, width) per tree-list column in index order.
using TSavedColumns = std::vector<std::pair<int32_t, int32_t>>;
TSavedColumns& SavedColumnLayout();

class TOnlineMsrsTreeMsrsNotify : public TComImplements<TComObject, IMsrInfosNotify> {
public:
    explicit TOnlineMsrsTreeMsrsNotify(TOnlineMsrsTree* frame) : Frame(frame) {}
    // The node of Info (a new last node or one inserted at Info's index) and its whole subtree.
    void ItemAdded(IMsrInfo* info) override;
    // Frees Info's node with its subtree.
    void ItemRemoved(IMsrInfo* info) override;

    TOnlineMsrsTree* Frame;
};

using TMsrsTreeChangeNodeEvent =
    std::function<void(TObject* Sender, TcxTreeListNode* OldNode, TcxTreeListNode* NewNode)>;

class TOnlineMsrsTree : public TFrame {
public:
    explicit TOnlineMsrsTree(TComponent* owner = nullptr);
    ~TOnlineMsrsTree() override;
    std::string ClassName() const override { return "TOnlineMsrsTree"; }

    // Shows another configuration; nil empties the frame.
    void SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg);
    // Expands exactly the worst-path nodes and their ancestors.
    void ExpandOnlyRed();
    // Flips the configuration between callers and callees, shows it again with the worst path.
    void SwitchCallType();
    // True when the first top node's data is a transaction's, or when that node or its data is
    // missing.
    bool IsTransactionTree();
    void ExpandAll();
    void CollapseAll();

    // The item of a node, nil for none.
    static IMsrInfo* NodeInfo(const TcxTreeListNode* node);
    // The node of an item shown here, nil for none.
    TcxTreeListNode* InfoNode(IMsrInfo* info) const;

    // ---- Columns
    void SetColumns(const TComPtr<IMsrProps>& list);
    void ApplySavedColumns(const TSavedColumns& layout);
    void SaveColumnLayout();
    // Every node's cell of that column from its item; then the layout is saved.
    void FillColumn(int columnIndex);
    // Columns again from the tree-list columns in index order, captions from AllColumns.
    void RefreshColumnCaptions();

    // ---- A person's header drag ending at a screen point: over this tree's header the column
    // moves to the index under the point; while the chooser is open a drop anywhere else (over
    // the chooser, or refused by the tree) sends the field back to the chooser.
    void DragHeader(TcxTreeListColumn* column, TPoint screenPoint);
    // The column under a point of the tree list's client area, nil for none.
    TcxTreeListColumn* ColumnAt(int x) const;
    // The screen position of a control's top left corner (a top-level form's Left and Top count),
    // and whether a screen point lies on a visible control.
    static TPoint ScreenOrigin(const TControl& control);
    static bool Over(const TControl& control, TPoint screenPoint);

    // ---- Handlers
    void ActionWhoItemCalledExecute(TObject* sender);
    void ActionWhoCalledItemExecute(TObject* sender);
    void ActionChooseFieldsExecute(TObject* sender);
    void ActionExpandAllExecute(TObject* sender);
    void ActionCollapseAllExecute(TObject* sender);
    void ActionExpandOnlyRedExecute(TObject* sender);
    void ActionSwitchCallTypeExecute(TObject* sender);
    void ActionSaveToXMLExecute(TObject* sender);
    void dxTreeListCustomDrawCell(TObject* sender, TcxTreeListColumn* column, TcxTreeListNode* node, TcxStyle*& style);
    void dxTreeListChangeNode(TObject* sender, TcxTreeListNode* oldNode, TcxTreeListNode* node);
    void dxTreeListChangeColumn(TObject* sender);
    void dxTreeListChangedColumnsWidth(TObject* sender);
    void dxTreeListHeaderMoved(TObject* sender);
    void dxTreeListDeletion(TObject* sender, TcxTreeListNode* node);

    // ---- Components
    TcxTreeList* dxTreeList = nullptr;
    TPopupMenu* PopupMenu = nullptr;
    TMenuItem* menuChooseFields = nullptr;
    TMenuItem* menuShowWhoICalled = nullptr;
    TMenuItem* menuShowWhoCalledMe = nullptr;
    TActionList* ActionList = nullptr;
    TAction* ActionWhoItemCalled = nullptr;
    TAction* ActionWhoCalledItem = nullptr;
    TAction* ActionChooseFields = nullptr;
    TAction* ActionExpandAll = nullptr;
    TAction* ActionCollapseAll = nullptr;
    TAction* ActionExpandOnlyRed = nullptr;
    TAction* ActionSwitchCallType = nullptr;
    TAction* ActionSaveToXML = nullptr;
    TImageList* IconsMsrs = nullptr;
    TImageList* IconsActions = nullptr;
    TSaveDialog* SaveDialogXML = nullptr;

    // ---- State
    TComPtr<IMsrInfosCfg> Cfg;
    TComPtr<IMsrInfos> Infos;
    TComPtr<IMsrInfosNotify> Notify;
    TComPtr<IMsrProps> Columns;
    TComPtr<IMsrProps> AllColumns;
    TFieldChooserFrm* Chooser = nullptr;  // owned, nil while closed
    uintptr_t ParentWnd = 0;
    std::string TimeFormat;
    TMsrsTreeChangeNodeEvent OnChangeNode;
    bool ColumnsCreated = false;
    TNotifyEvent OnTreeChanged;
    bool ChainView = true;
    bool RangeNoticeShown = true;

protected:
    void BeforeDestruction() override;

private:
    friend class TOnlineMsrsTreeMsrsNotify;
    void AddNode(IMsrInfo* info);
    void FillNode(TcxTreeListNode* node);
    void ClearNodes();
    void UpdateActionCaptions();
    void UpdateWhoCalledActions();
    void OpenMethodTree(bool callStack);
    TcxTreeListColumn* NewColumn(int32_t id, const std::string& caption, int index = -1);
    TcxStyle worstStyle_;  // the answer of the style query for a worst-path cell
    std::map<int32_t, TcxTreeListNode*> nodes_;
    int32_t nextNodeKey_ = 1;
};

}  // namespace sba
