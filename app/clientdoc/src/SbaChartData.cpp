/*
 * Holds the behaviour that chart data classes share: copying, standardizing, aligning times,
 * finding session results and comparing filters. Many data accessors only throw here, so the
 * methods that call them need a subclass that overrides them. The time methods build on
 * GetTimeFilterRange and GetGranularityValue, while result lookups match the file name at the end
 * of a result's path. The free functions at the end turn value parts into series names and hints,
 * using dimensions found through the session metadata accessor.
 */
#include "SbaChartData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>

#include "SbaBreakdownTree.h"
#include "SbaContinuousDimension.h"
#include "SbaData.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaGroupBy.h"
#include "SbaIdsDimension.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"

namespace sba {

namespace {

// While this is nil, PartText writes ids as plain numbers.
TSessionMetadataAccessor sessionMetadata = nullptr;

// The part of a path after its last "\" or "/".
std::string FileNameOf(const std::string& path) {
    // Both separators count on every platform: "C:\res\r1" and "res/r1" each give "r1", and a path
    // ending in a separator gives an empty name.
    const size_t p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// A time a run can have: whole seconds of 32 bits. Times outside are never aligned.
bool IsRunTime(double time) { return time >= INT32_MIN && time <= INT32_MAX; }

}  // namespace

TSba_ChartDataBaseSettings::TSba_ChartDataBaseSettings() : BasicGroupBy(std::make_unique<TSba_GroupByData>()) {}
TSba_ChartDataBaseSettings::~TSba_ChartDataBaseSettings() = default;

void SetSessionMetadataAccessor(TSessionMetadataAccessor accessor) { sessionMetadata = accessor; }
TSessionMetadataAccessor GetSessionMetadataAccessor() { return sessionMetadata; }

TSba_ChartData::TSba_ChartData() = default;
TSba_ChartData::~TSba_ChartData() = default;

void TSba_ChartData::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TSba_ChartData*>(&source);
    if (!src) throw Exception("Internal error. Assigning to ChartData an object that is not ChartData");
    // Self-assignment must end here, since the code below drops the breakdown tree, and may clear
    // the series infos, before it reads the source.
    if (src == this) return;
    Title = src->Title;
    Scaling = src->Scaling;
    CompleteValFromLast = src->CompleteValFromLast;
    NotReady = src->NotReady;
    Modified = src->Modified;
    Standardized = src->IsStandardized();
    SmartCorrelation = src->IsSmartCorrelation();
    UseQueryCache = src->UseQueryCache;
    // Only a list that owns its infos takes over the source's. A list that merely refers to infos
    // gets as many slots as the source has but none of its infos, so it keeps no pointers to
    // objects held elsewhere.
    if (SeriesInfos.OwnsObjects()) {
        SeriesInfos.Assign(src->SeriesInfos);
    } else {
        SeriesInfos.Clear();
        SeriesInfos.SetCount(src->SeriesInfos.Count());
    }
    SeriesInfosStale = src->SeriesInfosStale;
    // The old tree goes even when the source has none, so both objects end up without one in that
    // case.
    BreakdownTree.reset();
    if (src->BreakdownTree) {
        BreakdownTree = std::make_unique<TBreakdownTree>();
        BreakdownTree->Assign(*src->BreakdownTree);
    }
}

void TSba_ChartData::GetDataAsText(TStringList& lines) { lines.Clear(); }

std::unique_ptr<TStringList> TSba_ChartData::GetSeriesAsText() { return nullptr; }

TSba_Data* TSba_ChartData::GetData() { throw Exception(kNotImplementedInChild); }

std::string TSba_ChartData::GetDataColumnTitle() const { return "Measurement"; }

TSba_SeriesInfo* TSba_ChartData::BuildSeriesInfo() { throw Exception("BuildSeriesInfo function not implemented"); }

TSba_SeriesInfo* TSba_ChartData::UpdateSeriesInfo(const TDisplayOptions&) {
    throw Exception("UpdateSeriesInfo function not implemented");
}

void TSba_ChartData::UpdateSeriesInfoPair(TSba_SeriesInfo*&, TSba_SeriesInfo*&, const TDisplayOptions&) {
    throw Exception("UpdateSeriesInfo function not implemented");
}

TSba_SelectString* TSba_ChartData::GetSelectString() { throw ESba_ChartDataException(kNotImplementedForChild); }
TSba_FilterData* TSba_ChartData::GetFilter() { throw ESba_ChartDataException(kNotImplementedForChild); }
TSba_GroupByData* TSba_ChartData::GetAdditionalGroupBy() { throw ESba_ChartDataException(kNotImplementedForChild); }
TSba_GranularityData* TSba_ChartData::GetGranularityList() { throw ESba_ChartDataException(kNotImplementedForChild); }
TSba_GraphMetaDataInfo* TSba_ChartData::GetMetaData() { throw ESba_ChartDataException(kNotImplementedInChild); }
void TSba_ChartData::AddResultNameFilter() { throw Exception(kNotImplementedInChild); }

std::unique_ptr<TStringList> TSba_ChartData::GetAvailableGroupBy() {
    throw ESba_ChartDataException(kNotImplementedForChild);
}

int32_t TSba_ChartData::Rebuild() {
    // This also marks the series infos stale, and it comes first so that Build already sees both
    // flags set.
    SetModified(true);
    return Build();
}

void TSba_ChartData::Standardize() {
    TDisplayOptions options;
    GetDefaultDisplayOptions(options);
    // A Gantt chart is left alone, and Standardized keeps the value it had.
    if (options.DisplayType == sbGantt) return;
    for (TSba_SeriesInfo* info : GetSeriesInfos())
        if (info) info->StandardizeAll();
    Standardized = true;
}

void TSba_ChartData::Unstandardize() {
    for (TSba_SeriesInfo* info : GetSeriesInfos())
        if (info) info->UnstandardizeAll();
    Standardized = false;
}

// ---- Series infos

TSba_SeriesInfo* TSba_ChartData::GetSeriesInfo(int32_t index) const { return SeriesInfos.GetItem(index); }

void TSba_ChartData::SetSeriesInfo(TSba_SeriesInfo* info) {
    // A new list has no slot 0 to set, so one is made; slots after the first are left untouched.
    if (SeriesInfos.Count() == 0) SeriesInfos.SetCount(1);
    SeriesInfos.SetItem(0, info);
}

void TSba_ChartData::GetAvailableRealStats(TValueTypeSet& set) const {
    for (int32_t i = 0; i < SeriesInfos.Count(); ++i) {
        TSba_SeriesInfo* current = nullptr;
        TSba_SeriesInfo* saved = nullptr;
        SeriesInfos.GetPair(i, current, saved);
        // The saved info is asked in preference to the current one. The set is not cleared here,
        // so it gathers the answers for all positions on top of what the caller put in.
        if (TSba_SeriesInfo* info = saved ? saved : current) info->GetAvailableRealStats(set);
    }
}

std::unique_ptr<TSba_Series> TSba_ChartData::CreateSeries(TDisplayType kind) const {
    auto series = std::make_unique<TSba_Series>();
    series->DisplayKind = kind;
    return series;
}

void TSba_ChartData::SetModified(bool flag) {
    Modified = flag;
    // Clearing Modified leaves SeriesInfosStale as it is: a chart that counts as unmodified can
    // still have infos to refresh.
    if (flag) SeriesInfosStale = true;
}

// ---- Results and time ranges

bool TSba_ChartData::LoadCorrelationTable() {
    // The destructor puts ViewState back on every way out, including an exception from GetData,
    // which the base version throws.
    struct TViewStateScope {
        TSba_ChartData& data;
        int32_t saved;
        ~TViewStateScope() { data.ViewState = saved; }
    } scope{*this, ViewState};
    ViewState = 0;
    TSba_Data* data = GetData();
    if (!data) return false;
    return data->LoadPairMatrix(CorrelationMatrix, GetCurrentGraph()->ResultTable + "_corr");
}

// Uses the first value range of the first continuous filter dimension that has values. The result
// tells where the range came from: true for the filter, false for the session times, or for 0 and
// 0 when there is no result or no manager. The arguments are overwritten in both cases.
bool TSba_ChartData::GetTimeFilterRange(double& from, double& to) {
    if (TSba_FilterData* filter = GetFilter()) {
        for (int32_t i = 0; i < filter->GetDimensionCount(); ++i) {
            const auto* d = dynamic_cast<const TSba_ContinuousDimension*>(filter->GetDimension(i));
            if (!d || d->NumValues <= 0) continue;
            TContinuousDimensionValue range;
            d->GetValueRange(0, range);
            from = range.Min;
            to = range.Max;
            return true;
        }
    }
    const TSba_ResultMgr* mgr = Result ? Result->Owner() : nullptr;
    from = mgr ? mgr->SessionStartTime : 0;
    to = mgr ? mgr->SessionEndTime : 0;
    return false;
}

// Moves a time to a granularity step counted from the start of the time filter, or from 0 when
// there is no such filter. With time 23, granularity 4 and a filter from 10, trunc(13 / 4) is 3
// and the answer is 22; without the filter, trunc(23 / 4) is 5 and the answer is 20. Since trunc
// rounds toward zero, a time before the filter start moves up toward it: 3 becomes 6.
double TSba_ChartData::AlignedTime(double time) {
    double from = 0, to = 0;
    if (!GetTimeFilterRange(from, to)) from = 0;
    const double g = GetGranularityValue();
    // Written as a negation so that a NaN granularity ends here too, as well as zero and negative
    // ones.
    if (!(g > 0)) return time;  // no granularity: nothing to align to
    if (!IsRunTime(time) || !IsRunTime(from)) return time;
    const double aligned = std::trunc((time - from) / g) * g + from;
    return IsRunTime(aligned) ? aligned : time;
}

void TSba_ChartData::AlignToGranularity(int32_t& time) {
    // The conversion cannot overflow: the argument is a 32-bit integer, and AlignedTime returns
    // either that value or one it has checked to be in range.
    time = static_cast<int32_t>(std::trunc(AlignedTime(time)));
}

void TSba_ChartData::AlignToGranularity(double& time) { time = AlignedTime(time); }

void TSba_ChartData::ClipToResultsRange(double& from, double& to) {
    // The incoming values are not used: both are replaced by the filter or session range, which
    // the results range then narrows.
    GetTimeFilterRange(from, to);
    int32_t start = 0, end = 0;
    GetResultsTimeRange(start, end);
    if (start > from) from = start;
    if (end < to) to = end;
    // Alignment comes after clipping, so from can end up before the start of the results: with no
    // time filter, granularity 5 and from clipped to 7, it becomes 5. The end is not aligned.
    AlignToGranularity(from);
}

void TSba_ChartData::GetResultsTimeRange(int32_t& start, int32_t& end) {
    TStringList names;
    CollectDimensionValues(kResultNameDimension, names);
    start = 0;
    end = 0;
    // The bound result counts even when its name is not among those collected. If it covers 100 to
    // 200 and a named result covers 50 to 180, the range is 50 to 200. Without a bound result
    // FindResultByName finds nothing, and both ends stay 0.
    if (Result) Result->GetTimeRange(start, end);
    for (int32_t i = 0; i < names.Count(); ++i) {
        const TSba_Result* r = FindResultByName(names[i]);
        if (!r) continue;
        int32_t s = 0, e = 0;
        r->GetTimeRange(s, e);
        start = std::min(start, s);
        end = std::max(end, e);
    }
}

// A plain filter gives its own values, a negated one gives the metadata's values that it does not
// contain, and no filter gives all of the metadata's values. The list stays empty when the filter
// on this dimension is not discrete, or when the metadata has no discrete dimension of that name,
// even if a filter exists.
void TSba_ChartData::CollectDimensionValues(const std::string& name, TStringList& list) {
    list.Clear();
    const TSba_Dimension* found = GetFilter() ? GetFilter()->FindDimension(name) : nullptr;
    const auto* filter = dynamic_cast<const TSba_DiscreteDimension*>(found);
    if (found && !filter) return;
    const TSba_GraphMetaDataInfo* metadata = GetMetaData();
    const auto* all = metadata ? dynamic_cast<const TSba_DiscreteDimension*>(metadata->FindDimension(name)) : nullptr;
    if (!all) return;
    std::string text;
    if (filter && !filter->Negated) {
        for (int32_t i = 0; i < filter->NumValues; ++i) {
            filter->GetValueText(i, text);
            list.Add(text);
        }
        return;
    }
    for (int32_t i = 0; i < all->NumValues; ++i) {
        all->GetValueText(i, text);
        if (!filter || !filter->ContainsValue(text)) list.Add(text);
    }
}

// Compares names with regard to case; when several results share a file name, the first in the
// manager's order wins.
TSba_Result* TSba_ChartData::FindResultByName(const std::string& name) {
    if (!Result) return nullptr;
    if (const TSba_ResultMgr* mgr = Result->Owner()) {
        for (int32_t i = 0; i < mgr->GetCount(); ++i) {
            TSba_Result* r = mgr->GetResult(i);
            if (r && FileNameOf(r->ResultPath) == name) return r;
        }
    }
    // The bound result is one of the session's results.
    return FileNameOf(Result->ResultPath) == name ? Result : nullptr;
}

// Takes the part of the series name that stands at the position of the result name dimension. At
// position 1 of "Login:r1:Avg" the loop moves start to 6, the next ":" is at 8, and the name
// looked up is "r1". A name with too few parts is looked up as an empty name.
TSba_Result* TSba_ChartData::GetSeriesResult(const TSba_SeriesInfo& info, const TSba_Series& series) {
    const int32_t i = info.IndexOfDimension(kResultNameDimension);
    if (i < 0) return nullptr;
    size_t start = 0;
    for (int32_t k = 0; k < i; ++k) {
        const size_t p = series.Name.find(':', start);
        if (p == std::string::npos) return FindResultByName("");
        start = p + 1;
    }
    const size_t end = series.Name.find(':', start);
    return FindResultByName(series.Name.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool TSba_ChartData::HasDistinctResultNames(const TSba_SeriesInfo& info) {
    std::set<std::string> seen;
    for (int32_t i = 0; i < info.SeriesCount(); ++i) {
        const TSba_Series* s = info.GetSeries(i);
        if (!s) continue;
        const TSba_Result* r = GetSeriesResult(info, *s);
        // A series without a result counts as an empty path, so one such series is accepted but a
        // second makes the answer false.
        if (!seen.insert(r ? r->ResultPath : std::string()).second) return false;
    }
    return true;
}

// Dimensions are compared position by position, so the same ones in another order make the filters
// differ. Two nil entries at the same position count as equal.
bool TSba_ChartData::SameFilters(const TSba_FilterData& a, const TSba_FilterData& b) {
    if (a.GetDimensionCount() != b.GetDimensionCount()) return false;
    for (int32_t i = 0; i < a.GetDimensionCount(); ++i) {
        const TSba_Dimension* x = a.GetDimension(i);
        const TSba_Dimension* y = b.GetDimension(i);
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (!SameDimensions(*x, *y)) return false;
    }
    return true;
}

bool TSba_ChartData::SameDimensions(const TSba_Dimension& a, const TSba_Dimension& b) {
    // Equal class names let the type tests below look at a alone, since b is then of the same kind
    // and can be read through the same accessor.
    if (a.GetCount() != b.GetCount() || a.Dimension != b.Dimension || std::strcmp(a.ClassName(), b.ClassName()) != 0 ||
        a.Negated != b.Negated)
        return false;
    if (dynamic_cast<const TSba_IdsDimension*>(&a)) return a.IsEqual(b);
    if (dynamic_cast<const TSba_ContinuousDimension*>(&a)) {
        for (int32_t i = 0; i < a.NumValues; ++i) {
            TContinuousDimensionValue x, y;
            a.GetValueRange(i, x);
            b.GetValueRange(i, y);
            // Bounds are compared exactly, without a tolerance.
            if (x.Min != y.Min || x.Max != y.Max) return false;
        }
        return true;
    }
    if (dynamic_cast<const TSba_RelatedContinuousDimension*>(&a)) {
        for (int32_t i = 0; i < a.NumValues; ++i) {
            TRelatedContinuousDimensionValue x, y;
            a.GetValueRecord(i, x);
            b.GetValueRecord(i, y);
            if (x.Min != y.Min || x.Max != y.Max || x.Name != y.Name) return false;
        }
        return true;
    }
    std::string x, y;
    // The remaining kinds are compared by text and in order: "A", "B" differs from "B", "A".
    for (int32_t i = 0; i < a.NumValues; ++i) {
        a.GetValueText(i, x);
        b.GetValueText(i, y);
        if (x != y) return false;
    }
    return true;
}

// ---- Naming routines

namespace {

// The text of name part I: an integer of an ids dimension is that dimension's text for the id.
std::string PartText(const Variant& value, int32_t i, const TStringList& dimensionNames, TSeriesNameCache& cache) {
    const bool integer = value.Type() == VarType::Int32 || value.Type() == VarType::Int64;
    if (!integer || i >= dimensionNames.Count()) return value.AsString();
    // The size shows whether the cache has been filled. A cache must therefore stay with one list
    // of dimension names: another list of the same length would find the earlier dimensions in it.
    // Entries filled while there was no session metadata stay nil and are not looked up again.
    if (cache.size() != static_cast<size_t>(dimensionNames.Count())) {
        // Filled on first use from the session's metadata.
        cache.assign(static_cast<size_t>(dimensionNames.Count()), nullptr);
        if (sessionMetadata) {
            if (const TSba_DimensionMetaDataInfo* metadata = sessionMetadata())
                for (int32_t d = 0; d < dimensionNames.Count(); ++d)
                    cache[static_cast<size_t>(d)] = metadata->FindDimension(dimensionNames[d]);
        }
    }
    auto* ids = dynamic_cast<TSba_IdsDimension*>(cache[static_cast<size_t>(i)]);
    if (!ids) return value.AsString();
    const auto id = static_cast<int32_t>(value.AsInt64());
    std::string text;
    // A tree dimension gives the path of the id and never reaches CheckVals; an id without a path
    // stays a number.
    if (ids->IsTree()) {
        if (ids->TreeIdToPath(id, text)) return text;
        return value.AsString();
    }
    try {
        ids->CheckVals();
    } catch (const Exception&) {
        return value.AsString();  // no rows for the table: the id stays a number
    }
    if (ids->IdToValueText(id, text)) return text;
    return value.AsString();
}

// Whether part I is left out: a single-value dimension, unless it would be the whole name.
bool SkipPart(const TStringList& singleValueDimensions, const TStringList& dimensionNames, int32_t i, int32_t last,
              bool nothingYet, const std::string& extra) {
    if (i >= dimensionNames.Count() || singleValueDimensions.IndexOf(dimensionNames[i]) < 0) return false;
    // Keeps the name from coming out empty. If the parts "Login" and "r1" both belong to
    // single-value dimensions, the name is "r1" without an extra text, and just "Avg" with the
    // extra "Avg".
    return !(nothingYet && i == last && extra.empty());
}

}  // namespace

// Joins the parts with ":", the separator by which GetSeriesResult splits a series name.
void FormatSeriesName(const TArrayOfVars& nameParts, const std::string& extra, const TStringList& dimensionNames,
                      const TStringList& singleValueDimensions, TSeriesNameCache& nameCache, std::string& name) {
    name.clear();
    const auto last = static_cast<int32_t>(nameParts.size()) - 1;
    for (int32_t i = 0; i <= last; ++i) {
        if (SkipPart(singleValueDimensions, dimensionNames, i, last, name.empty(), extra)) continue;
        if (!name.empty()) name += ':';
        name += PartText(nameParts[static_cast<size_t>(i)], i, dimensionNames, nameCache);
    }
    if (!extra.empty()) {
        if (!name.empty()) name += ':';
        name += extra;
    }
}

void FormatSeriesHint(TStringList& target, const TArrayOfVars& nameParts, const std::string& extra,
                      const TStringList& singleValueDimensions, TSeriesNameCache& nameCache,
                      const TStringList& dimensionNames) {
    const auto last = static_cast<int32_t>(nameParts.size()) - 1;
    for (int32_t i = 0; i <= last; ++i) {
        // Target is not cleared, and lines it already holds count as earlier parts: the last
        // single-value part is then left out as well.
        if (SkipPart(singleValueDimensions, dimensionNames, i, last, target.Count() == 0, extra)) continue;
        const std::string dimension = i < dimensionNames.Count() ? dimensionNames[i] : std::string();
        // A part beyond the dimension names gets an empty dimension, so the value "a" gives "=a".
        target.Add(dimension + "=" + PartText(nameParts[static_cast<size_t>(i)], i, dimensionNames, nameCache));
    }
    if (!extra.empty()) target.Add(extra);
}

}  // namespace sba
