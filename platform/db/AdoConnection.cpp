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
    try {
        auto session = OpenDbSession(params);
        std::lock_guard<std::mutex> lock(mutex_);
        session_ = std::move(session);
    } catch (const EDatabaseError& e) {
        Fail(e);
    }
}

void TAdoConnection::Close() {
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
        return s.Execute(plan);
    } catch (const EDatabaseError& e) {
        Fail(e);
    }
}

void TAdoConnection::Execute(const std::string& sql, int32_t& recordsAffected) {
    int64_t n = Execute(sql);
    recordsAffected = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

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
        session = session_;
    }
    if (session) session->Interrupt();
}

void TAdoConnection::BeginTrans() {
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
