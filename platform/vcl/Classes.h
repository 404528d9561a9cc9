#pragma once
// TObject and TComponent: the base of every component. A component has a Name, an Owner that
// frees it, a pointer-sized Tag and a component state. Make components with Create<T>(...) so the
// create steps (Loaded, then AfterConstruction, which runs a form's create event) follow the
// most-derived constructor, and free them with Free() (or TComponentPtr) so the destroy steps run
// before any destructor. Apartment thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Property.h"

namespace sba {

class TObject {
public:
    virtual ~TObject() = default;
    // The class's name as the class library spells it (forms override it).
    virtual std::string ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Component state flags.
using TComponentState = uint8_t;
constexpr TComponentState csLoading = 0x01;
constexpr TComponentState csDestroying = 0x02;

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    std::string ClassName() const override { return "TComponent"; }

    TProperty<std::string, TComponent> Name{this, nullptr};
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }
    // The owned component of that name, compared ignoring ASCII case; nullptr when none.
    TComponent* FindComponent(const std::string& name) const;
    // Makes this the owner of component (taking it from its previous owner).
    void InsertComponent(TComponent* component);
    // Takes component out of the owned list without freeing it.
    void RemoveComponent(TComponent* component);
    // Frees the owned components, last made first.
    void DestroyComponents();

    TComponentState ComponentState() const { return state_; }
    bool Loading() const { return (state_ & csLoading) != 0; }
    bool Destroying() const { return (state_ & csDestroying) != 0; }

    // other's Notification(this, opRemove) runs when this component goes.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

    // The steps after construction, run by Create<T>: Loaded on this and its owned components
    // (which ends the loading state), then AfterConstruction.
    void FinishCreate();
    // Runs the destroy steps (BeforeDestruction, the owned components' freeing) and deletes
    // this. The component must have been made with new (Create<T>).
    void Free();

    intptr_t Tag = 0;

protected:
    // A component this one owns or asked to hear of is inserted or goes.
    virtual void Notification(TComponent* component, TOperation operation);
    virtual void Loaded() { state_ &= static_cast<TComponentState>(~csLoading); }
    virtual void AfterConstruction() {}
    // Runs first when freeing with Free(); the destroying state is set already.
    virtual void BeforeDestruction() {}

private:
    void SendRemoveNotifications();

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    TComponentState state_ = 0;
    bool destroyStepsRun_ = false;
};

// Makes a component of class T with new, then runs its create steps.
template <class T, class... Args>
T* Create(Args&&... args) {
    T* c = new T(std::forward<Args>(args)...);
    c->FinishCreate();
    return c;
}

// Frees a component through Free(); for components held without an owner.
struct TComponentFree {
    void operator()(TComponent* c) const { if (c) c->Free(); }
};
template <class T>
using TComponentPtr = std::unique_ptr<T, TComponentFree>;

template <class T, class... Args>
TComponentPtr<T> MakeComponent(Args&&... args) {
    return TComponentPtr<T>(Create<T>(std::forward<Args>(args)...));
}

// Frees c (when not null) and sets it to nullptr.
template <class T>
void FreeAndNil(T*& c) {
    T* p = c;
    c = nullptr;
    if (p) p->Free();
}

// ASCII case-insensitive equality, as component names compare.
bool SameName(const std::string& a, const std::string& b);

}  // namespace sba
