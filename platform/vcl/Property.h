#pragma once
// TProperty: a field whose writes have effects. Assigning a value different from the stored one
// stores it and runs the owner's change handler; reading converts to the value (or call it:
// prop()). Owners are never copied, so a property is not copyable either; assigning one property
// to another assigns its value.
#include <ostream>
#include <type_traits>

namespace sba {

template <class T, class Owner>
class TProperty {
public:
    using Handler = void (Owner::*)();

    TProperty(Owner* owner, Handler changed, T value = T()) : owner_(owner), changed_(changed), value_(value) {}
    TProperty(const TProperty&) = delete;

    TProperty& operator=(const TProperty& other) { return *this = other.value_; }
    TProperty& operator=(const T& value) {
        if (!(value == value_)) {
            value_ = value;
            if (changed_) (owner_->*changed_)();
        }
        return *this;
    }
    template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U>>>
    TProperty& operator+=(U d) { return *this = static_cast<T>(value_ + d); }
    template <class U = T, class = std::enable_if_t<std::is_arithmetic_v<U>>>
    TProperty& operator-=(U d) { return *this = static_cast<T>(value_ - d); }

    operator const T&() const { return value_; }
    const T& operator()() const { return value_; }
    const T* operator->() const { return &value_; }

    // Stores without running the handler (for the owner's own bookkeeping).
    void SetQuietly(const T& value) { value_ = value; }

    friend bool operator==(const TProperty& a, const TProperty& b) { return a.value_ == b.value_; }
    friend bool operator==(const TProperty& a, const T& b) { return a.value_ == b; }
    friend std::ostream& operator<<(std::ostream& os, const TProperty& p) { return os << p.value_; }

private:
    Owner* owner_;
    Handler changed_;
    T value_;
};

}  // namespace sba
