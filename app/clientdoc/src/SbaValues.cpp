/*
 * Stores a curve as parallel arrays, one per kind, and views them through a window given by a
 * start index and a count. arrays_ and kinds_ are paired by position, and each change has to keep
 * them so. Arrays may be shared between objects, so a change of capacity first detaches them,
 * while value writes go through to the other holders. Changed is the hook by which TSba_ValuesData
 * renews its cached addresses after arrays or window have moved.
 */
#include "SbaValues.h"

#include <algorithm>
#include <cmath>

#include "Rounding.h"
#include "SortStats.h"
#include "SysUtils.h"

namespace sba {

namespace {

// GetKindArray returns a reference to this for an absent kind, so it has to outlive the call.
const TDoubleArray kEmptyArray;

// Also keeps growth going at small sizes: 1 * 1.4 cut to a whole number would stay 1.
constexpr int32_t kMinCapacity = 64;
constexpr double kGrowthFactor = 1.4;
constexpr long double kYDecimals = 100000000.0L;  // y is kept to 8 decimals

}  // namespace

// ---- TSba_Values

TSba_Values::TSba_Values() = default;

std::unique_ptr<TSba_Values> TSba_Values::Create() const { return std::make_unique<TSba_Values>(); }

void TSba_Values::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TSba_Values*>(&source);
    if (!src) throw EInvalidCast("Invalid class typecast");
    Name = src->Name;
    AssignValues(*src);
}

void TSba_Values::AssignValues(const TSba_Values& source) {
    if (&source == this) return;
    // Lets go of the old arrays first, so a window that shares them keeps its values.
    Clear();
    count_ = source.count_;
    startIndex_ = source.startIndex_;
    // Values before the window are copied too, so that StartIndex stays valid: start 10 and count
    // 5 copy 15 values.
    const size_t used = static_cast<size_t>(startIndex_) + static_cast<size_t>(count_);
    arrays_.clear();
    for (const TSba_SharedArray& a : source.arrays_) {
        const size_t n = std::min(used, a->size());
        arrays_.push_back(std::make_shared<TDoubleArray>(a->begin(), a->begin() + static_cast<std::ptrdiff_t>(n)));
    }
    kinds_ = source.kinds_;
    sortedBy_ = source.sortedBy_;
    // Pads shorter arrays to the common length. It calls Changed, which looks arrays up by kind,
    // so arrays_ and kinds_ must both be replaced by now.
    SetCapacity(static_cast<int32_t>(used));
    Changed();
}

void TSba_Values::ShareRange(const TSba_Values& source, int32_t start, int32_t count) {
    SBA_ASSERT(source.KindCount() == KindCount());
    SBA_ASSERT(start >= 0 && count >= 0);
    // Added in 64 bits, as two large 32-bit values could overflow and pass the check.
    SBA_ASSERT(static_cast<int64_t>(start) + count <= source.capacity_);
    startIndex_ = start;
    count_ = count;
    // With itself as source, only the window moves; the arrays are already its own.
    if (&source == this) return;
    Name = source.Name;
    capacity_ = source.capacity_;
    arrays_ = source.arrays_;
    kinds_ = source.kinds_;
}

int32_t TSba_Values::IndexOfKind(TSba_ValuesTypes kind) const {
    for (size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] == kind) return static_cast<int32_t>(i);
    return -1;
}

const TDoubleArray& TSba_Values::GetKindArray(TSba_ValuesTypes kind) const {
    int32_t i = IndexOfKind(kind);
    return i < 0 ? kEmptyArray : *arrays_[static_cast<size_t>(i)];
}

double* TSba_Values::GetKindPtr(TSba_ValuesTypes kind, int32_t index) const {
    int32_t k = IndexOfKind(kind);
    if (k < 0) return nullptr;
    TDoubleArray& a = *arrays_[static_cast<size_t>(k)];
    // Tested before the index, so an object without storage gives nil instead of an assertion.
    if (a.empty()) return nullptr;
    SBA_ASSERT(index >= 0 && index < count_);
    return a.data() + startIndex_ + index;
}

bool TSba_Values::SharesArray(const TSba_Values& other, TSba_ValuesTypes kind) const {
    int32_t a = IndexOfKind(kind), b = other.IndexOfKind(kind);
    return a >= 0 && b >= 0 && arrays_[static_cast<size_t>(a)] == other.arrays_[static_cast<size_t>(b)];
}

void TSba_Values::AddKind(TSba_ValuesTypes kind) {
    SBA_ASSERT(kind < UNKNOWN_VALUES && IndexOfKind(kind) < 0);
    // The new array gets the full capacity at once, because the window is applied to all arrays
    // alike.
    arrays_.push_back(std::make_shared<TDoubleArray>(static_cast<size_t>(capacity_), 0.0));
    kinds_.push_back(kind);
    Changed();
}

void TSba_Values::RemoveKind(TSba_ValuesTypes kind) {
    int32_t i = IndexOfKind(kind);
    if (i >= 0) {
        arrays_.erase(arrays_.begin() + i);
        kinds_.erase(kinds_.begin() + i);
    }
    Changed();
}

void TSba_Values::Grow(int32_t n) {
    count_ += n;
    // A window's values run from StartIndex: the arrays must hold StartIndex + Count of them.
    while (static_cast<int64_t>(startIndex_) + count_ > capacity_) GrowCapacity();
}

void TSba_Values::GrowCapacity() {
    // From 0 the capacity goes to 64, then 89 and 124, the fraction being cut each time.
    SetCapacity(std::max(static_cast<int32_t>(Trunc(static_cast<long double>(capacity_) * kGrowthFactor)), kMinCapacity));
}

void TSba_Values::SetCapacity(int32_t n) {
    SBA_ASSERT(n >= 0);
    for (TSba_SharedArray& a : arrays_) {
        // Resizing a shared array in place would change its length under the other holder, whose
        // capacity and cached addresses would no longer fit.
        if (a.use_count() > 1) {
            // Shared with a window or its source: this object takes arrays of its own.
            const size_t keep = std::min(a->size(), static_cast<size_t>(n));
            auto own = std::make_shared<TDoubleArray>(a->begin(), a->begin() + static_cast<std::ptrdiff_t>(keep));
            a = std::move(own);
        }
        // Growing arrays keep room ahead, so that most growth steps need no new block.
        if (static_cast<size_t>(n) > a->capacity()) a->reserve(std::max(static_cast<size_t>(n), 2 * a->capacity()));
        a->resize(static_cast<size_t>(n), 0.0);
    }
    capacity_ = n;
    // Values cut off by a smaller capacity leave the window.
    if (startIndex_ > n) startIndex_ = n;
    // With start 10 and count 20, a capacity of 15 leaves count 5; a capacity of 5 moves start to
    // 5 and leaves count 0.
    if (startIndex_ + count_ > n) count_ = n - startIndex_;
    Changed();
}

void TSba_Values::Clear() {
    count_ = 0;
    startIndex_ = 0;
    sortedBy_ = UNKNOWN_VALUES;
    // New arrays rather than emptied ones, since emptying would also take the values from objects
    // that share them. The kinds stay present.
    for (TSba_SharedArray& a : arrays_) a = std::make_shared<TDoubleArray>();
    capacity_ = 0;
    Changed();
}

void TSba_Values::Delete(int32_t i) {
    SBA_ASSERT(i >= 0 && i < count_);
    for (TSba_SharedArray& a : arrays_) {
        auto first = a->begin() + startIndex_;
        // Moves the later values down one place inside the array, whose length stays. Removing
        // value 1 of 4 moves values 2 and 3 to 1 and 2. The remaining values keep their order, so
        // the sort state stands.
        std::copy(first + i + 1, first + count_, first + i);
    }
    --count_;
    Changed();
}

double TSba_Values::GetExtreme(TSba_ValuesTypes kind, int32_t which) const {
    if ((which != 0 && which != 1) || count_ <= 0) return 0;
    int32_t k = IndexOfKind(kind);
    if (k < 0) return 0;
    const double* v = arrays_[static_cast<size_t>(k)]->data() + startIndex_;
    // A window sorted by this kind has its extremes at its ends, which saves the scan.
    if (sortedBy_ == kind) return which == 0 ? v[0] : v[count_ - 1];
    double r = v[0];
    for (int32_t i = 1; i < count_; ++i)
        if (which == 0 ? v[i] < r : v[i] > r) r = v[i];
    return r;
}

int32_t TSba_Values::IndexOfValue(TSba_ValuesTypes kind, double value) const {
    int32_t k = IndexOfKind(kind);
    if (k < 0) return -1;
    const double* v = arrays_[static_cast<size_t>(k)]->data() + startIndex_;
    // The comparison is exact. AddValue cuts y to 8 decimals, so a y with more digits is not found
    // by its original value.
    for (int32_t i = 0; i < count_; ++i)
        if (v[i] == value) return i;
    return -1;
}

void TSba_Values::SortBy(TSba_ValuesTypes kind) {
    if (sortedBy_ == kind) return;
    int32_t k = IndexOfKind(kind);
    if (k < 0) return;
    const TDoubleArray& values = *arrays_[static_cast<size_t>(k)];
    // Values already strictly ascending keep their places (ties would not: the sort moves them).
    bool ascending = true;
    for (int32_t i = startIndex_ + 1; i < startIndex_ + count_ && ascending; ++i)
        ascending = values[static_cast<size_t>(i) - 1] < values[static_cast<size_t>(i)];
    if (count_ > 0 && !ascending) {
        const int32_t lo = startIndex_, hi = startIndex_ + count_ - 1;
        // Indexed by place in the array, not in the window: start 10 and count 5 need 15 places,
        // of which 10 to 14 are filled.
        TIntegerArray index(static_cast<size_t>(hi) + 1);
        for (int32_t i = lo; i <= hi; ++i) index[static_cast<size_t>(i)] = i;
        MergeSortDoublesIndexed(*arrays_[static_cast<size_t>(k)], lo, hi, index);
        TDoubleArray temp;
        // The array of Kind was put in order by the sort itself; the others follow it through the
        // index, so that each point keeps its values together.
        for (size_t a = 0; a < arrays_.size(); ++a)
            if (static_cast<int32_t>(a) != k) PermuteByIndex(*arrays_[a], lo, hi, temp, index);
    }
    sortedBy_ = kind;
}

// ---- TSba_ValuesData

TSba_ValuesData::TSba_ValuesData() {
    // The capacity is still 0, so both arrays are empty and their cached addresses are nil until
    // the first growth.
    AddKind(X_VALUES);
    AddKind(Y_VALUES);
}

std::unique_ptr<TSba_Values> TSba_ValuesData::Create() const { return std::make_unique<TSba_ValuesData>(); }

void TSba_ValuesData::ShareRange(const TSba_Values& source, int32_t start, int32_t count) {
    // The base method replaces arrays and window without calling Changed, so the cached addresses
    // would still point into the former arrays.
    TSba_Values::ShareRange(source, start, count);
    Changed();
}

void TSba_ValuesData::Changed() {
    // Relies on kinds 0 to 5 being numbered without gaps, as they index cached_ directly.
    for (int k = X_VALUES; k <= YSQR_VALUES; ++k) {
        int32_t i = IndexOfKind(static_cast<TSba_ValuesTypes>(k));
        TDoubleArray* a = i < 0 ? nullptr : arrays_[static_cast<size_t>(i)].get();
        cached_[k] = (a && !a->empty()) ? a->data() + startIndex_ : nullptr;
    }
}

void TSba_ValuesData::AddValue(double x, double y) {
    SBA_ASSERT(IndexOfKind(X_VALUES) >= 0 && IndexOfKind(Y_VALUES) >= 0);
    const int32_t i = count_;
    // Must come before the addresses are fetched, since growth can move the arrays.
    Grow(1);
    XValues()[i] = x;
    // 1.234567899 becomes 1.23456789, and -0.000000019 becomes -0.00000001.
    YValues()[i] = static_cast<double>(std::trunc(static_cast<long double>(y) * kYDecimals) / kYDecimals);
    sortedBy_ = UNKNOWN_VALUES;
}

void TSba_ValuesData::SetKindPresent(TSba_ValuesTypes kind, bool flag) {
    if (flag) {
        // AddKind asserts that the kind is absent, so setting a present kind again must do nothing
        // here.
        if (IndexOfKind(kind) < 0) AddKind(kind);
    } else
        RemoveKind(kind);
}

// ---- TSba_ValuesDataList

int32_t TSba_ValuesDataList::Add(TSba_ValuesData* item) {
    items_.push_back(item);
    return Count() - 1;
}

void TSba_ValuesDataList::FreeItems() {
    // An item may stand in the list only once, or it would be deleted twice.
    for (TSba_ValuesData* item : items_) delete item;
    items_.clear();
}

}  // namespace sba
