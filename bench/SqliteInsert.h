#pragma once
// The prepared-INSERT references of the benchmarks: a database opened for writing with the
// project's settings, and one prepared INSERT of a whole row.
#include <sqlite3.h>

#include <string>

#include "SysUtils.h"

namespace sba::bench {

// The database at path for writing: WAL journal, synchronous NORMAL; throws when it cannot open.
inline sqlite3* OpenForInsert(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw Exception("cannot open " + path);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    return db;
}

// Runs statements through sqlite3_exec; throws with the statement and the error when one fails.
inline void ExecSql(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw Exception(sql + ": " + text);
    }
}

// "INSERT INTO table VALUES (?,...)" with one mark for each of the columns, prepared.
inline sqlite3_stmt* PrepareRowInsert(sqlite3* db, const std::string& table, int columns) {
    std::string sql = "INSERT INTO " + table + " VALUES (?";
    for (int c = 1; c < columns; ++c) sql += ",?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    return st;
}

}  // namespace sba::bench
