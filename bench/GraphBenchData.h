#pragma once
// The data of the graph benchmarks: a copy of the template analysis database holding N Event_meter
// rows of 20 events with times over one hour, written through the sqlite3 C API; the same rows as a
// CSV file for a server database.
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "SysUtils.h"

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Events = 20;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Row n: its event (1..20), end time (0..3600 s) and value (0.1..10 s, spread unevenly).
struct TFactRow {
    int Event;
    double EndTime;
    double Value;
};
inline TFactRow FactRow(int64_t n) {
    uint64_t x = static_cast<uint64_t>(n) * 6364136223846793005ull + 1442695040888963407ull;
    x ^= x >> 29;
    TFactRow r;
    r.Event = static_cast<int>(n % Events) + 1;
    r.EndTime = static_cast<double>(x % 3600000) / 1000.0;
    const double u = static_cast<double>((x >> 24) % 100000) / 100000.0;
    r.Value = 0.1 + 9.9 * u * u;
    return r;
}

inline std::string EventName(int event) {
    char name[16];
    std::snprintf(name, sizeof name, "tr_%02d", event);
    return name;
}

inline void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw sba::Exception(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A copy of the template at path with the rows.
inline void MakeDatabase(const std::string& templ, const std::string& path, int64_t rows) {
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(path + s);
    fs::copy_file(templ, path);
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (int e = 1; e <= Events; ++e) {
        const std::string sql = "INSERT INTO Event_map VALUES (" + sba::IntToStr(e) + ", 'Transaction', '" +
                                EventName(e) + "', -1)";
        Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "event map");
    }
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO Event_meter VALUES (?, ?, ?, ?, 0, 1, ?, 1, 1, 0, 0, 0, -1, ?, ?, 0, 1)",
                             -1, &st, nullptr),
          db, "prepare");
    for (int64_t n = 0; n < rows; ++n) {
        const TFactRow r = FactRow(n);
        sqlite3_bind_int64(st, 1, n);
        sqlite3_bind_int(st, 2, r.Event);
        sqlite3_bind_double(st, 3, r.EndTime);
        sqlite3_bind_double(st, 4, r.Value);
        sqlite3_bind_int64(st, 5, n % 100 + 1);
        sqlite3_bind_double(st, 6, r.Value);
        sqlite3_bind_double(st, 7, r.Value);
        Check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// The same rows as CSV lines in Event_meter's column order.
inline void WriteCsv(const std::string& path, int64_t rows) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw sba::EInOutError("Cannot create " + path);
    for (int64_t n = 0; n < rows; ++n) {
        const TFactRow r = FactRow(n);
        std::fprintf(f, "%lld,%d,%.17g,%.17g,0,1,%lld,1,1,0,0,0,-1,%.17g,%.17g,0,1\n", static_cast<long long>(n),
                     r.Event, r.EndTime, r.Value, static_cast<long long>(n % 100 + 1), r.Value, r.Value);
    }
    std::fclose(f);
}

}  // namespace bench
