// `sba graph` of every shipped time graph (a definition with a granularity and a time axis) whose
// fact table holds rows in an older run of transaction samples, over a run of 10^6 and one of 10^7 samples imported
// by `sba import` into SQLite sessions, as a user runs it: a process of its own on a fresh copy of
// the session (copied and synced to the disk outside the clock; a copy, so that no graph or cached
// statement of an earlier round answers), writing a PNG. Its cost over the rows is its wall time less the wall time of the
// same command on a session of the same run shape with 1000 samples (the process, the session's
// opening and saving, the drawing), measured in the same round. Against it, in paired rounds: one
// plain scan of the fact rows the graph reads (a SELECT of the fact table's columns that the
// graph's definition reads, with no grouping, every row stepped and every cell's type read through
// the sqlite3 C API in this process, on a connection opened outside the clock). The goal: the
// graph's cost over its rows within 1.3 x the scan at both sizes, for every graph that reads 10000
// rows or more (the running vusers' graph reads a few); the wall time against the scan is shown
// beside it. Then the peak memory of `sba import` and of `sba graph` at the larger run against
// the smaller one (goal: at most 1.2).
//   sba_bench_sba_graph <work folder> [rounds] [smaller samples] [larger samples]
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BenchHelp.h"
#include "ChildProcess.h"
#include "IniFiles.h"
#include "OlderRunBench.h"
#include "PairedRounds.h"
#include "SbaImport.h"
#include "SysUtils.h"

namespace {

namespace fs = std::filesystem;
using namespace sba::bench;

constexpr const char* Usage = "usage: sba_bench_sba_graph <work folder> [rounds] [smaller samples] [larger samples]\n";
constexpr const char* ProductIni = "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n";
constexpr double GraphGoal = 1.3;
constexpr double MemoryGoal = 1.2;
constexpr int64_t MinGoalRows = 10000;

// The shipped time graphs: the data folder's definitions with a granularity and a time axis, by
// template name, with their main fact table.
std::map<std::string, std::string> TimeGraphs(const fs::path& dataDir) {
    std::map<std::string, std::string> graphs;
    for (const auto& e : fs::directory_iterator(dataDir)) {
        if (e.path().extension() != ".def") continue;
        const sba::TMemIniFile def(e.path().string());
        if (def.ReadInteger("Graph Definitions", "HasGranularity", 0) != 1 ||
            def.ReadInteger("Graph Definitions", "TimeBasedXAxis", 0) != 1)
            continue;
        graphs[e.path().stem().string()] = def.ReadString("Graph Definitions", "MainFactTableName", "");
    }
    return graphs;
}

struct TDatabase {
    sqlite3* Db = nullptr;
    explicit TDatabase(const fs::path& path) {
        if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw sba::Exception("cannot open " + path.string());
    }
    ~TDatabase() { sqlite3_close(Db); }
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;
    std::vector<std::string> Texts(const std::string& sql) const {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.emplace_back(text ? text : "");
        }
        sqlite3_finalize(st);
        return out;
    }
};

// The fact table's columns that a graph definition reads: those of its select strings' dimensions
// that their aggregate reads (every one but a count) and their count fields, of its granularity, its
// basic filters and its group-by dimensions, each a column of the fact table or, held by a joined
// table, the fact table's join column to it; the definition's names read through its chart group's
// names map (the data folder's ChartGroups.ini). In the table's order.
std::vector<std::string> ReadColumns(const fs::path& dataDir, const std::string& templateName, const fs::path& mdb,
                                     const std::string& table) {
    const sba::TMemIniFile def((dataDir / (templateName + ".def")).string());
    const sba::TMemIniFile groups((dataDir / "ChartGroups.ini").string());
    const std::string namesMap = def.ReadString("BasicInfo", "ChartGroup", "") + "_NamesMap";
    std::vector<std::string> dimensions;
    const int selects = def.ReadInteger("Graph Definitions", "NumSelectStrings", 0);
    for (int i = 0; i < selects; ++i) {
        const std::string section = "SelectString" + std::to_string(i);
        if (def.ReadString(section, "AggregateFunction", "").rfind("Count", 0) != 0)
            dimensions.push_back(def.ReadString(section, "Dimension", ""));
        dimensions.push_back(def.ReadString(section, "CountField", ""));
    }
    for (int i = 0; i < def.ReadInteger("Graph Definitions", "NumBasicFilters", 0); ++i)
        dimensions.push_back(def.ReadString("BasicFilter" + std::to_string(i), "Dimension", ""));
    dimensions.push_back(def.ReadString("Granularity", "Dimension", ""));
    const std::string groupBy = def.ReadString("Graph Definitions", "BasicGroupBy", "");
    for (size_t b = 0, e; b <= groupBy.size(); b = e + 1) {
        e = groupBy.find(',', b);
        if (e == std::string::npos) e = groupBy.size();
        dimensions.push_back(groupBy.substr(b, e - b));
    }
    const TDatabase db(mdb);
    const auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    std::set<std::string> read;  // upper case
    for (std::string d : dimensions) {
        if (d.empty()) continue;
        d = groups.ReadString(namesMap, d, d);
        // A column of the fact table, or of a table joined to it: then the join column.
        const std::vector<std::string> own = db.Texts("SELECT name FROM pragma_table_info(" + quoted(table) +
                                                      ") WHERE name = " + quoted(d) + " COLLATE NOCASE");
        if (!own.empty()) {
            read.insert(sba::UpperCase(own[0]));
            continue;
        }
        for (const std::string& join :
             db.Texts("SELECT [Field Name] FROM MetaData WHERE [Table Name] = " + quoted(table) +
                      " AND [Join Table Name] IN (SELECT m.name FROM sqlite_schema AS m, pragma_table_info(m.name) AS c "
                      "WHERE m.type = 'table' AND c.name = " + quoted(d) + " COLLATE NOCASE)"))
            read.insert(sba::UpperCase(join));
    }
    std::vector<std::string> columns;
    for (const std::string& c : db.Texts("SELECT name FROM pragma_table_info(" + quoted(table) + ")"))
        if (read.count(sba::UpperCase(c))) columns.push_back(c);
    return columns;
}

// One plain scan of the columns: every row stepped and every cell's type read; the rows in Rows.
double PlainScan(sqlite3* db, const std::string& table, const std::vector<std::string>& columns, int64_t& rows) {
    std::string list;
    for (const std::string& c : columns) list += (list.empty() ? "\"" : ", \"") + c + "\"";
    const std::string sql = "SELECT " + list + " FROM \"" + table + "\"";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw sba::Exception(std::string("the scan failed: ") + sqlite3_errmsg(db));
    const int n = sqlite3_column_count(st);
    int64_t types = 0;
    rows = 0;
    const auto t0 = Clock::now();
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) types += sqlite3_column_type(st, i);
        ++rows;
    }
    const double sec = Seconds(t0, Clock::now());
    sqlite3_finalize(st);
    if (types < 0) std::printf("?");
    return sec;
}

struct TSession {
    int64_t Samples = 0;
    fs::path Folder;  // the session folder, name "s"
    long ImportPeakKb = 0;
    double ImportSeconds = 0;
};

TSession ImportRun(const fs::path& dir, const fs::path& bin, int64_t samples) {
    TSession s;
    s.Samples = samples;
    const fs::path run = GenerateOlderRun(dir / ("run" + std::to_string(samples)), samples, 3600);
    const fs::path sessions = dir / ("sessions" + std::to_string(samples));
    fs::remove_all(sessions);
    const TImport imp = Import(bin, run, dir / "copy", sessions, "s", false);
    fs::remove_all(run);
    fs::remove_all(dir / "copy");
    s.Folder = sessions / "s";
    s.ImportPeakKb = imp.Process.PeakKb;
    s.ImportSeconds = imp.Process.Seconds;
    return s;
}

struct TGraphFigures {
    std::string Template;
    int64_t Samples = 0;
    int64_t Rows = 0;
    std::string Columns;
    TComparison Wall{"", "", 0};
    std::vector<double> Fixed;  // the command's wall time on the small session
    // The cost over the rows: the median wall time less the command's median on the small session.
    double Net() const { return Wall.MedianRoadSeconds() - Median(Fixed); }
    double NetRatio() const { return Net() / Wall.MedianReferenceSeconds(); }
    // A graph of a few rows (such as the running vusers) is shown without a goal.
    bool HasGoal() const { return Rows >= MinGoalRows; }
    long PeakKb = 0;
};

// One `sba graph` of the template on a fresh copy of the session folder; false when the session has no
// data for it.
bool Graph(const fs::path& bin, const fs::path& dir, const fs::path& session, const std::string& name,
           TProcessResult& result) {
    const fs::path copy = dir / "graph_copy";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(session, copy / session.filename(), fs::copy_options::recursive);
    // The copy reaches the disk outside the clock too: its write-back would otherwise run beside the
    // command and slow its reads.
    for (const auto& e : fs::recursive_directory_iterator(copy)) {
        if (!e.is_regular_file()) continue;
        const int fd = ::open(e.path().c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0) throw sba::Exception("cannot sync " + e.path().string());
        ::close(fd);
    }
    result = RunProcess({(bin / "sba").string(), "graph", (copy / session.filename()).string(), name, "--png",
                         (dir / "graph.png").string()});
    if (result.Status == 3 && result.Output.find("no data for") != std::string::npos) return false;
    if (result.Status != 0) throw sba::Exception("sba graph " + name + " failed: " + result.Output);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (int rc = 0; ServeSpawnRequest(argc, argv, rc)) return rc;
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int rounds = static_cast<int>(CountArgument(argc, argv, 2, 3, Usage));
    const int64_t smaller = std::max<long long>(OlderRunUsers, CountArgument(argc, argv, 3, 1000000, Usage));
    const int64_t larger = std::max<long long>(OlderRunUsers, CountArgument(argc, argv, 4, 10000000, Usage));
    try {
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        const fs::path bin = BinFolder();
        const TInstallation inst(dir / "inst", bin, fs::path(), ProductIni);
        inst.Enter();
        const std::map<std::string, std::string> graphs = TimeGraphs(inst.Root / "data");
        std::printf("sba graph of the shipped time graphs (%zu definitions) over older runs of %d vusers, 5 "
                    "transactions, one hour; %d paired rounds; road: the command's wall time on a fresh copy of the "
                    "session, --png; reference: one plain scan of the fact rows it reads\n",
                    graphs.size(), OlderRunUsers, rounds);
        std::vector<TGraphFigures> figures;
        std::map<int64_t, TSession> sessions;
        const TSession small = ImportRun(dir, bin, 1000);
        for (const int64_t samples : {smaller, larger}) {
            const TSession session = ImportRun(dir, bin, samples);
            sessions[samples] = session;
            std::printf("%lld samples imported in %.1f s, peak %ld kB\n", static_cast<long long>(samples),
                        session.ImportSeconds, session.ImportPeakKb);
            std::fflush(stdout);
            const fs::path mdb = session.Folder / "s.mdb";
            sqlite3* plain = nullptr;
            if (sqlite3_open_v2(mdb.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                throw sba::Exception("cannot open " + mdb.string());
            const TDatabase counts(mdb);
            for (const auto& [name, table] : graphs) {
                // A graph whose fact table holds no row reads none.
                const std::vector<std::string> held = counts.Texts("SELECT count(*) FROM \"" + table + "\"");
                if (held.empty() || held[0] == "0") continue;
                TGraphFigures f;
                f.Template = name;
                f.Samples = samples;
                const std::string road = name + ", " + std::to_string(samples) + " samples";
                f.Wall = TComparison(road + ", wall", "plain scan", 0);
                std::vector<std::string> columns;
                bool data = true;
                for (int round = 0; round < rounds && data; ++round) {
                    TProcessResult g, fixed;
                    data = Graph(bin, dir, session.Folder, name, g);
                    if (!data) break;
                    if (columns.empty()) columns = ReadColumns(inst.Root / "data", name, mdb, table);
                    if (columns.empty()) throw sba::Exception("no column of " + table + " found for " + name);
                    if (!Graph(bin, dir, small.Folder, name, fixed))
                        throw sba::Exception("no data for " + name + " in the small session");
                    const double scan = PlainScan(plain, table, columns, f.Rows);
                    f.Wall.Add(g.Seconds, scan);
                    f.Fixed.push_back(fixed.Seconds);
                    f.PeakKb = std::max(f.PeakKb, g.PeakKb);
                }
                fs::remove_all(dir / "graph_copy");
                if (!data) continue;
                for (const std::string& c : columns) f.Columns += (f.Columns.empty() ? "" : ", ") + c;
                std::printf("%-24s %9lld rows of %s (%s): graph %.3f s wall, %.3f s over the rows (the command on "
                            "1000 samples %.3f s), scan %.3f s, peak %ld kB\n",
                            name.c_str(), static_cast<long long>(f.Rows), table.c_str(), f.Columns.c_str(),
                            f.Wall.MedianRoadSeconds(), f.Net(), Median(f.Fixed), f.Wall.MedianReferenceSeconds(),
                            f.PeakKb);
                std::fflush(stdout);
                figures.push_back(std::move(f));
            }
            sqlite3_close(plain);
        }
        for (const auto& [samples, session] : sessions) fs::remove_all(session.Folder.parent_path());
        fs::remove_all(small.Folder.parent_path());

        std::printf("\n");
        TComparison::PrintHeader();
        for (const TGraphFigures& f : figures) f.Wall.Print(static_cast<double>(f.Rows));
        std::printf("graph / plain scan of its rows (goal <= %.1f for a graph of %lld rows or more): the cost over the "
                    "rows is the median wall time less the command's own (its median on 1000 samples); the wall time, "
                    "what a user waits, beside it (median [min..max] of the rounds):\n",
                    GraphGoal, static_cast<long long>(MinGoalRows));
        for (const TGraphFigures& f : figures) {
            char verdict[32] = "(none)";
            if (f.HasGoal()) std::snprintf(verdict, sizeof verdict, "%s", f.NetRatio() <= GraphGoal ? "met" : "MISSED");
            std::printf("goal sba graph %s, %lld samples, %lld rows: over the rows %.3f s against the scan %.3f s, %.2f; "
                        "wall %.3f s (the command alone %.3f s), %.2f [%.2f..%.2f] of the scan; %s\n",
                        f.Template.c_str(), static_cast<long long>(f.Samples), static_cast<long long>(f.Rows), f.Net(),
                        f.Wall.MedianReferenceSeconds(), f.NetRatio(), f.Wall.MedianRoadSeconds(), Median(f.Fixed),
                        1 / f.Wall.MedianRatio(), 1 / f.Wall.MaxRatio(), 1 / f.Wall.MinRatio(), verdict);
        }
        // Peak memory: the import, and the largest of the graphs, at the larger run against the smaller.
        long graphPeak[2] = {0, 0};
        for (const TGraphFigures& f : figures) {
            long& peak = graphPeak[f.Samples == larger ? 1 : 0];
            peak = std::max(peak, f.PeakKb);
        }
        const double importGrowth =
            static_cast<double>(sessions[larger].ImportPeakKb) / static_cast<double>(sessions[smaller].ImportPeakKb);
        const double graphGrowth = graphPeak[0] > 0 ? static_cast<double>(graphPeak[1]) / static_cast<double>(graphPeak[0]) : 0;
        std::printf("goal peak memory of sba import, %lld against %lld samples: %ld kB against %ld kB, %.2f (<= %.2f) %s\n",
                    static_cast<long long>(larger), static_cast<long long>(smaller), sessions[larger].ImportPeakKb,
                    sessions[smaller].ImportPeakKb, importGrowth, MemoryGoal, importGrowth <= MemoryGoal ? "met" : "MISSED");
        std::printf("goal peak memory of sba graph (largest over the graphs), %lld against %lld samples: %ld kB against "
                    "%ld kB, %.2f (<= %.2f) %s\n",
                    static_cast<long long>(larger), static_cast<long long>(smaller), graphPeak[1], graphPeak[0],
                    graphGrowth, MemoryGoal, graphGrowth <= MemoryGoal ? "met" : "MISSED");
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
