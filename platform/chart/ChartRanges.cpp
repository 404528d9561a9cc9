#include "ChartRanges.h"

#include <algorithm>
#include <cmath>

namespace sba {

void TRange::Add(double v) {
    if (!std::isfinite(v)) return;
    if (!has) min = max = v;
    else {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    has = true;
}

int HorizAxisId(const TChartSeries& s) { return s.HorizAxis == THorizAxis::aTopAxis ? aidTop : aidBottom; }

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
        if (d > 0 && (best == 0 || d < best)) best = d;
    }
    return best > 0 ? best : 1;
}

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
            for (int id : hs) r[id].Add(sh.X0), r[id].Add(sh.X1);
            for (int id : vs) r[id].Add(sh.Y0), r[id].Add(sh.Y1);
            continue;
        }
        const bool bar = s.Kind() == TSeriesKind::Bar || horizBar;
        const std::vector<double> base = StackBases(c, s);
        const double half = bar ? SlotWidth(s.XValues.Value) / 2 : 0;
        for (size_t i = 0; i < s.Count(); ++i) {
            if (s.IsNull(i)) continue;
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
                r[id].Add(y);
                if (bar) r[id].Add(base[i]);
                if (s.Kind() == TSeriesKind::Area && IsStacked(s)) r[id].Add(base[i]);
            }
        }
    }
    return r;
}

void ResolveRange(const TChartAxis& a, const TRange& r, TAxisLayout& l) {
    double min = a.Minimum, max = a.Maximum;
    if (a.Automatic || a.AutomaticMinimum) min = r.has ? r.min : (a.Automatic || a.AutomaticMaximum ? 0 : std::min(0.0, max));
    if (a.Automatic || a.AutomaticMaximum) max = r.has ? r.max : std::max(min, a.Automatic ? 0.0 : min);
    if (max < min) max = min;
    l.RangeMin = min;
    l.RangeMax = max;
    l.Flat = !(max > min);
    if (l.Flat) {
        const double pad = min != 0 ? std::fabs(min) * 0.5 : 1;
        l.Min = min - pad;
        l.Max = max + pad;
    } else {
        l.Min = min;
        l.Max = max;
    }
}

namespace {
constexpr double kSecond = 1.0 / 86400;
const double kDateSteps[] = {kSecond,      2 * kSecond,  5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond,
                             60 * kSecond, 120 * kSecond, 300 * kSecond, 600 * kSecond, 900 * kSecond,
                             1800 * kSecond, 1.0 / 24,    2.0 / 24,     3.0 / 24,     6.0 / 24,     12.0 / 24,
                             1,            2,            7,            14};

double Ladder(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw * (1 - 1e-12)) return m * p;
    return 10 * p;
}

double DateLadder(double raw) {
    if (raw < kSecond) return Ladder(raw / kSecond) * kSecond;
    for (double s : kDateSteps)
        if (s >= raw * (1 - 1e-12)) return s;
    return Ladder(raw);
}
}  // namespace

double AxisStep(double raw, double fixed, bool dateTime) {
    if (fixed > 0 && fixed >= raw) return fixed;
    return dateTime ? DateLadder(raw) : Ladder(raw);
}

}  // namespace sba
