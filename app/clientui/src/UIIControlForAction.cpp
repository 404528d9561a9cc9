/*
 * Creates actions and hangs menu items for them under a submenu named after the action's category.
 * The creating methods leave their result in Action, which AddMenuItem reads, so one of them must
 * run first or nothing is added. Created records the menu items made here, so that later calls
 * find their own category submenu again.
 */
#include "UIIControlForAction.h"

#include <algorithm>

#include "SbaMsrsGroups.h"

namespace sba {

TAction* TUIIControlForAction::CreateAction(const std::string& caption, const std::string& category,
                                            int32_t imageIndex) {
    auto* action = Create<TAction>(Owner);
    action->Caption = caption;
    action->Hint = caption;
    action->Category = category;
    // The index is relative: with ImageBase 40, image 3 becomes 43.
    action->ImageIndex = ImageBase + imageIndex;
    Action = action;
    return action;
}

TAction* TUIIControlForAction::CreateActionFromTreeBuild(const TSba_MsrsTreeBuild& build) {
    const TAction* source = build.Action();
    if (!source) return nullptr;
    return CreateAction(source->Caption, source->Category, source->ImageIndex);
}

TAction* TUIIControlForAction::CopyAction(const TAction& source) {
    TAction* action = CreateAction(source.Caption, source.Category, 0);
    // Replaces the index CreateAction computed, because the source's index is taken over without
    // adding ImageBase.
    action->ImageIndex = source.ImageIndex;
    return action;
}

TMenuItem* TUIIControlForAction::NewItem(const std::string& caption) {
    auto* item = Create<TMenuItem>(Owner);
    item->Caption = caption;
    Created.push_back(item);
    return item;
}

void TUIIControlForAction::AddMenuItem(TMenuItem& parent, TMenuItem* before) {
    if (!Action) return;
    const std::string& category = Action->Category;
    TMenuItem* categoryItem = nullptr;
    for (int i = 0; i < parent.Count() && !categoryItem; ++i) {
        TMenuItem* item = &parent.Items(i);
        // A submenu with the same caption that was not made here is passed over, and a separate
        // one is created.
        if (item->Caption == category && std::find(Created.begin(), Created.end(), item) != Created.end())
            categoryItem = item;
    }
    if (!categoryItem) {
        categoryItem = NewItem(category);
        // Without before, or when it is not in parent, the category goes to the end.
        const int at = before ? parent.IndexOf(before) : -1;
        parent.Insert(at >= 0 ? at : parent.Count(), categoryItem);
    }
    if (Separator) categoryItem->Add(NewItem("-"));
    TMenuItem* item = NewItem("");
    // The item was made with an empty caption because it takes its text from the action.
    item->SetAction(Action);
    categoryItem->Add(item);
}

}  // namespace sba
