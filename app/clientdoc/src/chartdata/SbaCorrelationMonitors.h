#pragma once
// The correlation monitors of a graph: the graph templates that the automatic correlation may
// correlate it with, listed in the data directory's "CorrMons.txt" directly or through groups of
// "GeneralSettings.txt".
#include <cstdint>

#include "StringList.h"

namespace sba {

class TSba_ChartData;

// Appends the accepted monitors' template names to Names and their titles to Titles; UncheckedCount
// is the number of names accepted from the first NumUnCheckedGraphs candidates. False when the file
// is missing or lists no candidate.
bool LoadCorrelationMonitors(TSba_ChartData& chartData, int32_t& uncheckedCount, TStringList& names,
                             TStringList& titles);

}  // namespace sba
