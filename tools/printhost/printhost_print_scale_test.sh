#!/bin/sh
# Print Scale (item 1324 on, the scale in item 11): the driver reports the
# logical resolution of the page (the resolution times the scale), and the
# print host lays the page out at it, as an application does: on a
# KRT-C55F job printed as TIFF, a block of the page prints at half its size
# at 50 % and at twice its size at 200 %, and its corner moves towards the
# page's corner, as far as the scale says (the printable area's offset
# found from the plain and the 50 % print is the one the 200 % print gives).
# Usage: printhost_print_scale_test.sh <printhost>
# Sizes and boxes are passed as words: their splitting is meant.
# shellcheck disable=SC2046,SC2086
set -eu
host=$1
what="printhost print scale"
pages=1
. "$(dirname "$0")/printhost_ink.sh"

# A block 100 x 50 points, its corner 60 points from the page's left and
# 120 points from its top (A4: 842 points high).
printf '%%!PS\n0 setgray 60 672 100 50 rectfill showpage\n' >"$dir/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc.pdf" "$dir/doc.ps"

print plain
print half --set 1324=1 --set 11=50
print double --set 1324=1 --set 11=200
set -- $(ink_box "$dir/plain-1.pbm")
[ $# -eq 4 ] || fail "the plain page shows no block"
pl=$1 pt=$2 pw=$(($3 - $1 + 1)) ph=$(($4 - $2 + 1))
# Within two pixels.
near() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }
for scale in half double; do
  set -- $(ink_box "$dir/$scale-1.pbm")
  [ $# -eq 4 ] || {
    wrong "the $scale page shows no block"
    continue
  }
  w=$(($3 - $1 + 1)) h=$(($4 - $2 + 1))
  case $scale in
    half) want_w=$((pw / 2)) want_h=$((ph / 2)) hl=$1 ht=$2 ;;
    double) want_w=$((pw * 2)) want_h=$((ph * 2)) dl=$1 dt=$2 ;;
  esac
  if near $w $want_w && near $h $want_h; then
    passed=$((passed + 1))
  else
    wrong "the block prints ${w}x$h at $scale size, not ${want_w}x$want_h (plain: ${pw}x$ph)"
  fi
done
# Page pixel p lands at p - offset: with the plain corner at pl, the
# corner at 50 % at hl and at 200 % at dl, pl + o = 2 (hl + o) and
# dl + o = 2 (pl + o) give the same offset o.
if [ -n "${hl:-}" ] && [ -n "${dl:-}" ]; then
  if near $((pl - 2 * hl)) $((dl - 2 * pl)) && near $((pt - 2 * ht)) $((dt - 2 * pt)) &&
    [ "$hl" -lt "$pl" ] && [ "$dl" -gt "$pl" ]; then
    passed=$((passed + 1))
  else
    wrong "the block's corner is not where the scale puts it: plain $pl $pt, 50 % $hl $ht, 200 % $dl $dt"
  fi
fi
[ "$failed" -eq 0 ] || exit 1
echo "$what: $passed checks passed"
