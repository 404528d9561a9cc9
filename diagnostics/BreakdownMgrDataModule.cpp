/*
 * Keeps one process-wide component that holds the shipped measurement groups and tree builds;
 * repeated creation returns the existing module, and lookup gives null before creation and after
 * freeing.
 */
#include "BreakdownMgrDataModule.h"

#include "SbaMsrsGroups.h"
#include "SbaShippedMsrsGroups.h"

namespace sba {

namespace {
TBreakdownMgrDataModule* processModule = nullptr;
}  // namespace

TBreakdownMgrDataModule::TBreakdownMgrDataModule(TComponent* owner) : TComponent(owner) {
    Name = "BreakdownMgrDataModule";
    CreateShippedMsrsGroups(*this);
}

std::vector<TSba_MsrsTreeBuild*> TBreakdownMgrDataModule::TreeBuilds() const {
    std::vector<TSba_MsrsTreeBuild*> builds;
    // Builds are found by type, so one added as a component needs no further registration.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* build = dynamic_cast<TSba_MsrsTreeBuild*>(Components(i))) builds.push_back(build);
    return builds;
}

TBreakdownMgrDataModule* BreakdownMgrDataModule() { return processModule; }

TBreakdownMgrDataModule& CreateBreakdownMgrDataModule() {
    if (!processModule) processModule = Create<TBreakdownMgrDataModule>();
    return *processModule;
}

void FreeBreakdownMgrDataModule() { FreeAndNil(processModule); }

}  // namespace sba
