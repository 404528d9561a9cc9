#pragma once
// The chart data of a breakdown graph: base graph 0 is the transaction (or page) graph, base graphs
// 1 to 4 are its component graphs, shown as bars, a line and areas once a component is chosen
// (component mode: base graph 1's filter holds the component path). Its breakdown tree comes from
// the breakdown manager's measurement tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SbaOverlayData.h"

namespace sba {

class TBreakdownComponent;
class TBreakdownTree;

inline constexpr char kBreakdownDataClass[] = "TSba_BreakdownData";

class TSba_BreakdownData : public TSba_OverlayData {
public:
    TSba_BreakdownData() = default;
    explicit TSba_BreakdownData(TChartDataList graphs) : TSba_OverlayData(std::move(graphs)) {}
    static std::unique_ptr<TSba_BreakdownData> CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                              bool applyGlobalFilter);

    std::string ClassName() const override { return kBreakdownDataClass; }

    // A new tree: a top node by the graph's main fact table ("Breakdown_meter" components,
    // "Event_meter" transactions, else the placeholder root alone) filled from the breakdown
    // services' measurement tree.
    void BuildBreakdownTree();
    // BuildBreakdownTree when the graph holds no tree.
    void EnsureBreakdownTree();

    // Base graph 1's filter.
    void GetBreakdownPathId(int32_t& pathId, bool& asParent) override;
    // Base graph 0 is built; when it has data the component graphs drill into PathId at the tree's
    // level until one answers non-zero. The last code.
    int32_t ShowBreakdownLevel(int32_t pathId, bool asParent, const std::string& kind) override;
    // The component filter of the node PathId and its subtree, the level of its first page, Build;
    // 2 (nothing touched) for an id outside the tree.
    uint8_t ShowBreakdownComponent(int32_t pathId) override;
    // Component mode: every base graph; else base graph 0 only. NotReady after a non-zero code.
    int32_t Build() override;
    // ESba_NoDataException while NotReady; component mode forces bar, line, area, area on the base
    // graphs 1 to 4; otherwise base graph 0's info alone.
    void BuildOverlay(const TDisplayOptions& options, TSba_SeriesInfoArray& infos) override;

    // View state 0, and the path dimension of the tree's kind leaves the current filter.
    void ResetBreakdownFilter() override;
    // The nodes captioned like the measurement (its part before the last ":") that have a
    // breakdown; with CollectAll false the first one ends the search.
    bool FindActiveComponents(const std::string& measurementName, std::vector<TBreakdownComponent*>& nodes,
                              bool collectAll);
    bool IsComponentActive(const std::string& measurementName);
    // Every component graph takes base graph 0's filter and additional group-by (without the
    // component path) after the filter window changed base graph 0.
    void ApplyGroupByDialog() override;

    bool CanStandardize() override { return false; }
    bool CanFindCorrelation() override { return false; }
    bool HasAppSightLink() override { return false; }
    bool HasAppSightLinkForSeries(const std::string&) override { return false; }

    // The base graph whose chart the breakdown window shows or sets up as its detail chart; read
    // by no chart-data operation and independent of ViewState.
    int32_t DetailGraphIndex = 0;

private:
    bool InComponentMode();
};

// A breakdown tree by a graph's main fact table: a "Breakdown_meter" components top node or an
// "Event_meter" transactions top node, filled from the breakdown services' measurement tree; for
// any other table the placeholder root alone.
std::unique_ptr<TBreakdownTree> MakeBreakdownTree(const std::string& mainFactTable);
// The nodes of Tree captioned like the measurement (its part before the last ":") that have a
// breakdown; with CollectAll false the first one ends the search.
bool FindActiveComponents(TBreakdownTree& tree, const std::string& measurementName,
                          std::vector<TBreakdownComponent*>& nodes, bool collectAll);

}  // namespace sba
