// Counting percentiles of [Value] per [Event Name] (20 groups) end to end through
// TSba_DriverDataModule.Execute in percentile mode, against reading the same rows through the
// sqlite3 C API and sorting each group's values with std::sort; the in-memory counting alone (into
// histograms, out as 100 percentiles per group) against std::sort of the same values; and the peak
// memory of the end-to-end road with N rows against N / 10 rows, each measured in a process of its own.
//   sba_bench_percentiles <work folder> <data folder> [rows]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "GraphBenchData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverDataModule.h"
#include "SbaGroupsCount.h"
#include "SbaSettings.h"

namespace {

using namespace bench;

using TGroups = std::map<std::string, std::vector<double>>;

struct TRoadFigures {
    double Seconds = 0;
    long PeakKb = 0;
    long long TableRows = 0;
};

// The engine's road on one database (run in a process of its own): the first run gives the peak
// memory, the best of three the time.
TRoadFigures RunRoad(const fs::path& dir, const std::string& stem) {
    sba::SetMainThread();
    sba::HideMessages = true;
    sba::DBConfigRec config;
    config.DBType = 0;
    config.DBPath = (dir / (stem + ".sba")).string();
    sba::TSba_DatabaseDataModule database(config);
    if (!database.Connect(false)) throw sba::Exception("no database");
    TRoadFigures f;
    f.Seconds = 1e300;
    for (int i = 0; i < 3; ++i) {
        sba::TSba_DriverDataModule driver;
        driver.SetDatabase(&database);
        driver.SetGraphTableName("PercentileBench");
        driver.DropGraphTable();
        driver.MainFactTable = "Event_meter";
        driver.SetPercentileMode("[Value]", "[V]", "", "[]");
        driver.AddGroupBy("[Event Name]", "[Event Name]", "");
        const auto t0 = Clock::now();
        if (!driver.Execute()) throw sba::Exception("the percentile build failed");
        f.Seconds = std::min(f.Seconds, bench::Seconds(t0, Clock::now()));
        if (i == 0) f.PeakKb = PeakRssKb();
        driver.GraphTable.Close();
        f.TableRows =
            database.Connection().ExecuteQuery("SELECT Count(*) FROM [PercentileBench]")->Fields(0).AsLargeInt();
    }
    return f;
}

// The road in a fresh process of this program, so that its peak memory is the road's own.
TRoadFigures MeasureRoad(const fs::path& dir, const std::string& stem) {
    const std::string cmd = fs::read_symlink("/proc/self/exe").string() + " --road '" + dir.string() + "' " + stem;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw sba::Exception("cannot start " + cmd);
    TRoadFigures f;
    const int n = std::fscanf(p, "%lf %ld %lld", &f.Seconds, &f.PeakKb, &f.TableRows);
    if (pclose(p) != 0 || n != 3) throw sba::Exception("the measuring process failed");
    return f;
}

// The same rows read through the C API, grouped by event name.
void ReadGroups(const std::string& path, TGroups& groups) {
    groups.clear();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "SELECT m.[Value], e.[Event Name] FROM Event_meter m INNER JOIN Event_map e ON "
                             "m.[Event ID] = e.[Event ID]",
                             -1, &st, nullptr),
          db, "prepare");
    std::string key;
    std::vector<double>* last = nullptr;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (!last || key != name) {
            key = name;
            last = &groups[key];
        }
        last->push_back(sqlite3_column_double(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Percentile p of sorted values: the value at which p percent of them are reached.
void SortedPercentiles(const std::vector<double>& sorted, std::vector<double>& out) {
    out.assign(100, 0.0);
    if (sorted.empty()) return;
    for (int p = 1; p <= 100; ++p) {
        const size_t at = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
        out[static_cast<size_t>(p - 1)] = sorted[std::max<size_t>(at, 1) - 1];
    }
}

double SortGroups(TGroups groups, std::vector<std::vector<double>>& percentiles) {
    const auto t0 = Clock::now();
    percentiles.clear();
    for (auto& [key, values] : groups) {
        std::sort(values.begin(), values.end());
        percentiles.emplace_back();
        SortedPercentiles(values, percentiles.back());
    }
    return bench::Seconds(t0, Clock::now());
}

double CountGroups(const TGroups& groups, std::vector<std::vector<double>>& percentiles) {
    const auto t0 = Clock::now();
    sba::TSba_GroupsCount counts(1000);
    counts.SetMemoryLimit(10000000);
    for (const auto& [key, values] : groups) {
        auto counter = std::make_unique<sba::TSba_RangeValueCount>(0, 100000, 100, 0.0001, 100);
        counter->Growable = true;
        sba::TSba_RangeValueCount* c = counter.get();
        counts.AddGroup(key, counter.release(), true);
        for (double v : values) c->Add(v);
    }
    percentiles.assign(static_cast<size_t>(counts.Count()), {});
    for (int i = 0; i < counts.Count(); ++i) counts.GetCounter(i)->GetPercentiles(percentiles[static_cast<size_t>(i)]);
    return bench::Seconds(t0, Clock::now());
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_percentiles <work folder> <data folder> [rows]\n";

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::cerr << Usage;
        return 2;
    }
    if (std::string(argv[1]) == "--road") {
        try {
            const TRoadFigures f = RunRoad(argv[2], argv[3]);
            std::printf("%.6f %ld %lld\n", f.Seconds, f.PeakKb, f.TableRows);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "road failed: " << e.what() << "\n";
            return 1;
        }
    }
    const fs::path dir = argv[1];
    const std::string dataDir = argv[2];
    const int64_t rows = argc > 3 ? std::atoll(argv[3]) : 1000000;
    fs::create_directories(dir);
    try {
        MakeDatabase(dataDir + "/loader.mdb", (dir / "big.mdb").string(), rows);
        MakeDatabase(dataDir + "/loader.mdb", (dir / "small.mdb").string(), rows / 10);
        std::printf("rows %lld, %d groups\n", static_cast<long long>(rows), Events);

        const TRoadFigures big = MeasureRoad(dir, "big");
        const TRoadFigures small = MeasureRoad(dir, "small");
        if (big.TableRows != 100 * Events) throw sba::Exception("the percentile table holds the wrong rows");

        TGroups groups;
        std::vector<std::vector<double>> sorted, counted;
        double reference = 1e300, sortSec = 1e300, countSec = 1e300;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = Clock::now();
            ReadGroups((dir / "big.mdb").string(), groups);
            SortGroups(groups, sorted);
            reference = std::min(reference, bench::Seconds(t0, Clock::now()));
        }
        for (int i = 0; i < 3; ++i) {
            sortSec = std::min(sortSec, SortGroups(groups, sorted));
            countSec = std::min(countSec, CountGroups(groups, counted));
        }
        // The counted percentiles lie within the histogram's precision of the exact ones.
        double worst = 0;
        for (size_t g = 0; g < sorted.size(); ++g)
            for (size_t p = 0; p < 100; ++p)
                worst = std::max(worst, std::fabs(counted[g][p] - sorted[g][p]) / (sorted[g][p] + 100));

        std::printf("end to end: Execute (counting method)     %8.3f s\n", big.Seconds);
        std::printf("end to end: C API read + std::sort        %8.3f s\n", reference);
        std::printf("end to end: ratio %.2f (goal <= 1.5)\n", big.Seconds / reference);
        std::printf("in memory:  histograms + 100 percentiles  %8.3f s\n", countSec);
        std::printf("in memory:  std::sort of the same values  %8.3f s\n", sortSec);
        std::printf("in memory:  ratio %.2f (goal <= 0.5); worst error %.6f of |value| + 100\n", countSec / sortSec,
                    worst);
        std::printf("peak memory: %lld rows %ld kB, %lld rows %ld kB\n", static_cast<long long>(rows), big.PeakKb,
                    static_cast<long long>(rows / 10), small.PeakKb);
        std::printf("peak memory: ratio %.2f (goal <= 1.2)\n",
                    static_cast<double>(big.PeakKb) / static_cast<double>(std::max(small.PeakKb, 1L)));
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
