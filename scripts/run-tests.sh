#!/usr/bin/env bash
# Runs every test suite and ends with one line "N passed, N failed".
# Suites: the static checks (scripts/lint.sh: ESLint, the formatters' checks,
# the type checks), C++ (CTest), Node (node --test), the page in Chromium (Playwright)
# and the desktop program under Xvfb (WebKitWebDriver), then every bench once
# on small inputs (scripts/run-benches.sh, counted as one test). Each suite's
# counts come from its own machine-readable report; each suite's line gives
# the seconds it took. The last lines name each suite's slowest tests, then
# the failed tests.
set -uo pipefail
cd "$(dirname "$0")/.."

build_dir=build/cmake
results=build/test-results
rm -rf "$results" && mkdir -p "$results"
export QUILLSPAN_BINARY="$PWD/$build_dir/bin/quillspan"

cores=$(nproc)
passed=0
failed=0
status=0

suite_start=$SECONDS
start_suite() { # title
  echo "== $1"
  suite_start=$SECONDS
}

report_suite() { # suite passed failed
  echo "== $1: $2 passed, $3 failed ($((SECONDS - suite_start)) s)"
  passed=$((passed + $2)); failed=$((failed + $3))
}

count_tap() { # file suite exit-code
  local pass fail
  pass=$(grep -E '^# pass ' "$1" | awk '{s+=$3} END {print s+0}')
  fail=$(grep -E '^# fail ' "$1" | awk '{s+=$3} END {print s+0}')
  if [[ $3 -ne 0 && $fail -eq 0 ]]; then fail=1; fi
  report_suite "$2" "$pass" "$fail"
}

lint_suite() {
  start_suite "Lint and type checks"
  # One test for each check; a failed check prints its errors above.
  # One check after another: the suites beside them need the processors more.
  QUILLSPAN_LINT_SERIAL=1 bash scripts/lint.sh | tee "$results/lint.txt"
  lint_pass=$(grep -c ' passed$' "$results/lint.txt")
  lint_fail=$(grep -c ' FAILED$' "$results/lint.txt")
  report_suite Lint "$lint_pass" "$lint_fail"
}

cpp_suite() {
  start_suite "C++ tests"
  ctest --test-dir "$build_dir" --output-on-failure --output-junit "$PWD/$results/cpp.xml" -j "$cores"
  code=$?
  cpp_total=$(grep -o 'tests="[0-9]*"' "$results/cpp.xml" | head -1 | grep -o '[0-9]*')
  cpp_fail=$(grep -o 'failures="[0-9]*"' "$results/cpp.xml" | head -1 | grep -o '[0-9]*')
  cpp_total=${cpp_total:-0}; cpp_fail=${cpp_fail:-0}
  if [[ $code -ne 0 && $cpp_fail -eq 0 ]]; then cpp_fail=1; fi
  report_suite C++ "$((cpp_total - cpp_fail))" "$cpp_fail"
}

# A suite run in the background: its output goes to build/test-results/NAME.log
# and its counts to NAME.counts, read back by collect_suite once it ended.
background_suite() { # name function
  (
    passed=0; failed=0
    "$2" >"$results/$1.log" 2>&1
    echo "$passed $failed" >"$results/$1.counts"
  ) &
}

collect_suite() { # name
  local p f
  cat "$results/$1.log"
  read -r p f <"$results/$1.counts" 2>/dev/null || { p=0; f=1; echo "== $1: the suite left no counts"; }
  passed=$((passed + p)); failed=$((failed + f))
}

node_suite() {
  local node_suites
  node_suites=$(find tests/node packages/core/test -name '*.test.mjs' -o -name '*.test.ts' 2>/dev/null | sort)
  [[ -n "$node_suites" ]] || return 0
  # Files start in the order named: the engines' optimizer, image, edit and
  # damaged-document tests and the conversions (the longest files, up to a
  # minute of processor each) first, so that none of them starts late and
  # runs on alone at the end.
  local long_first='^packages/core/test/(zez-aduz/(optimize|images|edit|document)|conversions)/'
  node_suites=$(grep -E "$long_first" <<<"$node_suites"; grep -vE "$long_first" <<<"$node_suites")
  start_suite "Node tests"
  # shellcheck disable=SC2086
  node --import tsx --test --test-concurrency="$node_concurrency" --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=tap --test-reporter-destination="$results/node.tap" $node_suites
  count_tap "$results/node.tap" Node $?
}

page_suite() {
  compgen -G "tests/page/*.spec.mjs" >/dev/null || return 0
  start_suite "Page tests (Chromium)"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 QUILLSPAN_PAGE_WORKERS=$page_workers \
    npx playwright test -c tests/page/playwright.config.mjs
  local code=$? pp pf
  read -r pp pf < <(node -e '
    const r = require(process.argv[1]);
    const s = r.stats || {};
    console.log((s.expected || 0) + (s.flaky || 0), s.unexpected || 0);' "$PWD/$results/page.json" 2>/dev/null || echo "0 0")
  if [[ $code -ne 0 && $pf -eq 0 ]]; then pf=1; fi
  report_suite Page "$pp" "$pf"
}

desktop_suite() {
  start_suite "Desktop tests (Xvfb)"
  local desktop_suites
  desktop_suites=$(find tests/desktop -maxdepth 1 -name '*.test.mjs' | sort)
  # Each suite under its own Xvfb, several side by side (tests/desktop/run-suites.mjs).
  # shellcheck disable=SC2086
  node tests/desktop/run-suites.mjs "$results/desktop.tap" $desktop_suites
  count_tap "$results/desktop.tap" Desktop $?
}

bench_suite() {
  [[ -f scripts/run-benches.sh ]] || return 0
  start_suite "Benches (small inputs)"
  if QUILLSPAN_BENCH_WIDTH=$bench_width bash scripts/run-benches.sh; then report_suite Benches 1 0
  else report_suite Benches 0 1; fi
}

# How the suites share the processors. One test file per processor for the
# Node tests (node's default leaves one idle, which on a two-core machine
# halves the speed), half the processors for the page workers (two at
# least). The benches run beside the desktop suites, a bench for every four
# processors (one at least): a desktop suite mostly waits for windows and
# panels (on two cores they kept the processors 46 % busy), and a small
# bench run enforces no limits.
node_concurrency=$cores
page_workers=$((cores / 2 > 2 ? cores / 2 : 2))
bench_width=$((cores / 4 > 1 ? cores / 4 : 1))

if [[ $cores -ge 8 ]]; then
  # From eight processors on, every suite but the desktop one starts at once.
  # A page worker mostly waits (about three quarters of a processor while
  # it runs, against one and a half for a Node test file with the tools it
  # starts), yet with five page workers and three Node files the Node tests
  # ended last (642 s against 460 s for the page tests without their one
  # hang): half the processors for each. The static checks and the C++
  # tests (a processor or two for a minute, all of them for a few seconds)
  # run beside them. The desktop suites and the benches take the Node
  # tests' processors once those end, beside the page tests (which ran on
  # for about two minutes after them, the desktop suites waiting). Started
  # after the static checks instead, beside the Node and page tests, the
  # desktop suites took 481 s instead of 262 and a print dialog closed
  # under the keys meant for it.
  page_workers=$((cores / 2))
  node_concurrency=$((cores - page_workers))
  background_suite lint lint_suite
  background_suite cpp cpp_suite
  background_suite page page_suite
  node_suite
  background_suite bench bench_suite
  desktop_suite
  wait
  collect_suite lint
  collect_suite cpp
  collect_suite page
  collect_suite bench
elif [[ $cores -ge 4 ]]; then
  # From four processors on, the static checks and the C++ tests run beside
  # the Node tests, their output printed after the Node tests'.
  background_suite lint lint_suite
  background_suite cpp cpp_suite
  node_suite
  wait
  collect_suite lint
  collect_suite cpp
  page_suite
else
  # Below four they would only take the Node tests' processors.
  lint_suite
  cpp_suite
  node_suite
  page_suite
fi

if [[ $cores -lt 8 ]]; then
  background_suite bench bench_suite
  desktop_suite
  wait
  collect_suite bench
fi

[[ $failed -eq 0 ]] || status=1
echo "== All suites: $SECONDS s"
node scripts/slowest-tests.mjs "$results" 20
# The failed tests' names, last, where a shortened log still shows them.
node scripts/list-failures.mjs "$results" | head -40
echo "$passed passed, $failed failed"
exit $status
