#pragma once
// Standard controls: labels, buttons and (see the other headers) edits, lists and boxes.
#include <string>

#include "Controls.h"
#include "Dialogs.h"

namespace sba {

// A label; with AutoSize its size follows its caption and font.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner = nullptr) : TControl(AOwner) { Color = clNone; }
    std::string ClassName() const override { return "TLabel"; }
    bool AutoSize = true;
    bool Transparent = true;
    bool WordWrap = false;
    TControl* FocusControl = nullptr;
    void AdjustSize();

protected:
    void CaptionChanged() override;
};

// A push button. A click runs OnClick and, when ModalResult is set, sets the form's ModalResult.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner = nullptr) : TWinControl(AOwner) { TabStop = true; }
    std::string ClassName() const override { return "TButton"; }
    TModalResult ModalResult = mrNone;
    // Return runs the default button's click, Escape the cancel button's.
    bool Default = false;
    bool Cancel = false;

protected:
    void DoClick() override;
    void DoKeyDown(uint16_t& key, TShiftState shift) override;
};

// A button with a glyph (an image-list index or a bitmap).
class TBitBtn : public TButton {
public:
    using TButton::TButton;
    std::string ClassName() const override { return "TBitBtn"; }
    TBitmap Glyph;
    int NumGlyphs = 1;
};

// The top parent of control (the form), or nullptr.
TWinControl* TopParent(const TControl* control);

}  // namespace sba

#include "StringList.h"

namespace sba {

// ---- Edits. Setting Text runs OnChange when it changes; TypeText types as a person does, one
// character after the other at the end (or over the whole text after SelectAll).
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner = nullptr) : TWinControl(AOwner) { Color = clWindow; TabStop = true; }
    TProperty<std::string, TCustomEdit> Text{this, &TCustomEdit::TextChanged};
    bool ReadOnly = false;
    int MaxLength = 0;  // 0: no limit
    TNotifyEvent OnChange;
    void TypeText(const std::string& text);
    void SelectAll() { allSelected_ = true; }
    void Clear() { Text = std::string(); }

protected:
    virtual void TextChanged() { Change(); }
    virtual void Change() { if (OnChange) OnChange(this); }
    void DoKeyPress(char& key) override;
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    bool allSelected_ = false;
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TEdit"; }
};

// A memo: its lines (changes through Lines run nothing; SetText runs OnChange).
class TMemo : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    std::string ClassName() const override { return "TMemo"; }
    TStringList Lines;
    bool WordWrap = true;
    std::string GetText() const { return Lines.Text(); }
    void SetText(const std::string& text) { Lines.SetText(text); Text = text; }
};

// ---- Check boxes and radio buttons. Setting Checked to a new value runs OnClick (as the class
// library does); the same value runs nothing. Click and Toggle flip it as a person does.
enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner = nullptr) : TWinControl(AOwner) { TabStop = true; }
    std::string ClassName() const override { return "TCheckBox"; }
    TProperty<bool, TCheckBox> Checked{this, &TCheckBox::CheckedChanged, false};
    bool AllowGrayed = false;
    TCheckBoxState State() const { return grayed_ ? cbGrayed : (Checked ? cbChecked : cbUnchecked); }
    void SetState(TCheckBoxState state);
    void Toggle() { Checked = !Checked; }

protected:
    void DoClick() override { Toggle(); }
    void DoKeyDown(uint16_t& key, TShiftState shift) override;
    void CheckedChanged();

private:
    bool grayed_ = false;
};

// Checking a radio button unchecks the other radio buttons of its parent.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner = nullptr) : TWinControl(AOwner) { TabStop = true; }
    std::string ClassName() const override { return "TRadioButton"; }
    TProperty<bool, TRadioButton> Checked{this, &TRadioButton::CheckedChanged, false};

protected:
    void DoClick() override { Checked = true; }
    void CheckedChanged();
};

class TGroupBox : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::string ClassName() const override { return "TGroupBox"; }
};

// A radio group: one of Items chosen; setting ItemIndex to a new value runs OnClick.
class TRadioGroup : public TGroupBox {
public:
    using TGroupBox::TGroupBox;
    std::string ClassName() const override { return "TRadioGroup"; }
    TStringList Items;
    int Columns = 1;
    TProperty<int, TRadioGroup> ItemIndex{this, &TRadioGroup::ItemIndexChanged, -1};
    // A person choosing item i.
    void Select(int i) { if (Enabled) ItemIndex = i; }

protected:
    void ItemIndexChanged();
    void DoKeyDown(uint16_t& key, TShiftState shift) override;
};

// ---- Lists. ItemIndex set in code runs nothing; Select(i) is a person's choice.
enum TOwnerDrawState : uint8_t { odSelected = 1, odFocused = 2, odDisabled = 4, odChecked = 8 };
using TDrawItemEvent = std::function<void(TObject* Control, int Index, TRect Rect, uint8_t State)>;

enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner = nullptr) : TWinControl(AOwner) { Color = clWindow; TabStop = true; }
    std::string ClassName() const override { return "TComboBox"; }
    TStringList Items;
    TComboBoxStyle Style = csDropDown;
    int ItemHeight = 16;
    int DropDownCount = 8;
    bool DroppedDown = false;
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;

    bool Sorted() const { return Items.Sorted(); }
    void SetSorted(bool sorted) { Items.SetSorted(sorted); }
    // -1 when nothing is chosen (also after the items shrank below it).
    int ItemIndex() const;
    void SetItemIndex(int i);
    // The edit text; for a drop-down list the chosen item's text.
    std::string Text() const;
    void SetText(const std::string& text);
    // The chosen item's object, or nullptr.
    void* SelectedObject() const;
    void Clear();
    // A person picking item i: ItemIndex, then OnClick, then OnSelect (OnChange without one).
    void Select(int i);
    // A person typing into the edit (not for drop-down lists): OnChange.
    void TypeText(const std::string& text);
    void DropDown();
    void CloseUp();
    // Owner-draw styles: runs OnDrawItem for every item.
    void Paint() override;

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    int itemIndex_ = -1;
    std::string text_;
};

enum TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner = nullptr) : TWinControl(AOwner) { Color = clWindow; TabStop = true; }
    std::string ClassName() const override { return "TListBox"; }
    TStringList Items;
    bool MultiSelect = false;
    TListBoxStyle Style = lbStandard;
    int ItemHeight = 13;
    int TopIndex = 0;
    // The width in pixels the list scrolls over horizontally (0: no horizontal scrolling).
    int HorizontalExtent = 0;
    TDrawItemEvent OnDrawItem;

    bool Sorted() const { return Items.Sorted(); }
    void SetSorted(bool sorted) { Items.SetSorted(sorted); }
    int ItemIndex() const;
    void SetItemIndex(int i);
    bool Selected(int i) const;
    void SetSelected(int i, bool selected);
    int SelCount() const;
    void ClearSelection();
    void Clear();
    // A person clicking item i (with ssCtrl: toggling it in a multi-select list): OnClick.
    void Select(int i, TShiftState shift = 0);
    int ItemAtPos(TPoint p) const;
    TRect ItemRect(int i) const;
    void Paint() override;

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;
    // Keeps the per-item state as long as the items.
    void SyncState() const;
    mutable std::vector<uint8_t> selected_;

private:
    int itemIndex_ = -1;
};

// A list box with a check box per item. Checked(i) set in code runs nothing; Toggle (a click on
// the box, or Space on the current item) runs OnClickCheck.
class TCheckListBox : public TListBox {
public:
    using TListBox::TListBox;
    std::string ClassName() const override { return "TCheckListBox"; }
    TNotifyEvent OnClickCheck;
    bool Checked(int i) const;
    void SetChecked(int i, bool checked);
    bool ItemEnabled(int i) const;
    void SetItemEnabled(int i, bool enabled);
    void Toggle(int i);
    void CheckAll(bool checked);

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    void SyncChecks() const;
    mutable std::vector<uint8_t> checked_, disabled_;
};

}  // namespace sba
