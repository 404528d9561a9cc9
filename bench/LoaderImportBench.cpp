// The loaders' road end to end: fact rows written row by row from a cell buffer into delimited text
// files and bulk-imported by the loader metadata module, against a plain loop that binds the same
// values into one prepared INSERT in one transaction. With a PostgreSQL server in the PG*
// environment the same road into a server database is measured beside psql's \copy of the files.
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

// The values of row n, as a loader would put them into its cells.
void FillCells(std::vector<sba::TSba_DbCell>& cells, int64_t n) {
    for (int c = 0; c < Columns; ++c) {
        sba::TSba_DbCell& cell = cells[static_cast<size_t>(c)];
        if (IsInt[c]) cell.IntValue = static_cast<int32_t>(c == 0 ? n : (n * 7 + c) % 1000);
        else cell.FloatValue = static_cast<double>((n * 13 + c * 101) % 100000) / 1000.0;
    }
}

// A loader table's text-file writer: one line per row from the cells by their declared kinds,
// formatted in memory and written in large pieces.
class TRowWriter {
public:
    TRowWriter(const std::string& path, bool header) : file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) throw sba::EInOutError("Cannot create " + path);
        if (header) {
            for (int c = 0; c < Columns; ++c) {
                if (c) buffer_ += delimiter_;
                buffer_ += Names[c];
            }
            buffer_ += "\r\n";
        }
    }
    ~TRowWriter() { Close(); }
    void WriteRow(const std::vector<sba::TSba_DbCell>& cells) {
        for (int c = 0; c < Columns; ++c) {
            if (c) buffer_ += delimiter_;
            const sba::TSba_DbCell& cell = cells[static_cast<size_t>(c)];
            if (cell.DeclaredKind == sba::CellKindInteger) {
                char digits[16];
                buffer_.append(digits, std::to_chars(digits, digits + sizeof digits, cell.IntValue).ptr);
            }
            else if (cell.DeclaredKind == sba::CellKindFloat) sba::AppendImportFileFloatText(buffer_, cell.FloatValue);
            else buffer_ += cell.TextValue;
        }
        buffer_ += "\r\n";
        if (buffer_.size() >= (1u << 20)) Flush();
    }
    void Close() {
        if (!file_) return;
        Flush();
        std::fclose(file_);
        file_ = nullptr;
    }

private:
    void Flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
        buffer_.clear();
    }
    std::FILE* file_;
    std::string buffer_;
    char delimiter_ = sba::GetListDelimiter();
};

std::vector<sba::TSba_DbCell> NewCells() {
    std::vector<sba::TSba_DbCell> cells(Columns);
    for (int c = 0; c < Columns; ++c)
        cells[static_cast<size_t>(c)].DeclaredKind = IsInt[c] ? sba::CellKindInteger : sba::CellKindFloat;
    return cells;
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

double SqliteLoaderRoad(const fs::path& dir, int64_t rows, long& peakKb, double& writeSec) {
    const std::string db = (dir / "loader.mdb").string();
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(db + s);
    sba::CreateSqliteDatabaseFile(db);
    sba::DBConfigRec config;
    config.DBPath = db;
    config.DBType = 0;
    sba::TSba_DatabaseDataModule database(config);
    if (!database.Connect(false)) throw sba::Exception("no database");
    database.Connection().Execute(CreateTableSql(false));
    sba::TSba_LoaderMetadataDataModule md;
    md.Connect(&database);

    const auto t0 = Clock::now();
    const std::string name = "1Event_meter.txt";
    {
        auto cells = NewCells();
        TRowWriter writer((dir / name).string(), true);
        for (int64_t n = 0; n < rows; ++n) {
            FillCells(cells, n);
            writer.WriteRow(cells);
        }
    }
    writeSec = Seconds(t0, Clock::now());
    md.ImportDataFromFile(nullptr, "Event_meter", dir.string() + "/", name);
    WaitForImport(md);
    const double sec = Seconds(t0, Clock::now());
    peakKb = PeakRssKb();
    if (!CheckErrors(md)) throw sba::Exception("import failed");
    const int64_t stored =
        database.Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsLargeInt();
    if (stored != rows) throw sba::Exception("stored " + sba::IntToStr(stored) + " rows");
    fs::remove(dir / name);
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
    auto cells = NewCells();
    const auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int64_t n = 0; n < rows; ++n) {
        FillCells(cells, n);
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

// Files of at most 70000 rows, each imported while the next one is written (the remote road).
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
    server.Execute("CREATE DATABASE [" + name + "]");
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
        database.SetAttached(true);
        if (!database.Connect(true)) throw sba::Exception("no server database");
        database.Connection().Execute(CreateTableSql(true));
        sba::TSba_LoaderMetadataDataModule md;
        md.Connect(&database);

        const auto t0 = Clock::now();
        auto cells = NewCells();
        int64_t n = 0;
        while (n < rows) {
            const std::string file = sba::IntToStr(static_cast<int64_t>(files.size()) + 1) + "Event_meter.txt";
            files.push_back(file);
            {
                TRowWriter writer((dir / file).string(), false);
                for (int64_t i = 0; i < ServerFileRows && n < rows; ++i, ++n) {
                    FillCells(cells, n);
                    writer.WriteRow(cells);
                }
            }
            WaitForImport(md);
            md.ImportDataFromRemoteFile("Event_meter", file, "", "", false);
        }
        WaitForImport(md);
        roadSec = Seconds(t0, Clock::now());
        if (!CheckErrors(md)) throw sba::Exception("server import failed");
        const int64_t stored =
            database.Connection().ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsLargeInt();
        if (stored != rows) throw sba::Exception("server stored " + sba::IntToStr(stored) + " rows");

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
    const fs::path dir = argv[1];
    const int64_t rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    const std::string psql = argc > 3 ? argv[3] : "psql";
    fs::create_directories(dir);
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
        std::printf("SQLite: rows -> text file -> bulk import  %10.0f rows/s  (%.3f s)\n", rate(road), road);
        std::printf("SQLite:   of which writing the text file  %.3f s\n", write);
        std::printf("SQLite: prepared INSERT loop              %10.0f rows/s  (%.3f s)\n", rate(loop), loop);
        std::printf("SQLite: loader road / INSERT loop  %6.2f  (goal >= 0.5)\n", loop / road);
        std::printf("peak memory after the loader road  %ld kB\n", peakKb);

        double pgRoad = 0, pgCopy = 0;
        if (PgLoaderRoad(dir, rows, psql, pgRoad, pgCopy)) {
            std::printf("PostgreSQL: rows -> files -> BULK INSERT  %10.0f rows/s  (%.3f s)\n", rate(pgRoad), pgRoad);
            std::printf("PostgreSQL: psql \\copy of the same files  %10.0f rows/s  (%.3f s)\n", rate(pgCopy), pgCopy);
            std::printf("PostgreSQL: loader road / psql \\copy  %6.2f\n", pgCopy / pgRoad);
        }
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
