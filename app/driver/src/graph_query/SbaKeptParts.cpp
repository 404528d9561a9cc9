#include "SbaKeptParts.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbTypes.h"
#include "SbaDatabaseDataModule.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

namespace {

std::mutex scopeMutex;
TSba_DatabaseDataModule* scopeDatabase = nullptr;
int64_t scopeEvaluation = 0;

using TIds = std::set<int32_t>;

// The plans whose parts took rows in, per connection, of its latest evaluation: a later statement of
// the evaluation whose inner columns are among one of theirs takes its rows from that part instead
// of reading the fact rows again. The catalogue confirms each use.
struct TFilledPlan {
    const TAdoConnection* Connection = nullptr;
    TSba_KeptPartsPlan Plan;
};
std::mutex filledMutex;
std::vector<TFilledPlan> filledPlans;

void RememberFilled(const TAdoConnection& connection, const TSba_KeptPartsPlan& plan) {
    std::lock_guard lock(filledMutex);
    std::erase_if(filledPlans, [&](const TFilledPlan& f) {
        return f.Connection == &connection &&
               (f.Plan.Evaluation != plan.Evaluation || f.Plan.Form.Inner() == plan.Form.Inner());
    });
    filledPlans.push_back({&connection, plan});
}

std::vector<TSba_KeptPartsPlan> FilledPlans(const TAdoConnection& connection, int64_t evaluation) {
    std::lock_guard lock(filledMutex);
    std::vector<TSba_KeptPartsPlan> plans;
    for (const TFilledPlan& f : filledPlans)
        if (f.Connection == &connection && f.Plan.Evaluation == evaluation) plans.push_back(f.Plan);
    return plans;
}

std::string PartTableName(int32_t part) { return kKeptPartTablePrefix + IntToStr(part); }

// The number of a part table's name; -1 for any other name.
int32_t PartNumber(const std::string& name) {
    constexpr size_t kPrefix = sizeof(kKeptPartTablePrefix) - 1;
    if (name.size() <= kPrefix || name.size() > kPrefix + 9 || !SameText(name.substr(0, kPrefix), kKeptPartTablePrefix))
        return -1;
    if (name.find_first_not_of("0123456789", kPrefix) != std::string::npos) return -1;
    return static_cast<int32_t>(StrToInt64(name.substr(kPrefix)));
}

bool HasTable(TAdoConnection& connection, const std::string& name) {
    for (const std::string& table : connection.GetTableNames())
        if (SameText(table, name)) return true;
    return false;
}

std::string IdList(const TIds& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ", ") + IntToStr(id);
    return text;
}

// The results of the session: the ids of the Result table.
TIds SessionResults(TAdoConnection& connection) {
    TIds ids;
    auto rows =
        connection.ExecuteQuery("SELECT DISTINCT [Result ID] FROM [Result] WHERE [Result ID] IS NOT NULL");
    for (; !rows->Eof(); rows->Next()) ids.insert(rows->Fields(0).AsInteger());
    return ids;
}

void RollBack(TAdoConnection& connection) {
    try {
        if (connection.InTransaction()) connection.RollbackTrans();
    } catch (const std::exception& e) {
        WriteLogLine(std::string("The summary's kept parts: a rollback failed: ") + e.what(), llWarning);
    }
}

// The part of one statement, as the catalogue lists it.
struct TPart {
    int32_t Id = -1;
    TIds Results;
    // The fact table's highest row id when the part last took rows in; -1 when not known. A later
    // result's rows are added above it: fact rows change otherwise only as a result's rows are
    // removed, which forgets every part.
    int64_t RowMark = -1;
};

constexpr char kRowMarkColumn[] = "Row Mark";

class TPartKeeper {
public:
    TPartKeeper(TAdoConnection& connection, const TSba_KeptPartsPlan& plan)
        : connection_(connection), plan_(plan), key_(plan.Form.Inner()) {}

    // Inside the caller's transaction: the part table holding the inner rows of every result of the
    // session; empty where no part can be kept (the reason in Why).
    std::string Keep(std::string& why) {
        const std::string catalogue = QuoteName(kKeptPartsCatalogue);
        if (!HasTable(connection_, kKeptPartsCatalogue))
            connection_.Execute("CREATE TABLE " + catalogue +
                                " ([Part ID] Long, [Result ID] Long, [Last Use] Long, [Statement] Memo, [Row Mark] Long)");
        else if (!HasRowMark())
            connection_.Execute("ALTER TABLE " + catalogue + " ADD COLUMN [Row Mark] Long");
        TPart part = ReadCatalogue();
        if (part.Id >= 0 && !HasTable(connection_, PartTableName(part.Id))) {
            connection_.Execute("DELETE FROM " + catalogue + " WHERE [Part ID] = " + IntToStr(part.Id));
            part = TPart();
        }
        if (part.Id >= 0) {
            const std::string unusable = Unusable(part);
            if (!unusable.empty()) {
                WriteLogLine("The summary's kept part " + PartTableName(part.Id) + " cannot be used (" + unusable +
                                 "): it is dropped and its statement evaluated in full",
                             llWarning);
                connection_.Execute("DELETE FROM " + catalogue + " WHERE [Part ID] = " + IntToStr(part.Id));
                connection_.Execute("DROP TABLE " + QuoteName(PartTableName(part.Id)));
                part = TPart();
            }
        }
        const TIds results = SessionResults(connection_);
        if (results.empty()) {
            why = "the session has no result";
            return std::string();
        }
        TIds gone, missing;
        for (int32_t id : part.Results)
            if (!results.count(id)) gone.insert(id);
        for (int32_t id : results)
            if (!part.Results.count(id)) missing.insert(id);
        if (part.Id < 0) {
            part.Id = NewPartId();
            if (!CreatePartTable(PartTableName(part.Id), why)) return std::string();
        }
        const std::string table = QuoteName(PartTableName(part.Id));
        if (!gone.empty()) {
            connection_.Execute("DELETE FROM " + table + " WHERE [Result ID] IN (" + IdList(gone) + ")");
            connection_.Execute("DELETE FROM " + catalogue + " WHERE [Part ID] = " + IntToStr(part.Id) +
                                " AND [Result ID] IN (" + IdList(gone) + ")");
        }
        const std::string evaluation = IntToStr(plan_.Evaluation);
        std::string marked;
        if (!missing.empty()) {
            const std::string fact = TableRef(plan_.FactTable);
            const int64_t mark = HighestRowId(fact);
            // The rows of the results added since the part last took rows in lie above its mark.
            std::string condition = fact + ".[Result ID] IN (" + IdList(missing) + ")";
            if (part.RowMark >= 0) condition = fact + ".rowid > " + IntToStr(part.RowMark) + " AND " + condition;
            const std::string taken = TakenRows(missing);
            connection_.Execute("INSERT INTO " + table + " " + (taken.empty() ? plan_.Form.FastInnerWith(condition) : taken));
            for (int32_t id : missing)
                connection_.Execute("INSERT INTO " + catalogue + " ([Part ID], [Result ID], [Last Use], [Statement]) VALUES (" +
                                    IntToStr(part.Id) + ", " + IntToStr(id) + ", " + evaluation + ", " +
                                    QuoteSqlString(key_) + ")");
            marked = ", [Row Mark] = " + (mark >= 0 ? IntToStr(mark) : std::string("NULL"));
        }
        connection_.Execute("UPDATE " + catalogue + " SET [Last Use] = " + evaluation + marked +
                            " WHERE [Part ID] = " + IntToStr(part.Id));
        return PartTableName(part.Id);
    }

private:
    // The inner rows of the results Missing from the part of a statement of this evaluation over the
    // same fact rows, grouped alike, whose columns hold every column of this one (the same rows a
    // pass would give: the same groups in the same order, each aggregate over the same rows); empty
    // where no part holds them.
    std::string TakenRows(const TIds& missing) {
        const TSba_AggregateFirstForm& form = plan_.Form;
        if (form.InnerColumns.empty()) return std::string();
        for (const TSba_KeptPartsPlan& other : FilledPlans(connection_, plan_.Evaluation)) {
            const TSba_AggregateFirstForm& from = other.Form;
            if (!SameText(other.FactTable, plan_.FactTable) || from.InnerWhere != form.InnerWhere ||
                from.InnerGroupBy != form.InnerGroupBy || from.Inner() == key_)
                continue;
            std::string columns;
            for (const auto& [expression, name] : form.InnerColumns) {
                const auto found = std::find_if(from.InnerColumns.begin(), from.InnerColumns.end(),
                                                [&](const auto& c) { return c.first == expression; });
                if (found == from.InnerColumns.end()) {
                    columns.clear();
                    break;
                }
                columns += (columns.empty() ? "" : ", ") + QuoteName(found->second) + " AS " + QuoteName(name);
            }
            if (columns.empty()) continue;
            // Its part took the rows of every missing result in during this evaluation.
            int32_t id = -1;
            TIds current;
            auto rows = connection_.ExecuteQuery("SELECT [Part ID], [Result ID], [Last Use] FROM " +
                                                 QuoteName(kKeptPartsCatalogue) + " WHERE [Statement] = " +
                                                 QuoteSqlString(from.Inner()) + " ORDER BY [Part ID]");
            for (; !rows->Eof(); rows->Next()) {
                if (id < 0) id = rows->Fields(0).AsInteger();
                if (rows->Fields(0).AsInteger() == id && rows->Fields(2).AsLargeInt() == plan_.Evaluation)
                    current.insert(rows->Fields(1).AsInteger());
            }
            rows.reset();
            if (id < 0 || !std::includes(current.begin(), current.end(), missing.begin(), missing.end()) ||
                !HasTable(connection_, PartTableName(id)))
                continue;
            return "SELECT " + columns + " FROM " + QuoteName(PartTableName(id)) + " WHERE [Result ID] IN (" +
                   IdList(missing) + ") ORDER BY rowid";
        }
        return std::string();
    }
    // The statement's part, and the highest part number in use.
    TPart ReadCatalogue() {
        TPart part;
        bool marked = true;
        auto rows = connection_.ExecuteQuery("SELECT [Part ID], [Result ID], [Statement], [Row Mark] FROM " +
                                             QuoteName(kKeptPartsCatalogue));
        for (; !rows->Eof(); rows->Next()) {
            const int32_t id = rows->Fields(0).AsInteger();
            highest_ = std::max(highest_, id);
            if (rows->Fields(2).AsString() != key_) continue;
            if (part.Id < 0) part.Id = id;
            if (id != part.Id) continue;
            part.Results.insert(rows->Fields(1).AsInteger());
            // One row without a mark (kept before marks were) leaves the part without one.
            if (rows->Fields(3).IsNull()) marked = false;
            else part.RowMark = part.RowMark < 0 ? rows->Fields(3).AsLargeInt()
                                                 : std::min(part.RowMark, rows->Fields(3).AsLargeInt());
        }
        if (!marked) part.RowMark = -1;
        return part;
    }
    // Why the part cannot stand for the results the catalogue lists it with; "" when it can. The
    // fact rows of the results follow one another (an import appends its result's rows), so the
    // row at the mark belongs to a listed result and the first row above it to none.
    std::string Unusable(const TPart& part) {
        TIds held;
        {
            auto rows = connection_.ExecuteQuery("SELECT DISTINCT [Result ID] FROM " + QuoteName(PartTableName(part.Id)));
            for (; !rows->Eof(); rows->Next())
                if (!rows->Fields(0).IsNull()) held.insert(rows->Fields(0).AsInteger());
        }
        for (int32_t id : held)
            if (!part.Results.count(id)) return "it holds rows of result " + IntToStr(id) + ", which it does not list";
        if (part.RowMark < 0) return "";
        const std::string fact = TableRef(plan_.FactTable);
        const std::string mark = IntToStr(part.RowMark);
        const int64_t highest = HighestRowId(fact);
        if (part.RowMark > highest)
            return "its row mark " + mark + " lies above the highest row " + IntToStr(highest) + " of " + plan_.FactTable;
        // The result of the last row at or below the mark, and of the first row above it.
        const auto resultOfRow = [&](const char* edge, const char* side) -> int64_t {
            auto rows = connection_.ExecuteQuery("SELECT " + fact + ".[Result ID] FROM " + fact + " WHERE " + fact +
                                                 ".rowid = (SELECT " + edge + "(" + fact + ".rowid) FROM " + fact +
                                                 " WHERE " + fact + ".rowid " + side + " " + mark + ")");
            return rows->Eof() || rows->Fields(0).IsNull() ? -1 : rows->Fields(0).AsInteger();
        };
        const int64_t atMark = resultOfRow("Max", "<=");
        if (atMark >= 0 && !part.Results.count(static_cast<int32_t>(atMark)))
            return "the row at its mark " + mark + " belongs to result " + IntToStr(atMark) + ", which it does not list";
        const int64_t aboveMark = resultOfRow("Min", ">");
        if (aboveMark >= 0 && part.Results.count(static_cast<int32_t>(aboveMark)))
            return "rows of result " + IntToStr(aboveMark) + ", which it lists, lie above its mark " + mark;
        // A result without inner rows is listed with none; its fact rows all lie at or below the mark.
        for (int32_t id : part.Results) {
            if (held.count(id)) continue;
            auto rows = connection_.ExecuteQuery("SELECT Count(*) FROM " + fact + " WHERE " + fact + ".rowid > " + mark +
                                                 " AND " + fact + ".[Result ID] = " + IntToStr(id));
            if (!rows->Eof() && rows->Fields(0).AsLargeInt() > 0)
                return "it lists result " + IntToStr(id) + " but holds none of its rows, which lie above its mark " + mark;
        }
        return "";
    }
    bool HasRowMark() {
        auto shape = connection_.ExecuteQuery("SELECT * FROM " + QuoteName(kKeptPartsCatalogue) + " WHERE 0 = 1");
        for (int i = 0; i < shape->FieldCount(); ++i)
            if (SameText(shape->Fields(i).FieldName(), kRowMarkColumn)) return true;
        return false;
    }
    // The table's highest row id; -1 for none.
    int64_t HighestRowId(const std::string& table) {
        auto rows = connection_.ExecuteQuery("SELECT Max(" + table + ".rowid) FROM " + table);
        return rows->Eof() || rows->Fields(0).IsNull() ? -1 : rows->Fields(0).AsLargeInt();
    }
    // A number that neither the catalogue nor a table left behind uses.
    int32_t NewPartId() {
        for (const std::string& table : connection_.GetTableNames()) highest_ = std::max(highest_, PartNumber(table));
        return highest_ + 1;
    }
    // The part table with the inner statement's columns under their declared types (none for the
    // aggregates and terms), so that the outer statement reads them as it reads the inner rows.
    bool CreatePartTable(const std::string& name, std::string& why) {
        std::vector<std::pair<std::string, std::string>> columns;
        {
            auto shape = connection_.ExecuteQuery(plan_.Form.InnerWith("0 = 1"));
            for (int i = 0; i < shape->FieldCount(); ++i)
                columns.emplace_back(shape->Fields(i).FieldName(), shape->Fields(i).DeclaredType());
        }
        std::string definitions;
        for (const auto& [column, type] : columns)
            definitions += (definitions.empty() ? "" : ", ") + QuoteName(column) + (type.empty() ? "" : " " + type);
        connection_.Execute("CREATE TABLE " + QuoteName(name) + " (" + definitions + ")");
        auto made = connection_.ExecuteQuery("SELECT * FROM " + QuoteName(name) + " WHERE 0 = 1");
        bool same = made->FieldCount() == static_cast<int>(columns.size());
        for (int i = 0; same && i < made->FieldCount(); ++i)
            same = made->Fields(i).FieldName() == columns[static_cast<size_t>(i)].first &&
                   made->Fields(i).DeclaredType() == columns[static_cast<size_t>(i)].second;
        if (!same) why = "the inner rows' columns cannot be kept as they are";
        return same;
    }

    TAdoConnection& connection_;
    const TSba_KeptPartsPlan& plan_;
    const std::string key_;
    int32_t highest_ = 0;
};

// The stamp after the catalogue's last one; 1 without a catalogue.
int64_t NextEvaluation(TAdoConnection& connection) {
    if (!HasTable(connection, kKeptPartsCatalogue)) return 1;
    auto rows = connection.ExecuteQuery("SELECT Max([Last Use]) FROM " + QuoteName(kKeptPartsCatalogue));
    return rows->Eof() || rows->Fields(0).IsNull() ? 1 : rows->Fields(0).AsInteger() + 1;
}

// The numbers of the parts the catalogue lists.
TIds CataloguedParts(TAdoConnection& connection) {
    TIds ids;
    if (!HasTable(connection, kKeptPartsCatalogue)) return ids;
    auto rows = connection.ExecuteQuery("SELECT DISTINCT [Part ID] FROM " + QuoteName(kKeptPartsCatalogue));
    for (; !rows->Eof(); rows->Next()) ids.insert(rows->Fields(0).AsInteger());
    return ids;
}

// Drops the part tables of the numbers Parts holds (parts the catalogue listed): a table of a part's
// name that no catalogue row made a part is left. Failures are logged.
void DropPartTables(TAdoConnection& connection, const TIds& parts) {
    for (const std::string& table : connection.GetTableNames()) {
        const int32_t part = PartNumber(table);
        if (part < 0 || !parts.count(part)) continue;
        try {
            connection.Execute("DROP TABLE " + QuoteName(table));
        } catch (const std::exception& e) {
            WriteLogLine("The summary's part table " + table + " was not dropped: " + e.what(), llWarning);
        }
    }
}

}  // namespace

TSba_KeptPartsScope::TSba_KeptPartsScope(TSba_DatabaseDataModule* database) : database_(database) {
    if (database_) {
        try {
            evaluation_ = NextEvaluation(database_->Connection());
        } catch (const std::exception& e) {
            WriteLogLine(std::string("The summary keeps no parts: its catalogue cannot be read: ") + e.what(), llWarning);
            evaluation_ = 0;
        }
    }
    std::lock_guard lock(scopeMutex);
    previousDatabase_ = scopeDatabase;
    previousEvaluation_ = scopeEvaluation;
    scopeDatabase = evaluation_ > 0 ? database_ : nullptr;
    scopeEvaluation = evaluation_;
}

TSba_KeptPartsScope::~TSba_KeptPartsScope() {
    std::lock_guard lock(scopeMutex);
    scopeDatabase = previousDatabase_;
    scopeEvaluation = previousEvaluation_;
}

void TSba_KeptPartsScope::Finish() {
    if (!database_ || evaluation_ <= 0) return;
    TAdoConnection& connection = database_->Connection();
    try {
        if (!HasTable(connection, kKeptPartsCatalogue)) return;
        const std::string catalogue = QuoteName(kKeptPartsCatalogue);
        TIds kept, unused;
        auto rows = connection.ExecuteQuery("SELECT [Part ID], Max([Last Use]) FROM " + catalogue + " GROUP BY [Part ID]");
        for (; !rows->Eof(); rows->Next())
            (rows->Fields(1).AsInteger() < evaluation_ - 1 ? unused : kept).insert(rows->Fields(0).AsInteger());
        rows.reset();
        for (int32_t id : kept) unused.erase(id);
        if (!unused.empty()) connection.Execute("DELETE FROM " + catalogue + " WHERE [Part ID] IN (" + IdList(unused) + ")");
        DropPartTables(connection, unused);
    } catch (const std::exception& e) {
        WriteLogLine(std::string("The summary's unused parts stay: ") + e.what(), llWarning);
    }
}

int64_t KeptPartsEvaluation(const TSba_DatabaseDataModule* database) {
    std::lock_guard lock(scopeMutex);
    return database && database == scopeDatabase ? scopeEvaluation : 0;
}

bool RunWithKeptParts(TAdoConnection& connection, const TSba_KeptPartsPlan& plan) {
    if (connection.InTransaction()) return false;
    std::string part, why;
    try {
        connection.BeginTrans();
        part = TPartKeeper(connection, plan).Keep(why);
        if (part.empty()) {
            RollBack(connection);
            WriteLogLine("The summary keeps no parts of a statement: " + why, llWarning);
            return false;
        }
        connection.CommitTrans();
        RememberFilled(connection, plan);
    } catch (const EDatabaseError& e) {
        RollBack(connection);
        if (e.Number() == DB_E_CANCELED) throw;
        WriteLogLine(std::string("The summary keeps no parts of a statement: ") + e.what(), llWarning);
        return false;
    } catch (const std::exception& e) {
        RollBack(connection);
        WriteLogLine(std::string("The summary keeps no parts of a statement: ") + e.what(), llWarning);
        return false;
    }
    connection.Execute(plan.Form.Outer(QuoteName(part)));
    return true;
}

void DropKeptParts(TAdoConnection& connection) {
    const TIds parts = CataloguedParts(connection);
    if (HasTable(connection, kKeptPartsCatalogue)) connection.Execute("DELETE FROM " + QuoteName(kKeptPartsCatalogue));
    DropPartTables(connection, parts);
}

bool IsKeptPartsTable(const std::string& name) { return SameText(name, kKeptPartsCatalogue) || PartNumber(name) >= 0; }

}  // namespace sba
