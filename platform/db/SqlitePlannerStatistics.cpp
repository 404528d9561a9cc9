/*
 * Gives SQLite's planner a row count for each user table, by a cheap estimate where possible and
 * by ANALYZE otherwise. The tables are sorted into the two groups first, and the estimates are
 * written last because the table that holds them may only come into being through the ANALYZE
 * runs. One savepoint spans all of it.
 */
#include "SqlitePlannerStatistics.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SqliteHandle.h"
#include "SqliteQuoting.h"
#include "SysUtils.h"

namespace sba {

namespace {

using sqlite_handle::Exec;
using sqlite_handle::Texts;

// The largest rowid of a table; -1 when the table has no rowid to ask for (the statement does not
// compile). Errors while it runs pass on.
int64_t LargestRowid(sqlite3* db, const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT max(rowid) FROM " + SqliteQuotedName(table);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // A failed prepare leaves no statement, and finalizing null does nothing.
        sqlite3_finalize(stmt);
        return -1;
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, sqlite3_finalize);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) RaiseSqliteError(db, rc);
    // An empty table yields one row holding NULL, which reads as 0.
    return sqlite3_column_int64(stmt, 0);
}

// Replaces a table's statistics by its row count, then has the planner read the statistics again.
void WriteEstimates(sqlite3* db, const std::vector<std::pair<std::string, int64_t>>& estimates) {
    for (const auto& [table, rows] : estimates) {
        // Old rows go first, or a second run would leave two estimates for the table. A row with a
        // null idx holds the plain row count.
        Texts(db, "DELETE FROM sqlite_stat1 WHERE tbl = ?", table);
        Texts(db, "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?, NULL, '" + std::to_string(rows) + "')", table);
    }
    Exec(db, "ANALYZE sqlite_schema");
}

}  // namespace

bool UpdateSqlitePlannerStatistics(TDbSession& session, int64_t estimateFrom) {
    sqlite3* db = sqlite_handle::HandleOf(session);
    if (!db) return false;
    Exec(db, "SAVEPOINT sba_planner_statistics");
    try {
        const std::vector<std::string> tables =
            Texts(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
        std::set<std::string> indexed;
        for (const std::string& t : Texts(db, "SELECT tbl_name FROM sqlite_schema WHERE type = 'index'"))
            indexed.insert(UpperCase(t));
        std::vector<std::pair<std::string, int64_t>> estimates;
        for (const std::string& table : tables) {
            // Tables with an index need figures per index, which a rowid cannot supply. Indexes
            // that SQLite made for UNIQUE constraints are listed too.
            if (!indexed.count(UpperCase(table))) {
                const int64_t rows = LargestRowid(db, table);
                // With a limit of 100000, a largest rowid of 250000 is taken as the row count,
                // while 99999 or the -1 of a table without rowids leads to ANALYZE.
                if (rows >= estimateFrom) {
                    estimates.emplace_back(table, rows);
                    continue;
                }
            }
            Exec(db, "ANALYZE " + SqliteQuotedName(table));
        }
        if (!estimates.empty()) {
            // The statistics table exists once any table has been analysed.
            if (Texts(db, "SELECT name FROM sqlite_schema WHERE name = 'sqlite_stat1'").empty())
                for (const auto& estimate : estimates) Exec(db, "ANALYZE " + SqliteQuotedName(estimate.first));
            else
                WriteEstimates(db, estimates);
        }
        Exec(db, "RELEASE sba_planner_statistics");
    } catch (...) {
        // ROLLBACK TO keeps the savepoint open, so it must be released as well.
        sqlite3_exec(db, "ROLLBACK TO sba_planner_statistics; RELEASE sba_planner_statistics", nullptr, nullptr, nullptr);
        throw;
    }
    return true;
}

}  // namespace sba
