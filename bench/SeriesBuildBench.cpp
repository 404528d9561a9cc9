// A single graph's rows become its series info: BuildSeriesInfo over a graph table of N rows
// (default 10^6: 1000 keys of two group-by columns × 1000 time buckets, an Avg value column with its
// Count Value companion) kept in a copy of the template database, so that only the table is opened,
// against a plain SELECT * of the same table through the sqlite3 C API that steps every row and
// reads every column. Two row orders: grouped by key (the driver's order) and ordered by time
// (every row a change of key). Goal: the build takes at most 1.5 × the reference (ratio >= 0.667), in
// processor time of the process (the waits for a processor on a busy machine left out; wall beside).
// With a PostgreSQL server in the PG* environment the same table in a server database is built the
// same way, against a plain libpq SELECT * of it that reads every column, in wall time, without a goal.
//   sba_bench_series_build <work folder> <data folder> [rows] [rounds]
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Apartment.h"
#include "BenchHelp.h"
#include "GraphBenchData.h"
#include "PairedRounds.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverTypes.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SchemaScript.h"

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

// Row n of the graph table: (Avg, Count, End Time, Host, Transaction).
struct TGraphRow {
    double Avg, Count, EndTime;
    std::string Host, Transaction;
};
TGraphRow GraphRow(long long n, long long rows, bool byTime) {
    const long long keys = Hosts * Transactions;
    const long long buckets = (rows + keys - 1) / keys;
    const long long key = byTime ? n % keys : n / buckets;
    const long long bucket = byTime ? n / keys : n % buckets;
    return {0.1 + static_cast<double>((n * 7919) % 1000) / 100.0, static_cast<double>(n % 9 + 1),
            static_cast<double>(bucket) * 5, Text("host_%02d", static_cast<int>(key / Transactions)),
            Text("tr_%03d", static_cast<int>(key % Transactions))};
}

// The graph table in a copy of the template.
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
    for (long long n = 0; n < rows; ++n) {
        const TGraphRow row = GraphRow(n, rows, byTime);
        sqlite3_bind_double(st, 1, row.Avg);
        sqlite3_bind_double(st, 2, row.Count);
        sqlite3_bind_double(st, 3, row.EndTime);
        sqlite3_bind_text(st, 4, row.Host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, row.Transaction.c_str(), -1, SQLITE_TRANSIENT);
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

// ---- The server kind

// The PG* environment as a data source (host[:port]) and a database name.
struct TServer {
    std::string Source;
    std::string DefaultDatabase;
    std::string ConnectionString(const std::string& database) const {
        return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" +
               database + ";Data Source=" + Source + ";OLE DB Services = -2";
    }
};
TServer ServerOfEnvironment() {
    TServer server;
    const char* host = std::getenv("PGHOST");
    const char* port = std::getenv("PGPORT");
    const char* database = std::getenv("PGDATABASE");
    server.Source = host ? host : "";
    if (!server.Source.empty() && port && *port) server.Source += std::string(":") + port;
    server.DefaultDatabase = database && *database ? database : "postgres";
    return server;
}

// A libpq connection to Database of the PG* environment; throws when it cannot be opened.
class TPlainConnection {
public:
    explicit TPlainConnection(const std::string& database) : conn_(PQconnectdb(("dbname=" + database).c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string error = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw sba::Exception("libpq: " + error);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~TPlainConnection() { PQfinish(conn_); }
    TPlainConnection(const TPlainConnection&) = delete;
    TPlainConnection& operator=(const TPlainConnection&) = delete;

    void Command(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) throw sba::Exception("libpq: " + std::string(PQerrorMessage(conn_)));
    }
    // The graph table's rows through COPY, in blocks of about 1 MB.
    void CopyGraphTable(long long rows, bool byTime) {
        PGresult* r = PQexec(conn_, "COPY t1t FROM STDIN");
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok) throw sba::Exception("libpq: " + std::string(PQerrorMessage(conn_)));
        std::string block;
        auto flush = [&] {
            if (PQputCopyData(conn_, block.data(), static_cast<int>(block.size())) != 1)
                throw sba::Exception("libpq: " + std::string(PQerrorMessage(conn_)));
            block.clear();
        };
        char line[128];
        for (long long n = 0; n < rows; ++n) {
            const TGraphRow row = GraphRow(n, rows, byTime);
            std::snprintf(line, sizeof line, "%.17g\t%.17g\t%.17g\t%s\t%s\n", row.Avg, row.Count, row.EndTime,
                          row.Host.c_str(), row.Transaction.c_str());
            block += line;
            if (block.size() > (1 << 20)) flush();
        }
        flush();
        if (PQputCopyEnd(conn_, nullptr) != 1) throw sba::Exception("libpq: " + std::string(PQerrorMessage(conn_)));
        r = PQgetResult(conn_);
        const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        while ((r = PQgetResult(conn_)) != nullptr) PQclear(r);
        if (!done) throw sba::Exception("libpq: " + std::string(PQerrorMessage(conn_)));
    }
    // The reference: every row fetched and every column read, numbers parsed.
    long long ReadReference(double& checksum) {
        PGresult* r = PQexec(conn_, "SELECT * FROM t1t");
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            PQclear(r);
            throw sba::Exception("libpq: " + std::string(PQerrorMessage(conn_)));
        }
        const int n = PQntuples(r);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) checksum += std::strtod(PQgetvalue(r, i, c), nullptr);
            for (int c = 3; c < 5; ++c) checksum += PQgetlength(r, i, c);
        }
        PQclear(r);
        return n;
    }

private:
    PGconn* conn_;
};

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

// Processor and wall seconds of one run of Body.
struct TTimes {
    double Cpu = 0, Wall = 0;
};
template <class F>
TTimes Measure(F&& body) {
    const double c0 = sba::bench::CpuSeconds();
    const auto t0 = sba::bench::Clock::now();
    body();
    return {sba::bench::CpuSeconds() - c0, sba::bench::Seconds(t0, sba::bench::Clock::now())};
}

// One build: the kept table opened, then its rows read into the series info.
TTimes TimeBuild(sba::TSba_SingleChartData& chart, long long rows, int32_t& seriesCount) {
    std::unique_ptr<sba::TSba_SeriesInfo> info;
    const TTimes times = Measure([&] {
        if (!chart.Data->Driver().Execute()) throw sba::Exception("the graph table did not open");
        chart.NotReady = false;
        chart.Modified = false;
        info.reset(chart.BuildSeriesInfo());
    });
    seriesCount = info->SeriesCount();
    long long points = 0;
    for (int32_t i = 0; i < seriesCount; ++i) points += info->GetSeries(i)->Count();
    if (points != rows) throw sba::Exception("points missing");
    return times;
}

// Both row orders in a server database of the PG* environment; false when no server answers.
bool ServerRoad(const std::string& data, long long rows, long long rounds) {
    const TServer server = ServerOfEnvironment();
    sba::TAdoConnection admin;
    admin.ConnectionTimeout = 5;
    admin.SetConnectionString(server.ConnectionString(server.DefaultDatabase));
    try {
        admin.Open();
    } catch (const std::exception& e) {
        std::printf("PostgreSQL: no server answers (%s)\n", e.what());
        return false;
    }
    const std::string name = "sbabench_series";
    admin.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    admin.Execute("CREATE DATABASE [" + name + "]");
    {
        sba::TAdoConnection schema;
        schema.SetConnectionString(server.ConnectionString(name));
        schema.Open();
        std::ifstream in(data + "/loader.sql", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        sba::RunSchemaScript(schema, text.str());
    }
    sba::DBConfigRec config;
    config.DBType = 2;
    config.CurrServer = server.Source;
    config.DataBaseName = name;
    config.WinIntSec = true;
    for (const bool byTime : {false, true}) {
        const std::string order = byTime ? "time" : "key";
        TPlainConnection plain(name);
        plain.Command("DROP TABLE IF EXISTS t1t; CREATE TABLE t1t (avg FLOAT8, count FLOAT8, \"end time\" FLOAT8, "
                      "host TEXT, \"transaction\" TEXT)");
        plain.CopyGraphTable(rows, byTime);
        plain.Command("ANALYZE t1t");
        sba::TSba_DatabaseDataModule database(config);
        database.SetAttached(true);
        if (!database.Connect(false)) throw sba::Exception("no server database");
        std::unique_ptr<sba::TSba_SingleChartData> chart = MakeChart(database);

        sba::bench::TComparison cmp("PostgreSQL BuildSeriesInfo, rows ordered by " + order,
                                    "libpq SELECT * of the same table", 0);
        int32_t series = 0;
        double checksum = 0;
        for (long long r = 0; r < rounds; ++r) {
            const double road = TimeBuild(*chart, rows, series).Wall;  // the server's work is not this process's
            const auto t0 = sba::bench::Clock::now();
            const long long read = plain.ReadReference(checksum);
            const double reference = sba::bench::Seconds(t0, sba::bench::Clock::now());
            if (read != rows) throw sba::Exception("reference rows missing");
            cmp.Add(road, reference);
        }
        cmp.Print(static_cast<double>(rows));
        std::printf("PostgreSQL, rows ordered by %s: %d series; build median %.3f s wall, reference median %.3f s wall\n",
                    order.c_str(), series, cmp.MedianRoadSeconds(), cmp.MedianReferenceSeconds());
        chart.reset();
        database.Connection().Close();
    }
    admin.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    return true;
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
            sba::bench::TComparison wall("  the same, wall time", "sqlite3 C API SELECT * of the same table", 0);
            int32_t series = 0;
            double checksum = 0;
            for (long long r = 0; r < rounds; ++r) {
                const TTimes road = TimeBuild(*chart, rows, series);
                long long read = 0;
                const TTimes reference = Measure([&] { read = ReadReference(path, checksum); });
                if (read != rows) throw sba::Exception("reference rows missing");
                cmp.Add(road.Cpu, reference.Cpu);
                wall.Add(road.Wall, reference.Wall);
            }
            cmp.Print(static_cast<double>(rows));
            wall.Print(static_cast<double>(rows));
            std::printf("rows ordered by %s: %d series; build median %.3f s processor (%.3f s wall), reference median "
                        "%.3f s processor (%.3f s wall)\n",
                        name.c_str(), series, cmp.MedianRoadSeconds(), wall.MedianRoadSeconds(),
                        cmp.MedianReferenceSeconds(), wall.MedianReferenceSeconds());
        }
        ServerRoad(data, rows, rounds);
        return 0;
    } catch (const sba::Exception& e) {
        std::fprintf(stderr, "sba_bench_series_build: %s\n", e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_series_build: %s\n", e.what());
        return 1;
    }
}
