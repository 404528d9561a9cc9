// The Jet text-file import on SQLite against the sqlite3 shell's .import of the same file and against
// a plain loop that binds the same values from memory into one prepared INSERT in one transaction.
//   sba_bench_text_import <work folder> [rows] [sqlite3 shell] [repeats]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Columns = 17;
// Event_meter: 17 columns, integers and doubles.
const char* kDdl =
    "CREATE TABLE [Event_meter] ([Event Instance ID] Long, [Event ID] Long, [End Time] Double, [Value] Double, "
    "[Status1] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, "
    "[Think Time] Double, [Wasted Time] Double, [Tree Path ID] Long, [Amaximum] Double, [Aminimum] Double, "
    "[AsumSq] Double, [Acount] Double)";
const bool kIsInt[Columns] = {true, true, false, false, true, true, true, true, true, true,
                              false, false, true, false, false, false, false};

struct TRowValues {
    int64_t i[Columns];
    double d[Columns];
};

TRowValues MakeRow(int64_t n) {
    TRowValues r{};
    for (int c = 0; c < Columns; ++c) {
        if (kIsInt[c]) r.i[c] = c == 0 ? n : (n * 7 + c) % 1000;
        else r.d[c] = static_cast<double>((n * 13 + c * 101) % 100000) / 1000.0;
    }
    return r;
}

std::string NewDatabase(const std::filesystem::path& dir, const std::string& name) {
    std::string path = (dir / name).string();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
    sba::CreateSqliteDatabaseFile(path);
    sba::TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    c.Open();
    c.Execute(kDdl);
    return path;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int64_t CountRows(const std::string& path) {
    sba::TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    c.Open();
    return c.ExecuteQuery("SELECT Count(*) FROM [Event_meter]")->Fields(0).AsLargeInt();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sba_bench_text_import <work folder> [rows] [sqlite3 shell]\n";
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path dir = argv[1];
    int64_t rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    std::string shell = argc > 3 ? argv[3] : "sqlite3";
    fs::create_directories(dir);

    // The text file: a header line and one line per row, "," between values.
    fs::path file = dir / "Event_meter.txt";
    {
        std::ofstream out(file, std::ios::binary);
        std::string line;
        for (int c = 0; c < Columns; ++c) line += (c ? ",c" : "c") + std::to_string(c);
        out << line << "\r\n";
        std::string buffer;
        for (int64_t n = 0; n < rows; ++n) {
            TRowValues r = MakeRow(n);
            line.clear();
            for (int c = 0; c < Columns; ++c) {
                if (c) line += ',';
                line += kIsInt[c] ? std::to_string(r.i[c]) : sba::FloatToDotText(r.d[c]);
            }
            buffer += line;
            buffer += "\r\n";
            if (buffer.size() > (1 << 20)) {
                out << buffer;
                buffer.clear();
            }
        }
        out << buffer;
    }

    // Each road runs Repeats times on a fresh database; the best time counts (the machine is shared).
    const int Repeats = argc > 4 ? std::atoi(argv[4]) : 3;
    double importSec = 1e300, shellSec = 1e300, loopSec = 1e300;
    std::vector<TRowValues> values;
    values.reserve(static_cast<size_t>(rows));
    for (int64_t n = 0; n < rows; ++n) values.push_back(MakeRow(n));
    for (int round = 0; round < Repeats; ++round) {
        // 1. The Jet text-file import through the layer.
        std::string importDb = NewDatabase(dir, "import.mdb");
        {
            sba::TAdoConnection c;
            c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + importDb);
            c.Open();
            auto t0 = Clock::now();
            int64_t n = c.Execute("INSERT INTO [Event_meter] SELECT * FROM [Text; Database=" + dir.string() + "/].Event_meter.txt");
            importSec = std::min(importSec, Seconds(t0, Clock::now()));
            if (n != rows) {
                std::cerr << "import stored " << n << " rows\n";
                return 1;
            }
        }

        // 2. The sqlite3 shell's .import of the same file (header skipped).
        std::string shellDb = NewDatabase(dir, "shell.mdb");
        {
            std::string cmd = shell + " '" + shellDb + "' \".mode csv\" \".import --skip 1 '" + file.string() +
                              "' Event_meter\"";
            auto t0 = Clock::now();
            int rc = std::system(cmd.c_str());
            shellSec = std::min(shellSec, Seconds(t0, Clock::now()));
            if (rc != 0 || CountRows(shellDb) != rows) {
                std::cerr << "the shell's import failed: " << cmd << "\n";
                return 1;
            }
        }

        // 3. A plain loop binding values from memory into one prepared INSERT in one transaction.
        std::string loopDb = NewDatabase(dir, "loop.mdb");
        {
            sqlite3* db = nullptr;
            sqlite3_open_v2(loopDb.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
            sqlite3_stmt* st = nullptr;
            std::string sql = "INSERT INTO Event_meter VALUES (?";
            for (int c = 1; c < Columns; ++c) sql += ",?";
            sql += ")";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            auto t0 = Clock::now();
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (const auto& r : values) {
                for (int c = 0; c < Columns; ++c) {
                    if (kIsInt[c]) sqlite3_bind_int64(st, c + 1, r.i[c]);
                    else sqlite3_bind_double(st, c + 1, r.d[c]);
                }
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            loopSec = std::min(loopSec, Seconds(t0, Clock::now()));
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
    }

    auto rate = [&](double s) { return static_cast<double>(rows) / s; };
    std::printf("rows                      %lld\n", static_cast<long long>(rows));
    std::printf("Jet text-file import      %10.0f rows/s  (%.3f s)\n", rate(importSec), importSec);
    std::printf("sqlite3 shell .import     %10.0f rows/s  (%.3f s)\n", rate(shellSec), shellSec);
    std::printf("prepared INSERT loop      %10.0f rows/s  (%.3f s)\n", rate(loopSec), loopSec);
    std::printf("import / shell .import    %6.2f  (goal >= 1.5)\n", shellSec / importSec);
    std::printf("import / INSERT loop      %6.2f  (goal >= 0.7)\n", loopSec / importSec);
    return 0;
}
