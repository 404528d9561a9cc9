// The summary-data import of a generated run into an SQLite session database, against a plain loop
// that binds the same fact rows (read back from the import) into one prepared INSERT per table in
// one transaction. The loader's fixed pauses are counted by a clock that does not sleep and are
// reported apart.
//   sba_bench_summary_import <work folder> <data folder> [summary records]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "Clock.h"
#include "DbBackend.h"
#include "GenRun.h"
#include "JetText.h"
#include "PairedRounds.h"
#include "Registry.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader6.h"
#include "SbaRCDimensionData.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// One list serves the row count, the read-back and the replay, so that both sides of the ratio
// cover the same rows.
const char* const FactTables[] = {"Event_meter", "DataPoint_meter", "WebEvent_meter"};

// One table's rows in a flat array: column c of row r is values[r * columns + c]. Integers are
// kept as doubles too, exact up to 2^53, and isInt tells the replay which columns to bind as
// integers again.
struct TStoredRows {
    std::string table;
    int columns = 0;
    std::vector<bool> isInt;
    std::vector<double> values;  // row after row
    // A table without columns counts as empty, which also avoids dividing by zero.
    int64_t Rows() const { return columns ? static_cast<int64_t>(values.size()) / columns : 0; }
};

sba::DBConfigRec JetConfig(const std::string& path) {
    sba::DBConfigRec config;
    config.DBPath = path;
    config.DBType = 0;
    return config;
}

// Copies the template database over the one of an earlier round. The old file must go first
// because copy_file fails on an existing target, and its -wal and -shm files must go with it,
// since SQLite would otherwise find them beside a database they do not belong to.
std::string FreshDatabase(const fs::path& dir, const std::string& name) {
    const std::string db = (dir / name).string();
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(db + s);
    fs::copy_file(sba::GetDataPath() + "loader.mdb", db);
    return db;
}

// The rows of the fact tables as the import stored them.
std::vector<TStoredRows> ReadFactRows(const std::string& path) {
    std::vector<TStoredRows> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const char* table : FactTables) {
        TStoredRows rows;
        rows.table = table;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, (std::string("SELECT * FROM \"") + table + "\"").c_str(), -1, &st, nullptr);
        rows.columns = sqlite3_column_count(st);
        bool first = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (first) {
                // SQLite types belong to values, not columns, so the first row decides for its
                // whole column. An empty table leaves isInt empty; InsertLoop skips such a table
                // before it looks there.
                for (int c = 0; c < rows.columns; ++c) rows.isInt.push_back(sqlite3_column_type(st, c) == SQLITE_INTEGER);
                first = false;
            }
            for (int c = 0; c < rows.columns; ++c) rows.values.push_back(sqlite3_column_double(st, c));
        }
        sqlite3_finalize(st);
        out.push_back(std::move(rows));
    }
    sqlite3_close(db);
    return out;
}

// The same rows into a fresh copy of the template through one prepared INSERT per table.
double InsertLoop(const fs::path& dir, const std::vector<TStoredRows>& tables) {
    const std::string path = FreshDatabase(dir, "loop.mdb");
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    const auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const TStoredRows& rows : tables) {
        if (rows.Rows() == 0) continue;
        // Three columns give VALUES (?,?,?): the first mark is in the text, the loop adds the
        // others and the bracket is closed at prepare.
        std::string sql = "INSERT INTO \"" + rows.table + "\" VALUES (?";
        for (int c = 1; c < rows.columns; ++c) sql += ",?";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &st, nullptr);
        const double* v = rows.values.data();
        for (int64_t r = 0; r < rows.Rows(); ++r, v += rows.columns) {
            for (int c = 0; c < rows.columns; ++c) {
                // SQLite numbers parameters from 1, hence c + 1.
                if (rows.isInt[static_cast<size_t>(c)]) sqlite3_bind_int64(st, c + 1, static_cast<int64_t>(v[c]));
                else sqlite3_bind_double(st, c + 1, v[c]);
            }
            sqlite3_step(st);
            // A statement must be reset before it can run again. The old bindings survive the
            // reset, but the next row overwrites each of them.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double sec = Seconds(t0, Clock::now());
    sqlite3_close(db);
    return sec;
}

// One summary-mode import; answers its wall time and its fixed waits.
sba::bench::TImportTime SummaryImport(const fs::path& dir, const std::string& sbr, int64_t& factRows,
                                      std::string& dbPath) {
    // Handed back through the reference so that the caller can read the stored rows after the
    // database module here is gone.
    dbPath = FreshDatabase(dir, "session.mdb");
    sba::TSba_DatabaseDataModule database(JetConfig(dbPath));
    if (!database.Connect(false)) throw sba::Exception("no database");
    sba::TSba_RCDimensionData ranges;
    sba::TCountingClock clock;
    // Declared after the counting clock and so destroyed before it. It must be in place before the
    // loader runs, or the loader's pauses would not be counted.
    sba::TScopedClock scoped(clock);
    const auto t0 = Clock::now();
    {
        // The loader lives in its own block so that its destructor also runs before the wall time
        // is taken.
        sba::TSba_DbLoader6 loader(&database, nullptr);
        loader.SetRangeHolder(&ranges);
        loader.LoadSummaryData(sbr);
        if (loader.Status() != 0) throw sba::Exception("the import failed: " + loader.CloseErrorLog());
    }
    const sba::bench::TImportTime time{Seconds(t0, Clock::now()), static_cast<double>(clock.FixedWaitMs()) / 1000.0};
    // Counted after the time is taken, over the connection that is still open, so the queries do
    // not weigh on the result.
    factRows = 0;
    for (const char* table : FactTables)
        factRows += database.Connection()
                        .ExecuteQuery(std::string("SELECT Count(*) FROM [") + table + "]")
                        ->Fields(0)
                        .AsLargeInt();
    return time;
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_summary_import <work folder> <data folder> [summary records]\n";

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const std::string data = fs::absolute(argv[2]).string();
    // Text that is not a number gives 0 here; the minimum duration of 10 s below still yields a
    // run.
    const int64_t records = argc > 3 ? std::atoll(argv[3]) : 1000000;
    fs::create_directories(dir / "win");
    // These point temporary files, the registry file and the Windows folder into the work folder.
    // They have to be set before the registry is opened below.
    setenv("TMPDIR", dir.c_str(), 1);
    setenv("SBA_REGISTRY_FILE", (dir / "registry.ini").c_str(), 1);
    setenv("SBA_WINDOWS_DIR", (dir / "win").c_str(), 1);
    sba::SetMainThread();
    sba::ListDelimiter = ',';
    sba::SetJetTextDelimiter(',');
    sba::HideMessages = true;
    try {
        {
            sba::TRegistry reg(sba::HKEY_LOCAL_MACHINE);
            reg.OpenKey(sba::SbaRegKey, true);
            reg.WriteString("DataPath", data);
        }
        sba::SetProgressMode(1);
        sba::SetProgress(0);
        // Four transactions and the running vusers, one record per second each: records / 5 s.
        const int64_t duration = std::max<int64_t>(10, records / 5);
        // Seed and start time are fixed, so the same record count asks for the same run. The
        // default of 1,000,000 records gives a duration and an iteration count of 200,000; 20
        // records would give 4 and are raised to 10.
        const std::vector<std::string> knobs = {"seed=3",         "groups=2",         "vusers=4",
                                                "hosts=2",        "rendezvous=1",     "pauses=0",
                                                "transactions=4", "sum_graphs=3",     "sum_granularity=1",
                                                "duration=" + std::to_string(duration),
                                                "iterations=" + std::to_string(duration), "start=1700000000"};
        const std::string folder = (dir / "run").string();
        const auto manifest = sba::gen::GenerateRun(sba::gen::KnobsFromArgs(knobs), folder);
        const std::string sbr = folder + "/" + sba::gen::ResultFileName(folder);

        int64_t rows = 0;
        std::string dbPath;
        std::vector<sba::bench::TImportTime> rounds;
        for (int i = 0; i < 3; ++i) {
            rounds.push_back(SummaryImport(dir, sbr, rows, dbPath));
            // Removes this folder from beside the run folder, so that the next round does not
            // start with what the last one left.
            fs::remove_all(folder + "/../RunTimeSettings0");
        }
        const sba::bench::TImportTime time = sba::bench::Fastest(rounds);
        const double best = time.Import();
        // The database holds the last import, which need not be the fastest one; the rounds load
        // the same result file.
        const auto stored = ReadFactRows(dbPath);
        // Larger than a real time, so the first round always replaces it.
        double loop = 1e300;
        for (int i = 0; i < 3; ++i) loop = std::min(loop, InsertLoop(dir, stored));
        std::printf("summary records in the run       %lld (loaded graphs: %lld fact rows)\n",
                    static_cast<long long>(manifest.Count("SummaryData", "Records")), static_cast<long long>(rows));
        std::printf("SQLite: summary-mode import       %10.0f rows/s  (%s; import time without the fixed waits)\n",
                    static_cast<double>(rows) / best, time.Text().c_str());
        std::printf("SQLite:   fixed waits (counted apart) %.3f s\n", time.FixedWaits);
        std::printf("SQLite: prepared INSERT loop      %10.0f rows/s  (%.3f s)\n", static_cast<double>(rows) / loop,
                    loop);
        // Both rates share the same row count, so their ratio reduces to the times: a loop of 2 s
        // against an import of 3 s gives 0.67, which meets the goal.
        std::printf("SQLite: summary import / INSERT loop  %6.2f  (goal >= 0.5)\n", loop / best);
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
