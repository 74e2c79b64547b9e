#!/bin/sh
# printhost from the command line: a small PDF made by Ghostscript prints to
# a PBM file, and to a multi-page MMR TIFF holding the same pages, whose
# names the tool gives; a cut-short PDF, or a folder, gives exit code 1 and
# no output file; a damaged page is told by its cause;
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
# Damaged pages print with a warning naming the page and what is wrong, in
# the words of its cause: stray operands at the end of an uncompressed page
# are a syntax error of its drawing instructions, no compressed stream; a
# page whose Flate data is not Flate data has a stream that cannot be
# decoded. The content streams are edited in qpdf's QDF form, whose lengths
# fix-qdf mends.
printf '%%!PS\n0 setgray 72 72 144 144 rectfill showpage\n' > "$dir/one.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/one.pdf" "$dir/one.ps"
qpdf --qdf --object-streams=disable "$dir/one.pdf" "$dir/one.qdf"
damage() {
  awk -v kind="$1" '
    /^%% Contents for page 1/ { page = 1 }
    page && kind == "flate" && /^<<$/ { print; print "  /Filter /FlateDecode"; next }
    page && kind == "flate" && /^stream$/ { print; print "xyz: no Flate data"; skip = 1; next }
    page && /^endstream$/ { if (kind == "stray") print "1 2 3"; page = 0; skip = 0 }
    !skip { print }' "$dir/one.qdf" | fix-qdf > "$dir/$1.pdf"
}
while IFS=';' read -r kind words; do
  [ -n "$kind" ] || continue
  damage "$kind"
  rc=0
  "$host" --root "$dir/root" --dpi 100 -o "$dir/$kind.tif" "$dir/$kind.pdf" > "$dir/said" 2>&1 ||
    rc=$?
  [ "$rc" = 2 ] || { echo "$kind: exit code $rc: $(cat "$dir/said")"; exit 1; }
  grep -q -F "warning: page 1: damaged content ($words)" "$dir/said" ||
    { echo "$kind: not told as \"$words\": $(cat "$dir/said")"; exit 1; }
  [ "$(grep -c warning "$dir/said")" = 1 ] || { echo "$kind: $(cat "$dir/said")"; exit 1; }
done <<'END'
stray;its drawing instructions hold syntax errors
flate;a compressed stream of the page cannot be decoded
END
# A folder named as the document is told as a folder.
mkdir "$dir/folder.pdf"
rc=0
"$host" --root "$dir/root" --dpi 100 -o "$dir/folder.tif" "$dir/folder.pdf" 2> "$dir/err" || rc=$?
[ "$rc" = 1 ] || { echo "exit code $rc for a folder"; exit 1; }
grep -q -F "$dir/folder.pdf: a folder, not a PDF file" "$dir/err" ||
  { echo "a folder as the document: $(cat "$dir/err")"; exit 1; }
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
echo "printhost: 6 passed, 0 failed"
