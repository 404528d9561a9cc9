/*
 * Shows the values of one tree item in a method, transaction or request panel, of which SetItem
 * leaves at most one visible. BuildPanels has to run first, because SetItem and Relabel use the
 * panels, labels and edits without null checks. SetMsrInfosCfg then drops the old selection and
 * words the captions for the new tree, and SetItem picks a panel by the kind of the item's data.
 * IsSarm both selects the wording and rejects data of the other family.
 */
#include "MsrsTreeItemPropsDetail.h"

#include "MsrDataKind.h"
#include "TreeProps.h"

namespace sba {

namespace {

constexpr int kLabelLeft = 8;
constexpr int kRowHeight = 24;
constexpr int kLabelGap = 8;

}  // namespace

TFrameMsrsTreeItemPropsDetail::TFrameMsrsTreeItemPropsDetail(TComponent* owner) : TFrame(owner) {
    SetBounds(0, 0, DesignedWidth, DesignedHeight);
}

// An empty text stays empty, so a missing value never shows as a lone unit; "12" with "ms" gives
// "12 ms".
std::string TFrameMsrsTreeItemPropsDetail::WithUnit(const std::string& text, const std::string& unit) {
    return text.empty() ? std::string() : text + " " + unit;
}

TPanel* TFrameMsrsTreeItemPropsDetail::NewPanel(const char* name, bool visible) {
    auto* panel = Create<TPanel>(this);
    panel->Name = name;
    panel->BevelOuter = bvNone;
    panel->Visible = visible;
    panel->SetParent(this);
    panel->Align = alClient;
    return panel;
}

// The row is the number of labels already in the panel, so creation order is display order: the
// third label has row 2 and Top 8 + 24 * 2 = 56. The count must precede SetParent, or the new
// label would count itself.
TLabel* TFrameMsrsTreeItemPropsDetail::NewLabel(TPanel* panel, const char* name, const std::string& caption) {
    int row = 0;
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (dynamic_cast<TLabel*>(panel->Controls(i))) ++row;
    auto* label = Create<TLabel>(this);
    label->Name = name;
    label->SetParent(panel);
    label->Left = kLabelLeft;
    label->Top = kLabelLeft + kRowHeight * row;
    label->Caption = caption;
    return label;
}

TBevel* TFrameMsrsTreeItemPropsDetail::NewBevel(TPanel* panel, const char* name) {
    auto* bevel = Create<TBevel>(this);
    bevel->Name = name;
    bevel->SetParent(panel);
    bevel->Align = alBottom;
    bevel->Height = 2;
    return bevel;
}

void TFrameMsrsTreeItemPropsDetail::BuildPanels() {
    PanelMethodProps = NewPanel("PanelMethodProps", true);
    // Runs before the rows below, so labels it puts in this panel take the upper rows and push the
    // percentages and times down.
    BuildMethodNames(PanelMethodProps);
    const auto row = [this](TPanel* panel, TLabel*& label, const char* labelName, TEdit*& edit, const char* editName,
                            const std::string& caption = std::string()) {
        label = NewLabel(panel, labelName, caption);
        edit = NewEdit(panel, editName, label);
    };
    row(PanelMethodProps, lblPctTrans, "lblPctTrans", edtPctTrans, "edtPctTrans");
    row(PanelMethodProps, lblPctCaller, "lblPctCaller", edtPctCaller, "edtPctCaller");
    row(PanelMethodProps, lblMethodVal, IsSarm() ? "lblMethodVal" : "LblMethodVal", edtAvg, "edtAvg");
    row(PanelMethodProps, lblMethodSum, "lblMethodSum", edtSum, "edtSum");
    row(PanelMethodProps, lblMethodCount, "lblMethodCount", edtCount, "edtCount");
    Bevel1 = NewBevel(PanelMethodProps, "Bevel1");

    PanelTransProps = NewPanel("PanelTransProps", false);
    row(PanelTransProps, Label9, "Label9", edtTrxName, "edtTrxName", "Transaction:");
    row(PanelTransProps, lblTrxVal, "lblTrxVal", edtTrxVal, "edtTrxVal");
    row(PanelTransProps, lblTrxSum, "lblTrxSum", edtTrxSum, "edtTrxSum");
    row(PanelTransProps, lblTrxCount, "lblTrxCount", edtTrxCount, "edtTrxCount");
    Bevel2 = NewBevel(PanelTransProps, "Bevel2");

    BuildRequestPanel();
}

void TFrameMsrsTreeItemPropsDetail::SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg) {
    Cfg = cfg;
    Infos = Cfg ? Cfg->GetMsrInfos() : nullptr;
    // Empties and hides the panels before relabelling, so values of the previous configuration
    // never stand under the new captions.
    SetItem(nullptr);
    Relabel();
}

void TFrameMsrsTreeItemPropsDetail::SetTransactionView(bool value) {
    TransactionView = value;
    Relabel();
}

void TFrameMsrsTreeItemPropsDetail::Relabel() {
    // Without measurements the captions keep their last wording; a later SetMsrInfosCfg brings
    // them up to date, including a view changed meanwhile.
    if (!Infos) return;
    const bool sarm = IsSarm();
    const bool callStack = Cfg && Cfg->GetTreeProps()->RootBased;
    lblPctTrans->Caption = TransactionView ? "Percent of transaction time:"
                           : sarm          ? "Percent of root Sub-Area time:"
                                           : "Percent of root method time:";
    const std::string what = sarm ? "Sub-Area" : "method";
    lblPctCaller->Caption = callStack ? "Percent of called " + what + " time:" : "Percent of caller " + what + " time:";
    lblMethodVal->Caption = callStack ? "Average time spent in root:" : "Average " + what + " response time:";
    const char* sum = callStack ? "Total time spent in root:" : "Total time spent:";
    const char* count = callStack ? "Number of calls to root:" : "Number of calls:";
    lblMethodSum->Caption = sum;
    lblMethodCount->Caption = count;
    lblTrxVal->Caption = callStack ? "Total time spent in root:" : "Average transaction response time:";
    lblTrxSum->Caption = sum;
    lblTrxCount->Caption = count;
    RelabelRequest(callStack);
    // The sum captions differ in length between the two tree directions, so their edits are placed
    // again from the label widths. This has to follow the caption changes: a label at 8 that is
    // 150 wide puts its edit at 166.
    edtTrxSum->Left = lblTrxSum->Left + lblTrxSum->Width + kLabelGap;
    RequestSumEdit()->Left = RequestSumLabel()->Left + RequestSumLabel()->Width + kLabelGap;
}

std::vector<TCustomEdit*> TFrameMsrsTreeItemPropsDetail::EditsOf(TPanel* panel) const {
    std::vector<TCustomEdit*> edits;
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* edit = dynamic_cast<TCustomEdit*>(panel->Controls(i))) edits.push_back(edit);
    return edits;
}

// Hides and clears each panel but the given one, whose edits stay untouched because SetItem fills
// them just before this call. Null hides and clears all three.
void TFrameMsrsTreeItemPropsDetail::ShowOnly(TPanel* shown) {
    for (TPanel* panel : {PanelMethodProps, PanelTransProps, RequestPanel()}) {
        if (panel == shown) continue;
        panel->Visible = false;
        for (TCustomEdit* edit : EditsOf(panel)) edit->Clear();
    }
    if (shown) shown->Visible = true;
}

void TFrameMsrsTreeItemPropsDetail::SetItem(IMsrInfo* item) {
    TComPtr<IMsrData> data = item && Infos ? item->GetData() : nullptr;
    uint8_t kind = 0;
    // A null item, missing measurements, data of the other family, an unrecognised kind and kind 0
    // all end with no panel shown. The null test comes first because the later tests use data.
    if (!data || data->IsSARMData() != IsSarm() || !MsrDataKindOf(data.Get(), kind) || kind == 0) {
        ShowOnly(nullptr);
        return;
    }
    const auto text = [item](int32_t column) { return item->GetText(column); };
    // Kind 1 is a transaction and 2 a request; any other nonzero kind is shown as a method.
    // Transactions and methods read the same text columns: 2 for the time value, 3 for the count
    // and 9 for the sum.
    if (kind == 1) {
        edtTrxName->Text = text(0);
        edtTrxVal->Text = WithUnit(text(2));
        edtTrxCount->Text = text(3);
        edtTrxSum->Text = WithUnit(text(9));
        ShowOnly(PanelTransProps);
    } else if (kind == 2) {
        FillRequest(*item);
        ShowOnly(RequestPanel());
    } else {
        FillMethodNames(*data);
        edtPctTrans->Text = text(8) + "%";
        edtPctCaller->Text = text(7) + "%";
        edtAvg->Text = WithUnit(text(2));
        edtCount->Text = text(3);
        edtSum->Text = WithUnit(text(9));
        ShowOnly(PanelMethodProps);
    }
}

}  // namespace sba
