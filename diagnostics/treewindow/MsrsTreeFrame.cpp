/*
 * Mirrors a measurement configuration as tree nodes and columns and opens further windows for
 * single methods. SetMsrInfosCfg drops the old nodes, subscribes to the new items, settles the
 * columns, adds the nodes and then tells the listeners. A node holds a counted reference to its
 * item, and the item's tag is the key that leads back to the node. Columns must list the fields in
 * the order of the tree's columns, because cells are filled by position; RefreshColumnCaptions
 * restores that order after a change. The column layout is shared between frames through
 * SavedColumnLayout.
 */
#include "MsrsTreeFrame.h"

#include <algorithm>
#include <set>

#include "ExportToXML.h"
#include "FieldChooserForm.h"
#include "Forms.h"
#include "MsrDataKind.h"
#include "MsrDataTexts.h"
#include "MsrsTreeForm.h"
#include "RegionalSettings.h"
#include "SbaActiveSession.h"
#include "TreeProps.h"

namespace sba {

namespace {

// These are field ids as used in the property lists and by GetValue, not positions in the tree
// list.
constexpr int32_t kColumnMeasurement = 0;
constexpr int32_t kColumnWorst = 12;
constexpr int kNewWindowOffset = 20;

// Node images by data kind: (J2EE chain false, J2EE chain true, SARM chain false, SARM chain true).
constexpr int kNodeImages[8][4] = {{-1, -1, -1, -1}, {1, 0, 1, 0},   {17, 16, 19, 18}, {3, 2, 7, 6},
                                   {5, 4, 11, 10},   {7, 6, 13, 12}, {9, 8, 3, 2},     {5, 4, 15, 14}};
// The image lists must cover the highest index in use: 19 in the table above, and 7 for the
// actions, which the window's own Properties action takes.
constexpr int kNodeImageCount = 20;
constexpr int kActionImageCount = 8;

// Makes a new list on each call, so Columns and AllColumns start as separate objects and clearing
// the first leaves the second intact for lookups.
TComPtr<IMsrProps> MeasurementOnly() {
    auto list = NewComObject<TMsrProps>();
    list->Add(kColumnMeasurement, "Measurement");
    return TComPtr<IMsrProps>(static_cast<IMsrProps*>(list.Get()));
}

bool IsWorst(IMsrInfo* info) {
    if (!info) return false;
    const Variant v = info->GetValue(kColumnWorst);
    // An item may have no value for this field, so empty and null are ruled out before the
    // conversion to bool.
    return !v.IsEmpty() && !v.IsNull() && v.AsBool();
}

void FillImages(TImageList& list, int count) {
    for (int i = 0; i < count; ++i) {
        TBitmap image(16, 16);
        // Colours run with the index, from (40, 96, 200) for 0 to (230, 96, 48) for 19, so the
        // components stay within a byte for the counts used here.
        image.Fill(RGB(static_cast<uint8_t>(40 + 10 * i), 96, static_cast<uint8_t>(200 - 8 * i)));
        list.Add(image);
    }
}

TComponent* TopOwner(TComponent* c) {
    while (c->Owner()) c = c->Owner();
    return c;
}

// A window position pulled back from the screen's edge.
int OnScreen(int position, int screenSize) { return position >= screenSize ? screenSize - kNewWindowOffset : position; }

}  // namespace

TSavedColumns& SavedColumnLayout() {
    static TSavedColumns layout;
    return layout;
}

// ---- Notification object

void TOnlineMsrsTreeMsrsNotify::ItemAdded(IMsrInfo* info) {
    if (Frame && info) Frame->AddNode(info);
}

void TOnlineMsrsTreeMsrsNotify::ItemRemoved(IMsrInfo* info) {
    if (!Frame || !info) return;
    // Deleting the node is enough: the tree's OnDeletion handler removes the map entry and
    // releases the item.
    if (TcxTreeListNode* node = Frame->InfoNode(info)) node->Delete();
}

// ---- Frame

TOnlineMsrsTree::TOnlineMsrsTree(TComponent* owner) : TFrame(owner) {
    Name = "OnlineMsrsTree";
    IconsMsrs = Create<TImageList>(this);
    IconsMsrs->Name = "IconsMsrs";
    FillImages(*IconsMsrs, kNodeImageCount);
    IconsActions = Create<TImageList>(this);
    IconsActions->Name = "IconsActions";
    FillImages(*IconsActions, kActionImageCount);

    ActionList = Create<TActionList>(this);
    ActionList->Name = "ActionList";
    ActionList->Images = IconsActions;
    const auto action = [this](const char* name, const char* caption, int image, void (TOnlineMsrsTree::*handler)(TObject*)) {
        auto* a = Create<TAction>(this);
        a->Name = name;
        a->Caption = caption;
        a->Hint = caption;
        a->ImageIndex = image;
        a->SetActionList(ActionList);
        // The member pointer is captured by value, because the lambda outlives this helper's
        // parameters.
        a->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); };
        return a;
    };
    ActionWhoItemCalled = action("ActionWhoItemCalled", "Show Method Chain of calls", 0,
                                 &TOnlineMsrsTree::ActionWhoItemCalledExecute);
    ActionWhoCalledItem = action("ActionWhoCalledItem", "Show Method call stack statistics", 1,
                                 &TOnlineMsrsTree::ActionWhoCalledItemExecute);
    ActionChooseFields = action("ActionChooseFields", "&Columns", 2, &TOnlineMsrsTree::ActionChooseFieldsExecute);
    // The caption's ampersand marks the access key and would show up as text in a hint.
    ActionChooseFields->Hint = "Columns";
    ActionExpandAll = action("ActionExpandAll", "Expand All", 3, &TOnlineMsrsTree::ActionExpandAllExecute);
    ActionCollapseAll = action("ActionCollapseAll", "Collapse All", 4, &TOnlineMsrsTree::ActionCollapseAllExecute);
    ActionExpandOnlyRed = action("ActionExpandOnlyRed", "Expand Worst Path", 5, &TOnlineMsrsTree::ActionExpandOnlyRedExecute);
    ActionSwitchCallType = action("ActionSwitchCallType", "Switch to method call stack statistics", 6,
                                  &TOnlineMsrsTree::ActionSwitchCallTypeExecute);
    ActionSaveToXML = action("ActionSaveToXML", "Save to XML File", -1, &TOnlineMsrsTree::ActionSaveToXMLExecute);

    PopupMenu = Create<TPopupMenu>(this);
    PopupMenu->Name = "PopupMenu";
    PopupMenu->Images = IconsActions;
    const auto item = [this](const char* name, TAction* bound) {
        auto* m = Create<TMenuItem>(this);
        m->Name = name;
        m->SetAction(bound);
        PopupMenu->Items.Add(m);
        return m;
    };
    menuChooseFields = item("menuChooseFields", ActionChooseFields);
    menuShowWhoICalled = item("menuShowWhoICalled", ActionWhoItemCalled);
    menuShowWhoCalledMe = item("menuShowWhoCalledMe", ActionWhoCalledItem);

    SaveDialogXML = Create<TSaveDialog>(this);
    SaveDialogXML->Name = "SaveDialogXML";
    SaveDialogXML->DefaultExt = "xml";
    SaveDialogXML->Filter = "XML File|*.xml|All Files|*.*";

    dxTreeList = Create<TcxTreeList>(this);
    dxTreeList->Name = "dxTreeList";
    dxTreeList->Editing = false;
    dxTreeList->PopupMenu = PopupMenu;
    dxTreeList->SetParent(this);
    dxTreeList->Align = alClient;
    dxTreeList->OnFocusedNodeChanged = [this](TObject* s, TcxTreeListNode* o, TcxTreeListNode* n) {
        dxTreeListChangeNode(s, o, n);
    };
    dxTreeList->OnDeletion = [this](TObject* s, TcxTreeListNode* n) { dxTreeListDeletion(s, n); };
    dxTreeList->OnGetContentStyle = [this](TObject* s, TcxTreeListColumn* c, TcxTreeListNode* n, TcxStyle*& style) {
        dxTreeListCustomDrawCell(s, c, n, style);
    };

    // While this is false, the first configuration may bring its default columns. A saved layout
    // sets it to true and so takes precedence over them.
    ColumnsCreated = false;
    SetColumns(MeasurementOnly());
    AllColumns = MeasurementOnly();
    TimeFormat = RegionalSettings().LongTimeFormat();
    if (!SavedColumnLayout().empty()) ApplySavedColumns(SavedColumnLayout());
}

TOnlineMsrsTree::~TOnlineMsrsTree() = default;

void TOnlineMsrsTree::BeforeDestruction() {
    // Before the owned tree list goes: the nodes give their references back.
    if (Infos && Notify) Infos->RemoveNotify(Notify.Get());
    // The subscription object is reference counted and may outlive the frame, so its back pointer
    // is cleared as well.
    if (auto* notify = dynamic_cast<TOnlineMsrsTreeMsrsNotify*>(Notify.Get())) notify->Frame = nullptr;
    Notify = nullptr;
    // Emptied while the frame and its handlers are still whole, since the deletion handler is what
    // releases the items.
    ClearNodes();
    TFrame::BeforeDestruction();
}

IMsrInfo* TOnlineMsrsTree::NodeInfo(const TcxTreeListNode* node) {
    return node ? static_cast<IMsrInfo*>(node->Data) : nullptr;
}

TcxTreeListNode* TOnlineMsrsTree::InfoNode(IMsrInfo* info) const {
    if (!info) return nullptr;
    auto it = nodes_.find(info->GetTag());
    // A tag alone does not prove that the item belongs here, so the node found must also hold this
    // very item.
    return it == nodes_.end() || NodeInfo(it->second) != info ? nullptr : it->second;
}

void TOnlineMsrsTree::ClearNodes() {
    if (dxTreeList) dxTreeList->Clear();
    nodes_.clear();
}

void TOnlineMsrsTree::SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg) {
    if (Infos && Notify) Infos->RemoveNotify(Notify.Get());
    if (auto* notify = dynamic_cast<TOnlineMsrsTreeMsrsNotify*>(Notify.Get())) notify->Frame = nullptr;
    // The old nodes go before Cfg and Infos are replaced, so their items are released while the
    // old configuration is still held.
    ClearNodes();

    Cfg = cfg;
    Infos = Cfg ? Cfg->GetMsrInfos() : nullptr;
    Notify = nullptr;
    // Without items the frame is left empty but keeps its columns, and neither OnTreeChanged nor
    // OnChangeNode is raised.
    if (!Infos) return;

    auto notify = NewComObject<TOnlineMsrsTreeMsrsNotify>(this);
    Notify = TComPtr<IMsrInfosNotify>(static_cast<IMsrInfosNotify*>(notify.Get()));
    Infos->AddNotify(Notify.Get());
    TTreeProps* props = Cfg->GetTreeProps();
    // Needed before the nodes are added, because FillNode chooses the images by it.
    ChainView = !props->RootBased;

    dxTreeList->BeginUpdate();
    if (!ColumnsCreated) SetColumns(Cfg->GetDefaultColumns());
    // Brings Columns and AllColumns in line with the tree's columns before AddNode fills cells
    // from them.
    RefreshColumnCaptions();
    for (int32_t i = 0; i < Infos->GetCount(); ++i)
        if (TComPtr<IMsrInfo> top = Infos->GetItem(i)) AddNode(top.Get());
    ColumnsCreated = true;
    dxTreeList->EndUpdate();
    // Can be decided only now, since IsTransactionTree looks at the top node.
    ActionSwitchCallType->Visible = !IsTransactionTree();
    UpdateActionCaptions();

    if (props->TimePoint != props->RequestedTimePoint) RangeNoticeShown = false;
    if (OnTreeChanged) OnTreeChanged(this);
    // Announces the focused node after the tree itself, so listeners have the new configuration
    // before they get an item from it.
    dxTreeListChangeNode(dxTreeList, nullptr, dxTreeList->FocusedNode());
}

void TOnlineMsrsTree::AddNode(IMsrInfo* info) {
    TComPtr<IMsrInfo> parent = info->GetParent();
    TcxTreeListNode* parentNode = parent ? InfoNode(parent.Get()) : nullptr;
    // An item whose parent has no node here is placed at the top level.
    TcxTreeListNode* container = parentNode ? parentNode : dxTreeList->Root();
    const int32_t index = info->GetIndex();
    // With three children present, index 1 inserts before the second, while 3 or -1 appends.
    TcxTreeListNode* node =
        index >= container->Count() || index < 0 ? container->AddChild() : container->InsertChild(index);
    // The node's own reference, given back in dxTreeListDeletion. Data must be set before
    // FillNode, which reads the item from it.
    info->AddRef();
    node->Data = info;
    const int32_t key = nextNodeKey_++;
    nodes_[key] = node;
    // The tag has to be in place before the children are added, because they find their parent
    // node through it.
    info->SetTag(key);
    FillNode(node);
    for (int32_t i = 0; i < info->GetChildCount(); ++i)
        if (TComPtr<IMsrInfo> child = info->GetChild(i)) AddNode(child.Get());
}

void TOnlineMsrsTree::FillNode(TcxTreeListNode* node) {
    IMsrInfo* info = NodeInfo(node);
    if (!info) return;
    TComPtr<IMsrData> data = info->GetData();
    uint8_t kind = 1;
    // An item without data is drawn as kind 1.
    if (!MsrDataKindOf(data.Get(), kind)) kind = 1;
    const bool sarm = data && data->IsSARMData();
    // Kinds above 7 use the last row. The column is 2 for SARM plus 1 for a chain view: kind 4 as
    // SARM in a chain view reads row 4, column 3, which is image 10.
    const int image = kNodeImages[std::min<int>(kind, 7)][(sarm ? 2 : 0) + (ChainView ? 1 : 0)];
    node->ImageIndex = image;
    node->SelectedIndex = image;
    for (int32_t i = 0; i < Columns->GetCount() && i < dxTreeList->ColumnCount(); ++i)
        node->SetValue(i, info->GetText(static_cast<int32_t>(Columns->GetItem(i))));
}

void TOnlineMsrsTree::dxTreeListDeletion(TObject*, TcxTreeListNode* node) {
    IMsrInfo* info = NodeInfo(node);
    if (!info) return;
    auto it = nodes_.find(info->GetTag());
    // The entry is erased only if it still points to this node, as the tag may have been given a
    // newer key.
    if (it != nodes_.end() && it->second == node) nodes_.erase(it);
    // Cleared before Release, which may destroy the item, so the node is not left with a dead
    // pointer.
    node->Data = nullptr;
    info->Release();
}

void TOnlineMsrsTree::ExpandOnlyRed() {
    // Children come before their parents. What a node asks for is kept apart from its expanded
    // state, which a leaf cannot take: a worst-path leaf still opens its parent.
    std::vector<TcxTreeListNode*> all = dxTreeList->AllNodes();
    std::set<const TcxTreeListNode*> wanted;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        TcxTreeListNode* node = *it;
        bool expand = IsWorst(NodeInfo(node));
        // Asks the children's recorded wishes: if a leaf is on the worst path, its parent,
        // grandparent and so on are opened in turn, while branches without such an item are
        // collapsed.
        for (int i = 0; !expand && i < node->Count(); ++i) expand = wanted.count(node->Items(i)) > 0;
        if (expand) wanted.insert(node);
        node->SetExpanded(expand);
    }
}

void TOnlineMsrsTree::SwitchCallType() {
    // This local reference keeps the configuration alive when the next call drops Cfg. Detaching
    // first also keeps the tree out of the item notifications while Refresh rebuilds the data.
    TComPtr<IMsrInfosCfg> cfg = Cfg;
    if (!cfg) return;
    SetMsrInfosCfg(nullptr);
    TTreeProps* props = cfg->GetTreeProps();
    props->RootBased = !props->RootBased;
    cfg->Refresh();
    SetMsrInfosCfg(cfg);
    ExpandOnlyRed();
}

bool TOnlineMsrsTree::IsTransactionTree() {
    TcxTreeListNode* top = dxTreeList->TopNode();
    IMsrInfo* info = NodeInfo(top);
    // A tree with no top item, or one without data, counts as a transaction tree, which hides the
    // switch action.
    if (!info) return true;
    TComPtr<IMsrData> data = info->GetData();
    uint8_t kind = 0;
    if (!MsrDataKindOf(data.Get(), kind)) return true;
    return kind == 1;
}

void TOnlineMsrsTree::ExpandAll() {
    for (int i = 0; i < dxTreeList->Count(); ++i) dxTreeList->Items(i)->Expand(true);
}

void TOnlineMsrsTree::CollapseAll() {
    for (int i = 0; i < dxTreeList->Count(); ++i) dxTreeList->Items(i)->Collapse(true);
}

void TOnlineMsrsTree::UpdateActionCaptions() {
    const bool sarm = Cfg && Cfg->GetTreeProps()->TreeKind == 1;
    const std::string what = sarm ? "Sub-Area" : "Method";
    // The switch names the view it leads to, not the present one: a chain view offers the call
    // stack statistics.
    const std::string switchCaption =
        ChainView ? "Switch to " + what + " Call Stack Statistics" : "Switch to " + what + " Chain of Calls";
    ActionSwitchCallType->Caption = switchCaption;
    ActionSwitchCallType->Hint = switchCaption;
    ActionWhoItemCalled->Caption = "Show " + what + " Chain of calls";
    ActionWhoItemCalled->Hint = ActionWhoItemCalled->Caption;
    ActionWhoCalledItem->Caption = "Show " + what + " call stack statistics";
    ActionWhoCalledItem->Hint = ActionWhoCalledItem->Caption;
}

void TOnlineMsrsTree::UpdateWhoCalledActions() {
    IMsrInfo* info = NodeInfo(dxTreeList->FocusedNode());
    TComPtr<IMsrData> data = info ? info->GetData() : nullptr;
    uint8_t kind = 0;
    // Nothing focused means null data, for which MsrDataKindOf returns false, so both actions are
    // disabled.
    const bool enabled = MsrDataKindOf(data.Get(), kind) && IsLayerKind(kind);
    ActionWhoItemCalled->Enabled = enabled;
    ActionWhoCalledItem->Enabled = enabled;
}

void TOnlineMsrsTree::dxTreeListChangeNode(TObject*, TcxTreeListNode* oldNode, TcxTreeListNode* node) {
    UpdateWhoCalledActions();
    if (OnChangeNode) OnChangeNode(this, oldNode, node);
}

void TOnlineMsrsTree::dxTreeListCustomDrawCell(TObject*, TcxTreeListColumn*, TcxTreeListNode* node, TcxStyle*& style) {
    if (!IsWorst(NodeInfo(node))) return;
    // The caller receives a pointer, so the style lives in a member and not on the stack. It is
    // copied afresh from the default style, and just the text colour differs.
    TcxStyle& worst = worstStyle_;
    worst = dxTreeList->DefaultStyle;
    if (node->Selected() || node->Focused())
        worst.TextColor = dxTreeList->Focused() ? RGB(255, 176, 176) : RGB(255, 64, 64);
    else
        worst.TextColor = RGB(255, 0, 0);
    style = &worst;
}

// ---- Opening method trees

void TOnlineMsrsTree::ActionWhoItemCalledExecute(TObject*) { OpenMethodTree(false); }

void TOnlineMsrsTree::ActionWhoCalledItemExecute(TObject*) { OpenMethodTree(true); }

void TOnlineMsrsTree::OpenMethodTree(bool callStack) {
    IMsrInfo* info = NodeInfo(dxTreeList->FocusedNode());
    if (!info || !Cfg) return;
    // The clone keeps this tree's own settings and items untouched while the new root is set and
    // loaded.
    TComPtr<IMsrInfosCfg> clone = Cfg->Clone();
    TTreeProps* props = clone->GetTreeProps();
    // The new tree asks for the time this one really shows, so its notice compares against that
    // and not against the first request.
    props->RequestedTimePoint = Cfg->GetTreeProps()->TimePoint;
    props->RootBased = callStack;
    props->RootId = info->GetSubId();
    clone->Refresh();

    // Owned by the outermost owner, so the new window does not depend on the life of the tree
    // window it was opened from.
    auto* window = Create<TMsrsTreeFrm>(TopOwner(this));
    window->SetParentWnd(ParentWnd);
    if (ISba_ActiveSession* session = ActiveSession()) session->RegisterSessionWindow(window);
    // Attached before Show, because FormShow decides then whether the range notice is due.
    window->OnlineMsrsTree->SetMsrInfosCfg(clone);
    window->OnlineMsrsTree->ExpandOnlyRed();
    // A position at or beyond the edge is pulled back by 20: on a screen 1920 wide, 1930 becomes
    // 1900.
    window->Left = OnScreen(Left + kNewWindowOffset, Screen().Width());
    window->Top = OnScreen(Top + kNewWindowOffset, Screen().Height());
    window->Show();
}

void TOnlineMsrsTree::ActionExpandAllExecute(TObject*) { ExpandAll(); }
void TOnlineMsrsTree::ActionCollapseAllExecute(TObject*) { CollapseAll(); }
void TOnlineMsrsTree::ActionExpandOnlyRedExecute(TObject*) { ExpandOnlyRed(); }
void TOnlineMsrsTree::ActionSwitchCallTypeExecute(TObject*) { SwitchCallType(); }

void TOnlineMsrsTree::ActionSaveToXMLExecute(TObject*) {
    TExportToXML writer;
    writer.SetTreeList(dxTreeList);
    if (SaveDialogXML->Execute()) writer.SaveToFile(SaveDialogXML->FileName);
}

// ---- Columns

TcxTreeListColumn* TOnlineMsrsTree::NewColumn(int32_t id, const std::string& caption, int index) {
    TcxTreeListColumn* column = index < 0 ? dxTreeList->CreateColumn() : dxTreeList->InsertColumn(index);
    column->Name = "C" + std::to_string(id);
    column->Caption = caption;
    // The field id travels in Tag; captions, saved layouts, cell filling and drags all identify
    // the column by it.
    column->Tag = id;
    return column;
}

void TOnlineMsrsTree::SetColumns(const TComPtr<IMsrProps>& list) {
    // The list is shared with the caller, not copied, so later changes to Columns reach the same
    // object.
    Columns = list ? list : MeasurementOnly();
    while (dxTreeList->ColumnCount() > 0) dxTreeList->DeleteColumn(dxTreeList->Columns(0));
    for (int32_t i = 0; i < Columns->GetCount(); ++i)
        NewColumn(static_cast<int32_t>(Columns->GetItem(i)), Columns->GetName(i));
}

void TOnlineMsrsTree::ApplySavedColumns(const TSavedColumns& layout) {
    // The argument can be the shared layout itself, so a copy is walked in case that is replaced
    // while the columns are rebuilt.
    const TSavedColumns copy = layout;
    while (dxTreeList->ColumnCount() > 0) dxTreeList->DeleteColumn(dxTreeList->Columns(0));
    Columns->Clear();
    for (const auto& [id, width] : copy) {
        const int32_t at = AllColumns->IndexOf(id);
        // Before a configuration is attached only the measurement field has a known name; other
        // saved columns stay blank until RefreshColumnCaptions finds theirs.
        const std::string caption = at >= 0 ? AllColumns->GetName(at) : std::string();
        Columns->Add(id, caption);
        NewColumn(id, caption)->Width = width;
    }
    ColumnsCreated = true;
}

void TOnlineMsrsTree::RefreshColumnCaptions() {
    if (Cfg) AllColumns = Cfg->GetAllColumns();
    Columns->Clear();
    for (int i = 0; i < dxTreeList->ColumnCount(); ++i) {
        TcxTreeListColumn* column = dxTreeList->Columns(i);
        const int32_t at = AllColumns->IndexOf(column->Tag);
        if (at >= 0) {
            Columns->Add(column->Tag, AllColumns->GetName(at));
            column->Caption = AllColumns->GetName(at);
        } else {
            // A placeholder keeps the positions aligned: tree columns 0, 99 and 12 with 99 unknown
            // give 0, -1 and 12, so the third cell still gets field 12. The column's Tag stays, so
            // a later configuration can name it again.
            Columns->Add(-1, "");
            column->Caption = "";
        }
    }
    if (Chooser) Chooser->Fill(AllColumns, Columns);
}

void TOnlineMsrsTree::SaveColumnLayout() {
    TSavedColumns layout;
    for (int i = 0; i < dxTreeList->ColumnCount(); ++i) {
        const TcxTreeListColumn* column = dxTreeList->Columns(i);
        layout.emplace_back(static_cast<int32_t>(column->Tag), column->Width);
    }
    // Replaces the shared layout, which frames created from now on apply in their constructor;
    // frames already open are not touched.
    SavedColumnLayout() = std::move(layout);
}

void TOnlineMsrsTree::FillColumn(int columnIndex) {
    if (columnIndex < 0 || columnIndex >= dxTreeList->ColumnCount()) return;
    const TcxTreeListColumn* column = dxTreeList->Columns(columnIndex);
    // Reads the field from the column's Tag, so this works without Columns, and overwrites the
    // cell of every node that has an item.
    for (TcxTreeListNode* node : dxTreeList->AllNodes())
        if (IMsrInfo* info = NodeInfo(node)) node->SetValue(columnIndex, info->GetText(static_cast<int32_t>(column->Tag)));
    SaveColumnLayout();
}

void TOnlineMsrsTree::dxTreeListChangeColumn(TObject*) { SaveColumnLayout(); }
void TOnlineMsrsTree::dxTreeListChangedColumnsWidth(TObject*) { SaveColumnLayout(); }

void TOnlineMsrsTree::dxTreeListHeaderMoved(TObject*) {
    // The list of shown columns follows the new order, so that later nodes fill the right cells.
    RefreshColumnCaptions();
    SaveColumnLayout();
}

TPoint TOnlineMsrsTree::ScreenOrigin(const TControl& control) {
    TPoint origin;
    // Adds up the offsets of the control and its parents: 10 inside a panel at 5 on a form at 200
    // gives 215.
    for (const TControl* c = &control; c; c = c->Parent()) {
        origin.X += c->Left;
        origin.Y += c->Top;
    }
    return origin;
}

bool TOnlineMsrsTree::Over(const TControl& control, TPoint p) {
    const TPoint origin = ScreenOrigin(control);
    return control.Visible && Bounds(origin.X, origin.Y, control.Width, control.Height).Contains(p.X, p.Y);
}

TcxTreeListColumn* TOnlineMsrsTree::ColumnAt(int x) const {
    int left = 0;
    for (int i = 0; i < dxTreeList->VisibleColumnCount(); ++i) {
        TcxTreeListColumn* column = dxTreeList->VisibleColumns(i);
        // The right edge is exclusive: with widths 100 and 80, x 99 hits the first column, 100 the
        // second, and 180 none.
        if (x >= left && x < left + column->Width) return column;
        left += column->Width;
    }
    return nullptr;
}

void TOnlineMsrsTree::DragHeader(TcxTreeListColumn* column, TPoint p) {
    if (!column || column->TreeList() != dxTreeList) return;
    const bool overTree = Over(*dxTreeList, p);
    const bool overChooser = Chooser && Chooser->Visible && Over(*Chooser->dxTreeList, p);
    // The chooser may float above the tree, so a point over both counts as a drop on the chooser.
    if (overTree && !overChooser) {
        TcxTreeListColumn* under = ColumnAt(p.X - ScreenOrigin(*dxTreeList).X);
        // A drop to the right of the last column moves the dragged one to the end.
        const int to = under ? under->Index() : dxTreeList->ColumnCount() - 1;
        if (to != column->Index()) {
            dxTreeList->DragColumn(column, to);
            dxTreeListHeaderMoved(dxTreeList);
        }
        return;
    }
    if (!Chooser || !Chooser->Visible) return;  // the tree refuses the drop, the column stays
    // With the chooser open, any drop off the tree removes the column, not just one on the
    // chooser. The id is read first because the column is deleted below.
    const int32_t id = static_cast<int32_t>(column->Tag);
    const int32_t at = Columns->IndexOf(id);
    // A column that stands as a -1 placeholder is not found under its own id and stays in the
    // tree.
    if (at >= 0) {
        Columns->Delete(at);
        Chooser->AddField(id);
        dxTreeList->DeleteColumn(column);
    }
    SaveColumnLayout();
}

void TOnlineMsrsTree::ActionChooseFieldsExecute(TObject*) {
    if (!Chooser) {
        Chooser = Create<TFieldChooserFrm>(this);
        // The links are set after Create, since the chooser's FormCreate clears them.
        Chooser->Frame = this;
        Chooser->OnChooserClose = [this](TObject*, TCloseAction& action) {
            ActionChooseFields->Checked = false;
            action = caFree;
        };
        // Closing frees the chooser, so the pointer is reset here and the next use of the action
        // builds a new one.
        Chooser->OnChooserDestroy = [this](TObject*) { Chooser = nullptr; };
        Chooser->Target = dxTreeList;
        Chooser->Fill(AllColumns, Columns);
    }
    if (ActionChooseFields->Checked)
        Chooser->Hide();
    else
        Chooser->Show();
    // Taken from the real visibility, so the button shows what happened and the next click does
    // the opposite.
    ActionChooseFields->Checked = static_cast<bool>(Chooser->Visible);
}

}  // namespace sba
