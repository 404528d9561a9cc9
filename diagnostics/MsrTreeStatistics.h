#pragma once
// The statistics of measurement-tree items as the tree configurations compute them: reading and
// writing an item's record through its data object of one family, merging two records, and the
// percentages and worst path of a whole tree.
#include <cstdint>

#include "MsrStatistics.h"

namespace sba {

class TMsrTreeItem;
class TMsrsTree;

// Which data interface holds the statistics.
enum class TMsrDataFamily { J2EE, SARM };

// False (Stats left as they are) without a data object of that family.
bool GetItemStatistics(const TMsrTreeItem& item, TMsrDataFamily family, TMsrStatistics& stats);
// Nothing without a data object of that family.
void SetItemStatistics(const TMsrTreeItem& item, TMsrDataFamily family, const TMsrStatistics& stats);
// True when the item has a data object of the family whose record has data.
bool ItemHasData(const TMsrTreeItem& item, TMsrDataFamily family);

// The record of a point: Total = Avg x Count; Std from the sum of squares (0 when it would not be
// a positive variance).
TMsrStatistics PointStatistics(double avg, double count, double min, double max, double sumSquares);
// Merges Source into Dest: counts, totals and squares add, extremes widen, Avg and Std follow.
void MergeStatistics(TMsrStatistics& dest, const TMsrStatistics& source);
// Item's total in percent of Reference's: 0 when either has no data, 100 for a reference total of
// at most 1e-10.
double PercentOf(const TMsrStatistics& item, const TMsrStatistics& reference);

// PctOfCaller, PctOfRoot, MaxChildPct and Worst of every item with data. The top item (the first
// with data in depth-first order) is never on the worst path; the path follows the heaviest child
// at every level below it (ties all qualify).
void ComputePercentages(TMsrsTree& tree, TMsrDataFamily family);

}  // namespace sba
