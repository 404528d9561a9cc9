#pragma once
// The correlation monitors of a graph: the graph templates that the automatic correlation may
// correlate it with, listed in the data directory's "CorrMons.txt" directly or through groups of
// "GeneralSettings.txt".
#include <cstdint>

#include "SbaCorrInfo.h"
#include "StringList.h"

namespace sba {

class TSba_ChartData;

// Appends the accepted monitors' template names to Names and their titles to Titles; UncheckedCount
// is the number of names accepted from the first NumUnCheckedGraphs candidates. False when the file
// is missing or lists no candidate.
bool LoadCorrelationMonitors(TSba_ChartData& chartData, int32_t& uncheckedCount, TStringList& names,
                             TStringList& titles);

// Matrix := the graph's correlation matrix computed by the smart analysis (through its hook; empty
// while none is installed). LittleData asks for the names of the measurements with little data.
void GetSmartAnalysisValues(TSba_ChartData& chartData, bool littleData, TSba_CorrMat& matrix);
// The same; LittleData receives those names (emptied first).
void GetSmartAnalysisValues(TSba_ChartData& chartData, TStringList& littleData, TSba_CorrMat& matrix);

}  // namespace sba
