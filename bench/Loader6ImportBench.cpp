// The older generation's complete-mode import without aggregation: a generated run whose vusers'
// event files hold `samples` transactions, imported through the older loader (with the percentile
// hook) into a fresh SQLite session database, in fact rows per second, against a prepared INSERT
// loop binding as many 17-column Event_meter rows in one transaction (goal: at least 0.4 of its
// speed), in paired rounds. Then the peak memory of the import of a run twice as long (twice the
// samples) against the run itself (goal: at most 1.2). Each import runs in a child process.
//   sba_bench_loader6_import <work folder> [samples] [rounds]
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "Apartment.h"
#include "DbBackend.h"
#include "FoundationInit.h"
#include "GenRun.h"
#include "ImportBench.h"
#include "PairedRounds.h"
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
constexpr const char* Usage = "usage: sba_bench_loader6_import <work folder> [samples] [rounds]\n";
constexpr int Users = 10;

struct Outcome {
    sba::bench::TImportTime Time;
    long PeakKb = 0;
    long long FactRows = 0;
    bool Ok = false;
};

// 10 vusers, 5 transaction names, `samples` transactions in all over `duration` seconds.
std::string Generate(const fs::path& folder, int64_t samples, int duration) {
    fs::remove_all(folder);
    const std::vector<std::string> knobs = {
        "generation=6", "seed=11", "groups=2", "vusers=" + std::to_string(Users / 2), "hosts=2",
        "duration=" + std::to_string(duration), "transactions=5", "iterations=" + std::to_string(samples / Users),
        "rendezvous=0", "monitors=0", "network=0", "timeouts=0", "wan=0", "pauses=0", "vuser_web=0",
        "vuser_datapoints=0", "monitor_samples=0", "sum_graphs=0"};
    sba::gen::GenerateRun(sba::gen::KnobsFromArgs(knobs), folder.string());
    return folder.string();
}

Outcome Import(const fs::path& dir, const std::string& run) {
    Outcome out;
    const fs::path work = dir / "import";
    const std::string sbr =
        sba::bench::FreshImportFolder(work, run, "[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n");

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
        out.Time = timer.Elapsed();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out.PeakKb = usage.ru_maxrss;
    for (const char* table : {"VuserEvent_meter", "Event_meter"})
        out.FactRows += sba::bench::CountRows(session.database, table);
    out.Ok = out.FactRows > 0;
    return out;
}

Outcome InChild(const fs::path& dir, const std::string& run) {
    return sba::bench::InChild<Outcome>([&] { return Import(dir, run); });
}

// The reference: as many Event_meter rows through one prepared INSERT in one transaction.
double InsertLoop(const fs::path& dir, long long rows) {
    sqlite3* db = sba::bench::ReferenceDatabase(
        (dir / "loop.mdb").string(), "CREATE TABLE [Event_meter] ([Event Instance ID] Long, [Event ID] Long, [End Time] Double, [Value] "
                  "Double, [Status1] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, "
                  "[Result ID] Long, [Think Time] Double, [Wasted Time] Double, [Tree Path ID] Long, [Amaximum] "
                  "Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double)");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Event_meter VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    const auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (long long n = 0; n < rows; ++n) {
        const double v = static_cast<double>(n % 10000) / 1000.0;
        sqlite3_bind_int64(st, 1, n);
        sqlite3_bind_int64(st, 2, n % 5);
        sqlite3_bind_double(st, 3, static_cast<double>(n % 3600000) / 1000.0);
        sqlite3_bind_double(st, 4, v);
        for (int c = 5; c <= 10; ++c) sqlite3_bind_int64(st, c, (n + c) % 10);
        sqlite3_bind_double(st, 11, 1.25);
        sqlite3_bind_double(st, 12, 0.01);
        sqlite3_bind_int64(st, 13, -1);
        sqlite3_bind_double(st, 14, v);
        sqlite3_bind_double(st, 15, v);
        sqlite3_bind_double(st, 16, v * v);
        sqlite3_bind_double(st, 17, 1.0);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double sec = sba::bench::Seconds(t0, Clock::now());
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t samples = std::max<long long>(Users, sba::bench::CountArgument(argc, argv, 2, 1000000, Usage));
    const int rounds = static_cast<int>(sba::bench::CountArgument(argc, argv, 3, 3, Usage));
    fs::create_directories(dir);
    try {
        const std::string run = Generate(dir / "run", samples, 3600);
        sba::bench::TComparison speed("older import, aggregation off", "prepared INSERT loop", 0.4);
        Outcome last;
        for (int i = 0; i < rounds; ++i) {
            last = InChild(dir, run);
            speed.Add(last.Time.Import(), InsertLoop(dir, last.FactRows));
        }
        std::printf("older complete-mode import: %lld transaction samples of %d vusers, %lld fact rows, %d rounds; "
                    "last %s, peak %ld kB\n",
                    static_cast<long long>(samples / Users * Users), Users, last.FactRows, rounds,
                    last.Time.Text().c_str(), last.PeakKb);
        sba::bench::TComparison::PrintHeader();
        speed.Print(static_cast<double>(last.FactRows));

        const std::string twice = Generate(dir / "run2", 2 * samples, 2 * 3600);
        Outcome one, two;
        one.PeakKb = two.PeakKb = 1L << 62;
        for (int i = 0; i < 2; ++i) {
            const Outcome a = InChild(dir, run);
            if (a.PeakKb < one.PeakKb) one = a;
            const Outcome b = InChild(dir, twice);
            if (b.PeakKb < two.PeakKb) two = b;
        }
        fs::remove_all(dir / "run");
        fs::remove_all(dir / "run2");
        const double growth = static_cast<double>(two.PeakKb) / static_cast<double>(one.PeakKb);
        std::printf("peak memory: run of %lld fact rows %ld kB, run twice as long (%lld rows) %ld kB, ratio %.2f "
                    "(goal <= 1.20 %s)\n",
                    one.FactRows, one.PeakKb, two.FactRows, two.PeakKb, growth, growth <= 1.2 ? "met" : "MISSED");
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
