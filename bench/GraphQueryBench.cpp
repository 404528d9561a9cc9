// A time-series graph end to end: Avg and CountG of [Value] in 5 s buckets of [End Time] over a
// range, grouped by [Event Name], through TSba_DriverDataModule.Execute (statement on the query
// thread, rate correction, graph table opened), against the sqlite3 shell running the same
// statement in plain SQLite on the same file. With a PostgreSQL server in the PG* environment the
// server road is measured beside psql running the server form.
//   sba_bench_graph_query <work folder> <data folder> [rows] [sqlite3] [psql]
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
#include "GraphBenchData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverDataModule.h"
#include "SbaSettings.h"
#include "SchemaScript.h"

namespace {

using namespace bench;

constexpr double RangeMin = 100, RangeMax = 3500;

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

void WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw sba::EInOutError("Cannot create " + path);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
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

void Report(const char* road, double sec, const char* reference, double refSec, const char* goal) {
    std::printf("%-12s Execute end to end        %8.3f s\n", road, sec);
    std::printf("%-12s %-25s %8.3f s\n", road, reference, refSec);
    std::printf("%-12s ratio %.2f%s\n", road, sec / refSec, goal);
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
    double best = 1e300, ref = 1e300;
    int64_t graphRows = 0;
    {
        sba::TSba_DatabaseDataModule database(config);
        database.SetAttached(true);
        if (!database.Connect(false)) throw sba::Exception("no server database");
        for (int i = 0; i < 3; ++i) best = std::min(best, ExecuteGraph(database, graphRows));
        database.Connection().Close();
    }
    const std::string script = (dir / "server.sql").string();
    WriteFile(script, "DROP TABLE IF EXISTS g_ref;\n" + PlainStatement(true) + "\n");
    const std::string cmd = psql + " -q -v ON_ERROR_STOP=1 -d " + name + " -f '" + script + "' >/dev/null";
    for (int i = 0; i < 3; ++i) ref = std::min(ref, RunScript(cmd));
    std::printf("PostgreSQL   graph rows %lld\n", static_cast<long long>(graphRows));
    Report("PostgreSQL", best, "psql, server form", ref, " (reported)");
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: sba_bench_graph_query <work folder> <data folder> [rows] [sqlite3] [psql]\n";
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string dataDir = argv[2];
    const int64_t rows = argc > 3 ? std::atoll(argv[3]) : 1000000;
    const std::string sqlite3 = argc > 4 ? argv[4] : "sqlite3";
    const std::string psql = argc > 5 ? argv[5] : "psql";
    fs::create_directories(dir);
    sba::SetMainThread();
    sba::HideMessages = true;  // the automation server's default

    try {
        const std::string db = (dir / "graph.mdb").string();
        MakeDatabase(dataDir + "/loader.mdb", db, rows);
        std::printf("rows %lld, %d events, times over one hour\n", static_cast<long long>(rows), Events);

        const std::string script = (dir / "plain.sql").string();
        WriteFile(script, "DROP TABLE IF EXISTS g_ref;\n" + PlainStatement(false) + "\n");
        double ref = 1e300, best = 1e300;
        for (int i = 0; i < 3; ++i) ref = std::min(ref, RunScript(sqlite3 + " '" + db + "' < '" + script + "'"));

        sba::DBConfigRec config;
        config.DBType = 0;
        config.DBPath = (dir / "graph.sba").string();
        int64_t graphRows = 0, plainRows = 0;
        {
            sba::TSba_DatabaseDataModule database(config);
            if (!database.Connect(false)) throw sba::Exception("no database");
            for (int i = 0; i < 3; ++i) best = std::min(best, ExecuteGraph(database, graphRows));
            plainRows = database.Connection().ExecuteQuery("SELECT Count(*) FROM g_ref")->Fields(0).AsLargeInt();
        }
        std::printf("SQLite       graph rows %lld, plain rows %lld\n", static_cast<long long>(graphRows),
                    static_cast<long long>(plainRows));
        if (graphRows != plainRows) throw sba::Exception("the graph and the plain statement differ in rows");
        Report("SQLite", best, "sqlite3 shell, plain SQL", ref, " (goal <= 1.3)");

        PgRoad(dir, dataDir, rows, psql);
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
