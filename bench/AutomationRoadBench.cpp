// The automation road over a session of a generated run of N transactions (Event_meter rows),
// imported by "sba import" and opened through the session object, in paired rounds whose first side
// alternates:
//  1. a graph made and rendered through the automation methods (the report manager's
//     CreateSba_Report of "ResponseTime", the report's GetGraphAsPng at 780 by 480, DeleteGraph),
//     against the same chart-view factory call and PNG encoding made directly. Both sides start
//     without the factory's cached template graph, so each runs the graph's query. Goal: within
//     1.1 x (ratio >= 0.91). The query-result cache is off throughout.
//  2. GetMsrsCorrelatedValues of "VuserStateGraph" against "ResponseTime" with 100 transaction
//     names and 1000 base values, against building the same merged correlation chart alone (the two
//     charts from their definitions, the second restricted to the names, merged, built and its
//     series info made). Goal: within 1.2 x (ratio >= 0.83).
// The figures are processor time of the process (the query thread included), which leaves out the
// waits for a processor on a busy machine; the wall times are printed beside them.
//   sba_bench_automation_road <work folder> <bin folder> [rows] [rounds]
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AutomationBenchSession.h"
#include "BenchHelp.h"
#include "ImageEncoding.h"
#include "OleVariant.h"
#include "SbaCOM_Statistics.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartFactory.h"
#include "SbaChartView.h"
#include "SbaChartViewFactory.h"
#include "SbaCorrelateData.h"
#include "SbaResultMgr.h"
#include "SbaSeriesInfo.h"
#include "WiseQuery.h"

using namespace sba;
using namespace sba::bench;

namespace {

constexpr const char* Usage = "usage: sba_bench_automation_road <work folder> <bin folder> [rows] [rounds]\n";
constexpr int kWidth = 780, kHeight = 480;
constexpr int kBaseValues = 1000;
constexpr int kNames = 100;

// Processor and wall seconds of one run of Body.
template <class F>
std::pair<double, double> Measure(F&& body) {
    const double c0 = CpuSeconds();
    const auto t0 = Clock::now();
    body();
    return {CpuSeconds() - c0, Seconds(t0, Clock::now())};
}

OleVariant VariantVector(const std::vector<OleVariant>& items) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<uint32_t>(items.size()));
    OleVariant vector = OleVariant::FromArray(array);
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t at = static_cast<int32_t>(i);
        OleCheck(SafeArrayPutElement(array, &at, &items[i].Raw()));
    }
    return vector;
}

// Runs the two sides of each round, alternating which goes first.
template <class Road, class Reference>
void PairedRounds(long long rounds, TComparison& cpu, TComparison& wall, Road&& road, Reference&& reference) {
    for (long long r = 0; r < rounds; ++r) {
        std::pair<double, double> a, b;
        if (r % 2 == 0) {
            a = Measure(road);
            b = Measure(reference);
        } else {
            b = Measure(reference);
            a = Measure(road);
        }
        cpu.Add(a.first, b.first);
        wall.Add(a.second, b.second);
    }
}

void PrintComparison(const char* what, const TComparison& cpu, const TComparison& wall, double goalTimes,
                     double rows) {
    TComparison::PrintHeader();
    cpu.Print(rows);
    wall.Print(rows);
    std::printf("%s: %.3f s processor (%.3f s wall), reference %.3f s processor (%.3f s wall), time ratio %.2f "
                "(goal <= %.2f %s)\n",
                what, cpu.MedianRoadSeconds(), wall.MedianRoadSeconds(), cpu.MedianReferenceSeconds(),
                wall.MedianReferenceSeconds(), 1 / cpu.MedianRatio(), goalTimes, cpu.Met() ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const fs::path work = argv[1];
    const fs::path bin = argv[2];
    const long long rows = CountArgument(argc, argv, 3, 1000000, Usage);
    const long long rounds = CountArgument(argc, argv, 4, 5, Usage);
    try {
        TAutomationBenchSession bench(work, bin, rows, kNames);
        // Every graph runs its query: no answers from the query-result cache on either side.
        TAllowWiseQueryScope noCache(false);
        TSbaCOM_ReportManager& reports = bench.Reports();
        TSba_ChartViewFactory& views = reports.ViewFactory();
        TSba_Result* result = bench.Session->ResultManager()->GetResultMgr()->GetResult(0);
        std::printf("run of %lld Event_meter rows (%d transaction names) imported by sba import in "
                    "%.1f s\n",
                    static_cast<long long>(bench.Rows), kNames, bench.ImportSeconds);
        const std::string image = (work / "graph").string();

        // ---- 1. A graph through the automation methods against the factory and PNG directly.
        TComparison graphCpu("CreateSba_Report + GetGraphAsPng 780x480, CPU", "view factory + PNG directly, CPU",
                             1 / 1.1);
        TComparison graphWall("  the same, wall time", "view factory + PNG directly, wall", 0);
        PairedRounds(
            rounds, graphCpu, graphWall,
            [&] {
                views.ChartFactory().ClearCache();
                TComPtr<IDispatch> item;
                OleCheck(reports.CreateSba_Report(bench.Result.Get(), WideString("ResponseTime").Get(), item.PutOut()));
                TComPtr<ISba_Report> report = item.As<ISba_Report>();
                if (!report) throw Exception("no report");
                HRESULT written = E_FAIL;
                OleCheck(report->GetGraphAsPng(WideString(image + "A").Get(), kWidth, kHeight, 1, &written));
                if (FAILED(written)) throw Exception("GetGraphAsPng wrote nothing");
                WideString deleted;
                OleCheck(reports.DeleteGraph(report.Get(), deleted.PutOut()));
            },
            [&] {
                views.ChartFactory().ClearCache();
                TComponentPtr<TSba_ChartView> window = views.CreateViewFromTemplateName("ResponseTime", {result});
                if (!window) throw Exception("no window");
                TChart* chart = window->HasTeeChart() ? window->GetTeeChart() : nullptr;
                std::unique_ptr<TBitmap> bitmap = window->GetGraphBitmap(chart, kWidth, kHeight);
                if (!bitmap) throw Exception("no bitmap");
                WriteBitmapToPngFile(image + "B.png", *bitmap, clNone);
            });
        PrintComparison("graph through the automation methods", graphCpu, graphWall, 1.1, static_cast<double>(rows));

        // ---- 2. Correlated values against building the merged correlation chart alone.
        std::vector<OleVariant> names, values;
        for (int i = 1; i <= kNames; ++i) names.emplace_back("trans_" + std::to_string(i));
        for (int j = 0; j < kBaseValues; ++j) values.emplace_back(kBenchVusers * static_cast<double>(j) / kBaseValues);
        const OleVariant msrNames = VariantVector(names), baseValues = VariantVector(values);
        TComPtr<IDispatch> item;
        OleCheck(reports.CreateStatistics(item.PutOut()));
        TComPtr<ISba_Statistics> statistics = item.As<ISba_Statistics>();
        long long valued = 0;
        TComparison statsCpu("GetMsrsCorrelatedValues 100 x 1000, CPU", "merged correlation chart alone, CPU",
                             1 / 1.2);
        TComparison statsWall("  the same, wall time", "merged correlation chart alone, wall", 0);
        PairedRounds(
            rounds, statsCpu, statsWall,
            [&] {
                OleVariant matrix;
                OleCheck(statistics->GetMsrsCorrelatedValues(WideString("VuserStateGraph").Get(),
                                                             WideString("ResponseTime").Get(), msrNames.Raw(),
                                                             baseValues.Raw(), -1, -1, matrix.PutOut()));
                valued = 0;
                for (int32_t i = 0; i < kNames; ++i)
                    for (int32_t j = 0; j < kBaseValues; ++j) {
                        const int32_t at[2] = {i, j};
                        VARIANT cell;
                        VariantInit(&cell);
                        OleCheck(SafeArrayGetElement(matrix.Raw().parray, at, &cell));
                        valued += cell.vt == VT_R8;
                    }
            },
            [&] {
                TSba_ChartFactory& factory = views.ChartFactory();
                auto a = factory.CreateChartFromFile(GetDataPath() + "VuserStateGraph.def", {result});
                auto b = factory.CreateChartFromFile(GetDataPath() + "ResponseTime.def", {result});
                TSba_Statistics::RestrictToNames(*b, msrNames.Raw());
                auto merged = factory.MergeCharts(1, a.get(), b.get(), "");
                auto* cd = merged ? dynamic_cast<TSba_CorrelateData*>(merged->GetChartData()) : nullptr;
                if (!cd || cd->Build() != 0) throw Exception("the correlation did not build");
                TDisplayOptions options;
                cd->GetDefaultDisplayOptions(options);
                if (!cd->UpdateSeriesInfo(options)) throw Exception("no series info");
            });
        std::printf("cells with a value: %lld of %d\n", valued, kNames * kBaseValues);
        PrintComparison("correlated values", statsCpu, statsWall, 1.2, static_cast<double>(rows));
        return graphCpu.Met() && statsCpu.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_automation_road: %s\n", e.what());
        return 1;
    }
}
