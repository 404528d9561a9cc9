#pragma once
// The records in which a graph describes its statement to the graph query driver, the aggregate and
// result-set codes, and the capacities of the driver's lists.
#include <cstdint>
#include <string>

namespace sba {

// Capacities of the driver's lists; an addition beyond one is refused.
constexpr int MaxSelectEntries = 101;
constexpr int MaxWhereEntries = 101;
constexpr int MaxReferencedColumns = 101;
constexpr int MaxGroupByEntries = 11;
constexpr int MaxGranularityEntries = 11;

// Aggregate codes of a select entry.
constexpr uint8_t agNone = 0;
constexpr uint8_t agSum = 1;
constexpr uint8_t agAvg = 2;
constexpr uint8_t agStd = 3;
constexpr uint8_t agMax = 4;
constexpr uint8_t agMin = 5;
constexpr uint8_t agCount = 6;
constexpr uint8_t agCountG = 7;
constexpr uint8_t agSumG = 8;
constexpr uint8_t agInterval = 9;
constexpr uint8_t agAll = 10;
constexpr uint8_t agSumSquares = 11;
constexpr uint8_t agGroupBy = 12;

// Result-set codes: what a select entry's column means to the graph's readers.
constexpr uint8_t rsNone = 0;
constexpr uint8_t rsAggSum = 1;
constexpr uint8_t rsYValue = 2;
constexpr uint8_t rsMinValue = 3;
constexpr uint8_t rsMaxValue = 4;
constexpr uint8_t rsSumSquaresValue = 5;
constexpr uint8_t rsCountValue = 6;
constexpr uint8_t rsDescribeId = 7;

struct TSelectStringStructure {
    std::string Expression;
    std::string Alias;
    std::string Factor;  // "[]" or empty: none
    uint8_t AggregateFunction = agNone;
    uint8_t ResultSetFunction = rsNone;
};

struct TFilterStructure {
    std::string Field;      // the column the condition tests
    std::string Condition;  // an SQL condition
};

struct TGroupByStructure {
    std::string Field;
    std::string Expression;
    std::string Alias;
};

struct TGranularityStructure {
    std::string Field;        // the column to round
    std::string Granularity;  // the bucket width in the column's unit
    std::string Alias;
    int32_t ColumnIndex = 0;  // the column's index in the result, set during row processing
    bool HasRange = false;    // the caller knows the filtered range of the column
    double RangeMin = 0;
    double RangeMax = 0;
};

struct TPercentileStoreProcedureStructure {
    std::string ValueExpression;
    std::string ValueAlias;
    std::string Options;
    std::string CountExpression;
};

// The dialect of the statements: kind 2 is SQL Server, every other kind Jet.
enum class TSba_SqlDialect { Jet, SqlServer };
inline TSba_SqlDialect SqlDialectOfKind(int kind) {
    return kind == 2 ? TSba_SqlDialect::SqlServer : TSba_SqlDialect::Jet;
}

// Parts of the statement that BuildSql's flags leave out (one bit each).
using TBuildSqlFlags = uint8_t;
constexpr TBuildSqlFlags bsNoSelect = 1u << 0;
constexpr TBuildSqlFlags bsNoTarget = 1u << 1;   // with an IntoTable: INTO that table instead
constexpr TBuildSqlFlags bsNoFrom = 1u << 2;
constexpr TBuildSqlFlags bsNoWhere = 1u << 3;
constexpr TBuildSqlFlags bsNoGroupBy = 1u << 4;
constexpr TBuildSqlFlags bsNoOrderBy = 1u << 5;
constexpr TBuildSqlFlags bsBlankEnd = 1u << 6;   // a blank instead of ";"

// Name to code by exact, case-sensitive comparison; 0 for an unknown name.
uint8_t AggregateFunctionFromName(const std::string& name);
uint8_t ResultSetAggregateFunctionFromName(const std::string& name);
// Code to name; empty for an unknown code.
std::string AggregateFunctionName(uint8_t code);
std::string ResultSetAggregateFunctionName(uint8_t code);

}  // namespace sba
