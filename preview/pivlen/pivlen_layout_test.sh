#!/bin/sh
# The preview's dialogs as a person sees them on a virtual X display: pivlen
# opens a two-page TIFF; the zoom, go-to-page, image information, Profile-M
# export and version dialogs are opened one after the other (their commands
# through KRT_UI_COMMANDS, which a key without a meaning to the preview, F5,
# brings), each checked by the layout the toolkit gives it (layout_faults.awk)
# and kept as a screenshot, and closed with Escape. The image information
# names the colour space of the 1-bit pages (white is zero) by the raster
# library's own name, "default_gray_reverse".
# Usage: pivlen_layout_test.sh PIVLEN ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
program=$1
root=$2
keep=${3:-}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"

mkdir -p "$root/jobs"
for i in 1 2; do
  convert-im6.q16 -size 160x120 xc:white -fill black -draw "rectangle $((i * 10)),10 $((i * 10 + 40)),60" \
    -monochrome -density 72 -units PixelsPerInch -compress Group4 "$work/p$i.tif"
done
tiffcp "$work/p1.tif" "$work/p2.tif" "$root/jobs/two.tif"

start_xvfb
unset KRT_UI_HEADLESS
export KRT_ROOT="$root" KRT_UI_COMMANDS="$work/commands.txt" KRT_UI_LAYOUT="$work/layout.txt"
: >"$work/commands.txt"
. "$(dirname "$0")/../../platform/ui/gtk/testing/layout_test_common.sh"

ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" "$root/jobs/two.tif" >"$work/pivlen.txt" 2>"$work/pivlen.err" &
sheet=$!
await_window "Output preview" >/dev/null
snapshot preview

# Each dialog by its command: shown, checked, closed.
for command in 32776 32796 32780 32795 57664; do
  echo "$command" >>"$work/commands.txt"
  xdotool key F5
  await_layout "dialog-$command" windows_over 1 || fail "the dialog of command $command did not appear"
  snapshot "dialog-$command"
  if [ "$command" = 32780 ]; then
    space=$(field "dialog-$command" 1008 10)
    [ "$space" = "default_gray_reverse" ] || fail "the image information names the colour space \"$space\""
  fi
  xdotool key Escape
  await_layout "closed-$command" windows_at_most 1 || fail "the dialog of command $command did not close"
done

kill "$sheet" 2>/dev/null || true
wait "$sheet" 2>/dev/null || true
sheet=""
if [ -s "$work/faults.txt" ]; then
  cat "$work/faults.txt" >&2
  fail "the preview's dialogs show $(wc -l <"$work/faults.txt") faults"
fi
echo "the preview's dialogs checked on the display"
