#!/bin/sh
# Where the job stamp and the header/footer line land on the pages of a
# KRT-C55F job printed as TIFF (--set 1326=0). The job stamp (here the date,
# item 1300) prints at the bottom centre of the sheet, whatever the print
# positions (items 351-356) hold: its ink lies wholly inside the page, at
# the bottom edge, centred; so it does on the back face of a two-sided job
# and on a landscape page (on N-up sheets: printhost_nup_sheet_test.sh).
# The header/footer line (a named entry, item 297)
# at each of the four corners (item 303) lies wholly inside the page, in
# that corner's quarter and as large as at "Top Left" (nothing of it cut
# off); the line at a right corner likewise on a two-sided back face and on
# a landscape page. A line tiled over the sheet (item 1288 on) has its
# copies spread over the page, several rows of them, each several copies
# wide, and frames round its copies go with them. The ink of each is what
# a page has beyond the same page printed without it (the pixels that
# differ). A line tiled over an A3 sheet after a Legal page covers it.
# Usage: printhost_stamp_place_test.sh <printhost>
# Sizes and boxes are passed as words: their splitting is meant.
# shellcheck disable=SC2046,SC2086
set -eu
host=$1
what="printhost stamp place"
. "$(dirname "$0")/printhost_ink.sh"

printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n100 400 moveto (Page one) show showpage\n100 400 moveto (Page two) show showpage\n' \
  >"$dir/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc.pdf" "$dir/doc.ps"

print plain
set -- $(pamfile -size "$dir/plain-1.pbm")
width=$1 height=$2

# The date stamp at the bottom centre, whatever item 355 (the date's print
# position, once read as its place) holds; its size on page 1 is the one of
# a whole stamp.
for held in 0 257 771; do
  print "stamp$held" --set 1300=1 --set 355=$held
  for n in 1 2; do
    ink_of "$dir/plain-$n.pbm" "$dir/stamp$held-$n.pbm" \
      "page $n has no stamp with item 355 at $held" || continue
    set -- $box
    if [ $held = 0 ] && [ $n = 1 ]; then
      stamp_w=$(($3 - $1 + 1)) stamp_h=$(($4 - $2 + 1))
    fi
    at_corner 515 $box $stamp_w $stamp_h "the stamp with item 355 at $held on page $n"
  done
done

# The header/footer line (entry item 297, text 299, position 303, font
# height 306) at each corner, "Top Left" first.
line() { print "$@" --set 297=Greeting --set 299=HELLO --set 306=24; }
for code in 257 769 259 771; do
  line "line$code" --set 303=$code
  for n in 1 2; do
    ink_of "$dir/plain-$n.pbm" "$dir/line$code-$n.pbm" "page $n has no line at $code" || continue
    set -- $box
    if [ $code = 257 ] && [ $n = 1 ]; then
      line_w=$(($3 - $1 + 1)) line_h=$(($4 - $2 + 1))
    fi
    at_corner $code $box $line_w $line_h "the line at $code on page $n"
  done
done

# The line tiled over the sheet (item 1288 on): several rows of copies from
# the top quarter of the page to the bottom quarter, each row a line high
# and several copies wide.
line tiled --set 1288=1
for n in 1 2; do
  added "$dir/plain-$n.pbm" "$dir/tiled-$n.pbm"
  ink_rows >"$dir/rows"
  rows=$(wc -l <"$dir/rows")
  first=$(head -n 1 "$dir/rows" | cut -d ' ' -f 1)
  last=$(tail -n 1 "$dir/rows" | cut -d ' ' -f 2)
  tall=$(awk -v h="$line_h" '$2 - $1 + 1 > h + 2 { n++ } END { print n + 0 }' "$dir/rows")
  set -- $(ink_box)
  if [ "$rows" -lt 3 ] || [ "${first:-$height}" -ge $((height / 4)) ] ||
    [ "${last:-0}" -lt $((height * 3 / 4)) ]; then
    wrong "page $n: the tiled line is not spread down the page ($rows rows of ink, $first to $last)"
  elif [ "$tall" != 0 ]; then
    wrong "page $n: $tall rows of tiled copies are higher than a line (copies on one another)"
  elif [ $(($3 - $1 + 1)) -lt $((3 * line_w)) ]; then
    wrong "page $n: the tiled line is $(($3 - $1 + 1)) pixels wide, not several copies"
  else
    passed=$((passed + 1))
  fi
done

# Whether what the pages of print $1 add to the plain pages spans most of
# each page both ways; $2 names it.
spans_pages() {
  printed=$1 these=$2
  for n in 1 2; do
    ink_of "$dir/plain-$n.pbm" "$dir/$printed-$n.pbm" "page $n has no $these" || continue
    set -- $box
    if [ $(($3 - $1)) -lt $((width * 3 / 4)) ] || [ $(($4 - $2)) -lt $((height * 3 / 4)) ]; then
      wrong "page $n: $these cover only $box of the ${width}x$height page"
    else
      passed=$((passed + 1))
    fi
  done
}
# Frames round the tiled line (item 302: 1 rectangle, 2 ellipse) go with
# their copies, whatever their pen's width: with a line of spaces (no ink
# of its own) all the ink is frames, and it spans most of the page both
# ways rather than one copy's place.
for shape in 1 2; do
  print "frames$shape" --set 297=Greeting --set "299=    " --set 306=24 --set 1288=1 \
    --set 302=$shape
  spans_pages "frames$shape" "frames of shape $shape"
done
# A framed line of one-point text tiled over the page: over a hundred
# thousand copies, each a position, a line and a frame, all printed (the
# page is not reported incomplete) from top to bottom. The printer's data
# takes 4 to 72 points: one point is given unchecked.
print small --set 297=Greeting --set 299=HELLO --set-unchecked 306=1 --set 1288=1 --set 302=1
spans_pages small "one-point framed copies"

# Two-sided, long edge (item 16; the duplex unit, device item 4103, is
# stored with a printer of its own): the back face (page 2) is drawn on the
# same page as the front, and its stamp and line go where the front's do.
root=$dir/duplex
print duplex_plain --set 4103=1 --set 16=2
print duplex_stamp --set 4103=1 --set 16=2 --set 1300=1
for code in 769 771; do line "duplex$code" --set 4103=1 --set 16=2 --set 303=$code; done
for n in 1 2; do
  ink_of "$dir/duplex_plain-$n.pbm" "$dir/duplex_stamp-$n.pbm" "two-sided page $n has no stamp" &&
    at_corner 515 $box $stamp_w $stamp_h "the stamp on two-sided page $n"
  for code in 769 771; do
    ink_of "$dir/duplex_plain-$n.pbm" "$dir/duplex$code-$n.pbm" \
      "two-sided page $n has no line at $code" &&
      at_corner $code $box $line_w $line_h "the line at $code on two-sided page $n"
  done
done
root=$dir/root

# A landscape job: the page lies across; the stamp goes to the bottom centre
# of it and the line at a right corner to that corner of it.
print landscape_plain --landscape
set -- $(pamfile -size "$dir/landscape_plain-1.pbm")
width=$1 height=$2
print landscape_stamp --landscape --set 1300=1
ink_of "$dir/landscape_plain-1.pbm" "$dir/landscape_stamp-1.pbm" "the landscape page has no stamp" &&
  at_corner 515 $box $stamp_w $stamp_h "the stamp on the landscape page"
for code in 769 771; do
  line "landscape$code" --landscape --set 303=$code
  ink_of "$dir/landscape_plain-1.pbm" "$dir/landscape$code-1.pbm" \
    "the landscape page has no line at $code" &&
    at_corner $code $box $line_w $line_h "the line at $code on the landscape page"
done

# Pages of another paper than the first page's, one a sheet (A5, A3, A4),
# on both models, TIFF and page file: each page's stamp at the foot of its
# own sheet, centred, as large as on the first.
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n' >"$dir/papers.ps"
for size in 420x595 842x1191 595x842; do
  printf '<< /PageSize [%s] >> setpagedevice 100 400 moveto (Page %s) show showpage\n' \
    "$(echo $size | tr x ' ')" $size >>"$dir/papers.ps"
done
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$dir/papers.pdf" "$dir/papers.ps"
while read -r model how more; do
  it_is=papers_$model$how
  model=$model doc=$dir/papers.pdf pages=3 $how "${it_is}_plain" $more
  model=$model doc=$dir/papers.pdf pages=3 $how "${it_is}_stamp" --set 1300=1 $more
  for n in 1 2 3; do
    set -- $(pamfile -size "$dir/${it_is}_plain-$n.pbm")
    width=$1 height=$2
    it="the stamp on the ${width}x$height page $n ($model, $how)"
    ink_of "$dir/${it_is}_plain-$n.pbm" "$dir/${it_is}_stamp-$n.pbm" "$it is missing" || continue
    set -- $box
    [ $n != 1 ] || first_w=$(($3 - $1 + 1)) first_h=$(($4 - $2 + 1))
    at_corner 515 $box $first_w $first_h "$it"
  done
done <<'END'
KRT-C55F print
KRT-C55F print_file
KRT-M35 print
KRT-M35 print_file --set 1326=1
END
model=KRT-C55F
unset doc pages

# The line tiled over the sheet on an A3 page after a Legal one: it covers
# the A3 sheet, not a Legal part of it.
printf '%%!PS\n<< /PageSize [612 1008] >> setpagedevice showpage\n' >"$dir/legal_a3.ps"
printf '<< /PageSize [842 1191] >> setpagedevice showpage\n' >>"$dir/legal_a3.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$dir/legal_a3.pdf" "$dir/legal_a3.ps"
doc=$dir/legal_a3.pdf print legal_a3_plain
doc=$dir/legal_a3.pdf line legal_a3_tiled --set 1288=1
set -- $(pamfile -size "$dir/legal_a3_plain-2.pbm")
width=$1 height=$2
if ink_of "$dir/legal_a3_plain-2.pbm" "$dir/legal_a3_tiled-2.pbm" "the A3 page has no tiled line"; then
  # From its first tenth to its last, both ways.
  set -- $box
  if [ $1 -ge $((width / 10)) ] || [ $3 -le $((width * 9 / 10)) ] ||
    [ $2 -ge $((height / 10)) ] || [ $4 -le $((height * 9 / 10)) ]; then
    wrong "the tiled line covers only $box of the ${width}x$height A3 page after a Legal one"
  else
    passed=$((passed + 1))
  fi
fi

echo "printhost stamp place: $passed passed, $failed failed"
[ "$failed" = 0 ]
