#pragma once
// Where the summary's graph-template fields get their chart data. The session's chart factory
// (with its cache of ready template graphs) serves the summary through a class derived from this
// one; this class itself makes the chart data of a simple template through the chart-data class
// registry, without a cache, and gives no chart data for the other chart types.
#include <memory>
#include <string>
#include <vector>

namespace sba {

class TSba_ChartData;
class TSba_ChartTemplate;
class TSba_Result;

// The chart-data class of simple graphs in the class registry.
inline constexpr char kSingleChartDataClass[] = "TSba_SingleChartData";

class TSba_SummaryChartFactory {
public:
    virtual ~TSba_SummaryChartFactory() = default;

    // Chart data of the template (its definition file is DefFile) for the results, built when
    // Build or UseCache: a simple template gives the single chart data read from DefFile for the
    // first result (global filter applied where enabled, the result name grouped by), built; the
    // other types nil. UseCache is the factory's; it is not used here. Nil also when no single
    // chart data is registered.
    virtual std::unique_ptr<TSba_ChartData> CreateChartDataFromTemplate(const TSba_ChartTemplate& tmpl,
                                                                        const std::string& defFile,
                                                                        const std::vector<TSba_Result*>& results,
                                                                        bool useCache, bool build);

    // The single chart data read from DefFile for Result (CreateFromFile of the registered class);
    // nil when no such class is registered.
    virtual std::unique_ptr<TSba_ChartData> CreateSingleChartData(TSba_Result* result, const std::string& defFile,
                                                                  bool applyGlobalFilter);
};

}  // namespace sba
