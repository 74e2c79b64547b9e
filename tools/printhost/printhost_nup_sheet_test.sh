#!/bin/sh
# What is drawn once for a whole N-up sheet (item 295: pages a sheet) of a
# KRT-C55F job, printed as TIFF (--set 1326=0) and as its own page file (the
# black plane of each record, at 400 dpi):
# - the job stamp (the sheet number and the date, items 1299 and 1300) at
#   the foot of every sheet, centred, as large as on a page of its own, the
#   last sheet filled in part included; numbered in the order of the sheets
#   the output holds, eight pages a sheet coming as sheets of four: in TIFF,
#   its ink is pixel for pixel the stamp of that number on a page of its
#   own; two-sided, each side numbered as the paper it prints on (1, 1, 2,
#   2, 3, eight pages a sheet as four); each stored uncollated copy's last
#   sheet, filled in part, stamped as the first copy's;
# - so on sheets whose pages have other papers and orientations (A4, A4
#   landscape, Letter): the stamp goes by the sheet, the first page's paper,
#   not by the paper of the sheet's last page;
# - a header/footer line tiled over the sheet (item 1288 on), and frames
#   round its copies (item 302), cover every sheet whole: ink in every
#   quarter of it and spread over most of it both ways; a line placed at a
#   corner (item 1288 off) stays in each page's cell, at the cell's corner.
# The ink of each is what a sheet has beyond the same sheet printed without
# it (the pixels that differ).
# Usage: printhost_nup_sheet_test.sh <printhost>
# Sizes and boxes are passed as words: their splitting is meant.
# shellcheck disable=SC2046,SC2086
set -eu
host=$1
what="printhost nup sheet"
. "$(dirname "$0")/printhost_ink.sh"

# Five A4 pages (doc5); six pages of A4 (595 x 842 points), A4 landscape
# and Letter (612 x 792): "mixed" starts on A4, its 2-up sheets A4+A4, A4
# landscape+Letter, Letter+A4, its 4-up sheets ending in Letter and holding
# Letter+A4; "letter" starts on Letter, its 2-up sheets Letter+A4, A4
# landscape+A4, Letter+A4.
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n' >"$dir/doc5.ps"
for n in 1 2 3 4 5; do
  printf '100 400 moveto (Page %s) show showpage\n' $n >>"$dir/doc5.ps"
done
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc5.pdf" "$dir/doc5.ps"
# Eighteen A4 pages (doc18).
printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n' >"$dir/doc18.ps"
n=1
while [ $n -le 18 ]; do
  printf '100 400 moveto (Page %s) show showpage\n' $n >>"$dir/doc18.ps"
  n=$((n + 1))
done
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc18.pdf" "$dir/doc18.ps"
while read -r name sizes; do
  printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n' >"$dir/$name.ps"
  for size in $sizes; do
    printf '<< /PageSize [%s] >> setpagedevice 100 400 moveto (Page %s) show showpage\n' \
      "$(echo $size | tr x ' ')" "$size" >>"$dir/$name.ps"
  done
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$dir/$name.pdf" "$dir/$name.ps"
done <<'EOF'
mixed 595x842 595x842 842x595 612x792 612x792 595x842
letter 612x792 595x842 842x595 595x842 612x792 595x842
EOF

# Prints document $1 (doc5, mixed or letter) in output $2 (tiff or file) with the
# settings $4... as $3, a print of each name made once; $pages pages.
made=" "
print_in() {
  document=$1 output=$2 name=$3
  shift 3
  case "$made" in *" $name "*) return ;; esac
  made="$made$name "
  if [ "$output" = tiff ]; then
    doc=$dir/$document.pdf print "$name" "$@"
  else
    doc=$dir/$document.pdf print_file "$name" "$@"
  fi
}
# The size of the sheets of print $1 as $width and $height.
sheet_size() {
  set -- $(pamfile -size "$dir/$1-1.pbm")
  width=$1 height=$2
}

stamp="--set 1299=1 --set 1300=1"
# The stamps on pages of their own, numbers 1 to 5: the reference of each
# number's ink and size.
for output in tiff file; do
  pages=5 print_in doc5 $output "one_$output" $stamp
  pages=5 print_in doc5 $output "one_${output}_plain"
  n=1
  while [ $n -le 5 ]; do
    added "$dir/one_${output}_plain-$n.pbm" "$dir/one_$output-$n.pbm"
    pnmcrop -white "$dir/ink.pbm" >"$dir/one_$output-stamp$n.pbm"
    n=$((n + 1))
  done
done

# The job stamp on every sheet: document, output, pages a sheet, sheets,
# the number each sheet's stamp carries ("-": 1, 2, ... in order), more
# settings (two-sided, with the duplex unit: each side numbered as the
# paper it prints on, the numbers never going back; stored copies, Collate
# off: each copy's half-filled last sheet stamped as the first copy's).
while read -r document output per sheets numbers more; do
  case=${document}_${output}_$per$(echo "$more" | tr -cd '0-9')
  pages=$sheets print_in $document $output "${case}_plain" --set 295=$per $more
  pages=$sheets print_in $document $output "${case}_stamp" --set 295=$per $stamp $more
  sheet_size "${case}_plain"
  [ "$numbers" != - ] || numbers=$(seq -s , 1 "$sheets")
  n=1
  for number in $(echo "$numbers" | tr , ' '); do
    it="the stamp on sheet $n of $per pages a sheet ($document, $output${more:+, $more})"
    if ink_of "$dir/${case}_plain-$n.pbm" "$dir/${case}_stamp-$n.pbm" "$it is missing"; then
      set -- $(pamfile -size "$dir/one_$output-stamp$number.pbm")
      at_corner 515 $box $1 $2 "$it"
      if [ $output = tiff ]; then
        pnmcrop -white "$dir/ink.pbm" >"$dir/got.pbm"
        if cmp -s "$dir/got.pbm" "$dir/one_$output-stamp$number.pbm"; then
          passed=$((passed + 1))
        else
          wrong "$it is not the stamp of sheet number $number"
        fi
      fi
    fi
    n=$((n + 1))
  done
done <<'EOF'
doc5 tiff 2 3 -
doc5 tiff 4 2 -
doc5 tiff 8 2 -
mixed tiff 2 3 -
mixed tiff 4 2 -
letter tiff 2 3 -
doc5 file 2 3 -
doc5 file 4 2 -
doc18 tiff 8 5 1,1,2,2,3 --set 4103=1 --set 16=2
doc18 file 8 5 1,1,2,2,3 --set 4103=1 --set 16=2
doc18 tiff 4 5 1,1,2,2,3 --set 4103=1 --set 16=2
doc5 tiff 4 4 1,1,2,2 --set 4103=1 --set 16=2 --set 12=2 --set 18=0
doc5 file 4 4 1,1,2,2 --set 4103=1 --set 16=2 --set 12=2 --set 18=0
EOF

# Whether the ink of $dir/ink.pbm covers the sheet of $width x $height:
# spread over three quarters of it both ways and in each of its quarters; $1
# names it.
covers_sheet() {
  set -- "$1" $(ink_box)
  if [ "$2" = none ]; then
    wrong "$1 is missing"
    return
  fi
  if [ $(($4 - $2)) -lt $((width * 3 / 4)) ] || [ $(($5 - $3)) -lt $((height * 3 / 4)) ]; then
    wrong "$1 covers only ${2}-${4} x ${3}-${5} of the ${width}x$height sheet"
    return
  fi
  for quarter in "0 0" "$((width / 2)) 0" "0 $((height / 2))" "$((width / 2)) $((height / 2))"; do
    pamcut $quarter $((width / 2)) $((height / 2)) "$dir/ink.pbm" >"$dir/quarter.pbm"
    if [ "$(ink_box "$dir/quarter.pbm")" = none ]; then
      wrong "$1 leaves the quarter at $quarter of the sheet white"
      return
    fi
  done
  passed=$((passed + 1))
}

# A line tiled over the sheet, and frames (item 302: 1 rectangle, 2 ellipse)
# of a line of spaces, all of whose ink is frames: output, pages a sheet,
# sheets, what, frame, more settings (stored copies, Collate off, two-sided:
# each copy's half-filled last sheet covered as the first copy's).
line="--set 297=Greeting --set 306=24 --set 1288=1"
while read -r output per sheets kind frame more; do
  case=doc5_${output}_$per$(echo "$more" | tr -cd '0-9')
  text=HELLO
  [ "$frame" = 0 ] || text="    "
  pages=$sheets print_in doc5 $output "${case}_plain" --set 295=$per $more
  pages=$sheets print_in doc5 $output "${case}_$kind" --set 295=$per $line --set "299=$text" \
    --set 302=$frame $more
  sheet_size "${case}_plain"
  n=1
  while [ $n -le $sheets ]; do
    added "$dir/${case}_plain-$n.pbm" "$dir/${case}_$kind-$n.pbm"
    covers_sheet "the $kind of sheet $n of $per pages a sheet ($output)"
    n=$((n + 1))
  done
done <<'EOF'
tiff 2 3 tiled 0
tiff 4 2 tiled 0
tiff 4 4 tiled 0 --set 4103=1 --set 16=2 --set 12=2 --set 18=0
tiff 2 3 rectangles 1
file 2 3 tiled 0
file 4 2 ellipses 2
EOF

# A line placed at the top left of each page (item 1288 off) on sheets of
# two pages: in each cell (the left and right halves of the sheet), at its
# top left, and the pages' lines alone.
pages=3 print_in doc5 tiff doc5_tiff_2_placed --set 295=2 --set 297=Greeting --set 299=HELLO \
  --set 306=24 --set 303=257
sheet_size doc5_tiff_2_plain
for n in 1 2; do
  added "$dir/doc5_tiff_2_plain-$n.pbm" "$dir/doc5_tiff_2_placed-$n.pbm"
  for cell in 0 1; do
    left=$((cell * width / 2))
    pamcut $left 0 $((width / 2)) "$height" "$dir/ink.pbm" >"$dir/cell.pbm"
    set -- $(ink_box "$dir/cell.pbm")
    if [ "$1" = none ]; then
      wrong "cell $cell of sheet $n has no line"
    elif [ "$3" -ge $((width / 4)) ] || [ "$4" -ge $((height / 4)) ]; then
      wrong "the line of cell $cell of sheet $n is not at its top left: $*"
    else
      passed=$((passed + 1))
    fi
  done
done

echo "$what: $passed passed, $failed failed"
[ "$failed" = 0 ]
