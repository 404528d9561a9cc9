#pragma once
// The ranges of a fact table's value per group of a joined table, as the catalogue's ranges
// statement gives them ("select min(A.Lo), max(A.Hi), <group> from (select <key>, min(<value>) as
// Lo, max(<value>) as Hi from <fact> group by <key>) as A inner join <joined> on (A.<key> =
// <joined>.<key>) group by <group> order by <group>"), from one pass over the fact rows: SQLite
// groups by sorting every row, which costs most of the statement. For SQLite databases only, whose
// text order is the bytes' order.
#include <string>
#include <vector>

#include "SbaDimension.h"

namespace sba {

class TAdoConnection;

// FactRows are statements over disjoint parts of the fact rows, each giving a row's key and value;
// past the first, each runs at the same time on a connection of its own opened as Connection is.
// GroupRows gives the key and the group of each row of the joined table. The ranges come in the
// order of their groups. False (the ranges cleared) when a row holds what the pass would not compare
// as the statement does (a value that is text or an integer past 2^53, a key that is no integer, a
// group that is no text), or when a group gets no value: the caller then runs the statement.
// Statement errors raise.
bool ScanValueRanges(TAdoConnection& connection, const std::vector<std::string>& factRows,
                     const std::string& groupRows, std::vector<TRelatedContinuousDimensionValue>& ranges);

}  // namespace sba
