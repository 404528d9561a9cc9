#pragma once
// Value ranges of the series on each axis, stacking of bars and areas, the slots of bars side by
// side, and the label step ladder (1-2-5, with second, minute, hour and day steps on date-time
// axes). Private to the chart layer.
#include <vector>

#include "Chart.h"

namespace sba {

struct TRange {
    bool used = false;     // a shown series is on the axis
    bool has = false;      // it has a value
    bool dateTime = false;
    double min = 0, max = 0;
    void Add(double v);
};

// Ranges by axis id.
std::vector<TRange> SeriesRanges(const TChart& c, int axisCount);
// Sets the read-back and drawn ranges of an axis.
void ResolveRange(const TChartAxis& a, const TRange& r, TAxisLayout& l);
// The label step for a raw step: the ladder value at or above it, at least the fixed step.
double AxisStep(double raw, double fixed, bool dateTime);

// The axis ids a series is drawn on (first horizontal, first vertical).
int HorizAxisId(const TChartSeries& s);
int VertAxisId(const TChart& c, const TChartSeries& s);
// The bottom of each point of a stacked bar or area series (0 when not stacked).
std::vector<double> StackBases(const TChart& c, const TChartSeries& s);
// Bars side by side: how many bar series of the kind share a slot and which one this is.
void BarSlot(const TChart& c, const TChartSeries& s, int& count, int& position);
// The smallest distance between the positions of a series' points (1 for one point).
double SlotWidth(const std::vector<double>& positions);
bool IsStacked(const TChartSeries& s);

}  // namespace sba
