#pragma once
// Conversions between scenario seconds (relative to a run's start), date-time values, clock texts,
// spoken durations and time texts typed by the user.
#include <cstdint>
#include <string>

#include "DateTime.h"

namespace sba {

// A bias value standing for this machine's time zone (replaced by the real bias where used).
constexpr int32_t MachineBias = 640000;
// The longest scenario that can be turned into calendar time: 30 days.
constexpr int64_t MaxCalendarScenarioSeconds = 2592000;
// Raised (as Exception) when scenario seconds beyond MaxCalendarScenarioSeconds are turned into
// calendar time.
extern const char* const ScenarioTooLongText;

// The time value of an elapsed time below one day: whole hours, minutes and seconds, and the first
// three decimals of the fraction (truncated) as milliseconds.
TDateTime ElapsedSecondsToDateTime(float seconds);

// Splits a time text at the regional time separator into at most three decimal fields from the
// right (seconds, minutes, hours; missing fields are 0). EConvertError for a field that is not a
// decimal integer (also an empty one) and for more than three fields.
void ParseTimeText(const std::string& text, int32_t& hours, int32_t& minutes, int32_t& seconds);
// Hours * 3600 + Minutes * 60 + Seconds; EConvertError when that leaves the 32-bit range.
float TimeTextToSeconds(const std::string& text);

// The absolute local date-time of a scenario time (StartTime: seconds since 1970 in UTC), or the
// relative time when StartTime is 0. Negative Seconds give 0. Only the standard bias is applied.
TDateTime ScenarioSecondsToDateTime(int32_t startTime, bool useTimeZone, float seconds);

// Reads the time-zone information into the cache used by the two cached conversions.
void InitTimeZoneCache();
TDateTime ScenarioSecondsToDateTimeCached(int32_t startTime, bool useTimeZone, float seconds);
float DateTimeToScenarioSecondsCached(int32_t startTime, bool useTimeZone, TDateTime value);

// The standard bias (and the daylight bias when asked) in seconds; 0 when unknown.
int32_t GetTimeZoneBiasSeconds(bool includeDaylight);
// Seconds + Bias (or - Bias); MachineBias stands for GetTimeZoneBiasSeconds(false).
int32_t ApplyTimeZoneBias(int32_t seconds, int32_t bias, bool subtract);

// (Value - 25569) * 86400, rounded halves to even.
int64_t DateTimeToUnixSeconds(TDateTime value);

// "1 hour, 2 minutes and 5 seconds."
std::string DurationToText(int32_t seconds);
// "001:02:05": at least three hour digits.
std::string SecondsToClockText(double seconds);
// A clock text "h..:mm:ss" with its minutes and seconds cut to at most 59, written with two
// digits; the hours stay as they are. A text without two separators comes back unchanged.
std::string LimitClockText(const std::string& text);

}  // namespace sba
