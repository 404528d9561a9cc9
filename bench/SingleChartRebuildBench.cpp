// Rebuild of a single chart window attached to a line graph of 10 series of 10^4 points each
// whose series info is built, against putting the same points on 10 chart-layer line series
// directly. Goal: the rebuild takes at most 1.5 times the direct filling.
//   sba_bench_single_chart_rebuild [rounds] [rebuilds per round]
#include <cstdio>
#include <memory>
#include <string>

#include "BenchHelp.h"
#include "PairedRounds.h"
#include "SbaChart.h"
#include "SbaGranularity.h"
#include "SbaSingleChartData.h"
#include "SbaSingleChartFrm.h"

using namespace sba;
using namespace sba::bench;

namespace {

// Both sides of the comparison read these two sizes, so a change here keeps the workloads equal;
// the printed label "10 x 10^4 points" is fixed text and has to be changed with them.
constexpr int kSeries = 10;
constexpr int kPoints = 10000;

// The value depends only on series and point index, so the built graph and the direct filling plot
// identical data. For s = 1, i = 20: (140 + 13) % 101 + 0.5 = 52.5. Values stay within 0 to 104.5.
double YOf(int s, int i) { return (i * 7 + s * 13) % 101 + 0.5 * s; }

// A single graph whose series info is already built; its granularity and groups are fixed.
class TBuiltGraph : public TSba_SingleChartData {
public:
    // Does all the data preparation once, before any timing starts. X runs in steps of 5 from 0 to
    // 49995, matching the granularity of 5 that the overrides below report.
    TBuiltGraph() {
        granularity_.AddEntry("Scenario Elapsed Time", "5", 2);
        auto* info = new TSba_SeriesInfo();
        info->DisplayOptions.DisplayType = sbLine;
        info->HasTimeAxis = true;
        info->TimeBasedX = false;
        for (int s = 0; s < kSeries; ++s) {
            auto* series = new TSba_Series();
            series->Name = "Measurement " + std::to_string(s + 1);
            series->DisplayKind = sbLine;
            for (int i = 0; i < kPoints; ++i) series->AddValue(i * 5.0, YOf(s, i));
            info->AddSeries(series);
        }
        // The slot has to exist before item 0 is set; UpdateSeriesInfo later hands out this same
        // entry.
        SeriesInfos.SetCount(1);
        SeriesInfos.SetItem(0, info);
        MinimumGranularity = 5;
        DefaultDisplayOptions.DisplayType = sbLine;
    }
    // Ignores the display options and returns the prepared info, so a rebuild that asks for an
    // update pays nothing for computing series.
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions&) override { return GetSeriesInfo(0); }
    // Runs no query; 0 is the code the single chart build benchmark accepts as success.
    int32_t Build() override { return 0; }
    TSba_GranularityData* GetGranularityList() override { return &granularity_; }
    void GetGranularity(double& value, int32_t& unit) override { value = 5, unit = 2; }
    double GetGranularityValue() override { return 5; }
    std::string GetGranularityName() override { return "Scenario Elapsed Time"; }
    TSba_FilterData* GetFilter() override { return nullptr; }

private:
    TSba_GranularityData granularity_;
};

// Clears the chart first because the same one is refilled on each run; otherwise series would pile
// up and the final count check would fail.
void FillDirectly(TChart& chart) {
    chart.FreeAllSeries();
    for (int s = 0; s < kSeries; ++s) {
        auto* series = chart.AddSeries<TLineSeries>();
        series->Title = "Measurement " + std::to_string(s + 1);
        series->BeginUpdate();
        for (int i = 0; i < kPoints; ++i) series->AddXY(i * 5.0, YOf(s, i));
        series->EndUpdate();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: sba_bench_single_chart_rebuild [rounds] [rebuilds per round]\n";
    if (sba::bench::AnswersHelp(argc, argv, usage)) return 0;
    const long long rounds = CountArgument(argc, argv, 1, 7, usage);
    const long long rebuilds = CountArgument(argc, argv, 2, 5, usage);
    // The chart takes over the graph, while the form below gets only a raw pointer to the chart.
    // Declared after the chart, the form is destroyed before it.
    std::unique_ptr<TSba_Chart> chart = TSba_Chart::CreateWithData(std::make_unique<TBuiltGraph>(), 0);
    chart->Title = "Bench";
    TComponentPtr<TSba_SingleChartForm> form = MakeComponent<TSba_SingleChartForm>(nullptr);
    form->AttachChart(chart.get());
    TChart direct;

    // The ratio is direct time over rebuild time: 2 ms direct against 3 ms rebuild gives 0.667,
    // exactly the goal.
    TComparison cmp("single window Rebuild, 10 x 10^4 points", "chart-layer series filled directly", 1 / 1.5);
    for (long long r = 0; r < rounds; ++r) {
        const auto a = Clock::now();
        for (long long k = 0; k < rebuilds; ++k) form->Rebuild();
        // One reading ends the rebuild span and starts the direct one, so nothing between them
        // goes untimed.
        const auto b = Clock::now();
        for (long long k = 0; k < rebuilds; ++k) FillDirectly(direct);
        const auto e = Clock::now();
        cmp.Add(Seconds(a, b), Seconds(b, e));
    }
    // Looks at the state left by the last round and compares series counts only, not points.
    if (form->MainChart->SeriesCount() != kSeries || direct.SeriesCount() != kSeries) {
        std::fprintf(stderr, "unexpected series counts %d and %d\n", form->MainChart->SeriesCount(),
                     direct.SeriesCount());
        return 2;
    }
    std::printf("figure: milliseconds per rebuild; ratio: direct time / rebuild time "
                "(goal: rebuild at most 1.5x direct)\n");
    // The medians cover a whole round, hence the division: 0.050 s over 5 rebuilds prints as 10
    // ms.
    std::printf("rebuild %.3f ms, direct %.3f ms per run (median of %lld rounds of %lld; wall time, no waits)\n",
                cmp.MedianRoadSeconds() / rebuilds * 1000, cmp.MedianReferenceSeconds() / rebuilds * 1000, rounds,
                rebuilds);
    TComparison::PrintHeader();
    cmp.Print(static_cast<double>(rebuilds) * kSeries * kPoints);
    // Exit status 1 means the goal was missed, as distinct from 2 for wrong series counts.
    return cmp.Met() ? 0 : 1;
}
