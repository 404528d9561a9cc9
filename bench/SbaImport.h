#pragma once
// One `sba import` of a generated run as a user runs it: a child process in a private installation,
// its wall time, its fixed waits as the command's counting clock reports them, its progress bands
// and its own peak memory; and the fact rows it stored, read back, with the prepared-INSERT limit
// of the same rows timed from the open of the database to its close.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PairedRounds.h"
#include "SysUtils.h"

namespace sba::bench {

namespace fs = std::filesystem;

// An import's process with the progress bands of its output.
struct TImportProcess : TProcessResult {
    // Seconds from the start to the first progress figure of at least 2, 49 and 80 ("NN%" in the output),
    // and to the first figure below 80 after that: the load has ended and the progress is reset.
    double Band[4] = {-1, -1, -1, -1};
};

// The progress figures in the output from `from` on; the bands they reach are stamped `at`.
inline void StampBands(const std::string& output, double (&band)[4], size_t from, double at) {
    static constexpr int Limits[3] = {2, 49, 80};
    for (size_t pct = output.find('%', from); pct != std::string::npos; pct = output.find('%', pct + 1)) {
        size_t b = pct;
        while (b > 0 && output[b - 1] >= '0' && output[b - 1] <= '9') --b;
        if (b == pct) continue;
        const int value = std::atoi(output.c_str() + b);
        for (int i = 0; i < 3; ++i)
            if (value >= Limits[i] && band[i] < 0) band[i] = at;
        if (band[2] >= 0 && value < Limits[2] && band[3] < 0) band[3] = at;
    }
}

inline TProcessResult Shell(const std::string& command) {
    return RunProcess({"/bin/sh", "-c", command});
}

inline std::string Quote(const std::string& s) {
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
inline std::vector<TTable> FactTables(const std::string& path) {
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

inline void FreeRows(std::vector<TTable>& tables) {
    for (TTable& t : tables)
        for (auto& row : t.Rows)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
}

// Rows of the tables that are no fact tables (the map tables and the rest; not SQLite's own, such as
// the planner's statistics), of a database.
inline int64_t MapRows(const std::string& path) {
    TDb db(path);
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Db,
                       "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE '%\\_meter' ESCAPE '\\' "
                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    int64_t n = 0;
    for (const std::string& name : names) n += std::max<int64_t>(0, db.Count(name));
    return n;
}

inline int64_t RowCount(const std::vector<TTable>& tables) {
    int64_t n = 0;
    for (const TTable& t : tables) n += static_cast<int64_t>(t.Rows.size());
    return n;
}

// The prepared-INSERT limit on an empty copy of the template (the project's settings), open to close.
inline double InsertLimit(const std::string& templ, const std::string& path, const std::vector<TTable>& tables) {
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
inline double ShellImport(const std::string& shell, const fs::path& dir, const std::string& imported,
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

struct TImport {
    TImportProcess Process;
    std::string SessionFile;
    std::string Mdb;
    long long WaitMs = 0;  // the sleeps the import reported
    int Waits = 0;
    long long PollMs = 0;  // the part of its polls that overlapped the work of another thread
    int Polls = 0;
    long long IdleMs = 0;  // the idle part of its polls
    long long PollLimitMs = 0;  // the sum of the polls' intervals: the longest they could have taken
    // The fixed waits: the sleeps and the idle part of the polls.
    double WaitSeconds() const { return static_cast<double>(WaitMs + IdleMs) / 1000.0; }
    double ImportSeconds() const { return Process.Seconds - WaitSeconds(); }
    // The share of the wall time the import slept.
    double SleepShare() const { return Process.Seconds > 0 ? WaitSeconds() / Process.Seconds : 0; }
    // The phases: progress bands 1, 2-47, 49-80, 80 to the end of the load, the catalogue rebuild (to
    // the session file written), and the rest (row counts, the builder's wait at its end).
    std::vector<double> Phases() const {
        const TImportProcess& p = Process;
        double edge[7] = {0, p.Band[0], p.Band[1], p.Band[2], p.Band[3], p.Written, p.Seconds};
        // A stage not seen takes no time.
        for (int i = 1; i < 6; ++i)
            if (edge[i] < 0) edge[i] = edge[i - 1];
        for (int i = 5; i >= 1; --i) edge[i] = std::min(edge[i], edge[i + 1]);
        std::vector<double> out;
        for (int i = 0; i < 6; ++i) out.push_back(edge[i + 1] - edge[i]);
        return out;
    }
};

// A private installation for the imports of a run: the build's programs linked into bin/, a copy of
// its data folder with the run's "UserDefinedDP.ini", the product ini given in win/.
struct TInstallation {
    fs::path Root;
    TInstallation(const fs::path& root, const fs::path& bin, const fs::path& run, const std::string& productIni)
        : Root(root) {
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
        std::ofstream(root / "win" / "RORudozaro80.ini", std::ios::binary) << productIni;
    }
    // The environment of the imports run in it.
    void Enter() const {
        setenv("SBA_HOME", (Root / "bin").c_str(), 1);
        setenv("SBA_REGISTRY_FILE", (Root / "registry.ini").c_str(), 1);
        setenv("SBA_WINDOWS_DIR", (Root / "win").c_str(), 1);
    }
};

// One `sba import` of a fresh copy of the run into the session folder sessionDir/name (its file
// name.sba, its database name.mdb), the automation server registered first. With countWaits the
// command counts its fixed waits (the counting clock); without, it runs at the production clock.
inline TImport Import(const fs::path& bin, const fs::path& run, const fs::path& copy, const fs::path& sessionDir,
               const std::string& name, bool summary, const std::string& server = std::string(),
               bool countWaits = true) {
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
    // The command is a client of the automation server, registered in the environment's registry file.
    if (RunProcess({(bin / "sba").string(), "register"}).Status != 0)
        throw sba::Exception("sba register failed before the import of " + run.string());
    const fs::path sessionFolder = sessionDir / name;
    std::vector<std::string> argv = {(bin / "sba").string(), "import", copy.string(), "--session",
                                     sessionFolder.string()};
    if (summary) argv.emplace_back("--summary");
    if (!server.empty()) {
        argv.emplace_back("--server");
        argv.push_back(server);
    }
    if (!countWaits) unsetenv("SBA_WAITS_FILE");
    TImportProcess& p = r.Process;
    static_cast<TProcessResult&>(p) =
        RunProcess(argv, tmp ? fs::path(tmp) : fs::path(), sessionFolder / (name + ".sba"),
                   [&p](TProcessResult& out, size_t from, double at) {
                       StampBands(out.Output, p.Band, from > 4 ? from - 4 : 0, at);
                   });
    unsetenv("SBA_WAITS_FILE");
    r.SessionFile = (sessionFolder / (name + ".sba")).string();
    r.Mdb = (sessionFolder / (name + ".mdb")).string();
    if (r.Process.Status != 0) throw sba::Exception("sba import of " + run.string() + " failed: " + r.Process.Output);
    if (!countWaits) return r;
    std::ifstream in(waitsFile);
    long long ms = -1, count = 0, pollMs = 0, polls = 0, idleMs = 0, pollLimitMs = 0;
    if (!(in >> ms >> count >> pollMs >> polls >> idleMs >> pollLimitMs))
        throw sba::Exception("the import did not report its waits in " + waitsFile);
    r.WaitMs = ms;
    r.Waits = static_cast<int>(count);
    r.PollMs = pollMs;
    r.Polls = static_cast<int>(polls);
    r.IdleMs = idleMs;
    r.PollLimitMs = pollLimitMs;
    return r;
}

}  // namespace sba::bench
