/*
 * Runs the layer's statements on one SQLite connection and turns its failures into EDatabaseError.
 * The constructor checks and opens the file, then installs the progress handler; after that most
 * operations first arm or clear the session's deadline, then prepare a TStmt and step it, or hand
 * it to a cursor that steps it row by row. Time limits and cancels both surface as
 * SQLITE_INTERRUPT, and a thread-local flag tells them apart in RaiseSqliteError. The functions at
 * the end work on database files through short-lived connections of their own.
 */
#include "SqliteSession.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <set>

#include "DbText.h"
#include "JetText.h"
#include "SqliteGroupedScan.h"
#include "SqliteQuoting.h"
#include "SysUtils.h"

namespace sba {

namespace {

// How long a statement waits for a lock held by another connection before it fails as busy.
constexpr int BusyTimeoutMs = 60000;

// A prepared statement that finalizes itself.
class TStmt {
public:
    // Prepares exactly one statement or throws. "SELECT 1; " passes, since only blanks and
    // semicolons follow; "SELECT 1; SELECT 2" is refused.
    TStmt(sqlite3* db, const std::string& statement) : db_(db) {
        // Its literals are stored as the bound texts are.
        const std::string converted = IsDbText(statement) ? std::string() : DbText(statement);
        // The converted text lives as long as the constructor, because tail points into whichever
        // string was prepared.
        const std::string& sql = converted.empty() ? statement : converted;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, &tail);
        if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
        // SQLite reports success but gives no statement for a text of blanks or comments only.
        if (!stmt_) {
            TDbError e;
            e.Number = DB_E_ERRORSINCOMMAND;
            e.Description = "The statement is empty";
            throw EDatabaseError(e.Description, {e});
        }
        while (tail && *tail && (*tail == ' ' || *tail == '\t' || *tail == '\r' || *tail == '\n' || *tail == ';')) ++tail;
        if (tail && *tail) {
            // A constructor that throws never gets its destructor run, so the statement is
            // finalized by hand.
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            TDbError e;
            e.Number = DB_E_ERRORSINCOMMAND;
            e.Description = "Only one statement can be executed at a time";
            throw EDatabaseError(e.Description, {e});
        }
    }
    ~TStmt() { if (stmt_) sqlite3_finalize(stmt_); }
    TStmt(const TStmt&) = delete;
    TStmt& operator=(const TStmt&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    // SQLITE_ROW or SQLITE_DONE; raises otherwise.
    int Step() {
        int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) RaiseSqliteError(db_, rc);
        return rc;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The variant's type follows the stored value and not the column's declaration, so it can change
// from row to row: 2147483647 comes out as Int32 and 2147483648 as Int64. A blob takes the default
// branch and becomes a string of its bytes.
Variant ColumnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(stmt, i);
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
        return Variant(static_cast<int64_t>(v));
    }
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL: return Variant::Null();
    default: {
        // Text first, then the length: the call for the text may convert the value, and the byte
        // count must be that of the result.
        const unsigned char* t = sqlite3_column_text(stmt, i);
        int n = sqlite3_column_bytes(stmt, i);
        return Variant(std::string(reinterpret_cast<const char*>(t ? t : reinterpret_cast<const unsigned char*>("")),
                                   static_cast<size_t>(n)));
    }
    }
}

// Index counts from 1, as SQLite's parameters do. Dates are stored as their floating-point number.
void BindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const Variant& v) {
    int rc;
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: rc = sqlite3_bind_null(stmt, index); break;
    case VarType::Bool:
    case VarType::Int32:
    case VarType::Int64: rc = sqlite3_bind_int64(stmt, index, v.AsInt64()); break;
    case VarType::Double:
    case VarType::Date: rc = sqlite3_bind_double(stmt, index, v.AsDouble()); break;
    default: {
        const std::string s = DbText(v.AsString());
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since s is gone before the statement is
        // stepped.
        rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    }
    if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
}

TDbColumnInfo DescribeColumn(sqlite3_stmt* stmt, int i) {
    TDbColumnInfo c;
    const char* name = sqlite3_column_name(stmt, i);
    c.Name = name ? name : "";
    // Only a result column taken straight from a table column has a declared type; for an
    // expression the kind and size keep their defaults.
    const char* decl = sqlite3_column_decltype(stmt, i);
    if (decl) {
        c.DeclaredType = decl;
        FieldKindOfDeclaredType(c.DeclaredType, c.Kind, c.Size);
    }
    return c;
}

class TSqliteCursor : public TDbCursor {
public:
    // With withKey the statement's first column must be the rowid. It is left out of columns_, and
    // the value readers add one to their index: for rowid, a, b, Value(0) reads a and RowKey reads
    // the rowid.
    TSqliteCursor(sqlite3* db, const std::string& sql, bool withKey) : stmt_(db, sql), withKey_(withKey) {
        int n = sqlite3_column_count(stmt_.get());
        for (int i = withKey ? 1 : 0; i < n; ++i) columns_.push_back(DescribeColumn(stmt_.get(), i));
    }
    int ColumnCount() const override { return static_cast<int>(columns_.size()); }
    const TDbColumnInfo& Column(int index) const override { return columns_.at(static_cast<size_t>(index)); }
    bool Next() override {
        // Stepping a finished statement again would run it from the start, so the end is
        // remembered.
        if (done_) return false;
        if (stmt_.Step() == SQLITE_DONE) {
            done_ = true;
            return false;
        }
        return true;
    }
    Variant Value(int index) const override { return ColumnValue(stmt_.get(), index + (withKey_ ? 1 : 0)); }
    // The column's value is fetched once and read through the value functions (the connection
    // has no mutex, and a cursor is used by one thread at a time).
    double FloatValue(int index) const override {
        sqlite3_value* v = ColumnOf(index);
        switch (sqlite3_value_type(v)) {
        case SQLITE_FLOAT:
        case SQLITE_INTEGER: return sqlite3_value_double(v);
        // NULL reads as 0 here, whereas Value returns a Null variant.
        case SQLITE_NULL: return 0;
        default: return TDbCursor::FloatValue(index);
        }
    }
    void AppendText(int index, std::string& text) const override {
        sqlite3_value* v = ColumnOf(index);
        // Numbers, blobs and NULL take the general road; only text can be appended straight from
        // SQLite's buffer.
        if (sqlite3_value_type(v) != SQLITE_TEXT) {
            TDbCursor::AppendText(index, text);
            return;
        }
        if (const unsigned char* t = sqlite3_value_text(v))
            text.append(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v)));
    }
    // The key that UpdateRow and DeleteRow expect; an empty variant when the cursor was opened
    // without one.
    Variant RowKey() const override {
        return withKey_ ? Variant(static_cast<int64_t>(sqlite3_column_int64(stmt_.get(), 0))) : Variant();
    }

private:
    sqlite3_value* ColumnOf(int index) const { return sqlite3_column_value(stmt_.get(), index + (withKey_ ? 1 : 0)); }

    TStmt stmt_;
    bool withKey_;
    bool done_ = false;
    std::vector<TDbColumnInfo> columns_;
};

// A savepoint that rolls back unless released.
class TSavepoint {
public:
    // The name goes into the SQL unquoted, so it has to be a plain identifier.
    TSavepoint(sqlite3* db, const char* name) : db_(db), name_(name) {
        Run("SAVEPOINT " + name_);
    }
    ~TSavepoint() {
        if (!released_) {
            // Rolling back leaves the savepoint on SQLite's stack, and the RELEASE takes it off.
            // Results are ignored because a destructor must not throw.
            sqlite3_exec(db_, ("ROLLBACK TO " + name_).c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db_, ("RELEASE " + name_).c_str(), nullptr, nullptr, nullptr);
        }
    }
    void Release() {
        Run("RELEASE " + name_);
        // Set only after the RELEASE has succeeded; if that throws, the destructor still rolls
        // back.
        released_ = true;
    }

private:
    void Run(const std::string& sql) {
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) RaiseSqliteError(db_, rc);
    }
    sqlite3* db_;
    std::string name_;
    bool released_ = false;
};

// The SQLite type for a result column of SELECT ... INTO: the source column's declared type, else
// what its first value is.
std::string IntoColumnType(sqlite3_stmt* stmt, int i, int valueType) {
    if (const char* decl = sqlite3_column_decltype(stmt, i)) return decl;
    switch (valueType) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_TEXT: return "VARCHAR(255)";
    case SQLITE_BLOB: return "BLOB";
    // Also the type of an undeclared column whose first value is NULL, or of a result without
    // rows.
    default: return "DOUBLE";
    }
}

}  // namespace

namespace {

// Set by the progress handler on the statement's own thread when the statement ran past its time
// limit: the interrupt that follows is a timeout, not a cancel.
thread_local bool statementTimedOut = false;

// The steady clock keeps a deadline right when the system time is changed.
int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Must be called before anything else uses the connection, since the message and the extended code
// are those of its last failed call. Without a connection the text comes from rc alone, which is
// how CheckCancelled and RunOnFile use it.
[[noreturn]] void RaiseSqliteError(sqlite3* db, int rc, const std::string& context) {
    TDbError e;
    e.NativeError = db ? sqlite3_extended_errcode(db) : rc;
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // A file the system refused (a full disk, a failing device) says the system's reason too.
    const int basic = rc & 0xff;
    // Extended codes carry the basic one in their low byte: a failed write is 778, and 778 & 0xff
    // is 10, SQLITE_IOERR.
    if (db && (basic == SQLITE_FULL || basic == SQLITE_IOERR || basic == SQLITE_CANTOPEN) && sqlite3_system_errno(db) != 0)
        text += " (" + std::string(std::strerror(sqlite3_system_errno(db))) + ")";
    if ((rc & 0xff) == SQLITE_INTERRUPT && statementTimedOut) {
        // The flag is used up here, so that a later cancel on this thread is not reported as a
        // timeout.
        statementTimedOut = false;
        e.Number = E_FAIL_DB;
        text = "Query timeout expired";
    } else if ((rc & 0xff) == SQLITE_INTERRUPT) {
        e.Number = DB_E_CANCELED;
        text = "Operation cancelled";
    } else if ((rc & 0xff) == SQLITE_ERROR || (rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH ||
               (rc & 0xff) == SQLITE_RANGE) {
        e.Number = DB_E_ERRORSINCOMMAND;
    } else {
        e.Number = E_FAIL_DB;
    }
    // A cancel reads the same whichever step the interrupt reached first.
    e.Description = context.empty() || e.Number == DB_E_CANCELED ? text : context + ": " + text;
    e.Source = "SQLite";
    throw EDatabaseError(e.Description, {e});
}

namespace {

[[noreturn]] void RaiseCannotOpen(const std::string& path, const std::string& why) {
    TDbError e;
    e.Description = "Cannot open '" + path + "': " + why;
    e.Source = "SQLite";
    throw EDatabaseError(e.Description, {e});
}

// Only a file that is an SQLite database already is opened: an empty file or one with another
// header is refused, never rewritten as a new database.
void CheckDatabaseFile(const std::string& path) {
    if (path.empty()) RaiseCannotOpen(path, "No file name");
    // O_NONBLOCK keeps the open from hanging when the path names a pipe that nobody writes to.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) RaiseCannotOpen(path, std::strerror(errno));
    struct stat st {};
    const bool statOk = ::fstat(fd, &st) == 0;
    // Kept at once, because the calls that follow may overwrite errno.
    const int err = errno;
    char header[16] = {};
    const ssize_t got = statOk && S_ISREG(st.st_mode) ? ::pread(fd, header, sizeof header, 0) : -1;
    ::close(fd);
    if (!statOk) RaiseCannotOpen(path, std::strerror(err));
    if (!S_ISREG(st.st_mode)) RaiseCannotOpen(path, S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    // A file shorter than 16 bytes gives a short read and is refused as well.
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, magic, sizeof magic) != 0)
        RaiseCannotOpen(path, "file is not a database");
}

// Whether the file lies on a file system mounted read-only.
bool OnReadOnlyFileSystem(const std::string& path) {
    struct statvfs fs {};
    // If the query itself fails the answer is no, and the normal open then reports what is wrong.
    return ::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// The URI that opens Path as a file nobody changes (no lock, no write-ahead files beside it).
std::string ImmutableUri(const std::string& path) {
    // Every byte outside the plain set is percent-encoded, so that a ? or # in a file name does
    // not end the path. "/data/a b.db" becomes "file:/data/a%20b.db?immutable=1".
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

TSqliteSession::TSqliteSession(const std::string& path) {
    CheckDatabaseFile(path);
    // A database on read-only media is read as it stands: nothing can write it, and the write-ahead
    // files its mode asks for cannot be made beside it.
    const bool readOnlyMedia = OnReadOnlyFileSystem(path);
    // Without SQLITE_OPEN_CREATE, a file that vanished since the check is an error and not a new
    // database. SQLITE_OPEN_NOMUTEX leaves it to the callers to use the connection from one thread
    // at a time.
    int rc = readOnlyMedia ? sqlite3_open_v2(ImmutableUri(path).c_str(), &db_,
                                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                           : sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It holds the error message, so
        // it is closed only after the error has been built.
        sqlite3* db = db_;
        db_ = nullptr;
        try {
            RaiseSqliteError(db, rc, "Cannot open '" + path + "'");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    try {
        // SQLite falls back to read-only access when the file may not be written, and still
        // reports success; that case is turned away here.
        if (!readOnlyMedia && sqlite3_db_readonly(db_, "main") == 1) {
            TDbError e;
            e.Description = "The database '" + path + "' is read only";
            throw EDatabaseError(e.Description, {e});
        }
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
        // A misspelled quoted column must fail, not turn into a text literal.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        if (!readOnlyMedia) {
            // The journal mode is stored in the file, while the synchronous setting holds for this
            // connection only. In WAL mode NORMAL syncs at checkpoints and not at each commit, so
            // a power cut can lose the latest commits but does not damage the database.
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=NORMAL");
        }
        // The first read of the schema: a damaged file fails here, with the file named.
        Exec("SELECT count(*) FROM sqlite_schema");
        RegisterJetFunctions(db_);
        RegisterGroupedScan(db_);
        // SQLite calls Progress about every 10000 steps of its virtual machine. It is given this,
        // so the session must stay at its address while the connection is in use.
        sqlite3_progress_handler(db_, 10000, &TSqliteSession::Progress, this);
    } catch (const EDatabaseError& e) {
        // The destructor does not run for a half-built object, so the connection is closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        std::vector<TDbError> errors = e.Errors();
        std::string text = e.Message();
        // The path is added only where the message lacks it, which avoids naming the file twice.
        if (text.find(path) == std::string::npos) text = "Cannot open '" + path + "': " + text;
        for (auto& err : errors) err.Description = text;
        throw EDatabaseError(text, errors);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

TSqliteSession::~TSqliteSession() {
    if (db_) {
        // Fold the write-ahead log back so that a copy of the file alone is complete. A reader on
        // another connection (an open graph table) holds the log: the checkpoint then gives way at
        // once instead of waiting out the busy timeout, and the last connection to close folds it.
        sqlite3_busy_timeout(db_, 0);
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        // Unlike sqlite3_close, this succeeds while a cursor still holds a statement; SQLite frees
        // the connection once the last one is finalized.
        sqlite3_close_v2(db_);
    }
}

void TSqliteSession::Exec(const std::string& sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
    // The message is not needed, as RaiseSqliteError reads it from the connection.
    if (msg) sqlite3_free(msg);
    if (rc != SQLITE_OK) RaiseSqliteError(db_, rc);
}

int64_t TSqliteSession::Execute(const TDbStatementPlan& plan) {
    // There is one deadline per session, and arming replaces it. A cursor that is still being read
    // is therefore measured against the latest one.
    ArmTimeout(plan.TimeoutSec);
    switch (plan.Kind) {
    case TDbStatementPlan::TKind::SelectInto: return SelectInto(plan);
    case TDbStatementPlan::TKind::TextImport: return ImportTextFile(plan.Table, plan.File, JetTextDelimiter());
    case TDbStatementPlan::TKind::BulkCopy: {
        TDbError e;
        e.Number = DB_E_ERRORSINCOMMAND;
        e.Description = "BULK INSERT is not available on a file database";
        throw EDatabaseError(e.Description, {e});
    }
    default: break;
    }
    TStmt stmt(db_, plan.Sql);
    // The result is a difference of running totals: 120 before and 123 after make 3. Rows changed
    // by triggers count too, and a plain SELECT gives 0.
    sqlite3_int64 before = sqlite3_total_changes64(db_);
    // Rows are discarded, but the statement has to be stepped to its end to do all its work.
    while (stmt.Step() == SQLITE_ROW) {
    }
    return static_cast<int64_t>(sqlite3_total_changes64(db_) - before);
}

int64_t TSqliteSession::SelectInto(const TDbStatementPlan& plan) {
    // Forgets a cancel that was meant for an earlier statement.
    cancelled_.store(false);
    TStmt select(db_, plan.Sql);
    sqlite3_stmt* s = select.get();
    int n = sqlite3_column_count(s);
    if (n == 0) {
        TDbError e;
        e.Number = DB_E_ERRORSINCOMMAND;
        e.Description = "SELECT ... INTO needs a select list";
        throw EDatabaseError(e.Description, {e});
    }
    // Covers the new table and its rows together, so that a failure or cancel halfway leaves
    // neither behind.
    TSavepoint sp(db_, "sba_select_into");
    // The first row is fetched before the table exists, because columns without a declared type
    // are typed by its values. The copy loop below then starts with this row already in hand.
    bool hasRow = select.Step() == SQLITE_ROW;
    std::string create = "CREATE TABLE " + SqliteQuotedName(plan.Table) + " (";
    std::set<std::string> used;
    for (int i = 0; i < n; ++i) {
        const char* nm = sqlite3_column_name(s, i);
        std::string name = nm ? nm : "";
        // A nameless third column becomes Expr1002.
        if (name.empty()) name = "Expr" + std::to_string(1000 + i);
        std::string unique = name;
        // SQLite compares column names without regard to case, so the comparison is made in upper
        // case: after "Id", a second column "ID" is renamed "ID1".
        for (int k = 1; used.count(UpperCase(unique)); ++k) unique = name + std::to_string(k);
        used.insert(UpperCase(unique));
        if (i) create += ", ";
        create += SqliteQuotedName(unique) + " " +
                  IntoColumnType(s, i, hasRow ? sqlite3_column_type(s, i) : SQLITE_NULL);
    }
    create += ")";
    Exec(create);
    int64_t rows = 0;
    if (hasRow) {
        std::string insert = "INSERT INTO " + SqliteQuotedName(plan.Table) + " VALUES (";
        for (int i = 0; i < n; ++i) insert += i ? ",?" : "?";
        insert += ")";
        TStmt ins(db_, insert);
        do {
            // Values pass straight from one statement to the other and keep their storage class,
            // without a Variant between.
            for (int i = 0; i < n; ++i) sqlite3_bind_value(ins.get(), i + 1, sqlite3_column_value(s, i));
            ins.Step();
            // A statement must be reset before its parameters can be bound again.
            sqlite3_reset(ins.get());
            // Looks for a cancel or a passed deadline between the steps as well, in case neither
            // statement was running long enough to notice.
            if (++rows % CancelCheckRows == 0) CheckCancelled();
        } while (select.Step() == SQLITE_ROW);
    }
    sp.Release();
    return rows;
}

std::unique_ptr<TDbCursor> TSqliteSession::Open(const TDbStatementPlan& plan) {
    ArmTimeout(plan.TimeoutSec);
    // The other kinds produce no rows and belong to Execute.
    if (plan.Kind != TDbStatementPlan::TKind::Plain) {
        TDbError e;
        e.Number = DB_E_ERRORSINCOMMAND;
        e.Description = "The statement returns no rows";
        throw EDatabaseError(e.Description, {e});
    }
    return std::make_unique<TSqliteCursor>(db_, plan.Sql, false);
}

std::unique_ptr<TDbCursor> TSqliteSession::OpenTable(const std::string& table, const std::string& filter) {
    ArmTimeout(0);
    // The rowid comes first because the cursor is opened with its key.
    std::string sql = "SELECT rowid, * FROM " + SqliteQuotedName(table);
    if (!filter.empty()) {
        TDbStatementPlan cond = dialect_.Translate("SELECT * FROM [t] WHERE " + filter);
        size_t where = cond.Sql.find(" WHERE ");
        sql += cond.Sql.substr(where);
    }
    return std::make_unique<TSqliteCursor>(db_, sql, true);
}

std::vector<TDbColumnInfo> TSqliteSession::TableColumns(const std::string& table) {
    ArmTimeout(0);
    TStmt stmt(db_, "SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<TDbColumnInfo> cols;
    while (stmt.Step() == SQLITE_ROW) {
        TDbColumnInfo c;
        c.Name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        const unsigned char* t = sqlite3_column_text(stmt.get(), 1);
        c.DeclaredType = t ? reinterpret_cast<const char*>(t) : "";
        FieldKindOfDeclaredType(c.DeclaredType, c.Kind, c.Size);
        cols.push_back(std::move(c));
    }
    if (cols.empty()) {
        TDbError e;
        e.Number = DB_E_ERRORSINCOMMAND;
        e.Description = "No such table: " + table;
        throw EDatabaseError(e.Description, {e});
    }
    return cols;
}

// Returns the new row's rowid, the key for UpdateRow and DeleteRow. There must be a value for each
// column; values.at throws when there are fewer.
Variant TSqliteSession::InsertRow(const std::string& table, const std::vector<std::string>& columns,
                                  const std::vector<Variant>& values) {
    CheckFiniteValues(columns, values);
    ArmTimeout(0);
    std::string sql = "INSERT INTO " + SqliteQuotedName(table);
    if (columns.empty()) {
        // SQLite does not accept an empty column list, so a row of defaults has its own form.
        sql += " DEFAULT VALUES";
    } else {
        sql += " (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + SqliteQuotedName(columns[i]);
        sql += ") VALUES (";
        for (size_t i = 0; i < columns.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
    }
    TStmt stmt(db_, sql);
    for (size_t i = 0; i < columns.size(); ++i) BindValue(db_, stmt.get(), static_cast<int>(i + 1), values.at(i));
    stmt.Step();
    return Variant(static_cast<int64_t>(sqlite3_last_insert_rowid(db_)));
}

void TSqliteSession::UpdateRow(const std::string& table, const Variant& key, const std::vector<std::string>& columns,
                               const std::vector<Variant>& values) {
    CheckFiniteValues(columns, values);
    ArmTimeout(0);
    // An UPDATE with nothing to set would not compile, so an empty list changes nothing.
    if (columns.empty()) return;
    std::string sql = "UPDATE " + SqliteQuotedName(table) + " SET ";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + SqliteQuotedName(columns[i]) + "=?";
    sql += " WHERE rowid=?";
    TStmt stmt(db_, sql);
    for (size_t i = 0; i < columns.size(); ++i) BindValue(db_, stmt.get(), static_cast<int>(i + 1), values.at(i));
    // The key follows the values: with two columns it is parameter 3. A key that matches no row
    // changes nothing and raises no error.
    sqlite3_bind_int64(stmt.get(), static_cast<int>(columns.size() + 1), key.AsInt64());
    stmt.Step();
}

void TSqliteSession::DeleteRow(const std::string& table, const Variant& key) {
    ArmTimeout(0);
    TStmt stmt(db_, "DELETE FROM " + SqliteQuotedName(table) + " WHERE rowid=?");
    sqlite3_bind_int64(stmt.get(), 1, key.AsInt64());
    stmt.Step();
}

std::vector<std::string> TSqliteSession::TableNames() {
    ArmTimeout(0);
    TStmt stmt(db_, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                    "ORDER BY name COLLATE NOCASE");
    std::vector<std::string> names;
    while (stmt.Step() == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    return names;
}

void TSqliteSession::BeginTransaction() {
    // Clears the deadline of an earlier statement, which could otherwise stop this one; Commit and
    // Rollback do the same.
    ArmTimeout(0);
    Exec("BEGIN");
}
void TSqliteSession::Commit() {
    ArmTimeout(0);
    Exec("COMMIT");
}
void TSqliteSession::Rollback() {
    ArmTimeout(0);
    Exec("ROLLBACK");
}
// SQLite leaves autocommit mode for an outermost savepoint too, so this is also true inside one.
bool TSqliteSession::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
void TSqliteSession::Interrupt() {
    // sqlite3_interrupt affects only statements running at that moment. The flag keeps the request
    // for SelectInto, which asks for it between rows.
    cancelled_.store(true);
    sqlite3_interrupt(db_);
}

void TSqliteSession::ArmTimeout(int seconds) {
    statementTimedOut = false;
    // Zero stands for no deadline. The cast comes before the multiplication because 3 seconds in
    // nanoseconds already exceed a 32-bit int.
    deadlineNs_.store(seconds > 0 ? SteadyNowNs() + static_cast<int64_t>(seconds) * 1000000000 : 0);
}

int TSqliteSession::Progress(void* self) {
    const int64_t deadline = static_cast<TSqliteSession*>(self)->deadlineNs_.load();
    if (deadline == 0 || SteadyNowNs() < deadline) return 0;
    // Returning nonzero makes SQLite end the statement with SQLITE_INTERRUPT, and this flag is
    // what later names it a timeout.
    statementTimedOut = true;
    return 1;
}

void TSqliteSession::CheckCancelled() {
    // Reading and clearing in one step reports each request once. No connection is passed, as the
    // error is raised here and not by SQLite.
    if (cancelled_.exchange(false)) RaiseSqliteError(nullptr, SQLITE_INTERRUPT);
    if (Progress(this) != 0) RaiseSqliteError(nullptr, SQLITE_INTERRUPT);
}

namespace {

// Opens the database file at Path with Flags on a connection of its own, runs Statements on it and
// closes it; a failure raises with What.
void RunOnFile(const std::string& path, int flags, std::initializer_list<std::string> statements,
                        const std::string& what) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // Stops at the first statement that fails, with rc still holding its code.
    for (auto it = statements.begin(); rc == SQLITE_OK && it != statements.end(); ++it)
        rc = sqlite3_exec(db, it->c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        try {
            RaiseSqliteError(db, rc, what);
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    if (sqlite3_close(db) != SQLITE_OK) RaiseSqliteError(nullptr, SQLITE_ERROR, "Cannot close '" + path + "'");
}

}  // namespace

void CreateSqliteDatabaseFile(const std::string& path) {
    // Setting the journal mode writes the first page, so the new file already has the header that
    // CheckDatabaseFile looks for.
    RunOnFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, {"PRAGMA journal_mode=WAL"},
                       "Cannot create '" + path + "'");
}

std::string DatabaseIdentitySql(const std::string& id) {
    // A view definition cannot take bound parameters, so the id is written into it as a literal;
    // the id abc gives SELECT 'abc' AS Id.
    return std::string("CREATE VIEW ") + DatabaseIdentityView + " AS SELECT '" + id + "' AS Id";
}

void GiveSqliteDatabaseIdentity(const std::string& path, const std::string& id) {
    RunOnFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                       {DatabaseIdentitySql(id), "PRAGMA wal_checkpoint(TRUNCATE)"},
                       "Cannot give '" + path + "' its identity");
}

// Never raises for a database problem: a file that cannot be opened, or one without the view or a
// row in it, gives an empty string.
std::string SqliteDatabaseIdentity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string id;
    if (sqlite3_open_v2(ImmutableUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = std::string("SELECT Id FROM ") + DatabaseIdentityView;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            if (const unsigned char* text = sqlite3_column_text(stmt, 0)) id = reinterpret_cast<const char*>(text);
        sqlite3_finalize(stmt);
    }
    // Needed after a failed open too, since SQLite may have returned a handle; closing null does
    // nothing.
    sqlite3_close(db);
    return id;
}

}  // namespace sba
