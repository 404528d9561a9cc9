// The real statistics of a series: the minimum, maximum, average, deviation, count and sum of the
// raw values behind its points, from the aggregate arrays, the running values or the frozen fields.
#include <algorithm>
#include <cmath>

#include "SbaLegendColumns.h"
#include "SbaSeries.h"

namespace sba {

namespace {

// Sets the text that marks a statistic as missing; the 0 returned with it is only a filler.
// Callers test the text, never the number.
double NotAvailable(std::string& text) {
    text = kNotAvailableText;
    return 0;
}

}  // namespace

// A linked series answers for this one. If the aggregates are to be dropped, the first request
// freezes all statistics, and later ones read the frozen fields.
double TSba_Series::GetRealStat(uint8_t type, std::string& text) {
    if (linked_) return linked_->GetRealStat(type, text);
    if (DropAggregates && !HasRealStats) FreezeRealStats(true);
    double count = 0;
    return ComputeRealStat(type, text, count, false);
}

// Takes the frozen field if there is one, then the aggregate array, then the running value. The
// count is set by the average, which hands back how many raw values it rests on. The flag
// fromRealCount lets the count borrow the sum in an aggregation mode that the sum itself refuses.
double TSba_Series::ComputeRealStat(uint8_t type, std::string& text, double& count, bool fromRealCount) const {
    text.clear();
    const bool frozen = HasRealStats;
    const int32_t n = Count();
    switch (type) {
    case lcRealMin: {
        if (frozen) {
            text = RealMinText;
            return RealMin;
        }
        if (HasYMin()) {
            const double* v = YMinValues();
            if (!v || n == 0) return NotAvailable(text);
            return *std::min_element(v, v + n);
        }
        // A running minimum still at its start value means that no value has come in; the maximum
        // works the same way.
        if (RealMin < kRealMinStart) return RealMin;
        return NotAvailable(text);
    }
    case lcRealMax: {
        if (frozen) {
            text = RealMaxText;
            return RealMax;
        }
        if (HasYMax()) {
            const double* v = YMaxValues();
            if (!v || n == 0) return NotAvailable(text);
            return *std::max_element(v, v + n);
        }
        if (RealMax > kRealMaxStart) return RealMax;
        return NotAvailable(text);
    }
    case lcRealAvg: {
        if (frozen) {
            count = RealCount;
            text = RealAvgText;
            return RealAvg;
        }
        if (HasYCont()) {
            const double* c = YContValues();
            const double* y = YValues();
            double total = 0;
            count = 0;
            // A missing array skips the loop and leaves the count at 0, which is reported as not
            // available below.
            for (int32_t i = 0; c && y && i < n; ++i) {
                switch (AggMode) {
                case aggSum:
                    // Here the points are sums already: sums 10 and 20 over 2 and 3 raw values
                    // give 30 / 5 = 6.
                    total += y[i];
                    count += c[i];
                    break;
                case aggOther:
                    break;
                default:
                    // Here the points are averages and must be weighted: 5 over 2 values and 4
                    // over 6 give (10 + 24) / 8 = 4.25.
                    total += y[i] * c[i];
                    count += c[i];
                }
            }
            if (count <= 0) return NotAvailable(text);
            return total / count;
        }
        if (RealCount <= 0) {
            count = 0;
            return NotAvailable(text);
        }
        count = RealCount;
        return RealSum / RealCount;
    }
    case lcRealStd: {
        if (frozen) {
            text = RealStdText;
            return RealStd;
        }
        // Uses the mean of the squares less the square of the mean: raw values 2 and 4 have
        // squares adding up to 20, so 20 / 2 - 3 * 3 = 1.
        double ss = 0;
        if (HasYSqr()) {
            const double* q = YSqrValues();
            for (int32_t i = 0; q && i < n; ++i) ss += q[i];
        } else if (HasRealSumSq) {
            ss = RealSumSq;
        } else {
            return NotAvailable(text);
        }
        double avgCount = 0;
        const double avg = ComputeRealStat(lcRealAvg, text, avgCount, false);
        // If the average is missing, so is the deviation; its text is already set and is passed
        // on.
        if (!text.empty()) return avg;
        if (avgCount <= 0) return NotAvailable(text);
        const double v = ss / avgCount - avg * avg;
        // Rounding can leave a tiny negative number for equal values, and its root would be NaN.
        return std::sqrt(std::max(0.0, v));
    }
    case lcRealCount: {
        // In this mode the count is the sum of point times weight, so the sum is computed with its
        // mode check lifted.
        if (AggMode == aggCountPerGranularity) return ComputeRealStat(lcRealSum, text, count, true);
        if (AggMode != aggNone && AggMode != aggAverage) return NotAvailable(text);
        if (frozen) {
            // No text is frozen for the count or the sum. Both rest on the average, so its text
            // tells whether they are available.
            text = RealAvgText;
            return RealCount;
        }
        if (!HasYCont()) {
            if (RealCount > 0) return RealCount;
            return NotAvailable(text);
        }
        const double* c = YContValues();
        double sum = 0;
        for (int32_t i = 0; c && i < n; ++i) sum += c[i];
        return sum;
    }
    case lcRealSum: {
        if (!fromRealCount && AggMode != aggNone && AggMode != aggAverage && AggMode != aggSumPerGranularity)
            return NotAvailable(text);
        if (frozen) {
            text = RealAvgText;
            // The sum itself is not frozen but follows from the average: 4 values averaging 2.5
            // give 10.
            return RealCount * RealAvg;
        }
        if (!HasYCont()) {
            if (RealCount > 0) return RealSum;
            return NotAvailable(text);
        }
        const double* c = YContValues();
        const double* y = YValues();
        double sum = 0;
        for (int32_t i = 0; c && y && i < n; ++i) sum += c[i] * y[i];
        return sum;
    }
    default:
        return NotAvailable(text);
    }
}

// HasRealStats must stay false until the end, since ComputeRealStat would otherwise return the
// fields being filled. With a false flag only the mark is cleared, and the fields keep their
// values.
void TSba_Series::FreezeRealStats(bool flag) {
    if (flag && !HasRealStats) {
        double count = 0;
        RealMin = ComputeRealStat(lcRealMin, RealMinText, count, false);
        RealMax = ComputeRealStat(lcRealMax, RealMaxText, count, false);
        RealAvg = ComputeRealStat(lcRealAvg, RealAvgText, count, false);
        // Taken right after the average, the call that sets the count.
        RealCount = count;
        RealStd = ComputeRealStat(lcRealStd, RealStdText, count, false);
        // The arrays may go only now, after the deviation has read them.
        if (DropAggregates) DropAggregateKinds();
    }
    HasRealStats = flag;
}

double TSba_Series::GetPointRealStat(const std::string& label, uint8_t type, std::string& text) {
    text.clear();
    if (linked_) return linked_->GetPointRealStat(label, type, text);
    const int32_t p = Labels.IndexOf(label);
    // A sub-series at the label's position holds the point's own raw statistics and is preferred
    // to the aggregates.
    if (p >= 0 && p < SubSeries.Count() && SubSeries.GetItem(p)) return SubSeries.GetItem(p)->GetRealStat(type, text);
    return ComputePointRealStat(p, type, text);
}

double TSba_Series::ComputePointRealStat(int32_t p, uint8_t type, std::string& text) const {
    // P indexes the labels, which may run longer than the points.
    const bool valid = p >= 0 && p < Count();
    const double* c = valid ? YContValues() : nullptr;
    const double y = valid ? YValues()[p] : 0;
    switch (type) {
    case lcRealMin:
        if (valid && YMinValues()) return YMinValues()[p];
        return NotAvailable(text);
    case lcRealMax:
        if (valid && YMaxValues()) return YMaxValues()[p];
        return NotAvailable(text);
    case lcRealAvg:
        if (!c) return NotAvailable(text);
        switch (AggMode) {
        case aggSum:
            // The point is a sum: 30 over 4 raw values gives 7.5. A count of 0 gives 0 and not a
            // division by zero.
            return c[p] == 0 ? 0 : y / c[p];
        case aggOther:
            return NotAvailable(text);
        default:
            return y;
        }
    case lcRealStd: {
        const double avg = ComputePointRealStat(p, lcRealAvg, text);
        if (!text.empty()) return avg;
        if (!c || c[p] <= 0) return NotAvailable(text);
        const double* q = YSqrValues();
        if (!q) return NotAvailable(text);
        // The same formula as for the whole series, with the sum of squares and the count of this
        // one point.
        return std::sqrt(std::max(0.0, q[p] / c[p] - avg * avg));
    }
    case lcRealCount:
        if (!c) return NotAvailable(text);
        switch (AggMode) {
        case aggNone:
        case aggAverage:
        case aggSum:
            return c[p];
        case aggCountPerGranularity:
            // The point is a mean count per step, so 2.5 over 4 steps stands for 10.
            return y * c[p];
        default:
            return NotAvailable(text);
        }
    case lcRealSum:
        if (!c) return NotAvailable(text);
        switch (AggMode) {
        case aggNone:
        case aggAverage:
        case aggSumPerGranularity:
            return y * c[p];
        case aggSum:
            // The point already is the sum, so it is not multiplied by its count.
            return y;
        default:
            return NotAvailable(text);
        }
    default:
        return NotAvailable(text);
    }
}

}  // namespace sba
