// The current generation's import in complete mode of a run of web page breakdown: kind-5
// transactions of one page with three resource downloads each, written straight into the hosts'
// event files, imported end to end through the loader manager into an SQLite session, against a
// prepared INSERT loop writing as many Breakdown_meter and Event_meter rows in one transaction
// (goal: at least 0.3 of its speed).
//   sba_bench_loader7_breakdown <work folder> [resource downloads]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "DbBackend.h"
#include "EveWriter.h"
#include "FileUtils.h"
#include "GenModel.h"
#include "GenRun.h"
#include "ImportBench.h"
#include "Registry.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderMgr.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace {

namespace fs = std::filesystem;
using sba::bench::Clock;
using sba::bench::CountRows;
using sba::bench::Seconds;

// The run imported end to end; answers its times and the Breakdown_meter and transaction rows.
sba::bench::TImportTime Import(const std::string& sbr, const fs::path& work, int64_t& breakdownRows, int64_t& transactionRows) {
    // The counts are read inside the callback, which receives the session's database, and each
    // call overwrites the two results passed by reference.
    return sba::bench::ImportThroughLoaderMgr(7, sbr, work, [&](sba::TSba_DatabaseDataModule& database) {
        breakdownRows = CountRows(database, "Breakdown_meter");
        // The join through Event_map keeps only transactions, so rows of other event types in
        // Event_meter cannot distort the check in main.
        transactionRows = database.Connection()
                              .ExecuteQuery("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON "
                                            "f.[Event ID] = m.[Event ID] WHERE m.[Event Type] = 'Transaction'")
                              ->Fields(0)
                              .AsLargeInt();
    });
}

// The reference: as many Breakdown_meter (32 columns) and Event_meter (17 columns) rows through
// prepared INSERTs in one transaction.
double InsertLoop(const fs::path& work, int64_t breakdownRows, int64_t eventRows) {
    const std::string path = (work / "loop.mdb").string();
    // The copy below fails if its target exists. The -wal and -shm companions go too, because
    // SQLite could otherwise take an old log as belonging to the fresh copy.
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(path + s);
    // Starting from the loader template gives the loop ready-made tables, so creating them is not
    // part of the work.
    fs::copy_file(sba::GetDataPath() + "loader.mdb", path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    // Ends as 32 question marks with 31 commas, 63 characters, one mark for each Breakdown_meter
    // column.
    std::string marks = "?";
    for (int c = 1; c < 32; ++c) marks += ",?";
    sqlite3_stmt* bd = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO Breakdown_meter VALUES (" + marks + ")").c_str(), -1, &bd, nullptr);
    sqlite3_stmt* ev = nullptr;
    // The first 33 characters are 17 marks and 16 commas, which fits Event_meter. A change in its
    // column count means changing this length and the binding loop below.
    sqlite3_prepare_v2(db, ("INSERT INTO Event_meter VALUES (" + marks.substr(0, 33) + ")").c_str(), -1, &ev, nullptr);
    // A failed prepare leaves its statement null, for instance when the number of marks differs
    // from the table's columns.
    if (!bd || !ev) throw sba::Exception(std::string("reference statements: ") + sqlite3_errmsg(db));
    const auto t0 = Clock::now();
    // One transaction around all rows avoids a commit per row, which would make the reference far
    // slower and the import look better than it is.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int64_t n = 0; n < breakdownRows; ++n) {
        const double v = static_cast<double>(n % 10000) / 100.0;
        sqlite3_bind_double(bd, 1, static_cast<double>(n));
        for (int c = 2; c <= 32; ++c) {
            // Columns 3, 4 and 13 to 26 get real numbers, the rest small integers. For n = 12345,
            // v is 23.45, so column 3 gets 26.45 and column 2 gets 7.
            if (c == 3 || c == 4 || (c >= 13 && c <= 26)) sqlite3_bind_double(bd, c, v + c);
            else sqlite3_bind_int64(bd, c, (n + c) % 10);
        }
        sqlite3_step(bd);
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset must come before the next row.
        sqlite3_reset(bd);
    }
    for (int64_t n = 0; n < eventRows; ++n) {
        const double v = static_cast<double>(n % 10000) / 100.0;
        for (int c = 1; c <= 17; ++c) {
            if (c == 3 || c == 4 || c == 11 || c == 12 || c >= 14) sqlite3_bind_double(ev, c, v + c);
            else sqlite3_bind_int64(ev, c, (n + c) % 10);
        }
        sqlite3_step(ev);
        sqlite3_reset(ev);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Taken after COMMIT, so writing the transaction out counts; copying the template and
    // preparing the statements do not.
    const double sec = Seconds(t0, Clock::now());
    // Both statements are finalized before the close, because sqlite3_close refuses to close a
    // connection that still has open statements.
    sqlite3_finalize(bd);
    sqlite3_finalize(ev);
    sqlite3_close(db);
    return sec;
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_loader7_breakdown <work folder> [resource downloads]\n";

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const int64_t downloads = argc > 2 ? std::atoll(argv[2]) : 1000000;
    sba::bench::InstallPrivateData(work);
    sba::InstallDbLoader7();

    try {
        const std::vector<std::string> knobs = {"generation=7", "seed=5", "groups=2", "vusers=5", "hosts=2",
                                                "duration=3600", "pauses=0", "outputs=result,controller"};
        const std::string folder = (work / "run").string();
        const sba::gen::TGenKnobs k = sba::gen::KnobsFromArgs(knobs);
        sba::gen::GenerateRun(k, folder);
        // Built from the same knobs as the run on disk, so the hosts and vusers written below are
        // those the run's result files describe.
        const sba::gen::TGenRunModel model = sba::gen::MakeRunModel(k);
        const char* const urls[] = {"http://s.example/index.html", "http://s.example/logo.gif",
                                    "http://s.example/site.css"};
        const char* const types[] = {"text/html", "image/gif", "text/css"};
        // Whole divisions round down: with two hosts, 1000000 downloads give 166666 transactions
        // per host, so 999996 downloads are really written.
        const int64_t perHost = downloads / 3 / static_cast<int64_t>(model.hosts.size());
        // Carries on from one host to the next, so no instance number repeats within the run.
        int64_t instance = 1;
        for (const std::string& host : model.hosts) {
            std::vector<const sba::gen::TGenVuser*> users;
            for (const auto& u : model.vusers)
                if (u.host == host) users.push_back(&u);
            sba::eve::TEveWriter w;
            // The test for an empty list comes first: the loop below takes a remainder by the
            // number of users, which must not be zero.
            if (users.empty() || !w.Open(folder + "/" + host + ".eve", {})) throw sba::Exception("cannot write " + host);
            for (int64_t i = 0; i < perHost; ++i) {
                const sba::gen::TGenVuser& u = *users[static_cast<size_t>(i) % users.size()];
                // Ends advance by a millisecond from 1 s to just under 3501 s after the start,
                // then wrap, which keeps every transaction inside the 3600 s run.
                const double end = model.scenarioStart + 1 + static_cast<double>(i % 3500000) / 1000.0;
                // Each transaction uses four numbers, its own and one per download: the first
                // takes 1 with downloads 2, 3 and 4, the next starts at 5.
                const int64_t top = instance;
                instance += 4;
                double components[11];
                for (int c = 0; c < 11; ++c) components[c] = 0.001 * static_cast<double>((i + c) % 97 + 1);
                const int32_t ints[6] = {200, 0, 0, 0, 0, 167772161};
                // The downloads name the transaction's instance as their parent and lie within its
                // one second, from 0.8 s to 0.2 s before its end. Only the first, the HTML page,
                // has the flag set.
                for (int r = 0; r < 3; ++r)
                    w.WebBreakdown(end - 0.8, end - 0.2, urls[r], top + 1 + r, top, 0, 0, u.id, u.group.c_str(),
                                   components, r == 0 ? 1 : 0, types[r], ints, nullptr, 0);
                w.Transaction(end - 1, end, "Login", top, 0, 0, 0, 0, u.id, u.group.c_str(), 5);
            }
            // The file must be complete before the import reads it, so a failed close stops the
            // run.
            if (!w.Close()) throw sba::Exception(w.Error());
        }
        const int64_t transactions = perHost * static_cast<int64_t>(model.hosts.size());
        double loop = 1e300;
        int64_t breakdownRows = 0, transactionRows = 0;
        std::vector<sba::bench::TImportTime> rounds;
        for (int i = 0; i < 2; ++i)
            rounds.push_back(Import(folder + "/" + sba::gen::ResultFileName(folder), work, breakdownRows, transactionRows));
        const sba::bench::TImportTime time = sba::bench::Fastest(rounds);
        const double import = time.Import();
        // Each transaction must yield four breakdown rows, one more than its three downloads, and
        // one transaction row. With other counts the speeds would describe different work, so
        // nothing is reported.
        if (breakdownRows != 4 * transactions || transactionRows != transactions)
            throw sba::Exception("the import stored " + std::to_string(breakdownRows) + " breakdown and " +
                                 std::to_string(transactionRows) + " transaction rows");
        // Runs after the imports because it needs their row counts. The fastest of three loops is
        // kept, as the fastest of two imports is, to lessen the effect of other load on the
        // machine.
        for (int i = 0; i < 3; ++i) loop = std::min(loop, InsertLoop(work, breakdownRows, transactionRows));
        const double rows = static_cast<double>(breakdownRows + transactionRows);
        std::printf("resource downloads %lld, Breakdown_meter rows %lld, transaction rows %lld\n",
                    static_cast<long long>(3 * transactions), static_cast<long long>(breakdownRows),
                    static_cast<long long>(transactionRows));
        std::printf("import, fixed waits apart        %10.0f rows/s     (%s)\n", rows / import, time.Text().c_str());
        std::printf("prepared INSERT loop (reference) %10.0f rows/s     (%.3f s)\n", rows / loop, loop);
        // Both speeds share the same row count, so the ratio of speeds is the inverse ratio of
        // times: a 3 s loop against a 10 s import gives 0.30. The goal is only printed and does
        // not affect the exit code.
        std::printf("import / INSERT loop  %6.2f  (goal >= 0.3)\n", loop / import);
    } catch (const std::exception& e) {
        std::cerr << "sba_bench_loader7_breakdown: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
