#!/usr/bin/env bash
# Draws the program's 32x32 icon: a folder on a network line with a write
# arrow going into it. Writes ZELNetworkTest.png (the window's icon, through
# the Qt resource) and ZELNetworkTest.ico (16 colours, for the Windows
# build's MAINICON). Run again after changing the drawing; both results are
# kept in the repository so that a build needs no ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
convert=/usr/bin/convert  # ImageMagick's own, not any stand-in on the PATH

"$convert" -size 32x32 xc:none \
  -stroke '#404040' -strokewidth 2 \
  -draw 'line 2,29 29,29' -draw 'line 16,24 16,29' \
  -strokewidth 1 -stroke '#806000' -fill '#F0C000' \
  -draw 'rectangle 4,9 13,12' -draw 'rectangle 4,11 27,24' \
  -stroke '#006000' -fill '#00A000' \
  -draw 'polygon 13,1 19,1 19,7 23,7 16,15 9,7 13,7' \
  -fill '#C00000' -stroke none -draw 'rectangle 20,17 25,21' \
  "PNG32:$here/ZELNetworkTest.png"
"$convert" "$here/ZELNetworkTest.png" -background none -colors 16 \
  "$here/ZELNetworkTest.ico"
