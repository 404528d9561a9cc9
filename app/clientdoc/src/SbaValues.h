#pragma once
// Parallel value arrays of one measurement curve: x and y per point and, for aggregated
// measurements, the minimum, maximum, count and sum of squares of the raw values of each point.
// The arrays are reference-counted: a window made by ShareRange uses the arrays of its source, so a
// value written through one object is seen by the other; a change of capacity (or Clear) gives the
// changing object arrays of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"
#include "SBTypes.h"

namespace sba {

enum TSba_ValuesTypes : uint8_t {
    X_VALUES = 0,     // x of each point (a time, or the point's position)
    Y_VALUES = 1,     // y of each point
    YMIN_VALUES = 2,  // smallest raw value of the point
    YMAX_VALUES = 3,  // largest raw value of the point
    YCONT_VALUES = 4, // number of raw values of the point
    YSQR_VALUES = 5,  // sum of the squares of the raw values of the point
    UNKNOWN_VALUES = 6  // sort state only: not sorted by any kind
};

using TSba_SharedArray = std::shared_ptr<TDoubleArray>;

class TSba_Values : public TPersistent {
public:
    TSba_Values();
    ~TSba_Values() override = default;

    // A new empty object of this object's class, made as its constructor makes it.
    virtual std::unique_ptr<TSba_Values> Create() const;

    // Source must be a TSba_Values (EInvalidCast otherwise): its Name, then AssignValues.
    void Assign(const TPersistent& source) override;
    // Deep copy of the first StartIndex + Count values of every array, the kinds and the sort state.
    virtual void AssignValues(const TSba_Values& source);
    // Turns this object into a window of Count values from Start on Source's arrays (shared, not
    // copied). Source must hold as many arrays as this object and the window must lie inside them
    // (EAssertionFailed otherwise, with nothing changed).
    virtual void ShareRange(const TSba_Values& source, int32_t start, int32_t count);
    // Called after every change of the arrays.
    virtual void Changed() {}
    // Sorts the window ascending by the values of Kind; every other array is permuted alike.
    virtual void SortBy(TSba_ValuesTypes kind);

    int32_t KindCount() const { return static_cast<int32_t>(kinds_.size()); }
    int32_t IndexOfKind(TSba_ValuesTypes kind) const;
    TSba_ValuesTypes KindAt(int32_t i) const { return kinds_.at(static_cast<size_t>(i)); }
    // The whole array of Kind (Capacity long), or an empty array when absent.
    const TDoubleArray& GetKindArray(TSba_ValuesTypes kind) const;
    // Address of value Index (0 .. Count-1, counted from StartIndex) of Kind; nil when the kind is
    // absent or its array empty. An index outside the window raises EAssertionFailed.
    double* GetKindPtr(TSba_ValuesTypes kind, int32_t index) const;

    // Appends a zero array of length Capacity for Kind, which must not be present yet.
    void AddKind(TSba_ValuesTypes kind);
    // Removes the array of Kind when present, keeping the other pairs in order.
    void RemoveKind(TSba_ValuesTypes kind);

    void Grow(int32_t n);
    void GrowCapacity();
    void SetCapacity(int32_t n);
    void Clear();
    // Removes value I (0 .. Count-1) of every array; EAssertionFailed outside the window.
    void Delete(int32_t i);

    // Which 0: the minimum, 1: the maximum of the window's values of Kind; 0 otherwise or when empty.
    double GetExtreme(TSba_ValuesTypes kind, int32_t which) const;
    // First index (counted from StartIndex) holding exactly V, -1 when none.
    int32_t IndexOfValue(TSba_ValuesTypes kind, double v) const;

    int32_t StartIndex() const { return startIndex_; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    TSba_ValuesTypes SortedBy() const { return sortedBy_; }
    // Whether this object's array of Kind is the very array of Other's array of that kind.
    bool SharesArray(const TSba_Values& other, TSba_ValuesTypes kind) const;

    std::string Name;

protected:
    int32_t startIndex_ = 0;
    int32_t count_ = 0;
    std::vector<TSba_SharedArray> arrays_;
    std::vector<TSba_ValuesTypes> kinds_;
    TSba_ValuesTypes sortedBy_ = UNKNOWN_VALUES;
    int32_t capacity_ = 0;
};

// X and Y arrays with the cached addresses of element StartIndex of the arrays of kinds 0 to 5
// (nil when a kind is absent or its array empty). Bulk code indexes them with 0 .. Count-1; they are
// renewed after every change, so none is kept across a change.
class TSba_ValuesData : public TSba_Values {
public:
    TSba_ValuesData();

    std::unique_ptr<TSba_Values> Create() const override;
    void ShareRange(const TSba_Values& source, int32_t start, int32_t count) override;
    void Changed() override;

    // Appends a point: x unchanged, y cut toward zero to 8 decimals; the object becomes unsorted.
    // The aggregate arrays hold 0 at the new point.
    void AddValue(double x, double y);

    bool HasYMin() const { return IndexOfKind(YMIN_VALUES) >= 0; }
    bool HasYMax() const { return IndexOfKind(YMAX_VALUES) >= 0; }
    bool HasYCont() const { return IndexOfKind(YCONT_VALUES) >= 0; }
    bool HasYSqr() const { return IndexOfKind(YSQR_VALUES) >= 0; }
    void SetKindPresent(TSba_ValuesTypes kind, bool flag);
    void SetHasYMin(bool flag) { SetKindPresent(YMIN_VALUES, flag); }
    void SetHasYMax(bool flag) { SetKindPresent(YMAX_VALUES, flag); }
    void SetHasYCont(bool flag) { SetKindPresent(YCONT_VALUES, flag); }
    void SetHasYSqr(bool flag) { SetKindPresent(YSQR_VALUES, flag); }

    double* XValues() const { return cached_[X_VALUES]; }
    double* YValues() const { return cached_[Y_VALUES]; }
    double* YMinValues() const { return cached_[YMIN_VALUES]; }
    double* YMaxValues() const { return cached_[YMAX_VALUES]; }
    double* YContValues() const { return cached_[YCONT_VALUES]; }
    double* YSqrValues() const { return cached_[YSQR_VALUES]; }

private:
    double* cached_[6] = {};
};

// A plain list of value arrays; it frees its items only through FreeItems.
class TSba_ValuesDataList {
public:
    TSba_ValuesDataList() = default;
    TSba_ValuesDataList(const TSba_ValuesDataList&) = delete;
    TSba_ValuesDataList& operator=(const TSba_ValuesDataList&) = delete;
    TSba_ValuesDataList(TSba_ValuesDataList&&) = default;
    TSba_ValuesDataList& operator=(TSba_ValuesDataList&&) = default;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TSba_ValuesData* GetItem(int32_t i) const { return items_.at(static_cast<size_t>(i)); }
    int32_t Add(TSba_ValuesData* item);
    void Clear() { items_.clear(); }
    // Frees every item, then empties the list.
    void FreeItems();

private:
    std::vector<TSba_ValuesData*> items_;
};

}  // namespace sba
