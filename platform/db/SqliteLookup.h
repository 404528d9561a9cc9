#pragma once
// For rewrites of large tables on SQLite connections: a column looked up in an in-memory map through
// an SQL function of the connection instead of a join, and the drop of a table whose rows were
// copied.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace sba {

class TDbSession;

// An SQL function of one SQLite connection while the object lives; the destructor removes it.
//  - Text ids, name(x): the id of the text x (NULL as the empty text).
//  - Pair ids, name(a, b): the id of the pair of whole numbers (a, b); a NULL or a pair the map
//    lacks gives a as it is.
// Any other value (a text the map lacks, a value of another kind) fails the statement and sets
// Missed, so that the caller can take a road that needs no map.
class TSqliteLookupFunction {
public:
    // Looked up by the value's bytes as SQLite holds them, without a copy per row.
    struct TTextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using TTextIds = std::unordered_map<std::string, int64_t, TTextHash, std::equal_to<>>;
    struct TPairHash {
        size_t operator()(const std::pair<int64_t, int64_t>& p) const {
            return std::hash<int64_t>()(p.first * 1000003 ^ p.second);
        }
    };
    using TPairIds = std::unordered_map<std::pair<int64_t, int64_t>, int64_t, TPairHash>;

    // Whether the session is an SQLite connection; Register answers null on the others.
    static bool Supported(TDbSession& session);
    static std::unique_ptr<TSqliteLookupFunction> Register(TDbSession& session, const std::string& name, TTextIds ids);
    static std::unique_ptr<TSqliteLookupFunction> Register(TDbSession& session, const std::string& name, TPairIds ids);
    ~TSqliteLookupFunction();
    TSqliteLookupFunction(const TSqliteLookupFunction&) = delete;
    TSqliteLookupFunction& operator=(const TSqliteLookupFunction&) = delete;

    bool Missed() const { return missed_; }

private:
    TSqliteLookupFunction(sqlite3* db, std::string name, int args) : db_(db), name_(std::move(name)), args_(args) {}
    static std::unique_ptr<TSqliteLookupFunction> Make(TDbSession& session, const std::string& name, int args,
                                                       TTextIds texts, TPairIds pairs);
    void Create();
    static void TextCall(sqlite3_context* ctx, int argc, sqlite3_value** argv);
    static void PairCall(sqlite3_context* ctx, int argc, sqlite3_value** argv);

    sqlite3* db_;
    std::string name_;
    int args_;
    TTextIds texts_;
    TPairIds pairs_;
    // The pairs again, by first value, where those lie close together: the (second, id) entries of
    // first value v are entries_[starts_[v - low_] .. starts_[v - low_ + 1]). A look-up then reads
    // one place near the last one when the rows come by first value, instead of a hash node.
    int64_t low_ = 0;
    std::vector<uint32_t> starts_;
    std::vector<std::pair<int64_t, int64_t>> entries_;
    void IndexPairs();
    const int64_t* FindPair(int64_t first, int64_t second) const;
    bool missed_ = false;
};

// Drops a table whose rows live on in another one, without overwriting its pages first (as a build
// with secure deletion on would). False, with nothing done, when the session is no SQLite connection.
bool DropCopiedSqliteTable(TDbSession& session, const std::string& table);

}  // namespace sba
