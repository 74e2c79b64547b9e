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
work=$(mktemp -d)
xvfb=""
sheet=""
cleanup() {
  if [ -n "$sheet" ]; then kill "$sheet" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.png "$keep"/ 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.txt "$work"/*.err; do
    [ -f "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }
  done
  exit 1
}
for tool in Xvfb xdotool import-im6.q16 convert-im6.q16; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
# The toolkit's own allocations live as long as the process.
printf 'leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2\nleak:libgobject-2\nleak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libX11\nleak:libatk\nleak:libgio-2\nleak:libharfbuzz\nleak:libepoxy\nleak:librsvg\nleak:libgdk_pixbuf\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"
export NO_AT_BRIDGE=1
# Seconds any one wait may last (a sanitizer build on a busy machine maps
# its first window late); a wait ends as soon as what it waits for came.
patience=120

KRT_UI_HEADLESS=1 "$program" --root "$root" --install >"$work/install.txt" 2>&1 ||
  fail "the sample printers were not installed"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "Xvfb did not start"
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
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
