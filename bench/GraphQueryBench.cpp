// A time-series graph end to end: Avg and CountG of [Value] in 5 s buckets of [End Time] over a
// range, grouped by [Event Name], through TSba_DriverDataModule.Execute on an open session database
// (statement on the query thread, rate correction, graph table opened), against the same statement
// in plain SQL through the sqlite3 C API on an open connection to the same file with the project's
// settings (WAL, synchronous NORMAL), in paired rounds. With a PostgreSQL server in the PG*
// environment the server road is measured the same way against the server form through an open
// libpq connection. Neither side's clock holds a process start or a connection.
//   sba_bench_graph_query <work folder> <data folder> [rows] [sqlite3] [psql]
// (the sqlite3 argument is accepted and unused; psql loads the server's rows)
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <iostream>
#include <string>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "GraphBenchData.h"
#include "PairedRounds.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverDataModule.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "SqliteInsert.h"

namespace {

using namespace bench;

constexpr double RangeMin = 100, RangeMax = 3500;
constexpr int Rounds = 5;

// The plain statement: the same columns, buckets, join, filter, grouping and order.
std::string PlainStatement(bool server) {
    const std::string bucket = server ? "((FLOOR((m.\"end time\"-100)/5))*5)+100"
                                      : "((CAST((m.[End Time]-100)/5 AS INTEGER))*5)+100";
    const std::string count = server ? "CAST(COUNT(*) AS FLOAT)/5" : "Count(*)/5.0";
    const std::string value = server ? "m.value" : "m.[Value]";
    const std::string time = server ? "m.\"end time\"" : "m.[End Time]";
    const std::string name = server ? "e.\"event name\"" : "e.[Event Name]";
    const std::string id = server ? "\"event id\"" : "[Event ID]";
    return "CREATE TABLE g_ref AS SELECT Avg(" + value + ") AS avgall, " + count + " AS countgall, " + bucket +
           " AS granu, " + name + " AS ename FROM event_meter m INNER JOIN event_map e ON m." + id + " = e." + id +
           " WHERE (" + time + " >= 100) AND (" + time + " <= 3500) GROUP BY " + bucket + ", " + name +
           " ORDER BY " + name + ", " + bucket + ";";
}

// Seconds of one run of a shell on a script; raises when it fails.
double RunScript(const std::string& command) {
    const auto t0 = Clock::now();
    const int rc = std::system(command.c_str());
    const double sec = Seconds(t0, Clock::now());
    if (rc != 0) throw sba::Exception("failed: " + command);
    return sec;
}

// One Execute of the graph on a fresh graph table; the graph table's row count.
double ExecuteGraph(sba::TSba_DatabaseDataModule& database, int64_t& graphRows) {
    sba::TSba_DriverDataModule driver;
    driver.SetDatabase(&database);
    driver.SetGraphTableName("GraphBench");
    driver.DropGraphTable();
    driver.MainFactTable = "Event_meter";
    driver.AddSelect("[Value]", "", "", sba::agAvg, sba::rsYValue);
    driver.AddSelect("[Value]", "", "", sba::agCountG, sba::rsYValue);
    driver.AddGranularity("[End Time]", "5", "", true, RangeMin, RangeMax);
    driver.AddGroupBy("[Event Name]", "[Event Name]", "");
    driver.AddWhere("[End Time]", "([End Time] >= 100) and ([End Time] <= 3500)");
    const auto t0 = Clock::now();
    if (!driver.Execute()) throw sba::Exception("the graph statement failed");
    const double sec = Seconds(t0, Clock::now());
    graphRows = database.Connection().ExecuteQuery("SELECT Count(*) FROM [GraphBench]")->Fields(0).AsLargeInt();
    return sec;
}

// The median times of the paired rounds and the time ratio road / reference (median [min..max] of the
// rounds' ratios) against the goal (0: reported only).
void Report(const char* road, const sba::bench::TComparison& c, const char* reference, double goal) {
    std::printf("%-12s Execute end to end        %8.3f s (median of %d rounds)\n", road, c.MedianRoadSeconds(), Rounds);
    std::printf("%-12s %-25s %8.3f s\n", road, reference, c.MedianReferenceSeconds());
    char verdict[48] = " (reported)";
    if (goal > 0) std::snprintf(verdict, sizeof verdict, " (goal <= %.1f %s)", goal, 1 / c.MedianRatio() <= goal ? "met" : "MISSED");
    std::printf("%-12s time ratio %.2f [%.2f..%.2f]%s\n", road, 1 / c.MedianRatio(), 1 / c.MaxRatio(), 1 / c.MinRatio(),
                verdict);
}

bool PgRoad(const fs::path& dir, const std::string& dataDir, int64_t rows, const std::string& psql) {
    const char* defaultDb = std::getenv("PGDATABASE");
    sba::TAdoConnection server;
    server.ConnectionTimeout = 5;
    const char* host = std::getenv("PGHOST");
    const char* port = std::getenv("PGPORT");
    std::string source = host ? host : "";
    if (!source.empty() && port && *port) source += std::string(":") + port;
    auto connectionString = [&](const std::string& db) {
        return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" + db +
               ";Data Source=" + source + ";OLE DB Services = -2";
    };
    server.SetConnectionString(connectionString(defaultDb && *defaultDb ? defaultDb : "postgres"));
    try {
        server.Open();
    } catch (const std::exception& e) {
        std::printf("PostgreSQL: no server answers (%s)\n", e.what());
        return false;
    }
    const std::string name = "sbabench_graph";
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    server.Execute("CREATE DATABASE [" + name + "]");
    {
        sba::TAdoConnection build;
        build.SetConnectionString(connectionString(name));
        build.Open();
        std::ifstream in(dataDir + "/loader.sql", std::ios::binary);
        std::stringstream schema;
        schema << in.rdbuf();
        sba::RunSchemaScript(build, schema.str());
        for (int e = 1; e <= Events; ++e)
            build.Execute("INSERT INTO [Event_map] VALUES (" + sba::IntToStr(e) + ", 'Transaction', '" + EventName(e) +
                          "', -1)");
    }
    const std::string csv = (dir / "rows.csv").string();
    WriteCsv(csv, rows);
    RunScript(psql + " -q -v ON_ERROR_STOP=1 -d " + name + " -c \"\\copy event_meter FROM '" + csv +
              "' WITH (FORMAT csv)\" >/dev/null");
    RunScript(psql + " -q -d " + name + " -c 'ANALYZE' >/dev/null");
    fs::remove(csv);

    sba::DBConfigRec config;
    config.DBType = 2;
    config.CurrServer = source;
    config.DataBaseName = name;
    config.WinIntSec = true;
    sba::bench::TComparison cmp("PostgreSQL", "libpq, server form", 0);
    int64_t graphRows = 0;
    {
        sba::TSba_DatabaseDataModule database(config);
        database.SetAttached(true);
        if (!database.Connect(false)) throw sba::Exception("no server database");
        // The plain side's connection from the same PG* environment, opened outside its clock.
        PGconn* plain = PQconnectdb(("dbname=" + name).c_str());
        if (PQstatus(plain) != CONNECTION_OK) {
            const std::string error = PQerrorMessage(plain);
            PQfinish(plain);
            throw sba::Exception("libpq: " + error);
        }
        PQsetNoticeProcessor(plain, [](void*, const char*) {}, nullptr);
        const std::string statement = "DROP TABLE IF EXISTS g_ref; " + PlainStatement(true);
        for (int i = 0; i < Rounds; ++i) {
            const double road = ExecuteGraph(database, graphRows);
            const auto t0 = Clock::now();
            PGresult* r = PQexec(plain, statement.c_str());
            const double ref = Seconds(t0, Clock::now());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) {
                PQfinish(plain);
                throw sba::Exception("the server form failed");
            }
            cmp.Add(road, ref);
        }
        PQfinish(plain);
        database.Connection().Close();
    }
    std::printf("PostgreSQL   graph rows %lld\n", static_cast<long long>(graphRows));
    Report("PostgreSQL", cmp, "libpq, server form", 0);
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    return true;
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_graph_query <work folder> <data folder> [rows] [sqlite3] [psql]\n";

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string dataDir = argv[2];
    const int64_t rows = argc > 3 ? std::atoll(argv[3]) : 1000000;
    const std::string psql = argc > 5 ? argv[5] : "psql";
    fs::create_directories(dir);
    sba::SetMainThread();
    sba::HideMessages = true;  // the automation server's default

    try {
        const std::string db = (dir / "graph.mdb").string();
        MakeDatabase(dataDir + "/loader.mdb", db, rows);
        std::printf("rows %lld, %d events, times over one hour\n", static_cast<long long>(rows), Events);

        sba::DBConfigRec config;
        config.DBType = 0;
        config.DBPath = (dir / "graph.sba").string();
        int64_t graphRows = 0, plainRows = 0;
        sba::bench::TComparison cmp("SQLite", "plain SQL, open connection", 0);
        {
            sba::TSba_DatabaseDataModule database(config);
            if (!database.Connect(false)) throw sba::Exception("no database");
            sqlite3* plain = sba::bench::OpenForInsert(db);
            const std::string statement = "DROP TABLE IF EXISTS g_ref; " + PlainStatement(false);
            for (int i = 0; i < Rounds; ++i) {
                const double road = ExecuteGraph(database, graphRows);
                const auto t0 = Clock::now();
                const int rc = sqlite3_exec(plain, statement.c_str(), nullptr, nullptr, nullptr);
                const double ref = Seconds(t0, Clock::now());
                if (rc != SQLITE_OK) {
                    const std::string error = sqlite3_errmsg(plain);
                    sqlite3_close(plain);
                    throw sba::Exception("the plain statement failed: " + error);
                }
                cmp.Add(road, ref);
            }
            sqlite3_close(plain);
            plainRows = database.Connection().ExecuteQuery("SELECT Count(*) FROM g_ref")->Fields(0).AsLargeInt();
        }
        std::printf("SQLite       graph rows %lld, plain rows %lld\n", static_cast<long long>(graphRows),
                    static_cast<long long>(plainRows));
        if (graphRows != plainRows) throw sba::Exception("the graph and the plain statement differ in rows");
        Report("SQLite", cmp, "plain SQL, open connection", 1.3);

        PgRoad(dir, dataDir, rows, psql);
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
