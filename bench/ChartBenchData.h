#pragma once
// The chart of the drawing benchmarks: 780 by 480, 10 line series of 720 points each on a
// date-time axis, with title, legend and both axes; and the same ten polylines stroked by bare Cairo
// into a bitmap of that size.
#include <cairo.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Chart.h"
#include "DateTime.h"

namespace sba::bench {

constexpr int kChartWidth = 780, kChartHeight = 480, kChartSeries = 10, kChartPoints = 720;

using TPolylines = std::vector<std::vector<std::pair<double, double>>>;

inline double ChartValue(int s, int i) { return 50 + 40 * std::sin(i / 37.0 + s) + s * 3; }

inline void FillChart(TChart& c) {
    c.SetBounds(0, 0, kChartWidth, kChartHeight);
    c.Title.Text = {"Running Vusers"};
    c.Legend.Alignment = TLegendAlignment::laBottom;
    c.LeftAxis.Title.Caption = "Vusers";
    c.BottomAxis.Title.Caption = "Elapsed scenario time";
    c.BottomAxis.DateTimeFormat = "hh:nn:ss";
    const double t0 = EncodeDate(2026, 1, 1);
    for (int s = 0; s < kChartSeries; ++s) {
        auto* line = c.AddSeries<TLineSeries>();
        line->Title = "Measurement " + std::to_string(s);
        line->XValues.DateTime = true;
        for (int i = 0; i < kChartPoints; ++i) line->AddXY(t0 + i * 5.0 / 86400, ChartValue(s, i));
    }
}

// The pixels of the chart's polylines as laid out (after a Repaint).
inline TPolylines ChartPolylines(TChart& c) {
    TPolylines lines(kChartSeries);
    for (int s = 0; s < kChartSeries; ++s)
        for (int i = 0; i < kChartPoints; ++i) lines[s].emplace_back(c.Series(s)->CalcXPos(i), c.Series(s)->CalcYPos(i));
    return lines;
}

// The same polylines in the same pixels as the chart's plot, with bare Cairo, on white.
inline void BarePolylines(TBitmap& bmp, const TPolylines& lines) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bmp.Data()),
                                                                   CAIRO_FORMAT_RGB24, bmp.Width(), bmp.Height(), bmp.Stride());
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (size_t s = 0; s < lines.size(); ++s) {
        cairo_set_source_rgb(cr, s / 10.0, 0.5, 1 - s / 10.0);
        for (size_t i = 0; i < lines[s].size(); ++i)
            if (i == 0) cairo_move_to(cr, lines[s][i].first, lines[s][i].second);
            else cairo_line_to(cr, lines[s][i].first, lines[s][i].second);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace sba::bench
