// A 780 by 480 PNG of a chart of 10 line series of 720 points each, made as a graph window makes it
// in the standard colours (a copy of the chart on the window colour, drawn into a bitmap, encoded
// by BitmapToPng), against bare Cairo stroking the same ten polylines into a bitmap of that size
// and the same PNG writer encoding it. Goals: under 50 ms per image, and at most twice the bare
// road's time (ratio >= 0.5). The figures are processor time of the process, which leaves out the
// waits for a processor on a busy machine; the wall times are printed beside them.
//   sba_bench_chart_png [rounds] [images per round]
#include <cstdio>
#include <memory>
#include <utility>

#include "BenchHelp.h"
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
    if (sba::bench::AnswersHelp(argc, argv, usage)) return 0;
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
        TComparison wall("  the same, wall time", "bare Cairo polylines + same PNG writer", 0);
        size_t bytes = 0, bareBytes = 0;
        // Processor and wall seconds of one side's images.
        auto side = [&](bool road) {
            const double c0 = CpuSeconds();
            const auto t0 = Clock::now();
            for (long long i = 0; i < images; ++i)
                if (road) bytes = ChartPng(chart);
                else bareBytes = BarePng(reference, lines);
            return std::make_pair(CpuSeconds() - c0, Seconds(t0, Clock::now()));
        };
        for (long long r = 0; r < rounds; ++r) {
            // The side that runs first alternates.
            std::pair<double, double> road, bare;
            if (r % 2 == 0) {
                road = side(true);
                bare = side(false);
            } else {
                bare = side(false);
                road = side(true);
            }
            cmp.Add(road.first, bare.first);
            wall.Add(road.second, bare.second);
        }
        const double perImage = 1000 / static_cast<double>(images);
        const double ms = cmp.MedianRoadSeconds() * perImage;
        std::printf("figure: processor milliseconds per image (wall beside); ratio: bare time / chart time "
                    "(goal: chart at most 2x bare)\n");
        std::printf("chart PNG %.3f ms processor (%.3f ms wall, %zu bytes), bare Cairo + PNG %.3f ms processor "
                    "(%.3f ms wall, %zu bytes) per image (median of %lld rounds of %lld)\n",
                    ms, wall.MedianRoadSeconds() * perImage, bytes, cmp.MedianReferenceSeconds() * perImage,
                    wall.MedianReferenceSeconds() * perImage, bareBytes, rounds, images);
        TComparison::PrintHeader();
        cmp.Print(static_cast<double>(images));
        wall.Print(static_cast<double>(images));
        const bool fast = ms < kGoalMs;
        std::printf("chart PNG per image %.3f ms processor (%.3f ms wall), goal < %.0f ms %s\n", ms,
                    wall.MedianRoadSeconds() * perImage, kGoalMs, fast ? "met" : "MISSED");
        return cmp.Met() && fast ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_chart_png: %s\n", e.what());
        return 1;
    }
}
