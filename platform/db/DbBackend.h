#pragma once
// The backend interface behind the data-access classes. One TDbSession per open connection;
// the SQLite backend implements it for the Jet file databases, further backends the same way.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DbDialect.h"
#include "DbTypes.h"
#include "Variant.h"

namespace sba {

// Rows of one statement, positioned before the first row. Used by one thread at a time.
class TDbCursor {
public:
    virtual ~TDbCursor() = default;
    virtual int ColumnCount() const = 0;
    // Kind may be ftUnknown for expressions: the caller decides from the values.
    virtual const TDbColumnInfo& Column(int index) const = 0;
    // Advances to the next row; false when there is none (also at once for an empty result).
    virtual bool Next() = 0;
    // The current row's value of a column (Null for SQL NULL).
    virtual Variant Value(int index) const = 0;
    // The same value as a number and as a text appended to Text, as the value's own conversions
    // give them (a text that is no number raises EConvertError; SQL NULL gives 0 and ""). Backends
    // may answer without making the value.
    virtual double FloatValue(int index) const { return Value(index).AsDouble(); }
    virtual void AppendText(int index, std::string& text) const {
        const Variant v = Value(index);
        if (!v.IsEmptyOrNull()) text += v.AsString();
    }
    // Table cursors: the backend's key of the current row (for update and delete); Empty otherwise.
    virtual Variant RowKey() const { return Variant(); }
};

// Where the backend opens. Parsed from the connection string by the layer, never re-spliced.
struct TDbOpenParams {
    std::string Provider;     // provider name as given
    std::string DataSource;   // file databases: the file path; servers: host[:port]
    std::string Catalog;      // servers: database name
    std::string UserId;       // servers: login ("" = the client library's own means)
    std::string Password;     // servers: never logged, never in an exception text
    bool IntegratedSecurity = false;
    int ConnectTimeoutSec = 15;
    // Servers: the longest a statement waits without a byte from the server (nor one taken by it),
    // in seconds; then it is cancelled. 0: no limit.
    int AnswerTimeoutSec = 0;
    // Set from another thread, it ends a connect that waits for the server (servers only).
    std::shared_ptr<const std::atomic<bool>> ConnectCancelled;
};

class TDbSession {
public:
    virtual ~TDbSession() = default;
    virtual const TDbDialectAdapter& Dialect() const = 0;

    // Runs one plan that returns no rows; the answer is the rows affected (-1 when not known).
    virtual int64_t Execute(const TDbStatementPlan& plan) = 0;
    // Runs one plan that returns rows.
    virtual std::unique_ptr<TDbCursor> Open(const TDbStatementPlan& plan) = 0;

    // Table access for table data sets: every column plus a row key. Filter: a condition in the
    // input dialect ("" for every row), translated by the backend.
    virtual std::unique_ptr<TDbCursor> OpenTable(const std::string& table, const std::string& filter) = 0;
    virtual std::vector<TDbColumnInfo> TableColumns(const std::string& table) = 0;
    // Row writes of table data sets. Insert answers the new row's key.
    virtual Variant InsertRow(const std::string& table, const std::vector<std::string>& columns,
                              const std::vector<Variant>& values) = 0;
    // Rows with the same columns at once (a batch); the answer is their keys in order. The default
    // inserts them one by one.
    virtual std::vector<Variant> InsertRows(const std::string& table, const std::vector<std::string>& columns,
                                            const std::vector<std::vector<Variant>>& rows) {
        std::vector<Variant> keys;
        keys.reserve(rows.size());
        for (const std::vector<Variant>& values : rows) keys.push_back(InsertRow(table, columns, values));
        return keys;
    }
    virtual void UpdateRow(const std::string& table, const Variant& key, const std::vector<std::string>& columns,
                           const std::vector<Variant>& values) = 0;
    virtual void DeleteRow(const std::string& table, const Variant& key) = 0;

    // User tables (system tables excluded), in the backend's order.
    virtual std::vector<std::string> TableNames() = 0;

    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

    // Stops the statement running on another thread (it raises with DB_E_CANCELED). Thread-safe,
    // returns at once and never waits for the statement or the server.
    virtual void Interrupt() = 0;

    // What the last statement that succeeded left to be told (a text import's rows left out), once.
    virtual std::vector<TDbError> TakeWarnings() { return {}; }
};

// Opens a session for a provider name; every Jet provider name maps to SQLite.
// Raises EDatabaseError (without the password) when the database cannot be opened.
std::unique_ptr<TDbSession> OpenDbSession(const TDbOpenParams& params);

// The answer limit of the server connections opened from now on (TDbOpenParams::AnswerTimeoutSec),
// a setting of the process; DefaultServerAnswerTimeoutSec until it is set.
constexpr int DefaultServerAnswerTimeoutSec = 300;
void SetServerAnswerTimeout(int seconds);
int ServerAnswerTimeout();
// Whether a connection of this copy of the database layer (the in-process server's apart from the
// host's) logged in to the server of the data source ("host[:port]", without regard to case): only
// then may a statement of it have reached that server.
bool ServerEverReached(const std::string& dataSource);

// The backend a provider name maps to; None for names no backend serves.
enum class TDbBackendKind { None, Sqlite, PostgreSql };
TDbBackendKind BackendOfProvider(const std::string& provider);
inline bool IsProviderAvailable(const std::string& provider) {
    return BackendOfProvider(provider) != TDbBackendKind::None;
}

// Row writes refuse NaN and infinite numbers with an error naming the column: a backend would
// store them as NULL (or as a value the other kind cannot read) without notice.
void CheckFiniteValues(const std::vector<std::string>& columns, const std::vector<Variant>& values);

// Creates an empty SQLite database file (the template builder and tests use it).
void CreateSqliteDatabaseFile(const std::string& path);

}  // namespace sba
