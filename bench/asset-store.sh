#!/usr/bin/env bash
# Benchmarks the embedded asset store: per-request lookup plus decompression
# from the real table against `brotli -d -c` on the same stream.
#   bash bench/asset-store.sh [path ...]
# Builds what it needs in build/cmake (or $QUILLSPAN_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLSPAN_BUILD_DIR:-$root/build/cmake}"
command -v brotli >/dev/null || { echo "asset-store.sh: the brotli command is missing (apt-get install brotli)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  if command -v ninja >/dev/null; then cmake -S "$root" -B "$build" -G Ninja >/dev/null
  else cmake -S "$root" -B "$build" >/dev/null; fi
fi
cmake --build "$build" --target asset_bench >/dev/null
"$build/bench/assets/asset_bench" "$@"
