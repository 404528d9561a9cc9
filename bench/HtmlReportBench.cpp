// The HTML report of a 10-graph session (frameset, contents, summary, graph pages with their
// images, legends and workbooks, support files) against rendering its images alone: each graph's
// PNG at the page's size (the shipped 780 by 480) and its legend PNG, in paired rounds whose order
// rotates. Two roads, each against that reference: the report writer's WriteHtmlReport over the
// report manager's windows, and the automation method CreateHtmlReport of the session object. The
// session holds a generated run of N transactions of 5 names, imported by "sba import" and opened
// through the session object. Goal: each road within 1.5 x the images (ratio >= 0.67). The figures
// are processor time of the process, which leaves out the waits for a processor on a busy machine;
// the wall times are printed beside them.
//   sba_bench_html_report <work folder> <bin folder> [rows] [rounds]
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "AutomationBenchSession.h"
#include "BenchHelp.h"
#include "ImageEncoding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartView.h"
#include "SbaReportGen.h"
#include "SbaReportGenObj.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"

using namespace sba;
using namespace sba::bench;

namespace {

constexpr const char* Usage = "usage: sba_bench_html_report <work folder> <bin folder> [rows] [rounds]\n";
constexpr int kGraphs = 10;
constexpr int kTransactionNames = 5;
// Line, bar and pie templates with data in the generated run; repeated until ten graphs are open.
const char* const kTemplates[] = {"VuserStateGraph", "ResponseTime", "TransactionsPerSecond", "Throughput",
                                  "Hits per Second", "TotalTransactionsPass", "TransactionSummary",
                                  "ResponseTimeSummary", "ErrorsPerSecond", "VusersAndHits"};

std::pair<double, double> Measure(const std::function<void()>& body) {
    const double c0 = CpuSeconds();
    const auto t0 = Clock::now();
    body();
    return {CpuSeconds() - c0, Seconds(t0, Clock::now())};
}

// The legend columns and values every writer of a legend prepares first.
void PrepareLegend(TSba_ChartView& window) {
    if (!window.HasChart()) return;
    TSba_Chart* chart = window.GetChart();
    chart->ApplyLegendColumns();
    if (TSba_ChartData* data = chart->GetChartData())
        for (int32_t k = 0; k < data->SeriesInfoCount(); ++k)
            if (TSba_SeriesInfo* info = data->GetSeriesInfo(k)) info->CalcLegendValues();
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

        const int32_t width = ChartWidth.load(), height = ChartHeight.load();
        const std::string writerPage = (work / "writer" / "bench.html").string();
        const std::string automationPage = (work / "automation" / "bench.html").string();
        auto writer = [&] {
            TSba_ReportGen report;
            for (int32_t i = 0; i < kGraphs; ++i) {
                TSba_ChartView* window = reports.GetView(i);
                PrepareLegend(*window);
                report.AddGraph(std::make_unique<TSba_ReportGenObj>(window));
            }
            if (!report.WriteHtmlReport(writerPage, false, "IE") || !fs::exists(writerPage))
                throw Exception("the report writer wrote no report");
        };
        auto automation = [&] {
            OleCheck(bench.Session->CreateHtmlReport(WideString(automationPage).Get(), 0));
            if (!fs::exists(automationPage)) throw Exception("CreateHtmlReport wrote no report");
        };
        auto images = [&] {
            fs::create_directories(work / "images");
            for (int32_t i = 0; i < kGraphs; ++i) {
                TSba_ChartView* window = reports.GetView(i);
                const std::string base = (work / "images" / ("Report" + std::to_string(i))).string();
                std::unique_ptr<TGraphic> image = window->GetGraphPng(width, height);
                if (!image) throw Exception("no image of graph " + std::to_string(i));
                image->SaveToFile(base + ".png");
                PrepareLegend(*window);
                TSba_ChartData* data = window->HasChart() ? window->GetChart()->GetChartData() : nullptr;
                if (std::unique_ptr<TBitmap> legend = data ? data->BuildLegendPanel(width) : nullptr)
                    BitmapToPng(*legend)->SaveToFile(base + "lgn.png");
            }
        };

        TComparison writerCpu("WriteHtmlReport of 10 graphs, CPU", "their graph and legend PNGs alone, CPU", 1 / 1.5);
        TComparison writerWall("  the same, wall time", "their graph and legend PNGs alone, wall", 0);
        TComparison autoCpu("CreateHtmlReport of 10 graphs, CPU", "their graph and legend PNGs alone, CPU", 1 / 1.5);
        TComparison autoWall("  the same, wall time", "their graph and legend PNGs alone, wall", 0);
        const std::array<std::function<void()>, 3> sides = {writer, automation, images};
        for (long long r = 0; r < rounds; ++r) {
            std::array<std::pair<double, double>, 3> t{};
            for (size_t k = 0; k < sides.size(); ++k) {
                const size_t side = (k + static_cast<size_t>(r)) % sides.size();
                t[side] = Measure(sides[side]);
            }
            writerCpu.Add(t[0].first, t[2].first);
            writerWall.Add(t[0].second, t[2].second);
            autoCpu.Add(t[1].first, t[2].first);
            autoWall.Add(t[1].second, t[2].second);
        }
        TComparison::PrintHeader();
        for (const TComparison* c : {&writerCpu, &writerWall, &autoCpu, &autoWall}) c->Print(kGraphs);
        for (const auto& [name, cpu, wall] :
             {std::tuple{"report writer", &writerCpu, &writerWall}, std::tuple{"CreateHtmlReport", &autoCpu, &autoWall}})
            std::printf("%s %.3f s processor (%.3f s wall), images alone %.3f s processor (%.3f s wall), time ratio "
                        "%.2f (goal <= 1.50 %s)\n",
                        name, cpu->MedianRoadSeconds(), wall->MedianRoadSeconds(), cpu->MedianReferenceSeconds(),
                        wall->MedianReferenceSeconds(), 1 / cpu->MedianRatio(), cpu->Met() ? "met" : "MISSED");
        return writerCpu.Met() && autoCpu.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_html_report: %s\n", e.what());
        return 1;
    }
}
