/*
 * Keeps the per-object reference count and the module-wide count of live objects, which rises in
 * the constructor and falls in the destructor.
 */
#include "ComObject.h"

namespace sba {

namespace {
std::atomic<int> liveObjects{0};
}

int ComObjectCount() { return liveObjects.load(std::memory_order_acquire); }

TComObject::TComObject() { liveObjects.fetch_add(1, std::memory_order_acq_rel); }

TComObject::~TComObject() { liveObjects.fetch_sub(1, std::memory_order_acq_rel); }

uint32_t TComObject::ObjAddRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t TComObject::ObjRelease() {
    uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // The value returned by this thread's own subtraction decides, so exactly one caller sees 0
    // and deletes.
    if (left == 0) delete this;
    return left;
}

HRESULT TComObject::ObjQueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    void* found = GetInterface(iid);
    *object = found;
    if (!found) return E_NOINTERFACE;
    ObjAddRef();
    return S_OK;
}

// End of the interface map chain: derived maps fall back to this.
void* TComObject::GetInterface(const IID&) { return nullptr; }

}  // namespace sba
