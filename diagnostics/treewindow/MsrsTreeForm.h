#pragma once
// TMsrsTreeFrm: the tool window of one measurement tree: a one-line summary with a button for the
// tree's own properties (shown in a floating window), the tree frame, and a page control with the
// properties of the selected item and, for a J2EE method with a statement, its SQL. The window
// tells once per process, in a modal notice, that the tree's time range had to be moved to find
// data. It frees itself when closed.
#include <cstdint>
#include <string>

#include "ActnList.h"
#include "BarManager.h"
#include "ComCtrls.h"
#include "EditButtons.h"
#include "Forms.h"
#include "MsrInfo.h"

namespace sba {

class TFrameMsrsTreeItemProps;
class TFrmFloat;
class TFrmMsrsTreeProps;
class TOnlineMsrsTree;
class TcxTreeListNode;

// Whether the moved-range notice is shown (process-wide, true at start).
bool& ShowTimeRangeMovedMessage();

// The private message that asks for the moved-range notice.
constexpr uint32_t WM_RANGE_MOVED_NOTICE = WM_USER + 1;

class TMsrsTreeFrm : public TForm {
public:
    explicit TMsrsTreeFrm(TComponent* owner = nullptr);
    ~TMsrsTreeFrm() override;
    std::string ClassName() const override { return "TMsrsTreeFrm"; }

    // The parent window of this window and of the windows its frame opens.
    void SetParentWnd(uintptr_t handle);
    // Shows or hides the page control; the tree ends 3 pixels above it, or at its bottom.
    void ShowItemProps(bool show);

    // ---- Handlers
    void FormCreate(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);
    void FormShow(TObject* sender);
    void TreeChanged(TObject* sender);
    void TreeNodeChanged(TObject* sender, TcxTreeListNode* oldNode, TcxTreeListNode* node);
    void PagesPropsChange(TObject* sender);
    void ActionShowItemPropsExecute(TObject* sender);
    void edtTreeInfoButtonClick(TObject* sender, int index);
    void BtnCloseClick(TObject* sender);
    void BtnCloseMsrsTreePropsClick(TObject* sender);
    void BtnRangeMovedCloseClick(TObject* sender);
    // The private message's handler: the notice, at most once per window.
    void RangeMovedNotice();

    // ---- Components
    TdxBarManager* dxBarManager = nullptr;
    TdxBarButton* dxBarButtonSwitchCallType = nullptr;
    TdxBarButton* dxBarButtonWhoItemCalled = nullptr;
    TdxBarButton* dxBarButtonWhoCalledItem = nullptr;
    TdxBarButton* dxBarButtonShowItemProps = nullptr;
    TdxBarButton* dxBarButtonChooseFields = nullptr;
    TdxBarButton* dxBarButtonExpandAll = nullptr;
    TdxBarButton* dxBarButtonCollapseAll = nullptr;
    TdxBarButton* dxBarButtonExpandOnlyRed = nullptr;
    TdxBarButton* dxBarButtonSaveToXML = nullptr;
    TPanel* PanelMain = nullptr;
    TButtonEdit* edtTreeInfo = nullptr;
    TOnlineMsrsTree* OnlineMsrsTree = nullptr;
    TPageControl* PagesProps = nullptr;
    TTabSheet* PageProps = nullptr;
    TFrameMsrsTreeItemProps* FrameMsrsTreeItemProps = nullptr;
    TTabSheet* PageSQL = nullptr;
    // The SQL editor: a text holder, set by the program and left writable.
    TMemo* EditSQL = nullptr;
    TButton* BtnClose = nullptr;
    TPanel* PanelMsrsTreeProps = nullptr;
    TFrmMsrsTreeProps* FrmMsrsTreeProps = nullptr;
    TButton* BtnCloseMsrsTreeProps = nullptr;
    TPanel* PanelRangeMoved = nullptr;
    TImage* Image1 = nullptr;
    TLabel* lblRangeMoved = nullptr;
    TCheckBox* CheckBoxRangeMoved = nullptr;
    TButton* BtnRangeMovedClose = nullptr;
    TActionList* ActionList = nullptr;
    TAction* ActionShowItemProps = nullptr;

    // ---- State
    uintptr_t ParentWnd = 0;
    TFrmFloat* PropsWindow = nullptr;  // owned, made on first use
    TTabSheet* LastPage = nullptr;

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;

private:
    void UpdateSQLPage(IMsrInfo* item);
    void LayoutPages();
    TForm* rangeMovedForm_ = nullptr;  // the notice while it is up
};

}  // namespace sba
