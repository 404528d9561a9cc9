/*
 * Answers SQL function calls from an in-memory map, and drops tables while secure deletion is
 * switched off. Both Register overloads lead to Make, which fills the object, lays out the pairs
 * and only then hands the object to SQLite as the function's user data. From then on SQLite calls
 * TextCall or PairCall on it during each statement that names the function. The object must
 * therefore stay alive until those statements have ended, and go before its connection closes.
 */
#include "SqliteLookup.h"

#include <sqlite3.h>

#include <algorithm>

#include "SqliteHandle.h"
#include "SqliteQuoting.h"

namespace sba {

namespace {

// Drops a table with the connection's secure deletion off, then restores it.
void DropUnsecured(sqlite3* db, const std::string& quotedTable) {
    const std::vector<std::string> setting = sqlite_handle::Texts(db, "PRAGMA secure_delete");
    const std::string secure = setting.empty() ? std::string("0") : setting.front();
    sqlite_handle::Exec(db, "PRAGMA secure_delete=0");
    try {
        sqlite_handle::Exec(db, "DROP TABLE " + quotedTable);
    } catch (...) {
        // The result is ignored here so that the error of the failed drop is the one that reaches
        // the caller.
        sqlite3_exec(db, ("PRAGMA secure_delete=" + secure).c_str(), nullptr, nullptr, nullptr);
        throw;
    }
    sqlite_handle::Exec(db, "PRAGMA secure_delete=" + secure);
}

}  // namespace

bool TSqliteLookupFunction::Supported(TDbSession& session) { return sqlite_handle::HandleOf(session) != nullptr; }

std::unique_ptr<TSqliteLookupFunction> TSqliteLookupFunction::Register(TDbSession& session, const std::string& name,
                                                                       TTextIds ids) {
    // The argument count decides everything later: Create picks TextCall for 1 and PairCall for 2,
    // and the map of the other kind stays empty.
    return Make(session, name, 1, std::move(ids), {});
}

std::unique_ptr<TSqliteLookupFunction> TSqliteLookupFunction::Register(TDbSession& session, const std::string& name,
                                                                       TPairIds ids) {
    return Make(session, name, 2, {}, std::move(ids));
}

std::unique_ptr<TSqliteLookupFunction> TSqliteLookupFunction::Make(TDbSession& session, const std::string& name,
                                                                   int args, TTextIds texts, TPairIds pairs) {
    sqlite3* db = sqlite_handle::HandleOf(session);
    if (!db) return nullptr;
    std::unique_ptr<TSqliteLookupFunction> f(new TSqliteLookupFunction(db, name, args));
    // The maps are complete before Create runs, because the callbacks only read them; that is also
    // what lets the function be declared deterministic.
    f->texts_ = std::move(texts);
    f->pairs_ = std::move(pairs);
    f->IndexPairs();
    f->Create();
    return f;
}

// A counting sort by first value. For the pairs (10,1), (10,2) and (12,5), low is 10 and the range
// 3; the counts give starts_ = 0,2,0,1 and the running sums 0,2,2,3. So 10 owns entries 0 and 1,
// 11 owns none and 12 owns entry 2.
void TSqliteLookupFunction::IndexPairs() {
    if (pairs_.empty()) return;
    int64_t low = pairs_.begin()->first.first, high = low;
    for (const auto& [key, id] : pairs_) {
        low = std::min(low, key.first);
        high = std::max(high, key.first);
    }
    // Only a range of first values a few times the number of pairs.
    const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
    // With 10 pairs a range up to 1064 is accepted. Past the limit the pairs stay in the hash map,
    // and starts_ stays empty to tell FindPair so. The offsets are 32-bit, hence the bound on the
    // number of pairs.
    if (range > 4 * pairs_.size() + 1024 || pairs_.size() >= UINT32_MAX) return;
    low_ = low;
    starts_.assign(range + 1, 0);
    for (const auto& [key, id] : pairs_) ++starts_[static_cast<size_t>(key.first - low) + 1];
    for (size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
    // The next free slot of each first value; a copy, since starts_ itself must keep the
    // beginnings.
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    entries_.resize(pairs_.size());
    for (const auto& [key, id] : pairs_) entries_[next[static_cast<size_t>(key.first - low)]++] = {key.second, id};
    pairs_.clear();
}

const int64_t* TSqliteLookupFunction::FindPair(int64_t first, int64_t second) const {
    if (starts_.empty()) {
        const auto found = pairs_.find({first, second});
        return found == pairs_.end() ? nullptr : &found->second;
    }
    // The last element of starts_ is only an end mark, so size() - 1 is the number of first values
    // covered.
    if (first < low_ || static_cast<uint64_t>(first) - static_cast<uint64_t>(low_) >= starts_.size() - 1)
        return nullptr;
    const size_t at = static_cast<size_t>(first - low_);
    for (uint32_t i = starts_[at]; i < starts_[at + 1]; ++i)
        if (entries_[i].first == second) return &entries_[i].second;
    return nullptr;
}

void TSqliteLookupFunction::Create() {
    const int rc = sqlite3_create_function_v2(db_, name_.c_str(), args_, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this,
                                              args_ == 1 ? &TextCall : &PairCall, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseSqliteError(db_, rc, "Cannot register the function " + name_);
}

TSqliteLookupFunction::~TSqliteLookupFunction() {
    // Registering null callbacks removes the function; the name and argument count must be those
    // given in Create.
    sqlite3_create_function_v2(db_, name_.c_str(), args_, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void TSqliteLookupFunction::TextCall(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* self = static_cast<TSqliteLookupFunction*>(sqlite3_user_data(ctx));
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || type == SQLITE_TEXT) {
        // The text is asked for before its length, so that the byte count belongs to the UTF-8
        // form just returned.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const std::string_view key = type == SQLITE_NULL || !text
                                         ? std::string_view()
                                         : std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(argv[0])));
        const auto found = self->texts_.find(key);
        if (found != self->texts_.end()) return sqlite3_result_int64(ctx, found->second);
    }
    self->missed_ = true;
    sqlite3_result_error(ctx, "A value without an id", -1);
}

void TSqliteLookupFunction::PairCall(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* self = static_cast<TSqliteLookupFunction*>(sqlite3_user_data(ctx));
    const int a = sqlite3_value_type(argv[0]), b = sqlite3_value_type(argv[1]);
    if (a == SQLITE_NULL || b == SQLITE_NULL) return sqlite3_result_value(ctx, argv[0]);
    if (a == SQLITE_INTEGER && b == SQLITE_INTEGER) {
        // A pair without an entry is a normal outcome and leaves missed_ alone; only a value of
        // another kind, such as the real number 3.0, reaches the error below.
        const int64_t* id = self->FindPair(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]));
        if (!id) return sqlite3_result_value(ctx, argv[0]);
        return sqlite3_result_int64(ctx, *id);
    }
    self->missed_ = true;
    sqlite3_result_error(ctx, "A value that is no whole number", -1);
}

bool DropCopiedSqliteTable(TDbSession& session, const std::string& table) {
    sqlite3* db = sqlite_handle::HandleOf(session);
    if (!db) return false;
    DropUnsecured(db, SqliteQuotedName(table));
    return true;
}

}  // namespace sba
