#!/bin/sh
# printhost from the command line: a small PDF made by Ghostscript prints to
# a PBM file, and to a multi-page MMR TIFF holding the same pages, whose
# names the tool gives; a cut-short PDF gives exit code 1 and no output file;
# --help tells the exit codes, and a wrong command line exits 1.
# Usage: printhost_test.sh <printhost>
set -eu
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '%%!PS\n0 setgray 72 72 144 144 rectfill showpage\n0 setgray 200 200 50 50 rectfill showpage\n' \
  > "$dir/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc.pdf" "$dir/doc.ps"
"$host" --root "$dir/root" --dpi 100 --device "band=100" -o "$dir/out.pbm" "$dir/doc.pdf" \
  > "$dir/said" 2>&1
grep -q "$dir/out.pbm" "$dir/said" || { echo "the tool does not name its output"; exit 1; }
pages=$(pnmfile -allimages "$dir/out.pbm" | wc -l)
[ "$pages" = 2 ] || { echo "expected 2 pages, got $pages"; exit 1; }
# The same pages as an MMR TIFF: tiffinfo -D decodes both, tifftopnm gives
# the PBM pages back.
"$host" --root "$dir/root" --dpi 100 -o "$dir/out.tif" "$dir/doc.pdf" > "$dir/said" 2>&1
grep -q "$dir/out.tif" "$dir/said" || { echo "the tool does not name the TIFF"; exit 1; }
tiffinfo -D "$dir/out.tif" > "$dir/info" 2>&1 || { echo "tiffinfo -D fails"; exit 1; }
[ "$(grep -c 'TIFF Directory' "$dir/info")" = 2 ] || { echo "the TIFF lacks pages"; exit 1; }
grep -q "CCITT Group 4" "$dir/info" || { echo "the TIFF is not MMR"; exit 1; }
[ ! -e "$dir/out.tif.pages.pbm" ] || { echo "the pages file was left behind"; exit 1; }
tiffsplit "$dir/out.tif" "$dir/page-"
pnmsplit "$dir/out.pbm" "$dir/want-%d.pbm" 2>/dev/null
n=0
for p in aaa aab; do
  tifftopnm "$dir/page-$p.tif" 2>/dev/null > "$dir/got.pbm"
  cmp -s "$dir/got.pbm" "$dir/want-$n.pbm" || { echo "TIFF page $n differs"; exit 1; }
  n=$((n + 1))
done
head -c 600 "$dir/doc.pdf" > "$dir/cut.pdf"
if "$host" --root "$dir/root" --dpi 100 -o "$dir/cut.pbm" "$dir/cut.pdf" 2> "$dir/err"; then
  echo "a cut-short document printed"; exit 1
else
  rc=$?
fi
[ "$rc" = 1 ] || { echo "exit code $rc for a cut-short document"; exit 1; }
[ ! -e "$dir/cut.pbm" ] && [ ! -e "$dir/cut.pbm.part" ] || { echo "output left behind"; exit 1; }
grep -q "printhost:" "$dir/err" || { echo "no message for a cut-short document"; exit 1; }
grep -q "cut.pdf" "$dir/err" || { echo "the message does not name the document"; exit 1; }
"$host" --help > "$dir/help" || { echo "--help fails"; exit 1; }
for text in "Exit codes: 0 every page printed whole; 2" "1 nothing printed" "--no-fit" "--paper NAME"; do
  grep -q -e "$text" "$dir/help" || { echo "--help lacks: $text"; exit 1; }
done
if "$host" --paper folio "$dir/doc.pdf" 2> /dev/null; then
  echo "an unknown paper was taken"; exit 1
else
  rc=$?
fi
[ "$rc" = 1 ] || { echo "exit code $rc for a wrong command line"; exit 1; }
echo "printhost: 4 passed, 0 failed"
