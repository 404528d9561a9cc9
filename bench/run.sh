#!/usr/bin/env bash
# Runs the benchmarks on a built tree (never part of CTest).
#   bench/run.sh [rows]      SBA_BUILD_DIR overrides the build folder (default build/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SBA_BUILD_DIR:-$here/build}"
rows="${1:-1000000}"
cmake --build "$build_dir" --target sba_bench_text_import >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/sba_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "== Jet text-file import of a 17-column fact table"
"$build_dir/bin/sba_bench_text_import" "$work" "$rows" "$(command -v sqlite3)"

cmake --build "$build_dir" --target sba_bench_eve_read >/dev/null
echo "== Event file of $rows records read through the three reader libraries into counting callbacks"
"$build_dir/bin/sba_bench_eve_read" "$work/eve" "$rows"

cmake --build "$build_dir" --target sba_bench_loader_import >/dev/null
echo "== Loader road: fact rows written to text files and bulk-imported (PG* environment for the server kind)"
"$build_dir/bin/sba_bench_loader_import" "$work/loader" "$rows" "$(command -v psql || echo psql)"
echo "== The same road with a tenth of the rows (peak memory must not follow the row count)"
"$build_dir/bin/sba_bench_loader_import" "$work/loader" "$((rows / 10))" "$(command -v psql || echo psql)"

cmake --build "$build_dir" --target sba_bench_evescan >/dev/null
echo "== Token reader over 10^7 tokens of event records, against a plain buffered read of the same bytes"
"$build_dir/bin/sba_bench_evescan" "$work/evescan" 10000000

cmake --build "$build_dir" --target sba_bench_graph_query >/dev/null
echo "== Time-series graph through the query driver (PG* environment for the server kind)"
"$build_dir/bin/sba_bench_graph_query" "$work/graph" "$build_dir/data" "$rows" "$(command -v sqlite3)" "$(command -v psql || echo psql)"

cmake --build "$build_dir" --target sba_bench_percentiles >/dev/null
echo "== Counting percentiles of 20 groups through the query driver"
"$build_dir/bin/sba_bench_percentiles" "$work/percentiles" "$build_dir/data" "$rows"

cmake --build "$build_dir" --target sba_bench_aggregation >/dev/null
echo "== Aggregation during import: $rows transaction samples, aggregation on against off; peak memory of 4-hour against 2-hour runs"
"$build_dir/bin/sba_bench_aggregation" "$work/aggregation" "$rows"

cmake --build "$build_dir" --target sba_bench_summary_import >/dev/null
echo "== Summary-mode import of a run with $rows summary records, against a prepared INSERT of its fact rows"
"$build_dir/bin/sba_bench_summary_import" "$work/summary" "$build_dir/data" "$rows"

cmake --build "$build_dir" --target sba_bench_loader7_import >/dev/null
echo "== Current-generation import: decoding against the import's row rate; $rows plain data points against a prepared INSERT loop"
"$build_dir/bin/sba_bench_loader7_import" "$work/loader7" "$rows"
