#pragma once
// TSba_RangeValueCount: a histogram of values in logarithmic buckets. The absolute index of a value x
// is trunc(ln(|x| + Offset) * Scale), negative for x < 0; bucket i of the array holds index Base + i.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sba {

class TSba_RangeValueCount {
public:
    // Told how many bytes each growth of the bucket array adds.
    using TGrowEvent = std::function<void(TSba_RangeValueCount& sender, int bytes)>;

    // Precision and Offset must be positive (raises Exception otherwise).
    TSba_RangeValueCount(double low, double high, double maxSpan, double precision, double offset);

    // Adds the weight to the value's bucket and to the total. Values that are not finite are not counted.
    void Add(double value, float weight = 1.0f);
    // Adds the weight to the bucket of an absolute index (growing or clamping as Add does).
    void AddAtIndex(int absoluteIndex, float weight);

    float GetBucketCount(int i) const { return counts_.at(static_cast<size_t>(i)); }
    // The end of bucket i nearest to zero.
    double GetBucketValue(int i) const;
    int GetLength() const { return static_cast<int>(counts_.size()); }
    // The first bucket with a positive weight; the length when there is none.
    int GetFirstFilledBucket() const;
    // Bytes of the bucket array (4 per bucket).
    int64_t GetMemorySize() const { return static_cast<int64_t>(counts_.size()) * 4; }

    // For p = 1..100 the value of the bucket at which the cumulative weight first reaches p percent of
    // the total (0 for an empty histogram); out[p - 1] is percentile p.
    void GetPercentiles(std::vector<double>& out) const;

    // Absolute index of a value (clamped to the 32-bit range).
    int AbsoluteIndex(double x) const;

    double Total() const { return total_; }
    double Low() const { return low_; }
    double High() const { return high_; }
    double Scale() const { return scale_; }
    double Precision() const { return precision_; }
    double Offset() const { return offset_; }
    int Base() const { return base_; }

    std::string Key;
    bool Growable = false;
    TGrowEvent OnGrow;

private:
    void Grow(int index);

    std::vector<float> counts_;
    double total_ = 0;
    double low_;
    double high_;
    double scale_;
    double precision_;
    double offset_;
    int base_;
};

}  // namespace sba
