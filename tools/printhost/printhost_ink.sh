# Helpers of the print host's placement tests, sourced by them: printing a
# KRT-C55F job into page images, and finding the ink one print adds to
# another. The sourcing script sets $host (printhost) and $what (the name
# its messages start with); sourced, this makes the temporary folder $dir
# (removed at the end), the system root $root printed on (the script may
# name another) and the counters $passed and $failed of its checks.
# Sizes and boxes are passed as words: their splitting is meant.
# shellcheck disable=SC2046,SC2086,SC2154
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
root=$dir/root
passed=0
failed=0

fail() {
  echo "$what: $*"
  exit 1
}
# A check that failed: told, and the test goes on to the next one.
wrong() {
  echo "$what: $*"
  failed=$((failed + 1))
}

# Prints document $doc ($dir/doc.pdf unless set) on the printer of system
# root $root (model $model, KRT-C55F unless set) with the settings $2... as
# TIFF into $1.tif and makes its pages the PBM files $1-1.pbm, $1-2.pbm,
# ...; fails unless there are $pages (2 unless set).
print() {
  name=$1
  shift
  env -u DISPLAY KRT_UI_HEADLESS=1 "$host" --root "$root" --model "${model:-KRT-C55F}" \
    --set 1326=0 \
    "$@" -o "$dir/$name.tif" "${doc:-$dir/doc.pdf}" >/dev/null || fail "$name did not print"
  tiffsplit "$dir/$name.tif" "$dir/$name-"
  n=0
  for part in aaa aab aac aad aae aaf; do
    [ -e "$dir/$name-$part.tif" ] || break
    n=$((n + 1))
    tifftopnm "$dir/$name-$part.tif" >"$dir/$name-$n.pbm" 2>/dev/null
  done
  [ "$n" = "${pages:-2}" ] || fail "$name.tif holds $n pages, not ${pages:-2}"
}

# As print, but into the page file $1.znm (KRT-C55F's own output): the black
# plane of each page record (its MMR stream decoded by fax2tiff) becomes the
# PBM file $1-1.pbm, $1-2.pbm, ... The records are walked segment by
# segment (a 16-bit marker, a length of 32 bits for data and 16 bits for the
# others, big-endian); the size segment before a plane's data gives its
# width.
print_file() {
  name=$1
  shift
  env -u DISPLAY KRT_UI_HEADLESS=1 "$host" --root "$root" --model "${model:-KRT-C55F}" "$@" \
    -o "$dir/$name.znm" "${doc:-$dir/doc.pdf}" >/dev/null || fail "$name did not print"
  od -An -v -tu1 "$dir/$name.znm" | tr -s ' ' '\n' | grep -v '^$' |
    awk '{ b[NR - 1] = $1 }
         END {
           i = 0; plane = -1
           while (i + 4 <= NR) {
             m = b[i] * 256 + b[i + 1]
             if (m == 39772) {
               n = ((b[i + 2] * 256 + b[i + 3]) * 256 + b[i + 4]) * 256 + b[i + 5]
               if (plane == 0) print w, i + 6, n
               i += 6 + n
             } else if (m >= 39773 && m <= 39776) {
               n = b[i + 2] * 256 + b[i + 3]
               if (m == 39776) plane = b[i + 4] * 256 + b[i + 5]
               if (m == 39775) w = ((b[i + 4] * 256 + b[i + 5]) * 256 + b[i + 6]) * 256 + b[i + 7]
               i += 4 + n
             } else {
               i++
             }
           }
         }' >"$dir/$name.planes"
  n=0
  while read -r w at bytes; do
    n=$((n + 1))
    tail -c +$((at + 1)) "$dir/$name.znm" | head -c "$bytes" >"$dir/$name.mmr"
    fax2tiff -4 -M -X "$w" -o "$dir/$name-$n.tif" "$dir/$name.mmr" 2>/dev/null ||
      fail "the black plane of record $n of $name.znm does not decode"
    tifftopnm "$dir/$name-$n.tif" >"$dir/$name-$n.pbm" 2>/dev/null
  done <"$dir/$name.planes"
  [ "$n" = "${pages:-2}" ] || fail "$name.znm holds $n black planes, not ${pages:-2}"
}

# What page file $2 adds to page file $1, black on white, as $dir/ink.pbm
# (pamarith gives PBM samples, white 1: their exclusive or is white where
# the pages differ).
added() { pamarith -xor "$1" "$2" | pnminvert >"$dir/ink.pbm"; }
# The box of the ink of $dir/ink.pbm (or of PBM file $1): "left top right
# bottom" (the first and last inked column and row), or "none". Each edge is
# found by cropping the white from that edge alone.
ink_box() {
  image=${1:-$dir/ink.pbm}
  if [ "$(pamsumm -min -brief "$image")" != 0 ]; then
    echo none
    return
  fi
  set -- $(pamfile -size "$image")
  w=$1 h=$2
  set -- $(pnmcrop -white -left "$image" | pamfile -size)
  left=$((w - $1))
  set -- $(pnmcrop -white -right "$image" | pamfile -size)
  right=$(($1 - 1))
  set -- $(pnmcrop -white -top "$image" | pamfile -size)
  top=$((h - $2))
  set -- $(pnmcrop -white -bottom "$image" | pamfile -size)
  echo "$left $top $right $(($2 - 1))"
}
# The box of what page file $2 adds to page file $1, as $box; false, told as
# a failed check $3, when it adds nothing.
ink_of() {
  added "$1" "$2"
  box=$(ink_box)
  [ "$box" != none ] || {
    wrong "$3"
    return 1
  }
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

# Checks the ink box "$2 $3 $4 $5" of a stamp or line at corner code $1
# (bits 8-11: 1 left, 2 centre, 3 right; bits 0-3: 1 top, 3 bottom) against
# the page of $width x $height: clear of every edge, at the corner, and as
# wide and high as "$6 $7" (the same where it is whole); $8 names it.
at_corner() {
  code=$1 left=$2 top=$3 right=$4 bottom=$5 w=$6 h=$7 it=$8
  [ "$left" -gt 0 ] && [ "$top" -gt 0 ] && [ "$right" -lt $((width - 1)) ] &&
    [ "$bottom" -lt $((height - 1)) ] || {
    wrong "$it is not wholly inside the ${width}x$height page: $left $top $right $bottom"
    return
  }
  # At the corner: within a sixth of an inch (100 pixels at 600 dpi) of its
  # two edges, and in its quarter of the page.
  near=100
  case $((code >> 8)) in
  1) [ "$left" -le $near ] && [ "$right" -lt $((width / 2)) ] ||
    {
      wrong "$it is not at the left edge: $left-$right"
      return
    } ;;
  2)
    middle=$(((left + right) / 2 - width / 2))
    [ "$middle" -le $near ] && [ "$middle" -ge -$near ] ||
      {
        wrong "$it is not centred: $left-$right"
        return
      }
    ;;
  3) [ "$right" -ge $((width - 1 - near)) ] && [ "$left" -ge $((width / 2)) ] ||
    {
      wrong "$it is not at the right edge: $left-$right"
      return
    } ;;
  esac
  case $((code & 15)) in
  1) [ "$top" -le $near ] && [ "$bottom" -lt $((height / 2)) ] ||
    {
      wrong "$it is not at the top edge: $top-$bottom"
      return
    } ;;
  3) [ "$bottom" -ge $((height - 1 - near)) ] && [ "$top" -ge $((height / 2)) ] ||
    {
      wrong "$it is not at the bottom edge: $top-$bottom"
      return
    } ;;
  esac
  # The ink of a whole text is as large wherever it goes; a text cut at an
  # edge is smaller.
  got_w=$((right - left + 1)) got_h=$((bottom - top + 1))
  [ $((got_w - w)) -le 2 ] && [ $((w - got_w)) -le 2 ] && [ $((got_h - h)) -le 2 ] &&
    [ $((h - got_h)) -le 2 ] || {
    wrong "$it is ${got_w}x$got_h, not ${w}x$h as at the top left"
    return
  }
  passed=$((passed + 1))
}
