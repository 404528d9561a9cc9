#pragma once
// Puts a curve sampled only where it changed onto a regular time grid: every source point is
// kept, and grid points fill the gaps (mode 1 interpolates, mode 2 holds the last value, other
// modes write 0). Mode 0 copies the source unchanged. Keeps no state.
#include <cstdint>

#include "SbaValues.h"

namespace sba {

class TSba_ValuesPreProcess {
public:
    // Appends to Dest the resampled points of Source (sorted by time) over [From, To). A grid that
    // cannot be walked is refused and only the source points are appended: a range that is not
    // finite, a Step that is not a positive finite number or too small to move the grid time, or
    // more grid points than a values array can hold.
    void Resample(const TSba_ValuesData& source, TSba_ValuesData& dest, double from, double to, double step,
                  uint8_t mode) const;
};

}  // namespace sba
