// The session summary's star statements on the file database: each graph statement the summary of
// an imported older run evaluates over its fact table (the transaction count by name and end status,
// the response-time statistics of passed transactions by name), run by the graph query driver's
// Execute (the statement on the query thread, the graph table opened), against a hand-written
// statement that aggregates the fact table by its integer keys first and gives the same rows, run
// through the sqlite3 C API on an open connection to the same file, in paired rounds. Beside them
// the driver's statement as written (aggregate-first off), reported only. The figures are wall
// times of statements without waits. Goal: the driver within 1.3 x the hand-written statement
// (ratio reference / driver >= 0.77).
//   sba_bench_summary_statements <work folder> [samples] [rounds]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Apartment.h"
#include "BenchHelp.h"
#include "ChildProcess.h"
#include "IniFiles.h"
#include "OlderRunBench.h"
#include "PairedRounds.h"
#include "Registry.h"
#include "SbaData.h"
#include "SbaDatabaseDataModule.h"
#include "SbaGraphStatement.h"
#include "SbaImport.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SqliteInsert.h"
#include "WiseQuery.h"

namespace {

namespace fs = std::filesystem;
using namespace sba::bench;
constexpr const char* Usage = "usage: sba_bench_summary_statements <work folder> [samples] [rounds]\n";
constexpr const char* ProductIni = "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n";
constexpr double Goal = 1 / 1.3;

// One summary statement: its template and the hand-written aggregate-first statement of the same rows
// (into table "ref").
struct TStatement {
    const char* Template;
    const char* Reference;
};

// The fact rows aggregated by event and end status first; the names joined after. A row counts for
// its "Acount" samples, whose extremes and sum of squares its aggregate columns hold.
const TStatement Statements[] = {
    {"TransactionSummary",
     "CREATE TABLE ref AS SELECT Sum(f.c) AS \"Transactions\", m.\"Event Name\", s.\"Transaction End Status\" "
     "FROM (SELECT \"Event ID\", \"Status1\", Sum(Acount) AS c FROM Event_meter GROUP BY \"Event ID\", \"Status1\") AS f "
     "JOIN Event_map AS m ON f.\"Event ID\" = m.\"Event ID\" JOIN TransactionEndStatus AS s ON f.\"Status1\" = "
     "s.\"Status1\" WHERE m.\"Event Type\" = 'Transaction' GROUP BY m.\"Event Name\", s.\"Transaction End Status\" "
     "ORDER BY m.\"Event Name\", s.\"Transaction End Status\""},
    {"ResponseTimeSummary",
     "CREATE TABLE ref AS SELECT Sum(f.a)/Sum(f.n) AS \"Response Time\", Min(f.lo) AS lo, Max(f.hi) AS hi, "
     "Sum(f.n) AS n, Sum(f.sq) AS sq, m.\"Describe ID\", m.\"Event Name\" FROM (SELECT \"Event ID\", \"Status1\", "
     "Sum(Value*Acount) AS a, Sum(Acount) AS n, Min(Aminimum) AS lo, Max(Amaximum) AS hi, Sum(AsumSq) AS sq "
     "FROM Event_meter GROUP BY \"Event ID\", \"Status1\") AS f JOIN Event_map AS m ON f.\"Event ID\" = "
     "m.\"Event ID\" JOIN TransactionEndStatus AS t ON f.\"Status1\" = t.\"Status1\" WHERE m.\"Event Type\" = "
     "'Transaction' AND t.\"Transaction End Status\" = 'Pass' GROUP BY m.\"Describe ID\", m.\"Event Name\" "
     "ORDER BY m.\"Event Name\""},
};

int64_t CountRows(sqlite3* db, const std::string& table) {
    sqlite3_stmt* st = nullptr;
    int64_t n = -1;
    const std::string sql = "SELECT count(*) FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// The driver's Execute of the statement on a fresh graph table: seconds.
double ExecuteDriver(sba::TSba_DriverDataModule& driver, bool aggregateFirst) {
    sba::SetAggregateFirst(aggregateFirst);
    driver.DropGraphTable();
    const auto t0 = Clock::now();
    const bool ok = driver.Execute();
    const double sec = Seconds(t0, Clock::now());
    driver.GraphTable.Close();
    sba::SetAggregateFirst(true);
    if (!ok) throw sba::Exception("the driver's statement failed: " + driver.ExecutedSql());
    return sec;
}

double ExecuteReference(sqlite3* db, const std::string& sql) {
    ExecSql(db, "DROP TABLE IF EXISTS ref");
    const auto t0 = Clock::now();
    ExecSql(db, sql);
    return Seconds(t0, Clock::now());
}

// The statements over the session as it is opened (its file read by the result manager); false when
// one misses its goal.
bool RunStatements(const fs::path& dataDir, const TImport& imported, int rounds) {
    sba::TSba_ResultMgr mgr(true);
    mgr.SessionFile = imported.SessionFile;
    sba::TMemIniFile ini(imported.SessionFile);
    mgr.LoadFromIni(ini);
    sba::TSba_Result* result = mgr.LoadResult(ini, "Result0");
    if (!result) throw sba::Exception("the session " + imported.SessionFile + " holds no result");
    sba::TAllowWiseQueryScope noCache(false);
    sqlite3* plain = OpenForInsert(imported.Mdb);
    const int64_t facts = CountRows(plain, "Event_meter");
    std::printf("%lld Event_meter rows, %d rounds\n", static_cast<long long>(facts), rounds);
    TComparison::PrintHeader();
    bool met = true;
    for (const TStatement& s : Statements) {
        const std::string name = s.Template;
        auto chart = sba::TSba_SingleChartData::CreateFromFile(
            result, (dataDir / (std::string(s.Template) + ".def")).string(), false);
        chart->SetUseQueryCache(false);
        // The statement model the chart gives its driver, run by the driver alone.
        auto data = sba::TSba_Data::CreateCopy(*chart->Data);
        std::string used;
        data->SetResultTableName("BenchSummaryStatement", false, used);
        data->DropResultTable();
        if (!data->Execute(0, 0, true)) throw sba::Exception("the statement of " + name + " failed");
        sba::TSba_DriverDataModule& driver = data->Driver();
        TComparison first(name + ", driver", "hand-written aggregate-first", Goal);
        TComparison written(name + ", as written", "hand-written aggregate-first", 0);
        int64_t rows = 0, refRows = 0;
        for (int r = 0; r < rounds; ++r) {
            // The side that runs first alternates, so that neither always finds the pages warm.
            double road = 0, ref = 0;
            if (r % 2 == 0) {
                road = ExecuteDriver(driver, true);
                ref = ExecuteReference(plain, s.Reference);
            } else {
                ref = ExecuteReference(plain, s.Reference);
                road = ExecuteDriver(driver, true);
            }
            first.Add(road, ref);
            written.Add(ExecuteDriver(driver, false), ref);
            rows = CountRows(plain, driver.GraphTableName());
            refRows = CountRows(plain, "ref");
        }
        if (rows != refRows || rows <= 0)
            throw sba::Exception(name + ": the driver gave " + std::to_string(rows) + " rows, the reference " +
                                 std::to_string(refRows));
        ExecuteDriver(driver, true);
        first.Print(static_cast<double>(facts));
        written.Print(static_cast<double>(facts));
        std::printf("  %s: driver %.3f s, as written %.3f s, hand-written %.3f s; driver / hand-written %.2f "
                    "(goal <= 1.30 %s); %lld graph rows\n  statement: %s\n",
                    name.c_str(), first.MedianRoadSeconds(), written.MedianRoadSeconds(),
                    first.MedianReferenceSeconds(), 1 / first.MedianRatio(), first.Met() ? "met" : "MISSED",
                    static_cast<long long>(rows), driver.ExecutedSql().c_str());
        met = met && first.Met();
        driver.DropGraphTable();
    }
    ExecSql(plain, "DROP TABLE IF EXISTS ref");
    sqlite3_close(plain);
    return met;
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
    const int64_t samples = std::max<long long>(OlderRunUsers, CountArgument(argc, argv, 2, 1000000, Usage));
    const int rounds = static_cast<int>(CountArgument(argc, argv, 3, 5, Usage));
    try {
        const TOlderRunBench bench(dir, samples, ProductIni);
        const fs::path& bin = bench.Bin;
        const fs::path& run = bench.Run;
        const TInstallation& installation = bench.Installation;
        sba::SetMainThread();
        sba::HideMessages = true;
        {
            sba::TRegistry reg(sba::HKEY_LOCAL_MACHINE);
            reg.OpenKey(sba::SbaRegKey, true);
            reg.WriteString("DataPath", (installation.Root / "data").string() + "/");
        }
        sba::GetGeneralSettingsIni(true);
        sba::GetChartGroupsIni(true);
        std::printf("older run: %lld transaction samples\n",
                    static_cast<long long>(samples / OlderRunUsers * OlderRunUsers));
        // The import without its own summary ("FD1.asc" without lines): the statements run here.
        const fs::path sessions = dir / "session";
        fs::remove_all(sessions);
        fs::create_directories(sessions / "run");
        std::ofstream(sessions / "run" / "FD1.asc").flush();
        const TImport imported = Import(bin, run, dir / "copy", sessions, "run", false);
        const bool met = RunStatements(installation.Root / "data", imported, rounds);
        std::printf("goal each summary statement within 1.30 x its hand-written aggregate-first statement: %s\n",
                    met ? "met" : "MISSED");
        for (const char* folder : {"run", "copy", "session"}) fs::remove_all(dir / folder);
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
