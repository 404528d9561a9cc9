#pragma once
// TBreakdownMgr: for the whole process, the measurement tree of the active session and the
// measurement-breakdown definitions. The session manager owns the one manager and points it at
// the active session's analysis database (SetData); the tree is also the process-wide measurement
// tree (GlobalMsrsTree) through which tree-based ids dimensions translate ids to paths, and the
// manager is the process-wide breakdown services entry, both from construction to destruction.
// The apartment thread only.
#include <memory>

#include "BreakdownServices.h"
#include "MsrBDs.h"
#include "MsrsGroupsDataModule.h"
#include "MsrsTree.h"

namespace sba {

class TSba_DatabaseDataModule;

class TBreakdownMgr : public IBreakdownServices {
public:
    // Registers the data factories, publishes the tree and the services entry and reads the
    // definitions of "MsrBDs.mdb"; a failure to open or read it goes to the trace log (what was
    // read before a failing row stays).
    TBreakdownMgr();
    virtual ~TBreakdownMgr();
    TBreakdownMgr(const TBreakdownMgr&) = delete;
    TBreakdownMgr& operator=(const TBreakdownMgr&) = delete;

    // Rebuilds the tree from the database's MsrsTreePath and map tables; nil leaves the root only.
    // A failure (a missing table or column, a failing lookup) clears the tree, detaches the manager
    // and passes on.
    void SetData(TSba_DatabaseDataModule* database);

    TSba_DatabaseDataModule* GetDatabase() const override { return Database; }
    // A TBreakdownMgrTool over this manager.
    std::unique_ptr<IBreakdownMgrTool> CreateBreakdownMgrTool() override;
    TComponent* ShowMsrsTreeWindow(TComponent* owner, uintptr_t parentWnd, const TComPtr<IMsrInfosCfg>& cfg) override;
    // A breakdown graph asks its own tree (built when missing); any other graph a tree of its
    // main fact table made for the question, or the one it holds.
    bool IsComponentActive(TSba_ChartData& data, const std::string& name) override;
    bool FindWebPageBreakdown(TSba_ChartData& data, const std::string& name, int32_t& pathId) override;
    TMsrsTree& Tree() const { return *MsrsTree; }
    const TMsrBDADO& Definitions() const { return *MsrBDs; }

    TSba_DatabaseDataModule* Database = nullptr;  // not owned
    std::unique_ptr<TMsrsTree> MsrsTree;
    std::unique_ptr<TDataModuleMsrBDs> MsrBDsModule;
    std::unique_ptr<TMsrBDADO> MsrBDs;

private:
    void LoadDefinitions();
    void LoadTree(TSba_DatabaseDataModule& database);
};

}  // namespace sba
