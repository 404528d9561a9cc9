// Whole imports of generated runs across sizes and generations, each into a fresh SQLite session
// through `sba import` (the result manager's AddResult), timed as a whole process with its own peak
// memory (the program's, not the forking benchmark's), against references measured in the same run
// over the same fact rows (the rows of the "_meter" tables the import stored): the prepared-INSERT
// limit (the rows bound from memory into one prepared INSERT per table in one transaction, with the
// project's settings, timed from the open to the close) and the sqlite3 shell's .import of the same
// rows into a database it created with its own defaults (timed as a whole process). Every import is
// checked against the generator's manifest, and its fixed waits (counted by the command's counting
// clock: its sleeps, checked against the pauses the engine prescribes for a run of its shape, and the
// idle part of its polls, during which no thread worked) are counted apart. Every ratio is printed on
// the wall time, what a user waits, first, and on the import time (the wall time less the fixed
// waits) beside it. Every import runs in a private installation (links to the build's programs, a
// copy of its data folder holding the run's "UserDefinedDP.ini", a product ini naming the aggregation
// settings), so that no setting of the machine decides what is stored. Then the preset's largest
// complete run of each generation imported ten times into one session, imports 2 to 10 each paired
// with the same import into a fresh session; one import at the production clock against the counting
// clock; and the goals, each from the run it names. The table is printed and written as CSV.
#include <poll.h>
#include <sqlite3.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "BenchHelp.h"
#include "IniFiles.h"
#include "StringList.h"
#include "ChildProcess.h"
#include "PairedRounds.h"
#include "SbaImport.h"
#include "ServerSettings.h"
#include "SysUtils.h"

#ifndef SBA_BUILD_TYPE
#define SBA_BUILD_TYPE "unknown"
#endif

namespace {

using namespace sba::bench;
namespace fs = std::filesystem;

const char* const Usage =
    "usage: sba_bench_import <work folder> <bin folder> [preset] [rounds] [sqlite3 shell] [csv file] [psql]\n"
    "  work folder    where runs, sessions and reference databases are written (created if missing)\n"
    "  bin folder     the folder of the sba and gen_run programs (the build's bin/)\n"
    "  preset         quick (a laptop, minutes: 10 and 100 vusers x 10 minutes and 1 hour, aggregation off;\n"
    "                 the largest also with aggregation on and in summary mode; small memory pairs at 10\n"
    "                 vusers: 4 hours off, 2 and 4 hours on; no run of 10^6 samples, so the speed goals\n"
    "                 print \"(none)\"),\n"
    "                 goals (half an hour: the runs the goals name: 1000 vusers x 100 minutes = 10^6\n"
    "                 transaction samples, complete without aggregation (also into the server) and\n"
    "                 summary; a run of 10^6 summary records in summary mode; the memory pairs at 100\n"
    "                 vusers: 1 and 4 hours off, 2 and 4 hours on), or\n"
    "                 full (several hours: 10, 100 and 1000 vusers x 10 minutes, 1 hour and 4 hours, each\n"
    "                 in the three modes, 1000 vusers x 2 hours aggregated, and the runs of goals), or\n"
    "                 later (the ten imports into one session of the 10^6-sample runs only), or\n"
    "                 server (the 10^6-sample runs into the server only, in both modes);\n"
    "                 always both generations (default quick)\n"
    "  rounds         paired rounds per run: the import and its references back to back (default 3)\n"
    "  sqlite3 shell  the sqlite3 command-line shell (default sqlite3)\n"
    "  csv file       where the table is written as CSV (default <work folder>/import_matrix.csv)\n"
    "  psql           the psql program; with PGHOST or PGPORT set, the preset's server runs (quick: the\n"
    "                 largest run of each generation and the 10^6-sample runs; goals, full and server: the\n"
    "                 10^6-sample runs) are also\n"
    "                 imported into that server (on this computer) in remote mode (as 0.0.0.0) and in\n"
    "                 local mode (as 127.0.0.1), against psql's \\copy of the same rows (default psql)\n"
    "every ratio is printed on the wall time first, and beside it on the import time: the wall time less the\n"
    "fixed waits (the engine's sleeps and the idle part of its polls, when no thread it polls for worked);\n"
    "the rest of the polls is shown apart, not subtracted; peak memory is the program's own\n";

// One transaction per vuser every 6 seconds.
constexpr int SecondsPerTransaction = 6;

struct TRunSpec {
    int Generation;
    int Vusers;
    int Duration;  // seconds
    // A run of its own shape: its name and its generator knobs (beside the generation) in place of the
    // matrix's.
    std::string Label = std::string();
    std::vector<std::string> Knobs = {};
    std::string Name() const {
        return "g" + std::to_string(Generation) + "_" +
               (Label.empty() ? "v" + std::to_string(Vusers) + "_d" + std::to_string(Duration) : Label);
    }
};

// The summary-mode goal's run: 10^6 summary records (six a second of four transactions and the running
// vusers, in three graphs, for 166667 s).
TRunSpec SummaryGoalRun(int generation) {
    return {generation, 8, 166667, "sum1e6",
            {"groups=2", "vusers=4", "hosts=2", "rendezvous=1", "pauses=0", "transactions=4", "sum_graphs=3",
             "sum_granularity=1", "duration=166667", "iterations=166667"}};
}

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

// The pauses the engine makes in one import (ms), from the shape of the run; they wait for nothing:
//  - complete data of the current generation, local transfer: 200 after each of the loader's 13 fact tables;
//  - summary data, local transfer: 200 after each of the older loader's 6 fact tables, and 200 at 80%.
// Every other wait of 100 ms or more is a poll that ends when what it waits for has happened (the data
// builder's stop wait of 1500 ms when it is freed, the template copy's 1000 ms on a first import into a
// file database, the caller's polls of the import thread, the remote transfer's polls of its copy and
// bulk-import threads): its interval is only the longest it could last. The counting clock reports
// their intervals beside the time they took; their idle part is a fixed wait that depends on the machine.
long long PrescribedPauseMs(int generation, bool summary, bool localTransfer) {
    constexpr long long TablePauseMs = 200;
    constexpr int CurrentFactTables = 13, OlderFactTables = 6;
    long long ms = 0;
    if (localTransfer) {
        if (summary) ms += TablePauseMs * (OlderFactTables + 1);
        else if (generation == 7) ms += TablePauseMs * CurrentFactTables;
    }
    return ms;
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

// ---- Presets and goals

// The runs of a preset: the SQLite cases and the runs also imported into the server.
struct TPreset {
    std::vector<TCase> Cases;
    std::vector<TRunSpec> ServerRuns;
    // Only the ten imports into one session of the cases' runs: the cases are not imported alone.
    bool TenImportsOnly = false;
};

// The size of the runs the speed goals name: 10^6 transaction samples (1000 vusers for 100 minutes).
constexpr int GoalVusers = 1000;
constexpr int GoalDuration = 6000;

int64_t Samples(const TRunSpec& r) {
    return r.Label.empty() ? int64_t{r.Vusers} * (r.Duration / SecondsPerTransaction) : 0;
}
bool IsGoalRun(const TRunSpec& r) { return Samples(r) == 1000000; }

// The memory pairs: aggregation off, 4 hours against 1 hour; aggregation on, 4 hours against 2 hours
// (both past the ring cap) with the same keys.
void AddMemoryPairs(std::vector<TCase>& cases, int generation, int vusers) {
    for (int d : {3600, 14400}) cases.push_back({{generation, vusers, d}, TMode::Off});
    for (int d : {7200, 14400}) cases.push_back({{generation, vusers, d}, TMode::Aggregated});
}

TPreset MakePreset(const std::string& name) {
    TPreset p;
    for (int g : {6, 7}) {
        if (name == "server") {
            p.ServerRuns.push_back({g, GoalVusers, GoalDuration});
            continue;
        }
        if (name == "later") {
            p.Cases.push_back({{g, GoalVusers, GoalDuration}, TMode::Off});
            p.TenImportsOnly = true;
            continue;
        }
        if (name == "goals") {
            for (TMode m : {TMode::Off, TMode::Summary}) p.Cases.push_back({{g, GoalVusers, GoalDuration}, m});
            p.Cases.push_back({SummaryGoalRun(g), TMode::Summary});
            AddMemoryPairs(p.Cases, g, 100);
            p.ServerRuns.push_back({g, GoalVusers, GoalDuration});
            continue;
        }
        const bool quick = name == "quick";
        const std::vector<int> vusers = quick ? std::vector<int>{10, 100} : std::vector<int>{10, 100, 1000};
        const std::vector<int> durations = quick ? std::vector<int>{600, 3600} : std::vector<int>{600, 3600, 14400};
        for (int v : vusers)
            for (int d : durations) {
                p.Cases.push_back({{g, v, d}, TMode::Off});
                // The quick preset shows the other modes on its largest run only.
                if (!quick || (v == vusers.back() && d == durations.back()))
                    for (TMode m : {TMode::Aggregated, TMode::Summary}) p.Cases.push_back({{g, v, d}, m});
            }
        if (quick) {
            // Small memory pairs at 10 vusers: cheap, so that the quick preset shows the memory goals too.
            p.Cases.push_back({{g, 10, 14400}, TMode::Off});
            for (int d : {7200, 14400}) p.Cases.push_back({{g, 10, d}, TMode::Aggregated});
            p.ServerRuns.push_back({g, vusers.back(), durations.back()});
            // The remote mode also at the size of the goals (10^6 samples; the local mode with it).
            p.ServerRuns.push_back({g, GoalVusers, GoalDuration});
        } else {
            p.Cases.push_back({{g, 1000, 7200}, TMode::Aggregated});
            for (TMode m : {TMode::Off, TMode::Summary}) p.Cases.push_back({{g, GoalVusers, GoalDuration}, m});
            p.Cases.push_back({SummaryGoalRun(g), TMode::Summary});
            p.ServerRuns.push_back({g, GoalVusers, GoalDuration});
        }
    }
    return p;
}

// The run imported ten times into one session: the preset's largest run of the generation imported
// complete without aggregation, so that the import, not the process start, sets the ratio; nullptr
// when the preset has none.
const TRunSpec* TenImportsRun(const std::vector<TCase>& cases, int generation) {
    const TCase* chosen = nullptr;
    for (const TCase& c : cases)
        if (c.Mode == TMode::Off && c.Run.Generation == generation && c.Run.Label.empty() &&
            (!chosen || Samples(c.Run) > Samples(chosen->Run)))
            chosen = &c;
    return chosen ? &chosen->Run : nullptr;
}

// The run generated into its folder unless it is there.
void EnsureRun(const fs::path& bin, const fs::path& run, const TRunSpec& spec) {
    if (fs::exists(run)) return;
    const int iterations = std::max(1, spec.Duration / SecondsPerTransaction);
    // The current generation's transactions lie in the hosts' event files.
    std::vector<std::string> genArgs = {(bin / "gen_run").string(), run.string(),
                                        "generation=" + std::to_string(spec.Generation), "groups=1", "hosts=2",
                                        "vusers=" + std::to_string(spec.Vusers),
                                        "duration=" + std::to_string(spec.Duration),
                                        "iterations=" + std::to_string(iterations)};
    if (spec.Generation == 7)
        genArgs.push_back("eve_transactions=" + std::to_string(std::max(1, spec.Vusers * iterations / 2)));
    if (!spec.Knobs.empty()) {
        genArgs.resize(3);
        genArgs.insert(genArgs.end(), spec.Knobs.begin(), spec.Knobs.end());
    }
    fs::create_directories(run.parent_path());
    const TProcessResult gen = RunProcess(genArgs);
    if (gen.Status != 0) throw sba::Exception("gen_run failed: " + gen.Output);
    std::printf("%-24s generated in %.1f s\n", spec.Name().c_str(), gen.Seconds);
}

// What the goals need of one SQLite run.
struct TRow {
    TCase Case;
    double RatioLimit = 0, RatioShell = 0;  // on the import time (net of the fixed waits)
    double WallRatioLimit = 0, WallRatioShell = 0;  // on the wall time
    long PeakKb = 0;
    uint64_t PeakTemp = 0;
    uint64_t LargestText = 0;  // CSV text bytes of its largest fact table
    std::string LargestTable;
};

// A goal line: the figure against its bound, or "(none)" when the preset holds no run for it.
void GoalLine(const std::string& what, const std::string& figures, bool present, double value, double bound,
              bool atLeast) {
    if (!present) {
        std::printf("goal %s: (none)\n", what.c_str());
        return;
    }
    const bool met = atLeast ? value >= bound : value <= bound;
    std::printf("goal %s: %s; %.2f (%s %.2f) %s\n", what.c_str(), figures.c_str(), value, atLeast ? ">=" : "<=", bound,
                met ? "met" : "MISSED");
}

// A goal on a ratio of times: the wall-time ratio (what a user gets) first, then the ratio of the
// import times (net of the fixed waits), each against the bound; the verdict at the end is the net one.
void TimeGoalLine(const std::string& what, const std::string& figures, bool present, double wall, double net,
                  double bound, bool atLeast) {
    if (!present) {
        std::printf("goal %s: (none)\n", what.c_str());
        return;
    }
    const auto verdict = [&](double v) { return (atLeast ? v >= bound : v <= bound) ? "met" : "MISSED"; };
    std::printf("goal %s: %s; wall-time ratio %.2f (%s %.2f) %s; net-time ratio %.2f %s\n", what.c_str(),
                figures.c_str(), wall, atLeast ? ">=" : "<=", bound, verdict(wall), net, verdict(net));
}

const TRow* FindRow(const std::vector<TRow>& rows, int generation, int vusers, int duration, TMode mode) {
    for (const TRow& r : rows)
        if (r.Case.Run.Generation == generation && r.Case.Run.Vusers == vusers && r.Case.Run.Duration == duration &&
            r.Case.Mode == mode && r.Case.Run.Label.empty())
            return &r;
    return nullptr;
}

const TRow* FindLabelled(const std::vector<TRow>& rows, int generation, const std::string& label, TMode mode) {
    for (const TRow& r : rows)
        if (r.Case.Run.Generation == generation && r.Case.Run.Label == label && r.Case.Mode == mode) return &r;
    return nullptr;
}

const TRow* FindGoalRow(const std::vector<TRow>& rows, int generation, TMode mode) {
    for (const TRow& r : rows)
        if (r.Case.Run.Generation == generation && r.Case.Mode == mode && IsGoalRun(r.Case.Run)) return &r;
    return nullptr;
}

// The peak memory of the longer run against the shorter one of a pair, for the most vusers that have both.
void MemoryGoal(const std::vector<TRow>& rows, int generation, TMode mode, int shorter, int longer,
                const std::string& what) {
    const TRow* a = nullptr;
    const TRow* b = nullptr;
    for (const TRow& r : rows) {
        if (r.Case.Run.Generation != generation || r.Case.Mode != mode || r.Case.Run.Duration != longer ||
            !r.Case.Run.Label.empty())
            continue;
        const TRow* s = FindRow(rows, generation, r.Case.Run.Vusers, shorter, mode);
        if (s && (!b || r.Case.Run.Vusers > b->Case.Run.Vusers)) {
            a = s;
            b = &r;
        }
    }
    char figures[160] = "";
    if (b)
        std::snprintf(figures, sizeof figures, "%d vusers, peak RSS %ld kB against %ld kB", b->Case.Run.Vusers, b->PeakKb,
                      a->PeakKb);
    GoalLine(what, figures, b != nullptr, b ? static_cast<double>(b->PeakKb) / static_cast<double>(a->PeakKb) : 0, 1.2,
             false);
}

// The mean of milliseconds, as seconds.
double MeanSeconds(const std::vector<long long>& ms) {
    long long sum = 0;
    for (long long m : ms) sum += m;
    return ms.empty() ? 0 : static_cast<double>(sum) / 1000.0 / static_cast<double>(ms.size());
}

// The lowest and the highest of milliseconds, as seconds: "1.50 s" or "1.50..2.10 s".
std::string SecondsRange(const std::vector<long long>& ms) {
    const long long lo = ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
    const long long hi = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    char b[64];
    if (lo == hi) std::snprintf(b, sizeof b, "%.2f s", static_cast<double>(lo) / 1000.0);
    else std::snprintf(b, sizeof b, "%.2f..%.2f s", static_cast<double>(lo) / 1000.0, static_cast<double>(hi) / 1000.0);
    return b;
}

std::string Ratios(const TComparison& c) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f [%.2f..%.2f]", c.MedianRatio(), c.MinRatio(), c.MaxRatio());
    return b;
}

// The wall-time ratio first, then the net one: "0.40 [0.38..0.41] (net 0.52)".
std::string WallNetRatios(const TComparison& wall, const TComparison& net) {
    char b[96];
    std::snprintf(b, sizeof b, "%s (net %.2f)", Ratios(wall).c_str(), net.MedianRatio());
    return b;
}

// A line of its own per run: the sleeps of every round against the prescribed pauses; the polls'
// intervals (the longest they could have taken) against the time they took, and its idle part.
void WaitsLine(const std::string& name, const std::vector<TImport>& rounds, long long prescribed) {
    std::vector<long long> slept, limit, took, idle;
    for (const TImport& r : rounds) {
        slept.push_back(r.WaitMs);
        limit.push_back(r.PollLimitMs);
        took.push_back(r.PollMs + r.IdleMs);
        idle.push_back(r.IdleMs);
    }
    bool met = !slept.empty();
    for (long long ms : slept) met = met && ms == prescribed;
    std::printf("%-24s pauses: slept %s, prescribed %.2f s: %s; polls: longest possible %s, took %s, idle %s\n",
                name.c_str(), SecondsRange(slept).c_str(), static_cast<double>(prescribed) / 1000.0,
                met ? "met" : "MISSED", SecondsRange(limit).c_str(), SecondsRange(took).c_str(),
                SecondsRange(idle).c_str());
}

// The run imported ten times into one session: imports 2 to 10, each paired with the same import into
// a fresh session just before it; the wall-time and net-time comparisons (later / fresh). Without the
// summary, the installation's shipped summary definition has no lines: both the import's summary and
// the session's (which evaluates the shipped definition when the import's was another) are empty.
std::pair<TComparison, TComparison> TenImports(const fs::path& dir, const fs::path& bin, const fs::path& run,
                                               const TRunSpec& spec, bool withSummary) {
    const std::string label = spec.Name() + (withSummary ? "_ten" : "_ten_bare");
    const TInstallation inst(dir / "inst" / label, bin, run, ProductIni(TMode::Off));
    if (!withSummary) std::ofstream(inst.Root / "data" / "AnalysisSummary.asc", std::ios::trunc).flush();
    inst.Enter();
    const fs::path sessions = dir / "sessions" / label;
    const auto importInto = [&](const fs::path& sessionDir, const std::string& copy) {
        return Import(bin, run, dir / "copy" / copy, sessionDir, label, false);
    };
    fs::remove_all(sessions);
    TComparison wall(label, "fresh session", 0), net(label, "fresh session", 0);
    std::vector<TImport> later;
    std::vector<std::vector<double>> phases;
    for (int i = 0; i < 10; ++i) {
        TImport fresh;
        if (i > 0) {
            const fs::path freshDir = dir / "sessions" / (label + "_fresh");
            fs::remove_all(freshDir);
            fresh = importInto(freshDir, label + "_fresh");
            fs::remove_all(freshDir);
        }
        const TImport imp = importInto(sessions, label + std::to_string(i));
        phases.push_back(imp.Phases());
        if (i == 0) continue;
        later.push_back(imp);
        // The ratio is later / fresh: above 1 a later import takes longer.
        wall.Add(fresh.Process.Seconds, imp.Process.Seconds);
        net.Add(fresh.ImportSeconds(), imp.ImportSeconds());
    }
    fs::remove_all(sessions);
    const char* what = withSummary ? "" : " without the session summary";
    for (int i : {0, 1, 9}) {
        const std::vector<double>& p = phases[static_cast<size_t>(i)];
        std::printf("%s import %d into one session%s: phases %.2f|%.2f|%.2f|%.2f|%.2f|%.2f s\n", spec.Name().c_str(),
                    i + 1, what, p[0], p[1], p[2], p[3], p[4], p[5]);
    }
    std::printf("%s imports 2 to 10 into one session%s against the same import into a fresh session (later / "
                "fresh): wall %s, net %s; median seconds later %.2f (net %.2f), fresh %.2f (net %.2f)\n",
                spec.Name().c_str(), what, Ratios(wall).c_str(), Ratios(net).c_str(), wall.MedianReferenceSeconds(),
                net.MedianReferenceSeconds(), wall.MedianRoadSeconds(), net.MedianRoadSeconds());
    WaitsLine(label + "_later", later, PrescribedPauseMs(spec.Generation, false, true));
    return {wall, net};
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (int rc = 0; ServeSpawnRequest(argc, argv, rc)) return rc;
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
    if (preset != "quick" && preset != "full" && preset != "goals" && preset != "later" &&
        preset != "server") {
        std::cerr << "unknown preset '" << preset << "'\n" << Usage;
        return 2;
    }
    const std::string templ = (bin.parent_path() / "data" / "loader.mdb").string();
    const TPreset runs = MakePreset(preset);
    const std::vector<TCase>& cases = runs.Cases;

    try {
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);  // the imports' temporary files stay in the work folder
        if (!fs::exists(templ)) throw sba::Exception("no template database " + templ);
        fs::remove_all(dir / "runs");  // runs are generated afresh, once for all their modes
        std::ofstream csv(csvPath);
        csv << "# machine," << Machine() << "\n# build," << SBA_BUILD_TYPE << "\n# settings,SQLite session; sba import "
            << "in a private installation (the run's UserDefinedDP.ini; AutoLoadConfig=0; UseAggregation=0 or 1 "
            << "with AggSecGran=5; summary mode by --summary); one transaction per vuser every " << SecondsPerTransaction
            << " s; import time = wall time - fixed waits (sleeps of 100 ms or more and the idle part of polls of 100 ms or more; "
            << "the part of the polls that overlaps another thread's work apart); sleep_share = fixed waits / wall time; "
            << "poll_limit_s = the polls' intervals, the longest they could have taken\n";
        csv << "run,generation,vusers,duration_s,mode,samples,fact_rows,wall_s,waits_s,waits,prescribed_pauses_s,polls_s,"
               "polls,idle_polls_s,poll_limit_s,sleep_share,import_s,band_1_s,band_2_47_s,band_49_80_s,band_80_end_s,catalogue_s,rest_s,rows_per_s,"
               "peak_rss_kb,peak_temp_bytes,largest_table_text_bytes,map_rows,limit_rows_per_s,ratio_limit,"
               "ratio_limit_min,ratio_limit_max,shell_rows_per_s,ratio_shell,ratio_shell_min,ratio_shell_max,manifest,"
               "fact_tables (table:rows:rows_per_s:csv_bytes_per_row),wall_ratio_limit,wall_ratio_shell\n";
        std::printf("machine %s; build %s; SQLite; preset %s; one transaction per vuser every %d s; %d paired rounds\n",
                    Machine().c_str(), SBA_BUILD_TYPE, preset.c_str(), SecondsPerTransaction, rounds);
        std::printf("import time = wall time - fixed waits (the command's sleeps of 100 ms or more, and the idle part of "
                    "its polls of 100 ms or more, when no other thread worked); polls: the part of the polls that "
                    "overlaps another thread's work, not subtracted; sleep: the fixed waits' share of the wall time (what "
                    "a user waits); rows/s use the import time; each ratio is on the wall time, with the import "
                    "time's beside it (net)\n");
        std::printf("phases: progress bands 1 | 2-47 | 49-80 | 80 to the end of the load | catalogue rebuild (to the "
                    "session file written) | rest (row counts, the builder's wait at its end)\n");
        std::printf("%-24s %9s %7s %7s %6s %7s %6s  %-35s %9s %8s %8s %7s  %-34s %-34s %s\n", "run", "fact rows",
                    "wall s", "waits s", "polls", "import", "sleep", "phases s", "rows/s", "peak kB", "temp kB",
                    "map rows", "/ INSERT limit: wall (net)", "/ shell .import: wall (net)", "manifest");
        const int64_t templateMapRows = MapRows(templ);
        bool allMatched = true;
        std::vector<TRow> rows;
        for (const TCase& c : runs.TenImportsOnly ? std::vector<TCase>() : cases) {
            const TRunSpec& spec = c.Run;
            const std::string name = c.Name();
            const fs::path run = dir / "runs" / spec.Name();
            EnsureRun(bin, run, spec);
            const TInstallation inst(dir / "inst" / name, bin, run, ProductIni(c.Mode));
            inst.Enter();
            const bool summary = c.Mode == TMode::Summary;
            TComparison vsLimit(name, "prepared-INSERT limit", 0.4);
            TComparison vsShell(name, "shell .import", 0.8);
            TComparison wallLimit(name, "prepared-INSERT limit", 0.4);
            TComparison wallShell(name, "shell .import", 0.8);
            int64_t factRows = 0;
            long peakKb = 0;
            double wall = 0, waits = 0, polls = 0;
            std::vector<double> phases(6, 0.0);
            int waitCount = 0, pollCount = 0;
            std::vector<TImport> taken;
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
                waits += imp.WaitSeconds();
                polls += static_cast<double>(imp.PollMs) / 1000.0;
                waitCount = imp.Waits;
                pollCount = imp.Polls;
                taken.push_back(imp);
                const std::vector<double> p = imp.Phases();
                for (size_t i = 0; i < phases.size(); ++i) phases[i] += p[i];
                const double limitSec = InsertLimit(templ, (dir / "limit.mdb").string(), tables);
                const double shellSec = ShellImport(shell, dir, imp.Mdb, tables, textBytes);
                FreeRows(tables);
                vsLimit.Add(imp.ImportSeconds(), limitSec);
                vsShell.Add(imp.ImportSeconds(), shellSec);
                wallLimit.Add(imp.Process.Seconds, limitSec);
                wallShell.Add(imp.Process.Seconds, shellSec);
                fs::remove_all(sessions);
            }
            wall /= rounds;
            waits /= rounds;
            polls /= rounds;
            for (double& b : phases) b /= rounds;
            const double importSec = vsLimit.MedianRoadSeconds();
            allMatched = allMatched && mismatch.empty();
            const double factRowsD = static_cast<double>(factRows);
            char phaseText[80];
            std::snprintf(phaseText, sizeof phaseText, "%.2f|%.2f|%.2f|%.2f|%.2f|%.2f", phases[0], phases[1], phases[2],
                          phases[3], phases[4], phases[5]);
            const std::string checked = c.Mode == TMode::Aggregated ? "aggregated, not checked"
                                        : mismatch.empty()         ? "matched"
                                                                   : "FAILED: " + mismatch;
            TRow row{c, vsLimit.MedianRatio(), vsShell.MedianRatio(), wallLimit.MedianRatio(), wallShell.MedianRatio(),
                     peakKb, peakTemp, 0, ""};
            // Rows, rows per second of import time and CSV text bytes per row of each fact table.
            std::string perTable, perTableCsv;
            for (const auto& [table, n] : tableRows) {
                if (n == 0) continue;
                if (textBytes[table] > row.LargestText) {
                    row.LargestText = textBytes[table];
                    row.LargestTable = table;
                }
                const double perRow = static_cast<double>(textBytes[table]) / static_cast<double>(n);
                const double rate = static_cast<double>(n) / importSec;
                char b[200];
                std::snprintf(b, sizeof b, "%s %lld (%.0f rows/s, %.1f B/row)", table.c_str(), static_cast<long long>(n),
                              rate, perRow);
                perTable += (perTable.empty() ? "" : ", ") + std::string(b);
                std::snprintf(b, sizeof b, "%s:%lld:%.0f:%.1f", table.c_str(), static_cast<long long>(n), rate, perRow);
                perTableCsv += (perTableCsv.empty() ? "" : ";") + std::string(b);
            }
            rows.push_back(row);
            const long long prescribed = PrescribedPauseMs(spec.Generation, summary, true);
            char pollText[32];
            std::snprintf(pollText, sizeof pollText, "%.1f/%d", polls, pollCount);
            const double sleepShare = wall > 0 ? waits / wall : 0;
            std::printf("%-24s %9lld %7.2f %7.2f %6s %7.2f %5.1f%%  %-35s %9.0f %8ld %8llu %7lld  %-34s %-34s %s\n",
                        name.c_str(), static_cast<long long>(factRows), wall, waits, pollText, importSec,
                        100 * sleepShare, phaseText,
                        factRowsD / importSec, peakKb, static_cast<unsigned long long>(peakTemp / 1024),
                        static_cast<long long>(mapRows), WallNetRatios(wallLimit, vsLimit).c_str(),
                        WallNetRatios(wallShell, vsShell).c_str(),
                        checked.c_str());
            {
                sba::TMemIniFile manifest(run.string() + ".manifest.ini");
                const std::string samples =
                    spec.Label.empty() ? std::to_string(Samples(spec)) + " transaction samples, " : std::string();
                std::printf("%-24s %s%lld summary records; fact tables: %s\n", "", samples.c_str(),
                            static_cast<long long>(manifest.ReadInteger("SummaryData", "Records", 0)), perTable.c_str());
            }
            WaitsLine(name, taken, prescribed);
            std::vector<long long> idlePolls, pollLimits;
            for (const TImport& t : taken) {
                idlePolls.push_back(t.IdleMs);
                pollLimits.push_back(t.PollLimitMs);
            }
            csv << name << "," << spec.Generation << "," << spec.Vusers << "," << spec.Duration << "," << ModeName(c.Mode)
                << "," << Samples(spec) << "," << factRows << "," << wall << "," << waits << "," << waitCount << ","
                << static_cast<double>(prescribed) / 1000.0 << "," << polls << "," << pollCount << ","
                << MeanSeconds(idlePolls) << "," << MeanSeconds(pollLimits) << "," << sleepShare << "," << importSec;
            for (double b : phases) csv << "," << b;
            csv << "," << factRowsD / importSec << "," << peakKb << "," << peakTemp << "," << row.LargestText << ","
                << mapRows << "," << factRowsD / vsLimit.MedianReferenceSeconds() << "," << vsLimit.MedianRatio() << ","
                << vsLimit.MinRatio() << "," << vsLimit.MaxRatio() << "," << factRowsD / vsShell.MedianReferenceSeconds()
                << "," << vsShell.MedianRatio() << "," << vsShell.MinRatio() << "," << vsShell.MaxRatio() << ","
                << checked << "," << perTableCsv << "," << wallLimit.MedianRatio() << "," << wallShell.MedianRatio()
                << "\n";
            std::fflush(stdout);
        }

        // The server runs of the preset, complete, aggregation off, into the server in both modes.
        // generation -> wall and net ratio against psql's \copy, of the goal run
        std::map<int, std::pair<double, double>> remoteRatio;
        std::map<int, long> localPeakKb;  // generation -> peak memory of the goal run's local-mode import
        if (withServer && !runs.ServerRuns.empty()) {
            std::printf("PostgreSQL (PG* environment): remote mode through 0.0.0.0, local mode through 127.0.0.1; %s\n",
                        PgServerSettings(server.Psql).c_str());
            std::printf("%-24s %9s %7s %7s %6s %7s %6s %9s %8s  %-34s %s\n", "run", "fact rows", "wall s", "waits s",
                        "polls", "import", "sleep", "rows/s", "peak kB", "/ psql \\copy: wall (net)", "manifest");
            csv << "server_run,mode,fact_rows,wall_s,waits_s,polls_s,idle_polls_s,poll_limit_s,sleep_share,import_s,rows_per_s,peak_rss_kb,copy_rows_per_s,"
                   "ratio_copy,ratio_copy_min,ratio_copy_max,manifest,wall_ratio_copy\n";
            for (const TRunSpec& spec : runs.ServerRuns) {
                const fs::path run = dir / "runs" / spec.Name();
                EnsureRun(bin, run, spec);
                for (const auto& [mode, host] : {std::pair<std::string, std::string>{"remote", "0.0.0.0"},
                                                 std::pair<std::string, std::string>{"local", "127.0.0.1"}}) {
                    const std::string name = spec.Name() + "_pg_" + mode;
                    TInstallation(dir / "inst" / name, bin, run, ProductIni(TMode::Off)).Enter();
                    TComparison vsCopy(name, "psql \\copy", 0.5);
                    TComparison wallCopy(name, "psql \\copy", 0.5);
                    double wall = 0, waits = 0, polls = 0;
                    long peakKb = 0;
                    int64_t factRows = 0;
                    std::string mismatch;
                    std::vector<TImport> taken;
                    for (int round = 0; round < rounds; ++round) {
                        const fs::path sessions = dir / "sessions" / (name + "_" + std::to_string(round));
                        fs::remove_all(sessions);
                        const TImport imp = Import(bin, run, dir / "copy" / name, sessions, name, false, host);
                        const std::string db = SessionDatabase(imp.SessionFile);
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
                        wallCopy.Add(imp.Process.Seconds, copySec);
                        wall += imp.Process.Seconds;
                        waits += imp.WaitSeconds();
                        polls += static_cast<double>(imp.PollMs) / 1000.0;
                        taken.push_back(imp);
                        peakKb = std::max(peakKb, imp.Process.PeakKb);
                        fs::remove_all(sessions);
                    }
                    wall /= rounds;
                    waits /= rounds;
                    polls /= rounds;
                    allMatched = allMatched && mismatch.empty();
                    const double importSec = vsCopy.MedianRoadSeconds();
                    const double factRowsD = static_cast<double>(factRows);
                    if (mode == "remote" && IsGoalRun(spec))
                        remoteRatio[spec.Generation] = {wallCopy.MedianRatio(), vsCopy.MedianRatio()};
                    if (mode == "local" && IsGoalRun(spec)) localPeakKb[spec.Generation] = peakKb;
                    const std::string checked = mismatch.empty() ? "matched" : "FAILED: " + mismatch;
                    char pollText[32];
                    std::snprintf(pollText, sizeof pollText, "%.1f", polls);
                    const double sleepShare = wall > 0 ? waits / wall : 0;
                    std::printf("%-24s %9lld %7.2f %7.2f %6s %7.2f %5.1f%% %9.0f %8ld  %-34s %s\n", name.c_str(),
                                static_cast<long long>(factRows), wall, waits, pollText, importSec, 100 * sleepShare,
                                factRowsD / importSec, peakKb, WallNetRatios(wallCopy, vsCopy).c_str(), checked.c_str());
                    WaitsLine(name, taken, PrescribedPauseMs(spec.Generation, false, mode == "local"));
                    std::vector<long long> idlePolls, pollLimits;
                    for (const TImport& t : taken) {
                        idlePolls.push_back(t.IdleMs);
                        pollLimits.push_back(t.PollLimitMs);
                    }
                    csv << name << "," << mode << "," << factRows << "," << wall << "," << waits << "," << polls << ","
                        << MeanSeconds(idlePolls) << "," << MeanSeconds(pollLimits) << "," << sleepShare << ","
                        << importSec << "," << factRowsD / importSec << "," << peakKb << ","
                        << factRowsD / vsCopy.MedianReferenceSeconds() << "," << vsCopy.MedianRatio() << ","
                        << vsCopy.MinRatio() << "," << vsCopy.MaxRatio() << "," << checked << ","
                        << wallCopy.MedianRatio() << "\n";
                    std::fflush(stdout);
                }
            }
        }

        // The same run ten times into one session, for each generation: imports 2 to 10, each paired with
        // the same import into a fresh session just before it (later / fresh, on wall and on net time).
        // Then the same without the session summary that every import writes over all the session's
        // results, to show what the rest of the import costs.
        std::map<int, std::pair<TComparison, TComparison>> laterGoals;  // generation -> wall, net
        for (int g : {6, 7}) {
            const TRunSpec* chosen = TenImportsRun(cases, g);
            if (!chosen) continue;
            const TRunSpec small = *chosen;
            const fs::path run = dir / "runs" / small.Name();
            EnsureRun(bin, run, small);
            auto later = TenImports(dir, bin, run, small, true);
            laterGoals.emplace(g, std::move(later));
            csv << "# later imports / fresh import," << small.Name() << ",wall," << laterGoals.at(g).first.MedianRatio()
                << ",net," << laterGoals.at(g).second.MedianRatio() << "\n";
            const auto bare = TenImports(dir, bin, run, small, false);
            csv << "# later imports / fresh import without the session summary," << small.Name() << ",wall,"
                << bare.first.MedianRatio() << ",net," << bare.second.MedianRatio() << "\n";
        }

        // At the production clock: the current generation's summary import (the most fixed waits) with the
        // counting clock and without, in turns. Both sleep for real; the counting clock only counts. The
        // waits happen at their length when the two wall times agree, and the wall time less the prescribed
        // sleeps and the idle part of the polls then agrees with the import time.
        {
            const TCase* probe = nullptr;
            for (const TCase& c : cases)
                if (c.Mode == TMode::Summary && c.Run.Generation == 7) probe = &c;
            if (probe) {
                const std::string name = probe->Name() + "_clock";
                const fs::path prun = dir / "runs" / probe->Run.Name();
                TInstallation(dir / "inst" / name, bin, prun, ProductIni(TMode::Summary)).Enter();
                std::vector<double> production, counting, importTimes, idleTimes;
                for (int round = 0; round < std::max(rounds, 3); ++round)
                    for (bool count : {false, true}) {
                        const fs::path s = dir / "sessions" / (name + (count ? "_c" : "_p"));
                        fs::remove_all(s);
                        const TImport imp = Import(bin, prun, dir / "copy" / name, s, name, true, "", count);
                        (count ? counting : production).push_back(imp.Process.Seconds);
                        if (count) {
                            importTimes.push_back(imp.ImportSeconds());
                            idleTimes.push_back(static_cast<double>(imp.IdleMs) / 1000.0);
                        }
                        fs::remove_all(s);
                    }
                const double prescribed = static_cast<double>(PrescribedPauseMs(7, true, true)) / 1000.0;
                const double p = Median(production), c = Median(counting), i = Median(importTimes);
                const double idle = Median(idleTimes), rest = p - prescribed - idle;
                // The two clocks differ by noise only: within a tenth of the wall time and a quarter second.
                const bool consistent = std::abs(p - c) <= 0.1 * c + 0.25 && rest > 0;
                std::printf("production clock: %s wall %.2f s, counting clock wall %.2f s; production wall - prescribed "
                            "sleeps %.2f s - idle polls %.2f s = %.2f s against the import time %.2f s: %s\n",
                            probe->Name().c_str(), p, c, prescribed, idle, rest, i, consistent ? "met" : "MISSED");
                csv << "# production clock," << probe->Name() << "," << p << "," << c << "," << rest << "," << i << "\n";
            }
        }

        // The goals of the acceptance, each from the run it names, or "(none)" when the preset has no such run.
        std::printf("goals (speed: the runs of 10^6 transaction samples, %d vusers x %d min; ratios are medians of the "
                    "paired rounds):\n",
                    GoalVusers, GoalDuration / 60);
        for (int g : {6, 7}) {
            const std::string gen = "generation " + std::to_string(g);
            const TRow* off = FindGoalRow(rows, g, TMode::Off);
            // The summary goal is the summary-data import's own: a run of 10^6 summary records.
            const TRow* sum = FindLabelled(rows, g, SummaryGoalRun(g).Label, TMode::Summary);
            TimeGoalLine(gen + ", complete, aggregation off, / INSERT limit", off ? off->Case.Name() : "", off != nullptr,
                         off ? off->WallRatioLimit : 0, off ? off->RatioLimit : 0, 0.4, true);
            TimeGoalLine(gen + ", complete, aggregation off, / shell .import", off ? off->Case.Name() : "", off != nullptr,
                         off ? off->WallRatioShell : 0, off ? off->RatioShell : 0, 0.8, true);
            TimeGoalLine(gen + ", summary, 10^6 summary records, / INSERT limit", sum ? sum->Case.Name() : "",
                         sum != nullptr, sum ? sum->WallRatioLimit : 0, sum ? sum->RatioLimit : 0, 0.5, true);
            const auto remote = remoteRatio.find(g);
            const bool hasRemote = remote != remoteRatio.end();
            TimeGoalLine(gen + ", PostgreSQL remote mode, / psql \\copy",
                         "g" + std::to_string(g) + "_v" + std::to_string(GoalVusers) + "_d" +
                             std::to_string(GoalDuration) + "_pg_remote",
                         hasRemote, hasRemote ? remote->second.first : 0, hasRemote ? remote->second.second : 0, 0.5,
                         true);
            // The server kind's local mode against the SQLite import of the same run.
            const auto local = localPeakKb.find(g);
            const bool hasLocal = local != localPeakKb.end() && off && off->PeakKb > 0;
            char localFigures[160] = "";
            if (hasLocal)
                std::snprintf(localFigures, sizeof localFigures, "%s, peak RSS %ld kB (local mode) against %ld kB (SQLite)",
                              off->Case.Run.Name().c_str(), local->second, off->PeakKb);
            GoalLine(gen + ", PostgreSQL local mode peak RSS / SQLite's", localFigures, hasLocal,
                     hasLocal ? static_cast<double>(local->second) / static_cast<double>(off->PeakKb) : 0, 1.2, false);
            const auto laterGoal = laterGoals.find(g);
            const bool hasLater = laterGoal != laterGoals.end();
            TimeGoalLine(gen + ", imports 2 to 10 into one session / a fresh session",
                         hasLater ? TenImportsRun(cases, g)->Name() : "", hasLater,
                         hasLater ? laterGoal->second.first.MedianRatio() : 0,
                         hasLater ? laterGoal->second.second.MedianRatio() : 0, 1.1, false);
            MemoryGoal(rows, g, TMode::Off, 3600, 14400, gen + ", aggregation off, peak RSS 4 h / 1 h");
            MemoryGoal(rows, g, TMode::Aggregated, 7200, 14400, gen + ", aggregation on, peak RSS 4 h / 2 h");
        }
        const TRow* worst = nullptr;
        for (const TRow& r : rows)
            if (r.LargestText > 0 &&
                (!worst || static_cast<double>(r.PeakTemp) / static_cast<double>(r.LargestText) >
                               static_cast<double>(worst->PeakTemp) / static_cast<double>(worst->LargestText)))
                worst = &r;
        char tempFigures[200] = "";
        if (worst)
            std::snprintf(tempFigures, sizeof tempFigures, "largest over the runs: %s, peak %llu kB against %s %llu kB",
                          worst->Case.Name().c_str(), static_cast<unsigned long long>(worst->PeakTemp / 1024),
                          worst->LargestTable.c_str(), static_cast<unsigned long long>(worst->LargestText / 1024));
        GoalLine("peak temporary folder / text bytes of the largest fact table", tempFigures, worst != nullptr,
                 worst ? static_cast<double>(worst->PeakTemp) / static_cast<double>(worst->LargestText) : 0, 2.0, false);
        std::printf("CSV in %s\n", csvPath.c_str());
        if (!allMatched) std::printf("FAILED: some imports did not match their manifest\n");
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
