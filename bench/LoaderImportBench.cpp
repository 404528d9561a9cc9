// The loaders' road end to end, in paired rounds against references measured in the same run:
// fact rows written through a loader fact table into delimited text files (in the short number
// form, messages hidden as the automation server runs, and in the long exponent form) and
// bulk-imported by the loader metadata module, against the prepared-INSERT limit of the same rows;
// the same rows resolving three text columns through secondary tables of 100000 keys each, against
// the rows with their ids given; the peak memory of the road at two row counts; and, with a
// PostgreSQL server in the PG* environment, the road into a server database (files handed over every
// RemoteFileRows rows) against one psql \copy of the same rows from one file (goal: at least 0.5 of its
// speed) and a client COPY FROM STDIN loop, with the server's settings.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "ChildProcess.h"
#include "DbBackend.h"
#include "JetText.h"
#include "PairedRounds.h"
#include "SqliteInsert.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbCell.h"
#include "SbaDbFactTable.h"
#include "SbaDbSecondaryTable.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaSettings.h"
#include "SbaTextFileTable.h"
#include "ServerSettings.h"
#include "SysUtils.h"

namespace {

namespace fs = std::filesystem;
using namespace sba::bench;

constexpr int Columns = 17;
const bool IsInt[Columns] = {true, true, false, false, true, true, true, true, true,
                             true, false, false, true, false, false, false, false};

const char* const Usage =
    "usage: sba_bench_loader_import <work folder> [rows] [psql] [rounds] [small rows] [large rows]\n"
    "  work folder  where the databases and the loaders' text files are written (created if missing)\n"
    "  rows         rows of each road and reference (default 1000000)\n"
    "  psql         the psql client for the server kind's reference (default psql; PG* environment)\n"
    "  rounds       paired rounds; each runs a road and its reference back to back (default 5)\n"
    "  small rows   the smaller road of the peak-memory comparison (default 100000)\n"
    "  large rows   the larger road of the peak-memory comparison (default 3000000)\n";

// The values of row n, as a loader puts them into its cells.
void FillCells(sba::TSba_DbTable& table, int64_t n) {
    for (int c = 0; c < Columns; ++c) {
        if (IsInt[c]) table.SetInt(c, static_cast<int32_t>(c == 0 ? n : (n * 7 + c) % 1000));
        else table.SetFloat(c, static_cast<double>((n * 13 + c * 101) % 100000) / 1000.0);
    }
}

// The loader's poll; the main thread's queue (the threads' end notifications) is served meanwhile,
// as the import's wait loop does.
void WaitForImport(const sba::TSba_LoaderMetadataDataModule& md) {
    while (md.IsImportRunning()) {
        sba::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sba::ProcessMessages();
}

bool CheckErrors(const sba::TSba_LoaderMetadataDataModule& md) {
    if (md.GetSqlErrors().Count() == 0) return true;
    std::cerr << md.GetSqlErrors().Text();
    return false;
}

// ---- SQLite

// A fresh analysis database (the installed template, catalogue included) in the work folder.
std::string NewAnalysisDatabase(const fs::path& dir, const std::string& file) {
    const std::string db = (dir / file).string();
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(db + s);
    fs::copy_file(sba::GetDataPath() + "loader.mdb", db);
    return db;
}

sba::DBConfigRec JetConfig(const std::string& path) {
    sba::DBConfigRec config;
    config.DBPath = path;
    config.DBType = 0;
    return config;
}

void CheckStored(sba::TSba_DatabaseDataModule& database, int64_t rows) {
    const int64_t stored =
        database.Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsLargeInt();
    if (stored != rows) throw sba::Exception("stored " + sba::IntToStr(stored) + " rows");
}

// The road from opening the database to closing it (the closing checkpoint included): the rows
// written through the fact table into its text file, then bulk-imported. writeSec: the part spent
// writing the text file.
double SqliteLoaderRoad(const fs::path& dir, int64_t rows, double& writeSec) {
    const std::string path = NewAnalysisDatabase(dir, "loader.mdb");
    const auto t0 = Clock::now();
    {
        sba::TSba_DatabaseDataModule database(JetConfig(path));
        if (!database.Connect(false)) throw sba::Exception("no database");
        sba::TSba_LoaderMetadataDataModule md;
        md.Connect(&database);
        sba::TSba_DbFactTable table(&md, "Event_meter");
        table.Open();
        const auto w0 = Clock::now();
        for (int64_t n = 0; n < rows; ++n) {
            FillCells(table, n);
            table.WriteRow(true);
        }
        table.CloseTextFile();
        writeSec = Seconds(w0, Clock::now());
        table.ImportTextFile(table.TempDir, true);
        WaitForImport(md);
        if (!CheckErrors(md)) throw sba::Exception("import failed");
        table.Close(true);
    }
    const double sec = Seconds(t0, Clock::now());
    sba::TSba_DatabaseDataModule database(JetConfig(path));
    if (!database.Connect(false)) throw sba::Exception("no database");
    CheckStored(database, rows);
    return sec;
}

// The values of the rows repeat every 100000 rows but for the first column (the row's number): a
// table of one period holds them, computed before any clock starts.
struct TRowValues {
    int32_t i[Columns];
    double d[Columns];
};
constexpr int64_t ValuePeriod = 100000;

const std::vector<TRowValues>& PeriodValues() {
    static const std::vector<TRowValues> values = [] {
        std::vector<TRowValues> v(static_cast<size_t>(ValuePeriod));
        for (int64_t n = 0; n < ValuePeriod; ++n)
            for (int c = 0; c < Columns; ++c) {
                TRowValues& r = v[static_cast<size_t>(n)];
                if (IsInt[c]) r.i[c] = static_cast<int32_t>(c == 0 ? n : (n * 7 + c) % 1000);
                else r.d[c] = static_cast<double>((n * 13 + c * 101) % 100000) / 1000.0;
            }
        return v;
    }();
    return values;
}

// The prepared-INSERT limit: the values bound from memory into one prepared INSERT in one
// transaction, on a database of the same template with the project's settings (WAL, synchronous
// NORMAL, the truncating checkpoint at the close), timed from the open to the close.
double SqliteInsertLimit(const fs::path& dir, int64_t rows) {
    const std::string path = NewAnalysisDatabase(dir, "limit.mdb");
    const std::vector<TRowValues>& values = PeriodValues();
    const auto t0 = Clock::now();
    sqlite3* db = sba::bench::OpenForInsert(path);
    sqlite3_stmt* st = sba::bench::PrepareRowInsert(db, "Event_meter", Columns);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int64_t n = 0; n < rows; ++n) {
        const TRowValues& r = values[static_cast<size_t>(n % ValuePeriod)];
        sqlite3_bind_int64(st, 1, n);
        for (int c = 1; c < Columns; ++c) {
            if (IsInt[c]) sqlite3_bind_int64(st, c + 1, r.i[c]);
            else sqlite3_bind_double(st, c + 1, r.d[c]);
        }
        if (sqlite3_step(st) != SQLITE_DONE) throw sba::Exception(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(db);
    const double sec = Seconds(t0, Clock::now());
    sba::TSba_DatabaseDataModule database(JetConfig(path));
    if (!database.Connect(false)) throw sba::Exception("no database");
    CheckStored(database, rows);
    return sec;
}

constexpr const char* RoadFlag = "--sba-bench-road";

// Peak memory of the road alone: kB of the peak resident set of a freshly started process of this
// benchmark that runs the road (a forked copy would count this process's pages into its peak).
long RoadPeakKb(const fs::path& dir, int64_t rows) {
    const TProcessResult r = RunProcess({"/proc/self/exe", RoadFlag, dir.string(), std::to_string(rows)});
    if (r.Status != 0) throw sba::Exception("the road of " + std::to_string(rows) + " rows failed: " + r.Output);
    return r.PeakKb;
}

// ---- Key resolution through secondary tables

constexpr int64_t KeysPerTable = 100000;
const char* const KeyTables[] = {"Host", "Script", "VuserGroup"};
constexpr int KeyColumns[] = {7, 8, 5};  // Host ID, Script ID, Group ID of Event_meter

std::string KeyName(int table, int64_t k) { return std::string(1, "hsg"[table]) + std::to_string(k); }

// Fills the three tables with their keys (ids 0 .. KeysPerTable - 1) in one transaction.
void FillKeyTables(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int t = 0; t < 3; ++t) {
        sqlite3_stmt* st = nullptr;
        const std::string cols = t == 0   ? "(\"Host ID\", \"Host Name\")"
                                 : t == 1 ? "(\"Script ID\", \"Script Name\")"
                                          : "(\"Group ID\", \"Group Name\")";
        sqlite3_prepare_v2(db, (std::string("INSERT INTO \"") + KeyTables[t] + "\" " + cols + " VALUES (?, ?)").c_str(),
                           -1, &st, nullptr);
        for (int64_t k = 0; k < KeysPerTable; ++k) {
            const std::string name = KeyName(t, k);
            sqlite3_bind_int64(st, 1, k);
            sqlite3_bind_text(st, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The rows of the loader road with three of their ids given as texts (resolved by the fact table
// through the secondary tables) or as ids. Answers the seconds of the road; writeSec the part
// spent writing the text file.
double KeyRoad(const fs::path& dir, int64_t rows, bool texts, double& writeSec) {
    const std::string path = NewAnalysisDatabase(dir, "keys.mdb");
    FillKeyTables(path);
    sba::TSba_DatabaseDataModule database(JetConfig(path));
    if (!database.Connect(false)) throw sba::Exception("no database");
    sba::TSba_LoaderMetadataDataModule md;
    md.Connect(&database);
    std::vector<std::unique_ptr<sba::TSba_DbSecondaryTable>> tables;
    std::vector<sba::TSba_DbSecondaryTable*> linked;
    for (const char* name : KeyTables) {
        tables.push_back(std::make_unique<sba::TSba_DbSecondaryTable>(&md, name));
        if (tables.back()->RowCount != KeysPerTable) throw sba::Exception(std::string("keys missing in ") + name);
        linked.push_back(tables.back().get());
    }
    sba::TSba_DbFactTable fact(&md, "Event_meter");
    fact.LinkSecondaryTables(linked);
    fact.IdsResolved = !texts;
    fact.Open();
    std::vector<std::string> names[3];
    for (int t = 0; t < 3; ++t)
        for (int64_t k = 0; k < KeysPerTable; ++k) names[t].push_back(KeyName(t, k));

    const auto t0 = Clock::now();
    for (int64_t n = 0; n < rows; ++n) {
        FillCells(fact, n);
        for (int t = 0; t < 3; ++t) {
            const int64_t k = (n * (2 * t + 7)) % KeysPerTable;
            if (texts) fact.SetString(KeyColumns[t], names[t][static_cast<size_t>(k)]);
            else fact.SetInt(KeyColumns[t], static_cast<int32_t>(k));
        }
        fact.WriteRow(true);
    }
    fact.CloseTextFile();
    writeSec = Seconds(t0, Clock::now());
    fact.ImportTextFile(fact.TempDir, true);
    WaitForImport(md);
    const double sec = Seconds(t0, Clock::now());
    if (!CheckErrors(md)) throw sba::Exception("import failed");
    CheckStored(database, rows);
    const int64_t unresolved =
        database.Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter] WHERE [Host ID] < 0 OR [Script ID] < 0")
            ->Fields(0)
            .AsLargeInt();
    if (unresolved != 0) throw sba::Exception(sba::IntToStr(unresolved) + " rows unresolved");
    fact.Close(true);
    return sec;
}

// ---- PostgreSQL

std::string PgSource() {
    const char* host = std::getenv("PGHOST");
    const char* port = std::getenv("PGPORT");
    std::string s = host ? host : "";
    if (!s.empty() && port && *port) s += std::string(":") + port;
    return s;
}

std::string PgConnectionString(const std::string& database) {
    return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" + database +
           ";Data Source=" + PgSource() + ";OLE DB Services = -2";
}

// A server connection for the benchmark's own use, or null (and why) when no server answers.
std::unique_ptr<sba::TAdoConnection> ServerConnection(std::string& why) {
    const char* defaultDb = std::getenv("PGDATABASE");
    auto server = std::make_unique<sba::TAdoConnection>();
    server->ConnectionTimeout = 5;
    server->SetConnectionString(PgConnectionString(defaultDb && *defaultDb ? defaultDb : "postgres"));
    try {
        server->Open();
    } catch (const std::exception& e) {
        why = e.what();
        return nullptr;
    }
    return server;
}

const char* const PgDatabase = "sbabench_loader";

sba::DBConfigRec PgConfig(const fs::path& dir) {
    sba::DBConfigRec config;
    config.DBType = 2;
    config.CurrServer = PgSource();
    config.DataBaseName = PgDatabase;
    config.WinIntSec = true;
    config.StorageLoc = dir.string() + "/";
    config.PhStorageLoc = dir.string() + "/";
    return config;
}

// The remote road, from opening the database to closing it: the fact table hands over a file every
// RemoteFileRows rows, which is imported while the next one is written. The files are joined into one
// (outside the clock) for the references.
double PgLoaderRoad(sba::TAdoConnection& server, const fs::path& dir, int64_t rows, const fs::path& joined) {
    server.Execute(std::string("DROP DATABASE IF EXISTS [") + PgDatabase + "]");
    {
        sba::TSba_DatabaseDataModule database(PgConfig(dir));
        database.SetHideSqlErrors(true);
        if (!database.CreateDatabase()) throw sba::Exception("no server database");
    }
    std::vector<std::string> files;
    const auto t0 = Clock::now();
    {
        sba::TSba_DatabaseDataModule database(PgConfig(dir));
        database.SetHideSqlErrors(true);
        if (!database.Connect(true)) throw sba::Exception("no server database");
        sba::TSba_LoaderMetadataDataModule md;
        md.Connect(&database);
        md.SetRemoteServer(true);
        sba::TSba_DbFactTable table(&md, "Event_meter");
        // Each full file is imported where it lies (the files stay for the references).
        auto importFile = [&](sba::TSba_DbTable& t) {
            t.CloseTextFile();
            files.push_back(t.FileName);
            WaitForImport(md);
            md.ImportDataFromRemoteFile("Event_meter", t.FileName, "", "", false);
            t.ResetTextFile();
        };
        table.OnFileFull = [&](sba::TSba_DbTable* t) {
            if (t) importFile(*t);
        };
        for (int64_t n = 0; n < rows; ++n) {
            FillCells(table, n);
            table.WriteRow(true);
        }
        if (table.FileStarted) importFile(table);
        WaitForImport(md);
        if (!CheckErrors(md)) throw sba::Exception("server import failed");
    }
    const double sec = Seconds(t0, Clock::now());
    {
        std::FILE* out = std::fopen(joined.c_str(), "wb");
        if (!out) throw sba::Exception("cannot write " + joined.string());
        std::vector<char> block(1 << 20);
        for (const std::string& file : files) {
            std::FILE* in = std::fopen((dir / file).c_str(), "rb");
            if (!in) throw sba::Exception("cannot read " + file);
            for (size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;) std::fwrite(block.data(), 1, got, out);
            std::fclose(in);
            fs::remove(dir / file);
        }
        if (std::fclose(out) != 0) throw sba::Exception("cannot write " + joined.string());
    }
    return sec;
}

int64_t PgRows() {
    sba::TSba_DatabaseDataModule database(PgConfig(fs::path()));
    database.SetHideSqlErrors(true);
    if (!database.Connect(false)) throw sba::Exception("no server database");
    return database.Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsLargeInt();
}

void PgEmptyTable() {
    sba::TSba_DatabaseDataModule database(PgConfig(fs::path()));
    database.SetHideSqlErrors(true);
    if (!database.Connect(false)) throw sba::Exception("no server database");
    database.Connection().Execute("TRUNCATE TABLE [Event_meter]");
}

// One psql \copy of the joined file, timed as a whole process.
double PsqlCopy(const std::string& psql, const fs::path& joined) {
    const std::string cmd = psql + " -q -v ON_ERROR_STOP=1 -d " + PgDatabase + " -c \"\\copy event_meter FROM '" +
                            joined.string() + "' WITH (FORMAT text, DELIMITER ',')\" >/dev/null";
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    const double sec = Seconds(t0, Clock::now());
    if (rc != 0) throw sba::Exception("psql failed: " + cmd);
    return sec;
}

// A client loop: the joined file's bytes (read before the clock) sent in 1 MiB pieces through one
// COPY FROM STDIN, from the connection's open to its close.
double ClientCopyLoop(const std::string& bytes) {
    const auto t0 = Clock::now();
    const std::string conninfo = std::string("dbname=") + PgDatabase;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string why = PQerrorMessage(conn);
        PQfinish(conn);
        throw sba::Exception("no server connection: " + why);
    }
    PGresult* r = PQexec(conn, "COPY event_meter FROM STDIN WITH (FORMAT text, DELIMITER ',')");
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    bool ok = copying;
    for (size_t at = 0; ok && at < bytes.size(); at += 1 << 20)
        ok = PQputCopyData(conn, bytes.data() + at, static_cast<int>(std::min<size_t>(1 << 20, bytes.size() - at))) == 1;
    if (copying) ok = PQputCopyEnd(conn, ok ? nullptr : "failed") == 1 && ok;
    while (PGresult* end = PQgetResult(conn)) {
        ok = ok && PQresultStatus(end) == PGRES_COMMAND_OK;
        PQclear(end);
    }
    const std::string why = PQerrorMessage(conn);
    PQfinish(conn);
    const double sec = Seconds(t0, Clock::now());
    if (!ok) throw sba::Exception("the client COPY failed: " + why);
    return sec;
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (int rc = 0; ServeSpawnRequest(argc, argv, rc)) return rc;
    const auto prepare = [](const fs::path& work) {
        setenv("TMPDIR", work.c_str(), 1);  // the loader tables write their files into the work folder
        sba::SetMainThread();
        sba::ListDelimiter = ',';
        sba::SetJetTextDelimiter(',');
    };
    // The road alone, in the process whose peak memory is measured: <flag> <work folder> <rows>.
    if (argc == 4 && std::string(argv[1]) == RoadFlag) {
        prepare(argv[2]);
        sba::HideMessages = true;
        try {
            double w = 0;
            SqliteLoaderRoad(argv[2], CountArgument(argc, argv, 3, 0, Usage), w);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            return 1;
        }
    }
    if (argc < 2 || argc > 7) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t rows = CountArgument(argc, argv, 2, 1000000, Usage);
    const std::string psql = argc > 3 ? argv[3] : "psql";
    const int rounds = static_cast<int>(CountArgument(argc, argv, 4, 5, Usage));
    const int64_t smallRows = CountArgument(argc, argv, 5, 100000, Usage);
    const int64_t largeRows = CountArgument(argc, argv, 6, 3000000, Usage);
    prepare(dir);

    try {
        fs::create_directories(dir);
        const double n = static_cast<double>(rows);
        // Memory first, each in a fresh process.
        sba::HideMessages = true;
        const long smallKb = RoadPeakKb(dir, smallRows);
        const long largeKb = RoadPeakKb(dir, largeRows);

        TComparison shortForm("SQLite loader road, short numbers", "prepared-INSERT limit", 0.6);
        TComparison longForm("SQLite loader road, long exponent numbers", "prepared-INSERT limit", 0.5);
        std::vector<double> shortWrite, longWrite;
        PeriodValues();
        for (int round = 0; round < rounds; ++round) {
            double w = 0;
            sba::HideMessages = true;  // the automation server's default
            const double shortSec = SqliteLoaderRoad(dir, rows, w);
            shortWrite.push_back(w);
            const double limitSec = SqliteInsertLimit(dir, rows);
            sba::HideMessages = false;
            const double longSec = SqliteLoaderRoad(dir, rows, w);
            longWrite.push_back(w);
            shortForm.Add(shortSec, limitSec);
            longForm.Add(longSec, limitSec);
        }
        sba::HideMessages = true;

        TComparison keys("SQLite road, three texts resolved (100000 keys)", "the same rows with ids given", 0.7);
        std::vector<double> textWrite, idWrite;
        for (int round = 0; round < rounds; ++round) {
            double tw = 0, iw = 0;
            const double textSec = KeyRoad(dir, rows, true, tw);
            const double idSec = KeyRoad(dir, rows, false, iw);
            keys.Add(textSec, idSec);
            textWrite.push_back(tw);
            idWrite.push_back(iw);
        }

        std::string why;
        std::unique_ptr<sba::TAdoConnection> server = ServerConnection(why);
        const std::string road = "PostgreSQL loader road (" + std::to_string(sba::RemoteFileRows) + "-row files)";
        TComparison vsPsql(road, "one psql \\copy of one file", 0.5);
        TComparison vsLoop("PostgreSQL loader road", "client COPY FROM STDIN loop", 0);
        if (server) {
            const fs::path joined = dir / "pg_rows.txt";
            for (int round = 0; round < rounds; ++round) {
                const double roadSec = PgLoaderRoad(*server, dir, rows, joined);
                if (PgRows() != rows) throw sba::Exception("the server road stored another row count");
                PgEmptyTable();
                const double psqlSec = PsqlCopy(psql, joined);
                if (PgRows() != rows) throw sba::Exception("psql stored another row count");
                PgEmptyTable();
                std::string bytes;
                {
                    std::FILE* in = std::fopen(joined.c_str(), "rb");
                    if (!in) throw sba::Exception("cannot read " + joined.string());
                    bytes.resize(fs::file_size(joined));
                    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) throw sba::Exception("short read");
                    std::fclose(in);
                }
                const double loopSec = ClientCopyLoop(bytes);
                if (PgRows() != rows) throw sba::Exception("the client loop stored another row count");
                vsPsql.Add(roadSec, psqlSec);
                vsLoop.Add(roadSec, loopSec);
            }
            fs::remove(joined);
            server->Execute(std::string("DROP DATABASE IF EXISTS [") + PgDatabase + "]");
        }

        std::printf("rows %lld, %d paired rounds, 17-column Event_meter; SQLite: WAL, synchronous NORMAL on both sides\n",
                    static_cast<long long>(rows), rounds);
        TComparison::PrintHeader();
        shortForm.Print(n);
        longForm.Print(n);
        keys.Print(n);
        if (server) {
            vsPsql.Print(n);
            vsLoop.Print(n);
            std::printf("PostgreSQL server: %s\n", PgServerSettings(psql).c_str());
        } else {
            std::printf("PostgreSQL: no server answers (%s)\n", why.c_str());
        }
        std::printf("writing the text file (median): short numbers %.3f s, long %.3f s; texts resolved %.3f s, ids %.3f s\n",
                    Median(shortWrite), Median(longWrite), Median(textWrite), Median(idWrite));
        const double growth = static_cast<double>(largeKb) / static_cast<double>(smallKb);
        std::printf("peak memory of the road: %lld rows %ld kB, %lld rows %ld kB, ratio %.2f (goal <= 1.20 %s)\n",
                    static_cast<long long>(largeRows), largeKb, static_cast<long long>(smallRows), smallKb, growth,
                    growth <= 1.2 ? "met" : "MISSED");
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
