/*
 * Creates chart data and charts from definition files and templates, merges open charts, and
 * caches single graphs by template name. Creation runs from chart type to class name to registry
 * entry, then makes one graph per result and wraps several in an overlay. The template routines
 * look in the cache before they create anything, and hand out a copy of what they find. Merging
 * also works on copies, so the source charts keep their graphs. The chart routines at the end get
 * their data from these routines and move it into the new chart.
 */
#include "SbaChartFactory.h"

#include <algorithm>
#include <cmath>

#include "IniFiles.h"
#include "PathNames.h"
#include "SbaBreakdownData.h"
#include "SbaChart.h"
#include "SbaChartDataClasses.h"
#include "SbaChartTemplate.h"
#include "SbaConstants.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaGroupBy.h"
#include "SbaMultiDispData.h"
#include "SbaOverlayData.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "TextUtils.h"

namespace sba {

namespace {

// This spelling goes into the session file, so changing it here changes the file format.
constexpr char kCacheSection[] = "ExsistTemplateGraphs";

// The first template name identifies a graph in the cache and in the saved index. Data without
// template names gives an empty string.
std::string TemplateNameOf(TSba_ChartData& data) {
    TStringList names;
    data.GetTemplateNames(names);
    return names.Count() > 0 ? names[0] : std::string();
}

// A null result and a result without a filter object both count as having no global filter.
bool HasGlobalFilter(const TSba_Result* result) {
    const TSba_FilterData* filter = result ? result->GlobalFilter() : nullptr;
    return filter && !filter->IsEmpty();
}

bool HasOwnFilter(const TSba_ChartTemplate& tmpl) { return tmpl.Filter && !tmpl.Filter->IsEmpty(); }

// The template's GroupByItems that neither group-by list holds join the additional one.
void AddTemplateGroupBys(TSba_ChartData& data, const TSba_ChartTemplate& tmpl) {
    TStringList names;
    SplitString(tmpl.GroupByItems, names, ",", false);
    for (int32_t i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        if (name.empty()) continue;
        // Source and lists are fetched again for each name, because the AddGroupBy call of an
        // earlier pass may have changed them. Without source data only the additional list is
        // checked.
        TSba_Data* source = data.GetData();
        const bool basic = source && source->GroupBy.Basic.Contains(name);
        const TSba_GroupByData* additional = data.GetAdditionalGroupBy();
        if (!basic && !(additional && additional->Contains(name))) data.AddGroupBy(name, false);
    }
}

// Applies the template's own filter and group-by items.
void ApplyTemplateFilter(TSba_ChartData& data, const TSba_ChartTemplate& tmpl, bool withGroupBys) {
    // Dereferences the template's filter, so callers must have checked HasOwnFilter first.
    data.ApplyFilter(*tmpl.Filter);
    if (withGroupBys) AddTemplateGroupBys(data, tmpl);
}

// Looks one level deep: a multi graph is judged by its direct base graphs, and one without base
// graphs gives false.
bool AnyBaseGraphDisplaysAsStairs(const TSba_ChartData& data) {
    const auto* multi = dynamic_cast<const TSba_MultiChartData*>(&data);
    if (!multi) return DisplaysAsStairs(data);
    return std::any_of(multi->BaseGraphs.begin(), multi->BaseGraphs.end(),
                       [](const auto& g) { return DisplaysAsStairs(*g); });
}

}  // namespace

TSba_ChartFactory::TSba_ChartFactory() = default;

TSba_ChartFactory::~TSba_ChartFactory() { ClearCache(); }

void TSba_ChartFactory::ClearCache() { cache_.clear(); }

// Overlay and Tile share one class, so the class name alone cannot tell them apart;
// CreateChartFromTemplate sets the type on the chart for that reason. Callers in this class turn
// the empty name into an "Unexpected ChartType" exception, after handling Schema where it is
// allowed.
std::string TSba_ChartFactory::ClassNameOfChartType(uint8_t chartType) {
    switch (chartType) {
        case ctSimple: return kSingleChartDataClass;
        case ctCorrelate: return kCorrelateDataClass;
        case ctOverlay:
        case ctTile: return kOverlayDataClass;
        case ctBreakdown: return kBreakdownDataClass;
        case ctMultiDisp: return kMultiDispDataClass;
        case ctExtDepend: return kExtDependDataClass;
        default: return "";
    }
}

bool TSba_ChartFactory::IsSavedSessionGraph(const std::string& fileName) {
    try {
        // Both separators are accepted. A path such as "work/Result1_Graph2.def" is cut to
        // "Result1_Graph2.def", which passes; "work/MyResult_Graph.def" fails because "Result"
        // must stand at the start. The comparison is case-sensitive.
        const size_t p = fileName.find_last_of("\\/");
        const std::string name = p == std::string::npos ? fileName : fileName.substr(p + 1);
        return name.rfind("Result", 0) == 0 && name.find("_Graph") != std::string::npos;
    } catch (...) {
        return false;
    }
}

std::string TSba_ChartFactory::TemplateDefFile(const std::string& templateName) {
    // The check comes before the path is put together, so a name with folder parts never becomes a
    // path. No separator is added below, so GetDataPath has to end with one.
    if (!IsPlainFileName(templateName)) throw EIniFileException("Missing graph definition file " + templateName);
    return GetDataPath() + templateName + ".def";
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::CreateChartDataForResults(const std::string& className,
                                                                             const std::string& fileName,
                                                                             const TSba_ResultArray& results) {
    return ChartDataForResults(className, fileName, results, true);
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::ChartDataForResults(const std::string& className,
                                                                       const std::string& fileName,
                                                                       const TSba_ResultArray& results, bool byResult) {
    if (results.empty()) throw EAssertionFailed("Chart data for no result", __FILE__, __LINE__);
    const TChartDataClass& cls = GetChartDataClass(className);
    TChartDataList graphs;
    // The finished graphs are owned by the list, so if a later result throws, the earlier ones are
    // freed.
    for (TSba_Result* result : results) {
        auto graph = cls.CreateFromFile(result, fileName, false);
        graph->ApplyGlobalFilterIfEnabled();
        graphs.push_back(std::move(graph));
    }
    // A single graph is returned as it is, not wrapped in an overlay. Only this case can get the
    // result-name group-by; graphs joined in an overlay go without it.
    if (graphs.size() == 1) {
        if (byResult && !IsSavedSessionGraph(fileName)) graphs[0]->AddResultNameGroupBy();
        return std::move(graphs[0]);
    }
    return std::make_unique<TSba_OverlayData>(std::move(graphs));
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::CreateChartDataForFile(const std::string& fileName,
                                                                          const TSba_ResultArray& results) {
    // The template is loaded only to read its chart type and is destroyed at the end of this
    // statement.
    const uint8_t type = TSba_ChartTemplate::CreateFromFile(fileName)->ChartType;
    const std::string className = ClassNameOfChartType(type);
    if (className.empty()) throw Exception("Unexpected ChartType");
    return CreateChartDataForResults(className, fileName, results);
}

// Matches by name alone and ignores filters, unlike CachedCopy. An empty name matches a cached
// graph that has no template name.
const TSba_ChartData* TSba_ChartFactory::FindCached(const std::string& templateName) const {
    for (const auto& cached : cache_)
        if (TemplateNameOf(*cached) == templateName) return cached.get();
    return nullptr;
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::CachedCopy(const TSba_ChartTemplate& tmpl,
                                                              const TSba_ResultArray& results) {
    // A copy stands for one single graph of one result.
    if (tmpl.ChartType != ctSimple || results.size() != 1) return nullptr;
    // Stands in for a missing global filter. It is declared outside the branch because the pointer
    // to it is used throughout the loop.
    const TSba_FilterData empty;
    const TSba_FilterData* filter = results[0]->GlobalFilter();
    if (!filter) filter = &empty;
    for (const auto& cached : cache_) {
        // A graph that the result's filter could affect is passed over, and the search goes on:
        // the cache may hold several graphs of one name, since AddToCache does not look for
        // duplicates.
        if (TemplateNameOf(*cached) != tmpl.TemplateName || cached->IsFilterApplicable(*filter)) continue;
        auto copy = GetChartDataClass(kSingleChartDataClass).CreateCopy(*cached);
        // A copy displayed as stairs is built before it is returned; for other copies no Build is
        // called here.
        if (DisplaysAsStairs(*copy)) {
            copy->Build();
            if (!HasGlobalFilter(copy->GetResult()))
                if (TSba_Data* data = copy->GetData()) data->FirstRun = true;
        }
        return copy;
    }
    return nullptr;
}

void TSba_ChartFactory::AddToCache(TSba_ChartData& data) {
    // The cache gets its own copy, so the caller keeps Data and may go on changing it. The table
    // closed below is the copy's, not the caller's.
    auto copy = GetChartDataClass(kSingleChartDataClass).CreateCopy(data);
    if (TSba_Data* source = copy->GetData()) source->Driver().GraphTable.Close();
    cache_.push_back(std::move(copy));
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::CreateChartDataForTemplate(const TSba_ChartTemplate& tmpl,
                                                                              const TSba_ResultArray& results) {
    // Resolved first, so a name that is not a plain file name throws for all chart types, even
    // where a cached copy or nothing would be returned.
    const std::string defFile = TemplateDefFile(tmpl.TemplateName);
    const bool ownFilter = HasOwnFilter(tmpl);
    // A template with its own filter bypasses the cache in both directions: no copy is taken here,
    // and the new graph is not cacheable below.
    if (!ownFilter)
        if (auto copy = CachedCopy(tmpl, results)) return copy;
    switch (tmpl.ChartType) {
        case ctSimple: {
            auto data = CreateChartDataForResults(kSingleChartDataClass, defFile, results);
            // Cached graphs serve later openings of the template, so a graph narrowed by its own
            // or a global filter must stay out. Results.front() can be read here because
            // CreateChartDataForResults has already thrown if there are no results.
            const bool cacheable =
                IsSingleGraph(*data) && !data->Percentile && !ownFilter && !HasGlobalFilter(results.front());
            if (ownFilter) {
                ApplyTemplateFilter(*data, tmpl, true);
                data->Build();
            }
            // Cacheable requires that there is no own filter, so at most one of the two branches
            // runs and Build is called at most once. The build comes before AddToCache so that the
            // cache receives a built graph. With neither branch taken, the graph is returned
            // without a Build call here.
            if (cacheable) {
                data->Build();
                AddToCache(*data);
            }
            return data;
        }
        case ctCorrelate: {
            auto data = CreateChartDataForResults(kCorrelateDataClass, defFile, results);
            if (ownFilter) data->ApplyFilter(*tmpl.Filter);
            // One base graph shown as stairs is enough to set the whole correlation to its minimum
            // granularity.
            if (AnyBaseGraphDisplaysAsStairs(*data))
                data->SetGranularityScale(static_cast<float>(data->GetMinimumGranularity()));
            return data;
        }
        case ctExtDepend: {
            auto data = CreateChartDataForResults(kExtDependDataClass, defFile, results);
            if (ownFilter) {
                ApplyTemplateFilter(*data, tmpl, true);
                data->Build();
            }
            return data;
        }
        case ctSchema: return nullptr;
        // Overlay, Tile, Breakdown and MultiDisp arrive here, and unknown types end in the
        // exception.
        default: {
            const std::string className = ClassNameOfChartType(tmpl.ChartType);
            if (className.empty()) throw Exception("Unexpected ChartType");
            return CreateChartDataForResults(className, defFile, results);
        }
    }
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::CreateChartDataFromTemplate(const TSba_ChartTemplate& tmpl,
                                                                               const TSba_ResultArray& results,
                                                                               bool useCache, bool build) {
    const std::string defFile = TemplateDefFile(tmpl.TemplateName);
    // The cache is searched before the Schema check, which is harmless to the result because
    // CachedCopy returns nothing for types other than Simple.
    if (useCache)
        if (auto copy = CachedCopy(tmpl, results)) return copy;
    if (tmpl.ChartType == ctSchema) return nullptr;
    const std::string className = ClassNameOfChartType(tmpl.ChartType);
    if (className.empty()) throw Exception("Unexpected ChartType");
    auto data = CreateChartDataForResults(className, defFile, results);
    if (tmpl.ChartType == ctSimple) {
        // UseCache forces the build even when Build is false, because the copy put in the cache
        // below has to come from a built graph. Several results give an overlay, which is built
        // but fails the single-graph test and is not cached.
        if (build || useCache) data->Build();
        if (useCache && IsSingleGraph(*data)) AddToCache(*data);
    }
    return data;
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::CreateUnionChartDataFromTemplate(const TSba_ChartTemplate& tmpl,
                                                                                    TSba_Result* result, bool build) {
    if (tmpl.ChartType != ctSimple) return CreateChartDataFromTemplate(tmpl, {result}, false, build);
    // Calls ChartDataForResults directly, because the public routine would add the result-name
    // group-by and split the rows by result.
    auto data = ChartDataForResults(kSingleChartDataClass, TemplateDefFile(tmpl.TemplateName), {result}, false);
    if (build) data->Build();
    return data;
}

// The first two classes are matched by exact name, the last two by cast, which also accepts
// classes derived from them. MergeChartData unpacks a multi graph before calling this, so a
// correlation or overlay gets here only when nested inside another multi graph.
std::unique_ptr<TSba_ChartData> TSba_ChartFactory::CopyForMerge(const TSba_ChartData& graph) const {
    const std::string name = graph.ClassName();
    if (name == kExtDependDataClass) return GetChartDataClass(kExtDependDataClass).CreateCopy(graph);
    if (name == kSingleChartDataClass) return GetChartDataClass(kSingleChartDataClass).CreateCopy(graph);
    if (const auto* correlate = dynamic_cast<const TSba_CorrelateData*>(&graph))
        return TSba_CorrelateData::CreateCopy(*correlate);
    if (const auto* overlay = dynamic_cast<const TSba_OverlayData*>(&graph)) return TSba_OverlayData::CreateCopy(*overlay);
    throw EAssertionFailed("Cannot merge a graph of class " + name, __FILE__, __LINE__);
}

std::unique_ptr<TSba_ChartData> TSba_ChartFactory::MergeChartData(uint8_t chartType, TSba_ChartData* first,
                                                                  TSba_ChartData* second, const std::string& title) {
    if (!first || !second) return nullptr;
    // Types above 7 are refused as well, so an unknown type gives null and not an exception.
    if (chartType == ctSimple || chartType == ctSchema || chartType > ctExtDepend) return nullptr;
    // Upper limit for the number of copies. Charts that report 2 graphs and 1 graph allow 3, and
    // the loop below stops adding copies at that number.
    const size_t count = static_cast<size_t>(first->GetGraphCount()) + static_cast<size_t>(second->GetGraphCount());
    TChartDataList graphs;
    for (TSba_ChartData* chart : {first, second}) {
        if (const auto* multi = dynamic_cast<const TSba_MultiChartData*>(chart)) {
            for (const auto& g : multi->BaseGraphs)
                if (graphs.size() < count) graphs.push_back(CopyForMerge(*g));
        } else if (graphs.size() < count) {
            graphs.push_back(CopyForMerge(*chart));
        }
    }
    if (graphs.empty()) return nullptr;  // two combined graphs without base graphs

    // The common granularity starts at the first graph's value and is raised to the largest
    // minimum among all graphs. With a first value of 5 and minimums of 1 and 10, the result is
    // 10. A correlation with a stairs graph starts from 1 instead, so with minimums of 1 and 3 it
    // ends at 3 and not at 5.
    float granularity = static_cast<float>(graphs.front()->GetGranularityValue());
    if (chartType == ctCorrelate && std::any_of(graphs.begin(), graphs.end(), [](auto& g) { return DisplaysAsStairs(*g); }))
        granularity = 1;
    for (auto& g : graphs) granularity = std::max(granularity, static_cast<float>(g->GetMinimumGranularity()));
    for (auto& g : graphs) {
        // Read before SetGranularityScale, since afterwards the old value is gone. FirstRun is
        // cleared only on graphs whose granularity really changes. Both sides are floats, so
        // rounding in the conversion does not count as a change.
        const float former = static_cast<float>(g->GetGranularityValue());
        g->SetGranularityScale(granularity);
        if (former != granularity)
            if (TSba_Data* data = g->GetData()) data->FirstRun = false;
    }

    std::unique_ptr<TSba_ChartData> merged;
    // Types other than Correlate all become an overlay. The requested type is not stored in the
    // merged data; MergeCharts passes it to the chart.
    if (chartType == ctCorrelate)
        merged = std::make_unique<TSba_CorrelateData>(std::move(graphs));
    else
        merged = std::make_unique<TSba_OverlayData>(std::move(graphs));
    merged->Title = title;
    return merged;
}

std::unique_ptr<TSba_Chart> TSba_ChartFactory::CreateChartFromFile(const std::string& fileName,
                                                                  const TSba_ResultArray& results) {
    // The data is created first and then moved into the chart, so a bad chart type or missing file
    // throws before a chart exists.
    auto data = CreateChartDataForFile(fileName, results);
    return TSba_Chart::CreateFromFile(std::move(data), fileName);
}

std::unique_ptr<TSba_Chart> TSba_ChartFactory::CreateChartFromTemplate(const TSba_ChartTemplate& tmpl,
                                                                      const TSba_ResultArray& results) {
    // For a Schema template this is null, and the chart is created with null data.
    auto data = CreateChartDataForTemplate(tmpl, results);
    auto chart = TSba_Chart::CreateFromTemplate(std::move(data), tmpl);
    // Sets the type explicitly for these cases. A Tile and an Overlay template yield the same data
    // class, so the data cannot supply the difference.
    switch (tmpl.ChartType) {
        case ctOverlay:
        case ctTile:
        case ctBreakdown:
        case ctMultiDisp:
        case ctExtDepend: chart->SetChartType(tmpl.ChartType); break;
        default: break;
    }
    return chart;
}

std::unique_ptr<TSba_Chart> TSba_ChartFactory::MergeCharts(uint8_t chartType, TSba_Chart* first, TSba_Chart* second,
                                                          const std::string& title) {
    // A missing chart is passed on as null data, for which MergeChartData returns null.
    auto data = MergeChartData(chartType, first ? first->GetChartData() : nullptr,
                               second ? second->GetChartData() : nullptr, title);
    if (!data) return nullptr;
    auto chart = TSba_Chart::CreateWithData(std::move(data), chartType);
    // MergeChartData has set this title on the data; the chart holds its own.
    chart->Title = title;
    return chart;
}

bool TSba_ChartFactory::CacheTemplateGraph(const std::string& templateName, const TSba_ResultArray& results) {
    const std::string file = TemplateDefFile(templateName);
    const auto tmpl = TSba_ChartTemplate::CreateFromFile(file);
    if (tmpl->ChartType != ctSimple) return true;
    // Compares the name stored in the loaded template, not the argument, because cached graphs are
    // found by their own template names.
    if (FindCached(tmpl->TemplateName)) return false;
    auto data = CreateChartDataForResults(kSingleChartDataClass, file, results);
    if (!data->Percentile && IsSingleGraph(*data)) {
        data->Build();
        // The graph itself moves into the cache without the copy that AddToCache makes, since
        // nobody else needs it. Its table is not closed here.
        cache_.push_back(std::move(data));
    }
    return true;
}

void TSba_ChartFactory::SaveCacheIndex(const TSba_Result& result) {
    const std::string dir = result.GetSessionDir();
    // A session folder "work/S1" gives "work/S1/S1.sba".
    SaveCacheIndexTo(dir + "/" + ExtractFileName(dir) + ".sba");
}

void TSba_ChartFactory::SaveCacheIndexTo(const std::string& fileName) {
    TMemIniFile ini(fileName);
    // The count tells a reader how many sections belong to the index. Three cached graphs give a
    // count of 3 and the sections Graph_0 to Graph_2, in cache order; an empty cache writes 0 and
    // no graph section.
    ini.WriteInteger(kCacheSection, "NumberOfGraphs", static_cast<int64_t>(cache_.size()));
    for (size_t i = 0; i < cache_.size(); ++i) {
        TSba_ChartData& cached = *cache_[i];
        cached.RebindDatabase();
        const std::string section = "Graph_" + IntToStr(static_cast<int64_t>(i));
        ini.WriteString(section, "TemplateName", TemplateNameOf(cached));
        ini.WriteString(section, "TableNum", cached.ResultTable);
    }
    // The values are collected in memory up to this point; without this call they would not reach
    // the file.
    ini.UpdateFile();
}

}  // namespace sba
