#pragma once
// The chart data of a graph made of other graphs (its base graphs): the common parent of the
// correlate, overlay, breakdown and multi-display chart data. Each operation goes to the current
// base graph (ViewState), to base graph 0, to every base graph, or is computed over them. The
// multi graph owns its base graphs; base graphs are single graphs, external-dependency graphs or
// nested multi graphs, created by class name through the chart-data class registry.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SbaChartData.h"

namespace sba {

// Class names the combined graphs create and copy their base graphs by.
inline constexpr char kSingleChartDataClass[] = "TSba_SingleChartData";
inline constexpr char kExtDependDataClass[] = "TSba_ExtDependData";
inline constexpr char kCorrelateTypeName[] = "Correlate";

using TChartDataList = std::vector<std::unique_ptr<TSba_ChartData>>;

class TSba_MultiChartData : public TSba_ChartData {
public:
    TSba_MultiChartData();
    // CreateFromCharts: takes over Graphs; every base graph becomes a member (SetStandalone false)
    // and ViewState is 1.
    explicit TSba_MultiChartData(TChartDataList graphs);
    ~TSba_MultiChartData() override;

    // Only from another multi graph: the base part, then copies of its base graphs by class
    // (CopyBaseGraph). A base graph of another class raises EAssertionFailed and leaves this
    // graph's base graphs as they were.
    void Assign(const TPersistent& source) override;
    // "Graph Type: ", the base graphs' titles and the result line(s).
    void GetDataAsText(TStringList& lines) override;

    // ---- Base graph 0 (EAssertionFailed when there is none)
    TSba_Data* GetData() override;
    TSba_GranularityData* GetGranularityList() override;
    double GetGranularityValue() override;
    void GetGranularity(double& value, int32_t& unit) override;
    std::string GetGranularityName() override;
    std::string GetTimeAxisFormat() override;
    void GetDefaultDisplayOptions(TDisplayOptions& options) const override;
    bool GetSetPieToPercent() override;
    // False / empty without base graphs.
    bool IsAbsoluteTime() override;
    bool IsTimeBased() override;
    std::string GetXAxisTitle() override;

    // ---- The current base graph
    TSba_SelectString* GetSelectString() override;
    TSba_FilterData* GetFilter() override;
    TSba_GroupByData* GetAdditionalGroupBy() override;
    TSba_GraphMetaDataInfo* GetMetaData() override;
    TSba_Dimension* AddFilterValue(const std::string& dimension, const std::string& value, bool basic,
                                   bool exclusive) override;
    void AddGroupBy(const std::string& name, bool basic) override;
    std::unique_ptr<TStringList> GetAvailableGroupBy() override;
    void ClearAdditionalFilter(bool keepHidden) override;

    // ---- Every base graph
    void SetUseQueryCache(bool flag) override;
    void SetGranularityValue(const std::string& dimension, int32_t unit, double value) override;
    void SetGranularityScale(double seconds) override;
    void DropResultTable() override;
    void DropMadeResultTables() override;
    void CommitResultTable() override;
    void DropKeptResultTable() override;
    void ApplyGlobalFilter() override;
    void ApplyGlobalFilterIfEnabled() override;
    void DisableStatistics() override;
    void EnableStatistics() override;
    void DropData() override;
    // Each base graph's data source is bound to the database of this graph's result.
    void RebindDatabase() override;
    // Sets the own flag and every base graph's.
    void SetAbsoluteTime(bool flag) override;
    // Every base graph; a correlate graph resets only base graph 1.
    void ResetFilterToTemplate(bool keepHidden) override;

    // ---- Computed over the base graphs
    bool IsAggregated() override;
    bool IsMemberStdMonitor() override;
    bool IsVuserEventMeter() override;
    // True when every base graph answers true (also when there is none).
    bool IsFilterAsTemplate() override;
    bool IsFilterApplicable(const TSba_FilterData& filter) override;
    bool ApplyFilter(const TSba_FilterData& filter) override;
    bool MergeFilterFunctions(const TSba_FilterData& filter) override;
    // The largest minimum of the base graphs, at least 1.
    double GetMinimumGranularity() override;
    void GetTemplateNames(TStringList& lines) override;
    int32_t ShowBreakdownLevel(int32_t pathId, bool treeBased, const std::string& kind) override;

    // Keeps Result in the own field only; the base graphs keep theirs.
    void SetResult(TSba_Result* result) override;
    // The result of base graph 0.
    TSba_Result* GetResult() const override;
    void SetResultTable(const std::string&, bool) override {}
    void SetStandalone(bool) override {}

    // Stops at the first base graph whose Build is not 0, returns its code and sets NotReady.
    int32_t Build() override;
    // Base graph 0 is rebuilt; the others take its granularity and are built by Build.
    int32_t Rebuild() override;
    bool RebuildWithRange(bool applyStatistics, double granularity, double from, double to) override;
    bool GetValueRange(double& from, double& to) override;

    int32_t GetGraphCount() const override { return static_cast<int32_t>(BaseGraphs.size()); }
    // The base graph at ViewState; the last one when ViewState lies beyond them.
    TSba_ChartData* GetCurrentGraph() override;
    void SetTimeFilterRange(bool exclusive, double from, double to) override;
    void ClearTimeFilterRange() override;
    void SetStandardized(bool flag) override;
    void SetSmartCorrelation(bool flag) override;
    void Standardize() override;
    void Unstandardize() override;
    bool CanStandardize() override { return true; }
    bool CanFindCorrelation() override { return true; }

    // Reads the base graphs from TemplateGraphs (templates of the data directory) or from
    // NumGraphs companion files "<file>_BaseGraph<i>.def".
    void LoadFromIni(const std::string& defFile) override;
    // Writes each base graph into "<file>_BaseGraph<i>.def" and [BasicInfo] NumGraphs into Ini.
    void SaveToIni(TCustomIniFile& ini, bool flag) override;
    void SaveAsBaseGraph(const std::string& name, TStringList& names) override;

    // The name=value pairs of a measurement name by base graph 1's group-by; Strings is emptied
    // when base graph 1 is no single graph.
    void SplitMeasurementName(const std::string& name, TStringList& strings, bool append, bool stripValueSuffix);
    // The result of base graph Index; EAssertionFailed "Result Index out of bounds" outside them.
    TSba_Result* GetResultByIndex(int32_t index) const;
    // Whether the base graphs (nested ones too) read different results.
    bool HasMixedResults() const;

    TChartDataList BaseGraphs;

protected:
    // Create, SetResult, LoadFromIni, ApplyGlobalFilter when asked: the body of CreateFromFile.
    void LoadFromFile(TSba_Result* result, const std::string& defFile, bool applyGlobalFilter);
    TSba_ChartData& First() const;
    // "<DefFile without .def>_BaseGraph<i>.def".
    static std::string BaseGraphFile(const std::string& defFile, size_t i);
    // Base graph I writes itself into its companion file of DefFile, showing Info (when given and
    // not its own) as its series info 0 while it writes; its own info stays.
    void WriteBaseGraphFile(const std::string& defFile, size_t i, TSba_SeriesInfo* info, bool flag);

private:
    std::unique_ptr<TSba_ChartData> LoadBaseGraph(const std::string& file);
    void LoadTemplateGraphs(TCustomIniFile& ini, const TStringList& names);
};

// A copy of a base graph by its family: a single (also external-dependency) graph as a plain
// single graph, an overlay (also breakdown, multi-display) graph as a plain overlay, a correlate
// graph as a correlate. EAssertionFailed for any other class.
std::unique_ptr<TSba_ChartData> CopyBaseGraph(const TSba_ChartData& graph);

// Whether Graph is a single graph (an external-dependency graph is one too).
bool IsSingleGraph(const TSba_ChartData& graph);
// Whether Graph is a single graph drawn as stairs.
bool DisplaysAsStairs(const TSba_ChartData& graph);


}  // namespace sba
