// Whole imports of generated runs across sizes and generations, each into a fresh SQLite session
// through `sba import` (the result manager's AddResult), timed as a whole process with its peak
// memory, against references measured in the same run over the same fact rows (the rows of the
// "_meter" tables the import stored): the prepared-INSERT limit (the rows bound from memory into one
// prepared INSERT per table in one transaction, with the project's settings, timed from the open to
// the close) and the sqlite3 shell's .import of the same rows into a database it created with its
// own defaults (timed as a whole process). Every import is checked against the generator's
// manifest. Every import runs in a private installation (links to the build's programs, a copy of its
// data folder holding the run's "UserDefinedDP.ini", a product ini naming the aggregation settings), so
// that no setting of the machine decides what is stored. Then the same run imported ten times into one
// session: the tenth against the first. The table is printed and written as CSV.
#include <poll.h>
#include <sqlite3.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "StringList.h"
#include "PairedRounds.h"
#include "SysUtils.h"

#ifndef SBA_BUILD_TYPE
#define SBA_BUILD_TYPE "unknown"
#endif

namespace {

using namespace sba::bench;
namespace fs = std::filesystem;

const char* const Usage =
    "usage: sba_bench_import <work folder> <bin folder> [preset] [rounds] [sqlite3 shell] [csv file]\n"
    "  work folder    where runs, sessions and reference databases are written (created if missing)\n"
    "  bin folder     the folder of the sba and gen_run programs (the build's bin/)\n"
    "  preset         quick (a laptop: 10 and 100 vusers, 10 minutes and 1 hour, aggregation off; the\n"
    "                 largest also with aggregation on and in summary mode) or full (10, 100 and 1000\n"
    "                 vusers x 10 minutes, 1 hour and 4 hours, each in the three modes); both\n"
    "                 generations (default quick)\n"
    "  rounds         paired rounds per run: the import and its references back to back (default 3)\n"
    "  sqlite3 shell  the sqlite3 command-line shell (default sqlite3)\n"
    "  csv file       where the table is written as CSV (default <work folder>/import_matrix.csv)\n"
    "  psql           the psql program; with PGHOST or PGPORT set, the largest run of each generation is\n"
    "                 also imported into that server (on this computer) in remote mode (as 0.0.0.0) and in\n"
    "                 local mode (as 127.0.0.1), against psql's \\copy of the same rows (default psql)\n";

// One transaction per vuser every 6 seconds.
constexpr int SecondsPerTransaction = 6;

struct TRunSpec {
    int Generation;
    int Vusers;
    int Duration;  // seconds
    std::string Name() const {
        return "g" + std::to_string(Generation) + "_v" + std::to_string(Vusers) + "_d" + std::to_string(Duration);
    }
};

// How a run is imported: complete data with aggregation off or on (5 s), or its summary data only.
enum class TMode { Off, Aggregated, Summary };

const char* ModeName(TMode m) {
    switch (m) {
        case TMode::Off: return "off";
        case TMode::Aggregated: return "agg5";
        case TMode::Summary: return "summary";
    }
    return "?";
}

// The product ini's "Data Config" of a mode: explicit, so that no default decides.
const char* ProductIni(TMode m) {
    return m == TMode::Aggregated ? "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=1\r\nAggSecGran=5\r\n"
                                  : "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n";
}

struct TCase {
    TRunSpec Run;
    TMode Mode;
    std::string Name() const { return Run.Name() + "_" + ModeName(Mode); }
};

struct TProcessResult {
    int Status = -1;
    double Seconds = 0;
    long PeakKb = 0;
    std::string Output;
    // Seconds from the start to the first progress figure of at least 2, 49 and 80 ("NN%" in the output).
    double Band[3] = {-1, -1, -1};
    // The most bytes the watched folder held while the child ran (looked at every 10 ms).
    uint64_t PeakFolderBytes = 0;
};

uint64_t FolderBytes(const fs::path& folder) {
    uint64_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2)) n += it->file_size(e2);
    }
    return n;
}

// The progress figures in the output from `from` on; the bands they reach are stamped `at`.
void StampBands(TProcessResult& r, size_t from, double at) {
    static constexpr int Limits[3] = {2, 49, 80};
    for (size_t pct = r.Output.find('%', from); pct != std::string::npos; pct = r.Output.find('%', pct + 1)) {
        size_t b = pct;
        while (b > 0 && r.Output[b - 1] >= '0' && r.Output[b - 1] <= '9') --b;
        if (b == pct) continue;
        const int value = std::atoi(r.Output.c_str() + b);
        for (int i = 0; i < 3; ++i)
            if (value >= Limits[i] && r.Band[i] < 0) r.Band[i] = at;
    }
}

// The peak resident size of a running process in kB (VmHWM), 0 when it is gone. The child's rusage
// is no measure: Linux carries the forking parent's peak across exec.
long PeakResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs argv[0] with its arguments, its output captured; wall time and peak memory of the child.
TProcessResult RunProcess(const std::vector<std::string>& argv, const fs::path& watched = fs::path()) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw sba::Exception("pipe failed");
    std::fflush(nullptr);
    const auto t0 = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw sba::Exception("fork failed");
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    TProcessResult r;
    char buf[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 10);
        if (!watched.empty()) r.PeakFolderBytes = std::max(r.PeakFolderBytes, FolderBytes(watched));
        r.PeakKb = std::max(r.PeakKb, PeakResidentKb(child));
        if (ready == 0) continue;
        if (ready < 0 && errno == EINTR) continue;
        const ssize_t got = ::read(pipeFds[0], buf, sizeof buf);
        if (got <= 0) break;
        const size_t from = r.Output.size() > 4 ? r.Output.size() - 4 : 0;
        r.Output.append(buf, static_cast<size_t>(got));
        StampBands(r, from, Seconds(t0, Clock::now()));
    }
    ::close(pipeFds[0]);
    // The last look before the child is reaped (its memory may still be mapped).
    r.PeakKb = std::max(r.PeakKb, PeakResidentKb(child));
    int status = 0;
    ::waitpid(child, &status, 0);
    r.Seconds = Seconds(t0, Clock::now());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TProcessResult Shell(const std::string& command) {
    return RunProcess({"/bin/sh", "-c", command});
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// ---- The imported database

struct TTable {
    std::string Name;
    std::string Schema;  // CREATE TABLE statement
    int Columns = 0;
    std::vector<std::vector<sqlite3_value*>> Rows;
};

struct TDb {
    sqlite3* Db = nullptr;
    explicit TDb(const std::string& path, bool readOnly = true) {
        if (sqlite3_open_v2(path.c_str(), &Db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            throw sba::Exception("cannot open " + path);
    }
    ~TDb() { sqlite3_close(Db); }
    TDb(const TDb&) = delete;
    TDb& operator=(const TDb&) = delete;
    int64_t Count(const std::string& table) const {
        sqlite3_stmt* st = nullptr;
        int64_t n = -1;
        const std::string sql = "SELECT count(*) FROM \"" + table + "\"";
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
};

// The fact tables (names ending in "_meter") of a database with their rows, held in memory.
std::vector<TTable> FactTables(const std::string& path) {
    TDb db(path);
    std::vector<TTable> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Db, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name LIKE '%\\_meter' ESCAPE '\\'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        TTable t;
        t.Name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        t.Schema = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        tables.push_back(std::move(t));
    }
    sqlite3_finalize(st);
    for (TTable& t : tables) {
        const std::string sql = "SELECT * FROM \"" + t.Name + "\"";
        sqlite3_prepare_v2(db.Db, sql.c_str(), -1, &st, nullptr);
        t.Columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row(static_cast<size_t>(t.Columns));
            for (int c = 0; c < t.Columns; ++c) row[static_cast<size_t>(c)] = sqlite3_value_dup(sqlite3_column_value(st, c));
            t.Rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
    }
    return tables;
}

void FreeRows(std::vector<TTable>& tables) {
    for (TTable& t : tables)
        for (auto& row : t.Rows)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
}

// Rows of the tables that are no fact tables (the map tables and the rest), of a database.
int64_t MapRows(const std::string& path) {
    TDb db(path);
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE '%\\_meter' ESCAPE '\\'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    int64_t n = 0;
    for (const std::string& name : names) n += std::max<int64_t>(0, db.Count(name));
    return n;
}

int64_t RowCount(const std::vector<TTable>& tables) {
    int64_t n = 0;
    for (const TTable& t : tables) n += static_cast<int64_t>(t.Rows.size());
    return n;
}

// The prepared-INSERT limit on an empty copy of the template (the project's settings), open to close.
double InsertLimit(const std::string& templ, const std::string& path, const std::vector<TTable>& tables) {
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(path + s);
    fs::copy_file(templ, path);
    const auto t0 = Clock::now();
    {
        TDb db(path, false);
        sqlite3_exec(db.Db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN", nullptr, nullptr, nullptr);
        for (const TTable& t : tables) {
            std::string sql = "INSERT INTO \"" + t.Name + "\" VALUES (?";
            for (int c = 1; c < t.Columns; ++c) sql += ",?";
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db.Db, (sql + ")").c_str(), -1, &st, nullptr) != SQLITE_OK)
                throw sba::Exception(sqlite3_errmsg(db.Db));
            for (const auto& row : t.Rows) {
                for (int c = 0; c < t.Columns; ++c) sqlite3_bind_value(st, c + 1, row[static_cast<size_t>(c)]);
                if (sqlite3_step(st) != SQLITE_DONE) throw sba::Exception(sqlite3_errmsg(db.Db));
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        sqlite3_exec(db.Db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(db.Db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    return Seconds(t0, Clock::now());
}

// The shell's .import of CSV copies of the same rows (written outside the clock) into a database the
// shell creates with its own defaults; one shell process, timed whole. The bytes of each table's CSV
// text go into `textBytes`.
double ShellImport(const std::string& shell, const fs::path& dir, const std::string& imported,
                   const std::vector<TTable>& tables, std::map<std::string, uint64_t>& textBytes) {
    const std::string db = (dir / "shell.db").string();
    for (const char* s : {"", "-journal", "-wal", "-shm"}) fs::remove(db + s);
    std::string schema;
    std::string imports;
    for (const TTable& t : tables) {
        schema += t.Schema + ";\n";
        const fs::path csv = dir / (t.Name + ".csv");
        if (Shell(shell + " -csv " + Quote(imported) + " " + Quote("SELECT * FROM \"" + t.Name + "\"") + " > " +
                  Quote(csv.string()))
                .Status != 0)
            throw sba::Exception("the shell did not export " + t.Name);
        textBytes[t.Name] = fs::file_size(csv);
        imports += " " + Quote(".import --csv " + csv.string() + " " + t.Name);
    }
    {
        std::ofstream out(dir / "schema.sql");
        out << schema;
    }
    if (Shell(shell + " " + Quote(db) + " < " + Quote((dir / "schema.sql").string())).Status != 0)
        throw sba::Exception("the shell did not create its database");
    const TProcessResult r = Shell(shell + " " + Quote(db) + imports);
    if (r.Status != 0) throw sba::Exception("the shell's import failed: " + r.Output);
    TDb check(db);
    for (const TTable& t : tables)
        if (check.Count(t.Name) != static_cast<int64_t>(t.Rows.size()))
            throw sba::Exception("the shell stored another row count in " + t.Name);
    return r.Seconds;
}

// ---- Runs

// The manifest's [Tables] against the database: the tables whose counts differ (empty: it matched).
std::string ManifestMismatches(const std::string& manifest, const std::string& section, const std::string& mdb) {
    sba::TMemIniFile ini(manifest);
    sba::TStringList keys;
    ini.ReadSection(section, keys);
    TDb db(mdb);
    std::string out;
    for (int i = 0; i < keys.Count(); ++i) {
        const std::string table = keys[i];
        const int64_t want = ini.ReadInteger(section, table, -1);
        const int64_t got = db.Count(table);
        if (got != want) out += (out.empty() ? "" : " ") + table + " " + std::to_string(got) + "/" + std::to_string(want);
    }
    if (keys.Count() == 0) out = "no [" + section + "] in the manifest";
    return out;
}

struct TImport {
    TProcessResult Process;
    std::string Mdb;
    double WaitSeconds = 0;  // the fixed waits the import reported
    int Waits = 0;
    double ImportSeconds() const { return Process.Seconds - WaitSeconds; }
};

// A private installation for the imports of a run in a mode: the build's programs linked into bin/, a
// copy of its data folder with the run's "UserDefinedDP.ini", the mode's product ini in win/.
struct TInstallation {
    fs::path Root;
    TInstallation(const fs::path& root, const fs::path& bin, const fs::path& run, TMode mode) : Root(root) {
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "win");
        fs::copy(bin.parent_path() / "data", root / "data", fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(bin)) {
            const std::string f = e.path().filename().string();
            if (f == "sba" || e.path().extension() == ".so") fs::create_symlink(e.path(), root / "bin" / f);
        }
        if (fs::exists(run / "UserDefinedDP.ini"))
            fs::copy_file(run / "UserDefinedDP.ini", root / "data" / "UserDefinedDP.ini",
                          fs::copy_options::overwrite_existing);
        std::ofstream(root / "win" / "RORudozaro80.ini", std::ios::binary) << ProductIni(mode);
    }
    // The environment of the imports run in it.
    void Enter() const {
        setenv("SBA_HOME", (Root / "bin").c_str(), 1);
        setenv("SBA_REGISTRY_FILE", (Root / "registry.ini").c_str(), 1);
        setenv("SBA_WINDOWS_DIR", (Root / "win").c_str(), 1);
    }
};

TImport Import(const fs::path& bin, const fs::path& run, const fs::path& copy, const fs::path& sessionDir,
               const std::string& name, bool summary, const std::string& server = std::string()) {
    fs::remove_all(copy);
    fs::create_directories(copy.parent_path());
    fs::copy(run, copy, fs::copy_options::recursive);
    fs::create_directories(sessionDir);
    TImport r;
    // The command sums its fixed waits into this file.
    const std::string waitsFile = (sessionDir / (name + ".waits")).string();
    fs::remove(waitsFile);
    setenv("SBA_WAITS_FILE", waitsFile.c_str(), 1);
    const char* tmp = std::getenv("TMPDIR");
    std::vector<std::string> argv = {(bin / "sba").string(), "import", copy.string(), "--session",
                                     (sessionDir / (name + ".sba")).string()};
    if (summary) argv.emplace_back("--summary");
    if (!server.empty()) {
        argv.emplace_back("--server");
        argv.push_back(server);
    }
    r.Process = RunProcess(argv, tmp ? fs::path(tmp) : fs::path());
    unsetenv("SBA_WAITS_FILE");
    r.Mdb = (sessionDir / (name + ".mdb")).string();
    if (r.Process.Status != 0) throw sba::Exception("sba import of " + run.string() + " failed: " + r.Process.Output);
    std::ifstream in(waitsFile);
    long long ms = -1, count = 0;
    if (!(in >> ms >> count)) throw sba::Exception("the import did not report its waits in " + waitsFile);
    r.WaitSeconds = static_cast<double>(ms) / 1000.0;
    r.Waits = static_cast<int>(count);
    return r;
}

// ---- The server kind (PostgreSQL through libpq's PG* environment)

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

struct TServer {
    std::string Psql;  // the psql program
    std::string Command(const std::string& db) const { return Psql + " -X -q -v ON_ERROR_STOP=1 -At -d " + Quote(db); }
    std::string Query(const std::string& db, const std::string& sql) const {
        const TProcessResult r = Shell(Command(db) + " -c " + Quote(sql));
        if (r.Status != 0) throw sba::Exception("psql failed: " + r.Output);
        return r.Output;
    }
    // The tables of a database with their row counts (names as the server stores them: lower case).
    std::map<std::string, int64_t> Counts(const std::string& db) const {
        std::map<std::string, int64_t> counts;
        const std::string names = Query(db, "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                             "current_schema() AND table_type = 'BASE TABLE'");
        std::string sql;
        for (size_t b = 0, e; b < names.size(); b = e + 1) {
            e = names.find('\n', b);
            if (e == std::string::npos) e = names.size();
            const std::string name = names.substr(b, e - b);
            if (name.empty()) continue;
            sql += (sql.empty() ? "" : " UNION ALL ") + std::string("SELECT '") + name + "', count(*) FROM \"" + name + "\"";
        }
        if (sql.empty()) return counts;
        const std::string out = Query(db, sql);
        for (size_t b = 0, e; b < out.size(); b = e + 1) {
            e = out.find('\n', b);
            if (e == std::string::npos) e = out.size();
            const std::string line = out.substr(b, e - b);
            const size_t bar = line.find('|');
            if (bar != std::string::npos) counts[line.substr(0, bar)] = std::atoll(line.c_str() + bar + 1);
        }
        return counts;
    }
};

// The database a session file names.
std::string SessionDatabase(const fs::path& sessionFile) {
    std::ifstream in(sessionFile);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("DataBaseName=", 0) == 0) return Lower(line.substr(13));
    }
    throw sba::Exception("no DataBaseName in " + sessionFile.string());
}

// psql's \copy of the fact rows of `db` (exported to CSV outside the clock) into empty copies of their
// tables in the same database; one psql process, timed whole.
double PsqlCopy(const TServer& server, const fs::path& dir, const std::string& db,
                const std::map<std::string, int64_t>& counts) {
    std::string copies;
    for (const auto& [table, n] : counts) {
        if (n == 0 || table.size() < 6 || table.compare(table.size() - 6, 6, "_meter") != 0) continue;
        const std::string csv = (dir / (table + ".pg.csv")).string();
        server.Query(db, "\\copy (SELECT * FROM \"" + table + "\") TO '" + csv + "' CSV");
        server.Query(db, "CREATE TABLE \"" + table + "_ref\" (LIKE \"" + table + "\")");
        copies += " -c " + Quote("\\copy \"" + table + "_ref\" FROM '" + csv + "' CSV");
    }
    const TProcessResult r = Shell(server.Command(db) + copies);
    if (r.Status != 0) throw sba::Exception("psql's \\copy failed: " + r.Output);
    return r.Seconds;
}

std::string Machine() {
    utsname u{};
    ::uname(&u);
    return std::string(u.sysname) + " " + u.release + " " + u.machine + ", " +
           std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 8) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const fs::path bin = fs::absolute(argv[2]);
    const std::string preset = argc > 3 ? argv[3] : "quick";
    const int rounds = static_cast<int>(CountArgument(argc, argv, 4, 3, Usage));
    const std::string shell = argc > 5 ? argv[5] : "sqlite3";
    const std::string csvPath = argc > 6 ? argv[6] : (dir / "import_matrix.csv").string();
    const TServer server{argc > 7 ? argv[7] : "psql"};
    const bool withServer = std::getenv("PGHOST") || std::getenv("PGPORT");
    if (preset != "quick" && preset != "full") {
        std::cerr << "unknown preset '" << preset << "'\n" << Usage;
        return 2;
    }
    const std::string templ = (bin.parent_path() / "data" / "loader.mdb").string();
    std::vector<TCase> cases;
    const std::vector<int> vusers = preset == "quick" ? std::vector<int>{10, 100} : std::vector<int>{10, 100, 1000};
    const std::vector<int> durations =
        preset == "quick" ? std::vector<int>{600, 3600} : std::vector<int>{600, 3600, 14400};
    for (int generation : {6, 7})
        for (int v : vusers)
            for (int d : durations) {
                cases.push_back({{generation, v, d}, TMode::Off});
                // The quick preset shows the other modes on its largest run only.
                if (preset == "full" || (v == vusers.back() && d == durations.back()))
                    for (TMode m : {TMode::Aggregated, TMode::Summary}) cases.push_back({{generation, v, d}, m});
            }

    try {
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);  // the imports' temporary files stay in the work folder
        if (!fs::exists(templ)) throw sba::Exception("no template database " + templ);
        fs::remove_all(dir / "runs");  // runs are generated afresh, once for all their modes
        std::ofstream csv(csvPath);
        csv << "# machine," << Machine() << "\n# build," << SBA_BUILD_TYPE << "\n# settings,SQLite session; sba import "
            << "in a private installation (the run's UserDefinedDP.ini; AutoLoadConfig=0; UseAggregation=0 or 1 "
            << "with AggSecGran=5; summary mode by --summary); one transaction per vuser every " << SecondsPerTransaction
            << " s; import time = wall time - fixed waits (sleeps of 100 ms or more)\n";
        csv << "run,generation,vusers,duration_s,mode,fact_rows,wall_s,waits_s,waits,import_s,band_1_s,band_2_47_s,"
               "band_49_80_s,band_80_end_s,rows_per_s,peak_rss_kb,peak_temp_bytes,map_rows,limit_rows_per_s,"
               "ratio_limit,ratio_limit_min,ratio_limit_max,shell_rows_per_s,ratio_shell,ratio_shell_min,"
               "ratio_shell_max,manifest,fact_tables (table:rows:csv_bytes_per_row)\n";
        std::printf("machine %s; build %s; SQLite; one transaction per vuser every %d s; %d paired rounds\n",
                    Machine().c_str(), SBA_BUILD_TYPE, SecondsPerTransaction, rounds);
        std::printf("import time = wall time - fixed waits (the command's sleeps of 100 ms or more); rows/s and the ratios "
                    "use the import time\n");
        std::printf("%-24s %9s %7s %7s %7s  %-27s %9s %8s %8s %7s  %-23s %-23s %s\n", "run", "fact rows", "wall s",
                    "waits s", "import", "bands 1|2-47|49-80|80-end s", "rows/s", "peak kB", "temp kB", "map rows",
                    "/ INSERT limit", "/ shell .import", "manifest");
        const int64_t templateMapRows = MapRows(templ);
        bool allMatched = true;
        for (const TCase& c : cases) {
            const TRunSpec& spec = c.Run;
            const std::string name = c.Name();
            const fs::path run = dir / "runs" / spec.Name();
            const int iterations = std::max(1, spec.Duration / SecondsPerTransaction);
            // The current generation's transactions lie in the hosts' event files.
            std::vector<std::string> genArgs = {(bin / "gen_run").string(), run.string(),
                                                "generation=" + std::to_string(spec.Generation), "groups=1", "hosts=2",
                                                "vusers=" + std::to_string(spec.Vusers),
                                                "duration=" + std::to_string(spec.Duration),
                                                "iterations=" + std::to_string(iterations)};
            if (spec.Generation == 7)
                genArgs.push_back("eve_transactions=" + std::to_string(std::max(1, spec.Vusers * iterations / 2)));
            if (!fs::exists(run)) {
                fs::create_directories(run.parent_path());
                const TProcessResult gen = RunProcess(genArgs);
                if (gen.Status != 0) throw sba::Exception("gen_run failed: " + gen.Output);
            }
            const TInstallation inst(dir / "inst" / name, bin, run, c.Mode);
            inst.Enter();
            const bool summary = c.Mode == TMode::Summary;
            TComparison vsLimit(name, "prepared-INSERT limit", 0.4);
            TComparison vsShell(name, "shell .import", 0.8);
            int64_t factRows = 0;
            long peakKb = 0;
            double wall = 0, waits = 0, bands[4] = {0, 0, 0, 0};
            int waitCount = 0;
            uint64_t peakTemp = 0;
            int64_t mapRows = 0;
            std::string mismatch;
            std::map<std::string, int64_t> tableRows;
            std::map<std::string, uint64_t> textBytes;
            for (int round = 0; round < rounds; ++round) {
                const fs::path sessions = dir / "sessions" / (name + "_" + std::to_string(round));
                fs::remove_all(sessions);
                const TImport imp = Import(bin, run, dir / "copy" / name, sessions, name, summary);
                if (round == 0) {
                    // The manifest counts the rows stored without aggregation; aggregated rows are not checked.
                    if (c.Mode != TMode::Aggregated)
                        mismatch = ManifestMismatches(run.string() + ".manifest.ini", summary ? "SummaryTables" : "Tables",
                                                      imp.Mdb);
                    mapRows = MapRows(imp.Mdb) - templateMapRows;
                }
                peakTemp = std::max(peakTemp, imp.Process.PeakFolderBytes);
                std::vector<TTable> tables = FactTables(imp.Mdb);
                factRows = RowCount(tables);
                for (const TTable& t : tables) tableRows[t.Name] = static_cast<int64_t>(t.Rows.size());
                peakKb = std::max(peakKb, imp.Process.PeakKb);
                wall += imp.Process.Seconds;
                waits += imp.WaitSeconds;
                waitCount = imp.Waits;
                // The bands from the progress figures: a band not seen takes no time.
                double edge[5] = {0, imp.Process.Band[0], imp.Process.Band[1], imp.Process.Band[2], imp.Process.Seconds};
                for (int i = 1; i < 4; ++i)
                    if (edge[i] < 0) edge[i] = edge[i - 1];
                for (int i = 3; i >= 1; --i) edge[i] = std::min(edge[i], edge[i + 1]);
                for (int i = 0; i < 4; ++i) bands[i] += edge[i + 1] - edge[i];
                const double limitSec = InsertLimit(templ, (dir / "limit.mdb").string(), tables);
                const double shellSec = ShellImport(shell, dir, imp.Mdb, tables, textBytes);
                FreeRows(tables);
                vsLimit.Add(imp.ImportSeconds(), limitSec);
                vsShell.Add(imp.ImportSeconds(), shellSec);
                fs::remove_all(sessions);
            }
            wall /= rounds;
            waits /= rounds;
            for (double& b : bands) b /= rounds;
            const double importSec = vsLimit.MedianRoadSeconds();
            allMatched = allMatched && mismatch.empty();
            const double rows = static_cast<double>(factRows);
            auto ratios = [](const TComparison& c) {
                char b[64];
                std::snprintf(b, sizeof b, "%.2f [%.2f..%.2f]", c.MedianRatio(), c.MinRatio(), c.MaxRatio());
                return std::string(b);
            };
            char bandText[64];
            std::snprintf(bandText, sizeof bandText, "%.2f|%.2f|%.2f|%.2f", bands[0], bands[1], bands[2], bands[3]);
            const std::string checked = c.Mode == TMode::Aggregated ? "aggregated, not checked"
                                        : mismatch.empty()         ? "matched"
                                                                   : "FAILED: " + mismatch;
            // Rows and CSV text bytes per row of each fact table, on a line of their own.
            std::string perTable, perTableCsv;
            for (const auto& [table, n] : tableRows) {
                if (n == 0) continue;
                char b[160];
                std::snprintf(b, sizeof b, "%s %lld (%.1f B/row)", table.c_str(), static_cast<long long>(n),
                              static_cast<double>(textBytes[table]) / static_cast<double>(n));
                perTable += (perTable.empty() ? "" : ", ") + std::string(b);
                std::snprintf(b, sizeof b, "%s:%lld:%.1f", table.c_str(), static_cast<long long>(n),
                              static_cast<double>(textBytes[table]) / static_cast<double>(n));
                perTableCsv += (perTableCsv.empty() ? "" : ";") + std::string(b);
            }
            std::printf("%-24s %9lld %7.2f %7.2f %7.2f  %-27s %9.0f %8ld %8llu %7lld  %-23s %-23s %s\n", name.c_str(),
                        static_cast<long long>(factRows), wall, waits, importSec, bandText, rows / importSec, peakKb,
                        static_cast<unsigned long long>(peakTemp / 1024), static_cast<long long>(mapRows),
                        ratios(vsLimit).c_str(), ratios(vsShell).c_str(), checked.c_str());
            std::printf("%-24s fact tables: %s\n", "", perTable.c_str());
            csv << name << "," << spec.Generation << "," << spec.Vusers << "," << spec.Duration << "," << ModeName(c.Mode)
                << "," << factRows << ","
                << wall << "," << waits << "," << waitCount << "," << importSec << "," << bands[0] << "," << bands[1]
                << "," << bands[2] << "," << bands[3] << "," << rows / importSec << "," << peakKb << "," << peakTemp << ","
                << mapRows << "," << rows / vsLimit.MedianReferenceSeconds() << ","
                << vsLimit.MedianRatio() << "," << vsLimit.MinRatio() << "," << vsLimit.MaxRatio() << ","
                << rows / vsShell.MedianReferenceSeconds() << "," << vsShell.MedianRatio() << "," << vsShell.MinRatio()
                << "," << vsShell.MaxRatio() << "," << checked << "," << perTableCsv << "\n";
        }

        // The largest run of each generation, complete, aggregation off, into the server in both modes.
        if (withServer) {
            std::printf("PostgreSQL (PG* environment): remote mode through 0.0.0.0, local mode through 127.0.0.1\n");
            std::printf("%-24s %9s %7s %7s %7s %9s %8s  %-23s %s\n", "run", "fact rows", "wall s", "waits s", "import",
                        "rows/s", "peak kB", "/ psql \\copy", "manifest");
            csv << "server_run,mode,fact_rows,wall_s,waits_s,import_s,rows_per_s,peak_rss_kb,copy_rows_per_s,ratio_copy,"
                   "ratio_copy_min,ratio_copy_max,manifest\n";
            for (const TCase& c : cases) {
                if (c.Mode != TMode::Summary) continue;  // one per generation: the largest run
                for (const auto& [mode, host] : {std::pair<std::string, std::string>{"remote", "0.0.0.0"},
                                                 std::pair<std::string, std::string>{"local", "127.0.0.1"}}) {
                    const std::string name = c.Run.Name() + "_pg_" + mode;
                    const fs::path run = dir / "runs" / c.Run.Name();
                    TInstallation(dir / "inst" / name, bin, run, TMode::Off).Enter();
                    TComparison vsCopy(name, "psql \\copy", 0.4);
                    double wall = 0, waits = 0;
                    long peakKb = 0;
                    int64_t factRows = 0;
                    std::string mismatch;
                    for (int round = 0; round < rounds; ++round) {
                        const fs::path sessions = dir / "sessions" / (name + "_" + std::to_string(round));
                        fs::remove_all(sessions);
                        const TImport imp = Import(bin, run, dir / "copy" / name, sessions, name, false, host);
                        const std::string db = SessionDatabase(sessions / (name + ".sba"));
                        double copySec = 0;
                        try {
                            const std::map<std::string, int64_t> counts = server.Counts(db);
                            factRows = 0;
                            for (const auto& [table, n] : counts)
                                if (table.size() > 6 && table.compare(table.size() - 6, 6, "_meter") == 0) factRows += n;
                            if (round == 0) {
                                sba::TMemIniFile ini(run.string() + ".manifest.ini");
                                sba::TStringList keys;
                                ini.ReadSection("Tables", keys);
                                for (int i = 0; i < keys.Count(); ++i) {
                                    const int64_t want = ini.ReadInteger("Tables", keys[i], -1);
                                    const auto it = counts.find(Lower(keys[i]));
                                    const int64_t got = it == counts.end() ? 0 : it->second;
                                    if (got != want)
                                        mismatch += (mismatch.empty() ? "" : " ") + keys[i] + " " + std::to_string(got) +
                                                    "/" + std::to_string(want);
                                }
                            }
                            copySec = PsqlCopy(server, dir, db, counts);
                        } catch (...) {
                            server.Query("postgres", "DROP DATABASE IF EXISTS \"" + db + "\"");
                            throw;
                        }
                        server.Query("postgres", "DROP DATABASE IF EXISTS \"" + db + "\"");
                        vsCopy.Add(imp.ImportSeconds(), copySec);
                        wall += imp.Process.Seconds;
                        waits += imp.WaitSeconds;
                        peakKb = std::max(peakKb, imp.Process.PeakKb);
                        fs::remove_all(sessions);
                    }
                    wall /= rounds;
                    waits /= rounds;
                    allMatched = allMatched && mismatch.empty();
                    const double importSec = vsCopy.MedianRoadSeconds();
                    const double rows = static_cast<double>(factRows);
                    char ratio[64];
                    std::snprintf(ratio, sizeof ratio, "%.2f [%.2f..%.2f]", vsCopy.MedianRatio(), vsCopy.MinRatio(),
                                  vsCopy.MaxRatio());
                    const std::string checked = mismatch.empty() ? "matched" : "FAILED: " + mismatch;
                    std::printf("%-24s %9lld %7.2f %7.2f %7.2f %9.0f %8ld  %-23s %s\n", name.c_str(),
                                static_cast<long long>(factRows), wall, waits, importSec, rows / importSec, peakKb, ratio,
                                checked.c_str());
                    csv << name << "," << mode << "," << factRows << "," << wall << "," << waits << "," << importSec << ","
                        << rows / importSec << "," << peakKb << "," << rows / vsCopy.MedianReferenceSeconds() << ","
                        << vsCopy.MedianRatio() << "," << vsCopy.MinRatio() << "," << vsCopy.MaxRatio() << "," << checked
                        << "\n";
                }
            }
        }

        // The same run ten times into one session: the tenth import against the first.
        const TRunSpec small = cases.front().Run;
        const fs::path run = dir / "runs" / small.Name();
        TInstallation(dir / "inst" / "ten", bin, run, TMode::Off).Enter();
        const fs::path sessions = dir / "sessions" / "ten";
        fs::remove_all(sessions);
        std::vector<double> times;
        for (int i = 0; i < 10; ++i)
            times.push_back(Import(bin, run, dir / "copy" / ("ten_" + std::to_string(i)), sessions, "ten", false).ImportSeconds());
        const double tenth = times.back() / times.front();
        std::printf("%s ten times into one session (import times): first %.2f s, second %.2f s, tenth %.2f s; tenth / first %.2f "
                    "(goal <= 1.50 %s)\n",
                    small.Name().c_str(), times[0], times[1], times[9], tenth, tenth <= 1.5 ? "met" : "MISSED");
        csv << "# tenth result / first," << tenth << "\n";
        std::printf("goals (10^6-sample runs): complete, aggregation off: >= 0.40 of the INSERT limit and >= 0.80 of the shell's .import; "
                    "summary: >= 0.50 of the INSERT limit; "
                    "server, remote mode: >= 0.40 of psql's \\copy; "
                    "CSV in %s\n",
                    csvPath.c_str());
        if (!allMatched) std::printf("FAILED: some imports did not match their manifest\n");
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
