// Filters, group-by and select-order helpers of a single chart data.
#include "FileSystem.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaTexts.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

// Edits and queries the slice of one chart data: the filters, group-by names and select order held
// in the object that DataSource() returns. When a global or passed filter is applied, dimensions
// the metadata does not know are skipped, so one filter can be offered to graphs of different
// kinds. Resetting to the template clears the additional filter and group-by first, then refills
// them from the definition file that TemplateFile() names.
constexpr uint16_t InvalidSelectOrderText = 65307;
constexpr char GraphDefinitions[] = "Graph Definitions";

// False for an empty dimension and for one that holds the text beside others, so an exclusive add
// rewrites the values in both cases.
bool HoldsOnly(const TSba_Dimension& d, const std::string& text) {
    if (d.GetCount() != 1) return false;
    std::string value;
    d.GetValueText(0, value);
    return value == text;
}

bool HoldsText(const TSba_Dimension& d, const std::string& text) {
    for (int32_t i = 0; i < d.GetCount(); ++i) {
        std::string value;
        d.GetValueText(i, value);
        if (value == text) return true;
    }
    return false;
}

}  // namespace

TSba_SelectString* TSba_SingleChartData::GetSelectString() { return &DataSource().SelectString; }
TSba_FilterData* TSba_SingleChartData::GetFilter() { return &DataSource().Filter.Additional; }
TSba_GroupByData* TSba_SingleChartData::GetAdditionalGroupBy() { return &DataSource().GroupBy.Additional; }
TSba_GranularityData* TSba_SingleChartData::GetGranularityList() { return &DataSource().Granularity.Data; }
TSba_GraphMetaDataInfo* TSba_SingleChartData::GetMetaData() { return &DataSource().Metadata; }

TSba_Dimension* TSba_SingleChartData::AddFilterValue(const std::string& dimension, const std::string& value,
                                                     bool basic, bool exclusive) {
    return AddFilterValue(dimension, Variant(value), basic, exclusive);
}

// Returns null when the dimension is neither in the chosen filter nor in the metadata, so callers
// must test the result. With exclusive set, the given value replaces the others; without it, the
// value joins them.
TSba_Dimension* TSba_SingleChartData::AddFilterValue(const std::string& dimension, const Variant& value, bool basic,
                                                     bool exclusive) {
    TSba_Data& data = DataSource();
    TSba_FilterData& filter = basic ? data.Filter.Basic : data.Filter.Additional;
    bool changed = false;
    TSba_Dimension* d = filter.FindDimension(dimension);
    if (!d) {
        const TSba_Dimension* known = data.Metadata.FindDimension(dimension);
        if (!known) return nullptr;
        // The new entry starts from the metadata's dimension, and adding it is a change even if no
        // value follows.
        d = filter.AddDimension(*known, false);
        changed = true;
    }
    // Values cleared or added count as a change, also when their number stays.
    const int32_t before = d->GetCount();
    // An empty value with exclusive clears the dimension. Without exclusive the values stay,
    // though the dimension itself may just have been added.
    if (value.IsEmptyOrNull()) {
        if (exclusive && !d->IsEmpty()) {
            d->ClearValues();
            changed = true;
        }
    } else if (auto* ids = dynamic_cast<TSba_IdsDimension*>(d)) {
        const int32_t id = static_cast<int32_t>(value.AsInt64());
        if (exclusive && !(ids->GetIdCount() == 1 && ids->ContainsId(id))) {
            // Replacing id 5 by id 7 leaves the count at 1 before and after, so the count
            // comparison at the end would miss it; the flag is raised here instead.
            changed = changed || ids->GetIdCount() > 0;
            ids->ClearValues();
        }
        ids->AddId(id);
    } else if (dynamic_cast<TSba_DiscreteDimension*>(d)) {
        const std::string text = value.AsString();
        if (exclusive && !HoldsOnly(*d, text)) {
            changed = changed || !d->IsEmpty();
            d->ClearValues();
        }
        // A text already held is not added twice. Repeating the same exclusive value therefore
        // changes nothing and does not mark the graph modified.
        if (!HoldsText(*d, text)) d->AddValue(text);
    }
    if (d->GetCount() != before) changed = true;
    if (changed) SetModified(true);
    return d;
}

void TSba_SingleChartData::AddGroupBy(const std::string& name, bool basic) {
    TSba_Data& data = DataSource();
    (basic ? data.GroupBy.Basic : data.GroupBy.Additional).Add(name);
    SetModified(true);
}

// Basic names come first, then the additional ones, and the caller owns the new list.
// MergeDependentGroupBy uses it with both parts to see which names are already taken.
std::unique_ptr<TStringList> TSba_SingleChartData::GetGroupByList(bool basicToo) {
    TSba_Data& data = DataSource();
    auto list = std::make_unique<TStringList>();
    auto add = [&list](const TSba_GroupByData& g) {
        for (int i = 0; i < g.Count(); ++i) {
            std::string name;
            g.GetItem(i, name);
            list->Add(name);
        }
    };
    if (basicToo) add(data.GroupBy.Basic);
    add(data.GroupBy.Additional);
    return list;
}

// Offers the names a user could still group by: discrete and id dimensions that are in neither
// group-by list.
std::unique_ptr<TStringList> TSba_SingleChartData::GetAvailableGroupBy() {
    TSba_Data& data = DataSource();
    auto list = std::make_unique<TStringList>();
    for (int32_t i = 0; i < data.Metadata.DimensionCount(); ++i) {
        const TSba_Dimension* d = data.Metadata.GetDimension(i);
        // A null dimension fails both casts and is skipped here, before its name is read on the
        // next line.
        if (!dynamic_cast<const TSba_DiscreteDimension*>(d) && !dynamic_cast<const TSba_IdsDimension*>(d)) continue;
        if (data.GroupBy.Basic.Contains(d->Dimension) || data.GroupBy.Additional.Contains(d->Dimension)) continue;
        list->Add(d->Dimension);
    }
    return list;
}

// Steps from one column to the next whose code is below rsMinValue, passing over the columns at or
// above it. With such columns at 0 and 3 only, index 0 becomes 3. After the last one the index
// equals OrderCount(), which callers must treat as the end, since passing it in again throws.
void TSba_SingleChartData::NextValueColumn(int32_t& index) {
    const TSba_SelectStringData& select = DataSource().SelectString.Data;
    if (index < 0 || index >= select.OrderCount() || select.GetResultSetCode(index) >= rsMinValue)
        throw ESba_InvalidSelectOrder(LoadSbaText(InvalidSelectOrderText));
    ++index;
    while (index < select.OrderCount() && select.GetResultSetCode(index) >= rsMinValue) ++index;
}

// ---- Global filter and filters

void TSba_SingleChartData::ApplyGlobalFilter() {
    TSba_Data& data = DataSource();
    const TSba_FilterData* global = Result ? Result->GlobalFilter() : nullptr;
    if (!global) return;
    for (int32_t i = 0; i < global->GetDimensionCount(); ++i) {
        const TSba_Dimension* d = global->GetDimension(i);
        if (!data.Metadata.FindDimension(d->Dimension)) continue;
        data.Filter.Additional.AddDimension(*d, true);
        SetModified(true);
    }
    const bool changed = data.Filter.Additional.DimeFuncs.Combine(data.Metadata.Functions, global->DimeFuncs);
    // The or keeps a flag already raised in the loop; passing only the result for the functions
    // would clear it when no function changed.
    SetModified(Modified || changed);
}

// The global filter goes only to a graph whose definition was its own template, as LoadFromIni
// found it.
void TSba_SingleChartData::ApplyGlobalFilterIfEnabled() {
    if (LoadedFromTemplate) ApplyGlobalFilter();
}

// True when something was applied. A dimension known to the metadata counts as a change even if
// its values are the same as before.
bool TSba_SingleChartData::ApplyFilter(const TSba_FilterData& filter) {
    TSba_Data& data = DataSource();
    bool changed = false;
    auto touch = [&] {
        SetModified(true);
        Built = Committed = true;
        changed = true;
    };
    for (int32_t i = 0; i < filter.GetDimensionCount(); ++i) {
        const TSba_Dimension* d = filter.GetDimension(i);
        if (!data.Metadata.FindDimension(d->Dimension)) continue;
        data.Filter.Additional.AddDimension(*d, true);
        touch();
    }
    if (data.Filter.Additional.DimeFuncs.GetCount() != filter.DimeFuncs.GetCount() &&
        data.Filter.Additional.DimeFuncs.Combine(data.Metadata.Functions, filter.DimeFuncs))
        touch();
    return changed;
}

// A pure question: the functions are combined in a copy, so the live filter stays as it is
// whatever the answer.
bool TSba_SingleChartData::IsFilterApplicable(const TSba_FilterData& filter) {
    TSba_Data& data = DataSource();
    for (int32_t i = 0; i < filter.GetDimensionCount(); ++i)
        if (data.Metadata.FindDimension(filter.GetDimension(i)->Dimension)) return true;
    TSba_DimeFuncList copy;
    copy.CopyFrom(data.Filter.Additional.DimeFuncs);
    return copy.Combine(data.Metadata.Functions, filter.DimeFuncs);
}

// Combines the functions into the live filter, unlike IsFilterApplicable. One known dimension is
// enough to return true at once, and then the functions are not touched.
bool TSba_SingleChartData::MergeFilterFunctions(const TSba_FilterData& filter) {
    TSba_Data& data = DataSource();
    for (int32_t i = 0; i < filter.GetDimensionCount(); ++i)
        if (data.Metadata.FindDimension(filter.GetDimension(i)->Dimension)) return true;
    return data.Filter.Additional.DimeFuncs.Combine(data.Metadata.Functions, filter.DimeFuncs);
}

// With keepHidden, dimensions whose name is hidden stay in the filter, and only those the user can
// see are removed. The additional group-by is emptied in both cases.
void TSba_SingleChartData::ClearAdditionalFilter(bool keepHidden) {
    TSba_Data& data = DataSource();
    TSba_FilterData& additional = data.Filter.Additional;
    if (!keepHidden) {
        additional.Clear();
    } else {
        // Names are collected first and removed afterwards, because removing inside the loop would
        // disturb the indexes it walks.
        TStringList shown;
        for (int32_t i = 0; i < additional.GetDimensionCount(); ++i) {
            const TSba_Dimension* d = additional.GetDimension(i);
            std::string name = d->Dimension;
            data.NamesMap.GetDimensionName(d->InternalDimName, name);
            // Both the mapped name and the dimension's own name are tested, so hiding either one
            // keeps the dimension.
            if (!data.NamesMap.IsHiddenName(name) && !data.NamesMap.IsHiddenName(d->Dimension)) shown.Add(d->Dimension);
        }
        for (int i = 0; i < shown.Count(); ++i) additional.RemoveDimension(shown[i]);
    }
    data.GroupBy.Additional.Clear();
    SetModified(true);
}

// An empty result means that no template can be read, and callers test for it before opening a
// file. The name may have come from a definition file, so one that is not a plain file name is
// logged and refused.
std::string TSba_SingleChartData::TemplateFile() const {
    if (!IsPlainFileName(TemplateName)) {
        TraceLogger()->Error("Graph template name \"" + TemplateName + "\" names no file; read as missing");
        return "";
    }
    return GetDataPath() + TemplateName + ".def";
}

// On false neither output has been touched. The group-by list is optional: IsFilterAsTemplate
// passes null because it compares filters only.
bool TSba_SingleChartData::LoadTemplateAdditionalFilter(TSba_FilterData& filter, TSba_GroupByData* groupBy) {
    const std::string file = TemplateFile();
    if (file.empty() || !FileExists(file)) return false;
    TMemIniFile ini(file);
    filter.DimeFuncs.Clear();
    filter.LoadFromIni(ini, ini.ReadInteger(GraphDefinitions, "NumAdditionalFilters", 0), "AdditionalFilter",
                       "DimensionFunctions");
    if (groupBy) {
        TStringList names;
        SplitCommaList(ini.ReadString(GraphDefinitions, "AdditionalGroupBy", ""), names, false);
        for (int i = 0; i < names.Count(); ++i)
            if (!names[i].empty()) groupBy->Add(names[i]);
    }
    return true;
}

void TSba_SingleChartData::ResetFilterToTemplate(bool keepHidden) {
    ClearAdditionalFilter(keepHidden);
    TSba_Data& data = DataSource();
    // Needed for keepHidden, where the call above removes dimensions but leaves the functions in
    // place.
    data.Filter.Additional.DimeFuncs.Clear();
    // The template's names wait in a local list so that the result name can be put in front of
    // them.
    TSba_GroupByData names;
    LoadTemplateAdditionalFilter(data.Filter.Additional, &names);
    AddResultNameGroupBy();
    for (int i = 0; i < names.Count(); ++i) {
        std::string name;
        names.GetItem(i, name);
        data.GroupBy.Additional.Add(name);
    }
}

// Without a readable template the comparison is with an empty filter.
bool TSba_SingleChartData::IsFilterAsTemplate() {
    TSba_FilterData fromTemplate;
    LoadTemplateAdditionalFilter(fromTemplate, nullptr);
    return SameFilters(fromTemplate, DataSource().Filter.Additional);
}

void TSba_SingleChartData::AddResultNameFilter() {
    TSba_Data& data = DataSource();
    const TSba_Dimension* known = data.Metadata.FindDimension(kResultNameDimension);
    if (!known || !Result) return;
    // Works on a copy, since the metadata's own dimension must keep its values.
    auto d = known->CreateCopy(false);
    d->ClearValues();
    d->Negated = false;
    // The filter value is the last part of the result path: results/run7 gives run7.
    d->AddValue(ExtractFileName(ToSlashes(Result->ResultPath)));
    data.Filter.Additional.AddDimension(*d, true);
}

// True only when the name was added here; false both when the metadata has no such dimension and
// when the list already mentions it.
bool TSba_SingleChartData::AddResultNameGroupBy() {
    TSba_Data& data = DataSource();
    if (!data.Metadata.FindDimension(kResultNameDimension)) return false;
    std::string text;
    data.GroupBy.Additional.GetText(text);
    if (text.find(kResultNameDimension) != std::string::npos) return false;
    AddGroupBy(kResultNameDimension, false);
    return true;
}

// Only series info 0 is examined, and a graph without it counts as having no distinct results.
bool TSba_SingleChartData::HasDistinctResults() {
    const TSba_SeriesInfo* info = GetSeriesInfo(0);
    return info && HasDistinctResultNames(*info);
}

}  // namespace sba
