/*
 * Fits straight lines to several time series cut at shared boundaries and scores how well each cut
 * separates its neighbours. Entry k of the bounds array opens segment k and entry k + 1 closes it;
 * the opening entry also holds one fitted line per series. InitBounds and then PrepareSeries lay
 * out a single segment over all the data and the spread of each series. FitSegment stores the
 * lines, and ScoreBoundaries reads them, so every segment must be fitted before its boundaries are
 * scored.
 */
#include "SbaStatEngine.h"

#include <algorithm>
#include <cmath>

#include "StatDistributions.h"

namespace sba {

namespace {

constexpr double kDefaultMinCorrPoints = 2.0;
constexpr int32_t kDefaultMinSegPoints = 15;
constexpr double kDefaultImproveRatio = 0.98;
constexpr double kDefaultMergeRatio = 0.1;
constexpr double kDefaultMinSegFraction = 0.05;
constexpr double kDefaultTimeTolerance = 0.001;
constexpr double kDefaultPruneFraction = 0.2;
// t of two exact lines with different slopes.
constexpr double kExactLinesT = 5.0;

// The count itself is a valid result, because an index may be the exclusive end of a segment.
int32_t ClampIndex(int32_t i, int32_t count) { return std::clamp(i, 0, count); }

}  // namespace

TSba_StatEngine::TSba_StatEngine()
    : MinCorrPoints(kDefaultMinCorrPoints),
      MinSegPoints(kDefaultMinSegPoints),
      ImproveRatio(kDefaultImproveRatio),
      MergeRatio(kDefaultMergeRatio),
      MinSegFraction(kDefaultMinSegFraction),
      MinSegDuration(0),
      TimeTolerance(kDefaultTimeTolerance),
      PruneFraction(kDefaultPruneFraction) {}

// Zero, negative values and NaN all fail the test and become 1.
void TSba_StatEngine::SetMinCorrPoints(double value) { MinCorrPoints = value > 0 ? value : 1.0; }

// Segments need one boundary more than their number, so 3 segments take 4 entries. There are at
// least 2, which PrepareSeries relies on when it writes entries 0 and 1. Entry 0 starts every
// series at index 0 and entry 1 ends it at its count.
void TSba_StatEngine::InitBounds(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds,
                                 int32_t maxSegments) const {
    const size_t series = static_cast<size_t>(list.Count());
    TSba_OneSegInfo blank;
    blank.Indexes.assign(series, 0);
    blank.Fits.assign(series, TSba_LinRegInfo{});
    bounds.assign(static_cast<size_t>(std::max(maxSegments, 1)) + 1, blank);
    for (size_t i = 0; i < series; ++i) bounds[1].Indexes[i] = list.GetItem(static_cast<int32_t>(i))->Count();
}

void TSba_StatEngine::PrepareSeries(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds,
                                    TSba_StdInfos& norms) const {
    norms.assign(static_cast<size_t>(list.Count()), TSba_StdInfo{});
    bool any = false;
    double first = 0, last = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TSba_ValuesData& s = *list.GetItem(i);
        norms[static_cast<size_t>(i)] = MeanStd(s.YValues(), 0, s.Count());
        // An empty series keeps its neutral norm but has no times to read. The first series with
        // points seeds the range, so the starting zeros do not widen it; the times must ascend for
        // the end points to be the extremes.
        if (s.Count() <= 0) continue;
        const double t0 = s.XValues()[0], t1 = s.XValues()[s.Count() - 1];
        first = any ? std::min(first, t0) : t0;
        last = any ? std::max(last, t1) : t1;
        any = true;
    }
    bounds[0].Time = first;
    bounds[1].Time = last;
    bounds[1].Error = -1;
}

TSba_StdInfo TSba_StatEngine::MeanStd(const double* values, int32_t from, int32_t to) {
    TSba_StdInfo info;
    const int32_t n = to - from;
    if (n <= 0 || !values) return info;  // no values: mean 0, std 1
    double sum = 0, sum2 = 0;
    for (int32_t i = from; i < to; ++i) {
        sum += values[i];
        sum2 += values[i] * values[i];
    }
    info.Mean = sum / n;
    double variance = sum2 / n - info.Mean * info.Mean;
    // Rounding can make the variance of equal values slightly negative, which would turn the root
    // into NaN. A spread of 0 then becomes 1, because FitSegment and SegmentError divide by its
    // square. For 2 and 4 the mean is 3 and the variance 20 / 2 - 9 = 1.
    if (variance < 0) variance = 0;
    info.Std = std::sqrt(variance);
    if (info.Std == 0) info.Std = 1.0;
    return info;
}

// The range is half open: to is not read, and from equal to to adds nothing.
TSba_RawSums TSba_StatEngine::SumRange(const TSba_ValuesData& series, int32_t from, int32_t to) {
    TSba_RawSums s;
    const double* t = series.XValues();
    const double* y = series.YValues();
    for (int32_t i = from; i < to; ++i) {
        s.St += t[i];
        s.Stt += t[i] * t[i];
        s.Sy += y[i];
        s.Syy += y[i] * y[i];
        s.Sty += t[i] * y[i];
    }
    return s;
}

TSba_LinRegInfo TSba_StatEngine::FitLine(int32_t n, const TSba_RawSums& sums) {
    TSba_LinRegInfo line;
    CentredSums(n, sums, line.Stt, line.Syy, line.Sty);
    // Tested before Stt, so a level series gets a flat, exact line even when its points share one
    // time.
    if (line.Syy == 0) {
        line.Slope = 0;
        line.Intercept = n > 0 ? sums.Sy / n : 0;
        line.RSquared = 1.0;
        line.ResidualSS = 0;
        line.Dof = std::max(n - 2, 0);
    } else if (line.Stt == 0) {
        const double sign = line.Sty > 0 ? 1.0 : (line.Sty < 0 ? -1.0 : 0.0);
        line.Slope = sign * kInfiniteValue;
        line.Intercept = -sign * kInfiniteValue;
        line.RSquared = 0;
        line.ResidualSS = line.Syy;
        line.Dof = std::max(n - 2, 0);
    } else {
        // For the points (0,0), (1,1), (2,1) the centred sums are Stt 2, Syy 2/3 and Sty 1. That
        // gives slope 0.5, intercept 1/6, R squared 0.75 and a residual of 1/6. The cap at 1 keeps
        // rounding from making the residual negative.
        line.Slope = line.Sty / line.Stt;
        line.Intercept = (sums.Sy - line.Slope * sums.St) / n;
        line.RSquared = std::min(line.Sty * line.Sty / (line.Stt * line.Syy), 1.0);
        line.ResidualSS = (1 - line.RSquared) * line.Syy;
        line.Dof = n - 2;
    }
    return line;
}

// Writes only to window[0]; window[1] just supplies the end indexes. Both ends are clamped and the
// end is never before the start, so bad indexes yield an empty range.
void TSba_StatEngine::FitSegment(const TSba_ValuesDataList& list, TSba_SegWindow window,
                                 const TSba_StdInfos& norms) const {
    double points = 0, ratios = 0;
    int32_t used = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TSba_ValuesData& s = *list.GetItem(i);
        const size_t si = static_cast<size_t>(i);
        const int32_t from = ClampIndex(window[0].Indexes[si], s.Count());
        const int32_t to = std::max(from, ClampIndex(window[1].Indexes[si], s.Count()));
        const int32_t n = to - from;
        TSba_LinRegInfo& line = window[0].Fits[si];
        line = FitLine(n, SumRange(s, from, to));
        if (n > 0) {
            const double std = norms[si].Std;
            // Dividing by the squared spread makes series in different units comparable, and
            // dividing by n gives a residual per point.
            ratios += line.ResidualSS / (std * std) / n;
            points += n;
            ++used;
        }
    }
    // The mean ratio scaled by all points: series of 10 and 30 points with ratios 0.2 and 0.4 give
    // 40 * 0.6 / 2 = 12.
    window[0].Error = used > 0 ? points * ratios / used : 0;
    window[0].Weight = 0;
}

// Same measure as FitSegment, but taken from the stored lines without fitting again. It does not
// clamp, so the indexes must be in range and the fits must match them.
double TSba_StatEngine::SegmentError(const TSba_ValuesDataList& list, const TSba_SegsSomeInfo& bounds,
                                     const TSba_StdInfos& norms, int32_t k) const {
    const TSba_OneSegInfo& open = bounds[static_cast<size_t>(k)];
    const TSba_OneSegInfo& close = bounds[static_cast<size_t>(k) + 1];
    double points = 0, ratios = 0;
    int32_t used = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const size_t si = static_cast<size_t>(i);
        const int32_t n = close.Indexes[si] - open.Indexes[si];
        if (n <= 0) continue;
        const double std = norms[si].Std;
        ratios += open.Fits[si].ResidualSS / (std * std) / n;
        points += n;
        ++used;
    }
    return used > 0 ? points * ratios / used : 0;
}

double TSba_StatEngine::SlopeTestProbability(const TSba_LinRegInfo& a, const TSba_LinRegInfo& b) const {
    const int32_t dof = a.Dof + b.Dof;
    double t = 0;
    // A side whose points all lie at one time has an infinite standard error: t stays 0.
    if (dof > 0 && a.Stt > 0 && b.Stt > 0) {
        // Both lines share one pooled residual variance. Residuals 6 and 10 over 16 degrees of
        // freedom give s2 = 1; with both Stt at 2, se is 1, and slopes 3 and 1 give t = 2.
        const double s2 = (a.ResidualSS + b.ResidualSS) / dof;
        const double se = std::sqrt(s2 / a.Stt + s2 / b.Stt);
        const double diff = a.Slope - b.Slope;
        if (se <= kZeroTolerance)
            t = std::fabs(diff) <= kZeroTolerance ? 0 : kExactLinesT;
        else
            t = diff / se;
    }
    return StudentTCdf(dof, t);
}

double TSba_StatEngine::WeightBySlopeTest(const TSba_LinRegInfo& a, const TSba_LinRegInfo& b, double w, double ni,
                                          double n) const {
    // Both sides must exceed the limit in degrees of freedom, so the default of 15 needs at least
    // 18 points each. Otherwise the series leaves w unchanged. With w = 1, a probability of 0.9
    // and 40 of 100 points the result is 0.36.
    if (a.Dof > MinSegPoints && b.Dof > MinSegPoints && n > 0) return w * SlopeTestProbability(a, b) * (ni / n);
    return w;
}

double TSba_StatEngine::BoundaryWeight(const TSba_LinRegInfoArray& a, const TSba_LinRegInfoArray& b,
                                       const std::vector<double>& ni, double n) const {
    double w = 1.0;
    // The factors multiply, so the weight stays 1 if no series can be tested. b and ni must be at
    // least as long as a.
    for (size_t i = 0; i < a.size(); ++i) w = WeightBySlopeTest(a[i], b[i], w, ni[i], n);
    return w;
}

void TSba_StatEngine::ScoreBoundary(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds,
                                    const TSba_StdInfos& norms, int32_t k) const {
    const size_t kk = static_cast<size_t>(k);
    std::vector<double> ni(static_cast<size_t>(list.Count()));
    double n = 0;
    for (size_t i = 0; i < ni.size(); ++i) {
        // Points of both segments beside the boundary, hence entry kk + 2 must exist.
        ni[i] = bounds[kk + 2].Indexes[i] - bounds[kk].Indexes[i];
        n += ni[i];
    }
    bounds[kk + 1].Weight = BoundaryWeight(bounds[kk].Fits, bounds[kk + 1].Fits, ni, n);
    bounds[kk + 1].Error = SegmentError(list, bounds, norms, k) + SegmentError(list, bounds, norms, k + 1);
}

void TSba_StatEngine::ScoreBoundaries(const TSba_ValuesDataList& list, TSba_SegsSomeInfo& bounds,
                                      const TSba_StdInfos& norms, int32_t segCount) const {
    // Only inner boundaries are scored: 4 segments give k from 0 to 2 and fill entries 1 to 3,
    // while a single segment gives none.
    for (int32_t k = 0; k <= segCount - 2; ++k) ScoreBoundary(list, bounds, norms, k);
}

}  // namespace sba
