#pragma once
// A counted reference to an interface (or to a counted implementation object).
#include <cstddef>
#include <utility>

#include "Unknown.h"

namespace sba {

template <class T>
class TComPtr {
public:
    TComPtr() noexcept = default;
    TComPtr(std::nullptr_t) noexcept {}
    // Adds a reference to p.
    explicit TComPtr(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    TComPtr(const TComPtr& o) noexcept : TComPtr(o.p_) {}
    TComPtr(TComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~TComPtr() { Reset(); }

    TComPtr& operator=(const TComPtr& o) noexcept {
        TComPtr(o).Swap(*this);
        return *this;
    }
    TComPtr& operator=(TComPtr&& o) noexcept {
        TComPtr(std::move(o)).Swap(*this);
        return *this;
    }
    TComPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    // Takes over a reference the caller already holds (an out value, a fresh object).
    static TComPtr Adopt(T* p) noexcept {
        TComPtr r;
        r.p_ = p;
        return r;
    }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Releases the reference held and answers the address for an out parameter.
    T** PutOut() noexcept {
        Reset();
        return &p_;
    }
    void** PutOutVoid() noexcept { return reinterpret_cast<void**>(PutOut()); }

    // Hands the reference to the caller.
    T* Detach() noexcept { return std::exchange(p_, nullptr); }

    void Reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    void Swap(TComPtr& o) noexcept { std::swap(p_, o.p_); }

    // The object's interface I, or null when it lacks it.
    template <class I>
    TComPtr<I> As() const noexcept {
        TComPtr<I> r;
        if (p_) p_->QueryInterface(I::InterfaceID, r.PutOutVoid());
        return r;
    }

    bool operator==(const TComPtr& o) const noexcept { return p_ == o.p_; }
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Whether two interface pointers belong to one object (their IUnknowns are equal).
template <class A, class B>
bool SameComObject(A* a, B* b) noexcept {
    if (!a || !b) return !a && !b;
    TComPtr<IUnknown> ua = TComPtr<A>(a).template As<IUnknown>();
    TComPtr<IUnknown> ub = TComPtr<B>(b).template As<IUnknown>();
    return ua && ua == ub;
}

}  // namespace sba
