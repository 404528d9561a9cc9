/*
 * Does the arithmetic on the statistics records of tree items: building one from a point, merging
 * two, and relating them as percentages. Records are copied out of the item's data object, so a
 * change counts only once SetItemStatistics has stored it. The percentages need two passes over
 * the tree, because the heaviest child of an item is known only after all its children have been
 * compared.
 */
#include "MsrTreeStatistics.h"

#include <cmath>

#include "J2EEMsrData.h"
#include "MsrsTree.h"
#include "SARMMsrData.h"

namespace sba {

namespace {

constexpr double NegligibleTotal = 1e-10;

// Mean of the squares minus the square of the mean: the values 1 and 3 give 10 / 2 - 2 * 2 = 1.
// Count must not be 0. Rounding can push the result slightly below 0, so callers test it before
// taking the root.
double Variance(double sumSquares, double count, double avg) { return sumSquares / count - avg * avg; }

}  // namespace

bool GetItemStatistics(const TMsrTreeItem& item, TMsrDataFamily family, TMsrStatistics& stats) {
    if (family == TMsrDataFamily::SARM) {
        auto data = AsSARMMsrData(item.Data.Get());
        if (!data) return false;
        stats = data->GetStatistics();
    } else {
        auto data = AsJ2EEMsrData(item.Data.Get());
        if (!data) return false;
        stats = data->GetStatistics();
    }
    return true;
}

void SetItemStatistics(const TMsrTreeItem& item, TMsrDataFamily family, const TMsrStatistics& stats) {
    if (family == TMsrDataFamily::SARM) {
        if (auto data = AsSARMMsrData(item.Data.Get())) data->SetStatistics(stats);
    } else {
        if (auto data = AsJ2EEMsrData(item.Data.Get())) data->SetStatistics(stats);
    }
}

bool ItemHasData(const TMsrTreeItem& item, TMsrDataFamily family) {
    TMsrStatistics stats;
    return GetItemStatistics(item, family, stats) && stats.HasData();
}

TMsrStatistics PointStatistics(double avg, double count, double min, double max, double sumSquares) {
    TMsrStatistics stats;
    stats.Avg = avg;
    stats.Count = count;
    stats.Min = min;
    stats.Max = max;
    stats.SumSquares = sumSquares;
    stats.Total = avg * count;
    const double variance = count > 0 ? Variance(sumSquares, count, avg) : 0;
    stats.Std = variance > 0 ? std::sqrt(variance) : 0;
    return stats;
}

void MergeStatistics(TMsrStatistics& dest, const TMsrStatistics& source) {
    // An empty side is settled before any sums, so that its marker Avg and its zero Min never mix
    // with real numbers.
    if (!dest.HasData()) {
        dest = source;
        return;
    }
    if (!source.HasData()) return;
    dest.Count += source.Count;
    dest.Total += source.Total;
    if (source.Min < dest.Min) dest.Min = source.Min;
    if (source.Max > dest.Max) dest.Max = source.Max;
    dest.SumSquares += source.SumSquares;
    if (dest.Count > 0) {
        // Derived from the sums, which must be updated first, so each side weighs by its count: 1
        // call of 2 s and 3 calls of 5 s give 17 / 4 = 4.25 s.
        dest.Avg = dest.Total / dest.Count;
        const double variance = Variance(dest.SumSquares, dest.Count, dest.Avg);
        dest.Std = variance >= 0 ? std::sqrt(variance) : 0;
    } else {
        dest.Avg = dest.Total;
        dest.Std = 0;
    }
}

double PercentOf(const TMsrStatistics& item, const TMsrStatistics& reference) {
    if (!item.HasData() || !reference.HasData()) return 0;
    // Both totals are taken as Avg x Count, not from the Total field: 2 calls of 1.5 s against 3
    // calls of 4 s give 3 / 12, or 25.
    const double referenceTotal = reference.Avg * reference.Count;
    if (referenceTotal <= NegligibleTotal) return 100;
    return item.Avg * item.Count / referenceTotal * 100;
}

void ComputePercentages(TMsrsTree& tree, TMsrDataFamily family) {
    const TMsrTreeItem* top = nullptr;
    TMsrStatistics topStats;
    // The loop ends at the first hit, which leaves topStats holding the top item's record for the
    // passes below.
    for (TMsrTreeItem* item = tree.GetFirstItem(); item && !top; item = item->GetNext())
        if (GetItemStatistics(*item, family, topStats) && topStats.HasData()) top = item;
    if (!top) return;

    // First pass: parents come before their children, so a parent's MaxChildPct is reset before
    // its children raise it.
    for (TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) {
        TMsrStatistics stats;
        if (!GetItemStatistics(*item, family, stats) || !stats.HasData()) continue;
        // Clears what an earlier run or a cloned record may have left.
        stats.Worst = false;
        stats.MaxChildPct = 0;
        stats.PctOfCaller = 0;
        TMsrStatistics parentStats;
        // The parent's record is read afresh for each child, because an earlier sibling may have
        // raised it: children at 30, 50 and 20 leave MaxChildPct at 50.
        if (item->Parent && GetItemStatistics(*item->Parent, family, parentStats) && parentStats.HasData()) {
            stats.PctOfCaller = PercentOf(stats, parentStats);
            if (stats.PctOfCaller >= parentStats.MaxChildPct) {
                parentStats.MaxChildPct = stats.PctOfCaller;
                SetItemStatistics(*item->Parent, family, parentStats);
            }
        }
        stats.PctOfRoot = PercentOf(stats, topStats);
        SetItemStatistics(*item, family, stats);
    }

    // Second pass: the heaviest children of the top item, then of every item on the path.
    for (TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) {
        TMsrStatistics stats, parentStats;
        if (!GetItemStatistics(*item, family, stats) || !stats.HasData()) continue;
        if (!item->Parent || !GetItemStatistics(*item->Parent, family, parentStats) || !parentStats.HasData())
            continue;
        // Relies on parents coming first, so that their Worst is already settled. The top item is
        // not marked itself, hence the test by pointer. With children at 50 and 30 below it, only
        // the first is marked, and nothing under the second can be.
        if (stats.PctOfCaller >= parentStats.MaxChildPct && (item->Parent == top || parentStats.Worst)) {
            stats.Worst = true;
            SetItemStatistics(*item, family, stats);
        }
    }
}

}  // namespace sba
