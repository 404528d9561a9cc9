#pragma once
// Counted implementation objects. TComObject holds one atomic count for the whole object, so
// every interface it implements shares it; the last Release destroys the object. The module
// (the program or shared library the class is linked into) counts its live objects.
//
//   class TThing : public TComImplements<TComObject, IThing, IOther> { ... };
//   TComPtr<TThing> thing = NewComObject<TThing>();
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "ComPtr.h"
#include "Unknown.h"

namespace sba {

class TComObject {
public:
    TComObject();
    virtual ~TComObject();
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    // Runs once after construction, before the object is handed out; may raise.
    virtual void Initialize() {}

    uint32_t ObjAddRef();
    uint32_t ObjRelease();
    HRESULT ObjQueryInterface(const IID& iid, void** object);
    uint32_t RefCount() const { return count_.load(std::memory_order_acquire); }

protected:
    // The interface map: the interface pointer for an IID (IID_IUnknown gives the object's
    // identity), or null. Not counted.
    virtual void* GetInterface(const IID& iid);

private:
    std::atomic<uint32_t> count_{0};
};

// Live counted objects of this module.
int ComObjectCount();

namespace detail {
template <class I>
void* MatchInterface(I* p, const IID& iid) {
    if (iid == I::InterfaceID) return p;
    using Base = typename I::InterfaceBase;
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, I>, "InterfaceBase must be a base of the interface");
        static_assert(!(Base::InterfaceID == I::InterfaceID), "an interface needs its own InterfaceID");
        return MatchInterface<Base>(static_cast<Base*>(p), iid);
    }
    return nullptr;
}
}  // namespace detail

// Implements the listed interfaces over a counted base (TComObject or one derived from it).
// IUnknown is answered by the first interface; an interface also answers its bases' IIDs.
template <class Base, class First, class... More>
class TComImplements : public Base, public First, public More... {
public:
    using Base::Base;

    HRESULT QueryInterface(const IID& iid, void** object) override { return this->ObjQueryInterface(iid, object); }
    uint32_t AddRef() override { return this->ObjAddRef(); }
    uint32_t Release() override { return this->ObjRelease(); }

protected:
    void* GetInterface(const IID& iid) override {
        if (iid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<First*>(this));
        void* found = detail::MatchInterface<First>(static_cast<First*>(this), iid);
        ((found = found ? found : detail::MatchInterface<More>(static_cast<More*>(this), iid)), ...);
        return found ? found : Base::GetInterface(iid);
    }
};

// Creates a counted object and runs its Initialize; if Initialize raises, the object is freed
// and the exception passes on.
template <class T, class... Args>
TComPtr<T> NewComObject(Args&&... args) {
    static_assert(std::is_base_of_v<TComObject, T>);
    TComPtr<T> obj(new T(std::forward<Args>(args)...));
    obj->Initialize();
    return obj;
}

}  // namespace sba
