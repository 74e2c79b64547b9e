#!/bin/sh
# printhost from the command line: a small PDF made by Ghostscript prints to
# a PBM file whose name the tool gives; a cut-short PDF gives exit code 1 and
# no output file.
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
head -c 600 "$dir/doc.pdf" > "$dir/cut.pdf"
if "$host" --root "$dir/root" --dpi 100 -o "$dir/cut.pbm" "$dir/cut.pdf" 2> "$dir/err"; then
  echo "a cut-short document printed"; exit 1
else
  rc=$?
fi
[ "$rc" = 1 ] || { echo "exit code $rc for a cut-short document"; exit 1; }
[ ! -e "$dir/cut.pbm" ] && [ ! -e "$dir/cut.pbm.part" ] || { echo "output left behind"; exit 1; }
grep -q "printhost:" "$dir/err" || { echo "no message for a cut-short document"; exit 1; }
echo "printhost: 2 passed, 0 failed"
