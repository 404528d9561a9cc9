/*
 * Keeps one process-wide pointer, which it never deletes, and forwards tool creation to it, giving
 * nil while nothing is installed.
 */
#include "BreakdownServices.h"

namespace sba {

namespace {
IBreakdownServices* installed = nullptr;
}  // namespace

void SetBreakdownServices(IBreakdownServices* services) { installed = services; }

IBreakdownServices* BreakdownServices() { return installed; }

std::unique_ptr<IBreakdownMgrTool> CreateBreakdownMgrTool() {
    return installed ? installed->CreateBreakdownMgrTool() : nullptr;
}

}  // namespace sba
