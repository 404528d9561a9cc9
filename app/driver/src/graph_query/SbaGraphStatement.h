#pragma once
// The statement model of the graph query driver: the select, where, group-by and granularity lists,
// the referenced columns, and the text of the SELECT ... INTO statement and of the graph table's
// CREATE TABLE statement in either dialect. It asks no database: the driver looks up the event id
// and the joined tables and hands them in.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SbaDriverTypes.h"

namespace sba {

// One row of the join-table query: a dimension table joined to the main fact table on FieldName.
struct TSba_JoinTable {
    std::string TableName;
    std::string FieldName;
};

// A column of the main fact table or of a table joined to it, as the catalogue lists it.
struct TSba_StarColumn {
    std::string TableName;
    std::string FieldName;
    bool Integer = false;
};

// The aggregate-first form of a star statement in its parts: the inner statement that aggregates the
// main fact table by its join keys and fact-side group terms, and the outer statement around a
// source of the inner statement's rows (the inner statement itself, or a table holding its rows).
struct TSba_AggregateFirstForm {
    std::string InnerSelect;   // "SELECT ... FROM [fact]"
    std::string InnerWhere;    // " where (...) and (...)", or empty
    std::string InnerGroupBy;  // " group by ..."
    // The inner statement's columns in order: each one's expression and its name in the rows.
    std::vector<std::pair<std::string, std::string>> InnerColumns;
    std::string OuterHead;     // up to the source
    std::string OuterTail;     // from the source's alias on
    // The inner statement's rows made in one pass over the fact table, its groups held in a hash
    // (sba_grouped, which runs the inner statement itself where it cannot give the same rows that
    // way); empty where the groups are not all fact columns or time buckets of one, or the outer
    // statement reads one as it stands (the declared type then comes from the inner statement's column).
    std::string HashedInner;
    // Its parts: the select list over sba_grouped's columns, and the scan without its conditions.
    std::string HashedSelect, HashedScan, HashedLayout;
    // The inner rows are per result: the fact table's "Result ID" is one of their group columns.
    bool PerResult = false;

    std::string Inner() const { return InnerSelect + InnerWhere + InnerGroupBy; }
    // The inner statement restricted further by a condition on the fact table.
    std::string InnerWith(const std::string& condition) const;
    // The same rows in one pass where the form has its hashed inner statement, else InnerWith.
    std::string FastInnerWith(const std::string& condition) const;
    // The outer statement reading Source, which stands where the bracketed inner statement stands.
    std::string Outer(const std::string& source) const { return OuterHead + source + OuterTail; }
    std::string Sql() const { return Outer("(" + (HashedInner.empty() ? Inner() : HashedInner) + ")"); }
};

// Whether statements of the star shape on the file database aggregate the main fact table first
// (on unless switched off; off, every statement runs as written).
void SetAggregateFirst(bool on);
bool AggregateFirstOn();
// Whether that form's inner statement holds its groups in a hash where it can (on unless switched off;
// off, SQLite groups them).
void SetGroupedScan(bool on);
bool GroupedScanOn();

class TSba_GraphStatement {
public:
    TSba_GraphStatement() = default;
    virtual ~TSba_GraphStatement() = default;

    // Set by the caller after each reset.
    std::string MainFactTable;
    int32_t Top = -1;  // row limit, -1 for none
    // Event filter: empty EventName = none.
    std::string EventName;
    std::string ShownEventName;
    bool NoEventNameColumn = false;

    TSba_SqlDialect Dialect() const { return dialect_; }
    void SetDialect(TSba_SqlDialect dialect) { dialect_ = dialect; }
    const std::string& GraphTableName() const { return graphTableName_; }

    // Empties the main fact table, the clause texts, the lists and the referenced columns, clears
    // NoEventNameColumn and sets Top to -1; the event filter names stay.
    void ResetStatement();

    // Lists. Additions beyond a list's capacity and indexes outside a list raise Exception.
    void AddSelect(const std::string& expression, const std::string& alias, const std::string& factor,
                   uint8_t aggregateFunction, uint8_t resultSetFunction);
    void SetSelect(int index, const std::string& expression, const std::string& alias, const std::string& factor,
                   uint8_t aggregateFunction, uint8_t resultSetFunction);
    void ClearSelect();
    bool HasSumSelect() const;
    void AddWhere(const std::string& field, const std::string& condition);
    void RemoveWhere(int index);
    void AddGroupBy(const std::string& field, const std::string& expression, const std::string& alias);
    void RemoveGroupBy(int index);
    // The width must be a positive number; it is kept written with "." ("0.25", "5").
    void AddGranularity(const std::string& field, const std::string& granularity, const std::string& alias,
                        bool hasRange, double rangeMin, double rangeMax);
    void ClearGranularity();
    // Adds a column reference unless it is empty or already held (exact comparison).
    void AddTable(const std::string& column);

    const std::vector<TSelectStringStructure>& SelectEntries() const { return select_; }
    const std::vector<TFilterStructure>& WhereEntries() const { return where_; }
    const std::vector<TGroupByStructure>& GroupByEntries() const { return groupBy_; }
    const std::vector<TGranularityStructure>& GranularityEntries() const { return granularity_; }
    const std::vector<std::string>& ReferencedColumns() const { return referencedColumns_; }

    // Building, in the order BuildSql runs it: the select, where, group-by and order-by clauses from
    // the lists (eventId is the event map id of EventName, used only when EventName is not empty);
    // then the from clause from the joined tables; then the statement.
    void BuildClauses(int32_t eventId);
    void BuildFromText(const std::vector<TSba_JoinTable>& joins);
    const std::string& AssembleSql(TBuildSqlFlags flags, const std::string& intoTable);

    // The statement that gives the rows of AssembleSql(0, "") by aggregating the main fact table by its
    // join keys and its fact-side group terms first, joining the joined tables to those rows and
    // aggregating them again. Only for the Jet dialect, after BuildClauses, where every join key is an
    // integer column of the fact table, every aggregate adds up from parts (counts, sums, minimums,
    // maximums, sums of squares, averages as a sum over a count) over fact columns and every group
    // term and condition names a column of one side; empty for any other statement.
    std::string AggregateFirstSql(const std::vector<TSba_JoinTable>& joins,
                                  const std::vector<TSba_StarColumn>& columns) const;
    // The same form in its parts; false (Form untouched) where AggregateFirstSql is empty. With
    // ByResult, the inner rows are also grouped by the fact table's integer "Result ID" where it has
    // one (the outer statement adds them up over the results as over any other inner group).
    bool AggregateFirstForm(const std::vector<TSba_JoinTable>& joins, const std::vector<TSba_StarColumn>& columns,
                            TSba_AggregateFirstForm& form, bool byResult = false) const;

    // The graph table's CREATE TABLE statement from the current lists.
    std::string BuildCreateTable() const;

    // The select item of one entry with its " as [alias]" part.
    std::string SelectItem(const std::string& expression, const std::string& alias, const std::string& factor,
                           uint8_t aggregateFunction) const;
    // The " as [alias]" part of a select item (the code's default alias when alias is empty); empty
    // for a code without one.
    std::string AliasPart(const std::string& alias, uint8_t aggregateFunction) const;
    // The rounding expression of a granularity entry, and the whole number it counts the buckets from.
    std::string GranularityExpression(const TGranularityStructure& entry) const;
    static int64_t GranularityLowerEnd(const TGranularityStructure& entry);

    const std::string& Sql() const { return sql_; }
    const std::string& SelectText() const { return selectText_; }
    const std::string& FromText() const { return fromText_; }
    const std::string& WhereText() const { return whereText_; }
    const std::string& GroupByText() const { return groupByText_; }
    const std::string& OrderByText() const { return orderByText_; }

protected:
    void SetGraphTableNameText(const std::string& name) { graphTableName_ = name; }
    // Appends a select item to the select text ("SELECT " or "SELECT TOP n " before the first).
    void AddSelectItem(const std::string& expression, const std::string& alias, const std::string& factor,
                       uint8_t aggregateFunction);
    void ClearSelectText() { selectText_.clear(); }
    std::vector<TGranularityStructure>& MutableGranularityEntries() { return granularity_; }
    std::vector<TFilterStructure>& MutableWhereEntries() { return where_; }

private:
    void AddGroupByTerm(const std::string& term);
    void AddCondition(const std::string& condition);
    void ApplyEventFilter(int32_t eventId);
    void BuildOrderByText();

    TSba_SqlDialect dialect_ = TSba_SqlDialect::Jet;
    std::string graphTableName_;
    std::string sql_;
    std::string whereText_, groupByText_, orderByText_, selectText_, fromText_;
    // The event filter's condition on the main fact table, empty without an event filter.
    std::string eventCondition_;
    std::vector<TSelectStringStructure> select_;
    std::vector<TFilterStructure> where_;
    std::vector<TGroupByStructure> groupBy_;
    std::vector<TGranularityStructure> granularity_;
    std::vector<std::string> referencedColumns_;
};

}  // namespace sba
