#pragma once
// The settings of the PostgreSQL server of the PG* environment that change how fast it loads and
// aggregates, as one line of a benchmark's output (the test command's server, scripts/test-server.sh,
// runs with fsync and full-page writes off and listens on 127.0.0.1 only), read through psql.
#include <string>

#include "ChildProcess.h"

namespace sba::bench {

inline std::string PgServerSettings(const std::string& psql) {
    static const char* const Sql =
        "SELECT 'PostgreSQL ' || current_setting('server_version') || '; ' || string_agg(name || ' ' || "
        "current_setting(name), ', ' ORDER BY name) FROM pg_settings WHERE name IN ('fsync', 'full_page_writes', "
        "'synchronous_commit', 'wal_level', 'shared_buffers', 'max_wal_size', 'work_mem', "
        "'max_parallel_workers_per_gather', 'listen_addresses')";
    std::string quoted = "'";
    for (const char* c = Sql; *c; ++c) quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    quoted += "'";
    const TProcessResult r = RunProcess({"/bin/sh", "-c", psql + " -X -A -t -q -d postgres -c " + quoted});
    std::string line = r.Output;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return r.Status == 0 && !line.empty() ? line : "settings unknown (psql: " + line + ")";
}

}  // namespace sba::bench
