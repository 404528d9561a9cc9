/*
 * Runs a single chart data together with a second one, DependentGraph, that supplies its counts.
 * Setting the result, loading, saving and assigning each do the base class's work first and then
 * repeat it on DependentGraph, so the two stay in step. Build instead prepares the dependent graph
 * before the base class builds.
 */
#include "SbaExtDependData.h"

#include "MyMemIniFile.h"
#include "SysUtils.h"

namespace sba {

TSba_ExtDependData::TSba_ExtDependData() {
    IsExtDependency = true;
    // Created here because the overrides use it without a null check.
    DependentGraph = std::make_unique<TSba_SingleChartData>();
}

std::unique_ptr<TSba_ExtDependData> TSba_ExtDependData::CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                                       bool applyGlobalFilter) {
    auto data = std::make_unique<TSba_ExtDependData>();
    data->SetResult(result);
    data->LoadFromIni(defFile);
    if (applyGlobalFilter) data->ApplyGlobalFilter();
    return data;
}

// "Load.def" gives "LoadOD.def".
std::string TSba_ExtDependData::CompanionFile(const std::string& defFile) { return ChangeFileExt(defFile, "OD.def"); }

void TSba_ExtDependData::SetResult(TSba_Result* result) {
    TSba_SingleChartData::SetResult(result);
    DependentGraph->SetResult(result);
}

void TSba_ExtDependData::LoadFromIni(const std::string& defFile) {
    TSba_SingleChartData::LoadFromIni(defFile);
    DependentGraph->LoadFromIni(CompanionFile(defFile));
}

void TSba_ExtDependData::SaveToIni(TCustomIniFile& ini, bool flag) {
    TSba_SingleChartData::SaveToIni(ini, flag);
    // Written after the base class's save, so this chart type stands.
    ini.WriteString("BasicInfo", "ChartType", "ExtDepend");
    TMyMemIniFile companion(CompanionFile(ini.FileName()));
    // Removes entries left by an earlier save.
    companion.Clear();
    DependentGraph->SaveToIni(companion, flag);
    companion.UpdateFile();
}

void TSba_ExtDependData::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TSba_ExtDependData*>(&source);
    // A source of another type leaves this object unchanged.
    if (!src) return;
    TSba_SingleChartData::Assign(source);
    DependentGraph->Assign(*src->DependentGraph);
}

int32_t TSba_ExtDependData::Build() {
    SyncDependentGraph();
    KeepCounts = true;
    return TSba_SingleChartData::Build();
}

}  // namespace sba
