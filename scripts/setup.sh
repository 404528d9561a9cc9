#!/usr/bin/env bash
# One entry point for a fresh Debian machine: installs what the build needs, configures, builds,
# then runs the main job ("demo") or every test ("test"). "build" stops after the build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
action="${1:-build}"
build_dir="${SBA_BUILD_DIR:-$here/build}"

packages=(build-essential cmake ninja-build pkg-config libsqlite3-dev sqlite3 libpq-dev libssl-dev postgresql
          libcairo2-dev libpango1.0-dev fonts-dejavu-core libjpeg62-turbo-dev libpng-dev zlib1g-dev libxml2-dev libgtest-dev libgif-dev
          libxlsxwriter-dev python3-openpyxl lld)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Each library's files compile in batches (cmake/Sba.cmake, SBA_UNITY_BUILD).
configure() {  # build folder, further CMake arguments
  local dir="$1"; shift
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSBA_UNITY_BUILD=ON "$@" \
    ${SBA_CMAKE_ARGS:-} >/dev/null
}

# Without targets the whole tree (libraries, programs, tests, benchmarks).
configure_and_build() {  # targets
  configure "$build_dir"
  cmake --build "$build_dir" -j "$(nproc)" ${1:+--target "$@"}
}

# What the main job runs: the host with the automation server and our libraries it loads, the run
# generator, the output checker, and the data directory with the page support files.
main_job_targets=(sba gen_run check_outputs sba_reader_libraries sba_data_files sba_template_databases
                  sba_html_support_files)

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, then the "threaded" tests once more
# under ThreadSanitizer, each tree in a build folder of its own (the ThreadSanitizer one builds only their
# programs and what they link). The sanitizer builds leave the benchmarks out: the plain build is for the
# main job and the benchmarks. Tests wait at times (on their child processes' sleeps, on servers), so the
# ThreadSanitizer tree is built beside the AddressSanitizer tests at the lowest priority: it takes the
# processors only while no test wants them. Both test runs run to their end; the exit status is the first
# failure's.
run_tests_under_sanitizers() {
  local thread_dir="$build_dir-thread" address_dir="$build_dir-address" jobs
  jobs="$(nproc)"
  configure "$address_dir" -DSBA_SANITIZE=address -DSBA_BENCHMARKS=OFF
  configure "$thread_dir" -DSBA_SANITIZE=thread -DSBA_BENCHMARKS=OFF
  cmake --build "$address_dir" -j "$jobs"
  local thread_log="$thread_dir/build.log" status=0 rc
  echo "Building the ThreadSanitizer tree beside the tests (its output: $thread_log)"
  # In the command's own session: the kernel's per-session scheduling groups would otherwise give it
  # the share of a session of its own whatever its priority.
  nice -n 19 cmake --build "$thread_dir" -j "$jobs" --target sba_threaded_tests >"$thread_log" 2>&1 &
  background_build=$!
  # Leak checks are for the tests labelled "memcheck" (cmake/Sba.cmake sets them per test). The others
  # run without them; among them are the ones that load the automation server library and unload it
  # again, whose process-wide state has no reference left once the library is gone, so the checker
  # would count it as lost.
  ctest --test-dir "$address_dir" --output-on-failure -j "$jobs" || status=$?
  if ! wait "$background_build"; then
    background_build=""
    tail -n 50 "$thread_log"
    echo "The ThreadSanitizer build failed (the whole output: $thread_log)"
    return 1
  fi
  background_build=""
  TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/tsan.supp}" \
    ctest --test-dir "$thread_dir" -L threaded --output-on-failure -j "$jobs" || { rc=$?; [ "$status" -ne 0 ] || status=$rc; }
  return "$status"
}

# Stops a process and all its descendants.
kill_tree() {  # pid
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

# What the command will do, before anything else (the configure step prints nothing).
case "$action" in
  build) echo "Configuring and building the whole tree into $build_dir." ;;
  demo)
    echo "The main job: configuring and building ${#main_job_targets[@]} targets into $build_dir, then generating" \
         "a run of each result generation, importing each into a session and checking its rows against" \
         "the run's manifest, then taking the first session down the road (graphs, HTML report," \
         "spreadsheets, statistics) and checking every output." ;;
  test)
    echo "Configuring and building every program but the benchmarks into $build_dir-address, running every" \
         "test there, then the threaded tests once more under ThreadSanitizer in $build_dir-thread." ;;
esac
install_packages

case "$action" in
  build) configure_and_build ;;
  demo)
    configure_and_build "${main_job_targets[@]}"
    # Generate a small run of each result generation, import each into an SQLite session, print the
    # rows per table and compare them with the run's manifest; then drive the older run's session down
    # the whole road (graphs with their images, the HTML report, spreadsheets, statistics) and check
    # everything the road wrote.
    demo_dir="$(mktemp -d)"
    # The job's own installation settings: a Windows folder of its own (no product ini, the defaults).
    export SBA_WINDOWS_DIR="$demo_dir/windows"
    mkdir -p "$SBA_WINDOWS_DIR"
    # Every table of the manifest's [Tables]; the import prints only the tables that hold rows.
    matches() {  # manifest, printed rows
      awk -F= 'NR == FNR { if ($0 ~ /^\[/) inside = ($0 == "[Tables]"); else if (inside && NF == 2) want[$1] = $2; next }
               NF == 2 { got[$1] = $2 }
               END { bad = 0; for (t in want) if (got[t] + 0 != want[t] + 0) { print t ": " got[t] + 0 " rows, manifest " want[t]; bad = 1 }
                     exit bad }' "$1" "$2"
    }
    "$build_dir/bin/gen_run" "$demo_dir/run" seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 pauses=0 duration=600
    # sba import is a client of the automation server: registered in the job's own registry file.
    export SBA_REGISTRY_FILE="$demo_dir/registry.ini"
    "$build_dir/bin/sba" register
    # Each session in a folder of its own (the command makes it): demo/demo.sba and demo/demo.mdb.
    (cd "$demo_dir" && "$build_dir/bin/sba" import run --session demo) | tee "$demo_dir/summary.txt"
    # The current generation's run names a user-defined data point: its "UserDefinedDP.ini" goes into
    # the data folder of a private installation (links to the build's programs, a copy of its data and
    # of the page support files),
    # whose product settings say what the manifest assumes (no aggregation).
    "$build_dir/bin/gen_run" "$demo_dir/run8" generation=7 seed=7 groups=2 vusers=5 hosts=2 rendezvous=3 \
      pauses=0 duration=600 wan=1 eve_transactions=0 eve_web=0
    mkdir -p "$demo_dir/inst/bin"
    cp -r "$build_dir/data" "$demo_dir/inst/data"
    cp -r "$build_dir/html" "$demo_dir/inst/html"
    cp "$demo_dir/run8/UserDefinedDP.ini" "$demo_dir/inst/data/"
    for f in "$build_dir"/bin/sba "$build_dir"/bin/*.so; do ln -s "$f" "$demo_dir/inst/bin/"; done
    mkdir -p "$demo_dir/inst/win"
    printf '[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n' > "$demo_dir/inst/win/RORudozaro80.ini"
    (cd "$demo_dir" && SBA_HOME="$demo_dir/inst/bin" SBA_WINDOWS_DIR="$demo_dir/inst/win" \
      "$build_dir/bin/sba" import run8 --session demo8) | tee "$demo_dir/summary8.txt"
    if matches "$demo_dir/run.manifest.ini" "$demo_dir/summary.txt" &&
       matches "$demo_dir/run8.manifest.ini" "$demo_dir/summary8.txt"; then
      echo "The session databases match the manifests ($demo_dir/run.manifest.ini, $demo_dir/run8.manifest.ini)."
    else
      echo "A session database does NOT match its manifest (in $demo_dir)."; exit 1
    fi
    # The road: two line graphs of the shipped templates with data in the run (the run has
    # transactions), their images, the HTML report in both browser flavours, the spreadsheets and the
    # correlated values of the transactions at some numbers of running vusers.
    graph1=VuserStateGraph graph2=ResponseTime
    road_ok=1
    road() { (cd "$demo_dir" && "$build_dir/bin/sba" "$@") || { echo "sba $1 failed"; road_ok=0; }; }
    road graph demo "$graph1" --png g1.png --jpeg g1.jpeg --size 780x480
    road graph demo "$graph2" --png g2.png --size 640x400 --legend 0
    # The commands make no folder above what they write: the reports' folders first.
    mkdir -p "$demo_dir/report" "$demo_dir/report-nc"
    road report demo report/demo.html
    road report demo report-nc/demo.html --browser nc
    road excel demo xls
    road stats demo "$graph1" "$graph2" --names trans_1,trans_2 --values 1,3,5,8,10
    # The checker: images decoded at the sizes asked for; the report's pages parsed with every link
    # followed (frames, images, legends, spreadsheets), its summary page and the session's page showing
    # the session's summary; the report's graph images at the shipped [HTML report] size; the
    # spreadsheets read back.
    report_files=()
    for n in 0 1; do
      report_files+=("report/demo/Report$n.html" --size 780x480 "report/demo/Report$n.png"
                     --size "780x*" "report/demo/Report${n}lgn.png" "report/demo/Report$n.xls")
    done
    (cd "$demo_dir" && "$build_dir/bin/check_outputs" --size 780x480 g1.png --size 780x480 g1.jpeg \
       --size 640x400 g2.png report/demo.html report/demo/contents.html report/demo/summary.html demo/demo.html \
       "${report_files[@]}" xls/Report0.xls xls/Report1.xls) || road_ok=0
    # The browser flavour changes nothing in the pages.
    for page in "$demo_dir"/report/demo.html "$demo_dir"/report/demo/*.html; do
      cmp -s "$page" "$demo_dir/report-nc/${page#"$demo_dir"/report/}" || { echo "$page differs for --browser nc"; road_ok=0; }
    done
    if [ "$road_ok" = 1 ]; then
      echo "The road's outputs check (graphs, images, HTML report, spreadsheets and statistics in $demo_dir)."
    else
      echo "The road's outputs do NOT check (in $demo_dir)."; exit 1
    fi ;;
  test)
    source "$here/scripts/test-server.sh"
    start_test_server
    background_build=""
    trap '[ -z "$background_build" ] || kill_tree "$background_build"; stop_test_server' EXIT
    run_tests_under_sanitizers ;;
  *)
    echo "usage: setup.sh [build|demo|test]" >&2; exit 2 ;;
esac
