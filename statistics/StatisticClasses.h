#pragma once
// Suggested time ranges: a list of scored ranges with a cursor, and the pair of lists ("Feature"
// and "Trend" ranges) computed for one series.
#include <cstdint>
#include <memory>
#include <vector>

namespace sba {

struct TSba_SegSuggest {
    double Start = 0;  // times in the units of the series the range was computed from
    double End = 0;
    double Score = 0;
};

class TSba_SegSuggests {
public:
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    // Empties the list; the cursor stays.
    void Clear() { Items.clear(); }
    void Add(const TSba_SegSuggest& rec) { Items.push_back(rec); }
    // Removes item I; an index outside the list is ignored.
    void Delete(int32_t i);

    // Merges ranges of equal Start and End (keeping the higher score, the earlier of equal ones),
    // then orders by score descending, ties by Start ascending.
    void Normalize();
    // Removes every range scoring below Threshold; the order of the others stays.
    void Prune(double threshold);

    void Reset() { Cursor = -1; }
    bool HasNext() const { return Cursor >= -1 && Cursor < Count() - 1; }
    bool HasPrev() const { return Cursor >= 1 && Cursor <= Count(); }
    bool Next(TSba_SegSuggest& rec);
    bool Prev(TSba_SegSuggest& rec);
    bool Current(TSba_SegSuggest& rec) const;
    // Makes the first range overlapping [T1, T2) current; without one, the best range (when any).
    bool FindOverlapping(double t1, double t2, TSba_SegSuggest& rec);

    std::vector<TSba_SegSuggest> Items;
    int32_t Cursor = 0;  // -1: before the first
};

// The chart series the lists were computed for; only its identity is kept.
class TChartSeries;

class TSba_AllSuggests {
public:
    TSba_AllSuggests();

    // The Feature list for selector 0, the Trend list for 1, nil otherwise.
    TSba_SegSuggests* CurrentList();
    TSba_SegSuggests& Features() { return *features_; }
    TSba_SegSuggests& Trends() { return *trends_; }

    const TChartSeries* Series = nullptr;  // not owned
    uint8_t Selector = 1;

private:
    std::unique_ptr<TSba_SegSuggests> features_;
    std::unique_ptr<TSba_SegSuggests> trends_;
};

}  // namespace sba
