/*
 * Defines how the standard controls answer clicks, keys and assigned values. In edits, check
 * boxes, radio buttons and radio groups the value is a TProperty, whose change handler raises the
 * event, so code and user input take the same path. Combo and list boxes keep a plain index
 * instead: their setters are silent and Select raises the events. Items can change without the
 * control being told, so indexes are checked against its count and per-item flags are resized when
 * used.
 */
#include "StdCtrls.h"

#include <algorithm>

#include "Forms.h"

namespace sba {

// Climbs from the parent, so a control without one yields nullptr, not itself.
TWinControl* TopParent(const TControl* control) {
    TWinControl* p = control ? control->Parent() : nullptr;
    while (p && p->Parent()) p = p->Parent();
    return p;
}

void TLabel::CaptionChanged() {
    if (AutoSize) AdjustSize();
}

void TLabel::AdjustSize() {
    SetBounds(Left, Top, TextWidth(Caption, Font), TextHeight(Caption, Font));
}

void TButton::DoClick() {
    // The click handler runs first, so a ModalResult it sets on the button is the one passed to
    // the form.
    TControl::DoClick();
    if (ModalResult != mrNone) {
        if (auto* form = dynamic_cast<TForm*>(TopParent(this))) form->ModalResult = ModalResult;
    }
}

void TButton::DoKeyDown(uint16_t& key, TShiftState) {
    if (key == VK_SPACE || key == VK_RETURN) Click();
}

}  // namespace sba

namespace sba {

namespace {

bool InRange(int i, int count) { return i >= 0 && i < count; }

}  // namespace

// ---- TCustomEdit

void TCustomEdit::TypeText(const std::string& text) {
    for (char c : text) KeyPress(c);
}

void TCustomEdit::DoKeyPress(char& key) {
    // The cast matters where char is signed: bytes of UTF-8 characters above 0x7F would be
    // negative there and be dropped as control characters.
    if (ReadOnly || static_cast<unsigned char>(key) < 0x20) return;
    // The new text is built in a copy and assigned once, so typing over a selection is a single
    // change with one OnChange.
    std::string next = allSelected_ ? std::string() : Text();
    allSelected_ = false;
    if (MaxLength > 0 && static_cast<int>(next.size()) >= MaxLength) return;
    next += key;
    Text = next;
}

void TCustomEdit::DoKeyDown(uint16_t& key, TShiftState) {
    if (ReadOnly) return;
    if (key == VK_BACK || (key == VK_DELETE && allSelected_)) {
        std::string next = allSelected_ ? std::string() : Text();
        allSelected_ = false;
        if (key == VK_BACK && !next.empty()) {
            // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its first
            // byte: for "aé" (61 C3 A9) it goes from 2 to 1 and "a" remains.
            size_t cut = next.size() - 1;  // the last UTF-8 character
            while (cut > 0 && (static_cast<unsigned char>(next[cut]) & 0xC0) == 0x80) --cut;
            next.erase(cut);
        }
        Text = next;
    }
}

// ---- TCheckBox, TRadioButton

void TCheckBox::SetState(TCheckBoxState state) {
    const bool wasGrayed = grayed_;
    // Grayed is a flag laid over Checked, whose own value stays as it was; State looks at the flag
    // first.
    grayed_ = state == cbGrayed && AllowGrayed;
    if (state == cbGrayed) {
        if (grayed_ && !wasGrayed && !Checked) DoClickEvent();
        return;
    }
    Checked = state == cbChecked;
}

void TCheckBox::CheckedChanged() {
    // The flag is cleared before the event, so State already gives the new value inside OnClick.
    grayed_ = false;
    DoClickEvent();
}

void TCheckBox::DoKeyDown(uint16_t& key, TShiftState) {
    if (key == VK_SPACE) Toggle();
}

void TRadioButton::CheckedChanged() {
    if (Checked && Parent()) {
        // Unchecking a sibling runs this handler on it too, but with Checked false it neither
        // loops nor raises a click. Only the button being checked reports, once its siblings are
        // off.
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && r != this) r->Checked = false;
    }
    if (Checked) DoClickEvent();
}

// ---- TRadioGroup

void TRadioGroup::ItemIndexChanged() {
    if (ItemIndex < -1 || ItemIndex >= Items.Count()) {
        // A plain assignment of -1 would run this handler again and raise OnClick; -1 is itself an
        // accepted value, meaning no choice.
        ItemIndex.SetQuietly(-1);
        return;
    }
    DoClickEvent();
}

void TRadioGroup::DoKeyDown(uint16_t& key, TShiftState) {
    if (key == VK_DOWN && ItemIndex + 1 < Items.Count()) Select(ItemIndex + 1);
    else if (key == VK_UP && ItemIndex > 0) Select(ItemIndex - 1);
}

// ---- TComboBox

int TComboBox::ItemIndex() const { return InRange(itemIndex_, Items.Count()) ? itemIndex_ : -1; }

void TComboBox::SetItemIndex(int i) {
    itemIndex_ = InRange(i, Items.Count()) ? i : -1;
    text_ = itemIndex_ >= 0 ? Items[itemIndex_] : std::string();
}

std::string TComboBox::Text() const {
    // These styles read the text from the chosen item on each call, so a change in Items shows at
    // once; the others keep an edit text of their own.
    if (Style == csDropDownList || Style == csOwnerDrawFixed || Style == csOwnerDrawVariable) {
        const int i = ItemIndex();
        return i >= 0 ? Items[i] : std::string();
    }
    return text_;
}

void TComboBox::SetText(const std::string& text) {
    const int i = Items.IndexOf(text);
    if (i >= 0) {
        SetItemIndex(i);
        return;
    }
    // Text that is not in the list is accepted only by the styles with an edit; the others keep
    // their present choice.
    if (Style == csDropDown || Style == csSimple) {
        itemIndex_ = -1;
        text_ = text;
    }
}

void* TComboBox::SelectedObject() const {
    const int i = ItemIndex();
    return i >= 0 ? Items.Objects(i) : nullptr;
}

void TComboBox::Clear() {
    Items.Clear();
    itemIndex_ = -1;
    text_.clear();
}

void TComboBox::Select(int i) {
    if (!Enabled || !InRange(i, Items.Count())) return;
    SetItemIndex(i);
    DoClickEvent();
    if (OnSelect) OnSelect(this);
    else if (OnChange) OnChange(this);
}

void TComboBox::TypeText(const std::string& text) {
    if (!Enabled || !(Style == csDropDown || Style == csSimple)) return;
    for (char c : text) {
        text_ += c;
        // The match is looked up again for each character. With "ab" as the only item and an empty
        // edit, typing "ab" gives -1 after the 'a' and 0 after the 'b'.
        itemIndex_ = Items.IndexOf(text_);
        if (OnChange) OnChange(this);
    }
}

void TComboBox::DropDown() {
    DroppedDown = true;
    if (OnDropDown) OnDropDown(this);
}

void TComboBox::CloseUp() {
    DroppedDown = false;
    if (OnCloseUp) OnCloseUp(this);
}

void TComboBox::Paint() {
    TWinControl::Paint();
    if ((Style == csOwnerDrawFixed || Style == csOwnerDrawVariable) && OnDrawItem)
        for (int i = 0; i < Items.Count(); ++i)
            OnDrawItem(this, i, Bounds(0, i * ItemHeight, Width, ItemHeight), i == ItemIndex() ? odSelected : 0);
}

void TComboBox::DoKeyDown(uint16_t& key, TShiftState) {
    const int i = ItemIndex();
    // With nothing chosen the index is -1, so Down picks item 0 and Up does nothing.
    if (key == VK_DOWN && i + 1 < Items.Count()) Select(i + 1);
    else if (key == VK_UP && i > 0) Select(i - 1);
}

// ---- TListBox

void TListBox::SyncState() const { selected_.resize(static_cast<size_t>(Items.Count()), 0); }

int TListBox::ItemIndex() const { return InRange(itemIndex_, Items.Count()) ? itemIndex_ : -1; }

void TListBox::SetItemIndex(int i) {
    itemIndex_ = InRange(i, Items.Count()) ? i : -1;
    // In a single-select list the flags mirror the index. In a multi-select list the index is only
    // the current item, and moving it leaves the flags alone.
    if (!MultiSelect) {
        SyncState();
        std::fill(selected_.begin(), selected_.end(), 0);
        if (itemIndex_ >= 0) selected_[static_cast<size_t>(itemIndex_)] = 1;
    }
}

bool TListBox::Selected(int i) const {
    SyncState();
    if (!InRange(i, Items.Count())) return false;
    return MultiSelect ? selected_[static_cast<size_t>(i)] != 0 : i == ItemIndex();
}

void TListBox::SetSelected(int i, bool selected) {
    if (!InRange(i, Items.Count())) return;
    // Without multi-select the index decides, so deselecting an item other than the current one
    // changes nothing.
    if (!MultiSelect) {
        if (selected) SetItemIndex(i);
        else if (i == ItemIndex()) SetItemIndex(-1);
        return;
    }
    SyncState();
    selected_[static_cast<size_t>(i)] = selected ? 1 : 0;
}

int TListBox::SelCount() const {
    if (!MultiSelect) return ItemIndex() >= 0 ? 1 : 0;
    SyncState();
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), 1));
}

void TListBox::ClearSelection() {
    SyncState();
    std::fill(selected_.begin(), selected_.end(), 0);
    // A multi-select list keeps its current item, from which the arrow keys go on.
    if (!MultiSelect) itemIndex_ = -1;
}

void TListBox::Clear() {
    Items.Clear();
    selected_.clear();
    itemIndex_ = -1;
}

void TListBox::Select(int i, TShiftState shift) {
    if (!Enabled || !InRange(i, Items.Count())) return;
    if (MultiSelect) {
        SyncState();
        // With items 0 and 2 selected, ssCtrl on item 1 selects all three, while a plain choice
        // leaves only item 1.
        if (shift & ssCtrl) {
            selected_[static_cast<size_t>(i)] ^= 1;
        } else {
            std::fill(selected_.begin(), selected_.end(), 0);
            selected_[static_cast<size_t>(i)] = 1;
        }
        // The item becomes current even when ssCtrl has just deselected it.
        itemIndex_ = i;
    } else {
        SetItemIndex(i);
    }
    DoClickEvent();
}

int TListBox::ItemAtPos(TPoint p) const {
    // Negative positions must go before the division, which rounds toward zero: -5 / 13 is 0 and
    // would hit the top item. The height test prevents a division by zero.
    if (p.X < 0 || p.X >= Width || p.Y < 0 || ItemHeight <= 0) return -1;
    // With TopIndex 4 and ItemHeight 13, a Y of 30 gives 4 + 2, item 6.
    const int i = TopIndex + p.Y / ItemHeight;
    return InRange(i, Items.Count()) ? i : -1;
}

// Items scrolled off above get a negative top: item 2 with TopIndex 4 and height 13 starts at -26.
TRect TListBox::ItemRect(int i) const { return Bounds(0, (i - TopIndex) * ItemHeight, Width, ItemHeight); }

void TListBox::Paint() {
    TWinControl::Paint();
    if (Style != lbStandard && OnDrawItem)
        for (int i = 0; i < Items.Count(); ++i) OnDrawItem(this, i, ItemRect(i), Selected(i) ? odSelected : 0);
}

void TListBox::DoKeyDown(uint16_t& key, TShiftState) {
    const int i = ItemIndex();
    if (key == VK_DOWN && i + 1 < Items.Count()) Select(i + 1);
    else if (key == VK_UP && i > 0) Select(i - 1);
}

// ---- TCheckListBox

void TCheckListBox::SyncChecks() const {
    // Items added since the last call get 0 in both vectors, so they start unchecked and enabled;
    // that is why the second one records disabled items.
    checked_.resize(static_cast<size_t>(Items.Count()), 0);
    disabled_.resize(static_cast<size_t>(Items.Count()), 0);
}

bool TCheckListBox::Checked(int i) const {
    SyncChecks();
    return InRange(i, Items.Count()) && checked_[static_cast<size_t>(i)] != 0;
}

void TCheckListBox::SetChecked(int i, bool checked) {
    SyncChecks();
    if (InRange(i, Items.Count())) checked_[static_cast<size_t>(i)] = checked ? 1 : 0;
}

bool TCheckListBox::ItemEnabled(int i) const {
    SyncChecks();
    return InRange(i, Items.Count()) && disabled_[static_cast<size_t>(i)] == 0;
}

void TCheckListBox::SetItemEnabled(int i, bool enabled) {
    SyncChecks();
    if (InRange(i, Items.Count())) disabled_[static_cast<size_t>(i)] = enabled ? 0 : 1;
}

void TCheckListBox::Toggle(int i) {
    // ItemEnabled is false for an index out of range, so Space without a current item, which
    // passes -1, ends here.
    if (!Enabled || !ItemEnabled(i)) return;
    SetChecked(i, !Checked(i));
    if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::CheckAll(bool checked) {
    // Going through SetChecked changes disabled items as well and does not run OnClickCheck.
    for (int i = 0; i < Items.Count(); ++i) SetChecked(i, checked);
}

void TCheckListBox::DoKeyDown(uint16_t& key, TShiftState shift) {
    if (key == VK_SPACE) Toggle(ItemIndex());
    else TListBox::DoKeyDown(key, shift);
}

}  // namespace sba
