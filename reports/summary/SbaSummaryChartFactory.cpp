/*
 * Makes chart data from a definition file through the registered single chart class and readies it
 * for a summary. An unregistered class gives null, not an error.
 */
#include "SbaSummaryChartFactory.h"

#include "SbaChartData.h"
#include "SbaChartDataClasses.h"
#include "SbaChartTemplate.h"

namespace sba {

std::unique_ptr<TSba_ChartData> TSba_SummaryChartFactory::CreateSingleChartData(TSba_Result* result,
                                                                                const std::string& defFile,
                                                                                bool applyGlobalFilter) {
    const TChartDataClass* cls = FindChartDataClass(kSingleChartDataClass);
    if (!cls || !cls->CreateFromFile) return nullptr;
    return cls->CreateFromFile(result, defFile, applyGlobalFilter);
}

std::unique_ptr<TSba_ChartData> TSba_SummaryChartFactory::CreateChartDataFromTemplate(
    const TSba_ChartTemplate& tmpl, const std::string& defFile, const std::vector<TSba_Result*>& results, bool useCache,
    bool build) {
    if (tmpl.GetChartType() != 0 || results.empty()) return nullptr;
    // Only the first result is used. The filter flag is false because the global filter is applied
    // by the separate call below.
    std::unique_ptr<TSba_ChartData> data = CreateSingleChartData(results.front(), defFile, false);
    if (!data) return nullptr;
    data->ApplyGlobalFilterIfEnabled();
    data->AddResultNameGroupBy();
    // Filter and grouping are set before this so that the built data include them.
    if (build || useCache) data->Build();
    return data;
}

}  // namespace sba
