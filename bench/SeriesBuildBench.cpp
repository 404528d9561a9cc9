// A single graph's rows become its series info: BuildSeriesInfo over a graph table of N rows
// (default 10^6: 1000 keys of two group-by columns × 1000 time buckets, an Avg value column with its
// Count Value companion) kept in a copy of the template database, so that only the table is opened,
// against a plain SELECT * of the same table through the sqlite3 C API that steps every row and
// reads every column. Two row orders: grouped by key (the driver's order) and ordered by time
// (every row a change of key). Goal: the build takes at most 1.5 × the reference (ratio >= 0.667).
//   sba_bench_series_build <work folder> <data folder> [rows] [rounds]
#include <cstdio>
#include <memory>
#include <string>

#include "Apartment.h"
#include "GraphBenchData.h"
#include "PairedRounds.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverTypes.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"

namespace {

constexpr const char* Usage = "usage: sba_bench_series_build <work folder> <data folder> [rows] [rounds]\n";
constexpr int Hosts = 40;
constexpr int Transactions = 25;  // 40 × 25 = 1000 keys
constexpr const char* Table = "T1T";

std::string Text(const char* format, int n) {
    char b[32];
    std::snprintf(b, sizeof b, format, n);
    return b;
}

// The graph table in a copy of the template: rows of (Avg, Count, End Time, Host, Transaction).
void MakeGraphTable(const std::string& templ, const std::string& path, long long rows, bool byTime) {
    for (const char* s : {"", "-wal", "-shm"}) bench::fs::remove(path + s);
    bench::fs::copy_file(templ, path);
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    bench::Check(sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; BEGIN; CREATE TABLE [T1T] ([Avg] DOUBLE, [Count] DOUBLE, "
                              "[End Time] DOUBLE, [Host] TEXT, [Transaction] TEXT)",
                              nullptr, nullptr, nullptr),
                 db, "create");
    sqlite3_stmt* st = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "INSERT INTO [T1T] VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr), db, "prepare");
    const long long keys = Hosts * Transactions;
    const long long buckets = (rows + keys - 1) / keys;
    for (long long n = 0; n < rows; ++n) {
        const long long key = byTime ? n % keys : n / buckets;
        const long long bucket = byTime ? n / keys : n % buckets;
        const std::string host = Text("host_%02d", static_cast<int>(key / Transactions));
        const std::string transaction = Text("tr_%03d", static_cast<int>(key % Transactions));
        sqlite3_bind_double(st, 1, 0.1 + static_cast<double>((n * 7919) % 1000) / 100.0);
        sqlite3_bind_double(st, 2, static_cast<double>(n % 9 + 1));
        sqlite3_bind_double(st, 3, static_cast<double>(bucket) * 5);
        sqlite3_bind_text(st, 4, host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, transaction.c_str(), -1, SQLITE_TRANSIENT);
        bench::Check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    bench::Check(sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// The reference: every row stepped and every column read.
long long ReadReference(const std::string& path, double& checksum) {
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* st = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "SELECT * FROM [T1T]", -1, &st, nullptr), db, "prepare");
    long long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        checksum += sqlite3_column_double(st, 0) + sqlite3_column_double(st, 1) + sqlite3_column_double(st, 2);
        for (int c = 3; c < 5; ++c) {
            const unsigned char* text = sqlite3_column_text(st, c);
            checksum += text ? sqlite3_column_bytes(st, c) : 0;
        }
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The graph of the table: its select list, granularity and group-by.
std::unique_ptr<sba::TSba_SingleChartData> MakeChart(sba::TSba_DatabaseDataModule& database) {
    auto chart = std::make_unique<sba::TSba_SingleChartData>();
    chart->Data = std::make_unique<sba::TSba_Data>(&database);
    sba::TSba_Data& data = *chart->Data;
    data.SelectString.Data.AddSelect("Value", sba::agAvg, "", sba::rsYValue, "Avg", 0);
    data.SelectString.Data.AddSelect("Count", sba::agSum, "", sba::rsCountValue, "Count", 1);
    data.Granularity.Data.AddEntry("End Time", "5", 2);
    data.GroupBy.Basic.Add("Host");
    data.GroupBy.Basic.Add("Transaction");
    data.Driver().SetGraphTableName(Table);
    return chart;
}

// One build: the kept table opened, then its rows read into the series info.
double TimeBuild(sba::TSba_SingleChartData& chart, long long rows, int32_t& seriesCount) {
    const auto t0 = sba::bench::Clock::now();
    if (!chart.Data->Driver().Execute()) throw sba::Exception("the graph table did not open");
    chart.NotReady = false;
    chart.Modified = false;
    std::unique_ptr<sba::TSba_SeriesInfo> info(chart.BuildSeriesInfo());
    const double seconds = sba::bench::Seconds(t0, sba::bench::Clock::now());
    seriesCount = info->SeriesCount();
    long long points = 0;
    for (int32_t i = 0; i < seriesCount; ++i) points += info->GetSeries(i)->Count();
    if (points != rows) throw sba::Exception("points missing");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const bench::fs::path work = argv[1];
    const std::string data = argv[2];
    const long long rows = sba::bench::CountArgument(argc, argv, 3, 1000000, Usage);
    const long long rounds = sba::bench::CountArgument(argc, argv, 4, 5, Usage);
    try {
        bench::fs::create_directories(work);
        sba::SetMainThread();
        sba::HideMessages = true;
        sba::bench::TComparison::PrintHeader();
        for (const bool byTime : {false, true}) {
            const std::string name = byTime ? "time" : "key";
            const std::string path = (work / (name + ".mdb")).string();
            MakeGraphTable(data + "/loader.mdb", path, rows, byTime);
            sba::DBConfigRec config;
            config.DBType = 0;
            config.DBPath = (work / (name + ".sba")).string();
            sba::TSba_DatabaseDataModule database(config);
            if (!database.Connect(false)) throw sba::Exception("no database");
            std::unique_ptr<sba::TSba_SingleChartData> chart = MakeChart(database);

            sba::bench::TComparison cmp(std::string("BuildSeriesInfo, rows ordered by ") + name,
                                        "sqlite3 C API SELECT * of the same table", 1 / 1.5);
            int32_t series = 0;
            double checksum = 0;
            for (long long r = 0; r < rounds; ++r) {
                const double road = TimeBuild(*chart, rows, series);
                const auto t0 = sba::bench::Clock::now();
                const long long read = ReadReference(path, checksum);
                const double reference = sba::bench::Seconds(t0, sba::bench::Clock::now());
                if (read != rows) throw sba::Exception("reference rows missing");
                cmp.Add(road, reference);
            }
            cmp.Print(static_cast<double>(rows));
            std::printf("rows ordered by %s: %d series; build median %.3f s, reference median %.3f s\n", name.c_str(),
                        series, cmp.MedianRoadSeconds(), cmp.MedianReferenceSeconds());
        }
        return 0;
    } catch (const sba::Exception& e) {
        std::fprintf(stderr, "sba_bench_series_build: %s\n", e.Message().c_str());
        return 1;
    }
}
