#!/bin/sh
# Printing preferences on a virtual X display, worked by xdotool as a user
# works them: the sample printers are installed under ROOT, the printing
# preferences of KRT-M35 open on the Basic page, "A5" is picked in the
# paper box and OK is clicked. A screenshot taken before OK must show the
# Basic page with its layout picture drawn. The caller reads the printer's
# devmode back from ROOT afterwards.
# Usage: printprefs_display_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
program=$1
root=$2
keep=${3:-}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"

KRT_UI_HEADLESS=1 "$program" --root "$root" --install >"$work/install.txt" 2>&1 ||
  fail "the sample printers were not installed"

start_xvfb
unset KRT_UI_HEADLESS
export KRT_UI_PLACES="$work/places.txt"

# The screen rectangle of a control (the last line of its id) and its centre.
rect() { awk -v id="$1" '$1 == id { r = $2 " " $3 " " $4 " " $5 } END { print r }' "$work/places.txt"; }
centre() {
  # shellcheck disable=SC2046
  set -- $(rect "$1")
  echo $((($1 + $3) / 2)) $((($2 + $4) / 2))
}
shot() { import-im6.q16 -window root "$work/$1.png"; }
# The number of colours inside a control's rectangle on a screenshot.
colours_in() {
  # shellcheck disable=SC2046
  set -- $(rect "$1") "$work/$2.png"
  convert-im6.q16 "$5" -crop "$(($3 - $1))x$(($4 - $2))+$1+$2" +repage -format "%k" info:
}

ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" --root "$root" KRT-M35 >"$work/prefs.txt" 2>"$work/prefs.err" &
sheet=$!
timeout "$patience" xdotool search --sync --onlyvisible --name "KRT-M35 Printing Preferences" \
  >/dev/null || fail "the printing preferences did not appear"
i=0
until [ -s "$work/places.txt" ] && [ -n "$(rect 1006)" ] && [ -n "$(rect 1)" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the Basic page's places were not written"
  sleep 0.1
done
sleep 1
shot opened

# The paper box: its field lies at the top of its rectangle. "A5" is the
# fourth paper of the sample model (A4, Letter, A3, A5).
set -- $(rect 1006)
xdotool mousemove $((($1 + $3) / 2)) $(($2 + 10)) click 1
sleep 0.6
xdotool key Down Down Down Return
sleep 1.5
shot basic

# The layout picture is drawn: its rectangle holds more than a background.
i=0
while [ "$(colours_in 1186 basic)" -lt 3 ]; do
  i=$((i + 1))
  [ $i -le $((patience * 2)) ] || fail "the layout picture is not drawn at $(rect 1186)"
  sleep 0.5
  shot basic
done

# shellcheck disable=SC2046
xdotool mousemove $(centre 1) click 1
i=0
while kill -0 "$sheet" 2>/dev/null; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the printing preferences did not close after OK"
  sleep 0.1
done
status=0
wait "$sheet" || status=$?
sheet=""
[ "$status" -eq 0 ] || fail "printprefs ended with $status"
grep -q "stored" "$work/prefs.txt" || fail "the accepted preferences were not stored"
echo "printing preferences accepted on the display"
