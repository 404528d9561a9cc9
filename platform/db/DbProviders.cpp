// Provider names and the backends that serve them.
#include <atomic>
#include <cmath>

#include "DbBackend.h"
#include "JetText.h"
#include "PgSession.h"
#include "SqliteSession.h"
#include "SysUtils.h"

namespace sba {

namespace {
// Both settings belong to the process, not to a session. They are atomic, so threads can read and
// change them without a lock.
std::atomic<char> jetTextDelimiter{','};
std::atomic<int> serverAnswerTimeout{DefaultServerAnswerTimeoutSec};
}

void SetJetTextDelimiter(char delimiter) { jetTextDelimiter.store(delimiter); }
char JetTextDelimiter() { return jetTextDelimiter.load(); }

// Zero and negative values are both stored as 0, so a reader never gets a negative timeout: -5
// becomes 0.
void SetServerAnswerTimeout(int seconds) { serverAnswerTimeout.store(seconds > 0 ? seconds : 0); }
int ServerAnswerTimeout() { return serverAnswerTimeout.load(); }

// Matches only the start of the trimmed, upper-cased name, so the version at its end does not
// matter: " Microsoft.Jet.OLEDB.4.0" gives Sqlite.
TDbBackendKind BackendOfProvider(const std::string& provider) {
    std::string p = UpperCase(Trim(provider));
    // Every Jet (and its successor's) provider name opens the file database with SQLite.
    if (p.rfind("MICROSOFT.JET.OLEDB", 0) == 0 || p.rfind("MICROSOFT.ACE.OLEDB", 0) == 0) return TDbBackendKind::Sqlite;
    // The server provider names open a PostgreSQL server database.
    if (p.rfind("SQLOLEDB", 0) == 0 || p.rfind("SQLNCLI", 0) == 0 || p.rfind("MSOLEDBSQL", 0) == 0)
        return TDbBackendKind::PostgreSql;
    // An empty or unknown name ends here, and OpenDbSession turns it into an EDatabaseError.
    return TDbBackendKind::None;
}

void CheckFiniteValues(const std::vector<std::string>& columns, const std::vector<Variant>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const Variant& v = values[i];
        // Only a Double can hold NaN or an infinity, so other types pass untested. The first bad
        // value raises and later ones are not looked at.
        if (v.Type() != VarType::Double || std::isfinite(v.AsDouble())) continue;
        TDbError e;
        e.Number = DB_E_ERRORSINCOMMAND;
        e.Description = "The value " + std::string(std::isnan(v.AsDouble()) ? "NaN" : "Infinity") +
                        " is not a number that column '" + (i < columns.size() ? columns[i] : std::string()) +
                        "' can store";
        throw EDatabaseError(e.Description, {e});
    }
}

// The caller owns the session. SQLite needs only the data source, while the PostgreSQL session
// takes all the parameters.
std::unique_ptr<TDbSession> OpenDbSession(const TDbOpenParams& params) {
    switch (BackendOfProvider(params.Provider)) {
    case TDbBackendKind::Sqlite: return std::make_unique<TSqliteSession>(params.DataSource);
    case TDbBackendKind::PostgreSql: return std::make_unique<TPgSession>(params);
    default: {
        TDbError e;
        // Number keeps its default E_FAIL_DB, because no statement was rejected here.
        e.Description = "Provider '" + params.Provider + "' is not available";
        throw EDatabaseError(e.Description, {e});
    }
    }
}

}  // namespace sba
