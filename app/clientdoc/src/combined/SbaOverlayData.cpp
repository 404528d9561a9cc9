/*
 * Combines the series infos of several base graphs into one flat list for a shared chart.
 * BuildOverlay has each base graph update its info and records the results in SeriesInfos, which
 * only borrows them. Standardizing then moves the second info's series between the axes, and the
 * AppSight queries are answered by the base graphs.
 */
#include "SbaOverlayData.h"

#include "AppSightBridge.h"
#include "SbaSeriesInfo.h"

namespace sba {

namespace {

constexpr uint8_t kLeftAxis = 0;
constexpr uint8_t kRightAxis = 1;

void SetAxisOfEverySeries(TSba_SeriesInfo& info, uint8_t axis) {
    for (int32_t i = 0; i < info.SeriesCount(); ++i) info.SetSeriesVertAxis(i, axis);
}

}  // namespace

// The listed infos come from the base graphs, so the list must not delete them when it is cleared
// or destroyed.
TSba_OverlayData::TSba_OverlayData() { SeriesInfos.SetOwnsObjects(false); }

TSba_OverlayData::TSba_OverlayData(TChartDataList graphs) : TSba_MultiChartData(std::move(graphs)) {
    SeriesInfos.SetOwnsObjects(false);
}

std::unique_ptr<TSba_OverlayData> TSba_OverlayData::CreateCopy(const TSba_OverlayData& source) {
    auto copy = std::make_unique<TSba_OverlayData>();
    copy->Assign(source);
    copy->TypeName = source.TypeName;
    return copy;
}

std::unique_ptr<TSba_OverlayData> TSba_OverlayData::CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                                   bool applyGlobalFilter) {
    auto data = std::make_unique<TSba_OverlayData>();
    data->LoadFromFile(result, defFile, applyGlobalFilter);
    return data;
}

TSba_ChartData* TSba_OverlayData::GetGraph(int32_t index) {
    // The negative test comes first because the cast would turn -1 into a huge unsigned index.
    if (index < 0 || static_cast<size_t>(index) >= BaseGraphs.size())
        throw EAssertionFailed("Graph index out of bounds", __FILE__, __LINE__);
    return BaseGraphs[static_cast<size_t>(index)].get();
}

void TSba_OverlayData::AddGroupBy(const std::string& name, bool basic) {
    for (auto& g : BaseGraphs) g->AddGroupBy(name, basic);
}

// Starts from base graph 0's options, so at least one base graph is needed, then records one
// display type per base graph. An existing series info 0 takes precedence over the graph's
// defaults, which keeps a type already in use.
void TSba_OverlayData::GetDefaultDisplayOptions(TDisplayOptions& options) const {
    First().GetDefaultDisplayOptions(options);
    options.SDisplayTypes.assign(BaseGraphs.size(), sbNone);
    for (size_t i = 0; i < BaseGraphs.size(); ++i) {
        if (const TSba_SeriesInfo* info = BaseGraphs[i]->GetSeriesInfo(0)) {
            options.SDisplayTypes[i] = info->DisplayOptions.DisplayType;
        } else {
            TDisplayOptions own;
            BaseGraphs[i]->GetDefaultDisplayOptions(own);
            options.SDisplayTypes[i] = own.DisplayType;
        }
    }
}

// Nested overlays are flattened in place: a single graph, an overlay of two single graphs and
// another single graph give four infos, in that order. Both lists are emptied first, so a repeated
// call does not accumulate entries.
void TSba_OverlayData::BuildOverlay(const TDisplayOptions& options, TSba_SeriesInfoArray& infos) {
    SeriesInfos.Clear();
    infos.clear();
    for (size_t i = 0; i < BaseGraphs.size(); ++i) {
        TDisplayOptions own = options;
        // A base graph beyond the end of SDisplayTypes keeps the common DisplayType.
        if (options.SDisplayTypes.size() > i) own.DisplayType = options.SDisplayTypes[i];
        if (auto* nested = dynamic_cast<TSba_OverlayData*>(BaseGraphs[i].get())) {
            TSba_SeriesInfoArray nestedInfos;
            nested->BuildOverlay(own, nestedInfos);
            infos.insert(infos.end(), nestedInfos.begin(), nestedInfos.end());
        } else {
            infos.push_back(BaseGraphs[i]->UpdateSeriesInfo(own));
        }
    }
    SeriesInfos.SetCount(static_cast<int32_t>(infos.size()));
    for (size_t i = 0; i < infos.size(); ++i) SeriesInfos.SetPair(static_cast<int32_t>(i), infos[i], nullptr);
}

void TSba_OverlayData::Standardize() {
    TSba_MultiChartData::Standardize();
    // The axis changes only with exactly two infos; Unstandardize moves the second back to the
    // right.
    if (SeriesInfoCount() == 2)
        if (TSba_SeriesInfo* second = GetSeriesInfo(1)) SetAxisOfEverySeries(*second, kLeftAxis);
}

void TSba_OverlayData::Unstandardize() {
    TSba_MultiChartData::Unstandardize();
    if (SeriesInfoCount() == 2)
        if (TSba_SeriesInfo* second = GetSeriesInfo(1)) SetAxisOfEverySeries(*second, kRightAxis);
}

bool TSba_OverlayData::HasAppSightLink() {
    if (GetAppSightBridgePath().empty()) return false;
    // With a bridge path set, a graph without base graphs answers true, not false.
    if (BaseGraphs.empty()) return true;
    for (const auto& graph : BaseGraphs)
        if (graph && graph->HasAppSightLink()) return true;
    return false;
}

bool TSba_OverlayData::HasAppSightLinkForSeries(const std::string& seriesName) {
    const TSba_SeriesInfoArray& infos = GetSeriesInfos();
    for (size_t i = 0; i < infos.size(); ++i) {
        if (!infos[i]) continue;
        for (int32_t j = 0; j < infos[i]->SeriesCount(); ++j) {
            const TSba_Series* series = infos[i]->GetSeries(j);
            if (!series || series->Name != seriesName) continue;
            // The first series with this name decides, even if its answer is false; later matches
            // are not asked.
            return i < BaseGraphs.size() && BaseGraphs[i] && BaseGraphs[i]->HasAppSightLinkForSeries(seriesName);
        }
    }
    return false;
}

}  // namespace sba
