// The SQL breakdown of a generated run (generation 7, knob sqlbd). A breakdown vuser (the last vuser
// of a host that runs two or more, up to sqlbd of them) logs in to a Siebel server and switches
// Oracle tracing on: its host's event file opens with the breakdown texts, the sync downloads
// ("LoginSQLSync", "_ora_set_sql_trace", "_ora_set_file_unlimited", "_ora_sync_point") and its
// transactions; "sbl_bd/<server>/sccobjmgr_enu_<id>.log" holds a statement at the login and
// statements inside each transaction; "ora_bd/orcl_ora_<id>.trc" holds the two marker statements,
// a sync statement before the first transaction and after each one, and statements inside each
// transaction on a trace clock that runs slightly fast. One more log of the first breakdown vuser
// lies days before the scenario and must not be read. The manifest's [SqlBreakdown] section holds
// the rows an import must give.
#include <sys/time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "EveWriter.h"
#include "GenRun.h"
#include "OraWriter.h"
#include "SblWriter.h"
#include "SysUtils.h"

namespace sba::gen {
namespace {

constexpr int64_t InstanceBase = 0x5B000000;  // above every instance id of the other records
constexpr int MaxTransactions = 40;
constexpr int MaxStatements = 4;  // statements per transaction fit into its whole seconds
constexpr double TraceDrift = 1.0001;  // the trace clock against the result's
constexpr double TraceTick = 1e-6;
constexpr double Padding = 0.2;

// The times of one breakdown vuser, absolute seconds.
struct TPlan {
    int64_t base = 0;  // first instance id
    double begin = 0;  // the login sync
    int transactions = 0;
    int statements = 0;
    double Start(int j) const { return begin + 10 + 10.0 * j; }
    double End(int j) const { return Start(j) + 6; }
    // Sync point s: 0 before the first transaction, j + 1 after transaction j.
    double SyncStart(int s) const { return s == 0 ? begin + 6 : End(s - 1) + 1; }
    int64_t Login() const { return base; }
    int64_t SqlTrace() const { return base + 1; }
    int64_t Unlimited() const { return base + 2; }
    int64_t Sync(int s) const { return base + 16 + s; }
    int64_t Transaction(int j) const { return base + 64 + j; }
};

TPlan Plan(const TGenRunModel& m, int index) {
    TPlan p;
    p.base = InstanceBase + 0x1000 * static_cast<int64_t>(index);
    p.begin = m.scenarioStart + 20;
    p.transactions = std::clamp(std::min(m.knobs.sqlbdTransactions, (m.knobs.duration - 40) / 10), 0, MaxTransactions);
    p.statements = std::clamp(m.knobs.sqlbdStatements, 0, MaxStatements);
    return p;
}

std::string SessionId(const TGenVuser& u) { return "1-" + std::to_string(u.id) + "-SBL"; }
std::string ClientIp(const TGenVuser& u) { return "10.20." + std::to_string(u.id / 250) + "." + std::to_string(u.id % 250 + 1); }
std::string ServerName(const TGenRunModel& m, int index) {
    return "srv" + std::to_string(index % std::max(1, m.knobs.sblServers) + 1);
}
std::string SiebelText(int j, int k) {
    return "SELECT T1.ROW_ID, T1.NAME FROM SIEBEL.S_ORG_EXT T1 WHERE T1.ROW_ID = '" + std::to_string(j) + "-" +
           std::to_string(k) + "'";
}
std::string OracleText(int j, int k) {
    return "select * from orders where id = " + std::to_string(j * 10 + k);
}
std::string Hex(int64_t v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIx64, static_cast<uint64_t>(v));
    return buffer;
}

void Download(eve::TEveWriter& w, const TGenVuser& u, double start, double end, const char* name, int64_t instance) {
    const double components[11] = {};
    const int32_t ints[6] = {200, 0, 0, 0, 0, 0};
    w.WebBreakdown(start, end, name, instance, 0, 0, 0, u.id, u.group.c_str(), components, 0, nullptr, ints, nullptr, 0);
}

void SetModified(const std::string& path, int64_t seconds) {
    const struct timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (::utimes(path.c_str(), times) != 0) throw EInOutError("gen_run: cannot set the time of " + path);
}

void WriteSiebelLog(const std::string& path, const TGenVuser& u, const TPlan& p, int64_t modified) {
    sbl::TSblWriter w;
    if (!w.Open(path)) throw EInOutError("gen_run: " + w.Error());
    w.Session(SessionId(u), ClientIp(u), "user" + std::to_string(u.id));
    w.Statement(0.01, 0.02, 0.03, static_cast<int32_t>(p.begin), "SELECT LOGIN FROM S_USER");  // no transaction
    w.Note("ObjMgrSessionInfo\tObjMgrLogin\t3\tLogin name : user" + std::to_string(u.id));
    for (int j = 0; j < p.transactions; ++j)
        for (int k = 0; k < p.statements; ++k)
            w.Statement(0.001 * (k + 1), 0.002, 0.003, static_cast<int32_t>(p.Start(j)) + 1 + k, SiebelText(j, k));
    w.Tail(SessionId(u), ClientIp(u));
    if (!w.Close()) throw EInOutError("gen_run: " + w.Error());
    SetModified(path, modified);
}

void WriteOracleTrace(const std::string& path, const TPlan& p) {
    ora::TOraWriter w;
    if (!w.Open(path, TraceTick)) throw EInOutError("gen_run: " + w.Error());
    // A statement whose execution is centred on the real time Mid.
    auto statement = [&](double mid, double elapsed, const std::string& text, double each) {
        const double rel = ((mid - p.begin) * TraceDrift - elapsed / 2) / TraceTick;
        w.Statement(rel, elapsed / TraceTick, each / TraceTick, each / TraceTick, each / TraceTick, text);
    };
    w.Session(1);
    statement(p.begin + 2.5, 0.01, "alter session set sql_trace=true", 0);
    statement(p.begin + 4.5, 0.01, "alter session set max_dump_file_size=unlimited", 0);
    auto sync = [&](int s) {
        statement(p.SyncStart(s) + 0.1, 0.02, "select 'syncpoint " + Hex(p.Sync(s)) + "' from sys.dual", 0);
    };
    sync(0);
    for (int j = 0; j < p.transactions; ++j) {
        for (int k = 0; k < p.statements; ++k) statement(p.Start(j) + 1.5 + k, 0.2, OracleText(j, k), 0.05);
        sync(j + 1);
    }
    w.End();
    if (!w.Close()) throw EInOutError("gen_run: " + w.Error());
}

}  // namespace

std::vector<const TGenVuser*> SqlBreakdownVusers(const TGenRunModel& m) {
    std::vector<const TGenVuser*> out;
    if (m.knobs.generation != 7 || m.knobs.sqlbd <= 0) return out;
    for (const std::string& host : m.hosts) {
        const TGenVuser* last = nullptr;
        int count = 0;
        for (const TGenVuser& u : m.vusers)
            if (u.host == host) {
                last = &u;
                ++count;
            }
        if (count >= 2 && static_cast<int>(out.size()) < m.knobs.sqlbd) out.push_back(last);
    }
    return out;
}

void WriteSqlBreakdownEvents(eve::TEveWriter& w, const TGenRunModel& m, const std::string& host,
                             const std::function<void(int kind, const std::string& transaction)>& count) {
    const std::vector<const TGenVuser*> users = SqlBreakdownVusers(m);
    for (size_t i = 0; i < users.size(); ++i) {
        const TGenVuser& u = *users[i];
        if (u.host != host) continue;
        const TPlan p = Plan(m, static_cast<int>(i));
        if (p.transactions == 0) continue;
        w.SqlBreakdownInfo(("SSQLBD:" + SessionId(u)).c_str(), p.Login());
        count(5, {});
        Download(w, u, p.begin, p.begin + 1, "LoginSQLSync", p.Login());
        count(6, {});
        w.SqlBreakdownInfo(("ora_bd:file_ind=" + std::to_string(u.id) + ",wasted_time_padding=" + FloatToDotText(Padding))
                               .c_str(),
                           p.SqlTrace());
        count(5, {});
        Download(w, u, p.begin + 2, p.begin + 3, "_ora_set_sql_trace", p.SqlTrace());
        Download(w, u, p.begin + 4, p.begin + 5, "_ora_set_file_unlimited", p.Unlimited());
        Download(w, u, p.SyncStart(0), p.SyncStart(0) + 0.2, "_ora_sync_point", p.Sync(0));
        for (int n = 0; n < 3; ++n) count(6, {});
        for (int j = 0; j < p.transactions; ++j) {
            const std::string& name = m.transactions[static_cast<size_t>(j) % m.transactions.size()];
            w.Transaction(p.Start(j), p.End(j), name.c_str(), p.Transaction(j), 0, 0, 0, 0, u.id, u.group.c_str(), 1);
            count(1, name);
            Download(w, u, p.SyncStart(j + 1), p.SyncStart(j + 1) + 0.2, "_ora_sync_point", p.Sync(j + 1));
            count(6, {});
        }
    }
}

void WriteSqlBreakdownFiles(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    const std::vector<const TGenVuser*> users = SqlBreakdownVusers(m);
    int64_t logs = 0, statements = 0, transactions = 0, texts = 0, names = 0;
    for (size_t i = 0; i < users.size(); ++i) {
        const TGenVuser& u = *users[i];
        const TPlan p = Plan(m, static_cast<int>(i));
        if (p.transactions == 0) continue;
        const std::string server = ctx.folder + "sbl_bd/" + ServerName(m, static_cast<int>(i)) + "/";
        const std::string traces = ctx.folder + "ora_bd/";
        std::filesystem::create_directories(server);
        std::filesystem::create_directories(traces);
        const std::string stem = server + "sccobjmgr_enu_" + std::to_string(u.id);
        WriteSiebelLog(stem + ".log", u, p, m.scenarioStart);
        if (i == 0) WriteSiebelLog(stem + "_old.log", u, p, static_cast<int64_t>(m.scenarioStart) - 5 * 86400);
        WriteOracleTrace(traces + "orcl_ora_" + std::to_string(u.id) + ".trc", p);
        ++logs;
        statements += static_cast<int64_t>(p.transactions) * p.statements;
        transactions += p.statements > 0 ? p.transactions : 0;
        // The users run the same statements, under the same transaction names.
        texts = static_cast<int64_t>(p.transactions) * p.statements;
        if (p.statements > 0)
            names = std::min<int64_t>(p.transactions, static_cast<int64_t>(m.transactions.size()));
    }
    if (users.empty()) return;
    const char* section = "SqlBreakdown";
    ctx.manifest.Set(section, "SiebelLogs", logs);
    ctx.manifest.Set(section, "SiebelLogsOutOfRange", logs > 0 ? 1 : 0);
    ctx.manifest.Set(section, "SiebelStatements", statements);
    ctx.manifest.Set(section, "SiebelTransactions", transactions);
    ctx.manifest.Set(section, "OracleTraces", logs);
    ctx.manifest.Set(section, "OracleStatements", statements);
    ctx.manifest.Set(section, "OracleTransactions", transactions);
    ctx.manifest.Set(section, "SQLBD_meter", 2 * statements);
    ctx.manifest.Set(section, "SqlTransactionEvents", 2 * transactions);
    ctx.manifest.Set(section, "Elements_map", 2 * texts);
    if (logs == 0) return;
    // The rows of the event import's tables: per transaction name an "STransaction" and an
    // "OTransaction" event, the "NONE" transaction of the statements outside every transaction,
    // and a tree node per statement text under its transaction's node.
    ctx.manifest.Add("EventTables", "Event_meter", 2 * transactions);
    ctx.manifest.Add("EventTables", "Event_map", 2 * names + 1);
    ctx.manifest.Add("EventTables", "MsrsTreePath", 2 * texts);
    ctx.manifest.Add("EventTables", "SQLBD_meter", 2 * statements);
    ctx.manifest.Add("EventTables", "Elements_map", 2 * texts);
}

}  // namespace sba::gen
