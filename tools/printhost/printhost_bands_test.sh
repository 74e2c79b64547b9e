#!/bin/sh
# A page printed in several bands is the page printed as one band. KRT-M35's
# debug band height (item 1343, "BAND_HI" of "Marlet.ini" in the work
# folder) cuts each A4 page at 600 dpi into 1008-row bands; without it the
# page is one band. The document has text at the top and the bottom, large
# text, lines (wide, thin, dashed, sloped), a grey circle and polygon and a
# grey ramp picture lying across the band seams, and a second page of
# transparency (rendered by the print host and handed over as pictures).
# TIFF output (--set 1326=0), with the driver drawing the paths itself and
# with vector paths (items 1311 and 1345: curves through the engine's
# fallbacks): each page has the same size and the same pixels (the halftones
# follow page rows, so nothing moves at a seam). Page-file output: the same
# file, byte for byte (the page flow joins the bands into one page image
# before it is written, and the file holds no time).
# Usage: printhost_bands_test.sh <printhost>
set -eu
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() {
  echo "printhost bands: $*"
  exit 1
}
wrong() {
  echo "printhost bands: $*"
  failed=$((failed + 1))
}

cat >"$dir/doc.ps" <<'EOF'
%!PS
<< /PageSize [595 842] >> setpagedevice
/Helvetica findfont 24 scalefont setfont
72 800 moveto (TOP OF THE PAGE) show
72 40 moveto (BOTTOM OF THE PAGE) show
/Times-Roman findfont 60 scalefont setfont
72 560 moveto (Seam Text 1) show 72 440 moveto (Seam Text 2) show
72 320 moveto (Seam Text 3) show
4 setlinewidth 50 100 moveto 545 760 lineto stroke
1 setlinewidth [6 4] 0 setdash 80 90 moveto 500 780 lineto stroke [] 0 setdash
0.5 setgray 300 300 80 0 360 arc fill
0.3 setgray 360 200 moveto 560 200 lineto 560 700 lineto 520 700 lineto closepath fill
0 setgray 40 40 515 762 rectstroke
gsave 380 380 translate 150 300 scale
16 16 8 [16 0 0 16 0 0] { <00102030405060708090a0b0c0d0e0f0> } image grestore
showpage
<< /PageSize [595 842] >> setpagedevice
0 0 1 setrgbcolor 100 100 400 600 rectfill
0.5 .setfillconstantalpha 1 0 0 setrgbcolor 200 300 300 500 rectfill
1 .setfillconstantalpha 0 setgray
/Helvetica findfont 40 scalefont setfont 72 760 moveto (Transparent) show
showpage
EOF
gs -q -dSAFER -dBATCH -dNOPAUSE -dALLOWPSTRANSPARENCY -sDEVICE=pdfwrite -o "$dir/doc.pdf" \
  "$dir/doc.ps"

# Prints the document into $1 on a system root of its own ($1.root) with
# the settings $2...
print() {
  out=$1
  shift
  env -u DISPLAY KRT_UI_HEADLESS=1 "$host" --root "$out.root" --model KRT-M35 "$@" \
    -o "$out" "$dir/doc.pdf" >/dev/null || fail "$(basename "$out") did not print"
}

# TIFF output: the banded job's pages against the one-band job's.
for paths in driver vector; do
  set -- --set 1326=0
  [ "$paths" = vector ] && set -- "$@" --set 1311=1 --set 1345=1
  print "$dir/whole-$paths.tif" "$@"
  print "$dir/bands-$paths.tif" "$@" --set 1343=1
  for job in whole bands; do
    tiffsplit "$dir/$job-$paths.tif" "$dir/$job-$paths-"
    [ -e "$dir/$job-$paths-aab.tif" ] && [ ! -e "$dir/$job-$paths-aac.tif" ] ||
      fail "$job-$paths.tif does not hold 2 pages"
  done
  for page in aaa aab; do
    whole=$dir/whole-$paths-$page.tif
    bands=$dir/bands-$paths-$page.tif
    size=$(tiffinfo "$whole" | grep 'Image Width')
    # An A4 page at 600 dpi: several 1008-row bands.
    case $size in
      *"Image Length: 68"??) ;;
      *) fail "$paths page $page printed as one band is not an A4 page: $size" ;;
    esac
    banded=$(tiffinfo "$bands" | grep 'Image Width')
    if [ "$banded" != "$size" ]; then
      wrong "$paths page $page in bands:$banded, as one band:$size"
      continue
    fi
    tifftopnm "$whole" >"$dir/whole.pbm" 2>/dev/null
    tifftopnm "$bands" >"$dir/bands.pbm" 2>/dev/null
    # pamarith gives PBM samples: their exclusive or is 1 where they differ.
    differ=$(pamarith -xor "$dir/whole.pbm" "$dir/bands.pbm" | pamsumm -sum -brief)
    [ "$differ" = 0 ] || wrong "$paths page $page: $differ pixels differ in bands"
    # Not blank: a few per cent of the page is ink.
    ink=$(pnminvert "$dir/whole.pbm" | pamsumm -sum -brief)
    [ "$ink" -gt 100000 ] || fail "$paths page $page has almost no ink ($ink pixels)"
  done
done

# Page-file output.
print "$dir/whole.znm"
print "$dir/bands.znm" --set 1343=1
[ -s "$dir/whole.znm" ] || fail "no page file"
cmp -s "$dir/whole.znm" "$dir/bands.znm" ||
  wrong "the page file printed in bands differs from the one printed as one band" \
    "($(wc -c <"$dir/bands.znm") bytes against $(wc -c <"$dir/whole.znm"))"

[ "$failed" = 0 ] || exit 1
echo "printhost bands: pages in bands equal pages in one band"
