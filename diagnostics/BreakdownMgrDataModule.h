#pragma once
// TBreakdownMgrDataModule: the process-wide data module whose components describe the shipped
// measurement groups, template groups and tree builds. The automation server's result manager
// makes it and frees it; without one no tree build applies.
#include <vector>

#include "Classes.h"

namespace sba {

class TSba_MsrsTreeBuild;

class TBreakdownMgrDataModule : public TComponent {
public:
    // The shipped components, made onto this module.
    explicit TBreakdownMgrDataModule(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TBreakdownMgrDataModule"; }

    // The tree builds in component order.
    std::vector<TSba_MsrsTreeBuild*> TreeBuilds() const;
};

// The process-wide module; nil while none was made.
TBreakdownMgrDataModule* BreakdownMgrDataModule();
// Makes and publishes the module (an existing one stays).
TBreakdownMgrDataModule& CreateBreakdownMgrDataModule();
// Clears the reference and frees the module.
void FreeBreakdownMgrDataModule();

}  // namespace sba
