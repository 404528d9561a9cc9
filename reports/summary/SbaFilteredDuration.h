#pragma once
// The span in seconds that the summary's values per second divide by: the session's time filter,
// narrowed by the "Scenario Elapsed Time" range of a filter, else the session's end time.
#include <cstdint>

namespace sba {

class TSba_FilterData;
class TSba_Result;

inline constexpr char kScenarioElapsedTime[] = "Scenario Elapsed Time";

// Start and end from the result's time filter (its end not past the metadata's loaded time range);
// with Filter holding a continuous dimension and one named "Scenario Elapsed Time", that
// dimension's first range (rounded, halves to even) narrows them and the span is at least 1;
// without either the session's SessionEndTime. 1 without a result.
int32_t GetFilteredDuration(const TSba_Result* result, const TSba_FilterData* filter);

}  // namespace sba
