#pragma once
// The one rounding helper: halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
#include <cfloat>
#include <cstdint>

static_assert(LDBL_MANT_DIG == 64, "80-bit long double expected");

namespace sba {

int64_t RoundHalfEven(long double v);
// Truncation toward zero, as the platform's Trunc.
int64_t Trunc(long double v);
// Fractional part with the sign of v.
long double Frac(long double v);

}  // namespace sba
