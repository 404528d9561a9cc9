#pragma once
// The ranges of a fact table's value per group of a joined table, as the catalogue's ranges
// statement gives them ("select min(A.Lo), max(A.Hi), <group> from (select <key>, min(<value>) as
// Lo, max(<value>) as Hi from <fact> group by <key>) as A inner join <joined> on (A.<key> =
// <joined>.<key>) group by <group> order by <group>"), from one pass over the fact rows that holds
// the keys' ranges in a hash: SQLite groups by sorting every row, which costs most of the statement.
// For SQLite databases only, whose text order is the bytes' order.
#include <string>
#include <vector>

#include "SbaDimension.h"

namespace sba {

class TAdoConnection;

// The fact rows: those of Table (quoted) that each of Conditions keeps (" where ...", or "" for every
// row), the conditions keeping disjoint parts of them; Key and Value are their columns (quoted).
struct TSba_ValueRangeRows {
    std::string Table, Key, Value;
    std::vector<std::string> Conditions;
};

// Each part's ranges per key come from one pass over its rows (sba_grouped); past the first part,
// each runs at the same time on a connection of its own opened as Connection is. GroupRows gives the
// key and the group of each row of the joined table. The ranges come in the order of their groups.
// False (the ranges cleared) when a row holds what the pass would not compare as the statement does
// (a value that is text or an integer past 2^53, a key that is no integer, a group that is no text),
// or when a group gets no value: the caller then runs the statement. Statement errors raise.
bool ScanValueRanges(TAdoConnection& connection, const TSba_ValueRangeRows& factRows, const std::string& groupRows,
                     std::vector<TRelatedContinuousDimensionValue>& ranges);

}  // namespace sba
