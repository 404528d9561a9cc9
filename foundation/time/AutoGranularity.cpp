/*
 * Picks a granularity either by computing a power of two from the duration or by searching the
 * intervals in the settings, where the first match wins and the shared ResultSize can bypass the
 * search.
 */
#include "AutoGranularity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Rounding.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

float GranularityForDuration(int32_t duration) {
    long double x = std::min(static_cast<long double>(duration) / 58.0L, 16384.0L);
    int64_t e = 0;
    // For 3600 seconds, x is about 62.07 and its logarithm 5.96; adding 0.5 and rounding gives 6,
    // hence 64. Durations of zero or less skip the logarithm and give 1.
    if (x > 0) e = RoundHalfEven(std::log2(x) + 0.5L);
    long double g = std::ldexp(1.0L, static_cast<int>(std::clamp<int64_t>(e, -64, 64)));
    return static_cast<float>(std::max(g, 1.0L));
}

int32_t GetAutoGranularity(int32_t duration) {
    const TMemIniFile* ini = GetGeneralSettingsIni(false);
    int32_t startAuto = ini->ReadInteger("General", "StartAutoGranularity", 10);
    int32_t intervals = ini->ReadInteger("General", "GIntervalNumber", 5);
    // The product is formed in 64 bits because 2048 megabytes would already overflow 32.
    if (static_cast<int64_t>(startAuto) * (int64_t{1} << 20) >= ResultSize.load()) return 5;
    for (int32_t i = 0; i < intervals; ++i) {
        const std::string section = "GranInterval" + IntToStr(i);
        int32_t startInt = ini->ReadInteger(section, "StartInt", 0);
        int32_t endInt = ini->ReadInteger(section, "EndInt", 1);
        int32_t intVal = ini->ReadInteger(section, "IntVal", 1);
        if (startInt < duration && duration < endInt) return intVal;
    }
    return ini->ReadInteger("General", "MaxBaseGranularity", 1);
}

}  // namespace sba
