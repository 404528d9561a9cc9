/*
 * Keeps bar items, their links on the bars and the manager's item list in step. An item joins the
 * list through SetBarManager, and leaving it also drops the links to it on that manager's bars.
 * Clicks go to OnClick or else to the bound action, whose property changes come back through
 * ActionChanged.
 */
#include "BarManager.h"

#include <algorithm>

namespace sba {

TdxBarItem::~TdxBarItem() { SetBarManager(nullptr); }

void TdxBarItem::SetBarManager(TdxBarManager* manager) {
    if (manager == manager_) return;
    if (manager_) {
        auto& items = manager_->items_;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
        for (auto& bar : manager_->bars_) bar->ForgetItem(this);
    }
    manager_ = manager;
    if (manager_) manager_->items_.push_back(this);
}

void TdxBarItem::Click() {
    if (!Enabled) return;
    if (OnClick) OnClick(this);
    else if (Action()) Action()->Execute();
}

void TdxBarItem::ActionChanged(const TAction& action, bool captionToo) {
    if (captionToo) Caption = action.Caption;
    Hint = action.Hint;
    Enabled = action.Enabled;
    Visible = action.Visible ? ivAlways : ivNever;
    ImageIndex = action.ImageIndex;
}

void TdxBarButton::Click() {
    if (!Enabled) return;
    // The state flips before the base click runs, so OnClick already reads the new Down.
    if (ButtonStyle == bsChecked) Down = !Down;
    TdxBarItem::Click();
}

void TdxBarButton::ActionChanged(const TAction& action, bool captionToo) {
    TdxBarItem::ActionChanged(action, captionToo);
    Down = action.Checked;
}

TdxBarItemLink& TdxBar::AddLink(TdxBarItem* item, int index) {
    TdxBarItemLink link;
    link.Item = item;
    // An index outside 0..LinkCount() means the end: on a bar of 3 links, -1 and 7 both insert at
    // 3. The reference answered points into the vector, so a later insertion or removal can
    // invalidate it.
    if (index < 0 || index > LinkCount()) index = LinkCount();
    return *links_.insert(links_.begin() + index, link);
}

void TdxBar::DeleteLink(int i) {
    if (i >= 0 && i < LinkCount()) links_.erase(links_.begin() + i);
}

int TdxBar::IndexOfItem(const TdxBarItem* item) const {
    for (int i = 0; i < LinkCount(); ++i)
        if (links_[static_cast<size_t>(i)].Item == item) return i;
    return -1;
}

void TdxBar::ForgetItem(const TdxBarItem* item) {
    links_.erase(std::remove_if(links_.begin(), links_.end(), [item](const TdxBarItemLink& l) { return l.Item == item; }),
                 links_.end());
}

TdxBarManager::~TdxBarManager() {
    // Items may outlive the manager; without this their destructors would reach into a destroyed
    // one.
    for (TdxBarItem* item : items_) item->manager_ = nullptr;
}

TdxBar& TdxBarManager::AddBar(const std::string& name, const std::string& caption) {
    bars_.push_back(std::make_unique<TdxBar>());
    bars_.back()->Name = name;
    bars_.back()->Caption = caption;
    return *bars_.back();
}

TdxBar* TdxBarManager::BarByName(const std::string& name) {
    for (auto& bar : bars_)
        if (SameName(bar->Name, name) || SameName(bar->Caption, name)) return bar.get();
    return nullptr;
}

TdxBarManager::TLock& TdxBarManager::TLock::operator=(bool lock) {
    if (lock) {
        // Assignments count: after true, true, false one lock is left and LockUpdate still reads
        // true. The next false brings locks_ to 0 and raises UpdateCount once; a further false
        // changes nothing.
        ++m_->locks_;
    } else if (m_->locks_ > 0 && --m_->locks_ == 0) {
        ++m_->UpdateCount;
    }
    return *this;
}

}  // namespace sba
