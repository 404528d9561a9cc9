#pragma once
// The two rules that choose a time granularity: one from a duration alone, one from the size of the
// last measured result and the duration intervals of the general settings.
#include <cstdint>

namespace sba {

// 2^round(log2(Min(Duration / 58, 16384)) + 0.5), at least 1; seconds.
float GranularityForDuration(int32_t duration);

// 5 while the last measured result is no larger than [General] StartAutoGranularity megabytes;
// otherwise the IntVal of the first [GranInterval<i>] (i below GIntervalNumber) whose StartInt and
// EndInt enclose Duration strictly, else [General] MaxBaseGranularity. Settings read at each call.
int32_t GetAutoGranularity(int32_t duration);

}  // namespace sba
