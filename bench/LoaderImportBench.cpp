// The loaders' road end to end: fact rows written through a loader fact table into delimited text
// files and bulk-imported by the loader metadata module, against a plain loop that binds the same
// values into one prepared INSERT in one transaction; and the same rows resolving three text columns
// through secondary tables of 100000 keys each, against the rows with their ids given. With a
// PostgreSQL server in the PG* environment the road into a server database (files handed over every
// 70000 rows) is measured beside psql's \copy of the same files.
//   sba_bench_loader_import <work folder> [rows] [psql]
#include <sqlite3.h>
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
#include "DbBackend.h"
#include "JetText.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbCell.h"
#include "SbaDbFactTable.h"
#include "SbaDbSecondaryTable.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaSettings.h"
#include "SbaTextFileTable.h"
#include "SysUtils.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Columns = 17;
constexpr int64_t ServerFileRows = 70000;
const char* const Names[Columns] = {"Event Instance ID", "Event ID", "End Time", "Value", "Status1", "Group ID",
                                    "Vuser ID", "Host ID", "Script ID", "Result ID", "Think Time", "Wasted Time",
                                    "Tree Path ID", "Amaximum", "Aminimum", "AsumSq", "Acount"};
const bool IsInt[Columns] = {true, true, false, false, true, true, true, true, true,
                             true, false, false, true, false, false, false, false};

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The values of row n, as a loader puts them into its cells.
void FillCells(sba::TSba_DbTable& table, int64_t n) {
    for (int c = 0; c < Columns; ++c) {
        if (IsInt[c]) table.SetInt(c, static_cast<int32_t>(c == 0 ? n : (n * 7 + c) % 1000));
        else table.SetFloat(c, static_cast<double>((n * 13 + c * 101) % 100000) / 1000.0);
    }
}

std::string CreateTableSql(bool server) {
    std::string sql = "CREATE TABLE [Event_meter] (";
    for (int c = 0; c < Columns; ++c)
        sql += std::string(c ? ", " : "") + "[" + Names[c] + "] " +
               (IsInt[c] ? (server ? "Integer" : "Long") : (server ? "Float" : "Double"));
    return sql + ")";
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

double SqliteLoaderRoad(const fs::path& dir, int64_t rows, long& peakKb, double& writeSec) {
    sba::TSba_DatabaseDataModule database(JetConfig(NewAnalysisDatabase(dir, "loader.mdb")));
    if (!database.Connect(false)) throw sba::Exception("no database");
    sba::TSba_LoaderMetadataDataModule md;
    md.Connect(&database);
    sba::TSba_DbFactTable table(&md, "Event_meter");
    table.Open();

    const auto t0 = Clock::now();
    for (int64_t n = 0; n < rows; ++n) {
        FillCells(table, n);
        table.WriteRow(true);
    }
    table.CloseTextFile();
    writeSec = Seconds(t0, Clock::now());
    table.ImportTextFile(table.TempDir, true);
    WaitForImport(md);
    const double sec = Seconds(t0, Clock::now());
    peakKb = PeakRssKb();
    if (!CheckErrors(md)) throw sba::Exception("import failed");
    CheckStored(database, rows);
    table.Close(true);
    return sec;
}

double SqliteInsertLoop(const fs::path& dir, int64_t rows) {
    const std::string path = (dir / "loop.mdb").string();
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(path + s);
    sba::CreateSqliteDatabaseFile(path);
    {
        sba::TAdoConnection c;
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
        c.Open();
        c.Execute(CreateTableSql(false));
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string sql = "INSERT INTO Event_meter VALUES (?";
    for (int c = 1; c < Columns; ++c) sql += ",?";
    sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &st, nullptr);
    std::vector<sba::TSba_DbCell> cells(Columns);
    const auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int64_t n = 0; n < rows; ++n) {
        for (int c = 0; c < Columns; ++c) {
            sba::TSba_DbCell& cell = cells[static_cast<size_t>(c)];
            if (IsInt[c]) cell.IntValue = static_cast<int32_t>(c == 0 ? n : (n * 7 + c) % 1000);
            else cell.FloatValue = static_cast<double>((n * 13 + c * 101) % 100000) / 1000.0;
        }
        for (int c = 0; c < Columns; ++c) {
            if (IsInt[c]) sqlite3_bind_int64(st, c + 1, cells[static_cast<size_t>(c)].IntValue);
            else sqlite3_bind_double(st, c + 1, cells[static_cast<size_t>(c)].FloatValue);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double sec = Seconds(t0, Clock::now());
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sec;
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

// The remote road: the fact table hands over a file every 70000 rows, which is imported while the
// next one is written.
bool PgLoaderRoad(const fs::path& dir, int64_t rows, const std::string& psql, double& roadSec, double& copySec) {
    const char* defaultDb = std::getenv("PGDATABASE");
    sba::TAdoConnection server;
    server.ConnectionTimeout = 5;
    server.SetConnectionString(PgConnectionString(defaultDb && *defaultDb ? defaultDb : "postgres"));
    try {
        server.Open();
    } catch (const std::exception& e) {
        std::printf("PostgreSQL: no server answers (%s)\n", e.what());
        return false;
    }
    const std::string name = "sbabench_loader";
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    sba::DBConfigRec config;
    config.DBType = 2;
    config.CurrServer = PgSource();
    config.DataBaseName = name;
    config.WinIntSec = true;
    config.StorageLoc = dir.string() + "/";
    config.PhStorageLoc = dir.string() + "/";
    std::vector<std::string> files;
    {
        sba::TSba_DatabaseDataModule database(config);
        database.SetHideSqlErrors(true);
        if (!database.CreateDatabase() || !database.Connect(true)) throw sba::Exception("no server database");
        sba::TSba_LoaderMetadataDataModule md;
        md.Connect(&database);
        md.SetRemoteServer(true);
        sba::TSba_DbFactTable table(&md, "Event_meter");
        // Each full file is imported where it lies (the files stay for psql).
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

        const auto t0 = Clock::now();
        for (int64_t n = 0; n < rows; ++n) {
            FillCells(table, n);
            table.WriteRow(true);
        }
        if (table.FileStarted) importFile(table);
        WaitForImport(md);
        roadSec = Seconds(t0, Clock::now());
        if (!CheckErrors(md)) throw sba::Exception("server import failed");
        CheckStored(database, rows);

        // psql's \copy of the same files into an emptied table.
        database.Connection().Execute("DELETE FROM [Event_meter]");
        std::string script = (dir / "copy.sql").string();
        {
            std::FILE* f = std::fopen(script.c_str(), "wb");
            for (const std::string& file : files)
                std::fprintf(f, "\\copy event_meter FROM '%s' WITH (FORMAT text, DELIMITER ',')\n",
                             (dir / file).string().c_str());
            std::fclose(f);
        }
        const std::string cmd = psql + " -q -v ON_ERROR_STOP=1 -d " + name + " -f '" + script + "' >/dev/null";
        const auto c0 = Clock::now();
        const int rc = std::system(cmd.c_str());
        copySec = Seconds(c0, Clock::now());
        if (rc != 0) throw sba::Exception("psql failed: " + cmd);
        database.Connection().Close();
    }
    for (const std::string& file : files) fs::remove(dir / file);
    server.Execute("DROP DATABASE IF EXISTS [" + name + "]");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sba_bench_loader_import <work folder> [rows] [psql]\n";
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const std::string psql = argc > 3 ? argv[3] : "psql";
    fs::create_directories(dir);
    setenv("TMPDIR", dir.c_str(), 1);  // the loader tables write their files into the work folder
    sba::SetMainThread();
    sba::ListDelimiter = ',';
    sba::SetJetTextDelimiter(',');
    sba::HideMessages = true;  // the automation server's default

    try {
        auto rate = [&](double s) { return static_cast<double>(rows) / s; };
        long peakKb = 0;
        // The best of three (the machine is shared); the loader road runs first, so that the peak
        // memory is its own.
        double road = 1e300, loop = 1e300, write = 0;
        for (int i = 0; i < 3; ++i) {
            double w = 0;
            const double r = SqliteLoaderRoad(dir, rows, peakKb, w);
            if (r < road) {
                road = r;
                write = w;
            }
        }
        for (int i = 0; i < 3; ++i) loop = std::min(loop, SqliteInsertLoop(dir, rows));
        std::printf("rows                            %lld\n", static_cast<long long>(rows));
        std::printf("SQLite: rows -> fact table -> text file -> bulk import  %10.0f rows/s  (%.3f s)\n", rate(road), road);
        std::printf("SQLite:   of which writing the text file  %.3f s\n", write);
        std::printf("SQLite: prepared INSERT loop              %10.0f rows/s  (%.3f s)\n", rate(loop), loop);
        std::printf("SQLite: loader road / INSERT loop  %6.2f  (goal >= 0.5)\n", loop / road);
        std::printf("peak memory after the loader road  %ld kB\n", peakKb);

        double textRoad = 1e300, idRoad = 1e300, textWrite = 1e300, idWrite = 1e300;
        for (int i = 0; i < 3; ++i) {
            double w = 0;
            textRoad = std::min(textRoad, KeyRoad(dir, rows, true, w));
            textWrite = std::min(textWrite, w);
            idRoad = std::min(idRoad, KeyRoad(dir, rows, false, w));
            idWrite = std::min(idWrite, w);
        }
        std::printf("SQLite: three texts resolved through %lld-key tables  %10.0f rows/s  (%.3f s, writing %.3f s)\n",
                    static_cast<long long>(KeysPerTable), rate(textRoad), textRoad, textWrite);
        std::printf("SQLite: the same rows with their ids given           %10.0f rows/s  (%.3f s, writing %.3f s)\n",
                    rate(idRoad), idRoad, idWrite);
        std::printf("SQLite: texts resolved / ids given  %6.2f  (goal >= 0.7; writing alone %.2f)\n", idRoad / textRoad,
                    idWrite / textWrite);

        double pgRoad = 0, pgCopy = 0;
        if (PgLoaderRoad(dir, rows, psql, pgRoad, pgCopy)) {
            std::printf("PostgreSQL: rows -> 70000-row files -> BULK INSERT  %10.0f rows/s  (%.3f s)\n", rate(pgRoad), pgRoad);
            std::printf("PostgreSQL: psql \\copy of the same files  %10.0f rows/s  (%.3f s)\n", rate(pgCopy), pgCopy);
            std::printf("PostgreSQL: loader road / psql \\copy  %6.2f\n", pgCopy / pgRoad);
        }
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
