#pragma once
// Handles for objects that callers pass around as 32-bit numbers (results, graph windows). A live
// object of a kind gets a positive handle that is never reused; a lookup by handle and kind gives
// the object, or null for an unknown handle, a freed object or another kind.
#include <cstdint>

namespace sba {

enum class THandleKind : uint8_t { Result = 1, GraphWindow = 2 };

// Raises Exception when the 32-bit handles are used up.
int32_t RegisterHandle(THandleKind kind, void* object);
void UnregisterHandle(int32_t handle);
void* FindHandle(int32_t handle, THandleKind kind);

template <class T>
T* FindHandleAs(int32_t handle, THandleKind kind) {
    return static_cast<T*>(FindHandle(handle, kind));
}

// The handle of one object for the object's lifetime (a member of the object).
class TObjectHandle {
public:
    TObjectHandle(THandleKind kind, void* object) : handle_(RegisterHandle(kind, object)) {}
    ~TObjectHandle() { UnregisterHandle(handle_); }
    TObjectHandle(const TObjectHandle&) = delete;
    TObjectHandle& operator=(const TObjectHandle&) = delete;
    int32_t Value() const { return handle_; }

private:
    int32_t handle_;
};

}  // namespace sba
