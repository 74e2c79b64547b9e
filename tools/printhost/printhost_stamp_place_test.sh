#!/bin/sh
# Where the job stamp and the header/footer line land on the pages of a
# KRT-C55F job printed as TIFF (--set 1326=0). The job stamp (here the date,
# item 1300) prints at the bottom centre of the sheet, whatever the print
# positions (items 351-356) hold: its ink lies wholly inside the page, at
# the bottom edge, centred; so it does on the back face of a two-sided job
# and on a landscape page, and on every sheet of two and of four pages a
# sheet, once below the whole sheet and as large as on a page of its own,
# the last sheet filled in part included. The header/footer line (a named entry, item 297)
# at each of the four corners (item 303) lies wholly inside the page, in
# that corner's quarter and as large as at "Top Left" (nothing of it cut
# off); the line at a right corner likewise on a two-sided back face and on
# a landscape page. A line tiled over the sheet (item 1288 on) has its
# copies spread over the page, several rows of them, each several copies
# wide, and frames round its copies go with them. The ink of each is what
# a page has beyond the same page printed without it (the pixels that
# differ).
# Usage: printhost_stamp_place_test.sh <printhost>
# Sizes and boxes are passed as words: their splitting is meant.
# shellcheck disable=SC2046,SC2086
set -eu
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
passed=0
fail() {
  echo "printhost stamp place: $*"
  exit 1
}
# A check that failed: told, and the test goes on to the next one.
wrong() {
  echo "printhost stamp place: $*"
  failed=$((failed + 1))
}

printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n100 400 moveto (Page one) show showpage\n100 400 moveto (Page two) show showpage\n' \
  >"$dir/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc.pdf" "$dir/doc.ps"

# Prints document $doc ($dir/doc.pdf unless set) on the printer of system
# root $root with the settings $2... into $1.tif and makes its pages the PBM
# files $1-1.pbm, $1-2.pbm, ...; fails unless there are $pages (2 unless set).
root=$dir/root
print() {
  name=$1
  shift
  env -u DISPLAY KRT_UI_HEADLESS=1 "$host" --root "$root" --model KRT-C55F --set 1326=0 \
    "$@" -o "$dir/$name.tif" "${doc:-$dir/doc.pdf}" >/dev/null || fail "$name did not print"
  tiffsplit "$dir/$name.tif" "$dir/$name-"
  n=0
  for part in aaa aab aac aad; do
    [ -e "$dir/$name-$part.tif" ] || break
    n=$((n + 1))
    tifftopnm "$dir/$name-$part.tif" >"$dir/$name-$n.pbm" 2>/dev/null
  done
  [ "$n" = "${pages:-2}" ] || fail "$name.tif holds $n pages, not ${pages:-2}"
}

# What page file $2 adds to page file $1, black on white, as $dir/ink.pbm
# (pamarith gives PBM samples, white 1: their exclusive or is white where
# the pages differ).
added() { pamarith -xor "$1" "$2" | pnminvert >"$dir/ink.pbm"; }
# The box of the ink: "left top right bottom" (the first and last inked
# column and row), or "none". Each edge is found by cropping the white from
# that edge alone.
ink_box() {
  if [ "$(pamsumm -min -brief "$dir/ink.pbm")" != 0 ]; then
    echo none
    return
  fi
  set -- $(pamfile -size "$dir/ink.pbm")
  w=$1 h=$2
  set -- $(pnmcrop -white -left "$dir/ink.pbm" | pamfile -size)
  left=$((w - $1))
  set -- $(pnmcrop -white -right "$dir/ink.pbm" | pamfile -size)
  right=$(($1 - 1))
  set -- $(pnmcrop -white -top "$dir/ink.pbm" | pamfile -size)
  top=$((h - $2))
  set -- $(pnmcrop -white -bottom "$dir/ink.pbm" | pamfile -size)
  echo "$left $top $right $(($2 - 1))"
}
# The box of what page file $2 adds to page file $1, as $box; false, told as
# a failed check $3, when it adds nothing.
ink_of() {
  added "$1" "$2"
  box=$(ink_box)
  [ "$box" != none ] || { wrong "$3"; return 1; }
}
# The runs of rows that hold ink: "first last" a line.
ink_rows() {
  pamtable "$dir/ink.pbm" |
    awk '{ ink = index($0, "0") > 0 }
         ink && !before { first = NR - 1 }
         !ink && before { print first, NR - 2 }
         { before = ink }
         END { if (before) print first, NR - 1 }'
}

print plain
set -- $(pamfile -size "$dir/plain-1.pbm")
width=$1 height=$2

# Checks the ink box "$2 $3 $4 $5" of a stamp or line at corner code $1
# (bits 8-11: 1 left, 2 centre, 3 right; bits 0-3: 1 top, 3 bottom) against
# the page: clear of every edge, at the corner, and as wide and high as
# "$6 $7" (the same where it is whole); $8 names it.
at_corner() {
  code=$1 left=$2 top=$3 right=$4 bottom=$5 w=$6 h=$7 what=$8
  [ "$left" -gt 0 ] && [ "$top" -gt 0 ] && [ "$right" -lt $((width - 1)) ] &&
    [ "$bottom" -lt $((height - 1)) ] || {
    wrong "$what is not wholly inside the ${width}x$height page: $left $top $right $bottom"
    return
  }
  # At the corner: within a sixth of an inch (100 pixels at 600 dpi) of its
  # two edges, and in its quarter of the page.
  near=100
  case $((code >> 8)) in
  1) [ "$left" -le $near ] && [ "$right" -lt $((width / 2)) ] ||
    { wrong "$what is not at the left edge: $left-$right"; return; } ;;
  2) middle=$(((left + right) / 2 - width / 2))
    [ "$middle" -le $near ] && [ "$middle" -ge -$near ] ||
    { wrong "$what is not centred: $left-$right"; return; } ;;
  3) [ "$right" -ge $((width - 1 - near)) ] && [ "$left" -ge $((width / 2)) ] ||
    { wrong "$what is not at the right edge: $left-$right"; return; } ;;
  esac
  case $((code & 15)) in
  1) [ "$top" -le $near ] && [ "$bottom" -lt $((height / 2)) ] ||
    { wrong "$what is not at the top edge: $top-$bottom"; return; } ;;
  3) [ "$bottom" -ge $((height - 1 - near)) ] && [ "$top" -ge $((height / 2)) ] ||
    { wrong "$what is not at the bottom edge: $top-$bottom"; return; } ;;
  esac
  # The ink of a whole text is as large wherever it goes; a text cut at an
  # edge is smaller.
  got_w=$((right - left + 1)) got_h=$((bottom - top + 1))
  [ $((got_w - w)) -le 2 ] && [ $((w - got_w)) -le 2 ] && [ $((got_h - h)) -le 2 ] &&
    [ $((h - got_h)) -le 2 ] || {
    wrong "$what is ${got_w}x$got_h, not ${w}x$h as at the top left"
    return
  }
  passed=$((passed + 1))
}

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
  name=$1 what=$2
  for n in 1 2; do
    ink_of "$dir/plain-$n.pbm" "$dir/$name-$n.pbm" "page $n has no $what" || continue
    set -- $box
    if [ $(($3 - $1)) -lt $((width * 3 / 4)) ] || [ $(($4 - $2)) -lt $((height * 3 / 4)) ]; then
      wrong "page $n: $what cover only $box of the ${width}x$height page"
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

# N-up sheets (item 295: 2 or 4 pages a sheet) of a five-page document: the
# job stamp goes once below the whole sheet, at its full size, not into the
# cell of the sheet's last page; so it does on the last sheet, which the
# document fills only in part and whose stamp comes with a page of its own at
# the end of the document (that page's cell stays empty). Two pages a sheet
# give two full sheets and a last one whose own page fills it; four pages a
# sheet a full one and a last one made at the end of the job.
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n' >"$dir/doc5.ps"
for n in 1 2 3 4 5; do
  printf '100 400 moveto (Page %s) show showpage\n' $n >>"$dir/doc5.ps"
done
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc5.pdf" "$dir/doc5.ps"
for per in 2 4; do
  sheets=$(((5 + per - 1) / per))
  doc=$dir/doc5.pdf pages=$sheets print "nup${per}_plain" --set 295=$per
  doc=$dir/doc5.pdf pages=$sheets print "nup${per}_stamp" --set 295=$per --set 1300=1
  n=1
  while [ $n -le $sheets ]; do
    set -- $(pamfile -size "$dir/nup${per}_plain-$n.pbm")
    width=$1 height=$2
    ink_of "$dir/nup${per}_plain-$n.pbm" "$dir/nup${per}_stamp-$n.pbm" \
      "sheet $n of $per pages a sheet has no stamp" &&
      at_corner 515 $box $stamp_w $stamp_h "the stamp on sheet $n of $per pages a sheet"
    n=$((n + 1))
  done
done

echo "printhost stamp place: $passed passed, $failed failed"
[ "$failed" = 0 ]
