/*
 * Builds the text of a graph statement from entry lists. BuildClauses turns the lists into clause
 * texts and collects referenced columns, BuildFromText adds the from clause for the joins it is
 * given, and AssembleSql strings the texts together. The clause texts are members that grow piece
 * by piece, and the append helpers write a clause's keyword when its text is still empty, so a
 * build has to start from cleared texts. The lists are input, but an active event filter also
 * removes entries from them during a build.
 */
#include "SbaGraphStatement.h"

#include <cmath>

#include "DbTypes.h"
#include "Rounding.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Indexed by aggregate code, so the order must follow the ag constants. An empty entry means that
// the code gets no alias part; the others become column names of the result.
const char* const kDefaultAliases[13] = {
    "", "SumAll", "AvgAll", "StdAll", "MaxAll", "MinAll", "CountAll", "CountGAll", "SumGAll", "Inetrval", "",
    "SumSquaresAll", "",
};

// An empty pair of brackets also counts as no factor; otherwise it would be written into the
// product as a column without a name.
bool NoFactor(const std::string& factor) { return factor.empty() || factor == "[]"; }

[[noreturn]] void ListFull(const char* list, int capacity) {
    throw Exception(std::string("Too many ") + list + " entries (at most " + IntToStr(capacity) + ")");
}

void CheckIndex(const char* list, int index, size_t count) {
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw Exception(std::string("Index ") + IntToStr(index) + " out of bounds for the " + list + " list");
}

// The alias part of a select item: brackets added where missing; "]" inside a name that the
// caller did not bracket is doubled. Only one bracketed name stays as given.
std::string AliasText(const std::string& alias) {
    if (IsOneBracketedName(alias)) return alias;
    std::string inner = alias;
    // A half-bracketed name such as "[Total" loses its stray bracket first, so that QuoteName
    // gives "[Total]" and does not treat the bracket as part of the name.
    if (!inner.empty() && inner.front() == '[') inner.erase(0, 1);
    if (!inner.empty() && inner.back() == ']') inner.pop_back();
    return QuoteName(inner);
}


}  // namespace

// ---- Lists

void TSba_GraphStatement::ResetStatement() {
    MainFactTable.clear();
    sql_.clear();
    whereText_.clear();
    groupByText_.clear();
    orderByText_.clear();
    selectText_.clear();
    fromText_.clear();
    eventCondition_.clear();
    select_.clear();
    where_.clear();
    groupBy_.clear();
    granularity_.clear();
    referencedColumns_.clear();
    NoEventNameColumn = false;
    // A limit of 0 is written out as TOP 0, so "no limit" needs a negative value.
    Top = -1;
}

void TSba_GraphStatement::AddSelect(const std::string& expression, const std::string& alias,
                                    const std::string& factor, uint8_t aggregateFunction,
                                    uint8_t resultSetFunction) {
    if (select_.size() >= MaxSelectEntries) ListFull("select", MaxSelectEntries);
    select_.push_back({expression, alias, factor, aggregateFunction, resultSetFunction});
}

void TSba_GraphStatement::SetSelect(int index, const std::string& expression, const std::string& alias,
                                    const std::string& factor, uint8_t aggregateFunction,
                                    uint8_t resultSetFunction) {
    CheckIndex("select", index, select_.size());
    select_[index] = {expression, alias, factor, aggregateFunction, resultSetFunction};
}

void TSba_GraphStatement::ClearSelect() { select_.clear(); }

bool TSba_GraphStatement::HasSumSelect() const {
    // The per-width sum and the sum of squares have codes of their own and do not count here.
    for (const auto& s : select_)
        if (s.AggregateFunction == agSum) return true;
    return false;
}

void TSba_GraphStatement::AddWhere(const std::string& field, const std::string& condition) {
    if (where_.size() >= MaxWhereEntries) ListFull("where", MaxWhereEntries);
    where_.push_back({field, condition});
}

void TSba_GraphStatement::RemoveWhere(int index) {
    CheckIndex("where", index, where_.size());
    // Later entries move down by one, so indexes held beyond this one no longer fit.
    where_.erase(where_.begin() + index);
}

void TSba_GraphStatement::AddGroupBy(const std::string& field, const std::string& expression,
                                     const std::string& alias) {
    if (groupBy_.size() >= MaxGroupByEntries) ListFull("group-by", MaxGroupByEntries);
    groupBy_.push_back({field, expression, alias});
}

void TSba_GraphStatement::RemoveGroupBy(int index) {
    CheckIndex("group-by", index, groupBy_.size());
    groupBy_.erase(groupBy_.begin() + index);
}

// The width becomes a divisor in the rounding expression, so zero must not get in. The range test
// is written negated so that NaN, for which every such comparison is false, is refused as well;
// its bound keeps the lower end inside int64_t, whose limit is about 9.22e18. The upper end is
// stored unchecked.
void TSba_GraphStatement::AddGranularity(const std::string& field, const std::string& granularity,
                                         const std::string& alias, bool hasRange, double rangeMin,
                                         double rangeMax) {
    if (granularity_.size() >= MaxGranularityEntries) ListFull("granularity", MaxGranularityEntries);
    double width = 0;
    if (!TryStrToFloat(Trim(granularity), width) || !std::isfinite(width) || width <= 0)
        throw Exception("Invalid granularity '" + granularity + "': the width must be a positive number");
    // The lower range end is written as an integer: it must be one.
    if (hasRange && !(std::fabs(rangeMin) < 9.0e18))
        throw Exception("Invalid range of the granularity of " + field);
    TGranularityStructure entry;
    entry.Field = field;
    entry.Granularity = FloatToDotText(width);
    entry.Alias = alias;
    entry.HasRange = hasRange;
    entry.RangeMin = rangeMin;
    entry.RangeMax = rangeMax;
    granularity_.push_back(entry);
}

void TSba_GraphStatement::ClearGranularity() { granularity_.clear(); }

void TSba_GraphStatement::AddTable(const std::string& column) {
    if (column.empty()) return;
    // The search comes before the capacity test, so a column already held is accepted even when
    // the list is full.
    for (const auto& c : referencedColumns_)
        if (c == column) return;
    if (referencedColumns_.size() >= MaxReferencedColumns) ListFull("referenced column", MaxReferencedColumns);
    referencedColumns_.push_back(column);
}

// ---- Texts

std::string TSba_GraphStatement::SelectItem(const std::string& expression, const std::string& alias,
                                            const std::string& factor, uint8_t aggregateFunction) const {
    // An unknown code is treated as a plain expression.
    const uint8_t code = aggregateFunction <= agGroupBy ? aggregateFunction : agNone;
    const std::string& e = expression;
    const std::string& f = factor;
    auto sumForm = [&] { return NoFactor(f) ? "Sum(" + e + ")" : "Sum(" + e + "*" + f + ")"; };
    // Divides by each width in turn: with widths 60 and 5, Sum(x) becomes Sum(x)/60/5. Without
    // granularity entries the text stays as it is.
    auto perGranularity = [&](std::string text) {
        for (const auto& g : granularity_) text += "/" + g.Granularity;
        return text;
    };
    std::string item;
    switch (code) {
        case agSum: item = sumForm(); break;
        // With a factor this is a weighted average: values 10 and 20 with factors 1 and 3 give
        // 70/4 = 17.5, where Avg would give 15.
        case agAvg: item = NoFactor(f) ? "Avg(" + e + ")" : "sum((" + e + ")*(" + f + "))/sum(" + f + ")"; break;
        case agStd: item = "Std(" + e + ")"; break;
        case agMax: item = "Max(" + e + ")"; break;
        case agMin: item = "Min(" + e + ")"; break;
        case agCount: item = "Count(*)"; break;
        // SQL Server divides integers without a fraction, so a count of 7 over a width of 5 would
        // give 1; the cast makes it 1.4.
        case agCountG:
            item = perGranularity(dialect_ == TSba_SqlDialect::SqlServer ? "CAST( COUNT(*) AS FLOAT)" : "Count(*)");
            break;
        case agSumG: item = perGranularity(sumForm()); break;
        case agInterval: {
            // The item is a constant worked out here, not by the database: widths 60 and 5 give
            // 300, and no granularity gives 1.
            double product = 1;
            for (const auto& g : granularity_) product *= StrToFloat(g.Granularity);
            item = FloatToDotText(product);
            // A float column on the server kind too, so that the rate correction can store a part of a width.
            if (dialect_ == TSba_SqlDialect::SqlServer) item = "CAST( " + item + " AS FLOAT)";
            break;
        }
        case agAll: item = " * "; break;
        case agSumSquares:
            item = NoFactor(f) ? "Sum((" + e + ")*(" + e + "))" : "Sum((" + f + ")*(" + e + ")*(" + e + "))";
            break;
        default: item = e; break;
    }
    return item + AliasPart(alias, code);
}

std::string TSba_GraphStatement::AliasPart(const std::string& alias, uint8_t aggregateFunction) const {
    const uint8_t code = aggregateFunction <= agGroupBy ? aggregateFunction : agNone;
    const std::string& name = alias.empty() ? std::string(kDefaultAliases[code]) : alias;
    return name.empty() ? std::string() : " as " + AliasText(name);
}

// Rounds a field down to the start of its bucket, counting buckets from the lower range end, or
// from 0 without a range. With lower end 10 and width 5, the value 23 gives floor(13/5) = 2, then
// 2*5 + 10 = 20. Jet's Int rounds down for negative numbers too, as FLOOR does, so both dialects
// agree below the lower end.
std::string TSba_GraphStatement::GranularityExpression(const TGranularityStructure& entry) const {
    const int64_t m = entry.HasRange ? Trunc(static_cast<long double>(entry.RangeMin)) : 0;
    const std::string s = IntToStr(m);
    // A negative lower end is parenthesised so that the subtraction never reads as "--".
    const std::string subtrahend = m < 0 ? "(" + s + ")" : s;
    const std::string& g = entry.Granularity;
    const char* floorFn = dialect_ == TSba_SqlDialect::SqlServer ? "( FLOOR( " : "( int( ";
    return std::string("((") + floorFn + "(" + entry.Field + "-" + subtrahend + ")" + "/" + g + "))" + "*" + g +
           ") + " + s + ")";
}

void TSba_GraphStatement::AddSelectItem(const std::string& expression, const std::string& alias,
                                        const std::string& factor, uint8_t aggregateFunction) {
    if (selectText_.empty())
        selectText_ = Top >= 0 ? "SELECT TOP " + IntToStr(Top) + " " : "SELECT ";
    else
        selectText_ += ", ";
    selectText_ += SelectItem(expression, alias, factor, aggregateFunction);
    // Such an entry groups by its own expression, so it needs no partner in the group-by list.
    if (aggregateFunction == agGroupBy) {
        AddTable(expression);
        AddGroupByTerm(expression);
    }
}

void TSba_GraphStatement::AddGroupByTerm(const std::string& term) {
    groupByText_ += groupByText_.empty() ? "group by " : ", ";
    groupByText_ += term;
}

void TSba_GraphStatement::AddCondition(const std::string& condition) {
    // Each condition gets its own brackets, so an "or" inside one cannot reach across the "and"
    // that joins them.
    whereText_ += whereText_.empty() ? "where (" : " and (";
    whereText_ += condition + ")";
}

void TSba_GraphStatement::ApplyEventFilter(int32_t eventId) {
    // Entries are erased from the lists themselves, so they stay gone for later builds until added
    // again. Running backwards keeps the indexes still to be visited valid.
    for (size_t i = where_.size(); i-- > 0;)
        if (where_[i].Field.find("Event") != std::string::npos) where_.erase(where_.begin() + i);
    for (size_t i = groupBy_.size(); i-- > 0;)
        if (groupBy_[i].Field == "[Event Name]") groupBy_.erase(groupBy_.begin() + i);
    // The text starts with a comma, so a select item must already have been written.
    if (!NoEventNameColumn) selectText_ += "," + QuoteSqlString(ShownEventName) + " As EventName ";
    // If the two names match, only that event's rows are kept. If they differ, say "A" shown as
    // "Others", the rows of every event except A are kept and labelled "Others".
    const char* op = EventName == ShownEventName ? " = " : " <> ";
    eventCondition_ = QuoteName(MainFactTable) + ".[Event ID]" + op + IntToStr(eventId);
    whereText_ = "where (" + eventCondition_ + ")";
}

void TSba_GraphStatement::BuildOrderByText() {
    std::string terms;
    for (size_t i = 0; i < groupBy_.size(); ++i) {
        if (i > 0) terms += ", ";
        terms += i == 0 ? groupBy_[i].Field : groupBy_[i].Expression;
    }
    for (const auto& g : granularity_) {
        if (!terms.empty()) terms += ", ";
        terms += GranularityExpression(g);
    }
    orderByText_ = terms.empty() ? std::string() : "order by " + terms;
}

void TSba_GraphStatement::BuildClauses(int32_t eventId) {
    selectText_.clear();
    fromText_.clear();
    whereText_.clear();
    groupByText_.clear();
    orderByText_.clear();
    eventCondition_.clear();
    for (const auto& s : select_) AddSelectItem(s.Expression, s.Alias, s.Factor, s.AggregateFunction);
    for (const auto& g : granularity_) {
        // One text serves both the select list and the group-by clause, since the database must
        // see the same expression in both.
        const std::string rounding = GranularityExpression(g);
        AddSelectItem(rounding, g.Alias.empty() ? "Granu" : g.Alias, "", agNone);
        AddGroupByTerm(rounding);
    }
    // This must run before the next two loops: it removes entries they would otherwise write, and
    // it assigns the where text outright, which would wipe conditions added earlier.
    if (!EventName.empty()) ApplyEventFilter(eventId);
    for (const auto& g : groupBy_) {
        AddTable(g.Field);
        // Passed as agNone because the column reference and the group-by term are added separately
        // here; agGroupBy would add the term a second time.
        AddSelectItem(g.Expression, g.Alias, "", agNone);
        AddGroupByTerm(g.Expression);
    }
    for (const auto& w : where_) {
        AddTable(w.Field);
        AddCondition(w.Condition);
    }
    BuildOrderByText();
}

// Jet wants several joins nested in brackets, so one bracket opens per join and each join closes
// one. Joining A on x and B on y to F gives the shape ((F inner join A on (F.x = A.x)) inner join
// B on (F.y = B.y)).
void TSba_GraphStatement::BuildFromText(const std::vector<TSba_JoinTable>& joins) {
    const std::string main = TableRef(MainFactTable);
    fromText_ = "From " + std::string(joins.size(), '(') + main;
    for (const auto& j : joins) {
        const std::string table = TableRef(j.TableName);
        const std::string field = QuoteName(j.FieldName);
        fromText_ += " inner join " + table + " on (" + main + "." + field + " = " + table + "." + field + "))";
    }
}

const std::string& TSba_GraphStatement::AssembleSql(TBuildSqlFlags flags, const std::string& intoTable) {
    std::string sql;
    if (!(flags & bsNoSelect)) sql += selectText_;
    // The graph table is the target unless bsNoTarget is set; intoTable counts only with that
    // flag, and if it is empty too, the result is a plain SELECT without INTO.
    if (!(flags & bsNoTarget))
        sql += " INTO " + QuoteName(graphTableName_) + " ";
    else if (!intoTable.empty())
        sql += " INTO " + QuoteName(intoTable) + " ";
    if (!(flags & bsNoFrom)) sql += fromText_ + " ";
    if (!(flags & bsNoWhere)) sql += whereText_ + " ";
    if (!(flags & bsNoGroupBy)) sql += groupByText_ + " ";
    if (!(flags & bsNoOrderBy)) sql += orderByText_;
    sql += (flags & bsBlankEnd) ? " " : ";";
    sql_ = sql;
    return sql_;
}

std::string TSba_GraphStatement::BuildCreateTable() const {
    // As wide as the widest name column the loaders fill (255 bytes, longer names are cut to it):
    // every name a graph groups by fits on both kinds.
    const char* textType = dialect_ == TSba_SqlDialect::SqlServer ? " nvarchar(255)" : " Text (255)";
    std::string columns;
    auto add = [&](const std::string& column) {
        if (!columns.empty()) columns += ",";
        columns += column;
    };
    // In this statement an entry's expression stands as the column name and its alias as the
    // column type: "[Cost]" with "Float" gives " [Cost] Float". Lists filled for a SELECT
    // therefore do not suit it.
    for (const auto& s : select_) add(" " + s.Expression + " " + s.Alias);
    for (const auto& g : granularity_) add(" " + g.Field + " Float");
    // The name is written as given, without added brackets, so it must already be a valid column
    // name.
    for (const auto& g : groupBy_) add(" " + (g.Alias.empty() ? g.Expression : g.Alias) + textType);
    return "Create Table " + QuoteName(graphTableName_) + " ( " + columns + ")";
}

}  // namespace sba
