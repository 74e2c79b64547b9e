#!/bin/sh
# The preview on a virtual X display, worked by xdotool as a user works it:
# pivlen opens a three-page 1-bit TIFF of small 72-dpi pages; the user
# chooses 100 % in the zoom dialog (unscaled at 72 dpi), pages to page 2
# with PageDown and chooses 50 %. After each step a screenshot of the view's area must equal
# tifftopnm of the page shown (at 50 %, the page is drawn at half its size
# on the light grey background); Ctrl+P then ends the program with 1.
# Usage: pivlen_display_test.sh PIVLEN ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
program=$1
root=$2
keep=${3:-}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"
for tool in tifftopnm tiffcp pamcut pamscale; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Three 160 x 120 pages at 72 dpi, each with its own marks.
mkdir -p "$root/jobs"
for i in 1 2 3; do
  convert-im6.q16 -size 160x120 xc:white -fill black \
    -draw "rectangle $((i * 10)),10 $((i * 10 + 40)),60" -draw "line 0,119 159,0" \
    -draw "rectangle 120,$((i * 20)) 150,$((i * 20 + 8))" \
    -monochrome -density 72 -units PixelsPerInch -compress Group4 "$work/p$i.tif"
done
tiffcp "$work/p1.tif" "$work/p2.tif" "$work/p3.tif" "$root/jobs/three.tif"

start_xvfb
unset KRT_UI_HEADLESS
export KRT_ROOT="$root" KRT_UI_PLACES="$work/places.txt"

rect() { awk -v id="$1" '$1 == id { r = $2 " " $3 " " $4 " " $5 } END { print r }' "$work/places.txt"; }
shot() { import-im6.q16 -window root "$work/$1.png"; }
# The top-left W x H pixels of the view on a screenshot, as a PPM.
view_area() {
  # shellcheck disable=SC2046
  set -- $(rect 59648) "$1" "$2" "$3"
  convert-im6.q16 "$work/$5.png" -crop "$6x$7+$1+$2" +repage -depth 8 "$work/$5.ppm"
}
# The page as libtiff's tifftopnm reads it, as a PPM.
expected() {
  tifftopnm "$work/p$1.tif" 2>/dev/null | convert-im6.q16 - -depth 8 "$work/expected$1.ppm"
}
same() {
  [ "$(compare-im6.q16 -metric AE "$work/$1.ppm" "$work/$2.ppm" null: 2>&1)" = "0" ] ||
    fail "$1 differs from $2 (view at $(rect 59648))"
}
# The zoom dialog by its key (Ctrl+M), a zoom chosen by its mnemonic
# (Alt+4: "100%(&4)", Alt+2: "50%(&2)") and OK.
zoom_to() {
  xdotool key ctrl+m
  timeout 30 xdotool search --sync --onlyvisible --name "Zoom setting" >/dev/null ||
    fail "the zoom dialog did not appear"
  sleep 0.5
  xdotool key "alt+$1" Return
  sleep 1.5
}

ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" "$root/jobs/three.tif" >"$work/pivlen.txt" 2>"$work/pivlen.err" &
sheet=$!
timeout "$patience" xdotool search --sync --onlyvisible --name "Output preview" \
  >/dev/null || fail "the preview did not appear"
i=0
until [ -s "$work/places.txt" ] && [ -n "$(rect 59648)" ] && [ -n "$(rect 32826)" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the view's place was not written"
  sleep 0.1
done
sleep 1
shot opened
# The user clicks into the view: the window has the keyboard.
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($3 - 30)) $(($2 + 300)) click 1
sleep 0.5

zoom_to 4
shot page1
view_area page1 160 120
expected 1
same page1 expected1

xdotool key Next
sleep 1.5
shot page2
view_area page2 160 120
expected 2
same page2 expected2

zoom_to 2
shot half
view_area half 82 62
# The page at half its size: black marks inside 80 x 60, light grey beyond.
corner=$(convert-im6.q16 "$work/half.ppm" -format "%[pixel:p{81,61}]" info:)
[ "$corner" = "srgb(192,192,192)" ] || [ "$corner" = "grey75" ] || [ "$corner" = "gray(192)" ] ||
  fail "no light grey background beyond the half-size page: $corner"
inside=$(convert-im6.q16 "$work/half.ppm" -crop 80x60+0+0 +repage -format "%k" info:)
[ "$inside" -ge 2 ] || fail "the half-size page is not drawn"

xdotool key ctrl+p
i=0
while kill -0 "$sheet" 2>/dev/null; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the preview did not end after Start printing"
  sleep 0.1
done
status=0
wait "$sheet" || status=$?
sheet=""
[ "$status" -eq 1 ] || fail "pivlen ended with $status, not 1 (print)"
echo "the preview showed its pages on the display and ended with 1"
