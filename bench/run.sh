#!/usr/bin/env bash
# Runs the benchmarks on a built tree (never part of CTest) and ends with the table of every
# comparison: the road's figure, its reference measured in the same run, the median ratio of the
# paired rounds with its minimum and maximum, and the goal.
#   bench/run.sh [rows] [rounds]     rows default 1000000, rounds default 5
#   SBA_BUILD_DIR overrides the build folder (default build/); PG* names the server for the server kind;
#   SBA_IMPORT_PRESET picks the import matrix: quick (the default, minutes), goals (the runs the goals
#   name, half an hour), full (the whole matrix with the goal runs, several hours), later (the ten
#   imports into one session of the 10^6-sample runs only) or server (the 10^6-sample runs into the
#   server only).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SBA_BUILD_DIR:-$here/build}"
rows="${1:-1000000}"
rounds="${2:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/sba_bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
log="$work/log.txt"
psql_bin="$(command -v psql || echo psql)"
sqlite_bin="$(command -v sqlite3 || echo sqlite3)"

run() {  # run <target> <title> <command...>
    local target="$1" title="$2"
    shift 2
    cmake --build "$build_dir" --target "$target" >/dev/null
    echo "== $title" | tee -a "$log"
    "$@" 2>&1 | tee -a "$log"
}

run sba_bench_text_import "Jet text-file import of a 17-column fact table" \
    "$build_dir/bin/sba_bench_text_import" "$work/text" "$rows" "$sqlite_bin" "$rounds"
run sba_bench_loader_import "Loader road: rows written to text files and bulk-imported; peak memory at 100000 and 3000000 rows" \
    "$build_dir/bin/sba_bench_loader_import" "$work/loader" "$rows" "$psql_bin" "$rounds" 100000 3000000
run sba_bench_eve_read "Event file of $rows records read through the three reader libraries into counting callbacks" \
    "$build_dir/bin/sba_bench_eve_read" "$work/eve" "$rows"
run sba_bench_evescan "Token reader over 10^7 tokens of event records, against a plain buffered read of the same bytes" \
    "$build_dir/bin/sba_bench_evescan" "$work/evescan" 10000000
run sba_bench_graph_query "Time-series graph through the query driver (PG* environment for the server kind)" \
    "$build_dir/bin/sba_bench_graph_query" "$work/graph" "$build_dir/data" "$rows" "$sqlite_bin" "$psql_bin"
run sba_bench_raw_data "Raw data of a graph: 100000 Event_meter rows loaded with names for ids, against the sqlite3 C API" \
    "$build_dir/bin/sba_bench_raw_data" "$work/rawdata" "$build_dir/data" 100000 "$rounds"
run sba_bench_single_chart_build "Response-time graph: Build of a single chart data over $rows Event_meter rows, against the query driver's Execute of the same statement" \
    "$build_dir/bin/sba_bench_single_chart_build" "$work/single_chart" "$build_dir/data" "$rows" "$rounds"
run sba_bench_percentiles "Counting percentiles of 20 groups through the query driver" \
    "$build_dir/bin/sba_bench_percentiles" "$work/percentiles" "$build_dir/data" "$rows"
run sba_bench_kept_distributions "Aggregated import of $rows transaction samples with the percentile distributions counted against without; the Percentile graph from them against one scan of the fact rows" \
    "$build_dir/bin/sba_bench_kept_distributions" "$work/kept" "$rows" "$rounds"
run sba_bench_aggregation "Older complete-mode imports of $rows transaction samples: aggregation on against off; peak memory of a 4-hour against a 2-hour run" \
    "$build_dir/bin/sba_bench_aggregation" "$work/aggregation" "$rows" "$rounds"
run sba_bench_loader6_import "Older complete-mode import of $rows transaction samples, aggregation off, against a prepared INSERT of its Event_meter rows; peak memory of a run twice as long" \
    "$build_dir/bin/sba_bench_loader6_import" "$work/loader6" "$rows" "$rounds"
run sba_bench_sba_graph "sba graph of every shipped time graph over older runs of 10^6 and 10^7 transaction samples, its cost over the rows against one plain scan of the fact rows it reads; peak memory of sba import and sba graph at 10^7 against 10^6" \
    "$build_dir/bin/sba_bench_sba_graph" "$work/sba_graph" "$rounds"
run sba_bench_summary_statements "Session summary's star statements over an imported older run of $rows transaction samples, against hand-written aggregate-first statements of the same rows" \
    "$build_dir/bin/sba_bench_summary_statements" "$work/summary_statements" "$rows" "$rounds"
run sba_bench_summary_import "Summary-mode import of a run with $rows summary records, against a prepared INSERT of its fact rows" \
    "$build_dir/bin/sba_bench_summary_import" "$work/summary" "$build_dir/data" "$rows"
run sba_bench_upgrade_template_steps "Upgrade template methods: tree path texts to tree ids over 10^5 paths and a text column to ids, over $rows fact rows, against INSERT INTO ... SELECT copies of the same tables" \
    "$build_dir/bin/sba_bench_upgrade_template_steps" "$work/upgrade" "$build_dir/data" "$rows" "$rounds"
run sba_bench_upgrade_version_zero "Upgrade of a version-0 session with $rows Event_meter rows to the current version, against its statements replayed through the sqlite3 C API on a copy of its database" \
    "$build_dir/bin/sba_bench_upgrade_version_zero" "$work/upgrade_v0" "$build_dir/data" "$rows" "$rounds"
run sba_bench_loader7_import "Current-generation import: decoding against the import's row rate; $rows plain data points against a prepared INSERT loop" \
    "$build_dir/bin/sba_bench_loader7_import" "$work/loader7" "$rows"
run sba_bench_loader7_breakdown "Current-generation import of $rows resource downloads in kind-5 transactions, against a prepared INSERT loop of their Breakdown_meter and Event_meter rows" \
    "$build_dir/bin/sba_bench_loader7_breakdown" "$work/loader7_breakdown" "$rows"
run sba_bench_stat_engine "Statistics engine: suggested time ranges of a 10^5-point series against a plain best-split search; correlation matrix of 100 series of 5000 points against a plain Pearson loop" \
    "$build_dir/bin/sba_bench_stat_engine" "$rounds"
run sba_bench_import "Import matrix: generated runs through sba import against the INSERT limit, the shell's .import and psql's \copy of their fact rows (${SBA_IMPORT_PRESET:-quick} preset)" \
    "$build_dir/bin/sba_bench_import" "$work/import" "$build_dir/bin" "${SBA_IMPORT_PRESET:-quick}" "$rounds" "$sqlite_bin" "$work/import_matrix.csv" "$psql_bin"
run sba_bench_chart_draw "Chart of 10 line series of 720 points, 780 by 480, drawn into a bitmap against bare Cairo drawing the same polylines" \
    "$build_dir/bin/sba_bench_chart_draw" "$rounds"
run sba_bench_single_chart_rebuild "Single chart window: Rebuild of a 10-series line graph of 10^4 points each with its series info built, against the same points put on chart-layer series directly" \
    "$build_dir/bin/sba_bench_single_chart_rebuild" "$rounds"
run sba_bench_grid_view "Grid view: the continuous layout of 10 series over 10^5 time steps, against formatting the same values with FormatFloatTrimmed into a plain array" \
    "$build_dir/bin/sba_bench_grid_view" "$rounds"
run sba_bench_chart_png "PNG of a chart of 10 line series of 720 points, 780 by 480, in the standard colours, against bare Cairo drawing the same polylines and the same PNG writer" \
    "$build_dir/bin/sba_bench_chart_png" "$rounds"
run sba_bench_multidisp_png "PNG of a multi-display graph of 1000 method lines over 50 classes as the window lays its rows out, against bare Cairo and Pango drawing the same cells and the same PNG writer" \
    "$build_dir/bin/sba_bench_multidisp_png" "$rounds"
run sba_bench_breakdown_tree "Breakdown manager: SetData over a session of 100000 MsrsTreePath rows (J2EE methods with their name tables, URL requests, SARM areas), against reading the same tables as text through TAdoDataSet" \
    "$build_dir/bin/sba_bench_breakdown_tree" "$work/breakdown_tree" "$build_dir/data" 100000 "$rounds"
run sba_bench_series_build "Series info of a single graph built from a kept graph table of $rows rows (1000 keys of two group-by columns), rows grouped by key and ordered by time, against a plain SELECT * of the same table through the sqlite3 C API" \
    "$build_dir/bin/sba_bench_series_build" "$work/series_build" "$build_dir/data" "$rows" "$rounds"
run sba_bench_automation_road "Automation road over a run of $rows transactions imported through the session object: CreateSba_Report + GetGraphAsPng 780x480 against the view factory and PNG directly; GetMsrsCorrelatedValues of 100 names at 1000 values against building the merged correlation chart alone" \
    "$build_dir/bin/sba_bench_automation_road" "$work/automation_road" "$build_dir/bin" "$rows" "$rounds"
run sba_bench_html_report "HTML report of a 10-graph session through the report writer and through CreateHtmlReport, each against rendering its graph and legend images alone" \
    "$build_dir/bin/sba_bench_html_report" "$work/html_report" "$build_dir/bin" 100000 "$rounds"
run sba_bench_import_client "sba import of a run of $rows transaction samples as a client of the automation server, against the same import through AddResult in one process" \
    "$build_dir/bin/sba_bench_import_client" "$work/import_client" "$rows" "$rounds"
cp "$work/import_matrix.csv" "${SBA_BENCH_CSV:-$build_dir/import_matrix.csv}" 2>/dev/null || true

echo
echo "== Figures, references, ratios and goals (paired rounds: median [min..max])"
grep -E '^road +rows/s' "$log" | head -1 || true
grep -E ' (met|MISSED|\(none\))$' "$log" || true
grep -E '^peak memory|goal' "$log" | grep -vE ' (met|MISSED|\(none\))$' || true
if grep -q MISSED "$log"; then echo "some goals were missed"; fi
