#pragma once
// The SQLite backend: a Jet file database is an SQLite file at the path the engine names.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DbBackend.h"
#include "JetDialect.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sba {

class TSqliteSession : public TDbSession {
public:
    // Opens an existing database file read-write (WAL, busy timeout, the Jet functions).
    explicit TSqliteSession(const std::string& path);
    ~TSqliteSession() override;

    const TDbDialectAdapter& Dialect() const override { return dialect_; }
    int64_t Execute(const TDbStatementPlan& plan) override;
    std::unique_ptr<TDbCursor> Open(const TDbStatementPlan& plan) override;
    std::unique_ptr<TDbCursor> OpenTable(const std::string& table, const std::string& filter) override;
    std::vector<TDbColumnInfo> TableColumns(const std::string& table) override;
    Variant InsertRow(const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<Variant>& values) override;
    void UpdateRow(const std::string& table, const Variant& key, const std::vector<std::string>& columns,
                   const std::vector<Variant>& values) override;
    void DeleteRow(const std::string& table, const Variant& key) override;
    std::vector<std::string> TableNames() override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    void Interrupt() override;
    std::vector<TDbError> TakeWarnings() override {
        std::vector<TDbError> taken;
        taken.swap(warnings_);
        return taken;
    }

    sqlite3* Handle() const { return db_; }
    // Loads a delimited text file (header line, JetTextDelimiter, positional columns typed by the
    // table) into a table in one transaction; the answer is the number of rows stored. Rows left
    // out (a quoted text that is not closed) are warnings, one each.
    int64_t ImportTextFile(const std::string& table, const std::string& path, char delimiter);

private:
    int64_t SelectInto(const TDbStatementPlan& plan);
    void Exec(const std::string& sql);
    // Loops that step row by row look at the cancel flag every CancelCheckRows rows: an interrupt
    // that falls between two steps is not lost.
    static constexpr int64_t CancelCheckRows = 4096;
    void CheckCancelled();
    static int Progress(void* self);
    // Execute and Open arm the time limit of their plan; every other operation runs without one.
    void ArmTimeout(int seconds);

    sqlite3* db_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::atomic<int64_t> deadlineNs_{0};  // steady-clock time the running statement must end by; 0: none
    TJetSqliteDialect dialect_;
    std::vector<TDbError> warnings_;  // of the last statement
};

// Raises the current error of a connection as EDatabaseError (SQLITE_INTERRUPT as a cancel).
[[noreturn]] void RaiseSqliteError(sqlite3* db, int rc, const std::string& context = "");
// Registers the Jet functions on a connection: int, SGN, sqr, Std, LOG, Round.
void RegisterJetFunctions(sqlite3* db);

// The identity a database file carries from the moment the engine made it: a view of that name
// holding it (no table, so that no table list or row count shows it).
inline constexpr const char* DatabaseIdentityView = "SbaDatabaseIdentity";
// The statement that gives a new database file the identity Id (an identity: hexadecimal digits).
std::string DatabaseIdentitySql(const std::string& id);
// Gives the database file Path, which nobody else uses yet, the identity Id, written into the file
// itself (no write-ahead file left beside it); EDatabaseError when it cannot.
void GiveSqliteDatabaseIdentity(const std::string& path, const std::string& id);
// The identity the database file Path carries, read as the file stands (nothing written or made
// beside it); "" for a file that holds none or cannot be read as a database.
std::string SqliteDatabaseIdentity(const std::string& path);

}  // namespace sba
