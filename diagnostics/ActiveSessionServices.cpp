/*
 * Holds one process-wide set of callbacks and calls the matching one on every query, so no pointer
 * is cached here.
 */
#include "ActiveSessionServices.h"

#include <utility>

namespace sba {

namespace {
// Built on first call, so it is ready even during another file's static initialization.
TActiveSessionServices& Installed() {
    static TActiveSessionServices services;
    return services;
}
}  // namespace

void SetActiveSessionServices(TActiveSessionServices services) { Installed() = std::move(services); }

TSba_MetadataDataModule* ActiveMetadataModule() {
    const auto& entry = Installed().MetadataModule;
    return entry ? entry() : nullptr;
}

TMapIdToVars* ActiveSqlLogicalNameMap() {
    const auto& entry = Installed().SqlLogicalNameMap;
    return entry ? entry() : nullptr;
}

}  // namespace sba
