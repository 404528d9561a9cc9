/*
 * Keeps factories in a vector that lookups scan from the front, reached through a global pointer.
 */
#include "MsrDataRegistry.h"

#include <utility>

namespace sba {

namespace {
// Constant-initialised, so registrations at any point of the start-up find it.
constinit TRegisteredCreateMsrData registry;
}  // namespace

constinit TRegisteredCreateMsrData* MsrDataRegistry = &registry;

TRegisteredCreateMsrData::~TRegisteredCreateMsrData() {
    // Destroying some other instance leaves the global pointer as it is.
    if (MsrDataRegistry == this) MsrDataRegistry = nullptr;
}

void TRegisteredCreateMsrData::Register(uint8_t kind, const std::string& typeName, TCreateMsrDataFunc createFunc) {
    Entries.push_back(TRegisteredCreateMsrDataRec{kind, typeName, std::move(createFunc)});
}

// The result points into Entries, so a later Register may reallocate the vector and leave it
// dangling.
const TCreateMsrDataFunc* TRegisteredCreateMsrData::Find(uint8_t kind, const std::string& typeName) const {
    for (const auto& entry : Entries)
        if (entry.Kind == kind && entry.TypeName == typeName) return &entry.CreateFunc;
    return nullptr;
}

}  // namespace sba
