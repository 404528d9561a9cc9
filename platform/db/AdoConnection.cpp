/*
 * Runs statements, transactions and table queries by passing them to one backend session, and
 * gathers the errors of failures and the warnings of successful statements in a list. Open parses
 * the connection string and creates the session; Close gives it up. A mutex guards the shared
 * pointers and the list but is not held while connecting or executing, which lets Cancel act from
 * another thread. Connections can also be enlisted in a process-wide list, which a watch thread
 * cancels whenever its callback answers true.
 */
#include "AdoConnection.h"

#include "AdoDataSet.h"
#include "ConnectionString.h"

namespace sba {

TAdoConnection::TAdoConnection() = default;

TAdoConnection::~TAdoConnection() { Close(); }

void TAdoConnection::SetConnectionString(const std::string& text) {
    Close();
    connectionString_ = text;
}

std::string TAdoConnection::Provider() const { return ConnectionStringValue(connectionString_, "Provider"); }

void TAdoConnection::Open() {
    if (Connected()) return;
    TDbOpenParams params = ParseConnectionString(connectionString_);
    params.ConnectTimeoutSec = ConnectionTimeout;
    params.AnswerTimeoutSec = ServerAnswerTimeout();
    // Shared between this call and Cancel: the backend gets it through the parameters, and Cancel
    // sets it while the connect is still waiting.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    params.ConnectCancelled = cancelled;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connectCancelled_ = cancelled;
    }
    try {
        // Connects without the mutex, since Cancel needs the mutex to reach the flag.
        auto session = OpenDbSession(params);
        std::lock_guard<std::mutex> lock(mutex_);
        session_ = std::move(session);
        connectCancelled_.reset();
    } catch (const EDatabaseError& e) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connectCancelled_.reset();
        }
        // Called with the mutex free, because Fail locks it again to record the errors.
        Fail(e);
    }
}

void TAdoConnection::Close() {
    // Declared outside the locked block, so that the session's destructor, if this was the last
    // reference, runs after the mutex is released.
    std::shared_ptr<TDbSession> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::move(session_);
    }
}

bool TAdoConnection::Connected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_ != nullptr;
}

// The mutex covers only the lookup. The reference returned does not keep the session alive, so it
// must not be used after Close.
TDbSession& TAdoConnection::Session() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_) {
        TDbError e;
        e.Description = "Operation is not allowed when the connection is closed";
        throw EDatabaseError(e.Description, {e});
    }
    return *session_;
}

void TAdoConnection::Fail(const EDatabaseError& e) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& err : e.Errors()) errors_.push_back(err);
    }
    throw e;
}

int64_t TAdoConnection::Execute(const std::string& sql) { return ExecuteWithTimeout(sql, CommandTimeout); }

int64_t TAdoConnection::ExecuteWithTimeout(const std::string& sql, int timeoutSec) {
    TDbSession& s = Session();
    try {
        TDbStatementPlan plan = s.Dialect().Translate(sql);
        plan.TimeoutSec = timeoutSec;
        const int64_t affected = s.Execute(plan);
        // Read after the statement has succeeded; the lock is taken only when there is something
        // to add.
        std::vector<TDbError> warnings = s.TakeWarnings();
        if (!warnings.empty()) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (TDbError& w : warnings) errors_.push_back(std::move(w));
        }
        return affected;
    } catch (const EDatabaseError& e) {
        Fail(e);
    }
}

void TAdoConnection::Execute(const std::string& sql, int32_t& recordsAffected) {
    int64_t n = Execute(sql);
    // Counts beyond the int32 range are capped at INT32_MAX; -1 passes through unchanged.
    recordsAffected = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// The data set keeps a pointer to this connection, so the connection must outlive it.
std::unique_ptr<TAdoDataSet> TAdoConnection::ExecuteQuery(const std::string& sql) {
    auto ds = std::make_unique<TAdoDataSet>();
    ds->SetConnection(this);
    ds->CursorType = TCursorType::ctStatic;
    ds->SetCommandText(sql);
    ds->Open();
    return ds;
}

void TAdoConnection::Cancel() {
    std::shared_ptr<TDbSession> session;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // This copy keeps the session alive for Interrupt even if Close runs meanwhile, and lets
        // the call happen outside the lock.
        session = session_;
        if (connectCancelled_) connectCancelled_->store(true);
    }
    if (session) session->Interrupt();
}

namespace {

// Created on first use, so it is ready even for a connection enlisted during static
// initialisation.
std::mutex& EnlistedMutex() {
    static std::mutex m;
    return m;
}
std::vector<TAdoConnection*>& Enlisted() {
    static std::vector<TAdoConnection*> connections;
    return connections;
}

}  // namespace

TEnlistedConnection::TEnlistedConnection(TAdoConnection& connection) : connection_(connection) {
    std::lock_guard<std::mutex> lock(EnlistedMutex());
    Enlisted().push_back(&connection_);
}

TEnlistedConnection::~TEnlistedConnection() {
    std::lock_guard<std::mutex> lock(EnlistedMutex());
    auto& list = Enlisted();
    // Searches from the back and removes one entry, so a connection enlisted twice stays enlisted
    // until both holders are gone.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it == &connection_) {
            // base() of a reverse iterator points one element further on, so it is advanced once
            // to name the element found.
            list.erase(std::next(it).base());
            break;
        }
}

void CancelEnlistedConnections() {
    // Held while cancelling: an enlisted connection outlives its entry. Cancel never waits for a
    // statement's thread.
    std::lock_guard<std::mutex> lock(EnlistedMutex());
    for (TAdoConnection* connection : Enlisted()) connection->Cancel();
}

TConnectionCancelWatch::TConnectionCancelWatch(std::function<bool()> cancelled) : cancelled_(std::move(cancelled)) {
    // Started in the constructor's body, when the members that the thread uses are already
    // initialised.
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        // Starts at the clock's epoch, so the first true answer cancels at once; later rounds wait
        // out the second before asking again.
        std::chrono::steady_clock::time_point next{};
        while (!stop_) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= next && cancelled_()) {
                CancelEnlistedConnections();
                next = now + std::chrono::seconds(1);
            }
            // Waiting releases the mutex, which is what lets the destructor set stop_; the
            // notification ends the pause early.
            stopped_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
        }
    });
}

TConnectionCancelWatch::~TConnectionCancelWatch() {
    {
        // Setting the flag under the mutex prevents it from falling between the thread's test and
        // its wait, where the wakeup would be lost. The join then waits for a round in progress.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
}

void TAdoConnection::BeginTrans() {
    // Session() is called inside the try, so using a closed connection is recorded in the error
    // list as well.
    try { Session().BeginTransaction(); } catch (const EDatabaseError& e) { Fail(e); }
}
void TAdoConnection::CommitTrans() {
    try { Session().Commit(); } catch (const EDatabaseError& e) { Fail(e); }
}
void TAdoConnection::RollbackTrans() {
    try { Session().Rollback(); } catch (const EDatabaseError& e) { Fail(e); }
}
bool TAdoConnection::InTransaction() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_ && session_->InTransaction();
}

std::vector<std::string> TAdoConnection::GetTableNames() {
    try { return Session().TableNames(); } catch (const EDatabaseError& e) { Fail(e); }
}

std::vector<TDbError> TAdoConnection::Errors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
}

void TAdoConnection::ClearErrors() {
    std::lock_guard<std::mutex> lock(mutex_);
    errors_.clear();
}

}  // namespace sba
