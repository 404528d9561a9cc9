/*
 * Paints a laid-out chart into a bitmap with cairo. Draw opens the context cr_ for the length of
 * one call and runs the passes from back to front, each painting over the ones before. Places come
 * from the layout l_, whose axes turn values into pixels; colours, pens and data come from the
 * chart c_. The drawing methods need cr_ to be set, and each must stroke, fill or drop the path it
 * builds, because cairo carries an open path on into the next drawing.
 */
#include "ChartRenderer.h"

#include <algorithm>
#include <cmath>

#include "ChartRanges.h"
#include "ChartText.h"
#include "SysUtils.h"

namespace sba {

namespace {
// Lines of odd width sit on pixel centres.
double Snap(double v, int width) { return (width % 2) ? std::floor(v) + 0.5 : std::round(v); }

// Takes three quarters of each channel, so 200 becomes 150, for the shaded faces of 3D bars.
// ColorToRGB comes first because the arithmetic needs plain colour bytes, red in the lowest.
TColor Darker(TColor c) {
    const TColor rgb = ColorToRGB(c);
    const TColor r = (rgb & 0xFF) * 3 / 4, g = ((rgb >> 8) & 0xFF) * 3 / 4, b = ((rgb >> 16) & 0xFF) * 3 / 4;
    return r | (g << 8) | (b << 16);
}

// Dashes grow with the pen: psDash at width 3 is 12 on and 6 off. The default case clears the
// pattern, since cairo keeps the last one set and a solid line would otherwise come out dashed.
void Dash(cairo_t* cr, TPenStyle style, int width) {
    const double w = std::max(1, width);
    switch (style) {
    case psDash: { const double d[] = {4 * w, 2 * w}; cairo_set_dash(cr, d, 2, 0); break; }
    case psDot: { const double d[] = {w, 2 * w}; cairo_set_dash(cr, d, 2, 0); break; }
    case psDashDot: { const double d[] = {4 * w, 2 * w, w, 2 * w}; cairo_set_dash(cr, d, 4, 0); break; }
    case psDashDotDot: { const double d[] = {4 * w, 2 * w, w, 2 * w, w, 2 * w}; cairo_set_dash(cr, d, 6, 0); break; }
    default: cairo_set_dash(cr, nullptr, 0, 0);
    }
}
}  // namespace

void TChartRenderer::SetColor(TColor c) {
    double r, g, b;
    ColorComponents(c, r, g, b);
    cairo_set_source_rgb(cr_, r, g, b);
}

// Answers false when the pen draws nothing, and then leaves colour, width and dashes as they were.
// A caller that has already built a path must drop it in that case.
bool TChartRenderer::SetPen(const TChartPen& p) {
    if (!p.Visible || p.Style == psClear || p.Color == clNone) return false;
    SetColor(p.Color);
    cairo_set_line_width(cr_, std::max(1, p.Width));
    Dash(cr_, p.Style, p.Width);
    return true;
}

void TChartRenderer::Rect(const TRect& r, TColor fill, const TChartPen* frame) {
    if (fill != clNone) {
        SetColor(fill);
        cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
        cairo_fill(cr_);
    }
    if (frame && SetPen(*frame)) {
        // A one-pixel frame on a rectangle from 0 to 10 runs along 0.5 to 9.5, so it covers whole
        // pixels and stays inside the rectangle.
        const double o = (frame->Width % 2) ? 0.5 : 0;
        cairo_rectangle(cr_, r.Left + o, r.Top + o, r.Width() - 1, r.Height() - 1);
        cairo_stroke(cr_);
    }
}

void TChartRenderer::Line(double x0, double y0, double x1, double y1, const TChartPen& pen) {
    if (!SetPen(pen)) return;
    const int w = std::max(1, pen.Width);
    // Upright and level lines are snapped to stay sharp; a slanted one keeps its ends, since
    // moving them would change its slope.
    if (x0 == x1) x0 = x1 = Snap(x0, w);
    if (y0 == y1) y0 = y1 = Snap(y0, w);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
}

// A series on both axes of a direction is placed by the bottom or the left one, the axis that
// HorizAxisId and VertAxisId answer for it.
const TAxisLayout& TChartRenderer::H(const TChartSeries& s) const { return l_.Axes[HorizAxisId(s)]; }
const TAxisLayout& TChartRenderer::V(const TChartSeries& s) const { return l_.Axes[VertAxisId(c_, s)]; }

void TChartRenderer::Draw(TBitmap& bitmap) {
    // The surface wraps the bitmap's own memory, so drawing lands there without a copy, and the
    // bitmap must keep its buffer until the surface is destroyed. RGB24 takes four bytes a pixel,
    // the top one unused.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.Data()),
                                                                   CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height(),
                                                                   bitmap.Stride());
    cr_ = cairo_create(surface);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    Panel();
    // A pie is drawn without axes, so the parts that hang on them are left out.
    if (!l_.PieShown) {
        Walls();
        Grid();
        Axes();
    }
    AllSeries();
    Legend();
    Titles();
    Tools();
    // The context holds a reference to the surface and is released first. The flush completes
    // pending drawing before the bitmap's memory is used directly again.
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

void TChartRenderer::Panel() {
    SetColor(c_.Color);
    cairo_paint(cr_);
}

// Depth is shown by moving the back plane that many pixels right and up; the left and bottom walls
// are slanted quads that join the front rectangle to it. At depth 0 the planes coincide and the
// back wall is enough.
void TChartRenderer::Walls() {
    const TRect& p = l_.ChartRect;
    const int d = l_.Depth;
    const TRect back{p.Left + d, p.Top - d, p.Right + d, p.Bottom - d};
    if (c_.BackWall.Visible) Rect(back, c_.BackWall.Transparent ? clNone : c_.BackWall.Color, &c_.BackWall.Pen);
    if (d == 0) return;
    auto quad = [&](double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                    const TChartWall& w) {
        if (!w.Visible) return;
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_line_to(cr_, x2, y2);
        cairo_line_to(cr_, x3, y3);
        cairo_close_path(cr_);
        if (!w.Transparent) {
            SetColor(w.Color);
            cairo_fill_preserve(cr_);
        }
        // The fill kept the path for the pen. Without a pen it has to be dropped, or it would
        // become part of the next shape.
        if (SetPen(w.Pen)) cairo_stroke(cr_);
        else cairo_new_path(cr_);
    };
    quad(p.Left, p.Top, p.Left + d, p.Top - d, p.Left + d, p.Bottom - d, p.Left, p.Bottom, c_.LeftWall);
    quad(p.Left, p.Bottom, p.Left + d, p.Bottom - d, p.Right + d, p.Bottom - d, p.Right, p.Bottom, c_.BottomWall);
}

void TChartRenderer::Grid() {
    const TRect& p = l_.ChartRect;
    // Grid lines lie on the back plane, so they are shifted by the depth just as the back wall is.
    const int d = l_.Depth;
    for (int id = 0; id < static_cast<int>(l_.Axes.size()); ++id) {
        const TAxisLayout& a = l_.Axes[id];
        // The index in l_.Axes is the axis id, and the answer is dereferenced at once, so each
        // layout entry must belong to an axis of the chart.
        const TChartAxis& ax = *c_.AxisById(id);
        if (!a.Shown || !ax.Grid.Visible) continue;
        for (double v : a.LabelValues) {
            const int px = a.ValueToPixel(v);
            if (a.Horizontal) {
                // Lines on the plot's edge are skipped along with those outside, so that none runs
                // over the frame of the back wall.
                if (px <= p.Left || px >= p.Right) continue;
                Line(px + d, p.Top - d, px + d, p.Bottom - d, ax.Grid);
            } else {
                if (px <= p.Top || px >= p.Bottom) continue;
                Line(p.Left + d, px - d, p.Right + d, px - d, ax.Grid);
            }
        }
    }
}

void TChartRenderer::Axes() {
    for (int id = 0; id < static_cast<int>(l_.Axes.size()); ++id) {
        const TAxisLayout& a = l_.Axes[id];
        const TChartAxis& ax = *c_.AxisById(id);
        if (!a.Shown) continue;
        const int out = a.OtherSide ? -1 : 1;  // direction away from the plot, across the axis
        // Pixels grow rightwards and downwards, so away from the plot is +1 for a bottom or right
        // axis and -1 for a top or left one.
        const int dir = a.Horizontal ? out : -out;
        if (a.Horizontal) Line(a.StartPos, a.Position, a.EndPos, a.Position, ax.AxisPen);
        else Line(a.Position, a.StartPos, a.Position, a.EndPos, ax.AxisPen);
        // Minor ticks between labels, ticks at labels.
        if (ax.MinorTicks.Visible && ax.MinorTickCount > 0 && a.Increment > 0)
            for (size_t i = 0; i + 1 <= a.LabelValues.size(); ++i)
                for (int k = 1; k <= ax.MinorTickCount; ++k) {
                    // With three minor ticks and an increment of 10, the label at 20 is followed
                    // by ticks at 22.5, 25 and 27.5. The last label gets them too, as far as the
                    // axis reaches.
                    const double v = a.LabelValues[i] + a.Increment * k / (ax.MinorTickCount + 1);
                    if (v > a.Max) break;
                    const int px = a.ValueToPixel(v);
                    if (a.Horizontal) Line(px, a.Position, px, a.Position + dir * ax.TickLength / 2, ax.MinorTicks);
                    else Line(a.Position, px, a.Position + dir * ax.TickLength / 2, px, ax.MinorTicks);
                }
        // Labels begin two pixels past the ticks. The title's gap builds on the same distance plus
        // LabelsExtent, so that it clears the labels.
        const int labelAt = ax.TickLength + 2;
        for (size_t i = 0; i < a.LabelValues.size(); ++i) {
            const int px = a.ValueToPixel(a.LabelValues[i]);
            if (a.Horizontal) Line(px, a.Position, px, a.Position + dir * ax.TickLength, ax.Ticks);
            else Line(a.Position, px, a.Position + dir * ax.TickLength, px, ax.Ticks);
            if (!ax.LabelsVisible) continue;
            const std::string& t = a.LabelTexts[i];
            TTextExtent e = ChartTextExtent(t, ax.LabelsFont);
            const int angle = ax.LabelsAngle == 90 || ax.LabelsAngle == 270 ? 90 : 0;
            // Turned text takes its height along the line and its width across it, so the extents
            // are swapped before the text is centred. An angle of 270 is drawn as 90.
            if (angle == 90) std::swap(e.Width, e.Height);
            double x, y;
            if (a.Horizontal) {
                x = px - e.Width / 2.0;
                y = a.OtherSide ? a.Position - labelAt - e.Height : a.Position + labelAt;
            } else {
                y = px - e.Height / 2.0;
                x = a.OtherSide ? a.Position + labelAt : a.Position - labelAt - e.Width;
            }
            DrawChartText(cr_, t, ax.LabelsFont, x, y, angle);
        }
        if (a.TitleExtent > 0) {
            TTextExtent e = ChartTextExtent(ax.Title.Caption, ax.Title.Font);
            const int angle = ax.Title.Angle == 90 || ax.Title.Angle == 270 ? 90 : 0;
            if (angle == 90) std::swap(e.Width, e.Height);
            const int gap = labelAt + a.LabelsExtent + 2;
            double x, y;
            if (a.Horizontal) {
                x = (a.StartPos + a.EndPos) / 2.0 - e.Width / 2.0;
                y = a.OtherSide ? a.Position - gap - e.Height : a.Position + gap;
            } else {
                y = (a.StartPos + a.EndPos) / 2.0 - e.Height / 2.0;
                x = a.OtherSide ? a.Position + gap : a.Position - gap - e.Width;
            }
            DrawChartText(cr_, ax.Title.Caption, ax.Title.Font, x, y, angle);
        }
    }
}

// Draws in three passes, first the bodies of the series, then the pointers, then the marks, so
// that a later series does not cover the points or texts of an earlier one.
void TChartRenderer::AllSeries() {
    const TRect& p = l_.ChartRect;
    cairo_save(cr_);
    if (!l_.PieShown) {
        // The clip takes in the depth above and to the right, where the 3D faces reach, and one
        // pixel more so that the right and bottom edges are not cut off.
        cairo_rectangle(cr_, p.Left, p.Top - l_.Depth, p.Width() + l_.Depth + 1, p.Height() + l_.Depth + 1);
        cairo_clip(cr_);
    }
    // A shape is placed by its corners rather than by points, so it is drawn even when its count
    // is zero.
    for (const auto& s : c_.SeriesList())
        if (s->Active && s->Count() + (s->Kind() == TSeriesKind::Shape ? 1 : 0) > 0) Series(*s);
    cairo_restore(cr_);
    // A point on the plot's edge is drawn whole; one beyond it not at all.
    if (!l_.PieShown)
        for (const auto& s : c_.SeriesList())
            if (s->Active) Pointers(*s);
    // Marks come after cairo_restore, so the text of a point near the edge may reach out of the
    // plot.
    for (const auto& s : c_.SeriesList())
        if (s->Active && s->Marks.Visible && s->Kind() != TSeriesKind::Shape) Marks(*s);
}

void TChartRenderer::Pointers(const TChartSeries& series) {
    const auto* s = dynamic_cast<const TCustomSeries*>(&series);
    if (!s || !s->Pointer.Visible || s->Kind() == TSeriesKind::FastLine || s->Kind() == TSeriesKind::Gantt) return;
    const TAxisLayout &h = H(*s), &v = V(*s);
    // Pointers of an area sit on the stacked height, just as Area draws it. The other kinds add
    // zeros, since LineFamily draws their values unstacked.
    const std::vector<double> base = s->Kind() == TSeriesKind::Area ? StackBases(c_, *s) : std::vector<double>(s->Count(), 0.0);
    const TRect& p = l_.ChartRect;
    for (size_t i = 0; i < s->Count(); ++i) {
        if (s->IsNull(i)) continue;
        const int x = h.ValueToPixel(s->XValues[i]), y = v.ValueToPixel(s->YValues[i] + base[i]);
        if (x < p.Left || x > p.Right || y < p.Top || y > p.Bottom) continue;
        Pointer(s->Pointer, x, y, s->ValueColor(i));
    }
}

void TChartRenderer::Series(const TChartSeries& s) {
    if (l_.PieShown && s.Kind() != TSeriesKind::Pie) return;
    // The casts are unchecked, so each Kind must belong to the class named beside it; a new kind
    // needs a case here to be drawn.
    switch (s.Kind()) {
    case TSeriesKind::Line:
    case TSeriesKind::FastLine:
    case TSeriesKind::Point: LineFamily(static_cast<const TCustomSeries&>(s)); break;
    case TSeriesKind::Bar:
    case TSeriesKind::HorizBar: Bars(static_cast<const TCustomBarSeries&>(s)); break;
    case TSeriesKind::Area: Area(static_cast<const TAreaSeries&>(s)); break;
    case TSeriesKind::Pie: Pie(static_cast<const TPieSeries&>(s)); break;
    case TSeriesKind::Gantt: Gantt(static_cast<const TGanttSeries&>(s)); break;
    case TSeriesKind::Shape: Shape(static_cast<const TChartShape&>(s)); break;
    }
}

void TChartRenderer::Pointer(const TSeriesPointer& p, double x, double y, TColor color) {
    if (!p.Visible || p.Style == TSeriesPointerStyle::psNothing) return;
    const double hw = p.HorizSize, hh = p.VertSize;
    switch (p.Style) {
    // The circle takes its radius from the horizontal size alone, with at least one pixel so that
    // it does not vanish.
    case TSeriesPointerStyle::psCircle: cairo_arc(cr_, x, y, std::max(hw, 1.0), 0, 2 * M_PI); break;
    case TSeriesPointerStyle::psTriangle:
        cairo_move_to(cr_, x - hw, y + hh), cairo_line_to(cr_, x + hw, y + hh), cairo_line_to(cr_, x, y - hh);
        cairo_close_path(cr_);
        break;
    case TSeriesPointerStyle::psDownTriangle:
        cairo_move_to(cr_, x - hw, y - hh), cairo_line_to(cr_, x + hw, y - hh), cairo_line_to(cr_, x, y + hh);
        cairo_close_path(cr_);
        break;
    case TSeriesPointerStyle::psDiamond:
        cairo_move_to(cr_, x, y - hh), cairo_line_to(cr_, x + hw, y), cairo_line_to(cr_, x, y + hh),
            cairo_line_to(cr_, x - hw, y);
        cairo_close_path(cr_);
        break;
    case TSeriesPointerStyle::psSmallDot: cairo_rectangle(cr_, x - 1, y - 1, 2, 2); break;
    // Sizes are halves: 4 gives a square 9 wide, an odd number, so the point's own pixel lies in
    // the middle.
    default: cairo_rectangle(cr_, std::floor(x - hw), std::floor(y - hh), 2 * hw + 1, 2 * hh + 1);
    }
    SetColor(color);
    cairo_fill_preserve(cr_);
    // The outline is thin, black and solid whatever was drawn before, so width and dashes are set
    // again here.
    SetColor(clBlack);
    cairo_set_line_width(cr_, 1);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_stroke(cr_);
}

void TChartRenderer::LineFamily(const TCustomSeries& s) {
    const TAxisLayout &h = H(s), &v = V(s);
    const TColor color = s.DrawColor();
    const bool drawLine = s.Kind() != TSeriesKind::Point && s.LinePen.Visible;
    if (drawLine) {
        // A copy, because the line takes the series' colour in place of the pen's own.
        TChartPen pen = s.LinePen;
        pen.Color = color;
        if (SetPen(pen)) {
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
            // Tells whether the next point continues the line. A null ends the stretch, and the
            // point after it starts a new one with a move, so the gap stays empty.
            bool open = false;
            double px = 0, py = 0;
            for (size_t i = 0; i < s.Count(); ++i) {
                if (s.IsNull(i)) {
                    open = false;
                    continue;
                }
                const double x = h.ValueToPixel(s.XValues[i]), y = v.ValueToPixel(s.YValues[i]);
                // A stair first runs level at the old height to the new position, then goes up or
                // down there; that is why py is remembered.
                if (!open) cairo_move_to(cr_, x, y);
                else if (s.Stairs) cairo_line_to(cr_, x, py), cairo_line_to(cr_, x, y);
                else cairo_line_to(cr_, x, y);
                open = true;
                px = x;
                py = y;
            }
            (void)px;
            // The stretches form one path that is stroked once, so corners are rounded and dashes
            // run on through the points instead of starting again at each.
            cairo_stroke(cr_);
        }
    }
}

void TChartRenderer::Bars(const TCustomBarSeries& s) {
    const bool horiz = s.Kind() == TSeriesKind::HorizBar;
    const TAxisLayout& pos = horiz ? V(s) : H(s);
    const TAxisLayout& val = horiz ? H(s) : V(s);
    const std::vector<double> base = StackBases(c_, s);
    int count, position;
    BarSlot(c_, s, count, position);
    const double slot = SlotWidth(s.XValues.Value);
    for (size_t i = 0; i < s.Count(); ++i) {
        if (s.IsNull(i)) continue;
        const double x = s.XValues[i];
        // On an inverted axis p1 lies before p0; the fabs and min below make the order irrelevant.
        const double p0 = pos.ValueToPixel(x - slot / 2), p1 = pos.ValueToPixel(x + slot / 2);
        // With a slot of 100 pixels, 70 percent and two bars, slotPx is 70 and each bar 35 wide;
        // the margin of 15 puts the first bar at 15 and the second at 50.
        const double slotPx = std::fabs(p1 - p0) * s.BarWidthPercent / 100.0;
        const double barPx = std::max(1.0, slotPx / count);
        const double start = std::min(p0, p1) + (std::fabs(p1 - p0) - slotPx) / 2 + position * barPx;
        const double a = val.ValueToPixel(base[i]), b = val.ValueToPixel(base[i] + s.YValues[i]);
        TRect r = horiz ? TRect{int(std::min(a, b)), int(start), int(std::max(a, b)), int(start + barPx)}
                        : TRect{int(start), int(std::min(a, b)), int(start + barPx), int(std::max(a, b))};
        // A value of zero still leaves a line one pixel thick, so the bar can be seen.
        if (r.Width() < 1) r.Right = r.Left + 1;
        if (r.Height() < 1) r.Bottom = r.Top + 1;
        const TColor color = s.ValueColor(i);
        // A thin bar gets less depth than the chart, half its thickness but at least 2: a bar of
        // 10 pixels in a depth of 15 uses 5.
        const int d = std::min(l_.Depth, std::max(2, int(barPx / 2)));
        if (l_.Depth > 0 && s.Dark3D) {
            // The side and top faces go first, so that the front and its frame, drawn by Rect,
            // cover the edges they share.
            SetColor(Darker(color));
            cairo_move_to(cr_, r.Right, r.Top), cairo_line_to(cr_, r.Right + d, r.Top - d);
            cairo_line_to(cr_, r.Right + d, r.Bottom - d), cairo_line_to(cr_, r.Right, r.Bottom);
            cairo_close_path(cr_);
            cairo_fill(cr_);
            cairo_move_to(cr_, r.Left, r.Top), cairo_line_to(cr_, r.Left + d, r.Top - d);
            cairo_line_to(cr_, r.Right + d, r.Top - d), cairo_line_to(cr_, r.Right, r.Top);
            cairo_close_path(cr_);
            cairo_fill(cr_);
        }
        Rect(r, color, s.BarPen.Visible ? &s.BarPen : nullptr);
    }
}

void TChartRenderer::Area(const TAreaSeries& s) {
    const TAxisLayout &h = H(s), &v = V(s);
    const std::vector<double> base = StackBases(c_, s);
    const bool stacked = IsStacked(s);
    const TColor color = s.DrawColor();
    // One filled run per stretch of points without nulls.
    size_t i = 0;
    while (i < s.Count()) {
        while (i < s.Count() && s.IsNull(i)) ++i;
        size_t j = i;
        while (j < s.Count() && !s.IsNull(j)) ++j;
        if (j > i) {
            for (size_t k = i; k < j; ++k) {
                const double x = h.ValueToPixel(s.XValues[k]), y = v.ValueToPixel(s.YValues[k] + base[k]);
                if (k == i) cairo_move_to(cr_, x, y);
                else cairo_line_to(cr_, x, y);
            }
            // Walks back along the lower edge to close the shape. The test compares before it
            // decreases k, so the body sees j - 1 down to i even when i is 0, where k >= i on a
            // size_t would never turn false.
            for (size_t k = j; k-- > i;) {
                // An unstacked area stands on zero, or on the nearer end when the axis leaves zero
                // out: an axis from 50 to 100 puts the bottom at 50.
                const double bottom = stacked ? v.ValueToPixel(base[k]) : v.ValueToPixel(std::max(v.Min, std::min(0.0, v.Max)));
                cairo_line_to(cr_, h.ValueToPixel(s.XValues[k]), bottom);
            }
            cairo_close_path(cr_);
            SetColor(color);
            cairo_fill(cr_);
            TChartPen outline = s.LinePen;
            outline.Color = clBlack;
            // Just the upper edge is outlined; the sides and the bottom stay bare. The path is
            // built after SetPen agrees, so there is nothing to drop otherwise.
            if (SetPen(outline)) {
                for (size_t k = i; k < j; ++k) {
                    const double x = h.ValueToPixel(s.XValues[k]), y = v.ValueToPixel(s.YValues[k] + base[k]);
                    if (k == i) cairo_move_to(cr_, x, y);
                    else cairo_line_to(cr_, x, y);
                }
                cairo_stroke(cr_);
            }
            if (s.AreaLinesPen.Visible)
                for (size_t k = i; k < j; ++k) {
                    const double x = h.ValueToPixel(s.XValues[k]);
                    // Zero may lie outside the axis here; the clip set in AllSeries then cuts the
                    // line off at the plot.
                    Line(x, v.ValueToPixel(s.YValues[k] + base[k]), x, v.ValueToPixel(stacked ? base[k] : 0), s.AreaLinesPen);
                }
        }
        i = j;
    }
}

namespace {
struct TSlice {
    double from, to;  // radians, clockwise from the rotation angle
    double dx, dy;    // explode offset
};

// Shares out the full circle by absolute value, from the rotation angle on: values 1 and 3 get 90
// and 270 degrees. A null keeps an empty slice, so that indices still match the points. Without a
// positive total all slices are empty.
std::vector<TSlice> Slices(const TPieSeries& s, double radius) {
    std::vector<TSlice> out(s.Count(), TSlice{0, 0, 0, 0});
    double total = 0;
    size_t biggest = 0;
    for (size_t i = 0; i < s.Count(); ++i)
        if (!s.IsNull(i)) {
            total += std::fabs(s.YValues[i]);
            if (std::fabs(s.YValues[i]) > std::fabs(s.YValues[biggest])) biggest = i;
        }
    double angle = s.RotationAngle * M_PI / 180;
    for (size_t i = 0; i < s.Count(); ++i) {
        const double part = s.IsNull(i) || total <= 0 ? 0 : std::fabs(s.YValues[i]) / total * 2 * M_PI;
        out[i] = {angle, angle + part, 0, 0};
        if (i == biggest && s.ExplodeBiggest > 0) {
            // The slice moves out along its middle line, with dy negated because y grows
            // downwards. For values 1 and 3 at rotation 0, the larger one has its middle at 225
            // degrees and moves left and down.
            const double mid = angle + part / 2, off = radius * s.ExplodeBiggest / 100;
            out[i].dx = std::cos(mid) * off;
            out[i].dy = -std::sin(mid) * off;
        }
        angle += part;
    }
    return out;
}
}  // namespace

void TChartRenderer::Pie(const TPieSeries& s) {
    // The radius shrinks so that the exploded slice still ends within PieRadius: 100 with 25
    // percent gives a radius of 80 and an offset of 20.
    const double cx = l_.PieCenterX, cy = l_.PieCenterY, r = l_.PieRadius / (1 + s.ExplodeBiggest / 100.0);
    const std::vector<TSlice> slices = Slices(s, r);
    for (size_t i = 0; i < s.Count(); ++i) {
        const TSlice& sl = slices[i];
        // An empty slice would still be outlined, as a stray line from the centre, so it is passed
        // over.
        if (sl.to <= sl.from) continue;
        // Counter-clockwise on screen: negate the angles of the y-down surface.
        cairo_move_to(cr_, cx + sl.dx, cy + sl.dy);
        // With the centre as current point, cairo joins it to the start of the arc, and closing
        // the path adds the other side.
        cairo_arc_negative(cr_, cx + sl.dx, cy + sl.dy, r, -sl.from, -sl.to);
        cairo_close_path(cr_);
        SetColor(s.ValueColor(i));
        cairo_fill_preserve(cr_);
        if (SetPen(s.PiePen)) cairo_stroke(cr_);
        else cairo_new_path(cr_);
    }
}

void TChartRenderer::Gantt(const TGanttSeries& s) {
    const TAxisLayout &h = H(s), &v = V(s);
    for (size_t i = 0; i < s.Count(); ++i) {
        if (s.IsNull(i)) continue;
        // A point without an end value ends where it starts; the + 1 below still makes it one
        // pixel wide.
        const double end = i < s.EndValues.Count() ? s.EndValues[i] : s.XValues[i];
        const int x0 = h.ValueToPixel(s.XValues[i]), x1 = h.ValueToPixel(end), y = v.ValueToPixel(s.YValues[i]);
        // An end before the start is accepted, as the smaller pixel is taken for the left side.
        // The height is 2 * VertSize + 1, centred on the value's pixel.
        const TRect r{std::min(x0, x1), y - s.Pointer.VertSize, std::max(x0, x1) + 1, y + s.Pointer.VertSize + 1};
        TChartPen frame{clBlack};
        Rect(r, s.ValueColor(i), &frame);
    }
}

void TChartRenderer::Shape(const TChartShape& s) {
    const TAxisLayout &h = H(s), &v = V(s);
    const int x0 = h.ValueToPixel(s.X0), x1 = h.ValueToPixel(s.X1), y0 = v.ValueToPixel(s.Y0), y1 = v.ValueToPixel(s.Y1);
    const TRect r{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    const TColor fill = s.Transparent ? clNone : (s.SeriesColor == clAutoColor ? clWhite : s.SeriesColor);
    switch (s.Style) {
    case TChartShapeStyle::chasCircle:
        cairo_save(cr_);
        cairo_translate(cr_, (r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
        // Stretches the unit circle to an ellipse that fills the rectangle. Each side counts as at
        // least 1, because a scale of zero puts the cairo context into an error state.
        cairo_scale(cr_, std::max(1, r.Width()) / 2.0, std::max(1, r.Height()) / 2.0);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        // Restored before the stroke: the path keeps its stretched form, while the pen would
        // otherwise be stretched along with it.
        cairo_restore(cr_);
        if (fill != clNone) SetColor(fill), cairo_fill_preserve(cr_);
        if (SetPen(s.Pen)) cairo_stroke(cr_);
        else cairo_new_path(cr_);
        break;
    case TChartShapeStyle::chasVertLine: Line((r.Left + r.Right) / 2.0, r.Top, (r.Left + r.Right) / 2.0, r.Bottom, s.Pen); break;
    case TChartShapeStyle::chasHorizLine: Line(r.Left, (r.Top + r.Bottom) / 2.0, r.Right, (r.Top + r.Bottom) / 2.0, s.Pen); break;
    default: Rect(r, fill, &s.Pen);
    }
    std::string text;
    // The lines are joined so that the text is measured and centred as one block.
    for (size_t i = 0; i < s.Text.size(); ++i) text += (i ? "\n" : "") + s.Text[i];
    const TTextExtent e = ChartTextExtent(text, s.Font);
    DrawChartText(cr_, text, s.Font, (r.Left + r.Right - e.Width) / 2.0, (r.Top + r.Bottom - e.Height) / 2.0);
}

void TChartRenderer::Marks(const TChartSeries& s) {
    if (l_.PieShown && s.Kind() != TSeriesKind::Pie) return;
    double total = 0;
    for (size_t i = 0; i < s.Count(); ++i)
        if (!s.IsNull(i)) total += std::fabs(s.YValues[i]);
    const std::vector<double> base = StackBases(c_, s);
    std::vector<TSlice> slices;
    double r = 0;
    if (s.Kind() == TSeriesKind::Pie) {
        const auto& pie = static_cast<const TPieSeries&>(s);
        r = l_.PieRadius / (1 + pie.ExplodeBiggest / 100.0);
        // The same radius as in Pie, so that the arrows start on the drawn slices, the exploded
        // one included.
        slices = Slices(pie, r);
    }
    for (size_t i = 0; i < s.Count(); ++i) {
        if (s.IsNull(i)) continue;
        double ax, ay, bx, by;  // anchor on the point, end of the arrow
        if (s.Kind() == TSeriesKind::Pie) {
            // The arrow starts at the middle of the slice's arc and goes on outwards in the same
            // direction.
            const double mid = (slices[i].from + slices[i].to) / 2;
            ax = l_.PieCenterX + slices[i].dx + std::cos(mid) * r;
            ay = l_.PieCenterY + slices[i].dy - std::sin(mid) * r;
            bx = ax + std::cos(mid) * s.Marks.ArrowLength;
            by = ay - std::sin(mid) * s.Marks.ArrowLength;
        } else if (s.Kind() == TSeriesKind::HorizBar) {
            ax = H(s).ValueToPixel(s.YValues[i] + base[i]);
            ay = V(s).ValueToPixel(s.XValues[i]);
            bx = ax + s.Marks.ArrowLength;
            by = ay;
        } else {
            ax = H(s).ValueToPixel(s.XValues[i]);
            ay = V(s).ValueToPixel(s.YValues[i] + base[i]);
            bx = ax;
            by = ay - s.Marks.ArrowLength;
        }
        const std::string text = MarkText(s, i, total);
        const TTextExtent e = ChartTextExtent(text, s.Marks.Font);
        if (s.Marks.ArrowLength > 0) Line(ax, ay, bx, by, s.Marks.Arrow);
        // By default the box stands centred on the arrow's end. Its right side follows from the
        // text's width, with 2 pixels free on either side. PadsOf reserves room for boxes of this
        // size, so the two must change together.
        TRect box{int(bx - e.Width / 2.0) - 2, int(by - e.Height) - 2, 0, int(by)};
        if (s.Kind() == TSeriesKind::HorizBar) box = {int(bx), int(by - e.Height / 2.0) - 1, 0, int(by + e.Height / 2.0) + 1};
        box.Right = box.Left + e.Width + 4;
        // Boxes of a pie grow away from its centre: on the left they end at the arrow, on the
        // right they begin there, which keeps the text off the slices.
        if (s.Kind() == TSeriesKind::Pie && bx < l_.PieCenterX) box = {int(bx) - e.Width - 4, int(by - e.Height / 2.0), int(bx), int(by + e.Height / 2.0) + 2};
        else if (s.Kind() == TSeriesKind::Pie) box = {int(bx), int(by - e.Height / 2.0), int(bx) + e.Width + 4, int(by + e.Height / 2.0) + 2};
        TChartPen frame{clBlack};
        Rect(box, s.Marks.BackColor, &frame);
        DrawChartText(cr_, text, s.Marks.Font, box.Left + 2, box.Top + 1);
    }
}

void TChartRenderer::Legend() {
    if (!l_.LegendShown) return;
    Rect(l_.LegendRect, c_.Legend.Color, &c_.Legend.Frame);
    // Symbols and texts were already placed by the layout, so nothing is measured here.
    for (const TLegendItem& item : l_.LegendItems) {
        TChartPen frame{clBlack};
        Rect(item.Symbol, item.Color, &frame);
        DrawChartText(cr_, item.Text, c_.Legend.Font, item.TextX, item.TextY);
    }
}

void TChartRenderer::Titles() {
    auto one = [&](const TChartTitle& t, const TRect& r, bool shown) {
        if (!shown) return;
        std::string text;
        for (size_t i = 0; i < t.Text.size(); ++i) text += (i ? "\n" : "") + t.Text[i];
        // The rectangle gives just the top left corner; its size does not limit the text.
        DrawChartText(cr_, text, t.Font, r.Left, r.Top);
    };
    one(c_.Title, l_.TitleRect, l_.TitleShown);
    one(c_.SubTitle, l_.SubTitleRect, l_.SubTitleShown);
}

void TChartRenderer::Tools() {
    const TRect& p = l_.ChartRect;
    for (int i = 0; i < c_.ToolCount(); ++i) {
        const TChartTool* t = c_.Tool(i);
        if (!t->Active) continue;
        if (const auto* line = dynamic_cast<const TColorLineTool*>(t)) {
            const TChartAxis* ax = c_.AxisById(line->Axis);
            // The line is left out when the chart has no such axis or the layout has no entry for
            // it, which keeps the index below in range.
            if (!ax || line->Axis >= static_cast<int>(l_.Axes.size())) continue;
            const TAxisLayout& a = l_.Axes[line->Axis];
            if (l_.PieShown) continue;
            const int px = a.ValueToPixel(line->Value);
            if (a.Horizontal) {
                if (px < p.Left || px > p.Right) continue;
                Line(px, p.Top, px, p.Bottom, line->Pen);
            } else {
                if (px < p.Top || px > p.Bottom) continue;
                Line(p.Left, px, p.Right, px, line->Pen);
            }
        } else if (const auto* draw = dynamic_cast<const TDrawLineTool*>(t)) {
            // The ends are values on the bottom and left axes, not pixels, so the lines follow the
            // data when the ranges change.
            const TAxisLayout &h = l_.Axes[aidBottom], &v = l_.Axes[aidLeft];
            for (const TDrawLine& d : draw->Lines)
                Line(h.ValueToPixel(d.StartPos.X), v.ValueToPixel(d.StartPos.Y), h.ValueToPixel(d.EndPos.X),
                     v.ValueToPixel(d.EndPos.Y), draw->Pen);
        } else if (const auto* note = dynamic_cast<const TAnnotationTool*>(t)) {
            // ToolBounds runs parallel to the chart's tools, so i has to count inactive tools and
            // those of other classes too.
            const TRect& r = l_.ToolBounds[i];
            Rect(r, note->Shape.Transparent ? clNone : note->Shape.Color, &note->Shape.Frame);
            DrawChartText(cr_, note->Text, note->Shape.Font, r.Left + 4, r.Top + 3);
        } else if (const auto* cursor = dynamic_cast<const TCursorTool*>(t)) {
            if (!c_.MousePositionKnown()) continue;
            const TPoint m = c_.MousePosition();
            if (!p.Contains(m.X, m.Y)) continue;
            // A style that is neither horizontal nor vertical passes both tests and gives a cross
            // over the whole plot.
            if (cursor->Style != TCursorToolStyle::cssHorizontal) Line(m.X, p.Top, m.X, p.Bottom, cursor->Pen);
            if (cursor->Style != TCursorToolStyle::cssVertical) Line(p.Left, m.Y, p.Right, m.Y, cursor->Pen);
        }
    }
    // Comes last to lie on top of everything, and without a fill so that the chart stays visible
    // inside it.
    if (c_.Zooming()) {
        const TRect z = c_.ZoomRectangle();
        Rect(z, clNone, &c_.Zoom.Pen);
    }
}

}  // namespace sba
