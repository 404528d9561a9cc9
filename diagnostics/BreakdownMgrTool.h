#pragma once
// TBreakdownMgrTool: a graph window's companion of the breakdown manager. It indexes the
// manager's breakdown definitions, tells which of them apply to a selected measurement or can be
// removed from it, applies and removes them in the same graph or in a new graph, lists the tree
// builds of the process-wide breakdown data module that apply to the selection, makes the tree
// configuration of a tree window, and cuts the manager's tree to transactions and breakdown
// measurements. Every operation on a selection simply returns when the chart data is of another
// kind, a template or dimension is missing, or a value cannot be translated. The apartment thread
// only.
#include <memory>
#include <string>
#include <vector>

#include "BreakdownServices.h"
#include "OrderedMaps.h"

namespace sba {

class TBreakdownMgr;
class TSba_ChartData;
class TSba_SingleChartData;
class TTemplateGroup;

class TBreakdownMgrTool : public IBreakdownMgrTool {
public:
    // Fills FamilyGroups with the definitions' template groups 4 and 5 and indexes the definitions.
    explicit TBreakdownMgrTool(TBreakdownMgr& mgr);
    ~TBreakdownMgrTool() override;
    TBreakdownMgrTool(const TBreakdownMgrTool&) = delete;
    TBreakdownMgrTool& operator=(const TBreakdownMgrTool&) = delete;

    // Every definition with both UI items, in the order of the definition map.
    void IndexBreakdownDefs() override;
    TBDDirToDatas& GetDefs() override { return Defs; }
    TImageList* GetImages() override;
    void GetBreakdowns(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo, TSba_Series* series,
                       int32_t index, TBDDirToDataPtrs& down, TBDDirToDataPtrs& up) override;
    void GetMsrsTreeBuilds(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                           TSba_MsrsTreeBuildArray& builds) override;
    // A new graph opens from the data directory's file of the family's target graph; template
    // names that are not one plain path component count as missing. Exceptions from making or
    // building the chart pass on after the windows are enabled and the wait dialog is closed.
    void ApplyBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                        const TMsrBD& msrBD, bool inPlace) override;
    void RemoveBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                         const TMsrBD& msrBD, bool inPlace) override;
    // No configuration (and no chart data made) for an unknown tree kind, without a series, for a
    // transaction that the name and the filter do not fix to one value.
    void CreateMsrsTreeCfg(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo,
                           TSba_Series* series, int32_t index, const TSba_MsrsTreeBuild& build, TTreeProps& props,
                           TComPtr<IMsrInfosCfg>& cfg) override;
    std::unique_ptr<TMsrsTree> BuildTree() override;

    TBreakdownMgr& Mgr;  // not owned
    std::vector<TTemplateGroup*> FamilyGroups;  // the definitions'
    TBDDirToDatas Defs;
    TMapIdToInd DefIndex;  // definition id to position in Defs

private:
    struct TSelection;
    // The entry of the definition's parent; nil without one or when it is not indexed.
    TBDDirToData* ParentEntry(const TMsrBD& msrBD);
    void DownTest(TBDDirToData& entry, const TSelection& selection, TBDDirToDataPtrs& down, size_t depth);
    void UpTest(TBDDirToData& entry, const TSelection& selection, TBDDirToDataPtrs& up, TStringList& blocked,
                size_t depth);
    TTemplateGroup* FamilyOf(const std::string& templateName) const;
};

// The single chart data of a window's chart, or graph GraphIndex of its overlay chart data; with
// AnyOverlay false breakdown and multi-display data give nil.
TSba_SingleChartData* BaseChartData(TSba_ChartData* data, int32_t graphIndex, bool anyOverlay);

}  // namespace sba
