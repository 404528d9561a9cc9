#pragma once
// TListView in report style: columns, items with a caption and sub-items, check boxes,
// selection (single or multiple), focus, custom sorting, an update bracket, a scroll position
// with item rectangles, info tips and custom-draw stages.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"

namespace sba {

class TListView;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

struct TListColumn {
    std::string Caption;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
    int Tag = 0;
};

class TListItem {
public:
    std::string Caption;
    std::vector<std::string> SubItems;
    void* Data = nullptr;
    int ImageIndex = -1;
    TListView* Owner() const { return owner_; }
    int Index() const;
    bool Checked() const { return checked_; }
    // Runs the list's OnItemChecked when it changes.
    void SetChecked(bool checked);
    bool Selected() const { return selected_; }
    // Runs the list's OnSelectItem when it changes; in a single-select list the other item is
    // deselected first.
    void SetSelected(bool selected);
    bool Focused() const { return focused_; }
    void SetFocused(bool focused);
    // The text of column col (0 = caption).
    std::string ColumnText(int col) const;
    void Delete();
    // Scrolls the list so the item is visible.
    void MakeVisible();
    TRect DisplayRect() const;

private:
    friend class TListView;
    TListView* owner_ = nullptr;
    bool checked_ = false, selected_ = false, focused_ = false;
};

// Custom-draw stages and the answer "draw it yourself" (false: the list does nothing more).
enum TCustomDrawStage : uint8_t { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
using TLVCustomDrawEvent = std::function<void(TObject* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TLVAdvancedCustomDrawEvent = std::function<void(TObject* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TLVCustomDrawItemEvent = std::function<void(TObject* Sender, TListItem* Item, uint8_t State, bool& DefaultDraw)>;
using TLVCustomDrawSubItemEvent = std::function<void(TObject* Sender, TListItem* Item, int SubItem, uint8_t State, bool& DefaultDraw)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVItemEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVInfoTipEvent = std::function<void(TObject* Sender, TListItem* Item, std::string& InfoTip)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
// Negative, zero or positive as a sorts before, with or after b.
using TLVCompare = std::function<int(const TListItem* a, const TListItem* b, intptr_t data)>;

enum TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

class TListView : public TCustomControl {
public:
    explicit TListView(TComponent* AOwner = nullptr);
    ~TListView() override;
    std::string ClassName() const override { return "TListView"; }

    TViewStyle ViewStyle = vsReport;
    bool MultiSelect = false;
    bool Checkboxes = false;
    bool RowSelect = true;
    bool ReadOnly = true;
    bool ShowColumnHeaders = true;
    int HeaderHeight = 17;
    int ItemHeight = 16;

    // ---- Columns.
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TListColumn& Columns(int i) { return *columns_.at(static_cast<size_t>(i)); }
    TListColumn& AddColumn(const std::string& caption, int width = 50);
    void ClearColumns() { columns_.clear(); }

    // ---- Items.
    int Count() const { return static_cast<int>(items_.size()); }
    TListItem* Items(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
    TListItem* Add();
    TListItem* Insert(int index);
    // Runs OnDeletion, then frees the item.
    void Delete(int index);
    void Clear();
    int IndexOf(const TListItem* item) const;

    // ---- Selection and focus.
    TListItem* Selected() const;  // the first selected item
    int SelCount() const;
    void ClearSelection();
    void SelectAll();
    TListItem* ItemFocused() const;
    void SetItemFocused(TListItem* item);

    // ---- Sorting: stable, by the compare function (or OnCompare when none is given).
    bool CustomSort(const TLVCompare& compare, intptr_t data = 0);
    TLVCompare OnCompare;
    bool AlphaSort();

    // ---- Updates: between BeginUpdate and EndUpdate nothing is painted.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    int PaintCount = 0;

    // ---- Scrolling and geometry (report style: one row per item under the header).
    int TopIndex() const { return top_; }
    TListItem* TopItem() const { return top_ < Count() ? Items(top_) : nullptr; }
    int VisibleRowCount() const;
    // Scrolls by dy pixels (whole rows) vertically and dx pixels horizontally.
    void Scroll(int dx, int dy);
    int ScrollX() const { return scrollX_; }
    TRect ItemRect(int index) const;
    TListItem* GetItemAt(int x, int y) const;
    // The info tip of the item: OnInfoTip's answer, the caption unless it changes it.
    std::string InfoTip(TListItem* item);

    TLVSelectItemEvent OnSelectItem;
    TLVItemEvent OnItemChecked;
    TLVItemEvent OnDeletion;
    TLVItemEvent OnChange;
    TLVInfoTipEvent OnInfoTip;
    TLVColumnClickEvent OnColumnClick;
    TLVCustomDrawEvent OnCustomDraw;
    TLVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TLVCustomDrawSubItemEvent OnCustomDrawSubItem;

    // A person clicking item index (Ctrl toggles in a multi-select list, Shift extends).
    void ClickItem(int index, TShiftState shift = 0);
    void ClickColumn(int column);
    // Runs the custom-draw stages: the list's pre-paint, each visible item (and its sub-items
    // while the item's handler keeps DefaultDraw), the list's post-paint.
    void Paint() override;

protected:
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    friend class TListItem;
    void ItemSelected(TListItem* item, bool selected);
    std::vector<std::unique_ptr<TListColumn>> columns_;
    std::vector<std::unique_ptr<TListItem>> items_;
    int updateCount_ = 0;
    int top_ = 0;
    int scrollX_ = 0;
    int anchor_ = -1;
};

}  // namespace sba
