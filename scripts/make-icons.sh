#!/usr/bin/env bash
# Draws the application icons into desktop/icons/ with ImageMagick: a quill nib
# on a rounded square. The window icon is also written as raw RGBA (32 x 32,
# 8 bits a channel), the form the desktop program embeds.
set -euo pipefail
cd "$(dirname "$0")/../desktop/icons"

draw() { # size output
  local s=$1 r=$(( $1 / 5 ))
  convert -size "${s}x${s}" xc:none \
    -fill '#2f5bd3' -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $r,$r" \
    -fill white -draw "polygon $((s*30/100)),$((s*78/100)) $((s*70/100)),$((s*18/100)) $((s*78/100)),$((s*26/100)) $((s*38/100)),$((s*84/100))" \
    -fill '#ffd166' -draw "polygon $((s*26/100)),$((s*86/100)) $((s*30/100)),$((s*78/100)) $((s*38/100)),$((s*84/100))" \
    -depth 8 "PNG32:$2"
}

draw 32 32x32.png
draw 128 128x128.png
draw 256 128x128@2x.png
convert 32x32.png 128x128.png 128x128@2x.png icon.ico
convert 32x32.png -depth 8 rgba:32x32.rgba
test "$(stat -c %s 32x32.rgba)" -eq 4096
