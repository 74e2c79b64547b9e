#!/bin/sh
# The demo: the demo document (data/demo/demo.ps, made into a PDF by the
# build) printed at 600 dpi through the test driver, whose pages printhost
# packs into a multi-page MMR TIFF. The printer is installed from the test
# driver's folder under a system root of the build's own.
# Usage: demo.sh <release build folder>
set -eu
build=$(cd "$1" && pwd)
demo="$build/demo"
out="$demo/demo.tif"
rm -f "$out"
"$build/tools/printhost/printhost" --root "$demo/root" --dpi 600 --device "htpattern=14" \
  -o "$out" "$demo/demo.pdf"
info=$(tiffinfo -D "$out" 2>&1) || { echo "make demo: tiffinfo -D cannot read $out"; exit 1; }
pages=$(printf '%s\n' "$info" | grep -c "TIFF Directory")
echo "make demo: $pages pages of 1-bit MMR TIFF in $out"
