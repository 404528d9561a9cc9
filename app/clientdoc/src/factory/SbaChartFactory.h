#pragma once
// Turns graph definitions into chart data: picks the chart-data class by chart type, opens one
// graph per result and joins several into an overlay, merges the chart data of two open charts
// into a correlation or an overlay, and keeps one ready-built single graph per Simple template so
// that opening that template again starts from a copy instead of a new query. Cached graphs are
// never handed out, only copies; their result tables stay in the database when the cache goes.
// Template names become file names of the data directory: a name that is not one plain path
// component reads as a missing definition file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"

namespace sba {

class TSba_Chart;
class TSba_ChartData;
class TSba_ChartTemplate;
class TSba_Result;

using TSba_ResultArray = std::vector<TSba_Result*>;

// Chart types of definition files (TSba_ChartTemplate::ChartType).
enum : uint8_t {
    ctSimple = 0,
    ctCorrelate = 1,
    ctOverlay = 2,
    ctTile = 3,
    ctSchema = 4,
    ctBreakdown = 5,
    ctMultiDisp = 6,
    ctExtDepend = 7
};

class TSba_ChartFactory : public TPersistent {
public:
    TSba_ChartFactory();
    ~TSba_ChartFactory() override;

    // Frees every cached graph; their result tables stay.
    void ClearCache();
    int32_t CacheCount() const { return static_cast<int32_t>(cache_.size()); }
    TSba_ChartData& CachedGraph(int32_t i) const { return *cache_.at(static_cast<size_t>(i)); }

    // ---- Charts
    // The chart of a saved or template definition file with its chart data (CreateChartDataForFile).
    std::unique_ptr<TSba_Chart> CreateChartFromFile(const std::string& fileName, const TSba_ResultArray& results);
    // The chart of a template with its chart data (CreateChartDataForTemplate; a Schema chart has
    // none); the chart keeps the template's chart type (a Tile template gives a Tile chart).
    std::unique_ptr<TSba_Chart> CreateChartFromTemplate(const TSba_ChartTemplate& tmpl, const TSba_ResultArray& results);
    // A new chart of ChartType titled Title over the merged chart data of the two charts; nil when
    // MergeChartData gives none.
    std::unique_ptr<TSba_Chart> MergeCharts(uint8_t chartType, TSba_Chart* first, TSba_Chart* second,
                                            const std::string& title);

    // ---- Chart data
    // One chart data of class ClassName per result, made from FileName without the global filter,
    // then given the global filter when enabled. One result: that graph, with the "Result Name"
    // group-by unless FileName is a saved graph of a session. Several: an overlay of them.
    // EAssertionFailed without results; EClassNotFound for an unknown class.
    std::unique_ptr<TSba_ChartData> CreateChartDataForResults(const std::string& className, const std::string& fileName,
                                                              const TSba_ResultArray& results);
    // The chart data of a chart opened from a definition file: the file's chart type picks the
    // class. "Unexpected ChartType" for Schema; the template's exceptions for a missing or
    // malformed file.
    std::unique_ptr<TSba_ChartData> CreateChartDataForFile(const std::string& fileName, const TSba_ResultArray& results);
    // The chart data of a chart opened from a template: a cached copy when there is one, else new
    // (Simple graphs built and, when cacheable, cached); nil for Schema.
    std::unique_ptr<TSba_ChartData> CreateChartDataForTemplate(const TSba_ChartTemplate& tmpl,
                                                               const TSba_ResultArray& results);
    // With UseCache a cached copy when there is one; else new chart data of the template's class,
    // a Simple one built when Build or UseCache and with UseCache cached. Nil for Schema.
    std::unique_ptr<TSba_ChartData> CreateChartDataFromTemplate(const TSba_ChartTemplate& tmpl,
                                                                const TSba_ResultArray& results, bool useCache,
                                                                bool build);
    // The chart data of a template over the union of the session's results, as a summary table
    // reads it: for a Simple template one graph of Result without the "Result Name" group-by (each of
    // its rows adds up every result's), never cached, built when Build; other types as
    // CreateChartDataFromTemplate without the cache. Nil for Schema.
    std::unique_ptr<TSba_ChartData> CreateUnionChartDataFromTemplate(const TSba_ChartTemplate& tmpl,
                                                                     TSba_Result* result, bool build);
    // The chart data of two charts merged: copies of their graphs (a multi graph's base graphs
    // each) under a correlate (ChartType 1) or an overlay (2, 3, 5, 6, 7), with one granularity.
    // Nil for types 0 and 4 and when either chart has no chart data. EAssertionFailed for a graph
    // of a class that cannot be copied.
    std::unique_ptr<TSba_ChartData> MergeChartData(uint8_t chartType, TSba_ChartData* first, TSba_ChartData* second,
                                                   const std::string& title);
    // Builds and caches the Simple template TemplateName unless one of that name is cached. True
    // unless it was cached already (also for other types and for percentile graphs, which are not
    // cached).
    bool CacheTemplateGraph(const std::string& templateName, const TSba_ResultArray& results);
    // The cache section into the session file of Result (session folder + "/" + its name + ".sba").
    void SaveCacheIndex(const TSba_Result& result);
    // [ExsistTemplateGraphs] NumberOfGraphs and "Graph_" + i TemplateName, TableNum into FileName.
    void SaveCacheIndexTo(const std::string& fileName);

    // The registered class name of a chart type; empty for Schema and unknown types.
    static std::string ClassNameOfChartType(uint8_t chartType);
    // A file whose name (without folder) starts with "Result" and contains "_Graph".
    static bool IsSavedSessionGraph(const std::string& fileName);
    // The data directory's definition file of a template name.
    static std::string TemplateDefFile(const std::string& templateName);

private:
    // CreateChartDataForResults; ByResult adds the "Result Name" group-by to the graph of one result.
    std::unique_ptr<TSba_ChartData> ChartDataForResults(const std::string& className, const std::string& fileName,
                                                        const TSba_ResultArray& results, bool byResult);
    // A copy of the first cached graph of the template that the global filter of the one result
    // does not touch; nil when none.
    std::unique_ptr<TSba_ChartData> CachedCopy(const TSba_ChartTemplate& tmpl, const TSba_ResultArray& results);
    const TSba_ChartData* FindCached(const std::string& templateName) const;
    // A copy of Data as a new single graph, its result table closed, appended to the cache.
    void AddToCache(TSba_ChartData& data);
    // A copy of one graph for a merge, keeping its family.
    std::unique_ptr<TSba_ChartData> CopyForMerge(const TSba_ChartData& graph) const;

    std::vector<std::unique_ptr<TSba_ChartData>> cache_;
};

}  // namespace sba
