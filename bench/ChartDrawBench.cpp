// A 780 by 480 chart of 10 line series of 720 points each on a date-time axis, with title, legend
// and both axes, drawn into a bitmap, against bare Cairo stroking the same ten polylines on a
// surface of that size. Goal: the chart takes at most twice the bare drawing's time.
//   sba_bench_chart_draw [rounds] [draws per round]
#include <cstdio>

#include "BenchHelp.h"
#include "ChartBenchData.h"
#include "PairedRounds.h"

using namespace sba;
using namespace sba::bench;

int main(int argc, char** argv) {
    const char* usage = "usage: sba_bench_chart_draw [rounds] [draws per round]\n";
    if (sba::bench::AnswersHelp(argc, argv, usage)) return 0;
    const long long rounds = CountArgument(argc, argv, 1, 7, usage);
    const long long draws = CountArgument(argc, argv, 2, 20, usage);
    TChart chart;
    FillChart(chart);
    chart.Repaint();
    const TPolylines lines = ChartPolylines(chart);

    TBitmap road(kChartWidth, kChartHeight), reference(kChartWidth, kChartHeight);
    TComparison cmp("chart draw 780x480, 10 x 720 points", "bare Cairo polylines", 0.5);
    for (long long r = 0; r < rounds; ++r) {
        const auto a = Clock::now();
        for (long long d = 0; d < draws; ++d) chart.Draw(road, kChartWidth, kChartHeight);
        const auto b = Clock::now();
        for (long long d = 0; d < draws; ++d) BarePolylines(reference, lines);
        const auto e = Clock::now();
        cmp.Add(Seconds(a, b), Seconds(b, e));
    }
    std::printf("figure: milliseconds per drawing; ratio: bare time / chart time (goal: chart at most 2x bare)\n");
    std::printf("chart %.3f ms, bare Cairo %.3f ms per drawing (median of %lld rounds of %lld)\n",
                cmp.MedianRoadSeconds() / draws * 1000, cmp.MedianReferenceSeconds() / draws * 1000, rounds, draws);
    TComparison::PrintHeader();
    cmp.Print(static_cast<double>(draws) * kChartSeries * kChartPoints);
    return cmp.Met() ? 0 : 1;
}
