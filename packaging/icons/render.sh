#!/usr/bin/env bash
# Renders glintwork.svg into the PNG sizes installed in the hicolor theme and into
# glintwork.ico (16 to 256 px), the Windows executable's icon. The results are
# checked in, so a build needs neither tool; run this after changing the SVG.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" glintwork.svg -o "glintwork-$size.png"
done
# PNG-compressed 256 px entry, the others as bitmaps, as Windows' own icons are made.
convert glintwork-16.png glintwork-24.png glintwork-32.png glintwork-48.png glintwork-64.png \
  glintwork-256.png -strip glintwork.ico
