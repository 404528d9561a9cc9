#include "PgSession.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "DbText.h"
#include "FileSystem.h"
#include "RegularFile.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Type numbers of the server's built-in types.
constexpr Oid BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, OidOid = 26, Float4Oid = 700,
              Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, NumericOid = 1700;

constexpr size_t CopyChunk = 1 << 20;
// How long a cancelled statement waits for the server to answer the cancel.
constexpr int CancelGraceSec = 5;
// How long a server that answered neither a statement nor its cancel is taken for one that does not
// answer: a connection to it fails at once instead of waiting for its connect timeout.
constexpr int UnansweredHoldSec = 60;

// The servers given up that way, by the data source their connections named, with the time.
std::mutex& UnansweredMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::chrono::steady_clock::time_point>& UnansweredServers() {
    static std::map<std::string, std::chrono::steady_clock::time_point> servers;
    return servers;
}
// The servers a connection of this process logged in to, by data source.
std::set<std::string>& ReachedServers() {
    static std::set<std::string> servers;
    return servers;
}
bool RecentlyUnanswered(const std::string& source) {
    std::lock_guard lock(UnansweredMutex());
    const auto it = UnansweredServers().find(source);
    return it != UnansweredServers().end() &&
           std::chrono::steady_clock::now() - it->second < std::chrono::seconds(UnansweredHoldSec);
}
// Whether a connection gave the server up after Since.
bool UnansweredAfter(const std::string& source, std::chrono::steady_clock::time_point since) {
    std::lock_guard lock(UnansweredMutex());
    const auto it = UnansweredServers().find(source);
    return it != UnansweredServers().end() && it->second > since;
}

[[noreturn]] void Raise(uint32_t number, const std::string& message, const std::string& sqlState = "",
                        int native = 0) {
    TDbError e;
    e.Number = number;
    e.NativeError = native;
    e.Description = message;
    e.SQLState = sqlState;
    e.Source = "PostgreSQL";
    throw EDatabaseError(message, {e});
}

std::string FirstLine(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The provider number of a server error class: statements the server rejected, a cancel, the rest.
uint32_t NumberOfState(const std::string& state) {
    if (state == "57014") return DB_E_CANCELED;
    if (state.size() != 5) return E_FAIL_DB;
    std::string cls = state.substr(0, 2);
    if (cls == "08" || cls == "53" || cls == "57" || cls == "58" || cls == "XX") return E_FAIL_DB;
    return DB_E_ERRORSINCOMMAND;
}

std::string DoubleText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Parameter texts; nullopt for NULL.
std::vector<std::pair<bool, std::string>> ParamTexts(const std::vector<Variant>& params) {
    std::vector<std::pair<bool, std::string>> out;
    for (const auto& v : params) {
        switch (v.Type()) {
        case VarType::Empty:
        case VarType::Null: out.emplace_back(false, ""); break;
        case VarType::Bool: out.emplace_back(true, v.AsBool() ? "true" : "false"); break;
        case VarType::Int32:
        case VarType::Int64: out.emplace_back(true, std::to_string(v.AsInt64())); break;
        case VarType::Double:
        case VarType::Date: out.emplace_back(true, DoubleText(v.AsDouble())); break;
        default: out.emplace_back(true, DbText(v.AsString())); break;
        }
    }
    return out;
}

void KindOfType(Oid type, int mod, TFieldType& kind, int& size, std::string& declared) {
    size = 0;
    switch (type) {
    case BoolOid: kind = TFieldType::ftBoolean; declared = "boolean"; break;
    case Int2Oid: kind = TFieldType::ftSmallint; declared = "smallint"; break;
    case Int4Oid: kind = TFieldType::ftInteger; declared = "integer"; break;
    // Counts are bigint on the server: an integer kind, widened only when a value needs it.
    case Int8Oid:
    case OidOid: kind = TFieldType::ftInteger; declared = "bigint"; break;
    case Float4Oid:
    case Float8Oid:
    case NumericOid: kind = TFieldType::ftFloat; declared = "double precision"; break;
    case VarcharOid:
    case BpcharOid:
        kind = TFieldType::ftWideString;
        size = mod > 4 ? mod - 4 : 255;
        declared = "varchar(" + std::to_string(size) + ")";
        break;
    case TextOid: kind = TFieldType::ftMemo; declared = "text"; break;
    default: kind = TFieldType::ftWideString; size = 255; declared = ""; break;
    }
}

Variant ValueOf(Oid type, const char* text, int length) {
    std::string_view s(text, static_cast<size_t>(length));
    switch (type) {
    case BoolOid: return Variant(s == "t");
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: {
        int64_t v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc()) return Variant(std::string(s));
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
        return Variant(v);
    }
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        if (s == "NaN") return Variant(std::numeric_limits<double>::quiet_NaN());
        if (s == "Infinity") return Variant(std::numeric_limits<double>::infinity());
        if (s == "-Infinity") return Variant(-std::numeric_limits<double>::infinity());
        double v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc()) return Variant(std::string(s));
        return Variant(v);
    }
    default: return Variant(std::string(s));
    }
}

// "host", "host:port"; a bracketed IPv6 address keeps its brackets off.
void SplitHostPort(const std::string& source, std::string& host, std::string& port) {
    host = Trim(source);
    port.clear();
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close != std::string::npos) {
            std::string rest = host.substr(close + 1);
            host = host.substr(1, close - 1);
            if (rest.size() > 1 && rest[0] == ':') port = rest.substr(1);
        }
        return;
    }
    size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(':') == colon && colon + 1 < host.size()) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
}

// Escapes a value for COPY's text format.
void AppendCopyValue(std::string& out, std::string_view v) {
    if (v.empty()) {
        out += "\\N";
        return;
    }
    // Runs without special bytes are copied whole.
    size_t from = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        const char* escaped = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (!escaped) continue;
        out.append(v.data() + from, i - from);
        out.append(escaped, 2);
        from = i + 1;
    }
    out.append(v.data() + from, v.size() - from);
}

// A value for COPY's text format, its bytes outside UTF-8 taken as the file database takes them.
void AppendCopyText(std::string& out, std::string_view v) {
    if (IsDbText(v)) return AppendCopyValue(out, v);
    AppendCopyValue(out, DbText(v));
}

}  // namespace

bool ServerEverReached(const std::string& dataSource) {
    std::lock_guard lock(UnansweredMutex());
    return ReachedServers().count(LowerCase(dataSource)) > 0;
}

// One server result, cleared on destruction.
class TPgSession::TResult {
public:
    explicit TResult(PGresult* r) : r_(r) {}
    TResult(TResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    TResult& operator=(TResult&& o) noexcept {
        if (this != &o) {
            if (r_) PQclear(r_);
            r_ = o.r_;
            o.r_ = nullptr;
        }
        return *this;
    }
    ~TResult() {
        if (r_) PQclear(r_);
    }
    PGresult* get() const { return r_; }
    PGresult* release() {
        PGresult* r = r_;
        r_ = nullptr;
        return r;
    }
    int64_t Affected() const {
        const char* n = PQcmdTuples(r_);
        return n && *n ? std::stoll(n) : -1;
    }

private:
    PGresult* r_;
};

namespace {

class TPgCursor : public TDbCursor {
public:
    // withKey: column 0 is the row key (ctid as text).
    TPgCursor(PGresult* r, bool withKey) : r_(r), withKey_(withKey) {
        int n = PQnfields(r_);
        for (int i = withKey ? 1 : 0; i < n; ++i) {
            TDbColumnInfo c;
            const char* name = PQfname(r_, i);
            c.Name = name ? name : "";
            KindOfType(PQftype(r_, i), PQfmod(r_, i), c.Kind, c.Size, c.DeclaredType);
            columns_.push_back(std::move(c));
        }
    }
    ~TPgCursor() override { PQclear(r_); }
    int ColumnCount() const override { return static_cast<int>(columns_.size()); }
    const TDbColumnInfo& Column(int index) const override { return columns_.at(static_cast<size_t>(index)); }
    bool Next() override {
        if (row_ + 1 >= PQntuples(r_)) {
            row_ = PQntuples(r_);
            return false;
        }
        ++row_;
        return true;
    }
    Variant Value(int index) const override {
        int col = index + (withKey_ ? 1 : 0);
        if (PQgetisnull(r_, row_, col)) return Variant::Null();
        return ValueOf(PQftype(r_, col), PQgetvalue(r_, row_, col), PQgetlength(r_, row_, col));
    }
    Variant RowKey() const override {
        return withKey_ ? Variant(std::string(PQgetvalue(r_, row_, 0))) : Variant();
    }

private:
    PGresult* r_;
    bool withKey_;
    int row_ = -1;
    std::vector<TDbColumnInfo> columns_;
};

// Fixed rows (the server procedures that answer from this side).
class TRowsCursor : public TDbCursor {
public:
    TRowsCursor(std::vector<TDbColumnInfo> columns, std::vector<std::vector<Variant>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}
    int ColumnCount() const override { return static_cast<int>(columns_.size()); }
    const TDbColumnInfo& Column(int index) const override { return columns_.at(static_cast<size_t>(index)); }
    bool Next() override { return ++row_ < rows_.size(); }
    Variant Value(int index) const override { return rows_.at(row_).at(static_cast<size_t>(index)); }

private:
    std::vector<TDbColumnInfo> columns_;
    std::vector<std::vector<Variant>> rows_;
    size_t row_ = static_cast<size_t>(-1);
};

}  // namespace

std::string PgApplicationName() { return "sba-" + std::to_string(static_cast<long>(getpid())); }

TPgSession::TPgSession(const TDbOpenParams& params) {
    std::string port;
    SplitHostPort(params.DataSource, host_, port);
    std::string dbname = LowerCase(params.Catalog);
    // The server's own database of the other server kind is this server's maintenance database.
    if (dbname == "master") dbname = "postgres";
    source_ = LowerCase(params.DataSource);
    if (RecentlyUnanswered(source_))
        Raise(E_FAIL_DB, "Cannot connect to database '" + dbname + "': the server " + params.DataSource +
                             " does not answer (it was given up a moment ago)",
              "08001");
    std::string timeout = std::to_string(params.ConnectTimeoutSec > 0 ? params.ConnectTimeoutSec : 15);
    std::string app = PgApplicationName();
    const std::string encoding = "UTF8";  // values are held by pointer until the connect below
    std::vector<const char*> keys, values;
    auto add = [&](const char* k, const std::string& v) {
        if (v.empty()) return;
        keys.push_back(k);
        values.push_back(v.c_str());
    };
    add("host", host_);
    add("port", port);
    add("dbname", dbname);
    if (!params.IntegratedSecurity) {
        add("user", params.UserId);
        add("password", params.Password);
    }
    add("connect_timeout", timeout);
    add("application_name", app);
    add("client_encoding", encoding);
    // A server or a network that goes away is noticed within about 20 s (keepalives unanswered, or
    // data sent and not acknowledged); backslashes in literals are plain text.
    const std::string on = "1", idle = "5", interval = "5", count = "3", userTimeout = "20000";
    const std::string options = "-c standard_conforming_strings=on";
    add("keepalives", on);
    add("keepalives_idle", idle);
    add("keepalives_interval", interval);
    add("keepalives_count", count);
    add("tcp_user_timeout", userTimeout);
    add("options", options);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectStartParams(keys.data(), values.data(), 0);
    const auto fail = [&](uint32_t number, const std::string& message, const std::string& state) {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        // libpq's texts name host, port and user, never the password.
        Raise(number, "Cannot connect to database '" + dbname + "': " + message, state);
    };
    if (!conn_) fail(E_FAIL_DB, "out of memory", "08001");
    if (!Connected(params, std::stoi(timeout))) {
        const ConnStatusType status = PQstatus(conn_);
        if (status == CONNECTION_BAD) fail(E_FAIL_DB, FirstLine(PQerrorMessage(conn_)), "08001");
        if (!params.ConnectCancelled || !params.ConnectCancelled->load()) {
            // A server that lets a log-in wait this long is not waited for again a while.
            MarkUnanswered();
            fail(E_FAIL_DB,
                 "timeout expired: the server " + (params.DataSource.empty() ? std::string("localhost") : params.DataSource) +
                     " does not answer within " + timeout + " s",
                 "08001");
        }
        if (status == CONNECTION_OK) fail(DB_E_CANCELED, "Operation cancelled", "57014");
        // Cancelled, and the server did not finish the log-in meanwhile: it does not answer.
        MarkUnanswered();
        fail(DB_E_CANCELED, "Operation cancelled: the server " + params.DataSource + " does not answer", "08006");
    }
    // A literal's backslash must never end it: a server where the setting does not hold is refused.
    const char* conforming = PQparameterStatus(conn_, "standard_conforming_strings");
    if (!conforming || std::string(conforming) != "on") {
        PQfinish(conn_);
        conn_ = nullptr;
        Raise(E_FAIL_DB, "Cannot connect to database '" + dbname + "': the server does not keep standard_conforming_strings on",
              "08001");
    }
    {
        std::lock_guard lock(UnansweredMutex());
        ReachedServers().insert(source_);
    }
    answerSec_ = std::max(0, params.AnswerTimeoutSec);
    const char* shownHost = PQhost(conn_);
    server_ = host_.empty() ? std::string(shownHost && *shownHost ? shownHost : "localhost") : host_;
    if (!port.empty()) server_ += ":" + port;
    cancel_ = std::shared_ptr<pg_cancel>(PQgetCancel(conn_), [](pg_cancel* c) {
        if (c) PQfreeCancel(c);
    });
    // Sending never blocks: every wait for the server goes through the bounded wait of the statement.
    PQsetnonblocking(conn_, 1);
    // The server's notices and warnings are not errors; nothing of them reaches the console.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

TPgSession::~TPgSession() {
    if (conn_) PQfinish(conn_);
}

bool TPgSession::Connected(const TDbOpenParams& params, int timeoutSec) {
    // libpq's own steps, waited for 100 ms at a time, so that a cancel is seen while the server
    // keeps the log-in waiting. A cancelled connect still waits a short while for the server, as a
    // cancelled statement does: only a server that answers nothing is taken for one that does not.
    const auto start = Clock::now();
    auto deadline = start + std::chrono::seconds(timeoutSec);
    bool cancelSeen = false;
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    for (;;) {
        if (PQstatus(conn_) == CONNECTION_BAD || step == PGRES_POLLING_FAILED) return false;
        if (step == PGRES_POLLING_OK) return !cancelSeen;
        const auto now = Clock::now();
        if (!cancelSeen && params.ConnectCancelled && params.ConnectCancelled->load()) {
            cancelSeen = true;
            deadline = std::min(deadline, now + std::chrono::seconds(CancelGraceSec));
        }
        if (now >= deadline) return false;
        pollfd pfd{PQsocket(conn_), static_cast<short>(step == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (pfd.fd < 0) return false;
        if (::poll(&pfd, 1, 100) > 0) step = PQconnectPoll(conn_);
    }
}

// A cancel request on its way to the server; Done once the server took it (or refused it).
struct TPgSession::TCancelFlight {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
};

void TPgSession::SendCancel() {
    std::shared_ptr<pg_cancel> cancel = cancel_;
    if (!cancel) return;
    auto flight = std::make_shared<TCancelFlight>();
    cancelFlight_ = flight;
    // PQcancel connects to the server and waits for it; a server that stopped would hold the caller.
    std::thread([cancel, flight] {
        char err[256];
        PQcancel(cancel.get(), err, sizeof err);
        std::lock_guard lock(flight->Mutex);
        flight->Done = true;
        flight->Changed.notify_all();
    }).detach();
}

void TPgSession::SettleCancel() {
    std::shared_ptr<TCancelFlight> flight = std::move(cancelFlight_);
    if (!flight || broken_) return;
    // A cancel that reaches the server after its statement ended must not end the next one: the
    // next statement is sent only once the server has taken the request.
    std::unique_lock lock(flight->Mutex);
    if (!flight->Changed.wait_for(lock, std::chrono::seconds(CancelGraceSec), [&] { return flight->Done; })) {
        GiveUp();
        MarkUnanswered();
    }
}

void TPgSession::GiveUp() {
    broken_ = true;
    // No later write may wait for the server: the socket is shut, so libpq fails at once.
    if (conn_ && PQsocket(conn_) >= 0) ::shutdown(PQsocket(conn_), SHUT_RDWR);
}

void TPgSession::MarkUnanswered() const {
    std::lock_guard lock(UnansweredMutex());
    UnansweredServers()[source_] = Clock::now();
}

std::string TPgSession::NoAnswerText() const { return "the server " + server_ + " does not answer"; }

std::string TPgSession::SilenceText() const {
    return "the server " + server_ + " sent nothing for " + std::to_string(silenceSec_) + " s";
}

void TPgSession::RaiseCancelled(bool limited) const {
    if (interrupted_.load()) Raise(DB_E_CANCELED, "Operation cancelled", "57014");
    if (silenceSec_ > 0) Raise(E_FAIL_DB, "Query timeout expired: " + SilenceText(), "HYT00");
    if (limited) Raise(E_FAIL_DB, "Query timeout expired", "HYT00");
    Raise(DB_E_CANCELED, "Operation cancelled", "57014");
}

TPgSession::TWait TPgSession::StartWait() const {
    TWait w;
    w.Limited = timeoutSec_ > 0;
    w.LastByte = Clock::now();
    w.Deadline = w.LastByte + std::chrono::seconds(w.Limited ? timeoutSec_ : 0);
    // A statement with a longer time limit of its own may be silent that long.
    w.AnswerSec = answerSec_ > 0 ? std::max(answerSec_, timeoutSec_) : 0;
    return w;
}

void TPgSession::WaitSocket(TWait& w, bool forWrite) {
    const auto now = Clock::now();
    const bool cancel = interrupted_.load();
    const bool late = w.Limited && now >= w.Deadline;
    const bool silent = w.AnswerSec > 0 && now - w.LastByte >= std::chrono::seconds(w.AnswerSec);
    if (!w.CancelSent && (cancel || late || silent)) {
        w.TimedOut = !cancel;
        silenceSec_ = !cancel && !late ? w.AnswerSec : 0;
        w.CancelSent = true;
        w.CancelAt = now;
        SendCancel();
    }
    // Another connection gave the server up since it last answered this one: no statement of the
    // process waits for it any longer (each would wait its own grace, one after the other).
    if (UnansweredAfter(source_, w.LastByte)) {
        GiveUp();
        Raise(cancel ? DB_E_CANCELED : E_FAIL_DB,
              std::string(cancel ? "Operation cancelled" : "The connection was lost") + ": " + NoAnswerText() +
                  "; the connection is closed",
              "08006");
    }
    if (w.CancelSent && now - w.CancelAt >= std::chrono::seconds(CancelGraceSec)) {
        // The server answers neither the statement nor the cancel: the connection is given up.
        GiveUp();
        MarkUnanswered();
        Raise(w.TimedOut ? E_FAIL_DB : DB_E_CANCELED,
              std::string(w.TimedOut ? "Query timeout expired" : "Operation cancelled") + ": " +
                  (silenceSec_ > 0 ? SilenceText() + " and does not answer its cancel" : NoAnswerText()) +
                  "; the connection is closed",
              "08006");
    }
    pollfd pfd{PQsocket(conn_), static_cast<short>(forWrite ? (POLLIN | POLLOUT) : POLLIN), 0};
    // Data that came, or room to send more, is the server's answer.
    if (::poll(&pfd, 1, 100) > 0 && (pfd.revents & pfd.events)) w.LastByte = Clock::now();
    if (!PQconsumeInput(conn_)) Lost();
}

void TPgSession::Lost() {
    const std::string why = FirstLine(PQerrorMessage(conn_));
    GiveUp();
    Raise(E_FAIL_DB, "The connection was lost: " + NoAnswerText() + (why.empty() ? "" : " (" + why + ")"), "08006");
}

PGresult* TPgSession::Await() {
    TWait w = StartWait();
    PGresult* last = nullptr;
    try {
        Flush(w);
        for (;;) {
            while (!PQisBusy(conn_)) {
                PGresult* r = PQgetResult(conn_);
                if (!r) return last;
                if (last) PQclear(last);
                last = r;
                // COPY FROM STDIN waits for our data: its result is the answer.
                if (PQresultStatus(r) == PGRES_COPY_IN) return last;
            }
            WaitSocket(w, false);
        }
    } catch (...) {
        if (last) PQclear(last);
        throw;
    }
}

void TPgSession::Flush(TWait& w) {
    for (;;) {
        const int r = PQflush(conn_);
        if (r == 0) {
            w.LastByte = Clock::now();
            return;
        }
        if (r < 0) Lost();
        WaitSocket(w, true);
    }
}

TPgSession::TResult TPgSession::Run(const std::string& sql, const std::vector<Variant>& params) {
    // Another connection gave the server up a moment ago: this one does not wait for it either (nor
    // for its own cancel to settle).
    if (!broken_ && RecentlyUnanswered(source_)) GiveUp();
    SettleCancel();
    if (broken_) Raise(E_FAIL_DB, "The connection to the server was given up: " + NoAnswerText(), "08006");
    auto texts = ParamTexts(params);
    std::vector<const char*> values;
    for (const auto& [set, text] : texts) values.push_back(set ? text.c_str() : nullptr);
    silenceSec_ = 0;
    // Its literals are stored as the parameters' texts are.
    const std::string converted = IsDbText(sql) ? std::string() : DbText(sql);
    if (!PQsendQueryParams(conn_, converted.empty() ? sql.c_str() : converted.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        Lost();
    const bool limited = timeoutSec_ > 0;
    TResult r(Await());
    ExecStatusType st = r.get() ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN) return r;
    std::string state = r.get() && PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)
                            ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)
                            : "";
    std::string message = FirstLine(r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    if (message.empty()) message = FirstLine(PQerrorMessage(conn_));
    if (state == "57014") RaiseCancelled(limited);
    Raise(NumberOfState(state), message, state);
}

TPgSession::TResult TPgSession::RunGuarded(const std::string& sql, const std::vector<Variant>& params) {
    if (!InTransaction()) return Run(sql, params);
    Run("SAVEPOINT sba_statement");
    try {
        TResult r = Run(sql, params);
        Run("RELEASE SAVEPOINT sba_statement");
        return r;
    } catch (const EDatabaseError&) {
        RunQuietly("ROLLBACK TO SAVEPOINT sba_statement");
        RunQuietly("RELEASE SAVEPOINT sba_statement");
        throw;
    }
}

void TPgSession::RunQuietly(const std::string& sql) {
    if (broken_) return;
    // A clean-up after a cancel runs under a time limit of its own; a cancel that comes meanwhile
    // still holds for what follows.
    const bool wasInterrupted = interrupted_.exchange(false);
    const int limit = timeoutSec_;
    timeoutSec_ = CancelGraceSec;
    try {
        Run(sql);
    } catch (const EDatabaseError&) {
    }
    timeoutSec_ = limit;
    if (wasInterrupted) interrupted_.store(true);
}

namespace {
// Sets a session's time limit for the length of one Execute or Open.
class TTimeoutScope {
public:
    TTimeoutScope(int& slot, int seconds) : slot_(slot) { slot_ = seconds; }
    ~TTimeoutScope() { slot_ = 0; }
    TTimeoutScope(const TTimeoutScope&) = delete;
    TTimeoutScope& operator=(const TTimeoutScope&) = delete;

private:
    int& slot_;
};
}  // namespace

int64_t TPgSession::Execute(const TDbStatementPlan& plan) {
    TTimeoutScope limit(timeoutSec_, plan.TimeoutSec);
    interrupted_.store(false);
    switch (plan.Kind) {
    case TDbStatementPlan::TKind::SelectInto:
        return RunGuarded("CREATE TABLE " + PgQuotedName(plan.Table) + " AS " + plan.Sql).Affected();
    case TDbStatementPlan::TKind::BulkCopy:
        if (!plan.Database.empty() && plan.Database != LowerCase(CurrentDatabase()))
            Raise(DB_E_ERRORSINCOMMAND, "BULK INSERT names database '" + plan.Database +
                                            "', but the connection is to '" + CurrentDatabase() + "'");
        return BulkCopy(plan.Table, plan.File, plan.FieldTerminator, plan.RowTerminator);
    case TDbStatementPlan::TKind::TextImport:
        Raise(DB_E_ERRORSINCOMMAND, "The text driver is not available on a server database");
    case TDbStatementPlan::TKind::AttachDatabase: return Attach(plan.Table);
    case TDbStatementPlan::TKind::DetachDatabase: return Detach(plan.Table);
    case TDbStatementPlan::TKind::FixedDrives: FixedDrives(); return -1;
    case TDbStatementPlan::TKind::Plain: break;
    }
    return RunGuarded(plan.Sql).Affected();
}

std::unique_ptr<TDbCursor> TPgSession::Open(const TDbStatementPlan& plan) {
    TTimeoutScope limit(timeoutSec_, plan.TimeoutSec);
    interrupted_.store(false);
    if (plan.Kind == TDbStatementPlan::TKind::FixedDrives) return FixedDrives();
    if (plan.Kind != TDbStatementPlan::TKind::Plain) Raise(DB_E_ERRORSINCOMMAND, "The statement returns no rows");
    TResult r = RunGuarded(plan.Sql);
    return std::make_unique<TPgCursor>(r.release(), false);
}

std::unique_ptr<TDbCursor> TPgSession::OpenTable(const std::string& table, const std::string& filter) {
    std::string sql = "SELECT ctid::text, * FROM " + PgQuotedName(table);
    if (!filter.empty()) {
        TDbStatementPlan cond = dialect_.Translate("SELECT * FROM [t] WHERE " + filter);
        sql += cond.Sql.substr(cond.Sql.find(" WHERE "));
    }
    TResult r = RunGuarded(sql);
    return std::make_unique<TPgCursor>(r.release(), true);
}

std::vector<TDbColumnInfo> TPgSession::TableColumns(const std::string& table) {
    TResult r = RunGuarded(
        "SELECT attname, atttypid, atttypmod FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
        "AND NOT attisdropped ORDER BY attnum",
        {Variant(PgQuotedName(table))});
    std::vector<TDbColumnInfo> cols;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        TDbColumnInfo c;
        c.Name = PQgetvalue(r.get(), i, 0);
        KindOfType(static_cast<Oid>(std::stoul(PQgetvalue(r.get(), i, 1))), std::stoi(PQgetvalue(r.get(), i, 2)),
                   c.Kind, c.Size, c.DeclaredType);
        cols.push_back(std::move(c));
    }
    if (cols.empty()) Raise(DB_E_ERRORSINCOMMAND, "No such table: " + table, "42P01");
    return cols;
}

Variant TPgSession::InsertRow(const std::string& table, const std::vector<std::string>& columns,
                              const std::vector<Variant>& values) {
    CheckFiniteValues(columns, values);
    std::string sql = "INSERT INTO " + PgQuotedName(table);
    if (columns.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        sql += " (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + PgQuotedName(columns[i]);
        sql += ") VALUES (";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ",$" : "$") + std::to_string(i + 1);
        sql += ")";
    }
    sql += " RETURNING ctid::text";
    TResult r = RunGuarded(sql, values);
    return Variant(std::string(PQgetvalue(r.get(), 0, 0)));
}

std::vector<Variant> TPgSession::InsertRows(const std::string& table, const std::vector<std::string>& columns,
                                            const std::vector<std::vector<Variant>>& rows) {
    if (columns.empty()) return TDbSession::InsertRows(table, columns, rows);
    constexpr size_t kMaxParameters = 65535;
    const size_t perStatement = std::max<size_t>(1, std::min<size_t>(1000, kMaxParameters / columns.size()));
    std::string head = "INSERT INTO " + PgQuotedName(table) + " (";
    for (size_t i = 0; i < columns.size(); ++i) head += (i ? "," : "") + PgQuotedName(columns[i]);
    head += ") VALUES ";
    std::vector<Variant> keys;
    keys.reserve(rows.size());
    for (size_t first = 0; first < rows.size(); first += perStatement) {
        const size_t n = std::min(perStatement, rows.size() - first);
        std::string sql = head;
        std::vector<Variant> params;
        params.reserve(n * columns.size());
        for (size_t r = 0; r < n; ++r) {
            const std::vector<Variant>& values = rows[first + r];
            CheckFiniteValues(columns, values);
            sql += r ? ",(" : "(";
            for (size_t i = 0; i < columns.size(); ++i) {
                sql += (i ? ",$" : "$") + std::to_string(params.size() + 1);
                params.push_back(values.at(i));
            }
            sql += ")";
        }
        // The rows of one VALUES list come back in their order.
        sql += " RETURNING ctid::text";
        TResult r = RunGuarded(sql, params);
        for (int i = 0; i < PQntuples(r.get()); ++i) keys.emplace_back(std::string(PQgetvalue(r.get(), i, 0)));
    }
    return keys;
}

void TPgSession::UpdateRow(const std::string& table, const Variant& key, const std::vector<std::string>& columns,
                           const std::vector<Variant>& values) {
    CheckFiniteValues(columns, values);
    if (columns.empty()) return;
    std::string sql = "UPDATE " + PgQuotedName(table) + " SET ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? "," : "") + PgQuotedName(columns[i]) + "=$" + std::to_string(i + 1);
    sql += " WHERE ctid = $" + std::to_string(columns.size() + 1) + "::tid RETURNING ctid::text";
    std::vector<Variant> params = values;
    std::string current = CurrentKey(key);
    params.push_back(Variant(current));
    TResult r = RunGuarded(sql, params);
    if (PQntuples(r.get()) != 1)
        Raise(DB_E_ERRORSINCOMMAND, "Row cannot be located for updating. Some values may have been changed since it was last read.");
    // An update moves the row: later changes through the key it was read with find it again.
    moved_[key.AsString()] = PQgetvalue(r.get(), 0, 0);
}

std::string TPgSession::CurrentKey(const Variant& key) const {
    std::string k = key.AsString();
    auto it = moved_.find(k);
    return it == moved_.end() ? k : it->second;
}

void TPgSession::DeleteRow(const std::string& table, const Variant& key) {
    RunGuarded("DELETE FROM " + PgQuotedName(table) + " WHERE ctid = $1::tid", {Variant(CurrentKey(key))});
    moved_.erase(key.AsString());
}

std::vector<std::string> TPgSession::TableNames() {
    TResult r = RunGuarded("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY lower(tablename)");
    std::vector<std::string> names;
    for (int i = 0; i < PQntuples(r.get()); ++i) names.emplace_back(PQgetvalue(r.get(), i, 0));
    return names;
}

void TPgSession::BeginTransaction() { Run("BEGIN"); }
void TPgSession::Commit() { Run("COMMIT"); }
void TPgSession::Rollback() { Run("ROLLBACK"); }
bool TPgSession::InTransaction() const { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

void TPgSession::Interrupt() {
    // The statement's own wait sends the cancel and gives up on a server that does not answer.
    interrupted_.store(true);
}

std::string TPgSession::CurrentDatabase() const { return PQdb(conn_) ? PQdb(conn_) : ""; }

int64_t TPgSession::BulkCopy(const std::string& table, const std::string& path, const std::string& fieldTerminator,
                             const std::string& rowTerminator) {
    const auto refuse = [&path](int err) {
        if (err == ENOENT || err == ENOTDIR)
            Raise(DB_E_ERRORSINCOMMAND, "Cannot bulk load. The file \"" + path + "\" does not exist.");
        Raise(DB_E_ERRORSINCOMMAND, "Cannot bulk load. The file \"" + path + "\" " + RegularFileRefusal(err) + ".");
    };
    const int fd = OpenRegularFile(path);
    if (fd < 0) refuse(errno);
    // Read in blocks: a file of millions of rows is never held whole.
    TFileBlocks data(fd);
    if (fieldTerminator.empty() || rowTerminator.empty()) Raise(DB_E_ERRORSINCOMMAND, "Empty terminator");

    bool own = !InTransaction();
    Run(own ? "BEGIN" : "SAVEPOINT sba_bulk");
    bool copying = false;
    try {
        Run("COPY " + PgQuotedName(table) + " FROM STDIN");
        copying = true;
        TWait w = StartWait();
        std::string buffer;
        buffer.reserve(CopyChunk + (64 << 10));
        // Every chunk waits for the server through the bounded wait; a cancel ends the copy at the
        // next chunk, so that no row is sent after it.
        auto flush = [&](bool force) {
            if (buffer.empty() || (!force && buffer.size() < CopyChunk)) return;
            if (interrupted_.load()) Raise(DB_E_CANCELED, "Operation cancelled", "57014");
            for (;;) {
                const int r = PQputCopyData(conn_, buffer.data(), static_cast<int>(buffer.size()));
                if (r == 1) {
                    w.LastByte = Clock::now();
                    break;
                }
                if (r < 0) Lost();
                WaitSocket(w, true);
            }
            Flush(w);
            buffer.clear();
        };
        auto send = [&](std::string_view row) {
            // A line feed ends a row also when the file's lines end with CR LF.
            if (rowTerminator == "\n" && !row.empty() && row.back() == '\r') row.remove_suffix(1);
            size_t f = 0;
            for (;;) {
                size_t cut = row.find(fieldTerminator, f);
                AppendCopyText(buffer, row.substr(f, cut == std::string_view::npos ? std::string_view::npos : cut - f));
                if (cut == std::string_view::npos) break;
                buffer += '\t';
                f = cut + fieldTerminator.size();
            }
            buffer += '\n';
            flush(false);
        };
        // The rows whose terminator has been read; at the end of the file the rest is the last row.
        for (;;) {
            const std::string_view held(data.begin(), static_cast<size_t>(data.end() - data.begin()));
            size_t pos = 0;
            for (size_t end; (end = held.find(rowTerminator, pos)) != std::string_view::npos;
                 pos = end + rowTerminator.size())
                send(held.substr(pos, end - pos));
            data.Consume(data.begin() + pos);
            if (data.eof()) {
                if (pos < held.size()) send(held.substr(pos));
                break;
            }
            if (!data.Fill()) refuse(errno);
        }
        flush(true);
        for (;;) {
            const int r = PQputCopyEnd(conn_, nullptr);
            if (r == 1) break;
            if (r < 0) Lost();
            WaitSocket(w, true);
        }
        copying = false;
        TResult end(Await());
        if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
            const char* st = PQresultErrorField(end.get(), PG_DIAG_SQLSTATE);
            std::string state = st ? st : "";
            if (state == "57014") RaiseCancelled(w.Limited);
            Raise(NumberOfState(state), FirstLine(PQresultErrorMessage(end.get())), state);
        }
        int64_t rows = end.Affected();
        Run(own ? "COMMIT" : "RELEASE SAVEPOINT sba_bulk");
        return rows;
    } catch (const EDatabaseError&) {
        if (copying && !broken_) {
            // The copy is ended as failed: the server takes back its rows.
            if (PQputCopyEnd(conn_, "cancelled") == 1) {
                try {
                    PQclear(Await());
                } catch (const EDatabaseError&) {
                }
            }
        }
        if (own) RunQuietly("ROLLBACK");
        else {
            RunQuietly("ROLLBACK TO SAVEPOINT sba_bulk");
            RunQuietly("RELEASE SAVEPOINT sba_bulk");
        }
        throw;
    }
}

int64_t TPgSession::Attach(const std::string& name) {
    TResult r = Run("SELECT 1 FROM pg_database WHERE datname = $1", {Variant(name)});
    // The answer the server gives for a database that is attached already.
    if (PQntuples(r.get()) > 0)
        Raise(DB_E_ERRORSINCOMMAND, "Database '" + name + "' already exists. Choose a different database name.", "42P04",
              1801);
    Run("CREATE DATABASE " + PgQuotedName(name));
    return 0;
}

int64_t TPgSession::Detach(const std::string& name) {
    TResult r = Run("SELECT 1 FROM pg_database WHERE datname = $1", {Variant(name)});
    if (PQntuples(r.get()) == 0) Raise(DB_E_ERRORSINCOMMAND, "The database '" + name + "' does not exist.", "3D000", 15010);
    if (LowerCase(CurrentDatabase()) == name)
        Raise(DB_E_ERRORSINCOMMAND, "Cannot detach the database '" + name + "' because it is currently in use.", "55006",
              3703);
    const std::string others =
        "FROM pg_stat_activity WHERE datname = $1 AND application_name = $2 AND pid <> pg_backend_pid()";
    std::vector<Variant> params{Variant(name), Variant(PgApplicationName())};
    Run("SELECT pg_terminate_backend(pid) " + others, params);
    for (int i = 0; i < 100; ++i) {
        if (PQntuples(Run("SELECT pid " + others, params).get()) == 0) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Raise(DB_E_ERRORSINCOMMAND, "Cannot detach the database '" + name + "' because it is currently in use.", "55006",
          3703);
}

std::unique_ptr<TDbCursor> TPgSession::FixedDrives() {
    std::vector<TDbColumnInfo> cols(2);
    cols[0].Name = "drive";
    cols[0].Kind = TFieldType::ftWideString;
    cols[0].Size = 1;
    cols[1].Name = "MB free";
    cols[1].Kind = TFieldType::ftInteger;
    std::vector<std::vector<Variant>> rows;
    // The storage of the server's data folder, when this machine sees that folder.
    bool local = host_.empty() || host_[0] == '/' || SameText(host_, "localhost") || host_ == "127.0.0.1" || host_ == "::1";
    TResult r = Run("SELECT setting FROM pg_settings WHERE name = 'data_directory'");
    if (local && PQntuples(r.get()) > 0) {
        std::string dir = PQgetvalue(r.get(), 0, 0);
        std::error_code ec;
        int64_t free = std::filesystem::is_directory(dir, ec) ? DiskFreeSpace(dir) : -1;
        if (free >= 0 && !dir.empty())
            rows.push_back({Variant(UpperCase(dir.substr(0, 1))), Variant(static_cast<int32_t>(free / (1024 * 1024)))});
    }
    return std::make_unique<TRowsCursor>(std::move(cols), std::move(rows));
}

}  // namespace sba
