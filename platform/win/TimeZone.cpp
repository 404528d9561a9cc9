/*
 * Works out the zone's biases by sampling local time across the current year and comparing the UTC
 * offsets found. The first standard and the first daylight sample each supply an offset and a
 * name. The mutex keeps concurrent calls of this function from overlapping while tzset and mktime
 * use the C library's shared zone state.
 */
#include "TimeZone.h"

#include <ctime>
#include <mutex>

namespace sba {

namespace {

std::mutex& TzMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

int32_t GetTimeZoneInformation(TTimeZoneInformation& info) {
    std::lock_guard<std::mutex> lock(TzMutex());
    tzset();
    const time_t now = time(nullptr);
    struct tm local {};
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &local)) return TIME_ZONE_ID_INVALID;

    // Look at the middle of every month of the current year for a standard and a daylight offset.
    bool haveStd = false, haveDst = false;
    long stdOffset = 0, dstOffset = 0;
    std::string stdName, dstName;
    for (int month = 0; month < 12; ++month) {
        struct tm probe {};
        probe.tm_year = local.tm_year;
        probe.tm_mon = month;
        probe.tm_mday = 15;
        probe.tm_hour = 12;
        // A negative flag makes mktime decide itself whether daylight time applies on that date.
        probe.tm_isdst = -1;
        time_t t = mktime(&probe);
        struct tm got {};
        if (t == static_cast<time_t>(-1) || !localtime_r(&t, &got)) continue;
        if (got.tm_isdst > 0) {
            if (!haveDst) {
                haveDst = true;
                dstOffset = got.tm_gmtoff;
                dstName = got.tm_zone ? got.tm_zone : "";
            }
        } else if (!haveStd) {
            haveStd = true;
            stdOffset = got.tm_gmtoff;
            stdName = got.tm_zone ? got.tm_zone : "";
        }
    }
    // If every probe failed, the current offset serves as standard time and the names stay empty.
    if (!haveStd && !haveDst) {
        haveStd = true;
        stdOffset = local.tm_gmtoff;
    }
    if (!haveStd) {  // daylight all year round: take the current offset as standard
        stdOffset = dstOffset;
        stdName = dstName;
        haveDst = false;
    }

    info = TTimeZoneInformation{};
    // tm_gmtoff counts seconds east of UTC, so the sign flips: -18000 gives a bias of 300. With a
    // daylight offset of -14400, DaylightBias becomes -60.
    info.Bias = static_cast<int32_t>(-stdOffset / 60);
    info.StandardName = stdName;
    if (haveDst) {
        info.DaylightBias = static_cast<int32_t>(-(dstOffset - stdOffset) / 60);
        info.DaylightName = dstName;
        return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
    }
    return TIME_ZONE_ID_UNKNOWN;
}

}  // namespace sba
