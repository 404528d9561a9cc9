/*
 * Sorts arrays with one merge sort template that moves a companion entry along with each key, and
 * derives reorderings, medians and standard deviations. The public sorts go through SortRange,
 * which returns at once for fewer than two entries, checks the bounds and then runs TMergeSorter.
 * An index array that starts as 0, 1, 2 and so on leaves an indexed sort holding the old place of
 * each key, and PermuteByIndex takes such an index to bring further arrays into the same order.
 */
#include "SortStats.h"

#include <cmath>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace sba {

namespace {

// A range to sort must lie inside the keys and its companion.
void CheckRange(size_t keyCount, int32_t lo, int32_t hi, size_t companionCount) {
    if (lo < 0 || static_cast<size_t>(hi) >= keyCount || static_cast<size_t>(hi) >= companionCount)
        throw EAssertionFailed("sort range inside the arrays", __FILE__, __LINE__);
}

// One merge sort for every variant: Keys[lo..hi] ascending, Comp entries following their keys.
// The temporaries hold the merged run of [lo..hi] at offset lo.
template <class K, class C>
class TMergeSorter {
public:
    // With hi + 1 entries the temporaries use the same positions as the keys. The bounds must be
    // checked beforehand, since nothing in this class tests them.
    TMergeSorter(std::vector<K>& keys, std::vector<C>* comp, int32_t hi)
        : keys_(keys), comp_(comp), tmpKeys_(static_cast<size_t>(hi) + 1) {
        if (comp_) tmpComp_.resize(static_cast<size_t>(hi) + 1);
    }

    void Sort(int32_t lo, int32_t hi) {
        if (lo >= hi) return;
        // For 0..4 mid is 2, which gives the halves 0..2 and 3..4. With lo < hi neither half is
        // empty, so the recursion ends.
        int32_t mid = (lo + hi) / 2;
        Sort(lo, mid);
        Sort(mid + 1, hi);
        Merge(lo, mid, hi);
    }

private:
    void Merge(int32_t lo, int32_t mid, int32_t hi) {
        size_t l = static_cast<size_t>(lo), r = static_cast<size_t>(mid) + 1, o = static_cast<size_t>(lo);
        const size_t lEnd = static_cast<size_t>(mid) + 1, rEnd = static_cast<size_t>(hi) + 1;
        // Keys 2, 1, 2 with companions 0, 1, 2 end as keys 1, 2, 2 with companions 1, 2, 0: the
        // last 2 overtakes the first.
        while (l < lEnd && r < rEnd) {
            // Left only when strictly less: of equal keys the right one comes first.
            size_t from = (keys_[l] < keys_[r]) ? l++ : r++;
            Take(from, o++);
        }
        while (l < lEnd) Take(l++, o++);
        while (r < rEnd) Take(r++, o++);
        // The next level up reads keys_ again, so the merged run must be back in place before
        // returning.
        for (size_t i = static_cast<size_t>(lo); i < rEnd; ++i) {
            keys_[i] = std::move(tmpKeys_[i]);
            if (comp_) (*comp_)[i] = std::move(tmpComp_[i]);
        }
    }
    void Take(size_t from, size_t to) {
        tmpKeys_[to] = std::move(keys_[from]);
        if (comp_) tmpComp_[to] = std::move((*comp_)[from]);
    }

    std::vector<K>& keys_;
    std::vector<C>* comp_;
    std::vector<K> tmpKeys_;
    std::vector<C> tmpComp_;
};

template <class K, class C>
void SortRange(std::vector<K>& keys, int32_t lo, int32_t hi, std::vector<C>* comp) {
    if (lo >= hi) return;
    CheckRange(keys.size(), lo, hi, comp ? comp->size() : keys.size());
    TMergeSorter<K, C>(keys, comp, hi).Sort(lo, hi);
}

}  // namespace

void MergeSortDoubles(TDoubleArray& keys, int32_t lo, int32_t hi) {
    // The type arguments are written out because C cannot be deduced from nullptr.
    SortRange<double, double>(keys, lo, hi, nullptr);
}

void MergeSortDoublesPaired(TDoubleArray& keys, int32_t lo, int32_t hi, TDoubleArray& companion) {
    SortRange(keys, lo, hi, &companion);
}

void MergeSortDoublesIndexed(TDoubleArray& keys, int32_t lo, int32_t hi, TIntegerArray& index) {
    SortRange(keys, lo, hi, &index);
}

void MergeSortStringsIndexed(TStringArray& keys, int32_t lo, int32_t hi, TIntegerArray& index) {
    SortRange(keys, lo, hi, &index);
}

void PermuteByIndex(TDoubleArray& values, int32_t lo, int32_t hi, TDoubleArray& temp, const TIntegerArray& index) {
    if (lo > hi) return;
    if (lo < 0 || static_cast<size_t>(hi) >= values.size() || static_cast<size_t>(hi) >= index.size())
        throw EAssertionFailed("permutation range inside the arrays", __FILE__, __LINE__);
    if (temp.size() < static_cast<size_t>(hi) + 1) temp.resize(static_cast<size_t>(hi) + 1);
    // Values 10, 20, 30 with index 2, 0, 1 become 30, 10, 20. Going through temp keeps old values
    // readable until the last one is fetched, and a bad index throws before values has changed.
    for (int32_t i = lo; i <= hi; ++i) {
        int32_t from = index[static_cast<size_t>(i)];
        if (from < 0 || static_cast<size_t>(from) >= values.size())
            throw EAssertionFailed("permutation index inside the values", __FILE__, __LINE__);
        temp[static_cast<size_t>(i)] = values[static_cast<size_t>(from)];
    }
    for (int32_t i = lo; i <= hi; ++i) values[static_cast<size_t>(i)] = temp[static_cast<size_t>(i)];
}

double MedianOfDoubles(const TDoubleArray& values) {
    if (values.empty()) return -1.0;
    // The sort works in place, so it gets a copy and the caller's order stays.
    TDoubleArray sorted = values;
    MergeSortDoubles(sorted, 0, static_cast<int32_t>(sorted.size()) - 1);
    return sorted[sorted.size() / 2];
}

double StdDevOfDoubles(const TDoubleArray& values) {
    if (values.empty()) return 0.0;
    long double n = static_cast<long double>(values.size());
    long double sum = 0.0L;
    for (double v : values) sum += v;
    long double mean = sum / n;
    long double squares = 0.0L;
    // For 2, 4, 4, 4, 5, 5, 7, 9 the mean is 5, the squares add up to 32, and the root of 32 / 8
    // is 2.
    for (double v : values) squares += (v - mean) * (v - mean);
    return static_cast<double>(std::sqrt(squares / n));
}

}  // namespace sba
