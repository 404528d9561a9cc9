#include "ValuesPreProcess.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sba {

namespace {

constexpr double kEpsilon = 1e-10;

double GridValue(uint8_t mode, double px, double py, double x, double y, double t) {
    if (mode == 1) return x == px ? y : py + (y - py) * (t - px) / (x - px);
    if (mode == 2) return py;
    return 0;
}

// A grid from From to To in steps of Step can be walked: a finite range, a positive step that
// moves every time of the range (it is at least the spacing of doubles at the range's largest
// magnitude), and no more grid points than a values array holds besides the source's.
bool CanWalkGrid(double from, double to, double step, int32_t sourceCount) {
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) || !(step > 0)) return false;
    const double largest = std::max(std::fabs(from), std::fabs(to));
    if (!(step >= std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest)) return false;
    const double points = to > from ? (to - from) / step : 0;
    return points <= static_cast<double>(std::numeric_limits<int32_t>::max() - sourceCount);
}

}  // namespace

void TSba_ValuesPreProcess::Resample(const TSba_ValuesData& source, TSba_ValuesData& dest, double from, double to,
                                     double step, uint8_t mode) const {
    if (mode == 0) {
        dest.AssignValues(source);
        return;
    }
    const int32_t n = source.Count();
    const double* xs = source.XValues();
    const double* ys = source.YValues();
    int32_t i = 0;
    if (CanWalkGrid(from, to, step, n)) {
        double px = from, py = 0;
        if (n > 0 && xs[0] < from - kEpsilon) px = xs[0], py = ys[0];
        double t = from;
        while (t < to && i < n) {
            const double x = xs[i], y = ys[i];
            if (x < t + kEpsilon) {
                dest.AddValue(x, y);
                px = x, py = y;
                if (x > t - kEpsilon) t += step;
                ++i;
            } else {
                dest.AddValue(t, GridValue(mode, px, py, x, y, t));
                t += step;
            }
        }
        for (; i < n; ++i) dest.AddValue(xs[i], ys[i]);
        for (; t < to; t += step) dest.AddValue(t, mode == 1 || mode == 2 ? py : 0);
        return;
    }
    for (; i < n; ++i) dest.AddValue(xs[i], ys[i]);
}

}  // namespace sba
