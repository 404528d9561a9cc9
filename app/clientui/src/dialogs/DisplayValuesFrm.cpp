/*
 * Lets the user choose which value types a graph shows and how its bars are arranged, keeping the
 * choice in a private copy of the options. Init fills the check list and the radio group from the
 * options passed in and from what Available offers for their display type. After that, an edit, a
 * key or a click goes through a handler that updates options_ and ends in Changed, which calls
 * OnChanged; the listener can then read the result from Options. Available has to be set before
 * Init, or the list stays empty.
 */
#include "DisplayValuesFrm.h"

#include <cstdint>

#include "ChildControls.h"
#include "SbaConstants.h"

namespace sba {

TDisplayValuesFrm::TDisplayValuesFrm(TComponent* owner) : TFrame(owner) {
    Name = "DisplayValuesFrm";
    Width = 222;
    Height = 198;
    Label1 = CreateChild<TLabel>(this, this, "Label1", 4, 4, 64, 13);
    Label1->Caption = "Values &Types";
    ValTreeList = CreateChild<TcxTreeList>(this, this, "ValTreeList", 4, 20, 214, 106);
    ValTreeListColumnCheck = ValTreeList->CreateColumn();
    ValTreeListColumnCheck->Name = "ValTreeListColumnCheck";
    ValTreeListColumnCheck->Caption = "Show";
    ValTreeListColumnCheck->Width = 41;
    ValTreeListColumnCheck->IsCheck = true;
    ValTreeListColumnValName = ValTreeList->CreateColumn();
    ValTreeListColumnValName->Name = "ValTreeListColumnValName";
    ValTreeListColumnValName->Caption = "Value";
    ValTreeListColumnValName->Width = 150;
    ValTreeListColumnValName->ReadOnly = true;
    RadioGroupMsrIsVal = CreateChild<TRadioGroup>(this, this, "RadioGroupMsrIsVal", 4, 132, 214, 62);
    RadioGroupMsrIsVal->Caption = "Graph X Axis";
    RadioGroupMsrIsVal->Items.Add("Arrange Bars by &Values Types");
    RadioGroupMsrIsVal->Items.Add("Arrange Bars by &Measurement");

    ValTreeList->OnEdited = [this](TObject* s, TcxTreeListNode* n, TcxTreeListColumn* c) { ValTreeListEdited(s, n, c); };
    ValTreeList->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { ValTreeListKeyDown(s, k, sh); };
    RadioGroupMsrIsVal->OnClick = [this](TObject* s) { RadioGroupMsrIsValClick(s); };
}

// Data holds the value type's number, cast to a pointer by Init. It is not an address and must not
// be dereferenced or freed.
TValueType TDisplayValuesFrm::TypeOf(const TcxTreeListNode& node) {
    return static_cast<TValueType>(reinterpret_cast<intptr_t>(node.Data));
}

void TDisplayValuesFrm::Init(const TDisplayOptions& options) {
    // Stays set until the end of Init, so that a handler run by filling the controls can't report
    // a change through OnChanged.
    loading_ = true;
    if (Available) Available->Current = options;
    ValTreeList->BeginUpdate();
    ValTreeList->Clear();
    const TDisplayType type = options.DisplayType;
    // Without Available, or with a display type outside the table, the set is empty: no rows are
    // added, and the radio group below is cleared and disabled.
    const TValueTypeSet allowed =
        Available && type < DisplayTypeCount ? Available->Available[type].Values : TValueTypeSet{};
    for (int t = 0; t < ValueTypeCount; ++t) {
        if (!allowed.Contains(static_cast<TValueType>(t))) continue;
        TcxTreeListNode* node = ValTreeList->Add();
        node->Data = reinterpret_cast<void*>(static_cast<intptr_t>(t));
        node->SetValue(ValTreeListColumnValName, ValueTypeUINames[t]);
    }
    options_ = options;
    for (TcxTreeListNode* node : ValTreeList->AllNodes())
        node->SetChecked(ValTreeListColumnCheck, options_.Values.Contains(TypeOf(*node)));

    if (ValTreeList->Count() == 0) {
        RadioGroupMsrIsVal->ItemIndex = -1;
        RadioGroupMsrIsVal->Enabled = false;
    } else {
        const uint8_t arrangements = Available ? Available->GetBarArrangements() : 0;
        // Just the value 3 leaves a choice. With 2 the group is fixed on item 1, by measurement;
        // with 0 or 1 it is fixed on item 0. With 3 it follows IsMsr and can be clicked for bars
        // and pies.
        if (arrangements != 3) {
            RadioGroupMsrIsVal->Enabled = false;
            RadioGroupMsrIsVal->ItemIndex = arrangements == 2 ? 1 : 0;
        } else {
            RadioGroupMsrIsVal->ItemIndex = options_.IsMsr ? 1 : 0;
            RadioGroupMsrIsVal->Enabled = type == sbBar || type == sbPie;
        }
    }
    ValTreeList->EndUpdate();
    loading_ = false;
}

void TDisplayValuesFrm::ValTreeListEdited(TObject*, TcxTreeListNode* node, TcxTreeListColumn*) {
    if (!node) return;
    TValueTypeSet checked;
    int count = 0;
    for (TcxTreeListNode* row : ValTreeList->AllNodes())
        if (row->Checked(ValTreeListColumnCheck)) {
            checked.Include(TypeOf(*row));
            ++count;
        }
    options_.Values = checked;
    // Example with several false: checking a second row gives a count of 2, so that row replaces
    // the first. Unchecking the last row gives 0, whatever several is, and the row is checked
    // again.
    const bool several = Available && Available->CanArrangeByValues();
    if (count >= 1 && (several || count == 1)) {
        Changed();
        return;
    }
    // One value type at a time, and never none: the edited row alone stays checked.
    options_.Values = TValueTypeSet{TypeOf(*node)};
    for (TcxTreeListNode* row : ValTreeList->AllNodes()) row->SetChecked(ValTreeListColumnCheck, row == node);
    Changed();
}

void TDisplayValuesFrm::ValTreeListKeyDown(TObject*, uint16_t& key, TShiftState) {
    TcxTreeListNode* node = ValTreeList->FocusedNode();
    // Space on the name column toggles the row's check mark too. On the check column the key is
    // left to the tree, as handling it here as well could toggle the row twice.
    if (key != VK_SPACE || !node || ValTreeList->FocusedColumn == ValTreeListColumnCheck) return;
    node->SetChecked(ValTreeListColumnCheck, !node->Checked(ValTreeListColumnCheck));
    ValTreeListEdited(ValTreeList, node, ValTreeListColumnCheck);
    key = 0;
}

void TDisplayValuesFrm::RadioGroupMsrIsValClick(TObject*) {
    // Relies on the order in which the constructor adds the two items: index 1 is the arrangement
    // by measurement.
    options_.IsMsr = RadioGroupMsrIsVal->ItemIndex == 1;
    Changed();
}

void TDisplayValuesFrm::Changed() {
    if (!loading_ && OnChanged) OnChanged(this);
}

}  // namespace sba
