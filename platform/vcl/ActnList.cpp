/*
 * Translates shortcuts to and from text and keeps actions, their clients and their lists linked.
 * Every link is stored on both sides, so SetAction and SetActionList change both together, and the
 * destructors go through them to leave no pointer behind. A key press enters at IsShortCut, which
 * refreshes the matching action and runs it; changes to an action go out to its clients through
 * ActionChanged.
 */
#include "ActnList.h"

#include <algorithm>
#include <cctype>

namespace sba {

namespace {

struct KeyName {
    uint16_t key;
    const char* name;
};

// Searched in both directions, by KeyText for the name and by KeyFromText for the key.
constexpr KeyName kKeyNames[] = {
    {0x08, "BkSp"}, {0x09, "Tab"},  {0x0D, "Enter"}, {0x1B, "Esc"},  {0x20, "Space"}, {0x21, "PgUp"},
    {0x22, "PgDn"}, {0x23, "End"},  {0x24, "Home"},  {0x25, "Left"}, {0x26, "Up"},    {0x27, "Right"},
    {0x28, "Down"}, {0x2D, "Ins"},  {0x2E, "Del"},
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Letters and digits are their own key codes, and 0x70 to 0x87 are F1 to F24. An unknown key gives
// an empty string.
std::string KeyText(uint16_t key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x70 + 1);
    for (const KeyName& k : kKeyNames)
        if (k.key == key) return k.name;
    return std::string();
}

// Expects upper-case text and returns 0 for an unknown name. "F5" gives 0x70 + 5 - 1 = 0x74; a
// lone "F" has already been taken as the letter.
uint16_t KeyFromText(const std::string& upper) {
    if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0]))) return static_cast<uint16_t>(upper[0]);
    if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F' &&
        std::all_of(upper.begin() + 1, upper.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const int n = std::stoi(upper.substr(1));
        if (n >= 1 && n <= 24) return static_cast<uint16_t>(0x70 + n - 1);
        return 0;
    }
    for (const KeyName& k : kKeyNames)
        if (Upper(k.name) == upper) return k.key;
    return 0;
}

}  // namespace

// The key sits in the low byte, so modifiers must have no bits there or they would alter it.
TShortCut ShortCut(uint16_t key, uint16_t modifiers) { return static_cast<TShortCut>((key & 0xFF) | modifiers); }

std::string ShortCutToText(TShortCut shortCut) {
    const std::string key = KeyText(shortCut & 0xFF);
    // Modifiers without a known key give no text at all.
    if (key.empty()) return std::string();
    std::string text;
    if (shortCut & scShift) text += "Shift+";
    if (shortCut & scCtrl) text += "Ctrl+";
    if (shortCut & scAlt) text += "Alt+";
    return text + key;
}

TShortCut TextToShortCut(const std::string& text) {
    std::string rest = Upper(text);
    uint16_t mods = 0;
    // Repeats until a pass finds no prefix, so the order of modifiers is free: "Ctrl+Shift+A"
    // loses CTRL+ in the first pass and SHIFT+ in the second, leaving "A".
    for (;;) {
        const struct { const char* prefix; uint16_t bit; } prefixes[] = {{"SHIFT+", scShift}, {"CTRL+", scCtrl}, {"ALT+", scAlt}};
        bool found = false;
        for (const auto& p : prefixes) {
            const std::string pre = p.prefix;
            // The text must be longer than the prefix, so that something remains to name the key.
            if (rest.size() > pre.size() && rest.compare(0, pre.size(), pre) == 0) {
                mods |= p.bit;
                rest.erase(0, pre.size());
                found = true;
            }
        }
        if (!found) break;
    }
    const uint16_t key = KeyFromText(rest);
    return key ? ShortCut(key, mods) : 0;
}

// ---- TActionClient

TActionClient::~TActionClient() { SetAction(nullptr); }

void TActionClient::SetAction(TAction* action) {
    // Setting the same action again must not enter this client in clients_ twice.
    if (action_ == action) return;
    if (action_) {
        auto& c = action_->clients_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    action_ = action;
    if (action_) {
        action_->clients_.push_back(this);
        // Called last, when both sides of the link are already in place.
        ActionChanged(*action_, true);
    }
}

// ---- TAction

TAction::~TAction() {
    while (!clients_.empty()) clients_.back()->SetAction(nullptr);
    // Takes the action out of its list, which would otherwise keep a pointer to a destroyed
    // object.
    SetActionList(nullptr);
}

bool TAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

bool TAction::Execute() {
    // OnUpdate runs first because it may change Enabled, which the next line tests.
    Update();
    if (!Enabled || !OnExecute) return false;
    // Switched before the handler runs, so OnExecute sees the new state.
    if (AutoCheck) Checked = !Checked;
    OnExecute(this);
    return true;
}

void TAction::SetActionList(TActionList* list) {
    if (list_ == list) return;
    if (list_) {
        auto& a = list_->actions_;
        a.erase(std::remove(a.begin(), a.end(), this), a.end());
    }
    list_ = list;
    if (list_) list_->actions_.push_back(this);
}

void TAction::Changed() {
    // Walks a copy, because a client may attach or detach during the call and change clients_.
    for (TActionClient* c : std::vector<TActionClient*>(clients_)) c->ActionChanged(*this, false);
}

// Passes true only to clients whose caption still equals the previous action caption; one with a
// text of its own gets false. lastCaption_ is renewed first, ready for the next change.
void TAction::CaptionChanged() {
    const std::string old = lastCaption_;
    lastCaption_ = Caption;
    for (TActionClient* c : std::vector<TActionClient*>(clients_)) c->ActionChanged(*this, c->ClientCaption() == old);
}

// ---- TActionList

TActionList::~TActionList() {
    while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
}

void TActionList::UpdateActions() {
    for (TAction* a : std::vector<TAction*>(actions_)) a->Update();
}

// The first enabled and visible action with this shortcut decides the result; disabled or hidden
// ones are passed over, so a later action can share the key. Zero means no shortcut and matches
// nothing.
bool TActionList::IsShortCut(TShortCut shortCut) {
    if (shortCut == 0) return false;
    for (TAction* a : std::vector<TAction*>(actions_)) {
        if (a->ShortCut == shortCut) {
            a->Update();
            if (a->Enabled && a->Visible) return a->Execute();
        }
    }
    return false;
}

}  // namespace sba
