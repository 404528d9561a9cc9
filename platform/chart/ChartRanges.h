#pragma once
// Value ranges of the series on each axis, stacking of bars and areas, the slots of bars side by
// side, and the label step ladder (1-2-5, with second, minute, hour and day steps on date-time
// axes). Private to the chart layer.
#include <functional>
#include <string>
#include <vector>

#include "Chart.h"

namespace sba {

struct TRange {
    bool used = false;     // a shown series is on the axis
    bool has = false;      // it has a value
    bool dateTime = false;
    bool values = false;   // the values of a series run along it (not only positions)
    bool whole = true;     // every value along it is a whole number
    double min = 0, max = 0;
    // Pixels that the drawing of the lowest and the highest value takes beyond its place (a
    // pointer's half, half a pen, the marks above a bar).
    int padLow = 0, padHigh = 0;
    void Add(double v);
    void AddValue(double v);
};

// Ranges by axis id.
std::vector<TRange> SeriesRanges(const TChart& c, int axisCount);
// Sets the read-back and drawn ranges of an axis.
void ResolveRange(const TChartAxis& a, const TRange& r, TAxisLayout& l);
// The drawn range of an axis of Length pixels whose ends are automatic: the extreme values moved
// in from the ends by the pixels their drawing takes; on an axis of values without point labels
// the ends lie on label steps (whole steps when every value is whole), but an end never crosses
// zero when all values lie on its side: zero is then the first step, the pixels below it left
// free. Step answers the label step for a trial range in the layout. Flat ranges keep theirs.
// Answers the step the ends lie on, 0 when they lie on none.
double FitRange(const TChartAxis& a, const TRange& r, TAxisLayout& l, int length,
              const std::function<double(const TAxisLayout&)>& step);
// The least label step of an axis: its own, and 1 when every value along it is whole.
double LeastStep(const TChartAxis& a, const TRange& r);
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
// The text of the mark of point I (Total: the sum of the series' absolute values, for percents).
std::string MarkText(const TChartSeries& s, size_t i, double total);

}  // namespace sba
