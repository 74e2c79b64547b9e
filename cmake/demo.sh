#!/bin/sh
# The demo: the demo document (data/demo/demo.ps, made into a PDF by the
# build) printed at 600 dpi on the sample printer KRT-M35 through the driver
# libfenmora.so. The model prints in TIFF mode without PJL framing, so the
# file the driver sends to the port is a plain multi-page MMR TIFF. The
# printer is installed from the model's driver folder under a system root of
# the build's own.
# Usage: demo.sh <release build folder>
set -eu
build=$(cd "$1" && pwd)
demo="$build/demo"
out="$demo/demo.tif"
rm -f "$out"
"$build/tools/printhost/printhost" --root "$demo/root" --model KRT-M35 --dpi 600 \
  -o "$out" "$demo/demo.pdf"
info=$(tiffinfo -D "$out" 2>&1) || { echo "make demo: tiffinfo -D cannot read $out"; exit 1; }
pages=$(printf '%s\n' "$info" | grep -c "TIFF Directory")
mmr=$(printf '%s\n' "$info" | grep -c "CCITT Group 4") || true
if [ "$mmr" -ne "$pages" ]; then
  echo "make demo: $out has $pages pages, $mmr of them MMR"
  exit 1
fi
echo "make demo: $pages pages of 1-bit MMR TIFF in $out"
