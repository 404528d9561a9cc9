#pragma once
// Places one breakdown command of a graph window: an action made from a breakdown definition's
// UI item, a measurement-tree build or another action, and its menu item under a category item
// of a parent menu item. Every menu item made is kept in Created so that the window can free them
// when it rebuilds its breakdown commands.
#include <cstdint>
#include <string>
#include <vector>

#include "ActnList.h"
#include "Menus.h"

namespace sba {

class TSba_MsrsTreeBuild;

class TUIIControlForAction {
public:
    explicit TUIIControlForAction(TComponent* owner) : Owner(owner) {}

    // A new action of Owner with that caption (also its hint), category and image base + index.
    TAction* CreateAction(const std::string& caption, const std::string& category, int32_t imageIndex);
    // From the UI item of a breakdown definition (its Caption, Category and ImageIndex).
    template <class Item>
    TAction* CreateActionFromBreakdownDef(const Item& item) {
        return CreateAction(item.Caption, item.Category, item.ImageIndex);
    }
    // From the action of a measurement-tree build; nil when the build has none.
    TAction* CreateActionFromTreeBuild(const TSba_MsrsTreeBuild& build);
    // From another action's caption, category and image index (the image base not added again).
    TAction* CopyAction(const TAction& source);
    // Action's item under the category item of Parent (made before Before, or at the end, when
    // Parent has no category item made here yet).
    void AddMenuItem(TMenuItem& parent, TMenuItem* before);

    TComponent* Owner;
    TAction* Action = nullptr;
    std::vector<TMenuItem*> Created;
    bool Separator = false;
    int32_t ImageBase = 0;

private:
    TMenuItem* NewItem(const std::string& caption);
};

}  // namespace sba
