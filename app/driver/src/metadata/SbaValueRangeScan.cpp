#include "SbaValueRangeScan.h"

#include <algorithm>
#include <exception>
#include <map>
#include <thread>
#include <unordered_map>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbTypes.h"

namespace sba {

namespace {

// The statement's time limit, as the catalogue's own queries have it.
constexpr int ScanTimeoutSec = 800;
// Integers up to this size compare as doubles exactly as SQLite compares them.
constexpr int64_t ExactDoubleLimit = int64_t{1} << 53;

struct TRange {
    bool Valued = false;  // a value that is not null was seen
    double Min = 0;
    double Max = 0;
    void Widen(double v) {
        Min = Valued ? std::min(Min, v) : v;
        Max = Valued ? std::max(Max, v) : v;
        Valued = true;
    }
    void Widen(const TRange& r) {
        if (!r.Valued) return;
        Widen(r.Min);
        Widen(r.Max);
    }
};

// What a value is to the statement's min and max: ignored (a null), a number they compare as
// doubles compare, or a value they would compare otherwise.
enum class TValueKind { Null, Number, Refused };

TValueKind ComparableValue(const Variant& v, double& number) {
    switch (v.Type()) {
        case VarType::Null: return TValueKind::Null;
        case VarType::Int32:
        case VarType::Int64: {
            const int64_t i = v.AsInt64();
            if (i > ExactDoubleLimit || i < -ExactDoubleLimit) return TValueKind::Refused;
            number = static_cast<double>(i);
            return TValueKind::Number;
        }
        case VarType::Double:
            // A REAL column gives no negative zero: SQLite stores an integral value as an integer.
            number = v.AsDouble();
            return TValueKind::Number;
        default: return TValueKind::Refused;
    }
}

bool IsIntegerKey(const Variant& v) { return v.Type() == VarType::Int32 || v.Type() == VarType::Int64; }

// A forward-only query over the connection, open on its first row.
std::unique_ptr<TAdoQuery> OpenRows(TAdoConnection& connection, const std::string& sql) {
    auto query = std::make_unique<TAdoQuery>();
    query->SetConnection(&connection);
    query->CursorType = TCursorType::ctOpenForwardOnly;
    query->CommandTimeout = ScanTimeoutSec;
    query->SetSQL(sql);
    query->Open();
    return query;
}

using TKeyRanges = std::unordered_map<int64_t, TRange>;

// The inner grouping over one part of the fact rows, its keys held in a hash: a range per key. Rows
// without a key form a group that the join drops. False when a range holds what the pass refuses.
bool ScanPart(TAdoConnection& connection, const TSba_ValueRangeRows& rows, const std::string& condition,
              TKeyRanges& byKey) {
    const std::string from = " from " + rows.Table + condition;
    const std::string scan = "select " + rows.Key + ", " + rows.Value + from;
    const std::string grouped =
        "select " + rows.Key + ", min(" + rows.Value + "), max(" + rows.Value + ")" + from + " group by " + rows.Key;
    const std::unique_ptr<TAdoQuery> ranges = OpenRows(
        connection, "SELECT c0, c1, c2 FROM sba_grouped(" + QuoteSqlString(scan) + ", " + QuoteSqlString(grouped) +
                        ", 'k0m1M1')");
    TAdoField& key = ranges->Fields(0);
    TAdoField& low = ranges->Fields(1);
    TAdoField& high = ranges->Fields(2);
    double lo = 0, hi = 0;
    for (; !ranges->Eof(); ranges->Next()) {
        const TValueKind kind = ComparableValue(low.Value(), lo);
        if (kind == TValueKind::Refused || ComparableValue(high.Value(), hi) == TValueKind::Refused) return false;
        const Variant k = key.Value();
        if (k.IsNull()) continue;
        if (!IsIntegerKey(k)) return false;
        TRange& range = byKey[k.AsInt64()];
        if (kind == TValueKind::Number) {
            range.Widen(lo);
            range.Widen(hi);
        }
    }
    return true;
}

// Every part into one range per key: the first on Connection, each further one at the same time on
// a connection of its own to the same database. Each thread fills its own slots only.
bool ScanParts(TAdoConnection& connection, const TSba_ValueRangeRows& rows, TKeyRanges& byKey) {
    const std::vector<std::string>& parts = rows.Conditions;
    std::vector<TKeyRanges> found(parts.size());
    std::vector<char> scanned(parts.size(), 0);
    std::vector<std::exception_ptr> errors(parts.size());
    const std::string database = connection.ConnectionString();
    std::vector<std::thread> threads;
    for (size_t i = 1; i < parts.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                TAdoConnection own;
                own.SetConnectionString(database);
                own.Open();
                scanned[i] = ScanPart(own, rows, parts[i], found[i]);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        });
    try {
        scanned[0] = ScanPart(connection, rows, parts[0], found[0]);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    if (std::find(scanned.begin(), scanned.end(), 0) != scanned.end()) return false;
    byKey = std::move(found[0]);
    for (size_t i = 1; i < found.size(); ++i)
        for (const auto& [key, range] : found[i]) byKey[key].Widen(range);
    return true;
}

}  // namespace

bool ScanValueRanges(TAdoConnection& connection, const TSba_ValueRangeRows& factRows, const std::string& groupRows,
                     std::vector<TRelatedContinuousDimensionValue>& ranges) {
    ranges.clear();
    TKeyRanges byKey;
    if (factRows.Conditions.empty() || !ScanParts(connection, factRows, byKey)) return false;
    // The outer grouping: the keys' ranges joined to their groups, in the groups' byte order.
    std::map<std::string, TRange> byGroup;
    {
        const std::unique_ptr<TAdoQuery> rows = OpenRows(connection, groupRows);
        TAdoField& key = rows->Fields(0);
        TAdoField& group = rows->Fields(1);
        for (; !rows->Eof(); rows->Next()) {
            const Variant k = key.Value();
            if (k.IsNull()) continue;
            if (!IsIntegerKey(k)) return false;
            const auto found = byKey.find(k.AsInt64());
            if (found == byKey.end()) continue;
            const Variant g = group.Value();
            if (g.Type() != VarType::Text) return false;
            byGroup[g.AsString()].Widen(found->second);
        }
    }
    ranges.reserve(byGroup.size());
    for (const auto& [name, range] : byGroup) {
        if (!range.Valued) {
            ranges.clear();
            return false;
        }
        ranges.push_back({name, range.Min, range.Max});
    }
    return true;
}

}  // namespace sba
