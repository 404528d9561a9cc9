// The aggregate-first form of a star statement: the main fact table aggregated by its join keys and
// its fact-side group terms, the joined tables joined to those few rows, and the rows aggregated
// again (counts and sums added, minimums of minimums, maximums of maximums).
#include <algorithm>
#include <atomic>

#include "DbTypes.h"
#include "SbaGraphStatement.h"
#include "SqliteGroupedScan.h"
#include "SysUtils.h"

namespace sba {

namespace {

std::atomic<bool> aggregateFirst{true};
std::atomic<bool> groupedScan{true};

constexpr char kResultIdColumn[] = "Result ID";

bool NoFactorText(const std::string& factor) { return factor.empty() || factor == "[]"; }

// A single name: "[a]]b]" (unbracketed, "]]" read as "]") or a plain name.
bool NameOf(const std::string& text, std::string& name) {
    if (IsOneBracketedName(text)) {
        name.clear();
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            name += text[i];
            if (text[i] == ']') ++i;
        }
        return true;
    }
    if (!IsPlainDbName(text)) return false;
    name = text;
    return true;
}

// A column reference: a name, or a table name and a name with a "." between them outside brackets.
bool SplitColumnRef(const std::string& text, std::string& table, std::string& column) {
    table.clear();
    if (NameOf(text, column)) return true;
    bool bracketed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!bracketed && c == '[') {
            bracketed = true;
        } else if (bracketed && c == ']') {
            if (i + 1 < text.size() && text[i + 1] == ']') ++i;
            else bracketed = false;
        } else if (!bracketed && c == '.') {
            return NameOf(text.substr(0, i), table) && NameOf(text.substr(i + 1), column) && !table.empty();
        }
    }
    return false;
}

enum class TSide { Fact, Map, Unknown };

// The tables of one star statement and the columns the catalogue lists for them.
class TStar {
public:
    TStar(const std::string& main, const std::vector<TSba_JoinTable>& joins, const std::vector<TSba_StarColumn>& columns)
        : main_(main), joins_(joins), columns_(columns) {}

    const TSba_StarColumn* Find(const std::string& table, const std::string& column) const {
        for (const auto& c : columns_)
            if (SameText(c.TableName, table) && SameText(c.FieldName, column)) return &c;
        return nullptr;
    }
    bool InAJoinedTable(const std::string& column) const {
        for (const auto& j : joins_)
            if (Find(j.TableName, column)) return true;
        return false;
    }
    // The side a column reference reads; the fact column's name in factColumn. A name that both
    // sides hold, or neither, is of no side.
    TSide SideOf(const std::string& ref, std::string* factColumn = nullptr) const {
        std::string table, column;
        if (!SplitColumnRef(ref, table, column)) return TSide::Unknown;
        TSide side = TSide::Unknown;
        if (!table.empty()) {
            if (SameText(table, main_)) {
                side = Find(main_, column) ? TSide::Fact : TSide::Unknown;
            } else {
                for (const auto& j : joins_)
                    if (SameText(table, j.TableName)) side = Find(j.TableName, column) ? TSide::Map : TSide::Unknown;
            }
        } else {
            const bool fact = Find(main_, column) != nullptr, map = InAJoinedTable(column);
            side = fact == map ? TSide::Unknown : fact ? TSide::Fact : TSide::Map;
        }
        if (side == TSide::Fact && factColumn) *factColumn = column;
        return side;
    }
    bool IntegerFactColumn(const std::string& column) const {
        const TSba_StarColumn* c = Find(main_, column);
        return c && c->Integer;
    }

private:
    const std::string& main_;
    const std::vector<TSba_JoinTable>& joins_;
    const std::vector<TSba_StarColumn>& columns_;
};

// The inner statement's select list and grouping as the outer one comes to need them, and its hashed
// form (sba_grouped's scan, layout and output names) while its groups are fact columns.
class TInner {
public:
    // A fact column the outer statement reads by its own name, grouped once.
    void AddColumn(const std::string& column) {
        for (const auto& c : columns_)
            if (SameText(c, column)) return;
        columns_.push_back(column);
        Add(QuoteName(column), column, true);
        AddOutput('k', {QuoteName(column)}, QuoteName(column));
    }
    // A fact-side group term under a name of its own; the outer statement's reference to it.
    std::string AddTerm(const std::string& expression) {
        const std::string name = "sba_term" + IntToStr(terms_++);
        Add(expression, name, false);
        group_.push_back(expression);
        hashed_ = false;
        return QuoteName(name);
    }
    // A fact-side group term that is the time bucket of a fact column (a granularity's rounding), kept
    // in the hashed form as a bucket of that column.
    std::string AddBucket(const std::string& expression, const std::string& column, int64_t lower,
                          const std::string& width) {
        const std::string name = "sba_term" + IntToStr(terms_++);
        Add(expression, name, false);
        group_.push_back(expression);
        AddOutput('b', {QuoteName(column)}, QuoteName(name));
        layout_ += "/" + IntToStr(lower) + "/" + width;
        return QuoteName(name);
    }
    // A part of an aggregate, of sba_grouped's kind (its letter) over the product of factors (fact
    // columns); the outer statement's reference to it.
    std::string AddPart(const std::string& aggregate, char kind, const std::vector<std::string>& factors) {
        const std::string name = "sba_part" + IntToStr(parts_++);
        Add(aggregate, name, false);
        AddOutput(kind, factors, QuoteName(name));
        return QuoteName(name);
    }
    // The outer statement reads a fact column of the inner one as it stands.
    void ReadByOuter() { hashed_ = false; }
    void AddCondition(const std::string& condition) {
        where_ += where_.empty() ? " where (" : " and (";
        where_ += condition + ")";
    }
    // The statement in the form's three parts.
    void Fill(const std::string& table, TSba_AggregateFirstForm& form) const {
        form.InnerSelect = "SELECT " + items_ + " FROM " + TableRef(table);
        form.InnerWhere = where_;
        form.InnerColumns = inner_;
        form.InnerGroupBy = " group by ";
        for (size_t i = 0; i < group_.size(); ++i) form.InnerGroupBy += (i ? ", " : "") + group_[i];
        form.HashedInner.clear();
        form.HashedSelect.clear();
        form.HashedScan.clear();
        form.HashedLayout.clear();
        if (!hashed_ || !GroupedScanOn() || names_.size() > static_cast<size_t>(GroupedScanMaxColumns) ||
            scan_.size() > static_cast<size_t>(GroupedScanMaxColumns))
            return;
        std::string select, scan;
        for (size_t i = 0; i < names_.size(); ++i) select += (i ? ", c" : "c") + IntToStr(static_cast<int>(i)) + " AS " + names_[i];
        for (const auto& column : scan_) scan += (scan.empty() ? "" : ", ") + column;
        form.HashedSelect = "SELECT " + select;
        form.HashedScan = "SELECT " + scan + " FROM " + TableRef(table);
        form.HashedLayout = layout_;
        form.HashedInner = Hashed(form, where_, form.Inner());
    }
    // The hashed inner statement over the fact rows that Where keeps; Fallback gives the same rows
    // where sba_grouped cannot.
    static std::string Hashed(const TSba_AggregateFirstForm& form, const std::string& where, const std::string& fallback) {
        return form.HashedSelect + " FROM sba_grouped(" + QuoteSqlString(form.HashedScan + where) + ", " +
               QuoteSqlString(fallback) + ", " + QuoteSqlString(form.HashedLayout) + ")";
    }

private:
    // A column of the inner statement: a fact column by its own name, else an expression under a name.
    void Add(const std::string& expression, const std::string& name, bool grouped) {
        const std::string item = grouped ? expression : expression + " AS " + QuoteName(name);
        items_ += items_.empty() ? item : ", " + item;
        inner_.emplace_back(expression, name);
        if (grouped) group_.push_back(item);
    }
    // An output column of the hashed form: its letter and its factors' scan columns, each column
    // scanned once.
    void AddOutput(char kind, const std::vector<std::string>& factors, const std::string& name) {
        layout_ += kind;
        for (size_t i = 0; i < factors.size(); ++i) {
            const auto column = static_cast<int>(std::find(scan_.begin(), scan_.end(), factors[i]) - scan_.begin());
            if (column == static_cast<int>(scan_.size())) scan_.push_back(factors[i]);
            layout_ += (i ? "*" : "") + IntToStr(column);
        }
        names_.push_back(name);
    }
    std::string items_, where_;
    std::vector<std::pair<std::string, std::string>> inner_;
    std::vector<std::string> columns_, group_;
    int terms_ = 0, parts_ = 0;
    bool hashed_ = true;
    std::string layout_;
    std::vector<std::string> scan_, names_;
};

// The text of a list: "head a, b" or empty.
std::string ListText(const char* head, const std::vector<std::string>& terms) {
    if (terms.empty()) return std::string();
    std::string text = head;
    for (size_t i = 0; i < terms.size(); ++i) text += (i ? ", " : "") + terms[i];
    return text;
}

}  // namespace

void SetAggregateFirst(bool on) { aggregateFirst.store(on); }
bool AggregateFirstOn() { return aggregateFirst.load(); }
void SetGroupedScan(bool on) { groupedScan.store(on); }
bool GroupedScanOn() { return groupedScan.load(); }

std::string TSba_AggregateFirstForm::InnerWith(const std::string& condition) const {
    return InnerSelect + (InnerWhere.empty() ? " where (" : InnerWhere + " and (") + condition + ")" + InnerGroupBy;
}

std::string TSba_AggregateFirstForm::FastInnerWith(const std::string& condition) const {
    if (HashedInner.empty()) return InnerWith(condition);
    return TInner::Hashed(*this, (InnerWhere.empty() ? " where (" : InnerWhere + " and (") + condition + ")",
                          InnerWith(condition));
}

std::string TSba_GraphStatement::AggregateFirstSql(const std::vector<TSba_JoinTable>& joins,
                                                   const std::vector<TSba_StarColumn>& columns) const {
    TSba_AggregateFirstForm form;
    return AggregateFirstForm(joins, columns, form) ? form.Sql() : std::string();
}

bool TSba_GraphStatement::AggregateFirstForm(const std::vector<TSba_JoinTable>& joins,
                                             const std::vector<TSba_StarColumn>& columns,
                                             TSba_AggregateFirstForm& form, bool byResult) const {
    if (!AggregateFirstOn() || dialect_ != TSba_SqlDialect::Jet || joins.empty() || MainFactTable.empty()) return false;
    const TStar star(MainFactTable, joins, columns);
    TInner inner;
    bool perResult = false;
    for (const auto& j : joins) {
        if (!star.IntegerFactColumn(j.FieldName)) return false;
        inner.AddColumn(j.FieldName);
        perResult = perResult || SameText(j.FieldName, kResultIdColumn);
    }
    if (byResult && !perResult && star.IntegerFactColumn(kResultIdColumn)) {
        inner.AddColumn(kResultIdColumn);
        perResult = true;
    }
    // The outer statement's select items, group terms and conditions; a term of the fact side reads
    // the inner statement's column.
    std::vector<std::string> items, group, where;
    const std::string none;
    // A group term: as written on the map side, or of the fact side's column read by its own name, or
    // (given an alias) an expression of fact columns read under an inner name. False for any other.
    auto groupTerm = [&](const std::string& field, const std::string& expression, bool aliased,
                         std::string& outer) -> bool {
        std::string column, table, name;
        const bool plain = SplitColumnRef(expression, table, name);
        const TSide side = star.SideOf(plain ? expression : field, &column);
        if (side == TSide::Map) {
            outer = expression;
            return true;
        }
        if (side != TSide::Fact) return false;
        if (plain) {
            inner.AddColumn(column);
            inner.ReadByOuter();
            outer = expression;
            return true;
        }
        if (!aliased) return false;
        outer = inner.AddTerm(expression);
        return true;
    };
    // An aggregate's argument: one column of the fact table.
    auto factArgument = [&](const std::string& text) { return star.SideOf(text) == TSide::Fact; };

    for (const auto& s : select_) {
        const uint8_t code = s.AggregateFunction;
        const std::string& e = s.Expression;
        const std::string& f = s.Factor;
        const bool factor = !NoFactorText(f);
        if (code == agGroupBy) {
            std::string term;
            if (!groupTerm(e, e, false, term)) return false;
            items.push_back(SelectItem(term, s.Alias, none, agGroupBy));
            group.push_back(term);
            continue;
        }
        const bool needsArgument = code != agCount && code != agCountG && code != agInterval;
        if (needsArgument && (!factArgument(e) || (factor && !factArgument(f)))) return false;
        const std::string sum = factor ? "Sum(" + e + "*" + f + ")" : "Sum(" + e + ")";
        const std::vector<std::string> summed = factor ? std::vector<std::string>{e, f} : std::vector<std::string>{e};
        auto perGranularity = [&](std::string text) {
            for (const auto& g : granularity_) text += "/" + g.Granularity;
            return text;
        };
        std::string item;
        switch (code) {
            case agSum: item = "Sum(" + inner.AddPart(sum, 's', summed) + ")"; break;
            case agSumG: item = perGranularity("Sum(" + inner.AddPart(sum, 's', summed) + ")"); break;
            case agCount: item = "Sum(" + inner.AddPart("Count(*)", 'c', {}) + ")"; break;
            case agCountG: item = perGranularity("Sum(" + inner.AddPart("Count(*)", 'c', {}) + ")"); break;
            case agMax: item = "Max(" + inner.AddPart("Max(" + e + ")", 'M', {e}) + ")"; break;
            case agMin: item = "Min(" + inner.AddPart("Min(" + e + ")", 'm', {e}) + ")"; break;
            case agSumSquares:
                item = "Sum(" +
                       (factor ? inner.AddPart("Sum((" + f + ")*(" + e + ")*(" + e + "))", 's', {f, e, e})
                               : inner.AddPart("Sum((" + e + ")*(" + e + "))", 's', {e, e})) +
                       ")";
                break;
            case agAvg:
                if (factor) {
                    const std::string top = inner.AddPart("sum((" + e + ")*(" + f + "))", 's', {e, f});
                    item = "Sum(" + top + ")/Sum(" + inner.AddPart("sum(" + f + ")", 's', {f}) + ")";
                } else {
                    // The dialect's "/" divides as floats: an average of whole numbers stays a float.
                    const std::string total = inner.AddPart("Sum(" + e + ")", 's', {e});
                    item = "Sum(" + total + ")/Sum(" + inner.AddPart("Count(" + e + ")", 'n', {e}) + ")";
                }
                break;
            case agInterval: {
                double product = 1;
                for (const auto& g : granularity_) product *= StrToFloat(g.Granularity);
                item = FloatToDotText(product);
                break;
            }
            default: return false;  // not made of parts, or no aggregate
        }
        items.push_back(item + AliasPart(s.Alias, code));
    }
    for (const auto& g : granularity_) {
        std::string term, table, column;
        if (SplitColumnRef(g.Field, table, column) && star.SideOf(g.Field, &column) == TSide::Fact)
            term = inner.AddBucket(GranularityExpression(g), column, GranularityLowerEnd(g), g.Granularity);
        else if (!groupTerm(g.Field, GranularityExpression(g), true, term))
            return false;
        items.push_back(SelectItem(term, g.Alias.empty() ? "Granu" : g.Alias, none, agNone));
        group.push_back(term);
    }
    std::string eventColumn;
    if (!EventName.empty() && !NoEventNameColumn) eventColumn = "," + QuoteSqlString(ShownEventName) + " As EventName ";
    if (!eventCondition_.empty()) inner.AddCondition(eventCondition_);
    std::vector<std::string> groupByTerms;
    for (const auto& g : groupBy_) {
        std::string term;
        if (!groupTerm(g.Field, g.Expression, !g.Alias.empty(), term)) return false;
        groupByTerms.push_back(term);
        group.push_back(term);
    }
    for (const auto& w : where_) {
        const TSide side = star.SideOf(w.Field);
        if (side == TSide::Fact) inner.AddCondition(w.Condition);
        else if (side == TSide::Map) where.push_back("(" + w.Condition + ")");
        else return false;
    }
    if (group.empty() || select_.empty()) return false;
    // The order as written: the first group-by entry by its field, which must then be a term.
    std::vector<std::string> order;
    for (size_t i = 0; i < groupBy_.size(); ++i) {
        if (i > 0) {
            order.push_back(groupByTerms[i]);
            continue;
        }
        // Ordered by a column that is not its group term, the rows of one term would come in no set order.
        const std::string& field = groupBy_[0].Field;
        if (field != groupBy_[0].Expression || groupByTerms[0] != field) return false;
        order.push_back(field);
    }
    for (size_t i = 0; i < granularity_.size(); ++i) order.push_back(group[group.size() - groupBy_.size() - granularity_.size() + i]);

    std::string select = Top >= 0 ? "SELECT TOP " + IntToStr(Top) + " " : "SELECT ";
    for (size_t i = 0; i < items.size(); ++i) select += (i ? ", " : "") + items[i];
    select += eventColumn;
    for (size_t i = 0; i < groupBy_.size(); ++i) {
        // A term read under an inner name keeps the entry's alias; any other is the entry as written.
        select += ", " + SelectItem(groupByTerms[i], groupBy_[i].Alias, none, agNone);
    }
    const std::string main = TableRef(MainFactTable);
    std::string tail = " AS " + QuoteName(MainFactTable);
    for (const auto& j : joins) {
        const std::string table = TableRef(j.TableName);
        const std::string field = QuoteName(j.FieldName);
        tail += " inner join " + table + " on (" + main + "." + field + " = " + table + "." + field + "))";
    }
    std::string whereText;
    for (size_t i = 0; i < where.size(); ++i) whereText += (i ? " and " : "where ") + where[i];
    inner.Fill(MainFactTable, form);
    form.OuterHead = select + " INTO " + QuoteName(graphTableName_) + " From " + std::string(joins.size(), '(');
    form.OuterTail = tail + " " + whereText + " " + ListText("group by ", group) + " " + ListText("order by ", order) + ";";
    form.PerResult = perResult;
    return true;
}

}  // namespace sba
