#include "SbaMultiChartData.h"

#include <algorithm>
#include <limits>
#include <set>

#include "ChartTextCap.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "SbaBreakdownData.h"
#include "SbaChartDataClasses.h"
#include "SbaConstants.h"
#include "SbaCorrelateData.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverDataModule.h"
#include "SbaFilter.h"
#include "SbaMultiDispData.h"
#include "SbaOverlayData.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "TextUtils.h"

namespace sba {

namespace {

constexpr char kBasicInfo[] = "BasicInfo";

// The name a result is shown by: its result file's name.
std::string ResultName(const TSba_Result* result) {
    if (!result) return "";
    const size_t p = result->ResultPath.find_last_of("\\/");
    return p == std::string::npos ? result->ResultPath : result->ResultPath.substr(p + 1);
}

bool IsBreakdownOrMultiDisp(const TSba_ChartData& graph) {
    const std::string name = graph.ClassName();
    return name == kBreakdownDataClass || name == kMultiDispDataClass;
}

// The definition file of a template of the data directory; a name that is not one plain path
// component is a missing file.
std::string TemplateFile(const std::string& name) {
    if (!IsPlainFileName(name)) throw EIniFileException("Missing graph definition file " + name);
    return GetDataPath() + name + ".def";
}

}  // namespace

bool IsSingleGraph(const TSba_ChartData& graph) {
    const std::string name = graph.ClassName();
    return name == kSingleChartDataClass || name == kExtDependDataClass;
}

bool DisplaysAsStairs(const TSba_ChartData& graph) {
    const auto* single = dynamic_cast<const TSba_SingleChartData*>(&graph);
    return single && single->DisplayAsStairs;
}

std::unique_ptr<TSba_ChartData> CopyBaseGraph(const TSba_ChartData& graph) {
    if (const auto* correlate = dynamic_cast<const TSba_CorrelateData*>(&graph))
        return TSba_CorrelateData::CreateCopy(*correlate);
    if (const auto* overlay = dynamic_cast<const TSba_OverlayData*>(&graph)) return TSba_OverlayData::CreateCopy(*overlay);
    if (IsSingleGraph(graph)) return GetChartDataClass(kSingleChartDataClass).CreateCopy(graph);
    throw EAssertionFailed("Cannot copy a base graph of class " + graph.ClassName(), __FILE__, __LINE__);
}

TSba_MultiChartData::TSba_MultiChartData() = default;

TSba_MultiChartData::TSba_MultiChartData(TChartDataList graphs) : BaseGraphs(std::move(graphs)) {
    for (auto& g : BaseGraphs) g->SetStandalone(false);
    ViewState = 1;
}

TSba_MultiChartData::~TSba_MultiChartData() {
    // The series infos of an overlay are the base graphs': forget them before the graphs go.
    if (!SeriesInfos.OwnsObjects()) SeriesInfos.Clear();
    BaseGraphs.clear();
}

void TSba_MultiChartData::LoadFromFile(TSba_Result* result, const std::string& defFile, bool applyGlobalFilter) {
    SetResult(result);
    LoadFromIni(defFile);
    if (applyGlobalFilter) ApplyGlobalFilter();
}

TSba_ChartData& TSba_MultiChartData::First() const {
    if (BaseGraphs.empty()) throw EAssertionFailed("Multi graph without base graphs", __FILE__, __LINE__);
    return *BaseGraphs.front();
}

void TSba_MultiChartData::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TSba_MultiChartData*>(&source);
    if (!src || src == this) return;
    TChartDataList copies;
    for (const auto& g : src->BaseGraphs) copies.push_back(CopyBaseGraph(*g));
    TSba_ChartData::Assign(source);
    if (!SeriesInfos.OwnsObjects()) SeriesInfos.Clear();
    BaseGraphs = std::move(copies);
}

void TSba_MultiChartData::GetDataAsText(TStringList& lines) {
    TSba_ChartData::GetDataAsText(lines);
    const std::string typeName = GetTypeName();
    lines.Add("Graph Type: \t" + typeName);
    size_t next = 0;
    const bool listed = !IsBreakdownOrMultiDisp(*this);
    auto title = [&](size_t i) { return i < BaseGraphs.size() ? BaseGraphs[i]->Title : std::string(); };
    if (typeName == kCorrelateTypeName) {
        lines.Add("Base Graph: \t" + title(0));
        lines.Add("Additional: \t" + title(1));
        next = 2;
    } else if (listed) {
        lines.Add("Graph 1: \t\t" + title(0));
        next = 1;
    }
    if (listed)
        for (size_t i = next; i < BaseGraphs.size(); ++i)
            lines.Add("Graph " + IntToStr(static_cast<int64_t>(i + 1)) + ": \t\t" + title(i));
    if (HasMixedResults()) {
        std::string line = "Results: \t\t" + ResultName(GetResultByIndex(0));
        std::set<const TSba_Result*> listedResults{GetResultByIndex(0)};
        for (size_t i = 1; i < BaseGraphs.size(); ++i) {
            const TSba_Result* r = BaseGraphs[i]->GetResult();
            if (listedResults.insert(r).second) line += "\r\t" + ResultName(r);
        }
        lines.Add(line);
    } else {
        lines.Add("Result: \t\t" + ResultName(GetResult()));
    }
}

// ---- Base graph 0

TSba_Data* TSba_MultiChartData::GetData() { return First().GetData(); }
TSba_GranularityData* TSba_MultiChartData::GetGranularityList() { return First().GetGranularityList(); }
double TSba_MultiChartData::GetGranularityValue() { return First().GetGranularityValue(); }
void TSba_MultiChartData::GetGranularity(double& value, int32_t& unit) { First().GetGranularity(value, unit); }
std::string TSba_MultiChartData::GetGranularityName() { return First().GetGranularityName(); }
std::string TSba_MultiChartData::GetTimeAxisFormat() { return First().GetTimeAxisFormat(); }
void TSba_MultiChartData::GetDefaultDisplayOptions(TDisplayOptions& options) const {
    First().GetDefaultDisplayOptions(options);
}
bool TSba_MultiChartData::GetSetPieToPercent() { return First().GetSetPieToPercent(); }
bool TSba_MultiChartData::IsAbsoluteTime() { return !BaseGraphs.empty() && BaseGraphs[0]->IsAbsoluteTime(); }
bool TSba_MultiChartData::IsTimeBased() { return !BaseGraphs.empty() && BaseGraphs[0]->IsTimeBased(); }
std::string TSba_MultiChartData::GetXAxisTitle() {
    return BaseGraphs.empty() ? std::string() : BaseGraphs[0]->GetXAxisTitle();
}

// ---- The current base graph

TSba_ChartData* TSba_MultiChartData::GetCurrentGraph() {
    if (BaseGraphs.empty()) throw EAssertionFailed("Multi graph without base graphs", __FILE__, __LINE__);
    const size_t i = ViewState < 0 ? 0 : std::min(static_cast<size_t>(ViewState), BaseGraphs.size() - 1);
    return BaseGraphs[i].get();
}

TSba_SelectString* TSba_MultiChartData::GetSelectString() { return GetCurrentGraph()->GetSelectString(); }
TSba_FilterData* TSba_MultiChartData::GetFilter() { return GetCurrentGraph()->GetFilter(); }
TSba_GroupByData* TSba_MultiChartData::GetAdditionalGroupBy() { return GetCurrentGraph()->GetAdditionalGroupBy(); }
TSba_GraphMetaDataInfo* TSba_MultiChartData::GetMetaData() { return GetCurrentGraph()->GetMetaData(); }
TSba_Dimension* TSba_MultiChartData::AddFilterValue(const std::string& dimension, const std::string& value, bool basic,
                                                    bool exclusive) {
    return GetCurrentGraph()->AddFilterValue(dimension, value, basic, exclusive);
}
void TSba_MultiChartData::AddGroupBy(const std::string& name, bool basic) { GetCurrentGraph()->AddGroupBy(name, basic); }
std::unique_ptr<TStringList> TSba_MultiChartData::GetAvailableGroupBy() {
    return GetCurrentGraph()->GetAvailableGroupBy();
}
void TSba_MultiChartData::ClearAdditionalFilter(bool keepHidden) { GetCurrentGraph()->ClearAdditionalFilter(keepHidden); }

// ---- Every base graph

void TSba_MultiChartData::SetUseQueryCache(bool flag) {
    UseQueryCache = flag;
    for (auto& g : BaseGraphs) g->SetUseQueryCache(flag);
}
void TSba_MultiChartData::SetGranularityValue(const std::string& dimension, int32_t unit, double value) {
    for (auto& g : BaseGraphs) g->SetGranularityValue(dimension, unit, value);
}
void TSba_MultiChartData::SetGranularityScale(double seconds) {
    for (auto& g : BaseGraphs) g->SetGranularityScale(seconds);
}
void TSba_MultiChartData::DropResultTable() {
    for (auto& g : BaseGraphs) g->DropResultTable();
}
void TSba_MultiChartData::DropMadeResultTables() {
    for (auto& g : BaseGraphs) g->DropMadeResultTables();
}
void TSba_MultiChartData::CommitResultTable() {
    for (auto& g : BaseGraphs) g->CommitResultTable();
}
void TSba_MultiChartData::DropKeptResultTable() {
    for (auto& g : BaseGraphs) g->DropKeptResultTable();
}
void TSba_MultiChartData::ApplyGlobalFilter() {
    for (auto& g : BaseGraphs) g->ApplyGlobalFilter();
}
void TSba_MultiChartData::ApplyGlobalFilterIfEnabled() {
    for (auto& g : BaseGraphs) g->ApplyGlobalFilterIfEnabled();
}
void TSba_MultiChartData::DisableStatistics() {
    for (auto& g : BaseGraphs) g->DisableStatistics();
}
void TSba_MultiChartData::EnableStatistics() {
    for (auto& g : BaseGraphs) g->EnableStatistics();
}
void TSba_MultiChartData::DropData() {
    for (auto& g : BaseGraphs) g->DropData();
}

void TSba_MultiChartData::RebindDatabase() {
    TSba_Result* result = GetResult();
    if (!result) return;
    for (auto& g : BaseGraphs)
        if (TSba_Data* data = g->GetData())
            data->Driver().SetDatabase(result->GetDatabase());
}

void TSba_MultiChartData::SetAbsoluteTime(bool flag) {
    TSba_ChartData::SetAbsoluteTime(flag);
    for (auto& g : BaseGraphs) g->SetAbsoluteTime(flag);
}

void TSba_MultiChartData::ResetFilterToTemplate(bool keepHidden) {
    if (GetTypeName() == kCorrelateTypeName) {
        if (BaseGraphs.size() > 1) BaseGraphs[1]->ResetFilterToTemplate(keepHidden);
        return;
    }
    for (auto& g : BaseGraphs) g->ResetFilterToTemplate(keepHidden);
}

// ---- Computed over the base graphs

bool TSba_MultiChartData::IsAggregated() {
    return std::any_of(BaseGraphs.begin(), BaseGraphs.end(), [](auto& g) { return g->IsAggregated(); });
}
bool TSba_MultiChartData::IsMemberStdMonitor() {
    return std::any_of(BaseGraphs.begin(), BaseGraphs.end(), [](auto& g) { return g->IsMemberStdMonitor(); });
}
bool TSba_MultiChartData::IsVuserEventMeter() {
    return std::any_of(BaseGraphs.begin(), BaseGraphs.end(), [](auto& g) { return g->IsVuserEventMeter(); });
}
bool TSba_MultiChartData::IsFilterAsTemplate() {
    return std::all_of(BaseGraphs.begin(), BaseGraphs.end(), [](auto& g) { return g->IsFilterAsTemplate(); });
}
bool TSba_MultiChartData::IsFilterApplicable(const TSba_FilterData& filter) {
    return std::any_of(BaseGraphs.begin(), BaseGraphs.end(), [&](auto& g) { return g->IsFilterApplicable(filter); });
}
bool TSba_MultiChartData::ApplyFilter(const TSba_FilterData& filter) {
    bool changed = false;
    for (auto& g : BaseGraphs) changed = g->ApplyFilter(filter) || changed;
    return changed;
}
bool TSba_MultiChartData::MergeFilterFunctions(const TSba_FilterData& filter) {
    return std::any_of(BaseGraphs.begin(), BaseGraphs.end(), [&](auto& g) { return g->MergeFilterFunctions(filter); });
}

double TSba_MultiChartData::GetMinimumGranularity() {
    double result = 1;
    for (auto& g : BaseGraphs) result = std::max(result, g->GetMinimumGranularity());
    return result;
}

void TSba_MultiChartData::GetTemplateNames(TStringList& lines) {
    lines.Clear();
    TStringList own;
    for (auto& g : BaseGraphs) {
        g->GetTemplateNames(own);
        if (IsSingleGraph(*g)) {
            if (own.Count() > 0) lines.Add(own[0]);
        } else {
            lines.AddStrings(own);
        }
    }
}

int32_t TSba_MultiChartData::ShowBreakdownLevel(int32_t pathId, bool treeBased, const std::string&) {
    for (auto& g : BaseGraphs)
        if (const int32_t code = g->ShowBreakdownLevel(pathId, treeBased, ""); code != 0) return code;
    return 0;
}

void TSba_MultiChartData::SetResult(TSba_Result* result) { Result = result; }

TSba_Result* TSba_MultiChartData::GetResult() const { return GetResultByIndex(0); }

void TSba_MultiChartData::SplitMeasurementName(const std::string& name, TStringList& strings, bool append,
                                               bool stripValueSuffix) {
    auto* single = BaseGraphs.size() > 1 ? dynamic_cast<TSba_SingleChartData*>(BaseGraphs[1].get()) : nullptr;
    if (!single) {
        strings.Clear();
        return;
    }
    single->SplitMeasurementName(name, strings, append, stripValueSuffix);
}

TSba_Result* TSba_MultiChartData::GetResultByIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= BaseGraphs.size())
        throw EAssertionFailed("Result Index out of bounds", __FILE__, __LINE__);
    return BaseGraphs[static_cast<size_t>(index)]->GetResult();
}

bool TSba_MultiChartData::HasMixedResults() const {
    bool haveFirst = false;
    const TSba_Result* first = nullptr;
    for (const auto& g : BaseGraphs) {
        if (const auto* multi = dynamic_cast<const TSba_MultiChartData*>(g.get())) {
            if (multi->HasMixedResults()) return true;
            continue;
        }
        const TSba_Result* r = g->GetResult();
        if (!haveFirst) {
            first = r;
            haveFirst = true;
        } else if (r != first) {
            return true;
        }
    }
    return false;
}

// ---- Building

int32_t TSba_MultiChartData::Build() {
    NotReady = false;
    for (auto& g : BaseGraphs) {
        if (const int32_t code = g->Build(); code != 0) {
            NotReady = true;
            return code;
        }
    }
    return 0;
}

int32_t TSba_MultiChartData::Rebuild() {
    TSba_ChartData& first = First();
    const double granularity = first.GetGranularityValue();
    first.Rebuild();
    for (size_t i = 1; i < BaseGraphs.size(); ++i) BaseGraphs[i]->SetGranularityScale(granularity);
    return TSba_ChartData::Rebuild();
}

bool TSba_MultiChartData::RebuildWithRange(bool applyStatistics, double granularity, double from, double to) {
    for (auto& g : BaseGraphs) {
        if (TSba_Data* data = g->GetData()) data->FirstRun = false;
        g->SetModified(true);
    }
    if (from != -1 && to != -1) SetTimeFilterRange(false, from, to);
    if (granularity != -1) SetGranularityScale(granularity);
    SetModified(true);
    if (applyStatistics)
        EnableStatistics();
    else
        DisableStatistics();
    Build();
    return !NotReady;
}

bool TSba_MultiChartData::GetValueRange(double& from, double& to) {
    constexpr double kStartMin = 2147483647.0;
    constexpr double kStartMax = -2147483647.0;
    double lo = kStartMin, hi = kStartMax;
    for (auto& g : BaseGraphs) {
        double a = 0, b = 0;
        if (!g->GetValueRange(a, b)) continue;
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    if (!(lo < kStartMin && hi > kStartMax)) return false;
    from = lo;
    to = hi;
    return true;
}

void TSba_MultiChartData::SetTimeFilterRange(bool exclusive, double from, double to) {
    const int32_t saved = ViewState;
    try {
        for (size_t i = 0; i < BaseGraphs.size(); ++i) {
            ViewState = static_cast<int32_t>(i);
            BaseGraphs[i]->SetTimeFilterRange(exclusive, from, to);
        }
    } catch (...) {
        ViewState = saved;
        throw;
    }
    ViewState = saved;
}

void TSba_MultiChartData::ClearTimeFilterRange() {
    const int32_t saved = ViewState;
    try {
        for (size_t i = 0; i < BaseGraphs.size(); ++i) {
            ViewState = static_cast<int32_t>(i);
            BaseGraphs[i]->ClearTimeFilterRange();
        }
    } catch (...) {
        ViewState = saved;
        throw;
    }
    ViewState = saved;
}

void TSba_MultiChartData::SetStandardized(bool flag) {
    Standardized = flag;
    for (auto& g : BaseGraphs) g->SetStandardized(flag);
}

void TSba_MultiChartData::SetSmartCorrelation(bool flag) {
    SmartCorrelation = flag;
    for (auto& g : BaseGraphs) g->SetSmartCorrelation(flag);
}

void TSba_MultiChartData::Standardize() {
    for (TSba_SeriesInfo* info : GetSeriesInfos())
        if (info) info->StandardizeAll();
    SetStandardized(true);
}

void TSba_MultiChartData::Unstandardize() {
    for (TSba_SeriesInfo* info : GetSeriesInfos())
        if (info) info->UnstandardizeAll();
    SetStandardized(false);
}

// ---- Definition files

std::unique_ptr<TSba_ChartData> TSba_MultiChartData::LoadBaseGraph(const std::string& file) {
    const TMemIniFile ini(file);
    const std::string type = ini.ReadString(kBasicInfo, "ChartType", "Simple");
    const char* className = type == "ExtDepend" ? kExtDependDataClass : kSingleChartDataClass;
    return GetChartDataClass(className).CreateFromFile(Result, file, false);
}

void TSba_MultiChartData::LoadTemplateGraphs(TCustomIniFile& ini, const TStringList& names) {
    TChartDataList graphs;
    TChartTextCap cap(ini.FileName());
    for (int32_t i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        auto graph = LoadBaseGraph(TemplateFile(name));
        if (const std::string title = cap.Read(ini, name, "Title", ""); !title.empty()) graph->Title = title;
        if (auto* single = dynamic_cast<TSba_SingleChartData*>(graph.get())) {
            if (const std::string x = cap.Read(ini, name, "XAxisTitle", ""); !x.empty()) single->XAxisTitle = x;
            if (const std::string y = cap.Read(ini, name, "YAxisTitle", ""); !y.empty()) single->YAxisTitle = y;
        }
        if (const int32_t n = ini.ReadInteger(name, "NumAdditionalFilters", 0); n > 0)
            graph->GetFilter()->LoadFromIni(ini, n, name + "_AdditionalFilter", "DimensionFunctions");
        graphs.push_back(std::move(graph));
    }
    BaseGraphs = std::move(graphs);
}

std::string TSba_MultiChartData::BaseGraphFile(const std::string& defFile, size_t i) {
    std::string base = defFile;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".def") == 0) base.resize(base.size() - 4);
    return base + "_BaseGraph" + IntToStr(static_cast<int64_t>(i)) + ".def";
}

void TSba_MultiChartData::LoadFromIni(const std::string& defFile) {
    Committed = true;
    ViewState = 1;
    TMemIniFile ini(defFile);
    Title = TChartTextCap(defFile).Read(ini, kBasicInfo, "Title", "");
    if (!SeriesInfos.OwnsObjects()) SeriesInfos.Clear();
    const std::string templates = ini.ReadString(kBasicInfo, "TemplateGraphs", "");
    if (!templates.empty()) {
        TStringList names;
        SplitCommaList(templates, names, false);
        LoadTemplateGraphs(ini, names);
    } else {
        const int32_t count = ini.ReadInteger(kBasicInfo, "NumGraphs", 0);
        if (count <= 0) throw EIniDataMissingException("Base Graphs not defined!");
        TChartDataList graphs;
        for (int32_t i = 0; i < count; ++i) graphs.push_back(LoadBaseGraph(BaseGraphFile(defFile, static_cast<size_t>(i))));
        BaseGraphs = std::move(graphs);
    }
    if (BaseGraphs.empty()) return;
    AbsoluteTime = BaseGraphs[0]->IsAbsoluteTime();
    const double granularity = BaseGraphs[0]->GetGranularityValue();
    for (auto& g : BaseGraphs) g->SetGranularityScale(granularity);
    Standardized = BaseGraphs[0]->IsStandardized();
}

void TSba_MultiChartData::WriteBaseGraphFile(const std::string& defFile, size_t i, TSba_SeriesInfo* info, bool flag) {
    TSba_ChartData& g = *BaseGraphs[i];
    // Info is lent to the base graph while it writes: its group neither frees its own info nor
    // takes over the lent one.
    TSba_SeriesInfosGroup& group = g.SeriesInfos;
    struct TLend {
        TSba_SeriesInfosGroup& group;
        bool owns;
        bool added = false;
        TSba_SeriesInfo* current = nullptr;
        TSba_SeriesInfo* saved = nullptr;
        bool lent = false;
        ~TLend() {
            if (lent) group.SetPair(0, current, saved);
            if (added) group.SetCount(0);
            group.SetOwnsObjects(owns);
        }
    } lend{group, group.OwnsObjects()};
    if (info && info != g.GetSeriesInfo(0)) {
        group.SetOwnsObjects(false);
        if (group.Count() == 0) {
            group.SetCount(1);
            lend.added = true;
        }
        group.GetPair(0, lend.current, lend.saved);
        group.SetPair(0, info, lend.saved);
        lend.lent = true;
    }
    TMemIniFile file(BaseGraphFile(defFile, i));
    file.Clear();
    g.SaveToIni(file, flag);
    file.UpdateFile();
}

void TSba_MultiChartData::SaveToIni(TCustomIniFile& ini, bool flag) {
    for (size_t i = 0; i < BaseGraphs.size(); ++i)
        WriteBaseGraphFile(ini.FileName(), i, GetSeriesInfo(static_cast<int32_t>(i)), flag);
    ini.WriteInteger(kBasicInfo, "NumGraphs", static_cast<int64_t>(BaseGraphs.size()));
}

void TSba_MultiChartData::SaveAsBaseGraph(const std::string& name, TStringList& names) {
    for (size_t i = 0; i < BaseGraphs.size(); ++i) BaseGraphs[i]->SaveAsBaseGraph(BaseGraphFile(name, i), names);
    names.Add(name);
}

}  // namespace sba
