#pragma once
// The process-wide road to the breakdown manager for code that the diagnostics library sits above
// (chart data, graph windows, frames): the manager installs itself here when it is made and clears
// the entry when it is freed. Nil while no manager lives.
#include <cstdint>
#include <memory>
#include <string>

#include "ComPtr.h"
#include "MsrInfo.h"
#include "MsrsTree.h"

namespace sba {

class TComponent;
class TSba_ChartData;
class TSba_DatabaseDataModule;

class IBreakdownServices {
public:
    // The analysis database the manager is attached to; nil while detached.
    virtual TSba_DatabaseDataModule* GetDatabase() const = 0;
    // Whether the page component Name of Data's breakdown tree is active (false by default).
    virtual bool IsComponentActive(TSba_ChartData& data, const std::string& name) {
        return (void)data, (void)name, false;
    }
    // The path id of the first component named Name that has a breakdown, the tree of Data built
    // when it has none (under a "Transaction Breakdown" root Name is cut before its first ":");
    // false when there is none (by default).
    virtual bool FindWebPageBreakdown(TSba_ChartData& data, const std::string& name, int32_t& pathId) {
        return (void)data, (void)name, (void)pathId, false;
    }
    // The breakdown tool's measurement tree of the active result, a new one the caller owns:
    // items of Kind 0 (transactions) and 1 (breakdown measurements) with the fields kind, caption
    // and detail. Nil while the manager offers none.
    virtual std::unique_ptr<TMsrsTree> BuildBreakdownMsrsTree() const { return nullptr; }
    // The measurement tree window of the show-tree command: owned by Owner, ParentWnd as its parent
    // window, showing Cfg (an empty window for nil) with its worst path expanded, shown. Nil while
    // the manager offers none.
    virtual TComponent* ShowMsrsTreeWindow(TComponent* owner, uintptr_t parentWnd, const TComPtr<IMsrInfosCfg>& cfg) {
        return (void)owner, (void)parentWnd, (void)cfg, nullptr;
    }

protected:
    ~IBreakdownServices() = default;
};

void SetBreakdownServices(IBreakdownServices* services);
IBreakdownServices* BreakdownServices();

}  // namespace sba
