// The HTML report of a 10-graph session through the automation method CreateHtmlReport (frameset,
// contents, summary, graph pages with their images, legends and spreadsheets, support files),
// against rendering the session's ten graph images alone (each window's bitmap at the shipped
// report size 780 by 480, written as PNG), in paired rounds whose first side alternates. The session
// holds a generated run of N transactions of 5 names imported through the session object. Goal: the report
// within 1.5 x the images (ratio >= 0.67). The figures are processor time of the process, which
// leaves out the waits for a processor on a busy machine; the wall times are printed beside them.
//   sba_bench_html_report <work folder> <bin folder> [rows] [rounds]
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "AutomationBenchSession.h"
#include "ImageEncoding.h"
#include "SbaChartView.h"

using namespace sba;
using namespace sba::bench;

namespace {

constexpr const char* Usage = "usage: sba_bench_html_report <work folder> <bin folder> [rows] [rounds]\n";
constexpr int kGraphs = 10;
constexpr int kTransactionNames = 5;
constexpr int kWidth = 780, kHeight = 480;
// Line, bar and pie templates with data in the generated run; repeated until ten graphs are open.
const char* const kTemplates[] = {"VuserStateGraph", "ResponseTime", "TransactionsPerSecond", "Throughput",
                                  "Hits per Second", "TotalTransactionsPass", "TransactionSummary",
                                  "ResponseTimeSummary", "ErrorsPerSecond", "VusersAndHits"};

template <class F>
std::pair<double, double> Measure(F&& body) {
    const double c0 = CpuSeconds();
    const auto t0 = Clock::now();
    body();
    return {CpuSeconds() - c0, Seconds(t0, Clock::now())};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const fs::path work = argv[1];
    const fs::path bin = argv[2];
    const long long rows = CountArgument(argc, argv, 3, 100000, Usage);
    const long long rounds = CountArgument(argc, argv, 4, 5, Usage);
    try {
        TAutomationBenchSession bench(work, bin, rows, kTransactionNames);
        TSbaCOM_ReportManager& reports = bench.Reports();
        std::string opened;
        for (int pass = 0; pass < 3 && reports.ReportCount() < kGraphs; ++pass)
            for (const char* name : kTemplates) {
                if (reports.ReportCount() == kGraphs) break;
                TComPtr<IDispatch> report;
                if (SUCCEEDED(reports.CreateSba_Report(bench.Result.Get(), WideString(name).Get(), report.PutOut())) &&
                    report)
                    opened += std::string(opened.empty() ? "" : ", ") + name;
            }
        if (reports.ReportCount() != kGraphs) throw Exception("fewer than ten graphs have data: " + opened);
        std::printf("run of %lld Event_meter rows (%d transaction names) imported in %.1f s; graphs: %s\n",
                    static_cast<long long>(bench.Rows), kTransactionNames, bench.ImportSeconds, opened.c_str());

        TComparison cpu("CreateHtmlReport of 10 graphs, CPU", "the 10 graph images alone, CPU", 1 / 1.5);
        TComparison wall("  the same, wall time", "the 10 graph images alone, wall", 0);
        const std::string frameset = (work / "report" / "bench.html").string();
        auto report = [&] {
            OleCheck(bench.Session->CreateHtmlReport(WideString(frameset).Get(), 0));
            if (!fs::exists(frameset)) throw Exception("no report was written");
        };
        auto images = [&] {
            fs::create_directories(work / "images");
            for (int32_t i = 0; i < kGraphs; ++i) {
                TSba_ChartView* window = reports.GetView(i);
                TChart* chart = window && window->HasTeeChart() ? window->GetTeeChart() : nullptr;
                std::unique_ptr<TBitmap> bitmap = window ? window->GetGraphBitmap(chart, kWidth, kHeight) : nullptr;
                if (!bitmap) throw Exception("no bitmap of graph " + std::to_string(i));
                WriteBitmapToPngFile((work / "images" / ("Report" + std::to_string(i) + ".png")).string(), *bitmap,
                                     clNone);
            }
        };
        for (long long r = 0; r < rounds; ++r) {
            std::pair<double, double> a, b;
            if (r % 2 == 0) {
                a = Measure(report);
                b = Measure(images);
            } else {
                b = Measure(images);
                a = Measure(report);
            }
            cpu.Add(a.first, b.first);
            wall.Add(a.second, b.second);
        }
        TComparison::PrintHeader();
        cpu.Print(kGraphs);
        wall.Print(kGraphs);
        std::printf("HTML report %.3f s processor (%.3f s wall), images alone %.3f s processor (%.3f s wall), time "
                    "ratio %.2f (goal <= 1.50 %s)\n",
                    cpu.MedianRoadSeconds(), wall.MedianRoadSeconds(), cpu.MedianReferenceSeconds(),
                    wall.MedianReferenceSeconds(), 1 / cpu.MedianRatio(), cpu.Met() ? "met" : "MISSED");
        return cpu.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_html_report: %s\n", e.what());
        return 1;
    }
}
