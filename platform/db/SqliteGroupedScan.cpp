#include "SqliteGroupedScan.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "JetDialect.h"
#include "SqliteSession.h"

namespace sba {

// Inside a namespace of its own: the folder's files share unity batches.
namespace {
namespace grouped {

// The arguments follow the value columns.
constexpr int ArgumentColumn = GroupedScanMaxColumns;
constexpr int ArgumentCount = 3;
// From this version on SQLite compensates the rounding of its float sums, which this pass does not.
constexpr int CompensatedSumsVersion = 3043000;

std::string Schema() {
    std::string schema = "CREATE TABLE x(";
    for (int i = 0; i < GroupedScanMaxColumns; ++i) schema += "c" + std::to_string(i) + ", ";
    return schema + "scan HIDDEN, grouped HIDDEN, layout HIDDEN)";
}

// A value as SQLite gives it: null, a whole number or a float.
struct TValue {
    int Type = SQLITE_NULL;
    int64_t Int = 0;
    double Float = 0;
};

// The order of two numbers as SQLite compares them: exactly, a whole number against a float too.
int CompareNumbers(const TValue& a, const TValue& b) {
    if (a.Type == SQLITE_INTEGER && b.Type == SQLITE_INTEGER) return a.Int < b.Int ? -1 : a.Int > b.Int ? 1 : 0;
    // Both fit a long double exactly.
    const long double x = a.Type == SQLITE_INTEGER ? static_cast<long double>(a.Int) : a.Float;
    const long double y = b.Type == SQLITE_INTEGER ? static_cast<long double>(b.Int) : b.Float;
    return x < y ? -1 : x > y ? 1 : 0;
}

// One aggregate of one group.
struct TPart {
    int64_t Count = 0;  // rows counted, or values summed
    int64_t IntSum = 0;
    double FloatSum = 0;  // every value summed, whole numbers too, as SQLite keeps it
    bool Approx = false;  // a float was summed
    TValue Best;          // the minimum or maximum so far
};

// An output column: its letter, the scan columns it reads (a sum's product of them) and the key's
// or the aggregate's index; a bucket's lower end and width (its text, and its value as SQLite reads it).
struct TColumn {
    char Letter = 'k';
    std::vector<int> Factors;
    int Index = 0;
    int64_t Lower = 0;
    std::string WidthText;
    double Width = 0;
    bool IsKey() const { return Letter == 'k' || Letter == 'b'; }
};

// A whole number at `at` ("-" allowed), moving `at` past it.
bool ReadWhole(const std::string& text, size_t& at, int64_t& value) {
    const auto r = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (r.ec != std::errc()) return false;
    at = static_cast<size_t>(r.ptr - text.data());
    return true;
}

// A bucket's "/m/g" after its column.
bool ReadBucket(const std::string& layout, size_t& at, TColumn& c) {
    if (at >= layout.size() || layout[at] != '/') return false;
    ++at;
    if (!ReadWhole(layout, at, c.Lower) || at >= layout.size() || layout[at] != '/') return false;
    const size_t from = ++at;
    while (at < layout.size() && std::string_view("0123456789.eE+-").find(layout[at]) != std::string_view::npos) ++at;
    c.WidthText = layout.substr(from, at - from);
    // One number, whole: its value is read as SQLite reads it.
    double width = 0;
    const auto r = std::from_chars(c.WidthText.data(), c.WidthText.data() + c.WidthText.size(), width);
    return !c.WidthText.empty() && r.ec == std::errc() && r.ptr == c.WidthText.data() + c.WidthText.size();
}

// The columns of a layout, with the counts of its keys, aggregates and scan columns; empty for a
// layout of other letters, of no key or of too many columns.
std::vector<TColumn> Columns(const std::string& layout, int& keys, int& parts, int& scan) {
    std::vector<TColumn> columns;
    keys = parts = scan = 0;
    for (size_t i = 0; i < layout.size();) {
        TColumn c;
        c.Letter = layout[i++];
        if (c.IsKey()) c.Index = keys++;
        else if (std::string_view("cnsmM").find(c.Letter) != std::string_view::npos) c.Index = parts++;
        else return {};
        while (c.Letter != 'c' && i < layout.size()) {
            int column = 0;
            const auto r = std::from_chars(layout.data() + i, layout.data() + layout.size(), column);
            if (r.ec != std::errc() || column < 0 || column >= GroupedScanMaxColumns) return {};
            c.Factors.push_back(column);
            scan = std::max(scan, column + 1);
            i = static_cast<size_t>(r.ptr - layout.data());
            if (c.Letter != 's' || i >= layout.size() || layout[i] != '*') break;
            ++i;
        }
        if (c.Letter != 'c' && c.Factors.empty()) return {};
        if (c.Letter == 'b' && !ReadBucket(layout, i, c)) return {};
        columns.push_back(std::move(c));
    }
    if (keys == 0 || keys > 64 || columns.size() > static_cast<size_t>(GroupedScanMaxColumns)) return {};
    return columns;
}

// A cell of the scan: its type, and its number (a text or a blob is left unread).
TValue ReadCell(sqlite3_value* cell) {
    TValue v;
    v.Type = sqlite3_value_type(cell);
    if (v.Type == SQLITE_INTEGER) v.Int = sqlite3_value_int64(cell);
    else if (v.Type == SQLITE_FLOAT) v.Float = sqlite3_value_double(cell);
    return v;
}

bool IsNumberOrNull(const TValue& v) { return v.Type != SQLITE_TEXT && v.Type != SQLITE_BLOB; }

double AsFloat(const TValue& v) { return v.Type == SQLITE_INTEGER ? static_cast<double>(v.Int) : v.Float; }

// The product of the row's cells multiplied left to right as SQLite multiplies: whole numbers as
// whole numbers, else as floats, a null or a NaN giving null. False where it would convert a text
// or go past 64 bits.
bool Product(const std::vector<int>& factors, const std::vector<TValue>& cells, TValue& product) {
    product = cells[static_cast<size_t>(factors[0])];
    if (!IsNumberOrNull(product)) return false;
    for (size_t i = 1; i < factors.size(); ++i) {
        const TValue& v = cells[static_cast<size_t>(factors[i])];
        if (!IsNumberOrNull(v)) return false;
        if (product.Type == SQLITE_NULL || v.Type == SQLITE_NULL) {
            product.Type = SQLITE_NULL;
        } else if (product.Type == SQLITE_INTEGER && v.Type == SQLITE_INTEGER) {
            if (__builtin_mul_overflow(product.Int, v.Int, &product.Int)) return false;
        } else {
            product.Float = AsFloat(product) * AsFloat(v);
            product.Type = std::isnan(product.Float) ? SQLITE_NULL : SQLITE_FLOAT;
        }
    }
    return true;
}

// The bucket "(((int((x-m)/g))*g) + m)" of a cell as SQLite evaluates it in the Jet dialect (whose
// "/" is "*1.0/" and whose int is floor with a float result): null for null, a float otherwise.
// False for what the statement would convert from a text, or a difference past 64 bits.
bool Bucket(const TValue& x, int64_t lower, double width, TValue& key) {
    key = TValue();
    double v = 0;
    if (x.Type == SQLITE_NULL) return true;
    if (x.Type == SQLITE_INTEGER) {
        int64_t difference = 0;
        if (__builtin_sub_overflow(x.Int, lower, &difference)) return false;
        v = static_cast<double>(difference);
    } else if (x.Type == SQLITE_FLOAT) {
        v = x.Float - static_cast<double>(lower);
    } else {
        return false;
    }
    // SQLite makes a NaN null at every step; none of them gives one from a number.
    v = std::floor(v / width) * width + static_cast<double>(lower);
    if (std::isnan(v)) return true;
    key.Type = SQLITE_FLOAT;
    key.Float = v;
    return true;
}

// The one pass: the groups of the scan's rows, held in an open-addressing hash of their keys. Add
// answers false for a row it cannot aggregate as SQLite does; the grouped statement answers then.
class TGroupedPass {
public:
    TGroupedPass(std::vector<TColumn> columns, int keys, int parts, int scanColumns)
        : columns_(std::move(columns)), partsPerGroup_(static_cast<size_t>(parts)), key_(static_cast<size_t>(keys)),
          cells_(static_cast<size_t>(scanColumns)), slots_(64, 0) {
        compensatedSums_ = sqlite3_libversion_number() >= CompensatedSumsVersion;
        for (const TColumn& c : columns_)
            if (c.Letter == 'b') floatKeys_ |= uint64_t{1} << c.Index;
    }

    size_t Cells() const { return cells_.size(); }

    // One row of the scan, its columns in order.
    bool Add(sqlite3_value** row) {
        for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = ReadCell(row[i]);
        if (!ReadKey()) return false;
        TPart* group = FindGroup();
        if (!group) return false;
        for (const TColumn& c : columns_)
            if (!c.IsKey() && !AddValue(c, group[c.Index])) return false;
        return true;
    }

    // The rows of the groups in the order of their keys (nulls first), as GROUP BY gives them.
    std::vector<std::vector<TValue>> Rows() const {
        std::vector<size_t> order(nulls_.size());
        for (size_t g = 0; g < order.size(); ++g) order[g] = g;
        std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return KeyBefore(a, b); });
        std::vector<std::vector<TValue>> rows;
        rows.reserve(order.size());
        for (const size_t g : order) {
            std::vector<TValue> row;
            for (const TColumn& c : columns_)
                row.push_back(c.IsKey() ? KeyValue(g, c.Index) : Result(c, parts_[g * partCount() + static_cast<size_t>(c.Index)]));
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    size_t partCount() const { return partsPerGroup_; }

    bool ReadKey() {
        keyNulls_ = 0;
        for (const TColumn& c : columns_) {
            if (!c.IsKey()) continue;
            TValue bucket;
            if (c.Letter == 'b' && !Bucket(cells_[static_cast<size_t>(c.Factors[0])], c.Lower, c.Width, bucket))
                return false;
            const TValue& cell = c.Letter == 'b' ? bucket : cells_[static_cast<size_t>(c.Factors[0])];
            int64_t& value = key_[static_cast<size_t>(c.Index)];
            if (cell.Type == SQLITE_NULL) {
                keyNulls_ |= uint64_t{1} << c.Index;
                value = 0;
            } else if (cell.Type == SQLITE_INTEGER) {
                value = cell.Int;
            } else if (c.Letter == 'b' && !(cell.Float == 0 && std::signbit(cell.Float))) {
                // A bucket's float by its bits: equal floats have equal bits but for zeros, and a
                // negative zero is left to the statement.
                std::memcpy(&value, &cell.Float, sizeof value);
            } else {
                return false;
            }
        }
        return true;
    }

    bool SameKey(size_t group) const {
        if (nulls_[group] != keyNulls_) return false;
        const int64_t* values = &keys_[group * keyCount()];
        for (size_t i = 0; i < keyCount(); ++i)
            if (values[i] != key_[i]) return false;
        return true;
    }
    size_t keyCount() const { return key_.size(); }

    // Every bit of the key reaches the low bits the slots are taken from: a bucket's float differs
    // from its neighbours in its high bits only.
    uint64_t Hash() const {
        uint64_t h = keyNulls_ * 0x9e3779b97f4a7c15ULL;
        for (const int64_t v : key_) h = (h ^ static_cast<uint64_t>(v)) * 0x100000001b3ULL;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 33);
    }

    // The aggregates of the row's group, a new group added; null past the groups the pass holds.
    TPart* FindGroup() {
        if (last_ < nulls_.size() && SameKey(last_)) return &parts_[last_ * partCount()];
        const size_t mask = slots_.size() - 1;
        size_t slot = Hash() & mask;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask)
            if (SameKey(slots_[slot] - 1)) {
                last_ = slots_[slot] - 1;
                return &parts_[last_ * partCount()];
            }
        if (nulls_.size() >= GroupedScanMaxGroups) return nullptr;
        last_ = nulls_.size();
        nulls_.push_back(keyNulls_);
        keys_.insert(keys_.end(), key_.begin(), key_.end());
        parts_.resize(parts_.size() + partCount());
        slots_[slot] = static_cast<uint32_t>(last_ + 1);
        if (2 * nulls_.size() > slots_.size()) Rehash();
        return &parts_[last_ * partCount()];
    }

    void Rehash() {
        std::vector<uint32_t> slots(2 * slots_.size(), 0);
        const size_t mask = slots.size() - 1;
        const uint64_t nulls = keyNulls_;
        const std::vector<int64_t> key = key_;
        for (size_t g = 0; g < nulls_.size(); ++g) {
            keyNulls_ = nulls_[g];
            std::copy_n(keys_.begin() + static_cast<std::ptrdiff_t>(g * keyCount()), keyCount(), key_.begin());
            size_t slot = Hash() & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = static_cast<uint32_t>(g + 1);
        }
        keyNulls_ = nulls;
        key_ = key;
        slots_ = std::move(slots);
    }

    bool AddValue(const TColumn& c, TPart& part) const {
        if (c.Letter == 'c') {
            ++part.Count;
            return true;
        }
        if (c.Letter == 'n') {
            if (cells_[static_cast<size_t>(c.Factors[0])].Type != SQLITE_NULL) ++part.Count;
            return true;
        }
        TValue v;
        if (!Product(c.Factors, cells_, v)) return false;
        if (v.Type == SQLITE_NULL) return true;
        if (c.Letter == 's') {
            ++part.Count;
            if (v.Type == SQLITE_INTEGER) {
                part.FloatSum += static_cast<double>(v.Int);
                // SQLite stops on a whole-number sum past 64 bits: its own statement says so.
                if (!part.Approx && __builtin_add_overflow(part.IntSum, v.Int, &part.IntSum)) return false;
            } else {
                if (compensatedSums_) return false;
                part.FloatSum += v.Float;
                part.Approx = true;
            }
            return true;
        }
        // The first of equal values stays.
        const int order = part.Best.Type == SQLITE_NULL ? 0 : CompareNumbers(v, part.Best);
        if (part.Best.Type == SQLITE_NULL || (c.Letter == 'm' ? order < 0 : order > 0)) part.Best = v;
        return true;
    }

    bool KeyBefore(size_t a, size_t b) const {
        for (size_t i = 0; i < keyCount(); ++i) {
            const bool nullA = (nulls_[a] >> i) & 1, nullB = (nulls_[b] >> i) & 1;
            if (nullA != nullB) return nullA;
            if (nullA) continue;
            const int order = CompareNumbers(KeyValue(a, static_cast<int>(i)), KeyValue(b, static_cast<int>(i)));
            if (order != 0) return order < 0;
        }
        return false;
    }

    TValue KeyValue(size_t group, int index) const {
        TValue v;
        if (!((nulls_[group] >> index) & 1)) {
            const int64_t bits = keys_[group * keyCount() + static_cast<size_t>(index)];
            if (floatKeys_ >> index & 1) {
                v.Type = SQLITE_FLOAT;
                std::memcpy(&v.Float, &bits, sizeof v.Float);
            } else {
                v.Type = SQLITE_INTEGER;
                v.Int = bits;
            }
        }
        return v;
    }

    static TValue Result(const TColumn& c, const TPart& part) {
        TValue v;
        if (c.Letter == 'c' || c.Letter == 'n') {
            v.Type = SQLITE_INTEGER;
            v.Int = part.Count;
        } else if (c.Letter == 's') {
            if (part.Count == 0) return v;
            v.Type = part.Approx ? SQLITE_FLOAT : SQLITE_INTEGER;
            v.Int = part.IntSum;
            v.Float = part.FloatSum;
        } else {
            v = part.Best;
        }
        return v;
    }

    std::vector<TColumn> columns_;
    // Per group: its key's nulls, its key's values and its aggregates, each in a row of its own array.
    std::vector<int64_t> keys_;
    size_t partsPerGroup_;
    std::vector<int64_t> key_;  // the row's key
    uint64_t keyNulls_ = 0;
    uint64_t floatKeys_ = 0;  // the keys that are buckets, held by their bits
    std::vector<TValue> cells_;  // the row's cells
    std::vector<uint64_t> nulls_;
    std::vector<TPart> parts_;
    std::vector<uint32_t> slots_;  // a group's number plus one, or 0
    size_t last_ = SIZE_MAX;       // the group of the row before
    bool compensatedSums_ = false;
};

struct TGroupedTable : sqlite3_vtab {
    sqlite3* Db = nullptr;
};

// A cursor keeps the rows it made: a join that scans the function again for each row of another
// table gets them without a second pass.
struct TGroupedCursor : sqlite3_vtab_cursor {
    std::string Scan, Grouped, Layout;  // the arguments of the rows held
    bool Held = false;
    std::vector<std::vector<TValue>> Rows;
    size_t At = 0;
    // When the grouped statement answers: its rows as it steps.
    sqlite3_stmt* Statement = nullptr;
    bool StatementDone = false;

    ~TGroupedCursor() { sqlite3_finalize(Statement); }
};

TGroupedTable& TableOf(sqlite3_vtab_cursor* cursor) { return *static_cast<TGroupedTable*>(cursor->pVtab); }

int Fail(sqlite3_vtab_cursor* cursor, int rc, const std::string& text) {
    sqlite3_free(cursor->pVtab->zErrMsg);
    cursor->pVtab->zErrMsg = sqlite3_mprintf("sba_grouped: %s", text.c_str());
    return rc;
}

// A statement of the Jet dialect prepared on the connection, in SQL around its translation as given
// by wrap; its error as the cursor's.
int Prepare(sqlite3_vtab_cursor* cursor, const std::string& jet, sqlite3_stmt*& statement,
            const std::function<std::string(const std::string&)>& wrap = nullptr) {
    statement = nullptr;
    TDbStatementPlan plan;
    try {
        plan = TJetSqliteDialect().Translate(jet);
    } catch (const std::exception& e) {
        return Fail(cursor, SQLITE_ERROR, e.what());
    }
    if (plan.Kind != TDbStatementPlan::TKind::Plain) return Fail(cursor, SQLITE_ERROR, "not a plain SELECT: " + jet);
    const std::string sql = wrap ? wrap(plan.Sql) : plan.Sql;
    sqlite3* db = TableOf(cursor).Db;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) return Fail(cursor, rc, sqlite3_errmsg(db));
    // The arguments are statement texts: none of them may change the database.
    if (!statement || !sqlite3_stmt_readonly(statement)) {
        sqlite3_finalize(statement);
        statement = nullptr;
        return Fail(cursor, SQLITE_ERROR, "not a query: " + jet);
    }
    return SQLITE_OK;
}

// Steps the grouped statement to its next row.
int StepGrouped(TGroupedCursor& cursor) {
    const int rc = sqlite3_step(cursor.Statement);
    if (rc == SQLITE_ROW) return SQLITE_OK;
    cursor.StatementDone = true;
    if (rc == SQLITE_DONE) return SQLITE_OK;
    return Fail(&cursor, rc, sqlite3_errmsg(TableOf(&cursor).Db));
}

int RunGrouped(TGroupedCursor& cursor) {
    cursor.StatementDone = false;
    if (!cursor.Statement) {
        if (const int rc = Prepare(&cursor, cursor.Grouped, cursor.Statement); rc != SQLITE_OK) return rc;
    } else {
        sqlite3_reset(cursor.Statement);
    }
    return StepGrouped(cursor);
}

// The pass as an aggregate over the scan's rows (cheaper than stepping them out one by one): its
// first argument is the pass, the others a row. A row the pass refuses ends the scan.
constexpr const char* PassPointerType = "sba_grouped_pass";
constexpr const char* RefusedText = "sba_grouped: the grouped statement answers";

void PassStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // The pass is looked up on the first row and kept in the aggregate's context.
    auto** kept = static_cast<TGroupedPass**>(sqlite3_aggregate_context(context, sizeof(TGroupedPass*)));
    if (!kept) return sqlite3_result_error_nomem(context);
    if (!*kept) *kept = static_cast<TGroupedPass*>(sqlite3_value_pointer(argv[0], PassPointerType));
    TGroupedPass* pass = *kept;
    if (!pass || static_cast<size_t>(argc - 1) != pass->Cells()) return sqlite3_result_error(context, "sba_grouped_pass is sba_grouped's own", -1);
    try {
        if (!pass->Add(argv + 1)) sqlite3_result_error(context, RefusedText, -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

void PassFinal(sqlite3_context*) {}

// "WITH sba_scan(x0, ...) AS (scan) SELECT sba_grouped_pass(?1, x0, ...) FROM sba_scan"
std::string PassStatement(const std::string& scan, int columns) {
    std::string names;
    for (int i = 0; i < columns; ++i) names += (i ? ", x" : "x") + std::to_string(i);
    return "WITH sba_scan(" + names + ") AS (" + scan + ") SELECT sba_grouped_pass(?1, " + names + ") FROM sba_scan";
}

// The buckets' widths as SQLite reads the numbers the statement writes; false for a width that is
// no positive number.
bool ReadWidths(sqlite3* db, std::vector<TColumn>& columns) {
    sqlite3_stmt* statement = nullptr;
    bool read = true;
    for (TColumn& c : columns) {
        if (c.Letter != 'b') continue;
        if (!statement && sqlite3_prepare_v2(db, "SELECT CAST(?1 AS REAL)", -1, &statement, nullptr) != SQLITE_OK) {
            read = false;
            break;
        }
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, c.WidthText.data(), static_cast<int>(c.WidthText.size()), SQLITE_TRANSIENT);
        read = sqlite3_step(statement) == SQLITE_ROW;
        c.Width = read ? sqlite3_column_double(statement, 0) : 0;
        if (!read || !std::isfinite(c.Width) || !(c.Width > 0)) {
            read = false;
            break;
        }
    }
    sqlite3_finalize(statement);
    return read;
}

// The rows of the cursor's arguments: from one pass over the scan, or else from the grouped statement.
int MakeRows(TGroupedCursor& cursor) {
    int keys = 0, parts = 0, scanColumns = 0;
    std::vector<TColumn> columns = Columns(cursor.Layout, keys, parts, scanColumns);
    if (columns.empty() || !ReadWidths(TableOf(&cursor).Db, columns))
        return Fail(&cursor, SQLITE_ERROR, "not a layout of keys and aggregates: '" + cursor.Layout + "'");
    sqlite3_stmt* statement = nullptr;
    int rc = Prepare(&cursor, cursor.Scan, statement,
                     [scanColumns](const std::string& scan) { return PassStatement(scan, scanColumns); });
    if (rc != SQLITE_OK) return rc;
    TGroupedPass pass(std::move(columns), keys, parts, scanColumns);
    sqlite3_bind_pointer(statement, 1, &pass, PassPointerType, nullptr);
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    sqlite3* db = TableOf(&cursor).Db;
    const std::string error = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    if (error == RefusedText) return RunGrouped(cursor);
    if (rc != SQLITE_DONE) return Fail(&cursor, rc, error);
    cursor.Rows = pass.Rows();
    cursor.Held = true;
    return SQLITE_OK;
}

int Connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**) {
    int rc = sqlite3_declare_vtab(db, Schema().c_str());
    // Never from a view or a trigger that a database file brings.
    if (rc == SQLITE_OK) rc = sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    if (rc != SQLITE_OK) return rc;
    auto* t = new TGroupedTable();
    t->Db = db;
    *table = t;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
    delete static_cast<TGroupedTable*>(table);
    return SQLITE_OK;
}

// The three arguments are required and bound by equality; the function is costly, so that a join
// runs it once, outermost.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    int found[ArgumentCount] = {-1, -1, -1};
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        const int argument = c.iColumn - ArgumentColumn;
        if (argument < 0 || argument >= ArgumentCount) continue;
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) return SQLITE_CONSTRAINT;
        found[argument] = i;
    }
    for (int a = 0; a < ArgumentCount; ++a) {
        if (found[a] < 0) return SQLITE_CONSTRAINT;
        info->aConstraintUsage[found[a]].argvIndex = a + 1;
        info->aConstraintUsage[found[a]].omit = 1;
    }
    info->estimatedCost = 1e12;
    info->estimatedRows = 100;
    return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
    *cursor = new TGroupedCursor();
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<TGroupedCursor*>(cursor);
    return SQLITE_OK;
}

std::string TextArgument(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? std::string(text, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

int Filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
    auto& cursor = *static_cast<TGroupedCursor*>(base);
    if (argc != ArgumentCount) return Fail(base, SQLITE_ERROR, "three arguments are needed");
    const std::string scan = TextArgument(argv[0]), grouped = TextArgument(argv[1]), layout = TextArgument(argv[2]);
    cursor.At = 0;
    if (scan == cursor.Scan && grouped == cursor.Grouped && layout == cursor.Layout) {
        if (cursor.Held) return SQLITE_OK;
        if (cursor.Statement) return RunGrouped(cursor);
    }
    sqlite3_finalize(cursor.Statement);
    cursor.Statement = nullptr;
    cursor.Held = false;
    cursor.Rows.clear();
    cursor.Scan = scan;
    cursor.Grouped = grouped;
    cursor.Layout = layout;
    try {
        return MakeRows(cursor);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int Next(sqlite3_vtab_cursor* base) {
    auto& cursor = *static_cast<TGroupedCursor*>(base);
    if (cursor.Held) {
        ++cursor.At;
        return SQLITE_OK;
    }
    return StepGrouped(cursor);
}

int Eof(sqlite3_vtab_cursor* base) {
    const auto& cursor = *static_cast<TGroupedCursor*>(base);
    if (cursor.Held) return cursor.At >= cursor.Rows.size();
    return !cursor.Statement || cursor.StatementDone;
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int i) {
    const auto& cursor = *static_cast<TGroupedCursor*>(base);
    if (!cursor.Held) {
        if (i < sqlite3_column_count(cursor.Statement)) sqlite3_result_value(context, sqlite3_column_value(cursor.Statement, i));
        return SQLITE_OK;
    }
    const std::vector<TValue>& row = cursor.Rows[cursor.At];
    if (i >= static_cast<int>(row.size())) return SQLITE_OK;
    const TValue& v = row[static_cast<size_t>(i)];
    if (v.Type == SQLITE_INTEGER) sqlite3_result_int64(context, v.Int);
    else if (v.Type == SQLITE_FLOAT) sqlite3_result_double(context, v.Float);
    return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
    *rowid = static_cast<sqlite3_int64>(static_cast<TGroupedCursor*>(base)->At);
    return SQLITE_OK;
}

sqlite3_module MakeModule() {
    sqlite3_module m{};
    m.xConnect = Connect;
    m.xBestIndex = BestIndex;
    m.xDisconnect = Disconnect;
    m.xOpen = Open;
    m.xClose = Close;
    m.xFilter = Filter;
    m.xNext = Next;
    m.xEof = Eof;
    m.xColumn = Column;
    m.xRowid = Rowid;
    return m;
}

const sqlite3_module GroupedModule = MakeModule();

}  // namespace grouped
}  // namespace

void RegisterGroupedScan(sqlite3* db) {
    int rc = sqlite3_create_module_v2(db, "sba_grouped", &grouped::GroupedModule, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "sba_grouped_pass", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                        grouped::PassStep, grouped::PassFinal, nullptr);
    if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
}

}  // namespace sba
