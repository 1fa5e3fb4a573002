#!/usr/bin/env bash
# Installs the build into a scratch prefix with `cmake --install` and checks
# the layout: the program folder the application owns, the launcher, and the
# freedesktop files, judged by desktop-file-validate and appstreamcli.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
app="$prefix/lib/quillspan"
[[ -x "$app/quillspan" && -f "$app/quillspan" ]] || fail "no program in lib/quillspan"
[[ -f "$app/sidecars/pdf-signer/bundle.js" ]] || fail "no signing sidecar"
# The module the web processes load, exporting WebKit's entry point.
module="$app/web-process/libquillspan-byte-channel.so"
[[ -f "$module" ]] || fail "no web-process module"
nm -D --defined-only "$module" | grep -q ' webkit_web_extension_initialize$' || fail "the web-process module has no entry point"
[[ "$(find "$app/web-process" -mindepth 1 | wc -l)" == 1 ]] || fail "web-process holds more than its module"
[[ "$(cat "$app/APP_ID")" == "com.quillspan.app" ]] || fail "APP_ID does not name com.quillspan.app"
version=$(grep -m1 '"version"' "$(dirname "$0")/../../desktop/quillspan.config.json" | sed -E 's/.*"([0-9][^"]*)".*/\1/')
[[ "$(cat "$app/VERSION")" == "$version" ]] || fail "VERSION is not $version"
[[ -L "$prefix/bin/quillspan" ]] || fail "bin/quillspan is not a link"
[[ "$(readlink -f "$prefix/bin/quillspan")" == "$(readlink -f "$app/quillspan")" ]] || fail "the launcher does not lead to the program"
for size in 32x32 128x128 256x256; do
  icon="$prefix/share/icons/hicolor/$size/apps/com.quillspan.app.png"
  [[ -f "$icon" ]] || fail "no $size icon"
  [[ "$(identify -format '%wx%h' "$icon")" == "$size" ]] || fail "the $size icon has another size"
done
desktop-file-validate "$prefix/share/applications/com.quillspan.app.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/com.quillspan.app.metainfo.xml"
# The installed folder holds nothing but what the application owns.
listing=$(cd "$app" && find . -mindepth 1 -maxdepth 1 | sort | tr '\n' ' ')
[[ "$listing" == "./APP_ID ./VERSION ./quillspan ./sidecars ./web-process " ]] || fail "unexpected files in lib/quillspan: $listing"
echo "install layout ok"
