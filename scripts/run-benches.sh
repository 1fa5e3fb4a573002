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

seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'; }

# run_bench NAME COMMAND...: runs one bench and reports its outcome and time.
run_bench() {
  local name=$1 started code
  shift
  echo "== $name"
  started=$(date +%s.%N)
  "$@"
  code=$?
  ran=$((ran + 1))
  if [[ $code -eq 0 ]]; then
    echo "== $name: ok, $(seconds_since "$started") s"
  else
    failed=$((failed + 1))
    echo "== $name: FAILED (exit $code), $(seconds_since "$started") s"
  fi
}

with_display() {
  if [[ -n ${DISPLAY:-} ]]; then "$@"
  else xvfb-run -a -s "-screen 0 1600x1200x24" "$@"; fi
}

run_bench bench/asset-store.sh bash bench/asset-store.sh
run_bench bench/desktop-cold-start.mjs with_display node bench/desktop-cold-start.mjs
run_bench bench/foundation.sh bash bench/foundation.sh
run_bench bench/ocr/run.sh bash bench/ocr/run.sh
run_bench bench/ocr/dialog.mjs with_display node bench/ocr/dialog.mjs
run_bench bench/tokenize/run.ts node --import tsx bench/tokenize/run.ts --megabytes 1 --runs 1
run_bench bench/text-rewrite/run.ts node --import tsx bench/text-rewrite/run.ts
run_bench bench/redaction/run.ts node --import tsx bench/redaction/run.ts
run_bench bench/redaction/image.ts node --import tsx bench/redaction/image.ts
run_bench bench/open/run.mjs node bench/open/run.mjs
run_bench bench/open/page-count.mjs node bench/open/page-count.mjs
run_bench bench/undo/run.mjs node bench/undo/run.mjs
run_bench bench/export/run.mjs node bench/export/run.mjs
run_bench bench/export/desktop-press.mjs with_display node bench/export/desktop-press.mjs
run_bench bench/optimize/run.ts node --import tsx bench/optimize/run.ts
run_bench bench/optimize/images.ts node --import tsx bench/optimize/images.ts
run_bench bench/search/pii-scan.mjs node bench/search/pii-scan.mjs
run_bench bench/search/keystroke.mjs node bench/search/keystroke.mjs
run_bench bench/pagetools/split.mjs node bench/pagetools/split.mjs
run_bench bench/pagetools/jpg-export.mjs node bench/pagetools/jpg-export.mjs
run_bench bench/pagetools/jpg-export-desktop.mjs with_display node bench/pagetools/jpg-export-desktop.mjs
run_bench bench/pagetools/overlay-cpu.mjs with_display node bench/pagetools/overlay-cpu.mjs
run_bench bench/word/run.mjs node bench/word/run.mjs
run_bench bench/images/run.mjs node bench/images/run.mjs
run_bench bench/tables/run.ts node --import tsx bench/tables/run.ts
run_bench bench/automation/run.mjs node bench/automation/run.mjs

echo "== Benches: $((ran - failed)) passed, $failed failed, $(seconds_since "$started_all") s"
[[ $failed -eq 0 ]]
