// A 780 by 480 chart of 10 line series of 720 points each on a date-time axis, with title, legend
// and both axes, drawn into a bitmap, against bare Cairo stroking the same ten polylines on a
// surface of that size. Goal: the chart takes at most twice the bare drawing's time.
//   sba_bench_chart_draw [rounds] [draws per round]
#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "Chart.h"
#include "DateTime.h"
#include "PairedRounds.h"

using namespace sba;
using namespace sba::bench;

namespace {

constexpr int kWidth = 780, kHeight = 480, kSeries = 10, kPoints = 720;

double Value(int s, int i) { return 50 + 40 * std::sin(i / 37.0 + s) + s * 3; }

void Fill(TChart& c) {
    c.SetBounds(0, 0, kWidth, kHeight);
    c.Title.Text = {"Running Vusers"};
    c.Legend.Alignment = TLegendAlignment::laBottom;
    c.LeftAxis.Title.Caption = "Vusers";
    c.BottomAxis.Title.Caption = "Elapsed scenario time";
    c.BottomAxis.DateTimeFormat = "hh:nn:ss";
    const double t0 = EncodeDate(2026, 1, 1);
    for (int s = 0; s < kSeries; ++s) {
        auto* line = c.AddSeries<TLineSeries>();
        line->Title = "Measurement " + std::to_string(s);
        line->XValues.DateTime = true;
        for (int i = 0; i < kPoints; ++i) line->AddXY(t0 + i * 5.0 / 86400, Value(s, i));
    }
}

// The same polylines in the same pixels as the chart's plot, with bare Cairo.
void Bare(TBitmap& bmp, const TChart& c, const std::vector<std::vector<std::pair<double, double>>>& lines) {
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
    (void)c;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: sba_bench_chart_draw [rounds] [draws per round]\n";
    const long long rounds = CountArgument(argc, argv, 1, 7, usage);
    const long long draws = CountArgument(argc, argv, 2, 20, usage);
    TChart chart;
    Fill(chart);
    chart.Repaint();
    std::vector<std::vector<std::pair<double, double>>> lines(kSeries);
    for (int s = 0; s < kSeries; ++s)
        for (int i = 0; i < kPoints; ++i) lines[s].emplace_back(chart.Series(s)->CalcXPos(i), chart.Series(s)->CalcYPos(i));

    TBitmap road(kWidth, kHeight), reference(kWidth, kHeight);
    TComparison cmp("chart draw 780x480, 10 x 720 points", "bare Cairo polylines", 0.5);
    for (long long r = 0; r < rounds; ++r) {
        const auto a = Clock::now();
        for (long long d = 0; d < draws; ++d) chart.Draw(road, kWidth, kHeight);
        const auto b = Clock::now();
        for (long long d = 0; d < draws; ++d) Bare(reference, chart, lines);
        const auto e = Clock::now();
        cmp.Add(Seconds(a, b), Seconds(b, e));
    }
    std::printf("figure: milliseconds per drawing; ratio: bare time / chart time (goal: chart at most 2x bare)\n");
    std::printf("chart %.3f ms, bare Cairo %.3f ms per drawing (median of %lld rounds of %lld)\n",
                cmp.MedianRoadSeconds() / draws * 1000, cmp.MedianReferenceSeconds() / draws * 1000, rounds, draws);
    TComparison::PrintHeader();
    cmp.Print(static_cast<double>(draws) * kSeries * kPoints);
    return cmp.Met() ? 0 : 1;
}
