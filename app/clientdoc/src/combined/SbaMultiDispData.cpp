/*
 * Implements an overlay variant that keeps one extra value, the time-scale text. Loading, saving
 * and copying run the multi graph's version first and then handle that text, and the remaining
 * work is passed on to the base graphs.
 */
#include "SbaMultiDispData.h"

#include "IniFiles.h"
#include "SbaTexts.h"

namespace sba {

namespace {

constexpr char kGraphDefinitions[] = "Graph Definitions";
constexpr char kDispTimeScaleKey[] = "DispTimeScale";
constexpr uint16_t kMillisecondsTextId = 65136;

}  // namespace

TSba_MultiDispData::TSba_MultiDispData() : DispTimeScale(LoadSbaText(kMillisecondsTextId)) {}

TSba_MultiDispData::TSba_MultiDispData(TChartDataList graphs)
    : TSba_OverlayData(std::move(graphs)), DispTimeScale(LoadSbaText(kMillisecondsTextId)) {}

std::unique_ptr<TSba_MultiDispData> TSba_MultiDispData::CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                                       bool applyGlobalFilter) {
    auto data = std::make_unique<TSba_MultiDispData>();
    data->LoadFromFile(result, defFile, applyGlobalFilter);
    return data;
}

void TSba_MultiDispData::LoadFromIni(const std::string& defFile) {
    TSba_MultiChartData::LoadFromIni(defFile);
    const TIniFile ini(defFile);
    // A definition file without this key gets the default text, so a scale set earlier does not
    // survive a load.
    DispTimeScale = ini.ReadString(kGraphDefinitions, kDispTimeScaleKey, LoadSbaText(kMillisecondsTextId));
}

void TSba_MultiDispData::SaveToIni(TCustomIniFile& ini, bool flag) {
    TSba_MultiChartData::SaveToIni(ini, flag);
    ini.WriteString(kGraphDefinitions, kDispTimeScaleKey, DispTimeScale);
}

void TSba_MultiDispData::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TSba_MultiDispData*>(&source);
    if (!src) return;
    // Runs before the text is copied, so an exception here leaves DispTimeScale unchanged.
    TSba_MultiChartData::Assign(source);
    DispTimeScale = src->DispTimeScale;
}

int32_t TSba_MultiDispData::Build() {
    Built = false;
    return TSba_MultiChartData::Build();
}

bool TSba_MultiDispData::AddResultNameGroupBy() {
    bool all = true;
    // The loop does not stop at a refusal: later base graphs still get their group-by.
    for (auto& g : BaseGraphs)
        if (!g->AddResultNameGroupBy()) all = false;
    return all;
}

}  // namespace sba
