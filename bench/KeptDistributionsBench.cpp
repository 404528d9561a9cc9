// The kept transaction distributions of an aggregated session (older generation, 5 s slots):
//   1. The import with the distributions counted (the row hook) and kept, against the same import
//      without them, in paired rounds (each import in a fresh child process): goal <= 1.05 of the
//      time without.
//   2. The Percentile graph's percentile build from the kept distributions, against one plain scan
//      of the session's Event_meter rows (value and count of every row), in paired rounds on the
//      session of the last counted import: goal <= 1.3 of the scan's time.
//   sba_bench_kept_distributions <work folder> [samples] [rounds]
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "GenRun.h"
#include "ImportBench.h"
#include "PairedRounds.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader6.h"
#include "SbaDirsCollection.h"
#include "SbaDriverDataModule.h"
#include "SbaKeptDistributions.h"
#include "SbaLoaderDataHandler.h"
#include "SbaRCDimensionData.h"
#include "SbaSettings.h"

namespace {

namespace fs = std::filesystem;
using sba::bench::Clock;
constexpr const char* Usage = "usage: sba_bench_kept_distributions <work folder> [samples] [rounds]\n";

// The sample count is divided by this to get the iterations, so the remainder is dropped: 120
// samples give 2 iterations and are reported as 100.
constexpr int Users = 50;
constexpr int Transactions = 20;
constexpr int GraphRounds = 7;

// A child process fills this in Import and the parent reads it, so a field must hold its value
// itself; a pointer or handle from the child would mean nothing in the parent.
struct Outcome {
    sba::bench::TImportTime Time;
    long PeakKb = 0;
    long long FactRows = 0;
    long long KeptRows = 0;
    double GraphSeconds[GraphRounds] = {};
    double ScanSeconds[GraphRounds] = {};
    // Stays false when the load fails or when Event_meter ends up empty.
    bool Ok = false;
};

std::string Generate(const fs::path& folder, int64_t samples) {
    fs::remove_all(folder);
    const std::vector<std::string> knobs = {
        "generation=6", "groups=1", "vusers=" + std::to_string(Users), "hosts=2", "duration=3600",
        "transactions=" + std::to_string(Transactions), "iterations=" + std::to_string(samples / Users),
        "rendezvous=0", "monitors=0", "network=0", "timeouts=0", "wan=0", "pauses=0", "vuser_web=0",
        "vuser_datapoints=0", "sum_graphs=0"};
    sba::gen::GenerateRun(sba::gen::KnobsFromArgs(knobs), folder.string());
    return folder.string();
}

// The Percentile graph's build as the shipped definition asks it: passed transactions by name.
double PercentileGraph(sba::TSba_DatabaseDataModule& database, const sba::TSba_KeptDistributionsAsk& ask) {
    sba::TSba_DriverDataModule driver;
    driver.SetDatabase(&database);
    driver.SetGraphTableName("KeptBench");
    // Each round reuses the same table name, so the previous round's table is dropped first,
    // before the clock starts.
    driver.DropGraphTable();
    driver.MainFactTable = "Event_meter";
    driver.SetPercentileMode("[Value]", "[V]", "", "[Acount]");
    driver.AddGroupBy("[Event Name]", "[Event Name]", "");
    driver.SetKeptDistributionsAsk(ask);
    const auto t0 = Clock::now();
    if (!driver.Execute()) throw sba::Exception("the percentile build failed");
    const double seconds = sba::bench::Seconds(t0, Clock::now());
    // A build that took its percentiles from elsewhere would give a time for other work, so it
    // ends the run instead of entering the comparison.
    if (!driver.PercentileSource().FromSamples) throw sba::Exception("the build did not read the kept distributions");
    driver.GraphTable.Close();
    return seconds;
}

// One plain scan of the fact rows: every row's value and count read.
double ScanFactRows(sba::TSba_DatabaseDataModule& database, long long& rows) {
    // The clock starts before the query is opened, so the cost of opening it belongs to the scan.
    const auto t0 = Clock::now();
    auto set = database.Connection().ExecuteQuery("SELECT [Value], [Acount] FROM [Event_meter]");
    double sum = 0;
    rows = 0;
    // The product makes every row deliver both fields, and the check on the sum below makes use of
    // the result.
    for (; !set->Eof(); set->Next(), ++rows) sum += set->Fields(0).AsFloat() * set->Fields(1).AsFloat();
    const double seconds = sba::bench::Seconds(t0, Clock::now());
    // Written as a negation so that a NaN sum is caught as well as a negative one.
    if (!(sum >= 0)) throw sba::Exception("no sum");
    return seconds;
}

// Runs in a child process. Both kinds of import take the same path and settings; `counted` adds
// the handler's Prepare and Finish, and afterwards the graph and scan rounds.
Outcome Import(const fs::path& dir, const std::string& run, bool counted) {
    Outcome out;
    const fs::path work = dir / "import";
    const std::string sbr = sba::bench::FreshImportFolder(
        work, run, "[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\nAggSecGran=5\n");
    sba::bench::QuietStart();
    sba::bench::TSessionCopy session(work);
    // Declared outside the block because the graph rounds need the filter after the handler is
    // gone.
    sba::TSba_KeptDistributionsAsk ask;
    {
        // Freed before the graph: its own driver keeps the import's percentile table open.
        sba::TSba_LoaderDataHandler handler;
        // Started before the loader is built and read after Finish, so the counted import's time
        // includes setting up the handler and finishing the distributions, not just the load.
        const sba::bench::TImportTimer timer;
        sba::TSba_DbLoader6 loader(&session.database, &session.dirs);
        loader.SetRangeHolder(&session.ranges);
        // The handler has to be prepared on the loader before Load, since the counting happens
        // while the rows are loaded.
        if (counted) {
            handler.SetDatabase(&session.database);
            handler.Prepare(&loader, 0, false);
        }
        loader.Load(sbr);
        if (!sba::bench::LoadSucceeded(loader, sbr)) return out;
        if (counted) handler.Finish(loader.Outcome());
        out.Time = timer.Elapsed();
        // The filter text is built here, while the handler that supplies the fields and values
        // still exists, and after the time has been taken.
        const sba::TSba_PercentFromLoader& percent = handler.PercentFromLoader();
        ask.Filter = sba::LoaderFilterText(percent.FilterFields, percent.FilterValues);
    }
    out.FactRows = sba::bench::CountRows(session.database, "Event_meter");
    if (counted) {
        out.KeptRows = sba::bench::CountRows(session.database, sba::kKeptDistributionsTable);
        // Graph and scan alternate on the same database, so element i of the two arrays forms one
        // pair measured under similar conditions.
        for (int i = 0; i < GraphRounds; ++i) {
            out.GraphSeconds[i] = PercentileGraph(session.database, ask);
            long long rows = 0;
            out.ScanSeconds[i] = ScanFactRows(session.database, rows);
        }
    }
    out.Ok = out.FactRows > 0;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 0;
    // Both requests are answered before the normal arguments are looked at, because the child
    // processes are this same program started with arguments of their own.
    if (sba::bench::ServeSpawnRequest(argc, argv, rc)) return rc;
    if (sba::bench::ServeChildRequest<Outcome>(
            argc, argv,
            [](const std::vector<std::string>& a) {
                // The three arguments must match the lists given to InChild below: work folder,
                // result file, and "1" for counted; other text in the third means not counted.
                if (a.size() != 3) throw sba::Exception("child: <dir> <run> <counted>");
                return Import(a[0], a[1], a[2] == "1");
            },
            rc))
        return rc;
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    // Raising small values to the number of users guarantees at least one iteration each.
    const int64_t samples = std::max<long long>(Users, sba::bench::CountArgument(argc, argv, 2, 10000000, Usage));
    const int rounds = static_cast<int>(sba::bench::CountArgument(argc, argv, 3, 3, Usage));
    const double s = static_cast<double>(samples / Users * Users);
    fs::create_directories(dir);
    try {
        const std::string run = Generate(dir / "run", samples);
        // The ratio is the reference's time over the road's, so the limit is inverted: 10.5 s
        // counted against 10 s without gives 0.952, just at the goal.
        sba::bench::TComparison import("aggregated import, distributions counted", "not counted", 1 / 1.05);
        // Overwritten in each round, so the graph comparison and the printed row counts come from
        // the last round, while the import comparison collects all rounds.
        Outcome with, without;
        for (int i = 0; i < rounds; ++i) {
            with = sba::bench::InChild<Outcome>({dir.string(), run, "1"});
            without = sba::bench::InChild<Outcome>({dir.string(), run, "0"});
            import.Add(with.Time.Import(), without.Time.Import());
        }
        // The generated run is no longer needed: the graph and scan times were already measured in
        // the child and came back in the outcome.
        fs::remove_all(dir / "run");
        sba::bench::TComparison graph("Percentile graph from the kept distributions", "one scan of the fact rows",
                                      1 / 1.3);
        for (int i = 0; i < GraphRounds; ++i) graph.Add(with.GraphSeconds[i], with.ScanSeconds[i]);
        std::printf("older import aggregated at 5 s: %.0f transaction samples, %d users, %d transactions, 1-hour run, "
                    "%d rounds; %lld Event_meter rows, %lld kept distribution rows\n",
                    s, Users, Transactions, rounds, with.FactRows, with.KeptRows);
        std::printf("last round: counted %s, peak %ld kB; not counted %s, peak %ld kB\n", with.Time.Text().c_str(),
                    with.PeakKb, without.Time.Text().c_str(), without.PeakKb);
        std::printf("graph %.4f s, scan %.4f s (medians); the ratio is the reference's time over the road's, so "
                    "the goals read: road <= 1.05 (import) and <= 1.3 (graph) of the reference\n",
                    graph.MedianRoadSeconds(), graph.MedianReferenceSeconds());
        sba::bench::TComparison::PrintHeader();
        import.Print(s);
        graph.Print(static_cast<double>(with.FactRows));
        // The exit code is 0 only when both goals are met; a missed goal and a failure both give
        // 1, wrong usage gives 2.
        return import.Met() && graph.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
}
