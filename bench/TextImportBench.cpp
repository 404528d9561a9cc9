// The Jet text-file import on SQLite, in paired rounds against two references measured in the same
// run: the sqlite3 shell's .import of the same file into a database the shell created with its own
// defaults (timed as a whole process), and the prepared-INSERT limit (the same values, computed
// before the clock starts, bound into one prepared INSERT in one transaction, with the project's
// settings). The project's side is timed from opening its connection to closing it (the closing
// checkpoint included), as is the limit.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "BenchHelp.h"
#include "PairedRounds.h"
#include "SqliteInsert.h"
#include "SysUtils.h"

namespace {

using namespace sba::bench;
namespace fs = std::filesystem;

const char* const Usage =
    "usage: sba_bench_text_import <work folder> [rows] [sqlite3 shell] [rounds]\n"
    "  work folder    where the text file and the databases are written (created if missing)\n"
    "  rows           rows of the 17-column Event_meter file (default 1000000)\n"
    "  sqlite3 shell  the sqlite3 command-line shell (default sqlite3)\n"
    "  rounds         paired rounds; each runs the import and both references back to back (default 5)\n";

// Must agree with the column list of kDdl and the flags in kIsInt.
constexpr int Columns = 17;
// Event_meter: 17 columns, integers and doubles.
const char* kDdl =
    "CREATE TABLE [Event_meter] ([Event Instance ID] Long, [Event ID] Long, [End Time] Double, [Value] Double, "
    "[Status1] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, "
    "[Think Time] Double, [Wasted Time] Double, [Tree Path ID] Long, [Amaximum] Double, [Aminimum] Double, "
    "[AsumSq] Double, [Acount] Double)";
// In the order of kDdl: true for Long, false for Double. A flag out of step would write and bind
// the zero of the unused array instead of the value.
const bool kIsInt[Columns] = {true, true, false, false, true, true, true, true, true, true,
                              false, false, true, false, false, false, false};

// For a given column one of the two arrays holds the value, as kIsInt says, and the other stays 0.
// A row takes 272 bytes, so a million rows need about 272 MB in memory.
struct TRowValues {
    int64_t i[Columns];
    double d[Columns];
};

// Depends on n alone, so the text file and the bound values agree without being compared. Row 5
// has 5 in column 0, (35 + 1) % 1000 = 36 in column 1 and (65 + 202) / 1000 = 0.267 in column 2.
// Doubles stay below 100 with at most three decimals.
TRowValues MakeRow(int64_t n) {
    TRowValues r{};
    for (int c = 0; c < Columns; ++c) {
        if (kIsInt[c]) r.i[c] = c == 0 ? n : (n * 7 + c) % 1000;
        else r.d[c] = static_cast<double>((n * 13 + c * 101) % 100000) / 1000.0;
    }
    return r;
}

void RemoveDatabase(const std::string& path) {
    // Side files left by an earlier database must not meet the new one of the same name. Removing
    // a file that does not exist is no error.
    for (const char* s : {"", "-wal", "-shm", "-journal"}) fs::remove(path + s);
}

std::string JetSource(const std::string& path) { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path; }

// A database made by the project's creation call, with the table.
std::string NewDatabase(const fs::path& dir, const std::string& name) {
    std::string path = (dir / name).string();
    RemoveDatabase(path);
    sba::CreateSqliteDatabaseFile(path);
    sba::TAdoConnection c;
    c.SetConnectionString(JetSource(path));
    c.Open();
    c.Execute(kDdl);
    return path;
}

// A database the shell creates with its own defaults (rollback journal, synchronous FULL), with the table.
std::string NewShellDatabase(const fs::path& dir, const std::string& shell) {
    std::string path = (dir / "shell.db").string();
    RemoveDatabase(path);
    // The statement contains no single quote, so it reaches the sqlite3 shell as one argument.
    const std::string cmd = shell + " '" + path + "' '" + kDdl + "'";
    if (std::system(cmd.c_str()) != 0) throw sba::Exception("the shell did not create its database: " + cmd);
    return path;
}

// Rows and the sum of [Value] of a database, to check that every side stored the same rows.
std::string Contents(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out = "?";
    if (sqlite3_prepare_v2(db, "SELECT count(*), sum(\"Value\"), sum(\"Group ID\") FROM Event_meter", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        char buf[128];
        // The sum of doubles is compared as text with six decimals, so differences smaller than
        // that do not count.
        std::snprintf(buf, sizeof buf, "%lld rows, sums %.6f %lld", sqlite3_column_int64(st, 0),
                      sqlite3_column_double(st, 1), sqlite3_column_int64(st, 2));
        out = buf;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

void WriteTextFile(const fs::path& file, int64_t rows) {
    // A header line and one line per row, "," between values, as the loaders write it.
    std::ofstream out(file, std::ios::binary);
    std::string line;
    // Gives c0,c1,...,c16. The names differ from those of the table, so the columns are matched by
    // position.
    for (int c = 0; c < Columns; ++c) line += (c ? ",c" : "c") + std::to_string(c);
    out << line << "\r\n";
    std::string buffer;
    for (int64_t n = 0; n < rows; ++n) {
        TRowValues r = MakeRow(n);
        line.clear();
        for (int c = 0; c < Columns; ++c) {
            if (c) line += ',';
            // The decimal mark must not be a comma, which would split the value into two fields.
            line += kIsInt[c] ? std::to_string(r.i[c]) : sba::FloatToDotText(r.d[c]);
        }
        buffer += line;
        buffer += "\r\n";
        // Written out in pieces of about 1 MiB to keep memory small; the remainder follows after
        // the loop.
        if (buffer.size() > (1 << 20)) {
            out << buffer;
            buffer.clear();
        }
    }
    out << buffer;
    // A failed write leaves the stream in its error state, so this one check after the flush also
    // covers the writes before it.
    if (!out.flush()) throw sba::Exception("cannot write " + file.string());
}

// Creates the database before the clock starts, then times opening, importing and closing. The
// source is Event_meter.txt in dir, which main must have written. A row count other than the
// expected one throws, so a partial import does not enter the comparison.
double ProjectImport(const fs::path& dir, int64_t rows, std::string& path) {
    path = NewDatabase(dir, "import.mdb");
    const auto t0 = Clock::now();
    int64_t n = 0;
    {
        sba::TAdoConnection c;
        c.SetConnectionString(JetSource(path));
        c.Open();
        n = c.Execute("INSERT INTO [Event_meter] SELECT * FROM [Text; Database=" + dir.string() + "/].Event_meter.txt");
        c.Close();
    }
    const double sec = Seconds(t0, Clock::now());
    if (n != rows) throw sba::Exception("the import stored " + std::to_string(n) + " rows");
    return sec;
}

double ShellImport(const fs::path& dir, const fs::path& file, const std::string& shell, std::string& path) {
    path = NewShellDatabase(dir, shell);
    // The double quotes make the whole .import command one argument, and the single quotes inside
    // keep the file name together. --skip 1 passes over the header, which would otherwise be
    // stored as a row because the table already exists.
    const std::string cmd = shell + " '" + path + "' \".import --csv --skip 1 '" + file.string() + "' Event_meter\"";
    const auto t0 = Clock::now();
    const int rc = std::system(cmd.c_str());
    const double sec = Seconds(t0, Clock::now());
    if (rc != 0) throw sba::Exception("the shell's import failed: " + cmd);
    return sec;
}

// The lower bound for the import: no text is parsed and no row computed while the clock runs.
// Opening, preparing, one transaction, the checkpoint and closing are timed.
double InsertLimit(const fs::path& dir, const std::vector<TRowValues>& values, std::string& path) {
    path = NewDatabase(dir, "limit.mdb");
    const auto t0 = Clock::now();
    sqlite3* db = sba::bench::OpenForInsert(path);
    sqlite3_stmt* st = sba::bench::PrepareRowInsert(db, "Event_meter", Columns);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& r : values) {
        for (int c = 0; c < Columns; ++c) {
            if (kIsInt[c]) sqlite3_bind_int64(st, c + 1, r.i[c]);
            else sqlite3_bind_double(st, c + 1, r.d[c]);
        }
        // A finished INSERT answers SQLITE_DONE; other results stop the benchmark, since a missing
        // row would make the limit look faster.
        if (sqlite3_step(st) != SQLITE_DONE) throw sba::Exception(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    // Moves the log into the database file and empties it, so that this cost falls inside the time
    // as it does for the import. It has to follow the COMMIT.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(db);
    return Seconds(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 2 || argc > 5) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t rows = CountArgument(argc, argv, 2, 1000000, Usage);
    const std::string shell = argc > 3 ? argv[3] : "sqlite3";
    const int rounds = static_cast<int>(CountArgument(argc, argv, 4, 5, Usage));
    try {
        fs::create_directories(dir);
        const fs::path file = dir / "Event_meter.txt";
        WriteTextFile(file, rows);
        // Computed once before the rounds, in the same row order as the text file.
        std::vector<TRowValues> values;
        values.reserve(static_cast<size_t>(rows));
        for (int64_t n = 0; n < rows; ++n) values.push_back(MakeRow(n));

        // The goals are reference time divided by import time. An import of 5 s meets them when
        // the shell takes at least 9 s (1.8) and the limit at least 4.5 s (0.9).
        TComparison vsShell("Jet text import (WAL, synchronous NORMAL)", "shell .import (its defaults)", 1.8);
        TComparison vsLimit("Jet text import", "prepared-INSERT limit (same settings)", 0.9);
        for (int round = 0; round < rounds; ++round) {
            std::string importDb, shellDb, limitDb;
            const double importSec = ProjectImport(dir, rows, importDb);
            const double shellSec = ShellImport(dir, file, shell, shellDb);
            const double limitSec = InsertLimit(dir, values, limitDb);
            vsShell.Add(importSec, shellSec);
            vsLimit.Add(importSec, limitSec);
            // Checking the first round is enough for the contents, as later rounds repeat the same
            // inputs. It runs outside the timed parts, and the exception names the database that
            // differs.
            if (round == 0) {
                const std::string want = Contents(limitDb);
                for (const std::string& db : {importDb, shellDb})
                    if (Contents(db) != want)
                        throw sba::Exception(db + " holds " + Contents(db) + ", the limit's database " + want);
            }
        }
        std::printf("rows %lld, %d paired rounds, 17-column Event_meter\n", static_cast<long long>(rows), rounds);
        TComparison::PrintHeader();
        vsShell.Print(static_cast<double>(rows));
        vsLimit.Print(static_cast<double>(rows));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
}
