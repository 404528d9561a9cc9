// The template methods of the upgrade over large tables: tree path texts to tree ids over 10^5
// distinct paths and 10^6 Event_meter rows, and a text column to an id column over a 10^6-row
// table, each against a plain INSERT INTO ... SELECT copy of the same fact table (same run).
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "AdoConnection.h"
#include "BenchHelp.h"
#include "ConnectionString.h"
#include "DbBackend.h"
#include "IniFiles.h"
#include "PairedRounds.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaUpdateVer.h"
#include "SqliteInsert.h"
#include "StringList.h"
#include "SysUtils.h"
#include "UpgradeBench.h"

namespace fs = std::filesystem;
using namespace sba;

namespace {

constexpr long long Paths = 100000;
constexpr int Events = 1000;

// The seed database: Event_map, Event_path with Paths texts, Event_meter with Rows rows over them,
// empty breakdown and tree tables, and Facts with a text column of Events names.
void WriteSeed(const std::string& path, long long rows) {
    CreateSqliteDatabaseFile(path);
    sqlite3* db = bench::OpenForInsert(path);
    bench::ExecSql(db, "CREATE TABLE [MetaData] ([Table Name] TEXT(50), [Field Name] TEXT(50));"
             "CREATE TABLE [MastersMap] ([m_index] INTEGER);"
             "CREATE TABLE [Event_map] ([Event ID] INTEGER, [Event Type] TEXT(50), [Event Name] TEXT(255), [Describe ID] INTEGER);"
             "CREATE TABLE [Event_path] ([Tree Path ID] INTEGER, [Tree Path] TEXT(120));"
             "CREATE TABLE [Event_meter] ([Event Instance ID] INTEGER, [Event ID] INTEGER, [End Time] FLOAT, [Value] FLOAT, "
             "[Status1] INTEGER, [Group ID] INTEGER, [Vuser ID] INTEGER, [Host ID] INTEGER, [Script ID] INTEGER, "
             "[Result ID] INTEGER, [Think Time] FLOAT, [Wasted Time] FLOAT, [Tree Path ID] INTEGER);"
             "CREATE TABLE [Breakdown_map] ([Event ID] INTEGER, [Event Type] TEXT(50), [Event Name] TEXT(100));"
             "CREATE TABLE [Breakdown_path] ([Tree Path ID] INTEGER, [Tree Path] TEXT(120));"
             "CREATE TABLE [Breakdown_meter] ([Event ID] INTEGER, [Tree Path ID] INTEGER);"
             "CREATE TABLE [MsrsTreePath] ([Tree Path ID] INTEGER, [Parent Path ID] INTEGER, [Msr Type] INTEGER, [Msr ID] INTEGER);"
             "CREATE TABLE [Facts] ([Event Instance ID] INTEGER, [End Time] FLOAT, [Value] FLOAT, [Name] TEXT(150), "
             "[Vuser ID] INTEGER);"
             "BEGIN;");
    sqlite3_stmt* map = bench::PrepareRowInsert(db, "[Event_map]", 4);
    for (int e = 0; e < Events; ++e) {
        sqlite3_bind_int(map, 1, e);
        sqlite3_bind_text(map, 2, "Transaction", -1, SQLITE_STATIC);
        const std::string name = "trans_" + std::to_string(e);
        sqlite3_bind_text(map, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(map, 4, -1);
        sqlite3_step(map);
        sqlite3_reset(map);
    }
    sqlite3_finalize(map);
    // Path p sits below path p / 10 (path 0 is the root "NONE").
    sqlite3_stmt* pathRow = bench::PrepareRowInsert(db, "[Event_path]", 2);
    std::vector<std::string> texts(Paths);
    texts[0] = "NONE";
    for (long long p = 0; p < Paths; ++p) {
        if (p > 0) texts[p] = (p < 10 ? std::string("root") : texts[p / 10]) + " -> node_" + std::to_string(p);
        sqlite3_bind_int64(pathRow, 1, p);
        sqlite3_bind_text(pathRow, 2, texts[p].c_str(), -1, SQLITE_STATIC);
        sqlite3_step(pathRow);
        sqlite3_reset(pathRow);
    }
    sqlite3_finalize(pathRow);
    sqlite3_stmt* fact = bench::PrepareRowInsert(db, "[Event_meter]", 13);
    sqlite3_stmt* facts = bench::PrepareRowInsert(db, "[Facts]", 5);
    for (long long i = 0; i < rows; ++i) {
        const long long p = i % Paths;
        sqlite3_bind_int64(fact, 1, i);
        sqlite3_bind_int64(fact, 2, p % Events);
        sqlite3_bind_double(fact, 3, double(i) / 100);
        sqlite3_bind_double(fact, 4, 1.5);
        for (int c = 5; c <= 12; ++c) sqlite3_bind_int(fact, c, c == 11 || c == 12 ? 0 : 1);
        sqlite3_bind_int64(fact, 13, p);
        sqlite3_step(fact);
        sqlite3_reset(fact);
        const std::string name = "name_" + std::to_string(i % Events);
        sqlite3_bind_int64(facts, 1, i);
        sqlite3_bind_double(facts, 2, double(i) / 100);
        sqlite3_bind_double(facts, 3, 2.5);
        sqlite3_bind_text(facts, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(facts, 5, i % 50);
        sqlite3_step(facts);
        sqlite3_reset(facts);
    }
    sqlite3_finalize(fact);
    sqlite3_finalize(facts);
    bench::ExecSql(db, "COMMIT;");
    sqlite3_close(db);
}

// A fresh copy of the seed as the session S of folder Round, with its session file.
std::string Session(const fs::path& dir, const std::string& seed, int round) {
    const fs::path folder = dir / ("round" + std::to_string(round));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(seed, folder / "s.mdb");
    const std::string sessionFile = (folder / "s.sba").string();
    TIniFile ini(sessionFile);
    ini.WriteInteger("Workspace", "VerNo", 6);
    ini.WriteInteger("Workspace", "NumResults", 0);
    ini.WriteInteger("Workspace", "DBType", 1);
    return sessionFile;
}

// The road: the converter's method on the session; answers its seconds.
template <class F>
double Road(const std::string& sessionFile, F&& call) {
    TSba_ResultMgr data(true);
    data.SessionFile = sessionFile;
    data.VerNo = 6;
    data.DBConfig.DBType = 1;
    TSba_ConvertVersion converter(&data);
    const auto start = bench::Clock::now();
    call(converter);
    return bench::Seconds(start, bench::Clock::now());
}

// The reference: a plain copy of the table through the same connection kind.
double Copy(const std::string& sessionFile, const std::string& table) {
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                          QuoteConnectionValue(TSba_ResultMgr::SessionStem(sessionFile) + "mdb"));
    c.Open();
    c.Execute("SELECT * INTO [" + table + "_copy] FROM [" + table + "] WHERE 1 = 0");
    const auto start = bench::Clock::now();
    c.Execute("INSERT INTO [" + table + "_copy] SELECT * FROM [" + table + "]");
    return bench::Seconds(start, bench::Clock::now());
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_upgrade_template_steps <work folder> <data folder> [rows] [rounds]\n";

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
        bench::EnterUpgradeInstallation(dir, dir, data);
        const std::string seed = (dir / "seed.mdb").string();
        fs::remove(seed);
        WriteSeed(seed, rows);
        // The tree-path step's figure is reported without a goal: its goal was retired.
        bench::TComparison paths("PathStringsToPathIds (" + std::to_string(Paths) + " paths)",
                                 "INSERT INTO ... SELECT of Event_meter", 0);
        bench::TComparison ids("ConvertDimToIdsDim + ApplyConvertDimToIdsDim", "INSERT INTO ... SELECT of Facts", 0.5);
        // Each road and each reference copy works on a fresh copy of the seed: copied after its
        // road, the table would meet a write-ahead log the road has grown and, for the id columns, be
        // the narrower table the road made.
        for (long long r = 0; r < rounds; ++r) {
            const std::string a = Session(dir, seed, int(4 * r));
            const double pathSec = Road(a, [](TSba_ConvertVersion& c) {
                TStringList none;
                c.PathStringsToPathIds(none);
            });
            const std::string aCopy = Session(dir, seed, int(4 * r + 1));
            paths.Add(pathSec, Copy(aCopy, "Event_meter"));
            const std::string b = Session(dir, seed, int(4 * r + 2));
            const double idSec = Road(b, [](TSba_ConvertVersion& c) {
                TStringList params;
                params.SetCommaText("Facts,Name,NameMap,\"Name ID\",\"Name Text\"");
                c.ConvertDimToIdsDim(params);
                TStringList none;
                c.ApplyConvertDimToIdsDim(none);
            });
            const std::string bCopy = Session(dir, seed, int(4 * r + 3));
            ids.Add(idSec, Copy(bCopy, "Facts"));
            for (const std::string& session : {a, aCopy, b, bCopy}) fs::remove_all(fs::path(session).parent_path());
        }
        std::printf("%lld fact rows, %lld rounds (ratio: copy seconds / road seconds; goal of the id columns: the road at most 2 times the copy)\n",
                    rows, rounds);
        bench::TComparison::PrintHeader();
        paths.Print(double(rows));
        ids.Print(double(rows));
        return paths.Met() && ids.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "sba_bench_upgrade_template_steps: " << e.what() << "\n";
        return 1;
    }
}
