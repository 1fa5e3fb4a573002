#!/usr/bin/env bash
# Runs every benchmark under bench/ once on small inputs
# (QUILLSPAN_BENCH_SMALL=1), so that none can rot: each prints its figures
# and its seconds; the benches are the Benches jobs of the test scheduler
# (their list is in scripts/test-jobs.mjs), side by side within the
# machine's processors. Exits non-zero when any bench fails. Needs a
# finished `make build`; the benches that start the desktop program run
# under Xvfb when there is no display.
set -uo pipefail
cd "$(dirname "$0")/.."
exec node scripts/run-tests.mjs --suite Benches
