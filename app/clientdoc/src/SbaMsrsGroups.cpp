/*
 * Copies the items of measurement groups and keeps references to other components from dangling.
 * Each setter asks for a free notification, and Notification then clears whatever pointed to the
 * removed component.
 */
#include "SbaMsrsGroups.h"

namespace sba {

void TSba_MsrProp::Assign(const TPersistent& source) {
    if (const auto* prop = dynamic_cast<const TSba_MsrProp*>(&source)) DimensionUIName = prop->DimensionUIName;
    else TCollectionItem::Assign(source);
}

void TSba_MsrsGroupCollectionItem::Assign(const TPersistent& source) {
    if (const auto* item = dynamic_cast<const TSba_MsrsGroupCollectionItem*>(&source)) SetMsrGroup(item->msrGroup_);
    else TCollectionItem::Assign(source);
}

void TSba_MsrsGroupCollectionItem::SetMsrGroup(TSba_MsrsGroup* group) {
    msrGroup_ = group;
    const auto* collection = dynamic_cast<const TSba_MsrsGroupCollection*>(Collection());
    // An item outside such a collection, or in one without a holder, stores the group but is not
    // told when it is freed.
    if (group && collection && collection->Holder()) collection->Holder()->FreeNotification(group);
}

void TSba_MsrsGroupCollection::GroupRemoved(const TComponent* group) {
    for (int i = 0; i < Count(); ++i) {
        TSba_MsrsGroupCollectionItem* item = GetItem(i);
        // The item stays in the list with a null group, so readers of MsrGroup() must allow for
        // null.
        if (item->msrGroup_ == group) item->msrGroup_ = nullptr;
    }
}

void TSba_MsrsTreeBuild::SetAction(TAction* action) {
    action_ = action;
    if (action) FreeNotification(action);
}

void TSba_MsrsTreeBuild::SetForTemplates(TSba_GroupOfTemplates* group) {
    forTemplates_ = group;
    if (group) FreeNotification(group);
}

void TSba_MsrsTreeBuild::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == action_) action_ = nullptr;
    if (component == forTemplates_) forTemplates_ = nullptr;
    // The collection is no component and gets no notifications itself, so its owner passes the
    // removal on.
    MsrsGroups.GroupRemoved(component);
}

}  // namespace sba
