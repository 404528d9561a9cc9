#!/usr/bin/env bash
# Checks an HTML report as its readers would:
#   scripts/check-report.sh <frameset page> [screenshot folder]
# 1. check_outputs over the report: the frameset's frames and every page, image and spreadsheet
#    they reach, and every ".xls" of the report's folder read back.
# 2. Where chromium is installed: the report folder served on 127.0.0.1 for a bounded time, and
#    headless screenshots of the frameset and of each graph page (default folder: <stem>-shots
#    beside the frameset).
# 3. Where LibreOffice is installed: each ".xls" converted to CSV headless and its cells compared
#    with the ones the spreadsheet reader reads.
# It says what it skipped; exit 1 when a check fails, 2 for bad usage.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SBA_BUILD_DIR:-$here/build}"
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -f "$1" ]; then
  echo "usage: check-report.sh <frameset page> [screenshot folder]" >&2; exit 2
fi
frameset="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
root="$(dirname "$frameset")"
stem="$(basename "$frameset")"; stem="${stem%.*}"
folder="$root/$stem"
shots="${2:-$root/$stem-shots}"
checker="$build_dir/bin/check_outputs"
reader="$build_dir/bin/read_xlsx.py"
python="/usr/bin/python3"; [ -x "$python" ] || python="python3"
failed=0
skipped=()

# 1. The checker.
[ -x "$checker" ] || { echo "no $checker: build the tree first" >&2; exit 2; }
xls=()
[ -d "$folder" ] && while IFS= read -r -d '' f; do xls+=("$f"); done < <(find "$folder" -maxdepth 1 -name '*.xls' -print0 | sort -z)
"$checker" --root "$root" "$frameset" "${xls[@]}" || failed=1

# 2. Screenshots through a server on loopback that stops by itself.
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -n "$browser" ]; then
  mkdir -p "$shots"
  port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  (cd "$root" && exec timeout 300 "$python" -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
  server=$!
  for _ in $(seq 50); do
    "$python" -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
    sleep 0.1
  done
  pages=("$stem.html")
  for page in "$folder"/Report*.html; do [ -f "$page" ] && pages+=("$stem/$(basename "$page")"); done
  for page in "${pages[@]}"; do
    name="$(basename "$page" .html)"
    [ "$page" = "$stem.html" ] && name="frameset"
    if timeout -k 10 60 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1024,1400 \
         --screenshot="$shots/$name.png" "http://127.0.0.1:$port/$page" >/dev/null 2>&1 &&
       "$checker" --size "1024x1400" "$shots/$name.png" >/dev/null; then
      echo "screenshot $shots/$name.png"
    else
      echo "no screenshot of $page"; failed=1
    fi
  done
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
else
  skipped+=("screenshots (chromium is not installed: apt-get install chromium)")
fi

# 3. The spreadsheets as LibreOffice reads them.
office="$(command -v soffice || command -v libreoffice || true)"
if [ -n "$office" ] && [ ${#xls[@]} -gt 0 ]; then
  csv_dir="$(mktemp -d)"
  profile="$(mktemp -d)"
  for f in "${xls[@]}"; do
    name="$(basename "$f" .xls)"
    timeout -k 10 120 "$office" -env:UserInstallation="file://$profile" --headless --convert-to csv:"Text - txt - csv (StarCalc)":9,34,76 \
      --outdir "$csv_dir" "$f" >/dev/null 2>&1
    if [ ! -f "$csv_dir/$name.csv" ]; then
      echo "$f: LibreOffice did not convert it"; failed=1; continue
    fi
    # Both sides as rows of tab-separated cells, trailing empty cells left out.
    if ! diff <("$python" -c '
import csv, sys
for row in csv.reader(open(sys.argv[1], encoding="utf-8"), delimiter="\t"):
    while row and row[-1] == "": row.pop()
    print("\t".join(c.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r") for c in row))
' "$csv_dir/$name.csv") <("$python" "$reader" "$f") >/dev/null; then
      echo "$f: LibreOffice reads other cells"; failed=1
    else
      echo "$f: the same cells in LibreOffice"
    fi
  done
  rm -rf "$csv_dir" "$profile"
elif [ -z "$office" ]; then
  skipped+=("the LibreOffice comparison (LibreOffice is not installed: apt-get install libreoffice-calc-nogui)")
fi

for s in "${skipped[@]}"; do echo "skipped: $s"; done
if [ "$failed" = 0 ]; then echo "The report checks ($frameset)."; else echo "The report does NOT check ($frameset)."; fi
exit "$failed"
