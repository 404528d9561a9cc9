#pragma once
// Common controls: up-downs, page controls with tab sheets, tool bars with tool buttons.
#include <string>
#include <vector>

#include "ActnList.h"
#include "Controls.h"
#include "StdCtrls.h"

namespace sba {

class TImageList;

// ---- Up-down. Position stays within Min..Max; a new Position writes the associated edit's text
// (and so runs that edit's OnChange). Click steps by Increment as a person's press does.
enum TUDBtnType : uint8_t { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
    std::string ClassName() const override { return "TUpDown"; }
    int Min = 0;
    int Max = 100;
    int Increment = 1;
    bool Wrap = false;
    bool Thousands = true;
    TProperty<int, TUpDown> Position{this, &TUpDown::PositionChanged, 0};
    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;

    TCustomEdit* Associate() const { return associate_; }
    // Binds the edit and writes the position into it.
    void SetAssociate(TCustomEdit* edit);
    // A person pressing the up (btNext) or down (btPrev) arrow: reads the edit's number first,
    // asks OnChanging, steps, runs OnClick.
    void Click(TUDBtnType button);

protected:
    void PositionChanged();
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

private:
    std::string PositionText() const;
    TCustomEdit* associate_ = nullptr;
};

// ---- Page control.
class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
    ~TTabSheet() override;
    std::string ClassName() const override { return "TTabSheet"; }
    bool TabVisible = true;
    int ImageIndex = -1;
    TPageControl* PageControl() const { return pageControl_; }
    // Moves the sheet into the page control (last) and parents it there.
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
    ~TPageControl() override;
    std::string ClassName() const override { return "TPageControl"; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int i) const { return pages_.at(static_cast<size_t>(i)); }
    TTabSheet* ActivePage() const { return active_; }
    // Shows sheet and hides the others; runs no event.
    void SetActivePage(TTabSheet* sheet);
    int ActivePageIndex() const;
    void SetActivePageIndex(int i);
    TImageList* Images = nullptr;
    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    // A person clicking tab i: OnChanging may refuse, then the page changes and OnChange runs.
    void SelectTab(int i);
    // The sheet after (or before) current among the visible tabs, wrapping.
    TTabSheet* FindNextPage(TTabSheet* current, bool forward) const;

private:
    friend class TTabSheet;
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
};

// ---- Tool bar. Buttons stay ordered by Left: after any change of a button's Left (or a new
// button) they are sorted by Left, ties keeping their order, and placed side by side from 0, so a
// button put at a neighbour's Left - 1 lands just before it.
enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar;

class TToolButton : public TControl, public TActionClient {
public:
    explicit TToolButton(TComponent* AOwner = nullptr);
    std::string ClassName() const override { return "TToolButton"; }
    TProperty<TToolButtonStyle, TToolButton> Style{this, &TToolButton::StyleChanged, tbsButton};
    int ImageIndex = -1;
    bool Down = false;
    bool Grouped = false;
    bool Marked = false;
    TPopupMenu* DropdownMenu = nullptr;
    bool IsSeparator() const { return Style == tbsSeparator || Style == tbsDivider; }
    TToolBar* ToolBar() const;
    int Index() const;

protected:
    void DoClick() override;
    void BoundsChanged() override;
    void VisibleChanged() override;
    void ActionChanged(const TAction& action, bool captionToo) override;
    std::string ClientCaption() const override { return Caption; }
    void StyleChanged();
};

class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* AOwner = nullptr) : TWinControl(AOwner) { Align.SetQuietly(alTop); }
    std::string ClassName() const override { return "TToolBar"; }
    int ButtonWidth = 23;
    int ButtonHeight = 22;
    bool Flat = false;
    bool ShowCaptions = false;
    bool List = false;
    TImageList* Images = nullptr;
    TImageList* DisabledImages = nullptr;
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TToolButton* Buttons(int i) const { return buttons_.at(static_cast<size_t>(i)); }
    // Sorts and places the buttons again.
    void ArrangeButtons();

protected:
    void ControlChanged(TControl* child, bool inserted) override;

private:
    friend class TToolButton;
    std::vector<TToolButton*> buttons_;
    bool arranging_ = false;
};

}  // namespace sba
