#include "SbaBreakdownData.h"

#include "BreakdownServices.h"
#include "MsrsTree.h"
#include "SbaBreakdownTree.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaGroupBy.h"
#include "SbaTexts.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr uint16_t kWebPageBreakdownTextId = 65298;
constexpr uint16_t kTransactionBreakdownTextId = 65299;
constexpr uint16_t kBreakdownNoDataTextId = 65314;
constexpr uint16_t kComponentPathTextId = 65125;
constexpr uint16_t kTransactionPathTextId = 65126;

// The component graphs are drawn by position: 1 bars, 2 a line, 3 and 4 areas.
TDisplayType ComponentDisplayType(size_t position, TDisplayType fallback) {
    switch (position) {
        case 1: return sbBar;
        case 2: return sbLine;
        case 3:
        case 4: return sbArea;
        default: return fallback;
    }
}

}  // namespace

std::unique_ptr<TSba_BreakdownData> TSba_BreakdownData::CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                                       bool applyGlobalFilter) {
    auto data = std::make_unique<TSba_BreakdownData>();
    data->LoadFromFile(result, defFile, applyGlobalFilter);
    return data;
}

std::unique_ptr<TBreakdownTree> MakeBreakdownTree(const std::string& mainFactTable) {
    auto tree = std::make_unique<TBreakdownTree>();
    if (SameText(mainFactTable, "Breakdown_meter")) {
        tree->ReplaceRoot(kComponentBreakdown, LoadSbaText(kWebPageBreakdownTextId), kTopNodePathId);
    } else if (SameText(mainFactTable, "Event_meter")) {
        tree->ReplaceRoot(kTransactionBreakdown, LoadSbaText(kTransactionBreakdownTextId), kTopNodePathId);
    } else {
        return tree;
    }
    const std::unique_ptr<IBreakdownMgrTool> tool = CreateBreakdownMgrTool();
    std::unique_ptr<TMsrsTree> measurements = tool ? tool->BuildTree() : nullptr;
    if (measurements) FillBreakdownTree(*tree, *measurements);
    return tree;
}

bool FindActiveComponents(TBreakdownTree& tree, const std::string& measurementName,
                          std::vector<TBreakdownComponent*>& nodes, bool collectAll) {
    nodes.clear();
    std::string name = measurementName;
    if (const size_t colon = name.rfind(':'); colon != std::string::npos) name.resize(colon);
    std::vector<TBreakdownComponent*> named;
    tree.Root->CollectByName(name, named);
    bool found = false;
    for (TBreakdownComponent* n : named) {
        if (!n->HasBreakdown) continue;
        if (!collectAll) return true;
        nodes.push_back(n);
        found = true;
    }
    return found;
}

void TSba_BreakdownData::BuildBreakdownTree() {
    TSba_Data* data = GetData();
    BreakdownTree = MakeBreakdownTree(data ? data->MainFactTableName : std::string());
}

void TSba_BreakdownData::EnsureBreakdownTree() {
    if (!BreakdownTree) BuildBreakdownTree();
}

bool TSba_BreakdownData::InComponentMode() {
    if (BaseGraphs.size() < 2) return false;
    const TSba_FilterData* filter = BaseGraphs[1]->GetFilter();
    return filter && filter->FindDimension(LoadSbaText(kComponentPathTextId)) != nullptr;
}

void TSba_BreakdownData::GetBreakdownPathId(int32_t& pathId, bool& asParent) {
    TSba_FilterData* filter = BreakdownTree && BaseGraphs.size() > 1 ? BaseGraphs[1]->GetFilter() : nullptr;
    ReadBreakdownPathId(filter, pathId, asParent);
}

int32_t TSba_BreakdownData::ShowBreakdownLevel(int32_t pathId, bool asParent, const std::string&) {
    EnsureBreakdownTree();
    TSba_ChartData& first = First();
    first.SetModified(true);
    int32_t code = first.Build();
    SetModified(true);
    if (code != 0) return code;
    std::string kind;
    GetBreakdownKind(kind);
    for (size_t i = 1; i < BaseGraphs.size(); ++i) {
        code = BaseGraphs[i]->ShowBreakdownLevel(pathId, asParent, kind);
        if (code != 0) break;
    }
    return code;
}

uint8_t TSba_BreakdownData::ShowBreakdownComponent(int32_t pathId) {
    EnsureBreakdownTree();
    TBreakdownComponent* node = BreakdownTree->Root->FindById(pathId);
    if (!node) return 2;
    ResetBreakdownFilter();
    const std::string path = LoadSbaText(kComponentPathTextId);
    TBreakdownComponent* page = nullptr;
    std::vector<TBreakdownComponent*> pending{node};
    while (!pending.empty()) {
        TBreakdownComponent* n = pending.back();
        pending.pop_back();
        if (!page && n->Kind == kBreakdownKindPage) page = n;
        AddFilterValue(path, IntToStr(static_cast<int64_t>(n->PathId)), false, false);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) pending.push_back(it->get());
    }
    if (page) ShowBreakdownLevel(page->PathId, true, "");
    return static_cast<uint8_t>(Build());
}

int32_t TSba_BreakdownData::Build() {
    NotReady = false;
    const int32_t code = InComponentMode() ? TSba_MultiChartData::Build() : First().Build();
    if (code != 0) NotReady = true;
    return code;
}

void TSba_BreakdownData::BuildOverlay(const TDisplayOptions& options, TSba_SeriesInfoArray& infos) {
    SeriesInfos.Clear();
    infos.clear();
    if (NotReady) throw ESba_NoDataException(LoadSbaText(kBreakdownNoDataTextId));
    if (!InComponentMode()) {
        infos.push_back(First().UpdateSeriesInfo(options));
    } else {
        for (size_t i = 0; i < BaseGraphs.size(); ++i) {
            if (auto* overlay = dynamic_cast<TSba_OverlayData*>(BaseGraphs[i].get())) {
                TSba_SeriesInfoArray own;
                overlay->BuildOverlay(options, own);
                infos.insert(infos.end(), own.begin(), own.end());
            } else {
                TDisplayOptions forced = options;
                forced.DisplayType = ComponentDisplayType(i, options.DisplayType);
                infos.push_back(BaseGraphs[i]->UpdateSeriesInfo(forced));
            }
        }
    }
    SeriesInfos.SetCount(static_cast<int32_t>(infos.size()));
    for (size_t i = 0; i < infos.size(); ++i) SeriesInfos.SetPair(static_cast<int32_t>(i), infos[i], nullptr);
}

void TSba_BreakdownData::ResetBreakdownFilter() {
    SetViewState(0);
    std::string kind;
    GetBreakdownKind(kind);
    const uint16_t id = kind == kTransactionBreakdown ? kTransactionPathTextId : kComponentPathTextId;
    if (TSba_FilterData* filter = GetFilter()) filter->RemoveDimension(LoadSbaText(id));
}

bool TSba_BreakdownData::FindActiveComponents(const std::string& measurementName,
                                              std::vector<TBreakdownComponent*>& nodes, bool collectAll) {
    EnsureBreakdownTree();
    return sba::FindActiveComponents(*BreakdownTree, measurementName, nodes, collectAll);
}

bool TSba_BreakdownData::IsComponentActive(const std::string& measurementName) {
    std::vector<TBreakdownComponent*> nodes;
    return FindActiveComponents(measurementName, nodes, false);
}

void TSba_BreakdownData::ApplyGroupByDialog() {
    TSba_ChartData& first = First();
    const std::string path = LoadSbaText(kComponentPathTextId);
    for (size_t i = 1; i < BaseGraphs.size(); ++i) {
        TSba_ChartData& graph = *BaseGraphs[i];
        graph.ClearAdditionalFilter(false);
        if (TSba_FilterData* filter = graph.GetFilter()) filter->Assign(*first.GetFilter());
        if (TSba_GroupByData* groupBy = graph.GetAdditionalGroupBy()) {
            groupBy->Assign(*first.GetAdditionalGroupBy());
            groupBy->Remove(path);
        }
    }
}

}  // namespace sba
