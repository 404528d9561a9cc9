#pragma once
// Menus as headless state. A menu item has a caption ("-" is a separator), sub-items, and may be
// bound to an action. An item frees its sub-items; Delete and Remove take a sub-item out without
// freeing it. TMainMenu and TPopupMenu hold a root item; Popup runs OnPopup.
#include <string>
#include <vector>

#include "ActnList.h"
#include "Classes.h"

namespace sba {

class TImageList;

class TMenuItem : public TComponent, public TActionClient {
public:
    explicit TMenuItem(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TMenuItem() override;
    std::string ClassName() const override { return "TMenuItem"; }

    std::string Caption;
    std::string Hint;
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
    bool RadioItem = false;
    bool AutoCheck = false;
    int GroupIndex = 0;
    int HelpContext = 0;
    int ImageIndex = -1;
    TShortCut ShortCut = 0;
    TNotifyEvent OnClick;

    bool IsLine() const { return Caption == "-"; }
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem& Items(int i) const { return *items_.at(static_cast<size_t>(i)); }
    TMenuItem* Parent() const { return parent_; }
    // Appends a new sub-item (freed with this item) and answers it.
    TMenuItem& Add(const std::string& caption, bool visible = true);
    // Appends item (taken out of its previous parent).
    void Add(TMenuItem* item) { Insert(Count(), item); }
    // Puts item at index (clipped to 0..Count()).
    void Insert(int index, TMenuItem* item);
    // -1 when item is not a direct sub-item.
    int IndexOf(const TMenuItem* item) const;
    // Takes the sub-item at index / item out, without freeing it.
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Frees every sub-item.
    void Clear();
    // The sub-item with that caption (ignoring "&"), or nullptr.
    TMenuItem* Find(const std::string& caption) const;

    // A person's click: when enabled, OnClick if set, else the action's Execute.
    void Click();

protected:
    void ActionChanged(const TAction& action, bool captionToo) override;
    std::string ClientCaption() const override { return Caption; }

private:
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

// Inserts item into menu just before the sub-item end (a marker such as an end separator); when
// end is not a sub-item of menu the item is appended.
void InsertBeforeMarker(TMenuItem& menu, TMenuItem* end, TMenuItem* item);

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    TMenuItem Items;
    TImageList* Images = nullptr;
    // The enabled item with that short cut anywhere in the menu, clicked; false when none.
    bool IsShortCut(TShortCut shortCut);
};

class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
    std::string ClassName() const override { return "TMainMenu"; }
};

class TPopupMenu : public TMenu {
public:
    using TMenu::TMenu;
    std::string ClassName() const override { return "TPopupMenu"; }
    TNotifyEvent OnPopup;
    bool AutoPopup = true;
    // The control the menu last popped up for, and where.
    TComponent* PopupComponent = nullptr;
    int PopupX = 0, PopupY = 0;
    int PopupCount = 0;
    // Opens the menu at the screen point: runs OnPopup.
    void Popup(int x, int y);
};

}  // namespace sba
