#!/usr/bin/env bash
# Runs every test suite and ends with one line "N passed, N failed": the
# static checks, C++ (CTest), Node (node --test), the page in Chromium
# (Playwright), the desktop program under Xvfb and every bench once on small
# inputs, as jobs of one scheduler (scripts/run-tests.mjs).
set -uo pipefail
cd "$(dirname "$0")/.."
exec node scripts/run-tests.mjs "$@"
