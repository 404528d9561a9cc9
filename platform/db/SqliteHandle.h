#pragma once
// The raw SQLite handle behind a session, and the few statements the SQLite-only helpers of this
// layer run on it directly (past the dialect, with names quoted by SqliteQuotedName).
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "SqliteSession.h"

namespace sba::sqlite_handle {

// Null when the session is no SQLite connection.
inline sqlite3* HandleOf(TDbSession& session) {
    auto* sqlite = dynamic_cast<TSqliteSession*>(&session);
    return sqlite ? sqlite->Handle() : nullptr;
}

inline void Exec(sqlite3* db, const std::string& sql) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    if (msg) sqlite3_free(msg);
    if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
}

// The first column of each row of a statement with at most one text parameter.
inline std::vector<std::string> Texts(sqlite3* db, const std::string& sql, const std::string& parameter = "") {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, sqlite3_finalize);
    if (sqlite3_bind_parameter_count(stmt) > 0) sqlite3_bind_text(stmt, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> rows;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        rows.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
    return rows;
}

}  // namespace sba::sqlite_handle
