/*
 * Builds the window around one tree frame and keeps the surrounding controls in step with it. The
 * frame drives the updates: TreeChanged reloads the title, summary and property frames when a
 * configuration is attached, and TreeNodeChanged then loads the selected item and decides whether
 * the SQL tab is visible. Two hidden panels are built with the window and moved into other windows
 * when needed, one into the floating properties window and one into the modal range notice.
 * SetParentWnd has to come after FormCreate, which resets the parent handle and hooks up the
 * frame's events.
 */
#include "MsrsTreeForm.h"

#include <algorithm>

#include "FormFloat.h"
#include "MsrsTreeFrame.h"
#include "MsrsTreeItemProps.h"
#include "MsrsTreeItemPropsDetail.h"
#include "MsrsTreeProps.h"
#include "J2EEMsrData.h"
#include "SysUtils.h"
#include "TreeProps.h"

namespace sba {

namespace {

// The vertical layout follows from these: the page control starts at 548 - 33 - 240 = 275 and ends
// at 515, where the row of the Close button begins.
constexpr int kFormWidth = 713;
constexpr int kFormHeight = 548;
constexpr int kInfoHeight = 21;
constexpr int kTabHeight = 24;
constexpr int kCloseRow = 33;
constexpr int kPagesHeight = 240;
constexpr int kTreeGap = 3;
// The page control never grows above this line.
constexpr int kPagesTopmost = kInfoHeight + 60;

constexpr char kRangeMovedText[] =
    "The selected time range was changed.\r"
    "The time range selected contains no data for the selected transaction. Analysis has changed the time range to "
    "the next closest range that includes data for the transaction.";

// A frame without a configuration counts as not moved, so the notice is not raised for an empty
// window.
bool RangeMoved(const TOnlineMsrsTree& frame) {
    if (!frame.Cfg) return false;
    const TTreeProps& props = *frame.Cfg->GetTreeProps();
    return props.TimePoint != props.RequestedTimePoint;
}

}  // namespace

// Returns a reference to a static, so the notice's check box can switch the message off for every
// window by assigning through the call.
bool& ShowTimeRangeMovedMessage() {
    static bool show = true;
    return show;
}

TMsrsTreeFrm::TMsrsTreeFrm(TComponent* owner) : TForm(owner) {
    Name = "MsrsTreeFrm";
    BorderStyle = TFormBorderStyle::bsSizeToolWin;
    Width = kFormWidth;
    Height = kFormHeight;

    PanelMain = Create<TPanel>(this);
    PanelMain->Name = "PanelMain";
    PanelMain->BevelOuter = bvNone;
    PanelMain->SetParent(this);
    PanelMain->Align = alClient;

    edtTreeInfo = Create<TButtonEdit>(this);
    edtTreeInfo->Name = "edtTreeInfo";
    edtTreeInfo->ReadOnly = true;
    edtTreeInfo->Color = clBtnFace;
    edtTreeInfo->ButtonCount = 1;
    edtTreeInfo->SetParent(PanelMain);
    edtTreeInfo->SetBounds(0, 0, kFormWidth, kInfoHeight);
    edtTreeInfo->OnButtonClick = [this](TObject* sender, int index) { edtTreeInfoButtonClick(sender, index); };

    OnlineMsrsTree = Create<TOnlineMsrsTree>(this);
    OnlineMsrsTree->SetParent(PanelMain);

    PagesProps = Create<TPageControl>(this);
    PagesProps->Name = "PagesProps";
    PagesProps->SetParent(PanelMain);
    PagesProps->SetBounds(0, kFormHeight - kCloseRow - kPagesHeight, kFormWidth, kPagesHeight);
    PageProps = Create<TTabSheet>(this);
    PageProps->Name = "PageProps";
    PageProps->Caption = "Properties";
    PageProps->SetPageControl(PagesProps);
    FrameMsrsTreeItemProps = Create<TFrameMsrsTreeItemProps>(this);
    FrameMsrsTreeItemProps->SetParent(PageProps);
    FrameMsrsTreeItemProps->Align = alClient;
    PageSQL = Create<TTabSheet>(this);
    PageSQL->Name = "PageSQL";
    PageSQL->Caption = "SQL Query";
    PageSQL->SetPageControl(PagesProps);
    // The tab stays hidden until UpdateSQLPage finds a statement for the selected item.
    PageSQL->TabVisible = false;
    EditSQL = Create<TMemo>(this);
    EditSQL->Name = "EditSQL";
    EditSQL->Font.Name = "Courier New";
    EditSQL->SetParent(PageSQL);
    EditSQL->Align = alClient;
    PagesProps->SetActivePage(PageProps);
    // Hooked up after the first SetActivePage, so that call cannot reach PagesPropsChange and pass
    // for a page the user picked.
    PagesProps->OnChange = [this](TObject* sender) { PagesPropsChange(sender); };
    LayoutPages();

    BtnClose = Create<TButton>(this);
    BtnClose->Name = "BtnClose";
    BtnClose->Caption = "Close";
    BtnClose->Cancel = true;
    BtnClose->SetParent(PanelMain);
    BtnClose->SetBounds(kFormWidth - 83, kFormHeight - kCloseRow + 4, 75, 25);
    BtnClose->OnClick = [this](TObject* sender) { BtnCloseClick(sender); };

    PanelMsrsTreeProps = Create<TPanel>(this);
    PanelMsrsTreeProps->Name = "PanelMsrsTreeProps";
    PanelMsrsTreeProps->Visible = false;
    PanelMsrsTreeProps->SetParent(this);
    FrmMsrsTreeProps = Create<TFrmMsrsTreeProps>(this);
    FrmMsrsTreeProps->SetParent(PanelMsrsTreeProps);
    BtnCloseMsrsTreeProps = Create<TButton>(this);
    BtnCloseMsrsTreeProps->Name = "BtnCloseMsrsTreeProps";
    BtnCloseMsrsTreeProps->Caption = "Close";
    BtnCloseMsrsTreeProps->SetParent(PanelMsrsTreeProps);
    BtnCloseMsrsTreeProps->SetBounds(FrmMsrsTreeProps->Width - 83, FrmMsrsTreeProps->Height + 4, 75, 25);
    BtnCloseMsrsTreeProps->OnClick = [this](TObject* sender) { BtnCloseMsrsTreePropsClick(sender); };
    // The 33 extra pixels below the frame hold the Close button, which sits 4 pixels under it and
    // is 25 high.
    PanelMsrsTreeProps->SetBounds(0, 0, FrmMsrsTreeProps->Width, FrmMsrsTreeProps->Height + 33);

    PanelRangeMoved = Create<TPanel>(this);
    PanelRangeMoved->Name = "PanelRangeMoved";
    PanelRangeMoved->Visible = false;
    PanelRangeMoved->SetParent(this);
    PanelRangeMoved->SetBounds(0, 0, 400, 130);
    Image1 = Create<TImage>(this);
    Image1->Name = "Image1";
    Image1->SetParent(PanelRangeMoved);
    Image1->SetBounds(8, 8, 32, 32);
    lblRangeMoved = Create<TLabel>(this);
    lblRangeMoved->Name = "lblRangeMoved";
    lblRangeMoved->WordWrap = true;
    lblRangeMoved->AutoSize = false;
    lblRangeMoved->SetParent(PanelRangeMoved);
    lblRangeMoved->SetBounds(48, 8, 344, 60);
    lblRangeMoved->Caption = kRangeMovedText;
    CheckBoxRangeMoved = Create<TCheckBox>(this);
    CheckBoxRangeMoved->Name = "CheckBoxRangeMoved";
    CheckBoxRangeMoved->Caption = "Don't Show This Message Again";
    CheckBoxRangeMoved->SetParent(PanelRangeMoved);
    CheckBoxRangeMoved->SetBounds(48, 76, 240, 17);
    BtnRangeMovedClose = Create<TButton>(this);
    BtnRangeMovedClose->Name = "BtnRangeMovedClose";
    BtnRangeMovedClose->Caption = "&OK";
    BtnRangeMovedClose->Default = true;
    // Default and Cancel on the same button let both Enter and Esc close the notice.
    BtnRangeMovedClose->Cancel = true;
    BtnRangeMovedClose->SetParent(PanelRangeMoved);
    BtnRangeMovedClose->SetBounds(317, 98, 75, 25);
    BtnRangeMovedClose->OnClick = [this](TObject* sender) { BtnRangeMovedCloseClick(sender); };

    ActionList = Create<TActionList>(this);
    ActionList->Name = "ActionList";
    ActionList->Images = OnlineMsrsTree->IconsActions;
    ActionShowItemProps = Create<TAction>(this);
    ActionShowItemProps->Name = "ActionShowItemProps";
    ActionShowItemProps->Caption = "Properties";
    ActionShowItemProps->Hint = "Properties";
    ActionShowItemProps->ImageIndex = 7;
    ActionShowItemProps->SetActionList(ActionList);
    ActionShowItemProps->OnExecute = [this](TObject* sender) { ActionShowItemPropsExecute(sender); };

    dxBarManager = Create<TdxBarManager>(this);
    dxBarManager->Name = "dxBarManager";
    dxBarManager->AllowCustomizing = false;
    dxBarManager->Images = OnlineMsrsTree->IconsActions;
    const auto button = [this](const char* name, TAction* action, bool check) {
        auto* b = Create<TdxBarButton>(this);
        b->Name = name;
        b->SetBarManager(dxBarManager);
        b->SetAction(action);
        if (check) b->ButtonStyle = bsChecked;
        return b;
    };
    // These buttons take over the frame's own actions, so caption, enabled state and handler come
    // from the frame. The frame therefore has to exist before the bars are built;
    // ActionShowItemProps is the one action that belongs to the window.
    TOnlineMsrsTree& tree = *OnlineMsrsTree;
    dxBarButtonSwitchCallType = button("dxBarButtonSwitchCallType", tree.ActionSwitchCallType, false);
    dxBarButtonWhoItemCalled = button("dxBarButtonWhoItemCalled", tree.ActionWhoItemCalled, false);
    dxBarButtonWhoCalledItem = button("dxBarButtonWhoCalledItem", tree.ActionWhoCalledItem, false);
    dxBarButtonShowItemProps = button("dxBarButtonShowItemProps", ActionShowItemProps, true);
    dxBarButtonChooseFields = button("dxBarButtonChooseFields", tree.ActionChooseFields, true);
    dxBarButtonExpandAll = button("dxBarButtonExpandAll", tree.ActionExpandAll, false);
    dxBarButtonCollapseAll = button("dxBarButtonCollapseAll", tree.ActionCollapseAll, false);
    dxBarButtonExpandOnlyRed = button("dxBarButtonExpandOnlyRed", tree.ActionExpandOnlyRed, false);
    dxBarButtonSaveToXML = button("dxBarButtonSaveToXML", tree.ActionSaveToXML, false);
    TdxBar& actions = dxBarManager->AddBar("Actions", "Actions");
    actions.AddLink(dxBarButtonSwitchCallType);
    actions.AddLink(dxBarButtonWhoItemCalled);
    actions.AddLink(dxBarButtonWhoCalledItem);
    actions.AddLink(dxBarButtonShowItemProps).BeginGroup = true;
    TdxBar& operations = dxBarManager->AddBar("Tree operations", "Tree operations");
    operations.AddLink(dxBarButtonChooseFields);
    operations.AddLink(dxBarButtonExpandAll).BeginGroup = true;
    operations.AddLink(dxBarButtonCollapseAll);
    operations.AddLink(dxBarButtonExpandOnlyRed);
    operations.AddLink(dxBarButtonSaveToXML).BeginGroup = true;

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

TMsrsTreeFrm::~TMsrsTreeFrm() = default;

void TMsrsTreeFrm::FormCreate(TObject*) {
    ParentWnd = 0;
    PropsWindow = nullptr;
    LastPage = nullptr;
    OnlineMsrsTree->ParentWnd = 0;
    OnlineMsrsTree->OnTreeChanged = [this](TObject* sender) { TreeChanged(sender); };
    OnlineMsrsTree->OnChangeNode = [this](TObject* sender, TcxTreeListNode* o, TcxTreeListNode* n) {
        TreeNodeChanged(sender, o, n);
    };
    ShowItemProps(true);
}

void TMsrsTreeFrm::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    // A child window keeps the parent that the base class chose; the stored handle applies to a
    // top-level window, and zero leaves the default in place.
    if ((params.Style & WS_CHILD) == 0 && ParentWnd != 0) params.WndParent = ParentWnd;
}

void TMsrsTreeFrm::SetParentWnd(uintptr_t handle) {
    ParentWnd = handle;
    OnlineMsrsTree->ParentWnd = handle;
    // The parent is read in CreateParams, that is, while the window handle is being made, so an
    // existing window must be recreated to take the new one.
    RecreateWnd();
}

// Sizes the tab sheets by hand to what the tab strip leaves free: a page control 240 high gives
// sheets of 216. It has to run again after each change of the page control's size, since
// TreeChanged measures PageProps.
void TMsrsTreeFrm::LayoutPages() {
    for (int i = 0; i < PagesProps->PageCount(); ++i)
        PagesProps->Pages(i)->SetBounds(0, kTabHeight, PagesProps->Width, std::max(0, PagesProps->Height - kTabHeight));
}

void TMsrsTreeFrm::ShowItemProps(bool show) {
    ActionShowItemProps->Checked = show;
    PagesProps->Visible = show;
    const int top = kInfoHeight;
    // With the page control at 275 and 240 high, the tree ends at 272 and is 251 high while the
    // pages show; with them hidden it reaches 515 and is 494 high.
    const int bottom = show ? PagesProps->Top - kTreeGap : PagesProps->Top + PagesProps->Height;
    OnlineMsrsTree->SetBounds(0, top, PanelMain->Width, std::max(0, bottom - top));
}

void TMsrsTreeFrm::ActionShowItemPropsExecute(TObject*) { ShowItemProps(!ActionShowItemProps->Checked); }

void TMsrsTreeFrm::FormClose(TObject*, TCloseAction& action) {
    if (TForm* owner = dynamic_cast<TForm*>(Owner())) owner->SetFocus();
    action = caFree;
}

void TMsrsTreeFrm::BtnCloseClick(TObject*) { Close(); }

void TMsrsTreeFrm::FormDestroy(TObject*) { FreeAndNil(PropsWindow); }

void TMsrsTreeFrm::FormShow(TObject*) {
    // The notice is posted instead of shown here, because a modal dialog run inside OnShow would
    // hold up the showing of this window. The tree must have its configuration before Show, or
    // there is nothing to compare.
    if (!OnlineMsrsTree->RangeNoticeShown && RangeMoved(*OnlineMsrsTree)) PostMessage(this, WM_RANGE_MOVED_NOTICE);
}

void TMsrsTreeFrm::WndProc(TMessage& message) {
    if (message.Msg == WM_RANGE_MOVED_NOTICE) {
        RangeMovedNotice();
        return;
    }
    TForm::WndProc(message);
}

void TMsrsTreeFrm::TreeChanged(TObject*) {
    TOnlineMsrsTree& tree = *OnlineMsrsTree;
    // The answer comes from the tree's top node, so the frame calls this handler after its nodes
    // are in place.
    const bool transactionView = tree.IsTransactionTree();
    FrameMsrsTreeItemProps->SetMsrInfosCfg(tree.Cfg);
    FrameMsrsTreeItemProps->SetTransactionView(transactionView);

    // The page control grows upward to the height of the item properties.
    const int grow = FrameMsrsTreeItemProps->CurrentFrame()->Height - PageProps->Height;
    // The bottom edge stays put. With a sheet 216 high and properties 300 high, grow is 84, so the
    // top goes from 275 to 191 and the height from 240 to 324. Properties 500 high would give -9,
    // which is held at 81. A negative grow shrinks the control.
    const int top = std::max(kPagesTopmost, PagesProps->Top - grow);
    PagesProps->SetBounds(PagesProps->Left, top, PagesProps->Width, PagesProps->Height + (PagesProps->Top - top));
    LayoutPages();
    // Passing the current visibility changes nothing about the pages but refits the tree to their
    // new top edge.
    ShowItemProps(PagesProps->Visible);

    // The configuration is detached first, so that the time format and the view kind are in place
    // when the new one arrives. Summary and Title are read after that, since they describe the
    // attached tree.
    FrmMsrsTreeProps->SetMsrInfosCfg(nullptr);
    FrmMsrsTreeProps->SetTimeFormat(tree.TimeFormat);
    FrmMsrsTreeProps->SetTransactionView(transactionView);
    FrmMsrsTreeProps->SetMsrInfosCfg(tree.Cfg);
    edtTreeInfo->Text = FrmMsrsTreeProps->Summary;
    Caption = FrmMsrsTreeProps->Title;
}

void TMsrsTreeFrm::TreeNodeChanged(TObject*, TcxTreeListNode*, TcxTreeListNode* node) {
    IMsrInfo* item = TOnlineMsrsTree::NodeInfo(node);
    // The handler is taken off while the item is loaded, because UpdateSQLPage may switch pages
    // and that must not be recorded in LastPage. A moved-from function has an unspecified state,
    // hence the explicit null on the next line.
    TNotifyEvent change = std::move(PagesProps->OnChange);
    PagesProps->OnChange = nullptr;
    FrameMsrsTreeItemProps->SetItem(item);
    UpdateSQLPage(item);
    PagesProps->OnChange = std::move(change);
    // Until a page has been recorded, an item with a statement brings the SQL page forward.
    // Afterwards the recorded page comes back whenever its tab is visible: with SQL recorded, an
    // item without a statement shows Properties, and the next one with a statement shows SQL
    // again.
    if (!LastPage && PageSQL->TabVisible)
        PagesProps->SetActivePage(PageSQL);
    else if (LastPage && LastPage->TabVisible && PagesProps->ActivePage() != LastPage)
        PagesProps->SetActivePage(LastPage);
}

void TMsrsTreeFrm::UpdateSQLPage(IMsrInfo* item) {
    TComPtr<IMsrData> data = item ? item->GetData() : nullptr;
    TComPtr<IJ2EEMsrData> j2ee = AsJ2EEMsrData(data.Get());
    // No item, no J2EE data and an empty statement all come out as an empty string and hide the
    // page.
    const std::string sql = j2ee ? j2ee->GetSQLText() : std::string();
    if (!sql.empty()) {
        EditSQL->Text = sql;
        PageSQL->TabVisible = true;
        return;
    }
    EditSQL->Clear();
    PageSQL->TabVisible = false;
    // The active page must not be a hidden one, so the properties take its place.
    if (PagesProps->ActivePage() == PageSQL) PagesProps->SetActivePage(PageProps);
}

void TMsrsTreeFrm::PagesPropsChange(TObject*) { LastPage = PagesProps->ActivePage(); }

void TMsrsTreeFrm::RangeMovedNotice() {
    // Both conditions are tested again because the message was posted and the tree may have been
    // handled or replaced since.
    if (OnlineMsrsTree->RangeNoticeShown || !RangeMoved(*OnlineMsrsTree)) return;
    if (ShowTimeRangeMovedMessage()) {
        // The dialog is freed at the end of this block, so the panel has to be handed back to the
        // window before then.
        TComponentPtr<TForm> form(Create<TForm>(this));
        PanelRangeMoved->BevelOuter = bvNone;
        PanelRangeMoved->SetParent(form.get());
        form->ClientWidth = static_cast<int>(PanelRangeMoved->Width);
        form->ClientHeight = static_cast<int>(PanelRangeMoved->Height);
        PanelRangeMoved->Visible = true;
        CheckBoxRangeMoved->Checked = !ShowTimeRangeMovedMessage();
        // Lets the OK button reach the dialog while ShowModal runs; it is cleared right afterwards
        // so that no pointer to the freed form remains.
        rangeMovedForm_ = form.get();
        form->Caption = static_cast<std::string>(Caption);
        form->BorderStyle = TFormBorderStyle::bsDialog;
        form->Position = TPosition::poMainFormCenter;
        form->Left = Left + (Width - form->Width) / 2;
        form->Top = Top + (Height - form->Height) / 2;
        form->ShowModal();
        rangeMovedForm_ = nullptr;
        ShowTimeRangeMovedMessage() = !CheckBoxRangeMoved->Checked;
        // The panel stays the window's when the form goes.
        PanelRangeMoved->Visible = false;
        PanelRangeMoved->SetParent(this);
    }
    // Set even when the message is switched off, so this window does not come back to the question
    // until a configuration with a moved range is attached.
    OnlineMsrsTree->RangeNoticeShown = true;
}

void TMsrsTreeFrm::BtnRangeMovedCloseClick(TObject*) {
    // A nonzero modal result is what ends ShowModal; freeing the dialog is left to
    // RangeMovedNotice.
    if (rangeMovedForm_) rangeMovedForm_->ModalResult = mrOk;
}

void TMsrsTreeFrm::edtTreeInfoButtonClick(TObject*, int) {
    // The floating window is made on the first click and reused while the pointer is set;
    // FormDestroy frees it. No data is loaded here, since the panel already shows what TreeChanged
    // put into it.
    if (!PropsWindow) {
        PropsWindow = Create<TFrmFloat>(this);
        PropsWindow->SetParentWnd(Handle());
        PropsWindow->SetShowCaption(true);
        PropsWindow->BorderStyle = TFormBorderStyle::bsToolWindow;
        PropsWindow->BorderIcons = biSystemMenu | biHelp;
        PropsWindow->Closable = true;
    }
    // Set on each click because the window's caption changes with the tree; a window called
    // "Orders" gives "Orders - properties".
    PropsWindow->Caption = Format("%0:s - properties", {static_cast<std::string>(Caption)});
    PanelMsrsTreeProps->BevelOuter = bvNone;
    PanelMsrsTreeProps->SetParent(PropsWindow);
    PanelMsrsTreeProps->Left = 0;
    PanelMsrsTreeProps->Top = 0;
    PropsWindow->ClientWidth = static_cast<int>(PanelMsrsTreeProps->Width);
    PropsWindow->ClientHeight = static_cast<int>(PanelMsrsTreeProps->Height);
    PanelMsrsTreeProps->Visible = true;
    PropsWindow->Show();
}

void TMsrsTreeFrm::BtnCloseMsrsTreePropsClick(TObject*) {
    if (PropsWindow) PropsWindow->Close();
}

}  // namespace sba
