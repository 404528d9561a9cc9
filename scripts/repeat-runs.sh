#!/bin/bash
# Runs one sba command many times, each on a fresh copy of a session folder, and counts how the runs
# ended: a run that ends by a signal (a crash at exit) makes the script exit 1.
#
#   scripts/repeat-runs.sh COUNT SESSION COMMAND [ARGS...]
#
# runs "sba COMMAND <copy of SESSION> ARGS..." COUNT times; the copy is renamed after its folder
# (SESSION/<name>.* become <copy>/<copy name>.*). SBA defaults to build/bin/sba beside this script.
set -u
if [ $# -lt 3 ]; then
    sed -n '2,9p' "$0" >&2
    exit 2
fi
count=$1 session=${2%/} command=$3
shift 3
sba=${SBA:-$(cd "$(dirname "$0")/.." && pwd)/build/bin/sba}
name=$(basename "$session")
work=$(mktemp -d "${TMPDIR:-/tmp}/repeat-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT
declare -A ended
for ((i = 0; i < count; i++)); do
    copy="$work/run"
    rm -rf "$copy"
    cp -r "$session" "$copy"
    for f in "$copy/$name".*; do [ -e "$f" ] && mv "$f" "$copy/run.${f##*/$name.}"; done
    "$sba" "$command" "$copy" "$@" > "$work/out" 2>&1
    status=$?
    if [ $status -gt 128 ]; then key="signal $((status - 128))"; else key="exit $status"; fi
    ended[$key]=$((${ended[$key]:-0} + 1))
done
crashed=0
for key in "${!ended[@]}"; do
    echo "$key: ${ended[$key]}"
    [[ $key == signal* ]] && crashed=1
done
exit $crashed
