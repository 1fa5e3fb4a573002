#!/usr/bin/env bash
# The desktop foundation's figures in one run: serving from the asset store
# (per request, against the brotli command) and the program's cold start to
# the page's load event (median of five, under Xvfb when there is no display).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLSPAN_BUILD_DIR:-$root/build/cmake}"
bash "$root/bench/asset-store.sh" "$@"
cmake --build "$build" --target quillspan >/dev/null
export QUILLSPAN_BINARY="${QUILLSPAN_BINARY:-$build/bin/quillspan}"
if [[ -n "${DISPLAY:-}" ]]; then node "$root/bench/desktop-cold-start.mjs"
else xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/desktop-cold-start.mjs"; fi
