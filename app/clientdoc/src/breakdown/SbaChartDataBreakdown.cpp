// The breakdown operations of the chart-data base class and of the single graph: the filter's
// breakdown path and name, and the drill into a level of the tree.
#include "SbaBreakdownTree.h"
#include "SbaChartData.h"
#include "SbaFilter.h"
#include "SbaIdsDimension.h"
#include "SbaSingleChartData.h"
#include "SbaTexts.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr uint16_t kComponentPathTextId = 65125;
constexpr uint16_t kTransactionPathTextId = 65126;
constexpr uint16_t kComponentNameTextId = 65127;
constexpr uint16_t kComponentTypeTextId = 65128;
constexpr uint16_t kTransactionNameTextId = 65129;

// The dimension of the tree's kind among (component, transaction); empty for another kind.
std::string DimensionOfKind(const std::string& kind, uint16_t componentId, uint16_t transactionId) {
    if (kind == kComponentBreakdown) return LoadSbaText(componentId);
    if (kind == kTransactionBreakdown) return LoadSbaText(transactionId);
    return "";
}

// Leaves a null pointer or a dimension of another class alone.
void MakeTreeBased(TSba_Dimension* dimension, bool asParent) {
    if (auto* ids = dynamic_cast<TSba_IdsDimension*>(dimension)) ids->SetTreeBased(asParent);
}

}  // namespace

// Leaves the chart data without a tree, so the kind then reads as empty and the path id as the
// placeholder until SetBreakdownTree supplies another one.
std::unique_ptr<TBreakdownTree> TSba_ChartData::ExtractBreakdownTree() { return std::move(BreakdownTree); }

void TSba_ChartData::SetBreakdownTree(std::unique_ptr<TBreakdownTree> tree) { BreakdownTree = std::move(tree); }

void TSba_ChartData::GetBreakdownKind(std::string& kind) const {
    kind = BreakdownTree ? BreakdownTree->Root->Kind : std::string();
}

// The outputs are set up front, so each early return yields id -2 with asParent true. Several ids
// in the dimension give the first one; an empty dimension keeps -2 but still supplies its own
// AsParent.
void TSba_ChartData::ReadBreakdownPathId(TSba_FilterData* filter, int32_t& pathId, bool& asParent) const {
    pathId = kPlaceholderPathId;
    asParent = true;
    std::string kind;
    GetBreakdownKind(kind);
    const std::string name = DimensionOfKind(kind, kComponentPathTextId, kTransactionPathTextId);
    if (name.empty() || !filter) return;
    const auto* ids = dynamic_cast<const TSba_IdsDimension*>(filter->FindDimension(name));
    if (!ids) return;
    if (ids->GetIdCount() > 0) {
        TSba_IdsDimension::TIdPos pos;
        ids->FirstId(pos);
        pathId = ids->IdAt(pos);
    }
    asParent = ids->AsParent;
}

void TSba_ChartData::ReadBreakdownName(TSba_FilterData* filter, std::string& name) const {
    name.clear();
    std::string kind;
    GetBreakdownKind(kind);
    const std::string dimension = DimensionOfKind(kind, kComponentNameTextId, kTransactionNameTextId);
    if (dimension.empty() || !filter) return;
    const TSba_Dimension* d = filter->FindDimension(dimension);
    // The first value stands for the name; without a dimension or a value the name stays empty.
    if (d && d->GetCount() > 0) d->GetValueText(0, name);
}

void TSba_ChartData::GetBreakdownPathId(int32_t& pathId, bool& asParent) {
    // The filter is fetched just when there is a tree; the readers accept the null passed
    // otherwise.
    TSba_FilterData* filter = BreakdownTree ? GetFilter() : nullptr;
    ReadBreakdownPathId(filter, pathId, asParent);
}

void TSba_ChartData::GetBreakdownName(std::string& name) {
    TSba_FilterData* filter = BreakdownTree ? GetFilter() : nullptr;
    ReadBreakdownName(filter, name);
}

// Drills by rewriting the filter and then rebuilding, and returns what Build returns. A kind
// passed in takes precedence over that of the tree; anything other than "Transaction Breakdown",
// an empty kind included, is handled as a component breakdown.
int32_t TSba_SingleChartData::ShowBreakdownLevel(int32_t pathId, bool asParent, const std::string& kind) {
    std::string level = kind;
    // Without a tree the graph reads as the placeholder root, whose kind is empty.
    if (level.empty()) GetBreakdownKind(level);
    TSba_FilterData& filter = *GetFilter();
    const std::string id = IntToStr(static_cast<int64_t>(pathId));
    if (level == kTransactionBreakdown) {
        const std::string path = LoadSbaText(kTransactionPathTextId);
        // The path and name left from the former level go before the new id is added, so the old
        // selection does not combine with the new one.
        filter.RemoveDimension(path);
        filter.RemoveDimension(LoadSbaText(kTransactionNameTextId));
        MakeTreeBased(AddFilterValue(path, id, false, false), asParent);
    } else {
        const std::string path = LoadSbaText(kComponentPathTextId);
        filter.RemoveDimension(path);
        const std::string typeName = LoadSbaText(kComponentTypeTextId);
        // The type filter goes when "Page" is its sole value, so that the drill is not held to
        // pages. A filter on "Image", or on both "Page" and "Image", stays in force.
        if (const TSba_Dimension* type = filter.FindDimension(typeName); type && type->GetCount() == 1) {
            std::string text;
            type->GetValueText(0, text);
            if (text == kBreakdownKindPage) filter.RemoveDimension(typeName);
        }
        filter.RemoveDimension(LoadSbaText(kComponentNameTextId));
        MakeTreeBased(AddFilterValue(path, id, false, false), asParent);
    }
    return Build();
}

}  // namespace sba
