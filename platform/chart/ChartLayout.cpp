// TChart::LayOut: where titles, legend, axes, plot and annotations go for a target size, and
// the automatic axis ranges and label steps.
#include "ChartLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Chart.h"
#include "ChartRanges.h"
#include "ChartText.h"
#include "DateTime.h"
#include "SysUtils.h"

namespace sba {

// Vertical axes count back from EndPos because pixels grow downwards. With Min 0, Max 100,
// StartPos 10 and EndPos 210, the value 25 gives 60 on a horizontal axis and 160 on a vertical
// one; Inverted swaps the two results.
int TAxisLayout::ValueToPixel(double v) const {
    const double span = Max - Min;
    // Written as a negation so that a NaN span is caught too; the middle of the axis stands in for
    // a position that cannot be computed.
    if (!(span > 0) || !std::isfinite(v)) return (StartPos + EndPos) / 2;
    double f = (v - Min) / span;
    if (Inverted) f = 1 - f;
    const double p = Horizontal ? StartPos + f * (EndPos - StartPos) : EndPos - f * (EndPos - StartPos);
    // A value far outside a narrow range gives a huge position; the clamp keeps it within what an
    // int can hold.
    const double clamped = std::clamp(p, -1.0e7, 1.0e7);
    return static_cast<int>(std::lround(clamped));
}

// The inverse of ValueToPixel: on the vertical axis from 10 to 210 with the range 0 to 100, pixel
// 160 gives 50 / 200, so 25. Pixels beyond the ends give values beyond the range.
double TAxisLayout::PixelToValue(int p) const {
    const int len = EndPos - StartPos;
    if (len == 0) return Min;
    double f = Horizontal ? double(p - StartPos) / len : double(EndPos - p) / len;
    if (Inverted) f = 1 - f;
    return Min + f * (Max - Min);
}

namespace {

TRect Inset(TRect r, int l, int t, int rr, int b) { return {r.Left + l, r.Top + t, r.Right - rr, r.Bottom - b}; }

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + lines[i];
    return s;
}

// The label text of a value.
std::string LabelText(const TChartAxis& a, const TAxisLayout& l, double v) {
    std::string text;
    if (l.DateTime) {
        std::string format = a.DateTimeFormat;
        if (format.empty()) {
            const double span = l.Max - l.Min;
            // Date values count in days: a span of two days or more shows dates, a shorter one
            // times, with seconds once the step is under a minute (1/1440 day).
            format = span >= 2 ? "dd/mm/yyyy" : (l.Increment > 0 && l.Increment < 1.0 / 1440 ? "hh:nn:ss" : "hh:nn");
        }
        // An axis end beyond any date (a setting, not a point) has no label.
        if (IsDateTime(v)) text = FormatDateTime(format, v);
    } else {
        int decimals = 0;
        const double step = l.Increment > 0 ? l.Increment : std::fabs(v);
        // A step of 0.05 gives 1.30, rounded up to 2 decimals. The 1e-9 keeps a step of 0.01 at 2
        // decimals when its logarithm comes out a hair above 2.
        if (step > 0 && step < 1) decimals = std::min(15, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
        // Adding steps to a negative start can leave something like 1e-17 where 0 is meant; it is
        // written as plain 0.
        if (std::fabs(v) < 1e-12 * std::max(1.0, std::fabs(step))) v = 0;
        text = FloatToStrF(v, TFloatFormat::ffFixed, 15, decimals);
        if (text == "-0") text = "0";
    }
    if (a.LabelsMultiLine) std::replace(text.begin(), text.end(), ' ', '\n');
    return text;
}

// Width and height a label takes, turned by the axis' label angle.
TTextExtent LabelExtent(const TChartAxis& a, const std::string& text) {
    TTextExtent e = ChartTextExtent(text, a.LabelsFont);
    if (a.LabelsAngle == 90 || a.LabelsAngle == 270) std::swap(e.Width, e.Height);
    return e;
}

// The label step of an axis of a given pixel length over its drawn range: room per label is the
// wider of the texts at both ends written at the step; a wider text asks for a larger step, until
// the labels fit. Least: the smallest step allowed.
double LabelStep(const TChartAxis& a, TAxisLayout l, int length, double least) {
    const double span = l.Max - l.Min;
    // Starts from the densest case, one label per 8 pixels; the rounds below only ever raise the
    // step. The layout is passed by value, so the caller's Increment stays untouched.
    l.Increment = AxisStep(span / std::max(1, length / 8), least, l.DateTime);
    for (int round = 0; round < 4; ++round) {
        const TTextExtent e1 = LabelExtent(a, LabelText(a, l, l.Min)), e2 = LabelExtent(a, LabelText(a, l, l.Max));
        const TTextExtent e3 = LabelExtent(a, LabelText(a, l, l.Min + l.Increment));
        int room = l.Horizontal ? std::max({e1.Width, e2.Width, e3.Width}) + 8 : std::max({e1.Height, e2.Height, e3.Height}) + 4;
        if (room < 8) room = 8;
        // A widest text of 32 pixels needs 40 with its gap, so 400 pixels hold 10 labels and a
        // span of 100 asks AxisStep for 10. The lower bound of 1 keeps the division below from
        // dividing by zero.
        const double maxLabels = std::max(1, length / room);
        const double step = AxisStep(span / maxLabels, least, l.DateTime);
        if (step <= l.Increment) break;
        l.Increment = step;
    }
    return l.Increment;
}

// Chooses the drawn range, the step and the labels of an axis of a given pixel length.
void PlaceLabels(const TChartAxis& a, const TRange& r, TAxisLayout& l, int length) {
    // LayOut calls this again for the same axis as the plot's size settles, so labels of the
    // earlier call must go first.
    l.LabelValues.clear();
    l.LabelTexts.clear();
    const double least = LeastStep(a, r);
    // FitRange gets LabelStep as a callback to measure steps on trial ranges. If it hands back no
    // positive step, the step is measured further down on the range now in the layout.
    const double stepped =
        FitRange(a, r, l, length, [&](const TAxisLayout& trial) { return LabelStep(a, trial, length, least); });
    const double span = l.Max - l.Min;
    // A range without extent has no step to walk, so it gets one label at RangeMin and an
    // Increment of 0.
    if (!(span > 0) || l.Flat) {
        l.Increment = 0;
        l.LabelValues.push_back(l.RangeMin);
        l.LabelTexts.push_back(LabelText(a, l, l.RangeMin));
        return;
    }
    l.Increment = stepped > 0 ? stepped : LabelStep(a, l, length, least);
    // Point labels take the place of the numbers, at the points' own positions rather than at
    // steps; points outside the drawn range get none.
    if (!l.PointLabels.empty()) {
        for (const auto& [v, text] : l.PointLabels)
            if (v >= l.Min && v <= l.Max) {
                l.LabelValues.push_back(v);
                l.LabelTexts.push_back(a.LabelsMultiLine ? StringReplace(text, " ", "\n", true) : text);
            }
        return;
    }
    // The first multiple of the step at or above Min: Min 3 with step 5 starts at 5. The tolerance
    // keeps Min itself when it is a multiple but the division comes out slightly high.
    const double first = std::ceil(l.Min / l.Increment - 1e-9) * l.Increment;
    for (int i = 0; i < 1000; ++i) {
        // Multiplied out from the first label instead of added up, so rounding errors do not grow
        // along the axis. The loop bound caps the labels at 1000.
        const double v = first + i * l.Increment;
        if (v > l.Max + l.Increment * 1e-9) break;
        l.LabelValues.push_back(v);
        l.LabelTexts.push_back(LabelText(a, l, v));
    }
}

// How far the labels of the vertical axes reach above the plot's top: half a label, which stands
// at the top when the axis ends on a step.
int TopLabelOverhang(const TChart& c, const TChartLayout& L) {
    int over = 0;
    for (int id : {aidLeft, aidRight}) {
        const TAxisLayout& l = L.Axes[id];
        const TChartAxis& a = *c.AxisById(id);
        if (!l.Shown || !a.LabelsVisible || l.Flat || l.LabelTexts.empty()) continue;
        // Half the height rounded up: a label 13 pixels high reaches 7 above its position.
        for (const std::string& text : l.LabelTexts) over = std::max(over, (LabelExtent(a, text).Height + 1) / 2);
    }
    return over;
}

// Across means away from the axis line: heights for a horizontal axis, widths for a vertical one.
// A positive LabelsSize replaces the measured extent even when the texts are larger.
int LabelsExtentAcross(const TChartAxis& a, const TAxisLayout& l) {
    if (!a.LabelsVisible) return 0;
    if (a.LabelsSize > 0) return a.LabelsSize;
    int m = 0;
    for (const std::string& t : l.LabelTexts) {
        const TTextExtent e = LabelExtent(a, t);
        m = std::max(m, l.Horizontal ? e.Height : e.Width);
    }
    return m;
}

// 0 stands for no title, and LayOut tests for it before adding its own gap.
int TitleExtentAcross(const TChartAxis& a, const TAxisLayout& l) {
    if (!a.Title.Visible || a.Title.Caption.empty()) return 0;
    TTextExtent e = ChartTextExtent(a.Title.Caption, a.Title.Font);
    const bool turned = a.Title.Angle == 90 || a.Title.Angle == 270;
    if (turned) std::swap(e.Width, e.Height);
    return (l.Horizontal ? e.Height : e.Width) + 2;
}

// One legend row before placing: series is the index in the chart, point is -1 when the entry
// stands for a whole series.
struct TLegendEntry {
    std::string text;
    int series, point;
    TColor color;
};

std::vector<TLegendEntry> LegendEntries(const TChart& c) {
    std::vector<TLegendEntry> out;
    TLegendStyle style = c.Legend.LegendStyle;
    const TChartSeries* first = nullptr;
    int activeCount = 0;
    for (const auto& s : c.SeriesList())
        if (s->Active) {
            if (!first) first = s.get();
            ++activeCount;
        }
    // Automatic style lists the points only when a single active series colours each point or is a
    // pie; otherwise it lists the series.
    if (style == TLegendStyle::lsAuto)
        style = (activeCount == 1 && (first->ColorEachPoint || first->Kind() == TSeriesKind::Pie)) ? TLegendStyle::lsValues
                                                                                                     : TLegendStyle::lsSeries;
    TChart& mc = const_cast<TChart&>(c);
    if (style == TLegendStyle::lsValues) {
        if (!first) return out;
        const int si = c.SeriesIndex(first);
        for (size_t i = 0; i < first->Count(); ++i) {
            // Null points get no entry, so entry and point numbers can differ: with point 1 of
            // three null, entry 1 is point 2. The handler gets the entry number, while the entry
            // keeps the point.
            if (first->IsNull(i)) continue;
            std::string t = i < first->Labels.size() && !first->Labels[i].empty() ? first->Labels[i]
                                                                                    : FloatToStr(first->YValues[i]);
            if (mc.OnGetLegendText) mc.OnGetLegendText(&mc, style, static_cast<int>(out.size()), t);
            out.push_back({t, si, static_cast<int>(i), first->ValueColor(i)});
        }
        return out;
    }
    // Each series gets an entry here, active or not, so the entry number equals the series index.
    for (int i = 0; i < c.SeriesCount(); ++i) {
        const TChartSeries& s = *c.Series(i);
        std::string t = s.Title;
        if (style == TLegendStyle::lsLastValues && s.Count() > 0) t = FloatToStr(s.YValues[s.Count() - 1]) + " " + t;
        if (mc.OnGetLegendText) mc.OnGetLegendText(&mc, style, static_cast<int>(out.size()), t);
        out.push_back({t, i, -1, s.DrawColor()});
    }
    return out;
}

// Takes the legend's strip and a gap of 4 pixels off inner, which the caller then uses for the
// plot. A hidden or empty legend leaves inner as it was.
void LayOutLegend(const TChart& c, TChartLayout& L, TRect& inner) {
    L.LegendShown = false;
    if (!c.Legend.Visible) return;
    const std::vector<TLegendEntry> entries = LegendEntries(c);
    if (entries.empty()) return;
    const TFont& font = c.Legend.Font;
    // The sample text sets a least row height, so entries with empty texts still get a full row.
    int textW = 0, textH = ChartTextExtent("Ag", font).Height;
    for (const TLegendEntry& e : entries) {
        const TTextExtent x = ChartTextExtent(e.text, font);
        textW = std::max(textW, x.Width);
        textH = std::max(textH, x.Height);
    }
    // Without a fixed width the symbol takes ColorWidth percent of the widest text, at least 4
    // pixels: 60 pixels at 25 percent give 15.
    const int symbolW = c.Legend.SymbolWidth > 0 ? c.Legend.SymbolWidth : std::max(4, textW * c.Legend.ColorWidth / 100);
    const int itemW = symbolW + 4 + textW + 8, itemH = textH + 2;
    const int n = static_cast<int>(entries.size());
    int cols = 1, rows = n;
    const bool horizontal = c.Legend.Alignment == TLegendAlignment::laBottom || c.Legend.Alignment == TLegendAlignment::laTop;
    if (horizontal) {
        // With 400 pixels and items of 90, 392 / 90 gives 4 columns; 10 entries then need 3 rows.
        // If MaxNumRows is 2, only 8 entries are shown and the last two drop out.
        cols = std::clamp((inner.Width() - 8) / std::max(1, itemW), 1, n);
        rows = (n + cols - 1) / cols;
        rows = std::clamp(rows, 1, std::max(1, c.Legend.MaxNumRows));
    } else {
        // A legend at the side has one column; entries that do not fit the height drop out, but
        // one row stays.
        rows = std::clamp((inner.Height() - 6) / std::max(1, itemH), 1, n);
        cols = 1;
    }
    const int shown = std::min(n, rows * cols);
    const int usedCols = horizontal ? std::min(cols, shown) : 1;
    const int w = usedCols * itemW + 8, h = rows * itemH + 6;
    TRect r;
    switch (c.Legend.Alignment) {
    case TLegendAlignment::laBottom:
        r = {inner.Left + (inner.Width() - w) / 2, inner.Bottom - h, 0, inner.Bottom};
        r.Right = r.Left + w;
        inner.Bottom = r.Top - 4;
        break;
    case TLegendAlignment::laTop:
        r = {inner.Left + (inner.Width() - w) / 2, inner.Top, 0, inner.Top + h};
        r.Right = r.Left + w;
        inner.Top = r.Bottom + 4;
        break;
    case TLegendAlignment::laRight:
        r = {inner.Right - w, inner.Top, inner.Right, inner.Top + h};
        inner.Right = r.Left - 4;
        break;
    case TLegendAlignment::laLeft:
        r = {inner.Left, inner.Top, inner.Left + w, inner.Top + h};
        inner.Left = r.Right + 4;
        break;
    }
    TChart& mc = const_cast<TChart&>(c);
    // The plot's space was already cut above, so a handler that changes the rectangle moves the
    // legend but not the plot.
    if (mc.OnGetLegendRect) mc.OnGetLegendRect(&mc, r);
    L.LegendRect = r;
    L.LegendShown = true;
    for (int i = 0; i < shown; ++i) {
        // Items fill row by row: with 4 columns, item 5 stands in column 1 of row 1.
        const int col = horizontal ? i % cols : 0, row = horizontal ? i / cols : i;
        int x = r.Left + 4 + col * itemW, y = r.Top + 3 + row * itemH, xColor = x;
        // x and y move the item's bounds, while xColor places the symbol and the text that follows
        // it.
        if (mc.OnGetLegendPos) mc.OnGetLegendPos(&mc, i, x, y, xColor);
        TLegendItem item;
        item.Bounds = {x, y, x + itemW, y + itemH};
        item.Symbol = {xColor, y + 2, xColor + symbolW, y + itemH - 2};
        item.TextX = xColor + symbolW + 4;
        item.TextY = y + 1;
        item.Text = entries[i].text;
        item.SeriesIndex = entries[i].series;
        item.PointIndex = entries[i].point;
        item.Color = entries[i].color;
        L.LegendItems.push_back(item);
    }
}

}  // namespace

// Works from the outside in: margins, titles and legend cut the free area, then the axis ranges
// are found, the plot is sized around the labels, and last the axes get their final pixels and
// labels. Later steps read what earlier ones stored in L, so the order matters.
TChartLayout TChart::LayOut(int width, int height) const {
    TChartLayout L;
    L.Width = std::max(1, width);
    L.Height = std::max(1, height);
    TRect inner = Inset({0, 0, L.Width, L.Height}, L.Width * MarginLeft / 100, L.Height * MarginTop / 100,
                        L.Width * MarginRight / 100, L.Height * MarginBottom / 100);
    for (TChartTitle const* t : {&Title, &SubTitle}) {
        const std::string text = JoinLines(t->Text);
        if (!t->Visible || text.empty()) continue;
        const TTextExtent e = ChartTextExtent(text, t->Font);
        const TRect r{inner.Left + (inner.Width() - e.Width) / 2, inner.Top, inner.Left + (inner.Width() + e.Width) / 2,
                      inner.Top + e.Height};
        (t == &Title ? L.TitleRect : L.SubTitleRect) = r;
        (t == &Title ? L.TitleShown : L.SubTitleShown) = true;
        inner.Top = r.Bottom + 4;
    }
    LayOutLegend(*this, L, inner);

    // Ranges of every axis from the shown series.
    const int axisCount = aidFirstCustom + CustomAxisCount();
    // Entries stand at their axis number, as AxisById counts them.
    L.Axes.resize(axisCount);
    L.PieShown = false;
    // One active pie with points is enough to turn off the axes and the depth of the whole chart.
    for (const auto& s : series_)
        if (s->Active && s->Kind() == TSeriesKind::Pie && s->Count() > 0) L.PieShown = true;
    std::vector<TRange> ranges = SeriesRanges(*this, axisCount);
    for (int id = 0; id < axisCount; ++id) {
        const TChartAxis& a = *AxisById(id);
        TAxisLayout& l = L.Axes[id];
        l.Horizontal = a.Horizontal;
        l.OtherSide = a.OtherSide;
        l.Inverted = a.Inverted;
        l.Used = ranges[id].used && !L.PieShown;
        l.DateTime = ranges[id].dateTime;
        ResolveRange(a, ranges[id], l);
    }
    // Labelled series put their point labels on the axis of their positions.
    for (const auto& s : series_) {
        if (!s->Active || s->Kind() == TSeriesKind::Pie || s->Kind() == TSeriesKind::Shape) continue;
        bool labelled = false;
        for (const std::string& t : s->Labels) labelled = labelled || !t.empty();
        if (!labelled) continue;
        // Horizontal bars have their positions on the vertical axis.
        const int id = s->Kind() == TSeriesKind::HorizBar ? VertAxisId(*this, *s) : HorizAxisId(*s);
        TAxisLayout& l = L.Axes[id];
        // The first labelled series on an axis wins, and date axes keep their date labels. This
        // must happen before PlaceLabels, which reads PointLabels.
        if (!l.PointLabels.empty() || l.DateTime) continue;
        for (size_t i = 0; i < s->Count() && i < s->Labels.size(); ++i)
            if (!s->IsNull(i)) l.PointLabels.emplace_back(s->XValues[i], s->Labels[i]);
    }
    for (int id = 0; id < axisCount; ++id) {
        const TChartAxis& a = *AxisById(id);
        TAxisLayout& l = L.Axes[id];
        if (L.PieShown || !a.Visible) continue;
        // Left and bottom are shown even without series unless the opposite axis is used, so an
        // empty chart still has a frame of axes. Other axes need a series.
        if (id == aidLeft) l.Shown = l.Used || !L.Axes[aidRight].Used;
        else if (id == aidBottom) l.Shown = l.Used || !L.Axes[aidTop].Used;
        else l.Shown = l.Used;
    }

    // Two rounds: the labels need the plot's size, which needs the labels' space.
    TRect plot = inner;
    for (int round = 0; round < 2; ++round) {
        // Each round starts again from inner, not from the last plot; otherwise the label space
        // would be taken off twice.
        TRect next = inner;
        // Custom axes are left out, so they take no space from the plot.
        for (int id = 0; id < aidFirstCustom; ++id) {
            TAxisLayout& l = L.Axes[id];
            if (!l.Shown) continue;
            const TChartAxis& a = *AxisById(id);
            PlaceLabels(a, ranges[id], l, l.Horizontal ? plot.Width() : plot.Height());
            l.LabelsExtent = LabelsExtentAcross(a, l);
            l.TitleExtent = TitleExtentAcross(a, l);
            // Ticks of 4, labels of 30 and a title extent of 14 take 4 + 2 + 30 + 14 + 2 = 52
            // pixels; without a title 36.
            const int across = a.TickLength + 2 + l.LabelsExtent + (l.TitleExtent ? l.TitleExtent + 2 : 0);
            switch (id) {
            case aidLeft: next.Left += across; break;
            case aidRight: next.Right -= across; break;
            case aidTop: next.Top += across; break;
            case aidBottom: next.Bottom -= across; break;
            }
        }
        // Room for the first and last horizontal label beyond the plot's ends, and above the plot
        // for the half of a vertical axis' label at its top.
        if (L.Axes[aidBottom].Shown || L.Axes[aidTop].Shown) next.Right -= 4;
        next.Top += TopLabelOverhang(*this, L);
        // Labels can use up a small target entirely; the plot keeps at least one pixel each way.
        if (next.Right <= next.Left) next.Right = next.Left + 1;
        if (next.Bottom <= next.Top) next.Bottom = next.Top + 1;
        plot = next;
    }
    // Dividing by 200 takes half of Chart3DPercent: a plot of 300 by 200 at 15 percent gets a
    // depth of 15. The next line holds it between 0 and half the shorter side.
    L.Depth = View3D && !L.PieShown ? std::min(plot.Width(), plot.Height()) * Chart3DPercent / 200 : 0;
    L.Depth = std::max(0, std::min(L.Depth, std::min(plot.Width(), plot.Height()) / 2));
    // The depth comes off the right and the top, so ChartRect is the front face.
    plot.Right -= L.Depth;
    plot.Top += L.Depth;
    L.ChartRect = plot;

    for (int id = 0; id < axisCount; ++id) {
        const TChartAxis& a = *AxisById(id);
        TAxisLayout& l = L.Axes[id];
        const int len = l.Horizontal ? plot.Width() : plot.Height();
        const int origin = l.Horizontal ? plot.Left : plot.Top;
        // An axis may cover only part of the plot: with top 50, height 200 and EndPosition 50, the
        // axis ends at pixel 150.
        l.StartPos = origin + static_cast<int>(std::lround(len * a.StartPosition / 100));
        l.EndPos = origin + static_cast<int>(std::lround(len * a.EndPosition / 100));
        if (l.Horizontal) l.Position = a.OtherSide ? plot.Top : plot.Bottom;
        else if (id >= aidFirstCustom) {
            // A custom axis moves inwards from its side by a percentage of the plot's width.
            const int off = static_cast<int>(std::lround(plot.Width() * a.PositionPercent / 100));
            l.Position = a.OtherSide ? plot.Right - off : plot.Left + off;
        } else l.Position = a.OtherSide ? plot.Right : plot.Left;
        // Depth and start and end positions have changed the length, so labels are chosen again. A
        // hidden axis with series goes through this too, because its points need the drawn range.
        if (l.Shown || l.Used) PlaceLabels(a, ranges[id], l, std::max(1, l.EndPos - l.StartPos));
        // Custom axes were not measured in the rounds above; the standard ones keep the extents
        // the plot was sized with.
        if (id >= aidFirstCustom && l.Shown) {
            l.LabelsExtent = LabelsExtentAcross(a, l);
            l.TitleExtent = TitleExtentAcross(a, l);
        }
        const int across = a.TickLength + 2 + l.LabelsExtent + (l.TitleExtent ? l.TitleExtent + 2 : 0);
        if (l.Horizontal)
            l.Bounds = a.OtherSide ? TRect{plot.Left, l.Position - across, plot.Right, l.Position}
                                   : TRect{plot.Left, l.Position, plot.Right, l.Position + across};
        else
            l.Bounds = a.OtherSide ? TRect{l.Position, plot.Top, l.Position + across, plot.Bottom}
                                   : TRect{l.Position - across, plot.Top, l.Position, plot.Bottom};
    }

    if (L.PieShown) {
        L.PieCenterX = (plot.Left + plot.Right) / 2.0;
        L.PieCenterY = (plot.Top + plot.Bottom) / 2.0;
        // The pie fills 80 percent of the shorter side: 300 by 200 gives a radius of 80.
        L.PieRadius = std::max(1.0, std::min(plot.Width(), plot.Height()) / 2.0 * 0.8);
    }

    // Indexes match the tool list; tools that are not annotations keep a default entry, so the
    // numbering holds.
    L.ToolBounds.resize(tools_.size());
    for (size_t i = 0; i < tools_.size(); ++i) {
        const auto* a = dynamic_cast<const TAnnotationTool*>(tools_[i].get());
        if (!a) continue;
        const TTextExtent e = ChartTextExtent(a->Text, a->Shape.Font);
        // A size of 0 fits the text with padding: a text of 50 by 13 gives a box of 58 by 19.
        const int w = a->Shape.Width > 0 ? a->Shape.Width : e.Width + 8;
        const int h = a->Shape.Height > 0 ? a->Shape.Height : e.Height + 6;
        L.ToolBounds[i] = {a->Shape.Left, a->Shape.Top, a->Shape.Left + w, a->Shape.Top + h};
    }
    return L;
}

}  // namespace sba
