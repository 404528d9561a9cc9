#pragma once
// The rows per table that `sba import` prints at its end. A further import into a file session
// counts the rows its fact tables held before on a connection of its own while the import runs;
// at the end a fact table's rows are those and the rows above the highest row id it held then, so
// that the command reads the session's earlier rows once and beside the import, not after it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace sba {

class TAdoConnection;
class TSba_DatabaseDataModule;

// A fact table's rows before the import: their count and the highest row id among them.
struct THeldRows {
    int64_t Rows = 0;
    int64_t HighestRowId = 0;
};

// Counts, on a thread of its own, the rows of the catalogue's fact tables of the SQLite database
// at Path, each table's count and highest row id read in one snapshot. Sound only while nothing
// but added rows changes those tables until the rows are printed, which holds for an import into a
// locked session that removes no interrupted import's rows: the caller starts it only then.
class TRowsHeldBefore {
public:
    explicit TRowsHeldBefore(const std::string& path);
    // Stops a count that still runs and waits for its thread.
    ~TRowsHeldBefore();
    TRowsHeldBefore(const TRowsHeldBefore&) = delete;
    TRowsHeldBefore& operator=(const TRowsHeldBefore&) = delete;

    // Waits for the count; the tables counted, by name (empty when the count failed: every table
    // is then counted whole).
    const std::map<std::string, THeldRows>& Tables();

private:
    void Count();

    std::unique_ptr<TAdoConnection> connection_;
    std::atomic<bool> stopped_{false};
    std::map<std::string, THeldRows> tables_;
    std::thread thread_;
};

// "<table>=<rows>" for every table of the session database that holds rows, in the order of the
// database's table names, but the graphs' result tables and the summary's kept parts. A server
// database knows its names in lower case: a table the catalogue lists goes by the catalogue's name,
// so that both kinds print the same lines. Held: the rows counted before the import (nullptr:
// every table counted whole).
void PrintRowsPerTable(TSba_DatabaseDataModule& db, TRowsHeldBefore* held);

}  // namespace sba
