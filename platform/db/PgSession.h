#pragma once
// The PostgreSQL backend: a server database reached with libpq, spoken to in T-SQL through TTsqlPgDialect.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include "DbBackend.h"
#include "TsqlDialect.h"

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace sba {

class TPgSession : public TDbSession {
public:
    // Host and port from DataSource ("host", "host:port"; "" for libpq's own default), the database
    // from Catalog (folded to lower case; "master" is the server's "postgres"), the login from UserId and Password when given; otherwise
    // libpq's own means (environment, password file, peer or integrated authentication).
    explicit TPgSession(const TDbOpenParams& params);
    ~TPgSession() override;

    const TDbDialectAdapter& Dialect() const override { return dialect_; }
    int64_t Execute(const TDbStatementPlan& plan) override;
    std::unique_ptr<TDbCursor> Open(const TDbStatementPlan& plan) override;
    std::unique_ptr<TDbCursor> OpenTable(const std::string& table, const std::string& filter) override;
    std::vector<TDbColumnInfo> TableColumns(const std::string& table) override;
    Variant InsertRow(const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<Variant>& values) override;
    // A statement per chunk of rows, within the protocol's parameter limit: one round trip where
    // row by row took three (savepoint, insert, release) per row.
    std::vector<Variant> InsertRows(const std::string& table, const std::vector<std::string>& columns,
                                    const std::vector<std::vector<Variant>>& rows) override;
    void UpdateRow(const std::string& table, const Variant& key, const std::vector<std::string>& columns,
                   const std::vector<Variant>& values) override;
    void DeleteRow(const std::string& table, const Variant& key) override;
    std::vector<std::string> TableNames() override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    void Interrupt() override;

    // Loads a file of rows split by the terminators into a table through COPY FROM STDIN streamed by
    // this client: values are taken as written (no quoting, backslashes kept), an empty value is NULL.
    int64_t BulkCopy(const std::string& table, const std::string& path, const std::string& fieldTerminator,
                     const std::string& rowTerminator);
    // The database this session is connected to.
    std::string CurrentDatabase() const;

private:
    class TResult;
    struct TCancelFlight;
    using Clock = std::chrono::steady_clock;
    // One statement's wait: its time limit and the cancel sent for it.
    struct TWait {
        bool Limited = false;
        Clock::time_point Deadline;
        // The answer limit: how long the server may send nothing and take nothing (0: none).
        int AnswerSec = 0;
        Clock::time_point LastByte;
        bool CancelSent = false;
        bool TimedOut = false;
        Clock::time_point CancelAt;
    };
    // A wait that starts now under the running statement's limits.
    TWait StartWait() const;
    // Takes the connect libpq started to its end; false when it failed, its time passed or it was
    // cancelled.
    bool Connected(const TDbOpenParams& params, int timeoutSec);
    TResult Run(const std::string& sql, const std::vector<Variant>& params = {});
    // Sends what is queued and waits for the answer of the statement sent, serving a cancel and the
    // time limit; a server that answers neither within CancelGraceSec leaves the connection closed.
    pg_result* Await();
    // Sends what is queued for the server through the bounded wait.
    void Flush(TWait& w);
    // Waits up to 100 ms for the server (to read, or also to write), sending the cancel when it is
    // asked for or the time limit passed; raises once the cancel stays unanswered too long.
    void WaitSocket(TWait& w, bool forWrite);
    // The connection failed (libpq's reason): it is given up and the error names the server.
    [[noreturn]] void Lost();
    // Every later statement fails at once; nothing waits for the server any more.
    void GiveUp();
    // Until a while later, a new connection to this server fails at once.
    void MarkUnanswered() const;
    std::string NoAnswerText() const;
    std::string SilenceText() const;
    // Raises for a statement the server cancelled: the time limit's or the answer limit's cancel, or
    // one asked for.
    [[noreturn]] void RaiseCancelled(bool limited) const;
    // Sends the server's cancel request from a thread of its own: the caller never waits for it.
    void SendCancel();
    // Waits (bounded) until the cancel sent last has reached the server.
    void SettleCancel();
    // A clean-up statement (a rollback): bounded, its failure ignored.
    void RunQuietly(const std::string& sql);
    // Runs a statement; inside a transaction a failure rolls back to before it, so that the
    // transaction stays usable as it does on the other backends.
    TResult RunGuarded(const std::string& sql, const std::vector<Variant>& params = {});
    int64_t Attach(const std::string& name);
    int64_t Detach(const std::string& name);
    std::unique_ptr<TDbCursor> FixedDrives();
    // The row key a key read earlier stands for now (rows move when they are updated).
    std::string CurrentKey(const Variant& key) const;

    pg_conn* conn_ = nullptr;
    std::shared_ptr<pg_cancel> cancel_;
    std::shared_ptr<TCancelFlight> cancelFlight_;  // the last cancel sent, until settled
    std::atomic<bool> interrupted_{false};
    bool broken_ = false;   // the server stopped answering: every later call fails at once
    int timeoutSec_ = 0;    // the running Execute / Open's limit (0: none)
    int answerSec_ = 0;     // the connection's answer limit (0: none)
    int silenceSec_ = 0;  // the answer limit whose passing sent the last cancel (0: none)
    std::string host_;
    std::string source_;  // the data source as given, in lower case
    std::string server_;  // host and port as messages name them
    std::unordered_map<std::string, std::string> moved_;  // key read -> the row's key now
    TTsqlPgDialect dialect_;
};

// The application name that marks this process's connections on the server.
std::string PgApplicationName();

}  // namespace sba
