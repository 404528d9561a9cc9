// Aggregation during import: the row stage of an older-generation complete-mode import of transaction
// samples (the Event_meter row filled per sample, the aggregation decision, the percentile row hook,
// then the aggregator or the row written at once, the text file bulk-imported into a fresh analysis
// database). Samples come user by user, each user's over the whole run, as the per-user event files
// deliver them.
//   1. Samples per second with aggregation on (5 s slots), against the same samples with aggregation
//      off, measured in the same run.
//   2. Peak memory of a 4-hour run against a 2-hour run with the same keys, both at the ring cap.
// Each measurement runs in a child process of its own, so that its peak memory is its own.
//   sba_bench_aggregation <work folder> [samples]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Apartment.h"
#include "JetText.h"
#include "SbaAggDecision.h"
#include "SbaAggregation.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbFactTable.h"
#include "SbaLoaderDataHandler.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaSettings.h"
#include "SbaVuserInfo.h"
#include "SysUtils.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t Transactions = 100;  // the keys: one per transaction (the users merge)
constexpr int32_t Users = 50;
constexpr int32_t Granularity = 5;

// Event_meter columns.
enum : int {
    InstanceCol = 0, EventCol = 1, EndTimeCol = 2, ValueCol = 3, StatusCol = 4, GroupCol = 5, VuserCol = 6,
    HostCol = 7, ScriptCol = 8, ResultCol = 9, ThinkCol = 10, WastedCol = 11, TreePathCol = 12,
    MaxCol = 13, MinCol = 14, SumSqCol = 15, CountCol = 16,
};

struct Outcome {
    double Seconds = 0;
    long PeakKb = 0;
    long long StoredRows = 0;
    int32_t Ring = 0;
    bool Ok = false;
};

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void WaitForImport(const sba::TSba_LoaderMetadataDataModule& md) {
    while (md.IsImportRunning()) {
        sba::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sba::ProcessMessages();
}

Outcome RunImport(const fs::path& dir, int64_t samples, bool aggregate, int64_t duration) {
    Outcome out;
    const std::string db = (dir / (std::string(aggregate ? "on" : "off") + std::to_string(duration) + ".mdb")).string();
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(db + s);
    fs::copy_file(sba::GetDataPath() + "loader.mdb", db);
    sba::DBConfigRec config;
    config.DBPath = db;
    config.DBType = 0;
    sba::TSba_DatabaseDataModule database(config);
    if (!database.Connect(false)) throw sba::Exception("no database");
    sba::TSba_LoaderMetadataDataModule md;
    md.Connect(&database);
    sba::TSba_DbFactTable meter(&md, "Event_meter");
    meter.Open();

    const auto t0 = Clock::now();
    std::unique_ptr<sba::TMainAggObject> agg;
    if (aggregate) {
        agg = std::make_unique<sba::TMainAggObject>(512, std::vector<sba::TSba_DbTable*>{&meter}, "Vuser ID");
        agg->SetGranularity(Granularity);
        agg->InitColumns();
        agg->SetScenarioDuration(duration);
        out.Ring = agg->BufferSize;
    }
    sba::TAggDecision decision;
    sba::TSba_PercentFromLoader percentiles;
    percentiles.LoadFilters(sba::GetDataPath() + sba::PercentileDefFileName);
    std::vector<std::unique_ptr<sba::TSba_VuserInfo>> users;
    for (int32_t u = 0; u < Users; ++u) {
        users.push_back(std::make_unique<sba::TSba_VuserInfo>());
        users.back()->SetStatus(1);
    }
    const int64_t perUser = samples / Users;
    int64_t n = 0;
    for (int32_t u = 0; u < Users; ++u) {
        for (int64_t i = 0; i < perUser; ++i, ++n) {
            const double t = static_cast<double>(i) * static_cast<double>(duration) / static_cast<double>(perUser) +
                             static_cast<double>(u % 7) * 0.125;
            const double v = 0.05 + static_cast<double>((n * 7919) % 10007) / 1000.0;
            meter.SetInt(InstanceCol, static_cast<int32_t>(n));
            meter.SetInt(EventCol, static_cast<int32_t>(i % Transactions));
            meter.SetFloat(EndTimeCol, t);
            meter.SetFloat(ValueCol, v);
            meter.SetInt(StatusCol, 1);
            meter.SetInt(GroupCol, 0);
            meter.SetInt(VuserCol, u);
            meter.SetInt(HostCol, u % 4);
            meter.SetInt(ScriptCol, 0);
            meter.SetInt(ResultCol, 0);
            meter.SetFloat(ThinkCol, 1.5);
            meter.SetFloat(WastedCol, 0.01);
            meter.SetInt(TreePathCol, -1);
            if (decision.ShouldAggregate(aggregate, *users[static_cast<size_t>(u)])) {
                agg->AddRow(0, false);
            } else {
                meter.SetFloat(MaxCol, v);
                meter.SetFloat(MinCol, v);
                meter.SetFloat(SumSqCol, v * v);
                meter.SetFloat(CountCol, 1.0);
                meter.WriteRow(true);
            }
            percentiles.OnTransactionRow(&meter);
        }
    }
    if (agg) agg->FlushAll();
    meter.CloseTextFile();
    meter.ImportTextFile(meter.TempDir, true);
    WaitForImport(md);
    out.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    out.PeakKb = PeakRssKb();
    if (md.GetSqlErrors().Count() > 0) {
        std::cerr << md.GetSqlErrors().Text();
        return out;
    }
    out.StoredRows = database.Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsLargeInt();
    out.Ok = out.StoredRows > 0;
    meter.Close(true);
    return out;
}

// One measurement in a child process; its outcome comes back through a pipe.
Outcome InChild(const fs::path& dir, int64_t samples, bool aggregate, int64_t duration) {
    int fds[2];
    if (pipe(fds) != 0) throw sba::Exception("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw sba::Exception("fork failed");
    if (pid == 0) {
        close(fds[0]);
        Outcome out;
        try {
            sba::SetMainThread();
            out = RunImport(dir, samples, aggregate, duration);
        } catch (const std::exception& e) {
            std::cerr << "failed: " << e.what() << "\n";
        }
        const ssize_t written = write(fds[1], &out, sizeof out);
        _exit(written == static_cast<ssize_t>(sizeof out) && out.Ok ? 0 : 1);
    }
    close(fds[1]);
    Outcome out;
    const ssize_t got = read(fds[0], &out, sizeof out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof out) || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !out.Ok)
        throw sba::Exception("a measurement failed");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sba_bench_aggregation <work folder> [samples]\n";
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t samples = std::max<int64_t>(Users, argc > 2 ? std::atoll(argv[2]) : 1000000);
    fs::create_directories(dir);
    setenv("TMPDIR", dir.c_str(), 1);  // the loader tables write their files into the work folder
    sba::ListDelimiter = ',';
    sba::SetJetTextDelimiter(',');
    sba::HideMessages = true;

    try {
        // The best of three each (the machine is shared), alternating the two modes.
        Outcome on, off;
        on.Seconds = off.Seconds = 1e300;
        for (int i = 0; i < 3; ++i) {
            const Outcome a = InChild(dir, samples, true, 3600);
            if (a.Seconds < on.Seconds) on = a;
            const Outcome b = InChild(dir, samples, false, 3600);
            if (b.Seconds < off.Seconds) off = b;
        }
        const double s = static_cast<double>(samples / Users * Users);
        std::printf("samples %lld, %d transactions, %d users, 1-hour run\n", static_cast<long long>(s), Transactions,
                    Users);
        std::printf("aggregation on (%d s):  %10.0f samples/s  (%.3f s, %lld rows stored, ring %d, peak %ld kB)\n",
                    Granularity, s / on.Seconds, on.Seconds, on.StoredRows, on.Ring, on.PeakKb);
        std::printf("aggregation off:        %10.0f samples/s  (%.3f s, %lld rows stored, peak %ld kB)\n",
                    s / off.Seconds, off.Seconds, off.StoredRows, off.PeakKb);
        std::printf("on / off  %6.2f  (goal >= 1)\n", off.Seconds / on.Seconds);

        long peak2 = 1L << 62, peak4 = 1L << 62;
        Outcome h2, h4;
        for (int i = 0; i < 3; ++i) {
            h2 = InChild(dir, samples, true, 2 * 3600);
            peak2 = std::min(peak2, h2.PeakKb);
            h4 = InChild(dir, samples, true, 4 * 3600);
            peak4 = std::min(peak4, h4.PeakKb);
        }
        std::printf("peak memory, 4-hour run:  %ld kB  (ring %d, %lld rows stored)\n", peak4, h4.Ring, h4.StoredRows);
        std::printf("peak memory, 2-hour run:  %ld kB  (ring %d, %lld rows stored)\n", peak2, h2.Ring, h2.StoredRows);
        std::printf("4 h / 2 h  %6.2f  (goal <= 1.2)\n", static_cast<double>(peak4) / static_cast<double>(peak2));
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
