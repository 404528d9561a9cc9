// The breakdown manager's SetData over an SQLite session with N MsrsTreePath rows (default
// 100000): transactions with J2EE methods below them (named through the layer, class and method
// tables), URL requests and SARM areas. The reference opens the same tables and reads every field
// of every row as text through TAdoDataSet. Goal: SetData takes at most three times the reference
// (ratio >= 0.33).
//   sba_bench_breakdown_tree <work folder> <data folder> [rows] [rounds]
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ActiveSessionServices.h"
#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "BreakdownMgr.h"
#include "PairedRounds.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"

namespace {

namespace fs = std::filesystem;

// Printed by AnswersHelp to stdout for a help request and by main to stderr when the two folders
// are missing; CountArgument gets it too for the two numbers.
constexpr const char* Usage = "usage: sba_bench_breakdown_tree <work folder> <data folder> [rows] [rounds]\n";
// Counts the transaction's own row, so a full transaction has 49 items below it. The default
// 100000 rows make 2000 transactions.
constexpr int ItemsPerTransaction = 50;
// Methods, Urls and Areas are both the row counts of their map tables and the moduli for the keys
// in the tree, so each key written has a row to be found. Changing a count keeps the two sides in
// step.
constexpr int Methods = 2000;
constexpr int Classes = 200;
constexpr int Urls = 1000;
constexpr int Areas = 500;
// The tables the reference reads. FillSession adds no rows to Breakdown_map, Elements_map and
// Extend_Elements, so these give only what the copied loader.mdb holds.
const char* const Tables[] = {"MsrsTreePath", "Event_map",       "Breakdown_map",    "J2EE_Methods",
                              "URL_map",      "SARM_Areas",      "Elements_map",     "Extend_Elements",
                              "J2EE_LayerNames", "J2EE_ClassNames", "J2EE_MethodNames"};

// Takes three codes as success because open, exec and prepare answer SQLITE_OK, while a step
// answers SQLITE_DONE or SQLITE_ROW. The message comes from the connection, so call it before
// another call on db replaces the error.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw sba::Exception(std::string(what) + ": " + sqlite3_errmsg(db));
}

// One prepared INSERT run many times: bind by 1-based index, then Run. Bindings outlast the reset,
// so a parameter not bound again keeps the previous row's value. The object must end before its
// connection is closed.
class TInserter {
public:
    TInserter(sqlite3* db, const std::string& sql) : db_(db) {
        Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr), db, "prepare");
    }
    ~TInserter() { sqlite3_finalize(st_); }
    TInserter& Int(int index, long long v) {
        sqlite3_bind_int64(st_, index, v);
        return *this;
    }
    TInserter& Text(int index, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text. The binding stays in place after Run, while
        // the caller's string is often a temporary that is gone by then.
        sqlite3_bind_text(st_, index, v.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    void Run() {
        Check(sqlite3_step(st_), db_, "insert");
        // Without the reset, SQLite refuses new bindings on a statement that has been stepped.
        sqlite3_reset(st_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Transactions of 50 items: the transaction, then 49 items each below item (k - 1) / 2 of its
// transaction; every fifth a SARM area, every tenth a URL request, the others J2EE methods.
void FillSession(const std::string& path, long long rows) {
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db, "open");
    // One transaction around all the inserts; otherwise each row would be committed on its own,
    // which is far slower on a file.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    {
        // The inserters live in this inner block so that their statements are finalized before the
        // commit and sqlite3_close; a connection with open statements does not close.
        TInserter tree(db, "INSERT INTO MsrsTreePath VALUES (?, ?, ?, ?)");
        TInserter events(db, "INSERT INTO Event_map VALUES (?, ?, ?, -1)");
        // Rounded up, so a rest gets a shorter transaction: 120 rows give (120 + 49) / 50 = 3, the
        // last with 20 items. The id < rows tests stop at the exact count, which main checks
        // later.
        const long long transactions = (rows + ItemsPerTransaction - 1) / ItemsPerTransaction;
        long long id = 0;
        for (long long t = 0; t < transactions && id < rows; ++t) {
            const long long first = id;
            // The transaction's row has parent -1 and kind 0, and its key t is the Event_map row
            // written next.
            tree.Int(1, id).Int(2, -1).Int(3, 0).Int(4, t).Run();
            events.Int(1, t).Text(2, t % 2 ? "SARM Transaction" : "J2EE Transaction").Text(3, "tr" + std::to_string(t)).Run();
            ++id;
            for (int k = 1; k < ItemsPerTransaction && id < rows; ++k, ++id) {
                // The test for 10 comes first because multiples of 10 are multiples of 5 too. In a
                // full transaction this gives 4 URL requests, 5 SARM areas and 40 methods.
                const int kind = k % 10 == 0 ? 4 : k % 5 == 0 ? 5 : 2;
                // Item 2510 has k = 10 and gets URL 510; item 2515 has k = 15 and gets area 15;
                // item 2507 gets method 507.
                const long long key = kind == 4 ? id % Urls : kind == 5 ? id % Areas : id % Methods;
                // Integer division makes a binary tree: k = 1 and 2 hang below first, 3 and 4
                // below first + 1, 49 below first + 24. A parent's id is thus lower than its
                // child's and its row is already written.
                tree.Int(1, id).Int(2, first + (k - 1) / 2).Int(3, kind).Int(4, key).Run();
            }
        }
        TInserter methods(db, "INSERT INTO J2EE_Methods VALUES (?, ?, ?, ?, -1)");
        // Method 1234 points to layer 1, class 34 and name 1234, so naming it takes a lookup in
        // three further tables.
        for (int m = 0; m < Methods; ++m) methods.Int(1, m).Int(2, m % 3).Int(3, m % Classes).Int(4, m).Run();
        TInserter layers(db, "INSERT INTO J2EE_LayerNames VALUES (?, ?)");
        const char* layerNames[] = {"Servlet", "JDBC", "EJB.Session"};
        for (int l = 0; l < 3; ++l) layers.Int(1, l).Text(2, layerNames[l]).Run();
        TInserter classes(db, "INSERT INTO J2EE_ClassNames VALUES (?, ?)");
        for (int c = 0; c < Classes; ++c) classes.Int(1, c).Text(2, "com.acme.shop.Class" + std::to_string(c)).Run();
        TInserter names(db, "INSERT INTO J2EE_MethodNames VALUES (?, ?)");
        for (int m = 0; m < Methods; ++m) names.Int(1, m).Text(2, "method" + std::to_string(m)).Run();
        TInserter urls(db, "INSERT INTO URL_map VALUES (?, 'URL Request', ?, ?)");
        for (int u = 0; u < Urls; ++u)
            urls.Int(1, u).Text(2, "page" + std::to_string(u)).Text(3, "http://host/page" + std::to_string(u)).Run();
        TInserter areas(db, "INSERT INTO SARM_Areas VALUES (?, ?, ?, 'info', ?, 'more')");
        for (int a = 0; a < Areas; ++a)
            areas.Int(1, a).Text(2, a % 2 ? "Database" : "WebServer").Text(3, "Area" + std::to_string(a)).Text(4, "Sub" + std::to_string(a)).Run();
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Every field of every row of the tables, as text; answers the rows read.
long long ReadTables(sba::TAdoConnection& connection) {
    long long rows = 0;
    // Summing the lengths puts the text of each field to use, and a total of zero shows that the
    // reference measured nothing.
    size_t bytes = 0;
    for (const char* table : Tables) {
        sba::TAdoDataSet data;
        data.SetConnection(&connection);
        data.SetCommandText(std::string("SELECT * FROM [") + table + "]");
        data.Open();
        for (; !data.Eof(); data.Next(), ++rows)
            for (int c = 0; c < data.FieldCount(); ++c) bytes += data.Fields(c).AsString().size();
    }
    if (bytes == 0) throw sba::Exception("nothing read");
    return rows;
}

// Follows GetNext from the first item. As main compares the count with all tree rows, that chain
// has to pass through items of every depth, not just the top level.
int CountItems(const sba::TMsrsTree& tree) {
    int items = 0;
    for (const sba::TMsrTreeItem* item = tree.GetFirstItem(); item; item = item->GetNext()) ++items;
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const fs::path work = argv[1];
    const std::string data = argv[2];
    const long long rows = sba::bench::CountArgument(argc, argv, 3, 100000, Usage);
    const long long rounds = sba::bench::CountArgument(argc, argv, 4, 5, Usage);
    try {
        fs::create_directories(work);
        const std::string path = (work / "session.mdb").string();
        // A fresh copy for each run, so rows of an earlier run don't pile up. loader.mdb must
        // already have the tables, since FillSession only inserts.
        fs::copy_file(data + "/loader.mdb", path, fs::copy_options::overwrite_existing);
        // Commits and closes its own connection before the data module connects to the same file.
        FillSession(path, rows);
        sba::SetMainThread();
        sba::HideMessages = true;
        sba::DBConfigRec config;
        config.DBType = 0;
        config.DBPath = path;
        sba::TSba_DatabaseDataModule database(config);
        if (!database.Connect(false)) throw sba::Exception("no database");
        sba::TSba_MetadataDataModule metadata;
        metadata.SetDatabase(&database);
        // The lambda refers to the local metadata, so the registration is taken back below while
        // that object still exists.
        sba::SetActiveSessionServices({[&metadata] { return &metadata; }, nullptr});
        sba::TBreakdownMgr mgr;

        // The ratio is reference time over SetData time: 0.2 s against 0.6 s gives 1/3, just at
        // the goal.
        sba::bench::TComparison cmp("TBreakdownMgr.SetData (tree, maps, names)", "TAdoDataSet, every field as text",
                                    1.0 / 3);
        long long tableRows = 0;
        for (long long r = 0; r < rounds; ++r) {
            // Done before the clock starts, so clearing is not part of the figure.
            metadata.ClearValueCache();
            auto t0 = sba::bench::Clock::now();
            mgr.SetData(&database);
            const double road = sba::bench::Seconds(t0, sba::bench::Clock::now());
            // Checked between the two timings, in each round: a tree with items missing would make
            // SetData look faster than it is.
            if (CountItems(mgr.Tree()) != rows) throw sba::Exception("tree items missing");
            // Lets go of the database outside both timings, before the reference reads over the
            // same connection.
            mgr.SetData(nullptr);
            t0 = sba::bench::Clock::now();
            tableRows = ReadTables(database.Connection());
            const double reference = sba::bench::Seconds(t0, sba::bench::Clock::now());
            cmp.Add(road, reference);
        }
        sba::bench::TComparison::PrintHeader();
        cmp.Print(static_cast<double>(tableRows));
        std::printf("SetData median %.3f s, reference median %.3f s, %lld tree rows, %lld table rows\n",
                    cmp.MedianRoadSeconds(), cmp.MedianReferenceSeconds(), rows, tableRows);
        // Undone in this order while both modules are alive; as locals, metadata is destroyed
        // before database.
        metadata.SetDatabase(nullptr);
        sba::SetActiveSessionServices({});
        // Tells that the rounds ran to the end; the ratio does not change the exit status.
        return 0;
    } catch (const sba::Exception& e) {
        std::fprintf(stderr, "sba_bench_breakdown_tree: %s\n", e.Message().c_str());
        return 1;
    }
}
