#pragma once
// The rows of the fact tables of a file database as `sba import` last counted them, with each
// table's highest row id then, in the table "TableRowCounts". A further import takes a table's count
// from there while the table's highest row id is still the one recorded, so that it never counts the
// rows of the results imported before it; any other table is counted. Fact rows change otherwise
// only as a result's rows are removed (or the session is upgraded), which forgets every count.
#include <cstdint>
#include <map>
#include <string>

namespace sba {

class TAdoConnection;

inline constexpr char kTableRowCountsTable[] = "TableRowCounts";

struct TSba_TableRowCount {
    int64_t Rows = 0;
    int64_t RowMark = 0;  // the table's highest row id when its rows were counted (0: none)
};

// The counts by table name (upper case); empty without the table. Statement errors raise.
std::map<std::string, TSba_TableRowCount> ReadTableRowCounts(TAdoConnection& connection);

// Replaces the recorded counts by Counts (by table name) in one transaction of its own. Statement
// errors raise, with nothing changed.
void WriteTableRowCounts(TAdoConnection& connection, const std::map<std::string, TSba_TableRowCount>& counts);

// Forgets every recorded count (raises when it cannot); nothing on a database without them.
void ForgetTableRowCounts(TAdoConnection& connection);

// The table of the counts, in any case.
bool IsTableRowCountsTable(const std::string& name);

}  // namespace sba
