/*
 * Works out which values each axis must span and how many pixels the drawing needs beyond them,
 * then turns that into drawn ends and label steps. SeriesRanges gathers one TRange per axis id;
 * ResolveRange applies the axis's fixed or automatic ends to it; FitRange must come after that, as
 * it starts from the RangeMin, RangeMax and Flat left in the layout. The helpers for stacking,
 * slots and mark texts also serve the renderer, so what is measured here matches what is drawn.
 * Nothing is kept between calls.
 */
#include "ChartRanges.h"

#include <algorithm>
#include <cmath>

#include "ChartText.h"
#include "SysUtils.h"

namespace sba {

// NaN and infinities are dropped, since one of them would spoil the range of the whole axis. Until
// has is set, min and max hold no data, so the first finite value sets both.
void TRange::Add(double v) {
    if (!std::isfinite(v)) return;
    if (!has) min = max = v;
    else {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    has = true;
}

void TRange::AddValue(double v) {
    Add(v);
    values = true;
    if (std::isfinite(v) && v != std::trunc(v)) whole = false;
}

int HorizAxisId(const TChartSeries& s) { return s.HorizAxis == THorizAxis::aTopAxis ? aidTop : aidBottom; }

// A custom axis number outside the chart's list falls back to the left axis, so the id can index
// per-axis arrays. A series on both vertical axes also gets the left one here; VertIds answers
// both.
int VertAxisId(const TChart& c, const TChartSeries& s) {
    switch (s.VertAxis) {
    case TVertAxis::aRightAxis: return aidRight;
    case TVertAxis::aCustomVertAxis:
        if (s.CustomVertAxis >= 0 && s.CustomVertAxis < c.CustomAxisCount()) return aidFirstCustom + s.CustomVertAxis;
        return aidLeft;
    default: return aidLeft;
    }
}

namespace {
std::vector<int> HorizIds(const TChartSeries& s) {
    if (s.HorizAxis == THorizAxis::aBothHorizAxis) return {aidTop, aidBottom};
    return {HorizAxisId(s)};
}
std::vector<int> VertIds(const TChart& c, const TChartSeries& s) {
    if (s.VertAxis == TVertAxis::aBothVertAxis) return {aidLeft, aidRight};
    return {VertAxisId(c, s)};
}
}  // namespace

bool IsStacked(const TChartSeries& s) {
    if (auto* b = dynamic_cast<const TCustomBarSeries*>(&s))
        return b->MultiBar == TMultiBar::mbStacked || b->MultiBar == TMultiBar::mbStacked100;
    if (auto* a = dynamic_cast<const TAreaSeries*>(&s)) return a->MultiArea != TMultiArea::maNone;
    return false;
}

// Adds up the active stacked series of the same kind and vertical axis that stand before s in the
// list. Points pair by index, not by position: earlier values of 3 and 4 at index 0 give a base of
// 7 there. A null or a missing point adds nothing.
std::vector<double> StackBases(const TChart& c, const TChartSeries& s) {
    std::vector<double> base(s.Count(), 0.0);
    if (!IsStacked(s)) return base;
    for (const auto& p : c.SeriesList()) {
        if (p.get() == &s) break;
        if (!p->Active || p->Kind() != s.Kind() || !IsStacked(*p) || VertAxisId(c, *p) != VertAxisId(c, s)) continue;
        for (size_t i = 0; i < base.size() && i < p->Count(); ++i)
            if (!p->IsNull(i)) base[i] += p->YValues[i];
    }
    return base;
}

// Counts the active mbSide bars of the same kind in list order, so the second of three gets count
// 3 and position 1. Any other series has the slot to itself.
void BarSlot(const TChart& c, const TChartSeries& s, int& count, int& position) {
    count = 1;
    position = 0;
    const auto* bar = dynamic_cast<const TCustomBarSeries*>(&s);
    if (!bar || bar->MultiBar != TMultiBar::mbSide) return;
    count = 0;
    for (const auto& p : c.SeriesList()) {
        const auto* other = dynamic_cast<const TCustomBarSeries*>(p.get());
        if (!other || !p->Active || p->Kind() != s.Kind() || other->MultiBar != TMultiBar::mbSide) continue;
        if (p.get() == &s) position = count;
        ++count;
    }
    if (count == 0) count = 1;
}

double SlotWidth(const std::vector<double>& positions) {
    std::vector<double> v = positions;
    std::sort(v.begin(), v.end());
    double best = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        const double d = v[i] - v[i - 1];
        // Equal positions give d = 0 and are passed over, or two points at one place would leave
        // the slot without width: 1, 2, 4, 4 gives 1.
        if (d > 0 && (best == 0 || d < best)) best = d;
    }
    return best > 0 ? best : 1;
}

std::string MarkText(const TChartSeries& s, size_t i, double total) {
    const std::string value = FloatToStr(s.YValues[i]);
    const std::string label = i < s.Labels.size() ? s.Labels[i] : "";
    const std::string percent = total > 0 ? FloatToStrF(std::fabs(s.YValues[i]) / total * 100, TFloatFormat::ffFixed, 15, 0) + " %" : "";
    switch (s.Marks.Style) {
    case TSeriesMarksStyle::smsValue: return value;
    case TSeriesMarksStyle::smsPercent: return percent;
    case TSeriesMarksStyle::smsLabel: return label.empty() ? value : label;
    case TSeriesMarksStyle::smsLabelPercent: return label.empty() ? percent : label + " " + percent;
    case TSeriesMarksStyle::smsLabelValue: return label.empty() ? value : label + " " + value;
    }
    return value;
}

namespace {

// The pixels a series' drawing takes beyond the place of a value, across an axis of values
// (Vertical) and along the axis of its positions: the pointer's half and its outline, half the
// line's pen; the marks above a value (beside it for horizontal bars).
struct TSeriesPads {
    int value = 0, position = 0, marks = 0;
};

TSeriesPads PadsOf(const TChartSeries& s) {
    TSeriesPads pads;
    if (const auto* line = dynamic_cast<const TCustomSeries*>(&s)) {
        if (line->Pointer.Visible && line->Pointer.Style != TSeriesPointerStyle::psNothing) {
            pads.value = line->Pointer.VertSize + 1;
            pads.position = line->Pointer.HorizSize + 1;
        }
        if (s.Kind() != TSeriesKind::Point && line->LinePen.Visible) {
            const int half = std::max(1, line->LinePen.Width) / 2 + 1;
            pads.value = std::max(pads.value, half);
            pads.position = std::max(pads.position, half);
        }
    }
    if (s.Marks.Visible && s.Kind() != TSeriesKind::Pie) {
        // The same total as in TChartRenderer::Marks, so that percent texts are measured as they
        // are drawn.
        double total = 0;
        for (size_t i = 0; i < s.Count(); ++i)
            if (!s.IsNull(i)) total += std::fabs(s.YValues[i]);
        int across = 0;
        for (size_t i = 0; i < s.Count(); ++i) {
            if (s.IsNull(i)) continue;
            const TTextExtent e = ChartTextExtent(MarkText(s, i, total), s.Marks.Font);
            // Marks of horizontal bars stand beside them, so there the text's width counts,
            // elsewhere its height. The constants cover the margins of the mark's box and one
            // pixel more.
            across = std::max(across, s.Kind() == TSeriesKind::HorizBar ? e.Width + 5 : e.Height + 3);
        }
        if (across > 0) pads.marks = s.Marks.ArrowLength + across;
    }
    return pads;
}

}  // namespace

// The result is indexed by axis id, so axisCount must be above every id that HorizIds and VertIds
// answer. An active series marks its axes as used even when all its points are null.
std::vector<TRange> SeriesRanges(const TChart& c, int axisCount) {
    std::vector<TRange> r(axisCount);
    for (const auto& p : c.SeriesList()) {
        const TChartSeries& s = *p;
        if (!s.Active || s.Kind() == TSeriesKind::Pie) continue;
        const std::vector<int> hs = HorizIds(s), vs = VertIds(c, s);
        const bool horizBar = s.Kind() == TSeriesKind::HorizBar;
        // Axes along which the positions and the values run.
        const std::vector<int>& posAxes = horizBar ? vs : hs;
        const std::vector<int>& valAxes = horizBar ? hs : vs;
        for (int id : hs) {
            r[id].used = true;
            if (!horizBar && s.XValues.DateTime) r[id].dateTime = true;
            if (horizBar && s.YValues.DateTime) r[id].dateTime = true;
        }
        for (int id : vs) {
            r[id].used = true;
            if (!horizBar && s.YValues.DateTime) r[id].dateTime = true;
            if (horizBar && s.XValues.DateTime) r[id].dateTime = true;
        }
        if (s.Kind() == TSeriesKind::Shape) {
            const auto& sh = static_cast<const TChartShape&>(s);
            // Corners go in through Add, not AddValue, so a shape has no say in whether the axis
            // gets whole-number steps.
            for (int id : hs) r[id].Add(sh.X0), r[id].Add(sh.X1);
            for (int id : vs) r[id].Add(sh.Y0), r[id].Add(sh.Y1);
            continue;
        }
        const bool bar = s.Kind() == TSeriesKind::Bar || horizBar;
        const std::vector<double> base = StackBases(c, s);
        // The outer bars reach half a slot beyond their positions: bars at 1, 2 and 3 claim 0.5 to
        // 3.5.
        const double half = bar ? SlotWidth(s.XValues.Value) / 2 : 0;
        bool any = false;
        for (size_t i = 0; i < s.Count(); ++i) {
            if (s.IsNull(i)) continue;
            any = true;
            const double x = s.XValues[i], y = s.YValues[i] + base[i];
            for (int id : posAxes) {
                r[id].Add(x - half);
                r[id].Add(x + half);
                if (s.Kind() == TSeriesKind::Gantt) {
                    const auto& g = static_cast<const TGanttSeries&>(s);
                    if (i < g.EndValues.Count()) r[id].Add(g.EndValues[i]);
                }
            }
            for (int id : valAxes) {
                r[id].AddValue(y);
                // A bar is drawn from its base, so the base must be in range too; for an unstacked
                // bar this brings in zero.
                if (bar) r[id].AddValue(base[i]);
                if (s.Kind() == TSeriesKind::Area && IsStacked(s)) r[id].AddValue(base[i]);
            }
        }
        if (!any || s.Kind() == TSeriesKind::Gantt) continue;
        const TSeriesPads pads = PadsOf(s);
        for (int id : posAxes) {
            r[id].padLow = std::max(r[id].padLow, pads.position);
            r[id].padHigh = std::max(r[id].padHigh, pads.position);
        }
        for (int id : valAxes) {
            r[id].padLow = std::max(r[id].padLow, pads.value);
            r[id].padHigh = std::max(r[id].padHigh, std::max(pads.value, pads.marks));
        }
    }
    return r;
}

// RangeMin and RangeMax keep the resolved ends, Min and Max the drawn ones; they differ here just
// for a flat range. An automatic end without data falls back to zero or to the fixed end.
void ResolveRange(const TChartAxis& a, const TRange& r, TAxisLayout& l) {
    double min = a.Minimum, max = a.Maximum;
    if (a.Automatic || a.AutomaticMinimum) min = r.has ? r.min : (a.Automatic || a.AutomaticMaximum ? 0 : std::min(0.0, max));
    if (a.Automatic || a.AutomaticMaximum) max = r.has ? r.max : std::max(min, a.Automatic ? 0.0 : min);
    if (max < min) max = min;
    l.RangeMin = min;
    l.RangeMax = max;
    l.Flat = !(max > min);
    if (l.Flat) {
        // A range without extent could not be mapped to pixels, so it is widened: 10 becomes 5 to
        // 15, and 0 becomes -1 to 1.
        const double pad = min != 0 ? std::fabs(min) * 0.5 : 1;
        l.Min = min - pad;
        l.Max = max + pad;
    } else {
        l.Min = min;
        l.Max = max;
    }
}

double LeastStep(const TChartAxis& a, const TRange& r) {
    return r.values && r.whole && !r.dateTime ? std::max(a.Increment, 1.0) : a.Increment;
}

// Pads are pixels, and widening the range changes what a pixel is worth, so the ends are sought in
// rounds until they stand still. For 0 to 97 on 200 pixels with 10 free above and a step of 20,
// the first guess of 102.1 becomes 120, the next round confirms it, and 20 is returned.
double FitRange(const TChartAxis& a, const TRange& r, TAxisLayout& l, int length,
                const std::function<double(const TAxisLayout&)>& step) {
    if (l.Flat) return 0;
    const bool autoLow = a.Automatic || a.AutomaticMinimum, autoHigh = a.Automatic || a.AutomaticMaximum;
    const double low = l.RangeMin, high = l.RangeMax;
    const int padLow = autoLow ? r.padLow : 0, padHigh = autoHigh ? r.padHigh : 0;
    const bool onSteps = r.values && l.PointLabels.empty() && (autoLow || autoHigh);
    l.Min = low;
    l.Max = high;
    length = std::max(length, 1);
    // The pixels the extremes keep from the ends: at most half the axis.
    const int room = std::max(1, std::max(length - padLow - padHigh, length / 2));
    double unit = (high - low) / room;  // value per pixel
    l.Min = autoLow ? low - padLow * unit : low;
    l.Max = autoHigh ? high + padHigh * unit : high;
    if (!onSteps) return 0;
    // The step never shrinks from one round to the next, so that the rounds end.
    double inc = 0;
    for (int round = 0; round < 8; ++round) {
        inc = std::max(inc, step(l));
        if (!(inc > 0)) return 0;
        unit = (l.Max - l.Min) / length;
        double min = low, max = high;
        // The 1e-9 keeps an end that already lies on a step from moving out a whole step through
        // rounding error.
        if (autoLow) min = std::floor((low - padLow * unit) / inc + 1e-9) * inc;
        if (autoHigh) max = std::ceil((high + padHigh * unit) / inc - 1e-9) * inc;
        // Values on one side of zero keep it as their end, the pixels of their drawing below it.
        if (autoLow && low >= 0 && min < 0) min = padLow > 0 ? -padLow * max / std::max(1, length - padLow) : 0;
        // Solved so that the pad fits exactly: with min -100, 205 pixels and a pad of 5, max is 5
        // * 100 / 200 = 2.5, and 2.5 of 102.5 takes 5 of the 205 pixels.
        if (autoHigh && high <= 0 && max > 0) max = padHigh > 0 ? -padHigh * min / std::max(1, length - padHigh) : 0;
        const bool same = min == l.Min && max == l.Max;
        l.Min = min;
        l.Max = max;
        if (same) break;
    }
    return inc;
}

namespace {
constexpr double kSecond = 1.0 / 86400;
const double kDateSteps[] = {kSecond,      2 * kSecond,  5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond,
                             60 * kSecond, 120 * kSecond, 300 * kSecond, 600 * kSecond, 900 * kSecond,
                             1800 * kSecond, 1.0 / 24,    2.0 / 24,     3.0 / 24,     6.0 / 24,     12.0 / 24,
                             1,            2,            7,            14};

// Rounds up to 1, 2 or 5 times a power of ten: 30 gives 50, 0.03 gives 0.05. The tolerance lets a
// step a hair above a rung keep that rung. Zero, negative and non-finite input gives 1.
double Ladder(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw * (1 - 1e-12)) return m * p;
    return 10 * p;
}

// Steps are in days. Below a second the decimal ladder counts seconds, so 0.3 s gives 0.5 s; above
// 14 days it counts days, so 15 gives 20.
double DateLadder(double raw) {
    if (raw < kSecond) return Ladder(raw / kSecond) * kSecond;
    for (double s : kDateSteps)
        if (s >= raw * (1 - 1e-12)) return s;
    return Ladder(raw);
}
}  // namespace

// A fixed step that is wide enough is used as it is, even off the ladder: 7 serves a raw step of
// 6, while a raw 8 goes on to 10.
double AxisStep(double raw, double fixed, bool dateTime) {
    if (fixed > 0 && fixed >= raw) return fixed;
    return dateTime ? DateLadder(raw) : Ladder(raw);
}

}  // namespace sba
