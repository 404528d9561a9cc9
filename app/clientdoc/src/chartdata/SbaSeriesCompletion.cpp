// Work on built series of a single graph: completing a time series on the granularity grid (with
// zeroes or by interpolation), showing a line graph as bars or pies of its statistics without a new
// query, and the searches for points near a time.
#include <cmath>
#include <memory>

#include "Graphics.h"
#include "SbaLegendColumns.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartData.h"
#include "SbaResult.h"
#include "SbaTexts.h"
#include "SbaTimeConv.h"

namespace sba {

namespace {

// Tolerances for comparing x values, in the unit of the series' x. A computed grid point rarely
// equals a stored x to the last bit, so an exact comparison would miss matches.
constexpr double kZeroesTolerance = 1e-7;
constexpr double kTimeTolerance = 1e-6;

// The statistics a bar or pie view of a line graph offers: label text and real-statistic type.
struct TStatistic {
    uint16_t LabelId;
    uint8_t RealStatType;
};
// The order must follow TValueType, because the conversion loops cast the index into this table to
// that type when they test the chosen values.
constexpr TStatistic kStatistics[ValueTypeCount] = {
    {65403, lcRealMin}, {65404, lcRealMax}, {65406, lcRealAvg}, {65405, lcRealStd}, {65407, lcRealCount}, {65376, lcRealSum},
};

bool IsLineLike(TDisplayType type) { return type == sbLine || type == sbScatter || type == sbArea || type == sbNoPoints; }
bool IsBarOrPie(TDisplayType type) { return type == sbBar || type == sbPie; }

// The grid of a completion: point k at From + k × G seconds, as the series holds its x.
class TGrid {
public:
    // The last index is the number of whole steps that fit: from 0 to 10 with granularity 3 gives
    // 3, hence points 0, 3, 6 and 9. Equal ends give one point with a positive granularity. A zero
    // granularity makes the quotient infinite or NaN, and a negative quotient is refused too; both
    // leave -1, so loops up to Last() do not run.
    TGrid(double from, double to, double granularity, bool clockTime, int32_t startTime)
        : from_(from), granularity_(granularity), clockTime_(clockTime), startTime_(startTime) {
        const double steps = (to - from) / granularity;
        last_ = std::isfinite(steps) && steps >= 0 ? static_cast<int64_t>(std::trunc(steps)) : -1;
    }
    // -1: no grid point.
    int64_t Last() const { return last_; }
    // Multiplied from the start rather than summed step by step, so rounding errors do not pile up
    // along the grid.
    double Seconds(int64_t k) const { return from_ + static_cast<double>(k) * granularity_; }
    double X(int64_t k) const {
        const double s = Seconds(k);
        return clockTime_ ? ScenarioSecondsToDateTime(startTime_, false, static_cast<float>(s)) : s;
    }

private:
    double from_, granularity_;
    bool clockTime_;
    int32_t startTime_;
    int64_t last_ = -1;
};

// The series takes over the completed points. Its real statistics describe the raw values behind
// the points, which no completion changes: they are frozen first and stay as they were.
void TakeOver(TSba_Series& series, TSba_Series& completed) {
    // Has to come before the points are replaced, while the statistics can still be taken from the
    // original ones.
    series.FreezeRealStats(true);
    completed.RealMin = series.RealMin;
    completed.RealMinText = series.RealMinText;
    completed.RealMax = series.RealMax;
    completed.RealMaxText = series.RealMaxText;
    completed.RealAvg = series.RealAvg;
    completed.RealCount = series.RealCount;
    completed.RealAvgText = series.RealAvgText;
    completed.RealStd = series.RealStd;
    completed.RealStdText = series.RealStdText;
    completed.RealSum = series.RealSum;
    completed.RealSumSq = series.RealSumSq;
    completed.HasRealSumSq = series.HasRealSumSq;
    series.AssignValues(completed);
}

}  // namespace

// Rebuilds the series with exactly one point per grid position: a source point within the
// tolerance keeps its value, rescaled when its interval differs, and a position without one gets
// 0. Source points that lie between grid positions are dropped.
void TSba_SingleChartData::CompleteWithZeroes(TSba_Series& series, bool absoluteTime, double from, double to,
                                              double /*rangeFrom*/, double rangeTo) {
    const double g = GetGranularityValue();
    const TGrid grid(from, to, g, series.DateTimeX, absoluteTime && Result ? Result->ScenarioStartTime : 0);
    std::unique_ptr<TSba_Series> completed = CreateSeries(series.DisplayKind);
    completed->AggMode = series.AggMode;
    const bool counts = series.HasYCont();
    if ((series.AggMode == aggSumPerGranularity || series.AggMode == aggCountPerGranularity) && counts)
        completed->SetHasYCont(true);
    // A sorted source is searched from where the last search stopped.
    series.SortByX();
    const int32_t n = series.Count();
    int32_t next = 0;
    for (int64_t k = 0; k <= grid.Last(); ++k) {
        const double seconds = grid.Seconds(k);
        const double x = grid.X(k);
        // Length of the interval that starts here, cut at the end of the completion: from 0 to 10
        // with granularity 4, the point at 8 gets 2 instead of 4.
        const double w = seconds + g > to ? to - seconds : g;
        // The same length cut at rangeTo instead; it stands in for the point's count when the
        // series carries none.
        const double w2 = seconds + g > rangeTo ? rangeTo - seconds : g;
        int32_t found = -1;
        // Each source point is consumed once, so the whole completion is a single pass over both
        // sides. A point beyond x is left in place for a later grid position.
        while (next < n) {
            const double px = series.XValues()[next];
            if (px > x + kZeroesTolerance) break;
            ++next;
            if (std::fabs(px - x) <= kZeroesTolerance) {
                found = next - 1;
                break;
            }
        }
        if (found < 0) {
            completed->AddValue(x, 0);
        } else {
            const double c = counts ? series.YContValues()[found] : w2;
            const double y = series.YValues()[found];
            // The value is converted from the interval it was computed for to the one shown,
            // keeping value times length constant: 6 over a length of 4 becomes 12 over 2. Equal
            // lengths need no change, and a length of zero or less leaves the value alone, which
            // also avoids dividing by zero.
            completed->AddValue(x, c != w && c > 0 && w > 0 ? y * c / w : y);
        }
        // Added for zero points as well, so that counts and points stay paired.
        completed->AddLastCount(w);
    }
    TakeOver(series, *completed);
}

// Rebuilds the series on the grid from its neighbouring points. A source point within the
// tolerance is taken over as it is, a position between two points gets the value on the straight
// line between them, and positions outside the first and last source point get 0 rather than an
// extrapolated value.
void TSba_SingleChartData::CompleteByInterpolation(TSba_Series& series, bool absoluteTime, double from, double to) {
    const double g = GetGranularityValue();
    const TGrid grid(from, to, g, series.DateTimeX, absoluteTime && Result ? Result->ScenarioStartTime : 0);
    std::unique_ptr<TSba_Series> completed = CreateSeries(series.DisplayKind);
    completed->AggMode = series.AggMode;
    series.SortByX();
    const int32_t n = series.Count();
    const double minX = n > 0 ? series.XValues()[0] : 0;
    const double maxX = n > 0 ? series.XValues()[n - 1] : 0;
    int32_t after = 0;  // the first point beyond the last grid point
    for (int64_t k = 0; k <= grid.Last(); ++k) {
        const double x = grid.X(k);
        if (n == 0 || x < minX || x > maxX) {
            completed->AddValue(x, 0);
            continue;
        }
        while (after < n && series.XValues()[after] <= x + kTimeTolerance) ++after;
        // The point at x, when there is one, is the last one not beyond it.
        if (after > 0 && std::fabs(series.XValues()[after - 1] - x) <= kTimeTolerance) {
            completed->AddValue(x, series.YValues()[after - 1]);
            continue;
        }
        const int32_t before = after - 1;
        // Keeps the reads of both neighbours below inside the arrays.
        if (before < 0 || after >= n) {
            completed->AddValue(x, 0);
            continue;
        }
        // Points (10, 2) and (20, 6) give 4 at x = 15. The earlier search leaves the first
        // neighbour below x and the second above it, each by more than the tolerance, so the
        // divisor cannot be near zero.
        const double x1 = series.XValues()[before], y1 = series.YValues()[before];
        const double x2 = series.XValues()[after], y2 = series.YValues()[after];
        if (std::fabs(x2 - x1) > kTimeTolerance && x - x1 > kTimeTolerance)
            completed->AddValue(x, (y2 - y1) / (x2 - x1) * (x - x1) + y1);
    }
    TakeOver(series, *completed);
}

// Tells whether ConvertSeriesInfo can serve the new options from the built series. Between line
// types the time mode must agree, since that conversion changes only the display kind and leaves
// the x values as they are.
bool TSba_SingleChartData::CanConvertSeriesInfo(const TDisplayOptions& current, const TDisplayOptions& options) {
    if (!IsLineLike(current.DisplayType)) return false;
    if (IsLineLike(options.DisplayType)) return current.AbsoluteTime == options.AbsoluteTime;
    return IsBarOrPie(options.DisplayType);
}

// Line types are switched inside info and give nullptr, as does an unsupported change, so nullptr
// alone does not mean failure; CanConvertSeriesInfo tells the cases apart. For bars and pies info
// keeps its series, and the caller receives a new object that it must free.
TSba_SeriesInfo* TSba_SingleChartData::ConvertSeriesInfo(TSba_SeriesInfo& info, const TDisplayOptions& options) {
    const TDisplayType from = info.DisplayOptions.DisplayType;
    const TDisplayType to = options.DisplayType;
    if (!IsLineLike(from)) return nullptr;
    if (IsLineLike(to)) {
        info.DisplayOptions = options;
        for (int32_t i = 0; i < info.SeriesCount(); ++i) info.GetSeries(i)->DisplayKind = to;
        return nullptr;
    }
    if (!IsBarOrPie(to)) return nullptr;

    auto result = std::make_unique<TSba_SeriesInfo>();
    std::string text;
    if (!options.IsMsr) {
        // One series per measurement, one point per statistic.
        for (int32_t j = 0; j < info.SeriesCount(); ++j) {
            TSba_Series& source = *info.GetSeries(j);
            std::unique_ptr<TSba_Series> target = CreateSeries(to);
            target->Name = source.Name;
            target->NameParts = source.NameParts;
            target->ValueColumnName = source.ValueColumnName;
            target->Id = source.Id;
            target->DescriptionId = source.DescriptionId;
            target->AggMode = aggOther;
            // The linked source still belongs to info, so the target must not own it.
            target->OwnsLinkedSeries = false;
            target->SetLinkedSeries(&source);
            target->Describe = source.Describe;
            for (int i = 0; i < ValueTypeCount; ++i) {
                if (!options.Values.Contains(static_cast<TValueType>(i))) continue;
                const double v = source.GetRealStat(kStatistics[i].RealStatType, text);
                // A statistic for which GetRealStat returns a text gets no point, so series may
                // differ in their number of points.
                if (!text.empty()) continue;
                target->AddLabeledPoint(LoadSbaText(kStatistics[i].LabelId), clDefault, v, kNoMeasurementId,
                                        kNoDescriptionId);
            }
            result->AddSeries(target.release());
        }
        result->Layout = kTimeLayout;
    } else {
        // One series per statistic, one point per measurement. Sub-series and description records
        // are appended with their point, so that entry P belongs to point P.
        const std::unique_ptr<TStringList> groupBy = GetGroupByList(true);
        result->SeriesDimensions.Assign(*groupBy);
        // A pie distinguishes measurements by point, so it takes the group-by dimensions for its
        // points too; a bar view leaves them empty. That decides perPoint, and with it whether
        // points carry their own descriptions and active flags.
        if (to == sbPie) result->PointDimensions.Assign(*groupBy);
        else result->PointDimensions.Clear();
        const bool perPoint = result->PointDimensions.Count() > 0;
        for (int i = 0; i < ValueTypeCount; ++i) {
            if (!options.Values.Contains(static_cast<TValueType>(i))) continue;
            std::unique_ptr<TSba_Series> target = CreateSeries(to);
            target->Name = LoadSbaText(kStatistics[i].LabelId);
            target->AggMode = aggOther;
            for (int32_t j = 0; j < info.SeriesCount(); ++j) {
                TSba_Series& source = *info.GetSeries(j);
                const double v = source.GetRealStat(kStatistics[i].RealStatType, text);
                if (!text.empty()) continue;
                target->AddLabeledPoint(source.Name, clDefault, v, source.Id, source.DescriptionId);
                // Index of the point just added. It can be lower than j, because measurements
                // without a usable statistic were skipped.
                const int32_t p = target->Count() - 1;
                target->SetPointNameParts(p, source.NameParts);
                target->SetPointText(p, source.ValueColumnName);
                target->SubSeries.Add(&source);
                if (perPoint) target->Describes.push_back(source.Describe);
            }
            // GetMeasurementsData then asks IsValueActive for each slice instead of listing them
            // all.
            if (perPoint) target->HasValueFlags = true;
            result->AddSeries(target.release());
        }
        result->Layout = kCategoryLayout;
    }
    // The points are now statistics or measurements, so the time settings are switched off
    // whatever the source had.
    result->TimeBasedX = false;
    result->SetAxisTitle(1, "");
    result->SetAxisTitle(0, "");
    result->SingleValueDimensions.Assign(info.SingleValueDimensions);
    result->StdMonitor = info.StdMonitor;
    result->GraphName = info.GraphName;
    result->MonitorType = info.MonitorType;
    result->MonitorTypeSet = info.MonitorTypeSet;
    result->NamePartCount = info.NamePartCount;
    for (int32_t i = 0; i < info.DimensionCount(); ++i) result->AddDimensionName(info.GetDimensionName(i));
    result->TreePathIdIndex = info.TreePathIdIndex;
    result->DescriptionIndex = info.DescriptionIndex;
    result->HasTimeAxis = false;
    result->DisplayOptions = options;
    result->AbsoluteTime = false;
    return result.release();
}

// Scans all points, so the series need not be sorted. Both comparisons are strict: a point exactly
// at t is neither neighbour, and of equal x values the first is kept. With x values 5, 1, 9 and t
// = 6, before is 0 and after is 2; a side without a point stays -1.
void TSba_SingleChartData::FindNeighbours(const TSba_Series& series, double t, int32_t& before, int32_t& after) {
    before = -1;
    after = -1;
    for (int32_t i = 0; i < series.Count(); ++i) {
        const double x = series.XValues()[i];
        if (x < t && (before < 0 || x > series.XValues()[before])) before = i;
        if (x > t && (after < 0 || x < series.XValues()[after])) after = i;
    }
}

// Without continueFrom every point is tried from the start, in whatever order. With it the search
// resumes at index and stops at the first point beyond t, which needs ascending x values and
// ascending times from call to call.
bool TSba_SingleChartData::FindTimeIndex(const TSba_Series& series, bool continueFrom, int32_t& index, double t) {
    int32_t i = continueFrom ? std::max(index, 0) : 0;
    bool found = false;
    for (; i < series.Count(); ++i) {
        const double x = series.XValues()[i];
        if (continueFrom && x > t + kTimeTolerance) break;
        if (std::fabs(x - t) <= kTimeTolerance) {
            found = true;
            break;
        }
    }
    // Set on failure too, so the next search can resume there: with x values 0, 10, 20 and t = 15
    // a continued search stops at 2, and a following one for 20 finds it at once. When the points
    // run out, index equals Count() and must not be used to read a point.
    index = i;
    return found;
}

}  // namespace sba
