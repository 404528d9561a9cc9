/*
 * Maps 32-bit handles to object pointers in one process-wide table, with each access under its
 * mutex. The table does not own the objects, so an object has to be unregistered before it is
 * freed.
 */
#include "HandleRegistry.h"

#include <mutex>
#include <unordered_map>

#include "SysUtils.h"

namespace sba {

namespace {

struct TEntry {
    THandleKind kind;
    void* object;
};

struct THandleTable {
    std::mutex lock;
    std::unordered_map<int32_t, TEntry> entries;
    int32_t last = 0;
};

THandleTable& Registry() {
    static THandleTable registry;
    return registry;
}

}  // namespace

int32_t RegisterHandle(THandleKind kind, void* object) {
    THandleTable& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The counter only grows, so a removed handle is not given out again; testing before the
    // increment avoids overflow.
    if (r.last == INT32_MAX) throw Exception("No object handle left");
    const int32_t handle = ++r.last;
    r.entries.emplace(handle, TEntry{kind, object});
    return handle;
}

void UnregisterHandle(int32_t handle) {
    THandleTable& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.entries.erase(handle);
}

void* FindHandle(int32_t handle, THandleKind kind) {
    THandleTable& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(handle);
    // The kind check keeps FindHandleAs from casting an object of another kind.
    if (it == r.entries.end() || it->second.kind != kind) return nullptr;
    return it->second.object;
}

}  // namespace sba
