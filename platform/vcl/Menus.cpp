/*
 * Maintains a tree of menu items and carries out clicks and short cuts on it. Insert and Delete
 * change the parent's list and the child's parent pointer together, and the other ways of adding
 * or taking out items end in these two. IsShortCut searches the tree and hands its match to Click,
 * so a short cut acts just as a click does.
 */
#include "Menus.h"

#include <algorithm>

namespace sba {

namespace {

std::string StripAmpersands(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            // A doubled ampersand stands for a real one and a single one is dropped: "Save &&
            // E&xit" becomes "Save & Exit".
            if (i + 1 < s.size() && s[i + 1] == '&') out += s[++i];
            continue;
        }
        out += s[i];
    }
    return out;
}

}  // namespace

TMenuItem::~TMenuItem() {
    Clear();
    // Leaving the parent here keeps its list from holding a pointer to a destroyed item.
    if (parent_) parent_->Remove(this);
}

TMenuItem& TMenuItem::Add(const std::string& caption, bool visible) {
    auto* item = new TMenuItem();
    item->Caption = caption;
    item->Visible = visible;
    Add(item);
    return *item;
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this) return;
    // The item leaves its old parent before the index is clipped, because a move within one menu
    // shortens the list: with three items, moving the first to index 3 clips to 2, the new end.
    if (item->parent_) item->parent_->Remove(item);
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Delete(int index) {
    // A bad index, negative ones included, throws std::out_of_range here, before anything has
    // changed.
    TMenuItem* item = items_.at(static_cast<size_t>(index));
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
}

void TMenuItem::Remove(TMenuItem* item) {
    const int i = IndexOf(item);
    if (i >= 0) Delete(i);
}

void TMenuItem::Clear() {
    while (!items_.empty()) {
        TMenuItem* item = items_.back();
        // Detaching first resets the parent pointer, so the item's destructor does not come back
        // to this list.
        Delete(Count() - 1);
        item->Free();
    }
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
    const std::string want = StripAmpersands(caption);
    for (TMenuItem* item : items_)
        if (SameName(StripAmpersands(item->Caption), want)) return item;
    return nullptr;
}

void TMenuItem::Click() {
    if (!Enabled) return;
    // With an action bound, Checked is copied from the action in ActionChanged instead. The flip
    // comes before OnClick, so the handler sees the new state.
    if (AutoCheck && !Action()) Checked = !Checked;
    if (OnClick) OnClick(this);
    else if (Action()) Action()->Execute();
}

void TMenuItem::ActionChanged(const TAction& action, bool captionToo) {
    if (captionToo) Caption = action.Caption;
    Hint = action.Hint;
    Enabled = action.Enabled;
    Visible = action.Visible;
    Checked = action.Checked;
    HelpContext = action.HelpContext;
    ImageIndex = action.ImageIndex;
    ShortCut = action.ShortCut;
    GroupIndex = action.GroupIndex;
}

void InsertBeforeMarker(TMenuItem& menu, TMenuItem* end, TMenuItem* item) {
    const int at = menu.IndexOf(end);
    menu.Insert(at < 0 ? menu.Count() : at, item);
}

bool TMenu::IsShortCut(TShortCut shortCut) {
    // 0 is the default ShortCut and would otherwise match items that have none.
    if (shortCut == 0) return false;
    std::vector<TMenuItem*> todo{&Items};
    while (!todo.empty()) {
        TMenuItem* m = todo.back();
        todo.pop_back();
        for (int i = m->Count() - 1; i >= 0; --i) {
            TMenuItem& item = m->Items(i);
            if (item.ShortCut == shortCut && item.Enabled && item.Visible) {
                item.Click();
                return true;
            }
            todo.push_back(&item);
        }
    }
    return false;
}

void TPopupMenu::Popup(int x, int y) {
    PopupX = x;
    PopupY = y;
    ++PopupCount;
    if (OnPopup) OnPopup(this);
}

}  // namespace sba
