// The older generation's complete-mode import without aggregation as a user runs it: a generated
// run whose vusers' event files hold `samples` transactions, imported by `sba import` (a process of
// its own, into a fresh session made from the template, with the result manager and the catalogue)
// in a private installation, against the prepared-INSERT limit of the same fact rows (read back
// from the imported database; one prepared INSERT per table in one transaction, timed from the
// open of the database to its close). Ratios on the wall time first (goal: at least 0.5 of the limit's
// speed), then on the import time (the wall time less the fixed waits the command's counting clock
// reports; goal: at least 0.6), in paired rounds; beside them, the same import with the session summary
// truly off (an installation whose shipped "AnalysisSummary.asc" is empty), and the import with the
// summary against it (goal: within 1.25 x on the wall time).
// Then the import's own peak memory for a run twice as long
// (twice the samples) against the run itself (goal: at most 1.2).
//   sba_bench_loader6_import <work folder> [samples] [rounds]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "BenchHelp.h"
#include "ChildProcess.h"
#include "OlderRunBench.h"
#include "PairedRounds.h"
#include "SbaImport.h"

namespace {

namespace fs = std::filesystem;
using namespace sba::bench;
constexpr const char* Usage = "usage: sba_bench_loader6_import <work folder> [samples] [rounds]\n";
constexpr int Users = OlderRunUsers;
constexpr const char* ProductIni = "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n";

struct TRound {
    TImport Import;
    int64_t FactRows = 0;
    double LimitSeconds = 0;
};

// One import of the run into a fresh session, and the limit of its fact rows, in the installation given.
TRound Round(const fs::path& dir, const fs::path& bin, const fs::path& run, bool withLimit,
             const TInstallation& installation) {
    TRound r;
    const fs::path sessions = dir / "session";
    fs::remove_all(sessions);
    installation.Enter();
    r.Import = Import(bin, run, dir / "copy", sessions, "run", false);
    std::vector<TTable> tables = FactTables(r.Import.Mdb);
    r.FactRows = RowCount(tables);
    if (withLimit)
        r.LimitSeconds =
            InsertLimit((bin.parent_path() / "data" / "loader.mdb").string(), (dir / "limit.mdb").string(), tables);
    FreeRows(tables);
    fs::remove_all(sessions);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (int rc = 0; ServeSpawnRequest(argc, argv, rc)) return rc;
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t samples = std::max<long long>(Users, CountArgument(argc, argv, 2, 1000000, Usage));
    const int rounds = static_cast<int>(CountArgument(argc, argv, 3, 3, Usage));
    try {
        const TOlderRunBench bench(dir, samples, ProductIni);
        const fs::path& bin = bench.Bin;
        const fs::path& run = bench.Run;
        const TInstallation& shipped = bench.Installation;
        // The summary truly off: an installation whose shipped summary definition is empty, so that
        // neither the import's summary nor the session's (which evaluates the shipped definition) has
        // a line to evaluate.
        const TInstallation summaryOff(dir / "inst_bare", bin, run, ProductIni);
        std::ofstream(summaryOff.Root / "data" / "AnalysisSummary.asc", std::ios::trunc).flush();
        TComparison wall("older import (sba import), wall time", "prepared-INSERT limit, open to close", 0.5);
        TComparison net("older import (sba import), import time", "prepared-INSERT limit, open to close", 0.6);
        // What the import costs without the session summary it writes at its end (no goal: shown apart).
        TComparison bare("same, without the session summary, import time", "prepared-INSERT limit, open to close", 0);
        // What the summary adds to a user's wait: the import without it against the import with it, on the
        // wall time (goal: with the summary within 1.25 x without it).
        TComparison summary("older import with the session summary, wall", "same without the summary, wall", 1 / 1.25);
        TComparison summaryNet("older import with the session summary, import time", "same without, import time", 0);
        TRound last;
        for (int i = 0; i < rounds; ++i) {
            last = Round(dir, bin, run, true, shipped);
            wall.Add(last.Import.Process.Seconds, last.LimitSeconds);
            net.Add(last.Import.ImportSeconds(), last.LimitSeconds);
            const TRound without = Round(dir, bin, run, true, summaryOff);
            bare.Add(without.Import.ImportSeconds(), without.LimitSeconds);
            summary.Add(last.Import.Process.Seconds, without.Import.Process.Seconds);
            summaryNet.Add(last.Import.ImportSeconds(), without.Import.ImportSeconds());
        }
        std::printf("older complete-mode import: %lld transaction samples of %d vusers, %lld fact rows, %d rounds; "
                    "last: wall %.3f s, fixed waits %.3f s, import %.3f s, peak %ld kB (the program's own)\n",
                    static_cast<long long>(samples / Users * Users), Users, static_cast<long long>(last.FactRows),
                    rounds, last.Import.Process.Seconds, last.Import.WaitSeconds(), last.Import.ImportSeconds(),
                    last.Import.Process.PeakKb);
        TComparison::PrintHeader();
        wall.Print(static_cast<double>(last.FactRows));
        net.Print(static_cast<double>(last.FactRows));
        bare.Print(static_cast<double>(last.FactRows));
        summary.Print(static_cast<double>(last.FactRows));
        summaryNet.Print(static_cast<double>(last.FactRows));
        std::printf("summary: wall with %.3f s, without %.3f s, ratio %.2f (goal <= 1.25 %s); import time with %.3f s, "
                    "without %.3f s, ratio %.2f\n",
                    summary.MedianRoadSeconds(), summary.MedianReferenceSeconds(), 1 / summary.MedianRatio(),
                    summary.Met() ? "met" : "MISSED", summaryNet.MedianRoadSeconds(),
                    summaryNet.MedianReferenceSeconds(), 1 / summaryNet.MedianRatio());

        const fs::path twice = GenerateOlderRun(dir / "run2", 2 * samples, 2 * 3600);
        long one = 1L << 62, two = 1L << 62;
        int64_t oneRows = 0, twoRows = 0;
        for (int i = 0; i < 2; ++i) {
            const TRound a = Round(dir, bin, run, false, shipped);
            one = std::min(one, a.Import.Process.PeakKb);
            oneRows = a.FactRows;
            const TRound b = Round(dir, bin, twice, false, shipped);
            two = std::min(two, b.Import.Process.PeakKb);
            twoRows = b.FactRows;
        }
        fs::remove_all(dir / "run");
        fs::remove_all(dir / "run2");
        const double growth = static_cast<double>(two) / static_cast<double>(one);
        std::printf("peak memory: run of %lld fact rows %ld kB, run twice as long (%lld rows) %ld kB, ratio %.2f "
                    "(goal <= 1.20 %s)\n",
                    static_cast<long long>(oneRows), one, static_cast<long long>(twoRows), two, growth,
                    growth <= 1.2 ? "met" : "MISSED");
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
