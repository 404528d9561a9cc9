// The response-time graph built by a single chart data: TSba_SingleChartData.Build of the
// "ResponseTime" definition (Avg of [Value] per transaction name in 5 s buckets of the scenario
// time) over N generated Event_meter rows of a session opened through the result manager, against
// the graph query driver's Execute of the same statement on the same database, in paired rounds.
// Both sides start without their table and without the query-result cache; the side that runs
// first alternates from round to round. The figure is processor time of the process (the query
// thread included), which leaves out the waits for a processor on a busy machine; the wall times
// are printed beside it. Goal: Build takes at
// most 1.1 x Execute (ratio Execute / Build >= 0.91).
//   sba_bench_single_chart_build <work folder> <data folder> [rows] [rounds]
// The data folder's "ResponseTime.def" is used when it exists, else a definition of the same keys.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "Apartment.h"
#include "BenchHelp.h"
#include "GraphBenchData.h"
#include "IniFiles.h"
#include "PairedRounds.h"
#include "Registry.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "WiseQuery.h"

namespace {

constexpr const char* Usage = "usage: sba_bench_single_chart_build <work folder> <data folder> [rows] [rounds]\n";
constexpr double Goal = 1 / 1.1;

const char* const ResponseTime =
    "[BasicInfo]\nTitle=Average Transaction Response Time\nChartGroup=Transactions\nTemplateName=ResponseTime\n"
    "EventType=Transaction\n[Graph Definitions]\nMainFactTableName=Event_meter\nDefaultDisplayType=Line\n"
    "NumSelectStrings=1\nBasicGroupBy=Transaction Name\nHasGranularity=1\nTimeBasedXAxis=1\n"
    "YAxisTitle=Response Time (sec)\n[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nCountField=Acount\n"
    "ResultSetAggregateFunction=Y Value\nTitle=Average Response Time\n[Granularity]\nDimension=Scenario Elapsed Time\n";

// Wall and processor seconds of one run of Body.
template <class F>
void Measure(F&& body, double& wall, double& cpu) {
    const double c0 = sba::bench::CpuSeconds();
    const auto t0 = sba::bench::Clock::now();
    body();
    wall = sba::bench::Seconds(t0, sba::bench::Clock::now());
    cpu = sba::bench::CpuSeconds() - c0;
}

int64_t Rows(sba::TSba_DatabaseDataModule& database, const std::string& table) {
    return database.Connection().ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsLargeInt();
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const bench::fs::path work = argv[1];
    const std::string data = argv[2];
    const long long rows = sba::bench::CountArgument(argc, argv, 3, 1000000, Usage);
    const long long rounds = sba::bench::CountArgument(argc, argv, 4, 5, Usage);
    try {
        bench::fs::create_directories(work / "data");
        bench::fs::create_directories(work / "windows");
        setenv("SBA_REGISTRY_FILE", (work / "registry.ini").c_str(), 1);
        setenv("SBA_WINDOWS_DIR", (work / "windows").c_str(), 1);
        sba::SetMainThread();
        sba::HideMessages = true;
        for (const char* name : {"ChartGroups.ini", "GeneralSettings.txt"})
            if (bench::fs::exists(data + "/" + name))
                bench::fs::copy_file(data + "/" + name, work / "data" / name,
                                     bench::fs::copy_options::overwrite_existing);
        const std::string definition = (work / "data" / "ResponseTime.def").string();
        if (bench::fs::exists(data + "/ResponseTime.def")) {
            bench::fs::copy_file(data + "/ResponseTime.def", definition, bench::fs::copy_options::overwrite_existing);
        } else {
            std::ofstream(definition) << ResponseTime;
        }
        {
            sba::TRegistry reg(sba::HKEY_LOCAL_MACHINE);
            reg.OpenKey(sba::SbaRegKey, true);
            reg.WriteString("DataPath", (work / "data").string() + "/");
        }
        sba::GetGeneralSettingsIni(true);
        sba::GetChartGroupsIni(true);

        const std::string mdb = (work / "session.mdb").string();
        bench::MakeDatabase(data + "/loader.mdb", mdb, rows);
        sba::TSba_ResultMgr mgr(true);
        mgr.SessionFile = (work / "session.sba").string();
        mgr.DBConfig.DBType = 0;
        mgr.IsSummaryData = false;
        mgr.SessionStartTime = 0;
        mgr.SessionEndTime = 3600;
        {
            sba::DBConfigRec config;
            config.DBType = 0;
            config.DBPath = mgr.SessionFile;
            sba::TSba_DatabaseDataModule fill(config);
            if (!fill.Connect(false)) throw sba::Exception("no database");
            fill.Connection().Execute("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name], [Time Zone], "
                                      "[Start Time], [Stop Time]) VALUES (0, 'bench', 'bench.lrr', 0, 0, 3600)");
            // Every generated row has end status 0.
            for (const char* row : {"0, 'Pass'", "1, 'Fail'", "2, 'Stop'"})
                fill.Connection().Execute(std::string("INSERT INTO [TransactionEndStatus] VALUES (") + row + ")");
        }
        mgr.OpenDatabase();
        sba::TSba_DatabaseDataModule& database = *mgr.GetDatabase();
        sba::TMemIniFile section;
        section.WriteString("Result0", "ResultPath", (work / "bench.lrr").string());
        sba::TSba_Result result(section, "Result0", &mgr);
        result.DefaultGranularity = 5;
        result.ElapsedEnd = 3600;

        auto chart = sba::TSba_SingleChartData::CreateFromFile(&result, definition, false);
        chart->SetUseQueryCache(false);
        sba::TAllowWiseQueryScope noCache(false);
        // The reference runs the statement model the chart's data source gives its driver.
        auto reference = sba::TSba_Data::CreateCopy(*chart->Data);
        std::string used;
        reference->SetResultTableName("BenchReference", false, used);
        reference->DropResultTable();
        if (!reference->Execute(0, 0, true)) throw sba::Exception("the reference statement failed");
        sba::TSba_DriverDataModule& driver = reference->Driver();

        sba::bench::TComparison cmp("TSba_SingleChartData.Build (ResponseTime), CPU", "TSba_DriverDataModule.Execute, CPU", Goal);
        int64_t chartRows = 0, referenceRows = 0;
        sba::bench::TComparison wall("Build, wall time", "Execute, wall time", 0);
        auto buildChart = [&] {
            chart->DropResultTable();
            chart->SetModified(true);
            double w = 0, c = 0;
            int32_t code = 0;
            Measure([&] { code = chart->Build(); }, w, c);
            if (code != 0) throw sba::Exception("Build answered " + sba::IntToStr(code) + ": " + chart->Data->Driver().Sql());
            chart->Data->Driver().GraphTable.Close();
            return std::make_pair(w, c);
        };
        auto executeReference = [&] {
            driver.DropGraphTable();
            double w = 0, c = 0;
            bool ok = false;
            Measure([&] { ok = driver.Execute(); }, w, c);
            if (!ok) throw sba::Exception("the reference statement failed");
            driver.GraphTable.Close();
            return std::make_pair(w, c);
        };
        for (long long r = 0; r < rounds; ++r) {
            // The side that runs first alternates, so that neither always finds the pages warm.
            std::pair<double, double> road, ref;
            if (r % 2 == 0) {
                road = buildChart();
                ref = executeReference();
            } else {
                ref = executeReference();
                road = buildChart();
            }
            cmp.Add(road.second, ref.second);
            wall.Add(road.first, ref.first);
            chartRows = Rows(database, chart->ResultTable);
            referenceRows = Rows(database, "BenchReference");
        }
        if (chartRows != referenceRows || chartRows == 0) throw sba::Exception("the graph and the reference differ in rows");
        const std::string statement = chart->Data->Driver().Sql();
        std::printf("rows %lld, %d events; graph rows %lld\nstatement: %s\n", rows, bench::Events,
                    static_cast<long long>(chartRows), statement.c_str());
        sba::bench::TComparison::PrintHeader();
        cmp.Print(static_cast<double>(rows));
        wall.Print(static_cast<double>(rows));
        std::printf("Build median %.3f s processor (%.3f s wall), Execute median %.3f s processor (%.3f s wall), "
                    "time ratio %.2f (goal <= 1.10 %s); wall-time ratio %.2f\n",
                    cmp.MedianRoadSeconds(), wall.MedianRoadSeconds(), cmp.MedianReferenceSeconds(),
                    wall.MedianReferenceSeconds(), 1 / cmp.MedianRatio(), cmp.Met() ? "met" : "MISSED",
                    1 / wall.MedianRatio());
        chart->DropResultTable();
        driver.DropGraphTable();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_single_chart_build: %s\n", e.what());
        return 1;
    }
}
