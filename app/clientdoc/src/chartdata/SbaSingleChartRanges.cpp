// A single graph zoomed to a time window, the span of its data, the commands it offers, and its
// measurement names taken apart into the values of the dimensions it groups by.
#include "AppSightBridge.h"
#include "SbaContinuousDimension.h"
#include "SbaData.h"
#include "SbaDriverTypes.h"
#include "SbaRawData.h"
#include "SbaSingleChartData.h"

namespace sba {

namespace {

// A continuous dimension of the time-valued kind ("Continuous", not "ContinuousNumber").
TSba_ContinuousDimension* AsTimeDimension(TSba_Dimension* d) {
    // dynamic_cast gives null both for a null pointer and for a dimension of another kind, so
    // callers can pass whatever a lookup returned and need only one check.
    auto* c = dynamic_cast<TSba_ContinuousDimension*>(d);
    return c && c->IsContinuous ? c : nullptr;
}

// List order decides when the filter holds several time dimensions: the first one is taken and the
// rest are left alone. Null means there is none.
TSba_ContinuousDimension* FirstTimeDimension(const TSba_FilterData& filter) {
    for (int32_t i = 0; i < filter.GetDimensionCount(); ++i)
        if (TSba_ContinuousDimension* d = AsTimeDimension(filter.GetDimension(i))) return d;
    return nullptr;
}

TSba_ContinuousDimension* FirstTimeDimension(const TSba_DimensionMetaDataInfo& metadata) {
    for (int32_t i = 0; i < metadata.DimensionCount(); ++i)
        if (TSba_ContinuousDimension* d = AsTimeDimension(metadata.GetDimension(i))) return d;
    return nullptr;
}

const std::string ValueSuffixStart = ".[";

}  // namespace

// Narrows the additional filter to one time window. The filter's own time dimension is reused if
// it has one; otherwise one is added from the metadata's time dimension. If neither has one, no
// range is set, but the chart is still marked as modified.
void TSba_SingleChartData::SetTimeFilterRange(bool exclusive, double from, double to) {
    TSba_Data& data = DataSource();
    TSba_FilterData& filter = data.Filter.Additional;
    TSba_Dimension* time = FirstTimeDimension(filter);
    if (!time)
        if (const TSba_ContinuousDimension* source = FirstTimeDimension(data.Metadata))
            time = filter.AddDimension(*source, false);
    if (time) {
        // Ranges add up, so the old ones must go first, or a second zoom would select both
        // windows.
        time->ClearValues();
        time->AddRange(from, to);
        // The properties are read, changed in one place and written back, so the other settings of
        // the dimension survive.
        if (exclusive) {
            TMyVarRec props;
            time->GetProperties(props);
            props.Bool1 = true;
            time->SetProperties(props);
        }
    }
    SetModified(true);
}

void TSba_SingleChartData::ClearTimeFilterRange() {
    TSba_FilterData& filter = DataSource().Filter.Additional;
    if (const TSba_ContinuousDimension* time = FirstTimeDimension(filter)) {
        // The name is copied because it belongs to the dimension that RemoveDimension takes out of
        // the filter.
        const std::string name = time->Dimension;
        filter.RemoveDimension(name);
    }
    SetModified(true);
}

// A value of -1 means "leave as it is": the window needs both ends given, the granularity stands
// alone. The statistics calls regenerate the select list, so they must come before Build, which
// queries with it. The result tells whether the build produced data.
bool TSba_SingleChartData::RebuildWithRange(bool applyStatistics, double granularity, double from, double to) {
    DataSource().FirstRun = false;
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

// The raw data only names the dimension; the span itself is read from the metadata's dimension of
// that name. On false, from and to keep what the caller put in them.
bool TSba_SingleChartData::GetValueRange(double& from, double& to) {
    const TSba_Dimension* raw = RawData ? RawData->GetRawDataDimension() : nullptr;
    if (!raw) return false;
    const TSba_Dimension* d = DataSource().Metadata.FindDimension(raw->Dimension);
    if (!d) return false;
    TContinuousDimensionValue range;
    d->GetValueRange(0, range);
    from = range.Min;
    to = range.Max;
    return true;
}

bool TSba_SingleChartData::CanStandardize() {
    const TSba_SeriesInfo* first = GetSeriesInfo(0);
    if (!first) return false;
    const TDisplayType type = first->DisplayOptions.DisplayType;
    return type != sbBar && type != sbPie && !DependentGraph;
}

// Same conditions as CanStandardize, and the x axis must also be time based. A chart without a
// first series offers neither command.
bool TSba_SingleChartData::CanFindCorrelation() {
    const TSba_SeriesInfo* first = GetSeriesInfo(0);
    if (!first) return false;
    const TDisplayType type = first->DisplayOptions.DisplayType;
    return type != sbBar && type != sbPie && TimeBasedXAxis && !DependentGraph;
}

// Statistics columns have codes from rsMinValue up, so a list of average, minimum, maximum, sum
// counts as two value columns.
int32_t TSba_SingleChartData::ValueColumnCount() const {
    const TSba_SelectStringData& select = DataSource().SelectString.Data;
    int32_t count = 0;
    for (int32_t i = 0; i < select.OrderCount(); ++i)
        if (select.GetResultSetCode(i) < rsMinValue) ++count;
    return count;
}

// Produces one "dimension=value" pair per group-by entry, taking values from the right end of the
// name. With group-bys A and B, "x:y:z" gives B=z and A=x:y, so surplus colons stay with the first
// entry. With A, B and C, "x:y" gives C=y, B=x and an empty A.
void TSba_SingleChartData::SplitMeasurementName(const std::string& name, TStringList& strings, bool append,
                                                bool stripValueSuffix) {
    strings.Clear();
    std::string rest = name;
    // Names carry a value column suffix only when there are several value columns. The cut is made
    // at the first ".[", so "Login.[Average]" becomes "Login".
    if (stripValueSuffix && ValueColumnCount() >= 2 && !rest.empty() && rest.back() == ']') {
        const size_t suffix = rest.find(ValueSuffixStart);
        if (suffix != std::string::npos) rest.erase(suffix);
    }
    const std::unique_ptr<TStringList> groupBy = GetGroupByList(true);
    for (int i = groupBy->Count() - 1; i >= 0; --i) {
        std::string value;
        const size_t colon = i > 0 ? rest.rfind(':') : std::string::npos;
        if (i == 0 || colon == std::string::npos) {
            // The first entry, or a later one without a ":" left: the whole remaining text.
            value = rest;
            rest.clear();
        } else {
            value = rest.substr(colon + 1);
            rest.erase(colon);
        }
        // The loop runs backwards, so adding at the end lists the last dimension first, while
        // inserting at the front restores the group-by order.
        const std::string pair = (*groupBy)[i] + "=" + value;
        if (append)
            strings.Add(pair);
        else
            strings.Insert(0, pair);
    }
}

// The pairs are searched by name, so their reversed order doesn't matter. The value stays empty
// when the chart doesn't group by the dimension.
void TSba_SingleChartData::GetDimensionValue(const std::string& name, const std::string& dimension,
                                             std::string& value, bool stripValueSuffix) {
    value.clear();
    TStringList pairs;
    SplitMeasurementName(name, pairs, true, stripValueSuffix);
    for (int i = 0; i < pairs.Count(); ++i)
        if (pairs.Names(i) == dimension) {
            value = pairs.ValueFromIndex(i);
            return;
        }
}

// The series name plays no part: the answer depends on the group-by list alone, which is why
// HasAppSightLink can pass an empty name.
bool TSba_SingleChartData::HasAppSightLinkForSeries(const std::string&) {
    return GetGroupByList(true)->IndexOf("Transaction Name") >= 0;
}

bool TSba_SingleChartData::HasAppSightLink() {
    return !GetAppSightBridgePath().empty() && TimeBasedXAxis && HasAppSightLinkForSeries("");
}

}  // namespace sba
