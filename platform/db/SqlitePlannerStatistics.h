#pragma once
// Table sizes for SQLite's query planner once a bulk load has added rows. A full ANALYZE reads every
// row of every table, and a session's fact tables grow with each result; so a large table without an
// index is given its largest rowid as its row count (exact while no row was deleted, and a look-up
// instead of a scan), and every other table is analysed as it is.
#include <cstdint>

namespace sba {

class TDbSession;

// The size from which a table without an index is estimated rather than counted.
inline constexpr int64_t kPlannerEstimateFrom = 100000;

// All or nothing; database errors pass on. False, with nothing done, when the session is no SQLite
// connection.
bool UpdateSqlitePlannerStatistics(TDbSession& session, int64_t estimateFrom = kPlannerEstimateFrom);

}  // namespace sba
