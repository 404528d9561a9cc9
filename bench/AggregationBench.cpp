// Aggregation during import: older-generation complete-mode imports of generated runs whose vusers'
// event files hold the transaction samples (the older loader reads every file, counts the
// percentiles through the row hook and writes the rows into a fresh SQLite analysis database).
//   1. Samples per second with aggregation on (5 s slots), against the same run imported with
//      aggregation off, measured in the same run.
//   2. Peak memory of a 4-hour run against a 2-hour run with the same keys, both at the ring cap.
// Each import runs in a fresh child process of its own, so that its peak memory is its own (the
// program's ru_maxrss, as /usr/bin/time gives it).
//   sba_bench_aggregation <work folder> [samples] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Apartment.h"
#include "BenchHelp.h"
#include "PairedRounds.h"
#include "FoundationInit.h"
#include "GenRun.h"
#include "ImportBench.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader6.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderDataHandler.h"
#include "SbaRCDimensionData.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace {

namespace fs = std::filesystem;
using sba::bench::Clock;
constexpr const char* Usage = "usage: sba_bench_aggregation <work folder> [samples] [rounds]\n";

// The keys: 20 transactions, passed or failed, on 2 hosts (the vusers merge).
constexpr int Users = 50;
constexpr int Transactions = 20;
constexpr int Hosts = 2;
constexpr int Granularity = 5;

struct Outcome {
    sba::bench::TImportTime Time;
    long PeakKb = 0;  // set by InChild
    long long StoredRows = 0;
    int Ring = 0;
    bool Ok = false;
};

// A run of Users vusers with `samples` transactions in all over `duration` seconds.
std::string Generate(const fs::path& folder, int64_t samples, int duration) {
    fs::remove_all(folder);
    const std::vector<std::string> knobs = {
        "generation=6", "groups=1", "vusers=" + std::to_string(Users), "hosts=" + std::to_string(Hosts),
        "duration=" + std::to_string(duration), "transactions=" + std::to_string(Transactions),
        "iterations=" + std::to_string(samples / Users), "rendezvous=0", "monitors=0", "network=0", "timeouts=0",
        "wan=0", "pauses=0", "vuser_web=0", "vuser_datapoints=0", "sum_graphs=0"};
    sba::gen::GenerateRun(sba::gen::KnobsFromArgs(knobs), folder.string());
    return folder.string();
}

// One import of a fresh copy of the run (an import changes its folder) into a fresh database.
Outcome Import(const fs::path& dir, const std::string& run, bool aggregate) {
    Outcome out;
    const fs::path work = dir / "import";
    const std::string sbr = sba::bench::FreshImportFolder(
        work, run,
        "[Data Config]\nAutoLoadConfig=0\nUseAggregation=" + std::to_string(aggregate ? 1 : 0) +
            "\nAggSecGran=" + std::to_string(Granularity) + "\n");

    sba::bench::QuietStart();
    sba::bench::TSessionCopy session(work);

    {
        const sba::bench::TImportTimer timer;
        sba::TSba_DbLoader6 loader(&session.database, &session.dirs);
        loader.SetRangeHolder(&session.ranges);
        sba::TSba_LoaderDataHandler handler;
        handler.SetDatabase(&session.database);
        handler.Prepare(&loader, 0, false);
        loader.Load(sbr);
        if (!sba::bench::LoadSucceeded(loader, sbr)) return out;
        handler.Finish(loader.Outcome());
        out.Ring = loader.FAggObject ? loader.FAggObject->NominalBufferSize : 0;
        out.Time = timer.Elapsed();
    }
    out.StoredRows = sba::bench::CountRows(session.database, "Event_meter");
    out.Ok = out.StoredRows > 0;
    return out;
}

Outcome InChild(const fs::path& dir, const std::string& run, bool aggregate) {
    return sba::bench::InChild<Outcome>({dir.string(), run, aggregate ? "1" : "0"});
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    int rc = 0;
    if (sba::bench::ServeSpawnRequest(argc, argv, rc)) return rc;
    if (sba::bench::ServeChildRequest<Outcome>(
            argc, argv,
            [](const std::vector<std::string>& a) {
                if (a.size() != 3) throw sba::Exception("child: <dir> <run> <aggregate>");
                return Import(a[0], a[1], a[2] == "1");
            },
            rc))
        return rc;
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t samples = std::max<long long>(Users, sba::bench::CountArgument(argc, argv, 2, 1000000, Usage));
    const int rounds = static_cast<int>(sba::bench::CountArgument(argc, argv, 3, 3, Usage));
    const double s = static_cast<double>(samples / Users * Users);
    fs::create_directories(dir);

    try {
        const std::string hour = Generate(dir / "run1h", samples, 3600);
        // Paired rounds (the machine is shared): each round imports the run with aggregation on, then off.
        sba::bench::TComparison speed("older import, aggregation on (5 s)", "aggregation off", 1.0);
        Outcome on, off;
        for (int i = 0; i < rounds; ++i) {
            on = InChild(dir, hour, true);
            off = InChild(dir, hour, false);
            speed.Add(on.Time.Import(), off.Time.Import());
        }
        fs::remove_all(dir / "run1h");
        std::printf("older complete-mode import: %.0f transaction samples, %d users, %d transactions, %d hosts, "
                    "1-hour run, %d rounds\n",
                    s, Users, Transactions, Hosts, rounds);
        std::printf("last round: on %s, %lld Event_meter rows, ring %d, peak %ld kB; off %s, %lld rows, "
                    "peak %ld kB\n",
                    on.Time.Text().c_str(), on.StoredRows, on.Ring, on.PeakKb, off.Time.Text().c_str(), off.StoredRows,
                    off.PeakKb);
        sba::bench::TComparison::PrintHeader();
        speed.Print(s);

        const std::string two = Generate(dir / "run2h", samples, 2 * 3600);
        const std::string four = Generate(dir / "run4h", samples, 4 * 3600);
        Outcome h2, h4;
        h2.PeakKb = h4.PeakKb = 1L << 62;
        for (int i = 0; i < 2; ++i) {
            const Outcome a = InChild(dir, two, true);
            if (a.PeakKb < h2.PeakKb) h2 = a;
            const Outcome b = InChild(dir, four, true);
            if (b.PeakKb < h4.PeakKb) h4 = b;
        }
        fs::remove_all(dir / "run2h");
        fs::remove_all(dir / "run4h");
        const double growth = static_cast<double>(h4.PeakKb) / static_cast<double>(h2.PeakKb);
        std::printf("4-hour run: ring %d, %lld Event_meter rows; 2-hour run: ring %d, %lld rows\n", h4.Ring,
                    h4.StoredRows, h2.Ring, h2.StoredRows);
        std::printf("peak memory of the aggregated import: 4-hour run %ld kB, 2-hour run %ld kB, ratio %.2f "
                    "(goal <= 1.20 %s)\n",
                    h4.PeakKb, h2.PeakKb, growth, growth <= 1.2 ? "met" : "MISSED");
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
