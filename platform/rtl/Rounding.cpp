/*
 * Rounds and splits long double values.
 */
#include "Rounding.h"

#include <cmath>

namespace sba {

int64_t RoundHalfEven(long double v) {
    long double fl = std::floor(v);
    long double diff = v - fl;
    int64_t r = static_cast<int64_t>(fl);
    if (diff > 0.5L) return r + 1;
    if (diff < 0.5L) return r;
    // Exactly halfway: 2.5 has r 2 and stays, -2.5 has r -3 and becomes -2.
    return (r % 2 == 0) ? r : r + 1;
}

int64_t Trunc(long double v) { return static_cast<int64_t>(v); }

long double Frac(long double v) { return v - std::trunc(v); }

}  // namespace sba
