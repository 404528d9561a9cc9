#pragma once
// sba_grouped(scan, grouped, layout), a table-valued function on every SQLite connection: the rows
// of `grouped` ("SELECT <keys and aggregates> FROM t [where ...] group by <keys>", in the Jet
// dialect), made in one pass over `scan` (the same FROM and WHERE, selecting the keys and the
// aggregates' arguments ungrouped) with the groups held in a hash instead of SQLite's sort. `layout`
// has an entry per column of `grouped`: k a key, c Count(*), n Count(x), s Sum(x), m Min(x), M Max(x),
// each letter but c followed by the number of the scan column it reads (from 0), a sum's letter by
// one or more numbers joined by "*", the product of those columns. So "k0k1cs2*3M2" reads
// "SELECT a, b, Count(*), Sum(x*y), Max(x) ... group by a, b" from "SELECT a, b, x, y ...". A key
// may also be a time bucket of a scan column: b, the column's number, "/", a whole number m and "/",
// a positive width g (a number as the statement writes it) stand for the key the Jet dialect gives
// as "(((int((x-m)/g))*g) + m)", computed in the pass; so "k0b1/0/64s2" reads "SELECT a,
// (((int((t-0)/64))*64) + 0), Sum(x) ... group by a, (((int((t-0)/64))*64) + 0)" from "SELECT a, t,
// x ...". The function's columns are c0, c1, ...
//
// The values are SQLite's own: counts, minimums and maximums exactly, products as SQLite multiplies,
// sums added in the rows' order as SQLite adds them (its sort keeps that order within a group).
// Whatever this pass cannot answer so (a key that is no whole number, a text or blob to aggregate,
// bucket or multiply, a whole-number product or sum past 64 bits, more than GroupedScanMaxGroups
// groups, a float sum where the library compensates its sums) makes it run `grouped` itself
// instead, so the rows are those of `grouped` in every case.
#include <cstddef>

struct sqlite3;

namespace sba {

inline constexpr int GroupedScanMaxColumns = 64;
inline constexpr size_t GroupedScanMaxGroups = 1 << 16;

// Registers sba_grouped on a connection.
void RegisterGroupedScan(sqlite3* db);

}  // namespace sba
