// The queries of the chart at its own size: the part under a pixel, point positions and the
// point of a series under a pixel.
#include <cmath>

#include "Chart.h"
#include "ChartRanges.h"

namespace sba {

namespace {

// The layouts of the axes the series is on. They are references into the chart's own layout, so
// they are for use within one query.
const TAxisLayout& HL(const TChart& c, const TChartSeries& s) { return c.OwnLayout().Axes[HorizAxisId(s)]; }
const TAxisLayout& VL(const TChart& c, const TChartSeries& s) { return c.OwnLayout().Axes[VertAxisId(c, s)]; }

// Distance from (px, py) to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // How far along the segment the nearest point lies, held to 0..1 so that spots beyond an end
    // measure to that end; a segment without length uses a. From (0, 0) to (10, 0), the spot (13,
    // 4) gives 1.3, held to 1, and a distance of 5.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

// In pixels, to either side of the line.
constexpr double kLineTolerance = 3;

// Looks through all markers before any segment, so a marker wins over a line that crosses it.
// Heights include the stack base, as in CalcYPos.
int LineClicked(const TChart& c, const TCustomSeries& s, int x, int y) {
    const TAxisLayout &h = HL(c, s), &v = VL(c, s);
    const std::vector<double> base = StackBases(c, s);
    auto px = [&](size_t i) { return double(h.ValueToPixel(s.XValues[i])); };
    auto py = [&](size_t i) { return double(v.ValueToPixel(s.YValues[i] + base[i])); };
    // The point whose marker holds the spot.
    const int hw = std::max(s.Pointer.HorizSize, 2), hh = std::max(s.Pointer.VertSize, 2);
    // The half sizes are at least 2 pixels, so tiny markers can still be hit. Where markers
    // overlap, the lower index wins.
    for (size_t i = 0; i < s.Count(); ++i) {
        if (s.IsNull(i)) continue;
        if (std::fabs(x - px(i)) <= hw && std::fabs(y - py(i)) <= hh) return static_cast<int>(i);
    }
    if (s.Kind() == TSeriesKind::Point) return -1;
    // Else the nearer end of the first segment within reach.
    for (size_t i = 0; i + 1 < s.Count(); ++i) {
        // A null point breaks the line, so neither segment that touches it can be hit.
        if (s.IsNull(i) || s.IsNull(i + 1)) continue;
        double ax = px(i), ay = py(i), bx = px(i + 1), by = py(i + 1);
        bool near = false;
        // A step runs level at the first point's height and then straight up or down at the second
        // point's x.
        if (s.Stairs) near = SegmentDistance(x, y, ax, ay, bx, ay) <= kLineTolerance || SegmentDistance(x, y, bx, ay, bx, by) <= kLineTolerance;
        else near = SegmentDistance(x, y, ax, ay, bx, by) <= kLineTolerance;
        if (!near) continue;
        const double da = std::hypot(x - ax, y - ay), db = std::hypot(x - bx, y - by);
        return static_cast<int>(db < da ? i + 1 : i);
    }
    return -1;
}

// XValues place the bars and YValues give their lengths for both kinds; a horizontal bar only
// swaps the axes the two are read on.
int BarClicked(const TChart& c, const TCustomBarSeries& s, int x, int y) {
    const bool horiz = s.Kind() == TSeriesKind::HorizBar;
    const TAxisLayout& pos = horiz ? VL(c, s) : HL(c, s);
    const TAxisLayout& val = horiz ? HL(c, s) : VL(c, s);
    const std::vector<double> base = StackBases(c, s);
    int count, position;
    BarSlot(c, s, count, position);
    const double slot = SlotWidth(s.XValues.Value);
    for (size_t i = 0; i < s.Count(); ++i) {
        if (s.IsNull(i)) continue;
        const double p0 = pos.ValueToPixel(s.XValues[i] - slot / 2), p1 = pos.ValueToPixel(s.XValues[i] + slot / 2);
        // The bars share the middle part of the slot. For a slot from 100 to 200, a width of 70
        // percent, 2 bars and position 1, the shared part is 70 wide, each bar 35, and this one
        // runs from 150 to 185.
        const double slotPx = std::fabs(p1 - p0) * s.BarWidthPercent / 100.0;
        const double barPx = std::max(1.0, slotPx / count);
        const double start = std::min(p0, p1) + (std::fabs(p1 - p0) - slotPx) / 2 + position * barPx;
        const double a = val.ValueToPixel(base[i]), b = val.ValueToPixel(base[i] + s.YValues[i]);
        const double along = horiz ? y : x, across = horiz ? x : y;
        // The extra pixel at both ends lets a bar of value 0 be hit. Taking min and max covers
        // negative values and inverted axes.
        if (along >= start && along <= start + barPx && across >= std::min(a, b) - 1 && across <= std::max(a, b) + 1)
            return static_cast<int>(i);
    }
    return -1;
}

int PieClicked(const TChart& c, const TPieSeries& s, int x, int y) {
    const TChartLayout& l = c.OwnLayout();
    if (!l.PieShown) return -1;
    // PieRadius includes the reach of the exploded slice: with 120 and an explode of 20 percent
    // the slices have radius 100, and the biggest moves out by 20.
    const double r = l.PieRadius / (1 + s.ExplodeBiggest / 100.0);
    double total = 0;
    size_t biggest = 0;
    for (size_t i = 0; i < s.Count(); ++i)
        if (!s.IsNull(i)) {
            total += std::fabs(s.YValues[i]);
            if (std::fabs(s.YValues[i]) > std::fabs(s.YValues[biggest])) biggest = i;
        }
    // An empty pie, or one with only nulls and zeros, has no slices; leaving here also avoids
    // dividing by 0 below.
    if (total <= 0) return -1;
    double angle = s.RotationAngle * M_PI / 180;
    for (size_t i = 0; i < s.Count(); ++i) {
        // Slices go by absolute value, so a negative point takes space too; a null takes none.
        const double part = s.IsNull(i) ? 0 : std::fabs(s.YValues[i]) / total * 2 * M_PI;
        double cx = l.PieCenterX, cy = l.PieCenterY;
        if (i == biggest && s.ExplodeBiggest > 0) {
            // The slice moves out along its middle angle. The y part is subtracted because screen
            // y grows downwards, and dy below is turned round for the same reason.
            const double mid = angle + part / 2, off = r * s.ExplodeBiggest / 100;
            cx += std::cos(mid) * off;
            cy -= std::sin(mid) * off;
        }
        const double dx = x - cx, dy = cy - y;
        if (part > 0 && std::hypot(dx, dy) <= r) {
            double a = std::atan2(dy, dx) - angle;
            // Brings the angle from the start of the slice into 0..360 degrees, as fmod keeps the
            // sign. For a slice starting at 270 and a spot at -30, the difference of -300 becomes
            // 60, which is inside a slice of 90.
            a = std::fmod(a, 2 * M_PI);
            if (a < 0) a += 2 * M_PI;
            if (a <= part) return static_cast<int>(i);
        }
        angle += part;
    }
    return -1;
}

int GanttClicked(const TChart& c, const TGanttSeries& s, int x, int y) {
    const TAxisLayout &h = HL(c, s), &v = VL(c, s);
    for (size_t i = 0; i < s.Count(); ++i) {
        if (s.IsNull(i)) continue;
        // A point without an end value is a bar of no length at its start.
        const double end = i < s.EndValues.Count() ? s.EndValues[i] : s.XValues[i];
        const int x0 = h.ValueToPixel(s.XValues[i]), x1 = h.ValueToPixel(end), yy = v.ValueToPixel(s.YValues[i]);
        if (x >= std::min(x0, x1) && x <= std::max(x0, x1) && std::abs(y - yy) <= s.Pointer.VertSize)
            return static_cast<int>(i);
    }
    return -1;
}

// The corners may be given in any order. A shape counts as a single point, so a hit is index 0.
int ShapeClicked(const TChart& c, const TChartShape& s, int x, int y) {
    const TAxisLayout &h = HL(c, s), &v = VL(c, s);
    const int x0 = h.ValueToPixel(s.X0), x1 = h.ValueToPixel(s.X1), y0 = v.ValueToPixel(s.Y0), y1 = v.ValueToPixel(s.Y1);
    return x >= std::min(x0, x1) && x <= std::max(x0, x1) && y >= std::min(y0, y1) && y <= std::max(y0, y1) ? 0 : -1;
}

bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; }

}  // namespace

// Gives the index of the point hit, or -1, also for a hidden series or one of another chart. While
// a pie is shown only pie series can be hit, and otherwise none of them. The casts rely on Kind()
// matching the class.
int TChart::SeriesClicked(const TChartSeries& s, int x, int y) const {
    if (!s.Active || SeriesIndex(&s) < 0) return -1;
    const TChartLayout& l = OwnLayout();
    if (l.PieShown != (s.Kind() == TSeriesKind::Pie)) return -1;
    switch (s.Kind()) {
    case TSeriesKind::Line:
    case TSeriesKind::FastLine:
    case TSeriesKind::Point:
    case TSeriesKind::Area: return LineClicked(*this, static_cast<const TCustomSeries&>(s), x, y);
    case TSeriesKind::Bar:
    case TSeriesKind::HorizBar: return BarClicked(*this, static_cast<const TCustomBarSeries&>(s), x, y);
    case TSeriesKind::Pie: return PieClicked(*this, static_cast<const TPieSeries&>(s), x, y);
    case TSeriesKind::Gantt: return GanttClicked(*this, static_cast<const TGanttSeries&>(s), x, y);
    case TSeriesKind::Shape: return ShapeClicked(*this, static_cast<const TChartShape&>(s), x, y);
    }
    return -1;
}

int TChart::CalcXPos(const TChartSeries& s, int index) const {
    if (index < 0 || static_cast<size_t>(index) >= s.Count()) return 0;
    // A horizontal bar has its value on the x axis, so the end of the bar is measured here with
    // its stack base; CalcYPos then takes its XValues.
    if (s.Kind() == TSeriesKind::HorizBar) return HL(*this, s).ValueToPixel(s.YValues[index] + StackBases(*this, s)[index]);
    return HL(*this, s).ValueToPixel(s.XValues[index]);
}

int TChart::CalcYPos(const TChartSeries& s, int index) const {
    if (index < 0 || static_cast<size_t>(index) >= s.Count()) return 0;
    if (s.Kind() == TSeriesKind::HorizBar) return VL(*this, s).ValueToPixel(s.XValues[index]);
    return VL(*this, s).ValueToPixel(s.YValues[index] + StackBases(*this, s)[index]);
}

// A series outside a chart has no layout to ask, so it answers -1 for a click and 0 for a
// position.
int TChartSeries::Clicked(int x, int y) const { return ParentChart() ? ParentChart()->SeriesClicked(*this, x, y) : -1; }
int TChartSeries::CalcXPos(int index) const { return ParentChart() ? ParentChart()->CalcXPos(*this, index) : 0; }
int TChartSeries::CalcYPos(int index) const { return ParentChart() ? ParentChart()->CalcYPos(*this, index) : 0; }

// The first match wins, in the order series, legend, axes, titles and plot, so a series drawn
// beneath the legend is still the part found.
TChartClickedPart TChart::CalcClickedPart(int x, int y) const {
    TChartClickedPart part;
    const TChartLayout& l = OwnLayout();
    // Series drawn last are on top.
    for (int i = SeriesCount() - 1; i >= 0; --i) {
        const int index = SeriesClicked(*series_[i], x, y);
        if (index >= 0) {
            part.Part = TChartClickedPartStyle::cpSeries;
            part.ASeries = series_[i].get();
            part.PointIndex = index;
            return part;
        }
    }
    if (l.LegendShown && Inside(l.LegendRect, x, y)) {
        part.Part = TChartClickedPartStyle::cpLegend;
        // For the legend, PointIndex is the position in LegendItems, not a point of a series;
        // between the items it keeps its default.
        for (size_t i = 0; i < l.LegendItems.size(); ++i)
            if (Inside(l.LegendItems[i].Bounds, x, y)) part.PointIndex = static_cast<int>(i);
        return part;
    }
    for (int id = 0; id < static_cast<int>(l.Axes.size()); ++id) {
        const TAxisLayout& a = l.Axes[id];
        if (!a.Shown) continue;
        // A copy, so the widening does not reach the layout.
        TRect r = a.Bounds;
        // The axis line itself counts within a few pixels.
        if (a.Horizontal) r.Top -= 2, r.Bottom += 2;
        else r.Left -= 2, r.Right += 2;
        if (Inside(r, x, y)) {
            part.Part = TChartClickedPartStyle::cpAxis;
            part.AAxis = const_cast<TChartAxis*>(AxisById(id));
            return part;
        }
    }
    if (l.TitleShown && Inside(l.TitleRect, x, y)) {
        part.Part = TChartClickedPartStyle::cpTitle;
        return part;
    }
    if (l.SubTitleShown && Inside(l.SubTitleRect, x, y)) {
        part.Part = TChartClickedPartStyle::cpSubTitle;
        return part;
    }
    // The plot comes last because series and axes can lie on it and must be found first.
    if (Inside(l.ChartRect, x, y)) part.Part = TChartClickedPartStyle::cpChartRect;
    return part;
}

}  // namespace sba
