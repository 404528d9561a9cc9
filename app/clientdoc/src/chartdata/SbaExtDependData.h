#pragma once
// The chart data of an external-dependency graph: a single graph whose series are divided by the
// counts of a dependent graph that it always holds, read from and written to the companion
// definition file named after its own with "OD.def" in place of ".def".
#include <memory>
#include <string>

#include "SbaSingleChartData.h"

namespace sba {

class TSba_ExtDependData : public TSba_SingleChartData {
public:
    TSba_ExtDependData();
    static std::unique_ptr<TSba_ExtDependData> CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                              bool applyGlobalFilter);
    // "<DefFile without .def>OD.def".
    static std::string CompanionFile(const std::string& defFile);

    std::string ClassName() const override { return "TSba_ExtDependData"; }
    std::string GetTypeName() const override { return "ExtDepend"; }
    void SetResult(TSba_Result* result) override;
    // The own file, then the dependent graph's companion (a missing one fails).
    void LoadFromIni(const std::string& defFile) override;
    // ChartType=ExtDepend, and the dependent graph into the companion of Ini's file.
    void SaveToIni(TCustomIniFile& ini, bool flag) override;
    // Only from an external-dependency graph, its dependent graph too.
    void Assign(const TPersistent& source) override;
    // Synchronizes the dependent graph and keeps the counts, then the single graph's Build.
    int32_t Build() override;
};

}  // namespace sba
