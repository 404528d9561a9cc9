#pragma once
// TAdoConnection: one connection to a database, opened from a connection string.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DbBackend.h"
#include "DbTypes.h"

namespace sba {

class TAdoDataSet;

enum class TIsolationLevel { ilUnspecified, ilChaos, ilReadUncommitted, ilBrowse, ilCursorStability,
                             ilReadCommitted, ilRepeatableRead, ilSerializable, ilIsolated };

class TAdoConnection {
public:
    TAdoConnection();
    virtual ~TAdoConnection();
    TAdoConnection(const TAdoConnection&) = delete;
    TAdoConnection& operator=(const TAdoConnection&) = delete;

    // Setting the text of an open connection closes it first.
    void SetConnectionString(const std::string& text);
    const std::string& ConnectionString() const { return connectionString_; }
    // The provider part of the connection string.
    std::string Provider() const;

    // Open raises EDatabaseError (text without any password) and records it in Errors.
    void Open();
    void Close();
    bool Connected() const;

    // One statement returning no rows; RowsAffected as the provider reports it (-1 when unknown).
    int64_t Execute(const std::string& sql);
    void Execute(const std::string& sql, int32_t& recordsAffected);
    // As Execute, with a time limit of its own in seconds (0: none) instead of CommandTimeout.
    int64_t ExecuteWithTimeout(const std::string& sql, int timeoutSec);
    // One statement returning rows: an open static data set owned by the caller.
    std::unique_ptr<TAdoDataSet> ExecuteQuery(const std::string& sql);

    // Stops the statement that runs on this connection on another thread, or a connect that waits
    // for the server. Safe from any thread.
    void Cancel();

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // User tables, system tables excluded.
    std::vector<std::string> GetTableNames();

    // Provider error list: filled by every failing operation and by the warnings of one that
    // succeeded (a text import's rows left out), emptied by ClearErrors.
    std::vector<TDbError> Errors() const;
    void ClearErrors();

    // Settings with the meaning they have for the data-access layer. CommandTimeout 0: no limit.
    int ConnectionTimeout = 15;
    int CommandTimeout = 30;
    bool KeepConnection = true;
    bool LoginPrompt = false;
    TIsolationLevel IsolationLevel = TIsolationLevel::ilCursorStability;

    // The open session (raises when closed). For the data sets of this layer.
    TDbSession& Session();
    // Records the errors of a failure in the error list and raises it again.
    [[noreturn]] void Fail(const EDatabaseError& e);

private:
    std::string connectionString_;
    // Guards session_ and errors_; held only to read or swap them, never while a statement or a
    // cancel runs, so that Cancel from another thread never waits for the statement's thread.
    mutable std::mutex mutex_;
    std::shared_ptr<TDbSession> session_;
    std::shared_ptr<std::atomic<bool>> connectCancelled_;  // while Open connects
    std::vector<TDbError> errors_;
};

// While it lives, the connection is enlisted: CancelEnlistedConnections, from any thread, cancels
// its running statement or connect. For work on one thread that another thread cancels.
class TEnlistedConnection {
public:
    explicit TEnlistedConnection(TAdoConnection& connection);
    ~TEnlistedConnection();
    TEnlistedConnection(const TEnlistedConnection&) = delete;
    TEnlistedConnection& operator=(const TEnlistedConnection&) = delete;

private:
    TAdoConnection& connection_;
};

void CancelEnlistedConnections();

// While it lives, a thread of its own asks Cancelled every 50 ms; once it answers true, the enlisted
// connections are cancelled, and again every second, so that a statement begun after a cancel ends too.
class TConnectionCancelWatch {
public:
    explicit TConnectionCancelWatch(std::function<bool()> cancelled);
    ~TConnectionCancelWatch();
    TConnectionCancelWatch(const TConnectionCancelWatch&) = delete;
    TConnectionCancelWatch& operator=(const TConnectionCancelWatch&) = delete;

private:
    std::function<bool()> cancelled_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace sba
