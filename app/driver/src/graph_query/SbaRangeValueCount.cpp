/*
 * Counts weighted values in buckets that widen with the distance from zero, and reads percentiles
 * back from them. The constructor fixes the scale and the first absolute index, base_; Add turns a
 * value into an absolute index and AddAtIndex subtracts base_ to find the array position. Growing
 * in front lowers base_, so array positions shift while absolute indexes keep their meaning.
 */
#include "SbaRangeValueCount.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "SysUtils.h"

namespace sba {

namespace {

// Least number of buckets added at once, so that values just past an end do not reallocate the
// array each time.
constexpr int64_t kMinGrowth = 5000;

int ClampToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= -static_cast<double>(INT_MAX)) return -INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

TSba_RangeValueCount::TSba_RangeValueCount(double low, double high, double maxSpan, double precision,
                                           double offset)
    : low_(low), high_(high), precision_(precision), offset_(offset) {
    // The negated comparison also rejects NaN.
    if (!(precision > 0) || !std::isfinite(precision))
        throw Exception("Histogram precision must be a positive number");
    if (!(offset > 0) || !std::isfinite(offset))
        throw Exception("Histogram offset must be a positive number");
    if (high_ - low_ > maxSpan) high_ = low_ + maxSpan;
    if (!(high_ > low_)) high_ = low_ + 1;
    scale_ = 1.0 / std::log(1.0 + precision_);
    // The array starts at the index of zero, not of low_; low_ only helps to settle high_.
    base_ = AbsoluteIndex(0.0);
    int64_t length = static_cast<int64_t>(AbsoluteIndex(high_)) - base_;
    // A range wholly below zero would leave no bucket at all; keep one so that Add always has a target.
    counts_.assign(static_cast<size_t>(std::max<int64_t>(length, 1)), 0.0f);
}

// With precision 1 and offset 1, the value 10 gives trunc(log2(11)) = 3 and -10 gives -3.
int TSba_RangeValueCount::AbsoluteIndex(double x) const {
    int t = ClampToInt(std::trunc(std::log(std::fabs(x) + offset_) * scale_));
    return x < 0 ? -t : t;
}

void TSba_RangeValueCount::Grow(int index) {
    const int64_t length = GetLength();
    // Position -3 needs 3 buckets in front; position length + 2 needs 3 at the end.
    int64_t n = index < 0 ? -static_cast<int64_t>(index) : index - length + 1;
    n = std::max(n, kMinGrowth);
    if (index < 0) {
        counts_.insert(counts_.begin(), static_cast<size_t>(n), 0.0f);
        base_ -= static_cast<int>(n);
    } else {
        counts_.resize(static_cast<size_t>(length + n), 0.0f);
    }
    if (OnGrow) OnGrow(*this, static_cast<int>(std::min<int64_t>(n * 4, INT_MAX)));
}

void TSba_RangeValueCount::Add(double value, float weight) {
    if (!std::isfinite(value)) return;
    AddAtIndex(AbsoluteIndex(value), weight);
}

void TSba_RangeValueCount::AddAtIndex(int absoluteIndex, float weight) {
    int64_t i = static_cast<int64_t>(absoluteIndex) - base_;
    const int64_t length = GetLength();
    if (i < 0 || i >= length) {
        if (Growable) {
            Grow(static_cast<int>(std::clamp<int64_t>(i, -INT_MAX, INT_MAX)));
            // Grow may have moved base_, so the position is computed again.
            i = static_cast<int64_t>(absoluteIndex) - base_;
        } else {
            i = i < 0 ? 0 : length - 1;
        }
    }
    counts_[static_cast<size_t>(i)] += weight;
    total_ += weight;
}

double TSba_RangeValueCount::GetBucketValue(int i) const {
    const double k = static_cast<double>(base_) + i;
    // Inverse of AbsoluteIndex: with precision 1 and offset 1, index 3 gives about 2^3 - 1 = 7.
    if (k >= 0) return std::max(std::exp(k / scale_) - offset_, 0.0);
    return std::min(-(std::exp(-k / scale_) - offset_), 0.0);
}

void TSba_RangeValueCount::GetPercentiles(std::vector<double>& out) const {
    out.assign(100, 0.0);
    const int length = GetLength();
    double cum = 0;
    int i = GetFirstFilledBucket();
    for (int p = 1; p <= 100; ++p) {
        // The running sum and i carry over between percentiles, so the buckets are walked once.
        // Weights 1 and 3 make p = 25 (target 1) stop at the first and p = 26 (target 1.04) at the
        // second.
        const double target = p / 100.0 * total_;
        while (cum < target && i < length) cum += counts_[static_cast<size_t>(i++)];
        out[static_cast<size_t>(p - 1)] = total_ == 0 || i == 0 ? 0 : GetBucketValue(i - 1);
    }
}

int TSba_RangeValueCount::GetFirstFilledBucket() const {
    for (size_t i = 0; i < counts_.size(); ++i)
        if (counts_[i] > 0) return static_cast<int>(i);
    return GetLength();
}

}  // namespace sba
