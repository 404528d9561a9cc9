#pragma once
// Actions and action lists. An action's Caption, Hint, ShortCut, HelpContext, ImageIndex,
// Enabled, Visible and Checked flow to every bound client (menu items, tool buttons, bar
// buttons); a client whose caption was set apart from the action's keeps it when the action's
// caption changes. Execute runs OnUpdate, then OnExecute only while the action is enabled.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"

namespace sba {

// A short cut: the virtual key in the low byte with the modifier bits below.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// "Ctrl+T", "Shift+Ctrl+F5", "Del"... ; modifiers are printed Shift+, Ctrl+, Alt+ in that order.
std::string ShortCutToText(TShortCut shortCut);
// Parses such a text, ignoring case and the modifiers' order; 0 when it is not a short cut.
TShortCut TextToShortCut(const std::string& text);
TShortCut ShortCut(uint16_t key, uint16_t modifiers);

class TAction;
class TActionList;
class TImageList;

// Something an action drives.
class TActionClient {
public:
    virtual ~TActionClient();
    TAction* Action() const { return action_; }
    // Binds the client (nullptr: unbinds) and copies the action's properties to it.
    void SetAction(TAction* action);

protected:
    friend class TAction;
    // Copy the action's properties (the caption only when captionToo).
    virtual void ActionChanged(const TAction& action, bool captionToo) = 0;
    // The client's own caption, compared with the action's on a caption change.
    virtual std::string ClientCaption() const = 0;

private:
    TAction* action_ = nullptr;
};

class TAction : public TComponent {
public:
    explicit TAction(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TAction() override;
    std::string ClassName() const override { return "TAction"; }

    TProperty<std::string, TAction> Caption{this, &TAction::CaptionChanged};
    TProperty<std::string, TAction> Hint{this, &TAction::Changed};
    TProperty<TShortCut, TAction> ShortCut{this, &TAction::Changed, 0};
    TProperty<int, TAction> HelpContext{this, &TAction::Changed, 0};
    TProperty<int, TAction> ImageIndex{this, &TAction::Changed, -1};
    TProperty<bool, TAction> Enabled{this, &TAction::Changed, true};
    TProperty<bool, TAction> Visible{this, &TAction::Changed, true};
    TProperty<bool, TAction> Checked{this, &TAction::Changed, false};
    int GroupIndex = 0;
    bool AutoCheck = false;
    std::string Category;

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // Runs OnUpdate; then, when enabled, OnExecute. True when OnExecute ran.
    bool Execute();
    // Runs OnUpdate; true when there is one.
    bool Update();

    TActionList* ActionList() const { return list_; }
    void SetActionList(TActionList* list);
    int ClientCount() const { return static_cast<int>(clients_.size()); }

private:
    friend class TActionClient;
    friend class TActionList;
    void Changed();
    void CaptionChanged();

    std::vector<TActionClient*> clients_;
    std::string lastCaption_;
    TActionList* list_ = nullptr;
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TActionList() override;
    std::string ClassName() const override { return "TActionList"; }

    TImageList* Images = nullptr;
    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int i) const { return actions_.at(static_cast<size_t>(i)); }
    // Runs every action's OnUpdate.
    void UpdateActions();
    // The enabled, visible action with that short cut, executed; false when none took it.
    bool IsShortCut(TShortCut shortCut);

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};

}  // namespace sba
