#pragma once
// A bar-manager stand-in: named bars of item links, bar buttons bound to actions with a glyph,
// a dock control, and a nestable update lock whose state can be read.
#include <string>
#include <vector>

#include "ActnList.h"
#include "Classes.h"
#include "Controls.h"
#include "Graphics.h"

namespace sba {

class TdxBarManager;
class TImageList;

enum TdxBarItemVisible : uint8_t { ivNever, ivInCustomizing, ivAlways };

// An item of the manager: owned by a component (usually the form), listed by the manager.
class TdxBarItem : public TComponent, public TActionClient {
public:
    explicit TdxBarItem(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TdxBarItem() override;
    std::string ClassName() const override { return "TdxBarItem"; }
    std::string Caption;
    std::string Hint;
    bool Enabled = true;
    TdxBarItemVisible Visible = ivAlways;
    int ImageIndex = -1;
    TBitmap Glyph;
    std::string Category;
    TNotifyEvent OnClick;
    TdxBarManager* BarManager() const { return manager_; }
    void SetBarManager(TdxBarManager* manager);
    // A person's click: when enabled, OnClick if set, else the action's Execute.
    virtual void Click();

protected:
    void ActionChanged(const TAction& action, bool captionToo) override;
    std::string ClientCaption() const override { return Caption; }

private:
    friend class TdxBarManager;
    TdxBarManager* manager_ = nullptr;
};

enum TdxBarButtonStyle : uint8_t { bsDefault, bsChecked, bsDropDown };

class TdxBarButton : public TdxBarItem {
public:
    using TdxBarItem::TdxBarItem;
    std::string ClassName() const override { return "TdxBarButton"; }
    TdxBarButtonStyle ButtonStyle = bsDefault;
    bool Down = false;
    int GroupIndex = 0;
    void Click() override;

protected:
    void ActionChanged(const TAction& action, bool captionToo) override;
};

// One appearance of an item on a bar.
struct TdxBarItemLink {
    TdxBarItem* Item = nullptr;
    bool BeginGroup = false;
    bool Visible = true;
};

class TdxBarDockControl;

class TdxBar {
public:
    std::string Name;     // such as "FloatingBreakdown"
    std::string Caption;  // such as "Breakdown"
    bool Visible = true;
    TdxBarDockControl* DockControl = nullptr;
    int LinkCount() const { return static_cast<int>(links_.size()); }
    TdxBarItemLink& ItemLinks(int i) { return links_.at(static_cast<size_t>(i)); }
    // Adds a link to item (at index when given, else last) and answers it.
    TdxBarItemLink& AddLink(TdxBarItem* item, int index = -1);
    void DeleteLink(int i);
    int IndexOfItem(const TdxBarItem* item) const;
    // Drops the links to item (it is going).
    void ForgetItem(const TdxBarItem* item);

private:
    std::vector<TdxBarItemLink> links_;
};

class TdxBarManager : public TComponent {
public:
    explicit TdxBarManager(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TdxBarManager() override;
    std::string ClassName() const override { return "TdxBarManager"; }

    TImageList* Images = nullptr;
    TFont Font;
    bool AllowCustomizing = true;

    int BarCount() const { return static_cast<int>(bars_.size()); }
    TdxBar& Bars(int i) { return *bars_.at(static_cast<size_t>(i)); }
    TdxBar& AddBar(const std::string& name, const std::string& caption);
    // The bar of that name or caption (ignoring case), or nullptr.
    TdxBar* BarByName(const std::string& name);

    int ItemCount() const { return static_cast<int>(items_.size()); }
    TdxBarItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }

    // The update lock: assigning true locks once more, false unlocks once; it reads true while
    // any lock is held.
    class TLock {
    public:
        explicit TLock(TdxBarManager* m) : m_(m) {}
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;
        TLock& operator=(bool lock);
        operator bool() const { return m_->locks_ > 0; }

    private:
        TdxBarManager* m_;
    };
    TLock LockUpdate{this};
    int UpdateCount = 0;  // how often the bars were redrawn after the last unlock

private:
    friend class TdxBarItem;
    friend class TLock;
    std::vector<std::unique_ptr<TdxBar>> bars_;
    std::vector<TdxBarItem*> items_;
    int locks_ = 0;
};

// The dock the manager's bars sit in.
class TdxBarDockControl : public TWinControl {
public:
    explicit TdxBarDockControl(TComponent* AOwner = nullptr) : TWinControl(AOwner) { Align.SetQuietly(alTop); }
    std::string ClassName() const override { return "TdxBarDockControl"; }
    TdxBarManager* BarManager = nullptr;
};

}  // namespace sba
