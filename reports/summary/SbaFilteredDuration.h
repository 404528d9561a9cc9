#pragma once
// The span in seconds that the summary's values per second divide by: the session's time filter,
// narrowed by the "Scenario Elapsed Time" range of a filter, else the duration the page shows.
#include <cstdint>

namespace sba {

class TSba_FilterData;
class TSba_Result;

inline constexpr char kScenarioElapsedTime[] = "Scenario Elapsed Time";

// The duration the summary shows for a session whose elapsed end is SessionEndTime: one second less
// (a result's Stop - Start).
inline int32_t ShownDuration(int32_t sessionEndTime) { return sessionEndTime - 1; }

// Start and end from the result's time filter (its end not past the metadata's loaded time range
// nor the shown duration); with Filter holding a continuous dimension and one named "Scenario
// Elapsed Time", that dimension's first range (rounded, halves to even) narrows them and the span is
// at least 1; without either the session's ShownDuration, at least 1. 1 without a result.
int32_t GetFilteredDuration(const TSba_Result* result, const TSba_FilterData* filter);

}  // namespace sba
