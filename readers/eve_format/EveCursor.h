#pragma once
// The payload cursor of the record decoder.
#include <cstdint>
#include <cstring>

#include "EveFormat.h"

namespace sba::eve {

// Reads fields from a payload; any read past its end marks it damaged.
class Cursor {
public:
    Cursor(const uint8_t* p, uint32_t length) : p_(p), end_(p + length) {}

    template <class T>
    T Value() {
        T v{};
        if (static_cast<size_t>(end_ - p_) < sizeof(T)) {
            ok_ = false;
            return v;
        }
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return v;
    }
    double F64() { return Value<double>(); }
    int64_t I64() { return Value<int64_t>(); }
    int32_t I32() { return Value<int32_t>(); }
    int16_t I16() { return Value<int16_t>(); }
    const char* Text() {
        const uint8_t tag = Value<uint8_t>();
        if (!ok_ || tag == TextNil) return nullptr;
        const void* zero = tag == TextPresent ? std::memchr(p_, 0, static_cast<size_t>(end_ - p_)) : nullptr;
        if (!zero) {
            ok_ = false;
            return nullptr;
        }
        const char* s = reinterpret_cast<const char*>(p_);
        p_ = static_cast<const uint8_t*>(zero) + 1;
        return s;
    }
    // Every byte read and none missing.
    bool Complete() const { return ok_ && p_ == end_; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};


}  // namespace sba::eve
