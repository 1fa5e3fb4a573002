#!/usr/bin/env bash
# Benchmarks text recognition: `perform_ocr` against `tesseract` alone on one
# page image (by default the three-line fixture page rendered at 150 dpi).
#   bash bench/ocr/run.sh [image.png] [runs]
# Runs default to 5, or 1 with QUILLSPAN_BENCH_SMALL=1.
# Builds what it needs in build/cmake (or $QUILLSPAN_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QUILLSPAN_BUILD_DIR:-$root/build/cmake}"
for tool in tesseract pdftoppm; do
  command -v "$tool" >/dev/null || { echo "run.sh: the $tool command is missing (make run installs it)" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  if command -v ninja >/dev/null; then cmake -S "$root" -B "$build" -G Ninja >/dev/null
  else cmake -S "$root" -B "$build" >/dev/null; fi
fi
cmake --build "$build" --target ocr_bench >/dev/null
image="${1:-}"
if [ -z "$image" ]; then
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  pdftoppm -r 150 -png -singlefile "$root/tests/fixtures/ocr/three-lines.pdf" "$scratch/page"
  image="$scratch/page.png"
fi
runs="${2:-5}"
if [ "${QUILLSPAN_BENCH_SMALL:-}" = 1 ] && [ -z "${2:-}" ]; then runs=1; fi
"$build/bench/ocr/ocr_bench" "$image" "$runs"
