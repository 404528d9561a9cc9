/*
 * Keeps the ownership tree of components and takes it down in a fixed order. An owner lists its
 * components and frees them from the back of the list, and components linked through
 * FreeNotification are told when the other goes. Both kinds of link are recorded at both ends, so
 * either end can leave first. Free runs the destroy steps before the destructors, and the
 * destructor runs them for a component destroyed without Free.
 */
#include "Classes.h"

#include <algorithm>

namespace sba {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void Erase(std::vector<TComponent*>& list, TComponent* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    state_ |= csDestroying;
    DestroyComponents();
    SendRemoveNotifications();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameName(c->Name(), name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->owner_ == this) return;
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->owner_ != this) return;
    // Sent before the erase, so a handler still finds the component in the list with its owner
    // set.
    Notification(component, TOperation::opRemove);
    Erase(components_, component);
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Detached before it is freed, so the child's destructor finds no owner to call back.
        // Reading back() afresh each turn allows for handlers that change the list.
        RemoveComponent(c);
        c->Free();
    }
}

void TComponent::FreeNotification(TComponent* other) {
    if (!other || other == this) return;
    // The search also ends the mutual call: A adds B, B adds A, and the second call on A finds B
    // and stops.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
        freeNotifies_.push_back(other);
        other->FreeNotification(this);  // both sides forget each other when either goes
    }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    Erase(freeNotifies_, other);
    if (other) Erase(other->freeNotifies_, this);
}

void TComponent::SendRemoveNotifications() {
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        Erase(other->freeNotifies_, this);
        other->Notification(this, TOperation::opRemove);
    }
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // Only removals are passed down to the owned components, over a copy because a handler may
    // change components_ during the loop.
    if (operation == TOperation::opRemove && component != this)
        for (TComponent* c : std::vector<TComponent*>(components_))
            if (c != component) c->Notification(component, operation);
}

void TComponent::FinishCreate() {
    state_ |= csLoading;
    for (TComponent* c : std::vector<TComponent*>(components_)) c->state_ |= csLoading;
    for (TComponent* c : std::vector<TComponent*>(components_)) c->Loaded();
    Loaded();
    AfterConstruction();
}

void TComponent::Free() {
    if (!destroyStepsRun_) {
        destroyStepsRun_ = true;
        state_ |= csDestroying;
        // At this point virtual calls still reach the derived class's overrides; from ~TComponent
        // they would not.
        BeforeDestruction();
        DestroyComponents();
        SendRemoveNotifications();
    }
    delete this;
}

}  // namespace sba
