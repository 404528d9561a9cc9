#include "SbaCorrelateData.h"

#include <cmath>

#include "IniFiles.h"
#include "SbaData.h"
#include "SbaResult.h"
#include "SbaTimeConv.h"
#include "SortStats.h"

namespace sba {

namespace {

constexpr char kAverageText[] = "Average";
constexpr char kOneSeriesMessage[] = "Correlate will not work unless base object is one series";
constexpr char kCannotCorrelateMessage[] = "Cannot Correlate these two graphs";
constexpr char kSeveralSeriesPerResultMessage[] = "Base graph has more than one series per Result";
constexpr int32_t kPointsGrowStep = 64;

// Whether Graph is a single graph grouped (basic or additional) by "Result Name".
bool GroupsByResultName(TSba_ChartData& graph) {
    if (!IsSingleGraph(graph)) return false;
    TSba_Data* data = graph.GetData();
    return data && (data->GroupBy.Basic.Contains(kResultNameDimension) ||
                    data->GroupBy.Additional.Contains(kResultNameDimension));
}

// The result file names of the session: each path after its last "\" or "/"; a path with
// neither is left out.
void SessionResultNames(const TSba_Result& result, TStringList& names) {
    const TStringList& paths = result.GetSessionResultPaths();
    for (int32_t i = 0; i < paths.Count(); ++i) {
        const std::string& path = paths[i];
        const size_t p = path.find_last_of("\\/");
        if (p != std::string::npos) names.Add(path.substr(p + 1));
    }
}

}  // namespace

// ---- TSba_PointsArray

void TSba_PointsArray::Add(double x, double y) {
    if (Count == static_cast<int32_t>(X.size())) {
        const size_t capacity = X.size();
        const size_t grown = capacity >= kPointsGrowStep ? capacity * 2 : capacity + kPointsGrowStep;
        X.resize(grown);
        Y.resize(grown);
    }
    X[static_cast<size_t>(Count)] = x;
    Y[static_cast<size_t>(Count)] = y;
    ++Count;
}

void TSba_PointsArray::Sort() {
    if (Count > 1) MergeSortDoublesPaired(X, 0, Count - 1, Y);
}

// ---- TSba_CorrelateData

TSba_CorrelateData::TSba_CorrelateData(TChartDataList graphs) : TSba_MultiChartData(std::move(graphs)) {}

std::unique_ptr<TSba_CorrelateData> TSba_CorrelateData::CreateCopy(const TSba_CorrelateData& source) {
    auto copy = std::make_unique<TSba_CorrelateData>();
    copy->Assign(source);
    return copy;
}

std::unique_ptr<TSba_CorrelateData> TSba_CorrelateData::CreateFromFile(TSba_Result* result, const std::string& defFile,
                                                                       bool applyGlobalFilter) {
    auto data = std::make_unique<TSba_CorrelateData>();
    data->LoadFromFile(result, defFile, applyGlobalFilter);
    return data;
}

TDisplayType TSba_CorrelateData::DefaultDisplayType() const {
    TDisplayOptions options;
    GetDefaultDisplayOptions(options);
    return options.DisplayType;
}

int32_t TSba_CorrelateData::FindTime(const TSba_Series& series, bool sorted, int32_t& index, double t) {
    const long double target = t;
    const double* x = series.XValues();
    int32_t i = sorted ? std::max(index, 0) : 0;
    for (; i < series.Count(); ++i) {
        const long double time = x[i];
        if (sorted && target + kCorrelateTimeTolerance < time) break;
        if (std::fabs(time - target) <= kCorrelateTimeTolerance) {
            index = i;
            return i;
        }
    }
    index = i;
    return -1;
}

void TSba_CorrelateData::AverageInto(TSba_PointsArray& pairs, TSba_Series& series) {
    struct TEntry {
        double X;
        double YSum;
        int32_t N;
    };
    pairs.Sort();
    std::vector<TEntry> table;
    for (int32_t i = 0; i < pairs.Count; ++i) {
        const double x = pairs.X[static_cast<size_t>(i)];
        const double y = pairs.Y[static_cast<size_t>(i)];
        if (table.empty() || x > table.back().X) {
            table.push_back({x, y, 1});
        } else {
            table.back().YSum += y;
            ++table.back().N;
        }
    }
    series.Clear();
    for (const TEntry& e : table) series.AddValue(e.X, e.YSum / e.N);
}

std::string TSba_CorrelateData::AverageTitle(const std::string& title, const std::string& separator) {
    if (title.find(kAverageText) != std::string::npos) return title;
    if (title.find(')') != std::string::npos) {
        std::string t = title;
        t.back() = ' ';
        return t + separator + " " + kAverageText + ")";
    }
    return title + " (" + kAverageText + ")";
}

void TSba_CorrelateData::Resample(TSba_Series& series, bool force, double start, double end) {
    const bool stairs = series.Stairs;
    series.Stairs = false;
    if (!force && !stairs) return;
    double g = GetGranularityValue();
    if (!(g > 0)) g = 1;
    const int64_t steps = static_cast<int64_t>(std::trunc((end - start) / g));
    const bool sorted = series.IsSortedByX();
    const int32_t n = series.Count();
    const double* x = series.XValues();
    const double* y = series.YValues();
    const double minX = series.MinX();
    int32_t startTime = 0;
    if (series.DateTimeX) {
        InitTimeZoneCache();
        if (IsAbsoluteTime() && GetResult()) startTime = GetResult()->ScenarioStartTime;
    }
    auto work = CreateSeries(series.DisplayKind);
    int32_t pos = 0;
    for (int64_t i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) * g + start;
        if (series.DateTimeX) t = ScenarioSecondsToDateTimeCached(startTime, false, static_cast<float>(t));
        int32_t match = -1;
        if (sorted) {
            while (pos < n && x[pos] < t) ++pos;
            if (pos < n && x[pos] == t) match = pos;
        } else {
            match = series.IndexOfX(t);
        }
        if (match >= 0) {
            work->AddValue(x[match], y[match]);
            continue;
        }
        if (n == 0 || t < minX) {
            work->AddValue(t, 0);
            continue;
        }
        int32_t earlier = -1;
        if (sorted) {
            earlier = pos - 1;
        } else {
            for (int32_t k = 0; k < n; ++k)
                if (x[k] < t && (earlier < 0 || x[k] > x[earlier])) earlier = k;
        }
        work->AddValue(t, earlier >= 0 ? y[earlier] : 0);
    }
    series.TSba_ValuesData::AssignValues(*work);
}

std::unique_ptr<TSba_Series> TSba_CorrelateData::PairSeries(const TSba_Series& xs, const TSba_Series& s,
                                                            TDisplayType kind) const {
    auto result = CreateSeries(kind);
    TSba_PointsArray pairs;
    const bool sorted = xs.IsSortedByX();
    int32_t index = 0;
    for (int32_t j = 0; j < s.Count(); ++j) {
        const int32_t k = FindTime(xs, sorted, index, s.XValues()[j]);
        if (k >= 0) pairs.Add(xs.YValues()[k], s.YValues()[j]);
    }
    result->Assign(s);
    result->DateTimeX = false;
    AverageInto(pairs, *result);
    auto linked = CreateSeries(s.DisplayKind);
    linked->Assign(s);
    result->SetLinkedSeries(linked.release());
    result->Stairs = false;
    return result;
}

void TSba_CorrelateData::FinishInfo(TSba_SeriesInfo& result, const TSba_SeriesInfo& xInfo,
                                    const TSba_SeriesInfo& yInfo, const std::string& separator) const {
    result.SetAxisTitle(1, AverageTitle(yInfo.GetAxisTitle(1), separator));
    result.SetAxisTitle(0, xInfo.GetAxisTitle(1));
    result.HasTimeAxis = true;
    GetDefaultDisplayOptions(result.DisplayOptions);
    while (result.DimensionCount() > 0) result.DeleteDimensionName(result.DimensionCount() - 1);
    for (int32_t i = 0; i < yInfo.DimensionCount(); ++i) result.AddDimensionName(yInfo.GetDimensionName(i));
    result.SingleValueDimensions.Assign(yInfo.SingleValueDimensions);
    result.TreePathIdIndex = yInfo.TreePathIdIndex;
    result.DescriptionIndex = yInfo.DescriptionIndex;
    result.Layout = kTimeLayout;
}

TSba_SeriesInfo* TSba_CorrelateData::BuildSeriesInfo() {
    if (BaseGraphs.size() < 2) throw EAssertionFailed("Correlate graph needs two base graphs", __FILE__, __LINE__);
    TSba_Result* result = GetResult();
    if (result && result->Owner() && result->SessionHasSeveralResults() && GroupsByResultName(*BaseGraphs[0]))
        return BuildPerResult();

    TSba_ChartData& xGraph = *BaseGraphs[0];
    TSba_ChartData& yGraph = *BaseGraphs[1];
    std::unique_ptr<TSba_SeriesInfo> xInfo(xGraph.BuildSeriesInfo());
    if (!xInfo || xInfo->SeriesCount() != 1) throw Exception(kOneSeriesMessage);
    TSba_Series& xs = *xInfo->GetSeries(0);
    std::unique_ptr<TSba_SeriesInfo> yInfo(yGraph.BuildSeriesInfo());
    const double start = std::min<double>(xInfo->MinX, yInfo->MinX);
    const double end = std::max<double>(xInfo->MaxX, yInfo->MaxX);
    try {
        Resample(xs, xGraph.CompleteValFromLast, start, end);
        for (int32_t i = 0; i < yInfo->SeriesCount(); ++i) {
            TSba_Series& s = *yInfo->GetSeries(i);
            s.DropAggregates = true;
            s.FreezeRealStats(true);
            Resample(s, yGraph.CompleteValFromLast, start, end);
        }
    } catch (...) {
        throw Exception(kCannotCorrelateMessage);
    }
    auto info = std::make_unique<TSba_SeriesInfo>();
    const TDisplayType kind = DefaultDisplayType();
    for (int32_t i = 0; i < yInfo->SeriesCount(); ++i) info->AddSeries(PairSeries(xs, *yInfo->GetSeries(i), kind).release());
    FinishInfo(*info, *xInfo, *yInfo, "\\");
    return info.release();
}

TSba_SeriesInfo* TSba_CorrelateData::BuildPerResult() {
    TSba_ChartData& xGraph = *BaseGraphs[0];
    TSba_ChartData& yGraph = *BaseGraphs[1];
    TStringList names;
    SessionResultNames(*GetResult(), names);
    std::unique_ptr<TSba_SeriesInfo> xInfo(xGraph.BuildSeriesInfo());
    std::unique_ptr<TSba_SeriesInfo> yInfo(yGraph.BuildSeriesInfo());
    const double start = std::min<double>(xInfo->MinX, yInfo->MinX);
    const double end = std::max<double>(xInfo->MaxX, yInfo->MaxX);
    const TDisplayType kind = DefaultDisplayType();
    const bool xStairs = DisplaysAsStairs(xGraph);
    const bool yStairs = DisplaysAsStairs(yGraph);

    auto info = std::make_unique<TSba_SeriesInfo>();
    bool first = true;
    for (int32_t r = 0; r < names.Count(); ++r) {
        TSba_SeriesInfo yn, xn;
        yn.CopyFrom(*yInfo);
        yn.KeepSeriesWithDimensionValue(kResultNameDimension, names[r]);
        xn.CopyFrom(*xInfo);
        xn.KeepSeriesWithDimensionValue(kResultNameDimension, names[r]);
        for (int32_t i = 0; i < yn.SeriesCount(); ++i) Resample(*yn.GetSeries(i), yGraph.CompleteValFromLast, start, end);
        if (xn.SeriesCount() > 1) throw Exception(kSeveralSeriesPerResultMessage);
        if (xn.SeriesCount() == 0) continue;
        TSba_Series& xs = *xn.GetSeries(0);
        Resample(xs, xGraph.CompleteValFromLast, start, end);
        TSba_SeriesInfo part;
        for (int32_t i = 0; i < yn.SeriesCount(); ++i) {
            TSba_Series& s = *yn.GetSeries(i);
            auto paired = PairSeries(xs, s, kind);
            s.DropAggregates = true;
            s.FreezeRealStats(true);
            if (xStairs)
                for (int32_t k = paired->Count() - 1; k >= 0; --k)
                    if (paired->XValues()[k] == 0) paired->Delete(k);
            if (yStairs)
                for (int32_t k = 0; k < paired->Count(); ++k)
                    if (paired->YValues()[k] == 0) {
                        paired->Delete(k);
                        break;
                    }
            part.AddSeries(paired.release());
        }
        part.DisplayOptions.DisplayType = kind == sbNone ? sbLine : kind;
        if (first) {
            info->CopyFrom(part);
            first = false;
        } else {
            info->AddSeriesFrom(part);
        }
    }
    FinishInfo(*info, *xInfo, *yInfo, "-");
    return info.release();
}

TSba_SeriesInfo* TSba_CorrelateData::UpdateSeriesInfo(const TDisplayOptions&) {
    SeriesInfos.Clear();
    SeriesInfos.SetCount(1);
    TSba_SeriesInfo* info = BuildSeriesInfo();
    SeriesInfos.SetItem(0, info);
    return info;
}

// The values go to series info 1 and info 0 is left alone. A correlate graph builds one series
// info only (UpdateSeriesInfo); with no info 1 its values go to info 0, which holds the series they
// belong to, or they would be computed and never shown.
void TSba_CorrelateData::ApplyCorrelationValues() {
    if (CorrelationMatrix.empty()) return;
    if (SmartCorrBase < 0 || static_cast<size_t>(SmartCorrBase) >= CorrelationMatrix.size()) return;
    TSba_SeriesInfo* info = GetSeriesInfo(1);
    if (!info) info = GetSeriesInfo(0);
    if (!info) return;
    const TSba_CorrVec& row = CorrelationMatrix[static_cast<size_t>(SmartCorrBase)];
    info->CorrelationValues.clear();
    for (int32_t j = 0; j < info->SeriesCount() && static_cast<size_t>(j) < row.size(); ++j)
        info->CorrelationValues.push_back(row[static_cast<size_t>(j)].R);
}

void TSba_CorrelateData::SaveToIni(TCustomIniFile& ini, bool flag) {
    for (size_t i = 0; i < BaseGraphs.size() && i < 2; ++i) WriteBaseGraphFile(ini.FileName(), i, GetSeriesInfo(0), flag);
    ini.WriteInteger("BasicInfo", "NumGraphs", static_cast<int64_t>(BaseGraphs.size()));
}

bool TSba_CorrelateData::AddResultNameGroupBy() {
    if (BaseGraphs.size() < 2) return false;
    return BaseGraphs[0]->AddResultNameGroupBy() && BaseGraphs[1]->AddResultNameGroupBy();
}

bool TSba_CorrelateData::HasDistinctResults() {
    if (BaseGraphs.size() < 2) return false;
    return BaseGraphs[0]->HasDistinctResults() && BaseGraphs[1]->HasDistinctResults();
}

}  // namespace sba
