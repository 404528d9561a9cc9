#pragma once
// The machine's time-zone information from the tz database (TZ respected), in the form the
// engine expects: biases in minutes with universal time = local time + bias.
#include <cstdint>
#include <string>

namespace sba {

struct TTimeZoneInformation {
    int32_t Bias = 0;          // standard-time bias in minutes (UTC = local + Bias)
    int32_t StandardBias = 0;  // always 0: Bias is already the standard-time bias
    int32_t DaylightBias = 0;  // added during daylight time (-60 for a one-hour shift), 0 without one
    std::string StandardName;
    std::string DaylightName;
};

constexpr int32_t TIME_ZONE_ID_INVALID = -1;
constexpr int32_t TIME_ZONE_ID_UNKNOWN = 0;   // the zone has no daylight time
constexpr int32_t TIME_ZONE_ID_STANDARD = 1;  // standard time is in force now
constexpr int32_t TIME_ZONE_ID_DAYLIGHT = 2;  // daylight time is in force now

// Fills Info for the zone in force (the TZ variable is read anew on each call) and returns one of
// the codes above.
int32_t GetTimeZoneInformation(TTimeZoneInformation& info);

}  // namespace sba
