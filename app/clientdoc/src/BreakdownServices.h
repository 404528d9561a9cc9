#pragma once
// The process-wide road to the breakdown manager for code that the diagnostics library sits above
// (chart data, graph windows, frames): the manager installs itself here when it is made and clears
// the entry when it is freed. Nil while no manager lives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "MsrInfo.h"
#include "MsrsTree.h"

namespace sba {

class TAction;
class TComponent;
class TImageList;
class TMsrBD;
class TSba_ChartData;
class TSba_ChartForm;
class TSba_DatabaseDataModule;
class TSba_MsrsTreeBuild;
class TSba_Series;
class TSba_SeriesInfo;
class TTreeProps;

// One indexed breakdown definition with the commands a graph window made for it (nil until then;
// the window owns them).
struct TBDDirToData {
    TMsrBD* MsrBD = nullptr;  // the manager's
    TAction* DownAction = nullptr;
    TAction* DownButtonAction = nullptr;
    TAction* UpAction = nullptr;
    TAction* UpButtonAction = nullptr;
};
using TBDDirToDatas = std::vector<TBDDirToData>;
// Entries of a tool's TBDDirToDatas, valid until it indexes again.
using TBDDirToDataPtrs = std::vector<TBDDirToData*>;
using TSba_MsrsTreeBuildArray = std::vector<TSba_MsrsTreeBuild*>;

// A graph window's companion of the breakdown manager. The selection-dependent operations take the
// window, the graph of a merged chart the selection belongs to, the selected series (or nil), the
// point of a series whose points are separate measurements (or -1) and the selection's series info.
class IBreakdownMgrTool {
public:
    virtual ~IBreakdownMgrTool() = default;
    // Defs anew from the manager's definitions; earlier entries and their actions are forgotten.
    virtual void IndexBreakdownDefs() = 0;
    virtual TBDDirToDatas& GetDefs() = 0;
    // The image list the definitions' UI items index.
    virtual TImageList* GetImages() = 0;
    // Appends the entries that apply to the selection to Down, those that can be removed to Up.
    virtual void GetBreakdowns(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo,
                               TSba_Series* series, int32_t index, TBDDirToDataPtrs& down, TBDDirToDataPtrs& up) = 0;
    // Appends the tree builds of the process-wide breakdown data module that apply to the selection.
    virtual void GetMsrsTreeBuilds(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                                   TSba_MsrsTreeBuildArray& builds) = 0;
    // Nothing without an interactive main window.
    virtual void ApplyBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                                const TMsrBD& msrBD, bool inPlace) = 0;
    virtual void RemoveBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                                 const TMsrBD& msrBD, bool inPlace) = 0;
    // Completes Props and makes the tree configuration; Cfg stays as it was when the selection
    // allows no tree.
    virtual void CreateMsrsTreeCfg(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo,
                                   TSba_Series* series, int32_t index, const TSba_MsrsTreeBuild& build,
                                   TTreeProps& props, TComPtr<IMsrInfosCfg>& cfg) = 0;
    // The manager's tree cut to transactions and breakdown measurements with their ancestors; the
    // caller owns it.
    virtual std::unique_ptr<TMsrsTree> BuildTree() = 0;
};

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
    // A new breakdown tool over the manager; nil while the manager offers none.
    virtual std::unique_ptr<IBreakdownMgrTool> CreateBreakdownMgrTool() { return nullptr; }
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
// A new tool over the process-wide manager; nil when there is none.
std::unique_ptr<IBreakdownMgrTool> CreateBreakdownMgrTool();

}  // namespace sba
