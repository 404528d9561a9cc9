// A 780 by 480 PNG of a chart of 10 line series of 720 points each, made as a graph window makes it
// in the standard colours (a copy of the chart on the window colour, drawn into a bitmap, encoded
// by BitmapToPng), against bare Cairo stroking the same ten polylines into a bitmap of that size
// and the same PNG writer encoding it. Goals: under 50 ms per image, and at most twice the bare
// road's time (ratio >= 0.5).
//   sba_bench_chart_png [rounds] [images per round]
#include <cstdio>
#include <memory>

#include "ChartBenchData.h"
#include "ImageEncoding.h"
#include "PairedRounds.h"

using namespace sba;
using namespace sba::bench;

namespace {

constexpr double kGoalMs = 50;

// The image of the standard colours: the chart's copy without events, coloured clWindow.
size_t ChartPng(const TChart& chart) {
    TChart copy;
    copy.Assign(chart);
    copy.Color = clWindow;
    CheckImageSize(kChartWidth, kChartHeight);
    TBitmap bitmap;
    copy.Draw(bitmap, kChartWidth, kChartHeight);
    const std::unique_ptr<TPngImage> png = BitmapToPng(bitmap);
    if (!png) throw Exception("no PNG");
    return png->Data().size();
}

size_t BarePng(TBitmap& bitmap, const TPolylines& lines) {
    BarePolylines(bitmap, lines);
    const std::unique_ptr<TPngImage> png = BitmapToPng(bitmap);
    if (!png) throw Exception("no PNG");
    return png->Data().size();
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: sba_bench_chart_png [rounds] [images per round]\n";
    const long long rounds = CountArgument(argc, argv, 1, 7, usage);
    const long long images = CountArgument(argc, argv, 2, 10, usage);
    try {
        TChart chart;
        FillChart(chart);
        chart.Color = clBtnFace;  // a graph window's chart in the standard colours
        chart.Repaint();
        const TPolylines lines = ChartPolylines(chart);

        TBitmap reference(kChartWidth, kChartHeight);
        TComparison cmp("chart PNG 780x480, 10 x 720 points", "bare Cairo polylines + same PNG writer", 0.5);
        size_t bytes = 0, bareBytes = 0;
        for (long long r = 0; r < rounds; ++r) {
            const auto a = Clock::now();
            for (long long i = 0; i < images; ++i) bytes = ChartPng(chart);
            const auto b = Clock::now();
            for (long long i = 0; i < images; ++i) bareBytes = BarePng(reference, lines);
            const auto e = Clock::now();
            cmp.Add(Seconds(a, b), Seconds(b, e));
        }
        const double ms = cmp.MedianRoadSeconds() / static_cast<double>(images) * 1000;
        std::printf("figure: wall milliseconds per image; ratio: bare time / chart time (goal: chart at most 2x bare)\n");
        std::printf("chart PNG %.3f ms (%zu bytes), bare Cairo + PNG %.3f ms (%zu bytes) per image (median of %lld rounds of %lld)\n",
                    ms, bytes, cmp.MedianReferenceSeconds() / static_cast<double>(images) * 1000, bareBytes, rounds,
                    images);
        TComparison::PrintHeader();
        cmp.Print(static_cast<double>(images));
        const bool fast = ms < kGoalMs;
        std::printf("chart PNG per image %.3f ms, goal < %.0f ms %s\n", ms, kGoalMs, fast ? "met" : "MISSED");
        return cmp.Met() && fast ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_chart_png: %s\n", e.what());
        return 1;
    }
}
