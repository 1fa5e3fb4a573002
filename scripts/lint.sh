#!/usr/bin/env bash
# The static checks, each reported as passed or failed, exit 1 when any
# failed: ESLint, the formatting of JS/TS/CSS/HTML (Prettier) and of the C++
# (clang-format), and the type checks (scripts/check-types.mjs). `npm run
# format` applies both formatters.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=0

# From four processors on, the checks run side by side (ESLint takes one
# processor, the type checks three); below that, and when
# QUILLSPAN_LINT_SERIAL=1, one after another. Each check's output is
# printed whole, in this order, once it ended. QUILLSPAN_LINT_ONLY=TITLE
# runs that one check alone (scripts/test-jobs.mjs makes each check a job).
side_by_side=0
[[ $(nproc) -ge 4 && ${QUILLSPAN_LINT_SERIAL:-0} != 1 ]] && side_by_side=1
scratch=$(mktemp -d -t quillspan-lint-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
titles=()

check() { # title command...
  local title=$1 n=${#titles[@]}
  shift
  [[ -z ${QUILLSPAN_LINT_ONLY:-} || $QUILLSPAN_LINT_ONLY == "$title" ]] || return 0
  titles+=("$title")
  if [[ $side_by_side -eq 1 ]]; then
    ( "$@" >"$scratch/$n.out" 2>&1; echo $? >"$scratch/$n.code" ) &
  else
    "$@"
    echo $? >"$scratch/$n.code"
  fi
}

check ESLint node_modules/.bin/eslint --max-warnings 0 .
check Prettier bash -c "set -o pipefail; node_modules/.bin/prettier --check --log-level warn '**/*.{js,mjs,ts,css,html}' 2>&1 | head -40"
# The first lines of clang-format's findings are enough to see what is off.
check clang-format bash -c "set -o pipefail; git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror 2>&1 | head -40"
check "type checks" node scripts/check-types.mjs
wait

for n in "${!titles[@]}"; do
  [[ -f $scratch/$n.out ]] && cat "$scratch/$n.out"
  if [[ $(cat "$scratch/$n.code" 2>/dev/null) == 0 ]]; then echo "lint: ${titles[$n]} passed"
  else echo "lint: ${titles[$n]} FAILED"; failed=1; fi
done
exit $failed
