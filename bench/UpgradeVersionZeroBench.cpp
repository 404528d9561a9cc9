// The upgrade of a version-0 session (file kind) with N Event_meter rows to the current version,
// through the converter as an opening runs it (coded steps, template steps, graph definitions and
// results), against running the same statements, as the backend received them, directly on a copy
// of the same database through the sqlite3 C API (same run, paired rounds).
//
// The statements come from a first, untimed conversion: every connection made during it traces the
// statements it runs on the session database (with their bound values), and the reference replays
// them in order, stepping through the rows of each. Goal: the upgrade at most 1.2 times the replay
// (ratio >= 0.83), on the process's processor time (wall time beside it).
//   sba_bench_upgrade_version_zero <work folder> <data folder> [rows] [rounds]
#include <sqlite3.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BenchHelp.h"
#include "ConvertsionTemplate.h"
#include "IniFiles.h"
#include "OldSession.h"
#include "PairedRounds.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaUpdateVer.h"
#include "SqliteInsert.h"
#include "SqliteSession.h"
#include "SysUtils.h"
#include "UpgradeBench.h"

namespace fs = std::filesystem;
using namespace sba;

namespace {

constexpr const char* Usage = "usage: sba_bench_upgrade_version_zero <work folder> <data folder> [rows] [rounds]\n";
constexpr const char* SessionName = "S";

int64_t Count(sqlite3* db, const std::string& table) {
    sqlite3_stmt* st = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM [" + table + "]").c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// The version-0 fixture with its Event_meter grown to Rows rows: its rows repeated (each copy with
// instance ids of its own) in whole doublings, the last one cut to fit.
void WriteSeed(const fs::path& folder, long long rows) {
    fs::remove_all(folder);
    oldsession::TOldSessionSpec spec;
    spec.folder = folder.string();
    spec.version = 0;
    spec.kind = 1;
    oldsession::WriteOldSession(spec);
    sqlite3* db = bench::OpenForInsert((folder / (std::string(SessionName) + ".mdb")).string());
    std::vector<std::string> columns;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('Event_meter')", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    bench::ExecSql(db, "BEGIN");
    for (int64_t have = Count(db, "Event_meter"); have > 0 && have < rows; have = Count(db, "Event_meter")) {
        std::string select;
        for (const std::string& c : columns)
            select += (select.empty() ? "" : ", ") +
                      (c == "Event Instance ID" ? "[" + c + "] + " + std::to_string(have) : "[" + c + "]");
        bench::ExecSql(db, "INSERT INTO [Event_meter] SELECT " + select + " FROM [Event_meter] LIMIT " + std::to_string(rows - have));
    }
    bench::ExecSql(db, "COMMIT");
    sqlite3_close(db);
}

// A fresh copy of the seed folder as folder Round/S; answers the session file.
std::string Session(const fs::path& dir, const fs::path& seed, const std::string& round) {
    const fs::path folder = dir / round / SessionName;
    fs::remove_all(dir / round);
    fs::create_directories(folder.parent_path());
    fs::copy(seed, folder, fs::copy_options::recursive);
    return (folder / (std::string(SessionName) + ".sba")).string();
}

// ---- The trace of the statements run on the session database

std::mutex traceMutex;
std::string tracedFile;          // the session database whose statements are kept
std::vector<std::string> traced;  // its statements, with their values, in order

int OnStatement(unsigned type, void*, void* p, void* x) {
    if (type != SQLITE_TRACE_STMT) return 0;
    auto* st = static_cast<sqlite3_stmt*>(p);
    const char* text = static_cast<const char*>(x);
    // A trigger's statements run inside the statement that fired it.
    if (text && text[0] == '-' && text[1] == '-') return 0;
    const char* file = sqlite3_db_filename(sqlite3_db_handle(st), "main");
    std::error_code ec;
    if (!file || !*file || tracedFile != fs::weakly_canonical(file, ec).string()) return 0;
    char* expanded = sqlite3_expanded_sql(st);
    const std::lock_guard<std::mutex> lock(traceMutex);
    traced.emplace_back(expanded ? expanded : text);
    sqlite3_free(expanded);
    return 0;
}

int InstallTrace(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &OnStatement, nullptr);
    return SQLITE_OK;
}

// ---- The two sides

struct TTimes {
    double Cpu = 0;
    double Wall = 0;
    double Prepare = 0;  // the replay: processor seconds spent preparing its statements
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The road: the converter over the session, from its creation to its end.
TTimes Upgrade(const std::string& sessionFile) {
    const double cpu0 = bench::CpuSeconds();
    const auto t0 = bench::Clock::now();
    {
        TSba_ResultMgr data(true);
        TMemIniFile ini(sessionFile);
        data.LoadFromIni(ini);
        data.SessionFile = sessionFile;
        TSba_ConvertVersion converter(&data);
        if (!converter.Run()) throw Exception("the upgrade of " + sessionFile + " failed");
    }
    const TTimes t{bench::CpuSeconds() - cpu0, bench::Seconds(t0, bench::Clock::now())};
    if (TMemIniFile(sessionFile).ReadInteger("Workspace", "VerNo", -1) != TSba_ConvertVersion::CurrentVersionNo)
        throw Exception("the upgrade did not reach the current version");
    return t;
}

// The reference: the traced statements on the copy's database, each prepared, stepped to its end
// and finalized, on a connection opened with the project's settings and functions. Statements that
// failed in the road fail here too; their number goes into failed.
TTimes Replay(const std::string& database, const std::vector<std::string>& statements, int& failed) {
    failed = 0;
    double prepare = 0;
    const double cpu0 = bench::CpuSeconds();
    const auto t0 = bench::Clock::now();
    {
        sqlite3* db = bench::OpenForInsert(database);
        RegisterJetFunctions(db);
        for (const std::string& sql : statements) {
            sqlite3_stmt* st = nullptr;
            const double p0 = ThreadCpuSeconds();
            int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            prepare += ThreadCpuSeconds() - p0;
            if (rc == SQLITE_OK)
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                }
            if (rc != SQLITE_OK && rc != SQLITE_DONE) ++failed;
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    return {bench::CpuSeconds() - cpu0, bench::Seconds(t0, bench::Clock::now()), prepare};
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const std::string data = fs::absolute(argv[2]).string() + "/";
    const long long rows = bench::CountArgument(argc, argv, 3, 1000000, Usage);
    const long long rounds = bench::CountArgument(argc, argv, 4, 3, Usage);
    try {
        bench::EnterUpgradeInstallation(dir, dir / "tmp", data);
        LoadSesVersionInfo();
        const fs::path seed = dir / "seed" / SessionName;
        WriteSeed(seed, rows);
        const std::string seedDb = (seed / (std::string(SessionName) + ".mdb")).string();
        int64_t eventRows = 0;
        {
            sqlite3* db = bench::OpenForInsert(seedDb);
            eventRows = Count(db, "Event_meter");
            sqlite3_close(db);
        }

        // The untimed conversion that gives the statements.
        const std::string traceSession = Session(dir, seed, "trace");
        tracedFile = fs::canonical(TSba_ResultMgr::SessionStem(traceSession) + "mdb").string();
        sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&InstallTrace));
        Upgrade(traceSession);
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&InstallTrace));
        const std::vector<std::string> statements = traced;
        fs::remove_all(dir / "trace");

        bench::TComparison cpu("version-0 upgrade, processor time", "replay of its statements, processor time",
                               1 / 1.2);
        bench::TComparison wall("version-0 upgrade, wall time", "replay of its statements, wall time", 0);
        // The replay prepares every row insert of the backend's own row loops (the road prepares each
        // loop's statement once): the replay without its prepares bounds the reference from below.
        bench::TComparison bare("version-0 upgrade, processor time", "replay less its prepares, processor", 0);
        int failed = 0;
        for (long long r = 0; r < rounds; ++r) {
            const std::string a = Session(dir, seed, "road" + std::to_string(r));
            const TTimes road = Upgrade(a);
            const std::string b = Session(dir, seed, "replay" + std::to_string(r));
            const TTimes ref = Replay(TSba_ResultMgr::SessionStem(b) + "mdb", statements, failed);
            cpu.Add(road.Cpu, ref.Cpu);
            wall.Add(road.Wall, ref.Wall);
            bare.Add(road.Cpu, ref.Cpu - ref.Prepare);
            std::printf("round %lld: upgrade %.3f s processor, %.3f s wall; replay %.3f s processor (%.3f s preparing), "
                        "%.3f s wall\n",
                        r + 1, road.Cpu, road.Wall, ref.Cpu, ref.Prepare, ref.Wall);
            fs::remove_all(dir / ("road" + std::to_string(r)));
            fs::remove_all(dir / ("replay" + std::to_string(r)));
        }
        fs::remove_all(dir / "seed");
        std::printf("%lld Event_meter rows, %zu statements replayed (%d failed as in the upgrade), %lld rounds "
                    "(ratio: replay seconds / upgrade seconds; goal: the upgrade at most 1.2 times the replay)\n",
                    static_cast<long long>(eventRows), statements.size(), failed, rounds);
        // The statements by their first word.
        std::map<std::string, int> kinds;
        for (const std::string& sql : statements) {
            const size_t b = sql.find_first_not_of(" \t\r\n");
            const size_t e = b == std::string::npos ? b : sql.find_first_of(" \t\r\n(;", b);
            ++kinds[b == std::string::npos ? std::string() : UpperCase(sql.substr(b, e - b))];
        }
        std::string line;
        for (const auto& [word, n] : kinds) line += (line.empty() ? "" : ", ") + word + " " + std::to_string(n);
        std::printf("statements: %s\n", line.c_str());
        bench::TComparison::PrintHeader();
        cpu.Print(double(eventRows));
        wall.Print(double(eventRows));
        bare.Print(double(eventRows));
        return cpu.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "sba_bench_upgrade_version_zero: " << e.what() << "\n";
        return 1;
    }
}
