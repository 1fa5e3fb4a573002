#!/usr/bin/env bash
# Runs every benchmark under bench/ once on small inputs
# (QUILLSPAN_BENCH_SMALL=1), so that none can rot: each prints its figures,
# then this script prints its seconds. Exits non-zero when any bench fails.
# Needs a finished `make build`; the benches that start the desktop program
# run under Xvfb when there is no display.
set -uo pipefail
cd "$(dirname "$0")/.."

export QUILLSPAN_BENCH_SMALL=1
export QUILLSPAN_BINARY="${QUILLSPAN_BINARY:-$PWD/build/cmake/bin/quillspan}"
if [[ ! -x $QUILLSPAN_BINARY ]]; then
  echo "run-benches.sh: $QUILLSPAN_BINARY is missing; run make build first" >&2
  exit 1
fi

ran=0
failed=0
started_all=$(date +%s.%N)
# Benches run side by side, one for every two processors (one at a time on
# two): each is its own program with its own browser or Xvfb and temporary
# folder. Their small runs enforce no limits, so a neighbour's load changes
# a figure, not an outcome. Each bench's output is printed whole once it ended.
# QUILLSPAN_BENCH_WIDTH, when set, is how many run at once (scripts/run-tests.sh
# sets it when the benches run beside another suite).
width=${QUILLSPAN_BENCH_WIDTH:-$(($(nproc) / 2))}
[[ $width =~ ^[0-9]+$ ]] || width=1
[[ $width -ge 1 ]] || width=1
scratch=$(mktemp -d -t quillspan-benches-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'; }

# bench_job NAME LOG COMMAND...: runs one bench, its output into LOG, then
# prints LOG and the outcome and time (under a lock, so outputs do not mix)
# and leaves the exit code in LOG.code.
bench_job() {
  local name=$1 log=$2 started code attempt
  shift 2
  started=$(date +%s.%N)
  # xvfb-run -a can pick the display number another run took a moment
  # before, and its Xvfb then fails before the bench ran: start again.
  for attempt in 1 2 3; do
    "$@" >"$log" 2>&1
    code=$?
    if [[ $code -eq 0 ]] || ! grep -q 'Xvfb failed to start' "$log"; then break; fi
    sleep "$attempt"
  done
  {
    flock 9
    echo "== $name"
    cat "$log"
    if [[ $code -eq 0 ]]; then echo "== $name: ok, $(seconds_since "$started") s"
    else echo "== $name: FAILED (exit $code), $(seconds_since "$started") s"; fi
  } 9>"$scratch/lock"
  echo "$code" >"$log.code"
}

# run_bench NAME COMMAND...: starts one bench once fewer than `width` run.
run_bench() {
  while [[ $(jobs -rp | wc -l) -ge $width ]]; do wait -n; done
  ran=$((ran + 1))
  bench_job "$1" "$scratch/$ran.log" "${@:2}" &
}

with_display() {
  if [[ -n ${DISPLAY:-} ]]; then "$@"
  else xvfb-run -a -s "-screen 0 1600x1200x24" "$@"; fi
}

# The foundation bench builds its targets in build/cmake and then runs the
# asset-store and cold-start benches; it runs first and alone, since two
# builds in one build folder at once would clash.
run_bench bench/foundation.sh bash bench/foundation.sh
wait
run_bench bench/ocr/run.sh bash bench/ocr/run.sh
run_bench bench/ocr/dialog.mjs with_display node bench/ocr/dialog.mjs
run_bench bench/tokenize/run.ts node --import tsx bench/tokenize/run.ts --megabytes 1 --runs 1
run_bench bench/text-rewrite/run.ts node --import tsx bench/text-rewrite/run.ts
run_bench bench/redaction/run.ts node --import tsx bench/redaction/run.ts
run_bench bench/redaction/image.ts node --import tsx bench/redaction/image.ts
run_bench bench/redaction/bookmarks.mjs node bench/redaction/bookmarks.mjs
run_bench bench/open/run.mjs node bench/open/run.mjs
run_bench bench/open/page-count.mjs node bench/open/page-count.mjs
run_bench bench/open/annotations.mjs node bench/open/annotations.mjs
run_bench bench/undo/run.mjs node bench/undo/run.mjs
run_bench bench/export/run.mjs node bench/export/run.mjs
run_bench bench/export/desktop-press.mjs with_display node bench/export/desktop-press.mjs
run_bench bench/optimize/run.ts node --import tsx bench/optimize/run.ts
run_bench bench/optimize/images.ts node --import tsx bench/optimize/images.ts
run_bench bench/search/pii-scan.mjs node bench/search/pii-scan.mjs
run_bench bench/search/keystroke.mjs node bench/search/keystroke.mjs
run_bench bench/search/replace-all.mjs node bench/search/replace-all.mjs
run_bench bench/pagetools/split.mjs node bench/pagetools/split.mjs
run_bench bench/pagetools/jpg-export.mjs node bench/pagetools/jpg-export.mjs
run_bench bench/pagetools/jpg-export-desktop.mjs with_display node bench/pagetools/jpg-export-desktop.mjs
run_bench bench/pagetools/overlay-cpu.mjs with_display node bench/pagetools/overlay-cpu.mjs
run_bench bench/word/run.mjs node bench/word/run.mjs
run_bench bench/images/run.mjs node bench/images/run.mjs
run_bench bench/tables/run.ts node --import tsx bench/tables/run.ts
run_bench bench/automation/run.mjs node bench/automation/run.mjs
wait

for code_file in "$scratch"/*.log.code; do
  [[ $(cat "$code_file") -eq 0 ]] || failed=$((failed + 1))
done
missing=$((ran - $(find "$scratch" -name '*.log.code' | wc -l)))
failed=$((failed + missing))

echo "== Benches: $((ran - failed)) passed, $failed failed, $(seconds_since "$started_all") s"
[[ $failed -eq 0 ]]
