#!/usr/bin/env bash
# The static checks, each reported as passed or failed, exit 1 when any
# failed: ESLint, the formatting of JS/TS/CSS/HTML (Prettier) and of the C++
# (clang-format), and the type checks (scripts/check-types.mjs). `npm run
# format` applies both formatters.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=0

check() { # title command...
  local title=$1
  shift
  if "$@"; then echo "lint: $title passed"; else echo "lint: $title FAILED"; failed=1; fi
}

check ESLint node_modules/.bin/eslint --max-warnings 0 .
check Prettier bash -c "set -o pipefail; node_modules/.bin/prettier --check --log-level warn '**/*.{js,mjs,ts,css,html}' 2>&1 | head -40"
# The first lines of clang-format's findings are enough to see what is off.
check clang-format bash -c "set -o pipefail; git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror 2>&1 | head -40"
check "type checks" node scripts/check-types.mjs
exit $failed
