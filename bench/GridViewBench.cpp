// The grid view's continuous layout of a graph of 10 series over 10^5 time steps, against
// formatting the same values with FormatFloatTrimmed into a plain array. Goal: the layout takes at
// most 2 times the plain formatting.
//   sba_bench_grid_view [rounds]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchHelp.h"
#include "GridViewFrm.h"
#include "PairedRounds.h"
#include "SbaChart.h"
#include "SbaSingleChartData.h"
#include "TextUtils.h"

using namespace sba;
using namespace sba::bench;

namespace {

constexpr int kSeries = 10;
constexpr int kSteps = 100000;
constexpr double kGranularity = 5;

// Repeatable values in quarter steps, from 0 to 250 plus the series number: s = 2, i = 3 gives 47
// % 1001 * 0.25 + 2 = 13.75. Both sides of the comparison format these same values.
double YOf(int s, int i) { return (i * 7 + s * 13) % 1001 * 0.25 + s; }

// A ready single graph whose series info is already built.
class TBuiltGraph : public TSba_SingleChartData {
public:
    TBuiltGraph() {
        auto* info = new TSba_SeriesInfo();
        info->DisplayOptions.DisplayType = sbLine;
        info->HasTimeAxis = true;
        info->MinX = 0;
        // The last point lies at 99999 * 5 = 499995, which a float still holds exactly.
        info->MaxX = static_cast<float>((kSteps - 1) * kGranularity);
        for (int s = 0; s < kSeries; ++s) {
            auto* series = new TSba_Series();
            series->Name = "Measurement " + std::to_string(s + 1);
            for (int i = 0; i < kSteps; ++i) series->AddValue(i * kGranularity, YOf(s, i));
            info->AddSeries(series);
        }
        // The list needs its one slot before item 0 can be set.
        SeriesInfos.SetCount(1);
        SeriesInfos.SetItem(0, info);
        // Cleared last, once the series info is complete and in place.
        NotReady = false;
    }
    // Must match the spacing of the points added in the constructor, hence the shared constant.
    double GetGranularityValue() override { return kGranularity; }
    std::string GetTimeAxisFormat() override { return "hh:nn:ss"; }
    bool IsAbsoluteTime() override { return false; }
    std::string GetXAxisTitle() override { return "Elapsed scenario time mm:ss"; }
    TSba_FilterData* GetFilter() override { return nullptr; }
};

size_t FormatPlainly(std::vector<std::string>& cells) {
    // Clearing keeps the vector's capacity, so from the second round on the reserve for 1,000,000
    // cells allocates no new array; the strings are still built anew.
    cells.clear();
    cells.reserve(static_cast<size_t>(kSeries) * kSteps);
    // Goes series by series, so the last element is the final step of the last series, which main
    // looks up in the grid.
    for (int s = 0; s < kSeries; ++s)
        for (int i = 0; i < kSteps; ++i) cells.push_back(FormatFloatTrimmed(6, 3, YOf(s, i)));
    return cells.size();
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: sba_bench_grid_view [rounds]\n";
    if (sba::bench::AnswersHelp(argc, argv, usage)) return 0;
    const long long rounds = CountArgument(argc, argv, 1, 5, usage);
    std::unique_ptr<TSba_Chart> chart = TSba_Chart::CreateWithData(std::make_unique<TBuiltGraph>(), 0);
    // Declared after the chart, so it is destroyed first and never outlives the chart attached to
    // it.
    TComponentPtr<TGridViewForm> view = MakeComponent<TGridViewForm>(nullptr);
    std::vector<std::string> cells;

    TComparison cmp("grid view continuous layout, 10 x 10^5 steps", "FormatFloatTrimmed into a plain array", 1 / 2.0);
    for (long long r = 0; r < rounds; ++r) {
        const auto a = Clock::now();
        view->AttachChart(chart.get());
        // One clock reading ends the layout and starts the plain formatting, so nothing falls
        // between the two.
        const auto b = Clock::now();
        FormatPlainly(cells);
        const auto e = Clock::now();
        cmp.Add(Seconds(a, b), Seconds(b, e));
    }
    // The grid has one row and one column more than the data, so its last cell is the last value
    // of the last series: 700110 % 1001 = 411, and 411 * 0.25 + 9 = 111.75. A mismatch exits with
    // 2, apart from the 1 of a missed goal.
    if (view->StringGridView->RowCount() != kSteps + 1 || view->StringGridView->ColCount() != kSeries + 1 ||
        view->StringGridView->Cells(kSeries, kSteps) != cells.back()) {
        std::fprintf(stderr, "unexpected grid %d x %d\n", view->StringGridView->ColCount(),
                     view->StringGridView->RowCount());
        return 2;
    }
    std::printf("figure: milliseconds per layout; ratio: plain formatting time / layout time "
                "(goal: layout at most 2x plain formatting)\n");
    std::printf("layout %.3f ms, plain %.3f ms (median of %lld rounds; wall time, no waits)\n",
                cmp.MedianRoadSeconds() * 1000, cmp.MedianReferenceSeconds() * 1000, rounds);
    TComparison::PrintHeader();
    cmp.Print(static_cast<double>(kSeries) * kSteps);
    return cmp.Met() ? 0 : 1;
}
