#!/bin/sh
# The settings windows of both sample printers as a person sees them on a
# virtual X display: every page of the printing preferences and of the
# printer properties, and every sub-dialog its buttons open, is checked by
# the layout the toolkit gives it (labels that say what a row is, lists with
# lines, no overlapping controls, no text wider than its control; see
# layout_faults.awk) and kept as a screenshot. A person then types and steps
# Copies, sets the zoom by hand, picks another line in one list of every
# page, presses OK, opens the window again and finds every value kept.
# Usage: printprefs_layout_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
program=$1
root=$2
keep=${3:-}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"

KRT_UI_HEADLESS=1 "$program" --root "$root" --install >"$work/install.txt" 2>&1 ||
  fail "the sample printers were not installed"

start_xvfb
unset KRT_UI_HEADLESS
export KRT_UI_LAYOUT="$work/layout.txt"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
. "$(dirname "$0")/../../platform/ui/gtk/testing/layout_test_common.sh"

# Opens the sheet (printing preferences, or with --device the printer
# properties) of printer $1 and waits for it.
open_sheet() {
  case "${2:-}" in
    --device) title="$1 Properties" ;;
    *) title="$1 Printing Preferences" ;;
  esac
  # shellcheck disable=SC2086
  "$program" --root "$root" ${2:-} "$1" >>"$work/prefs.txt" 2>>"$work/prefs.err" &
  sheet=$!
  timeout "$patience" xdotool search --sync --onlyvisible --name "$title" >/dev/null ||
    fail "$title did not appear"
  sleep 0.5
}

# Presses OK (or Cancel) and waits for the program to end.
close_sheet() {
  snapshot closing noshot
  click closing "${1:-1}" button
  i=0
  while kill -0 "$sheet" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le $((patience * 10)) ] || fail "the sheet did not close"
    if [ $((i % 10)) -eq 0 ] && answered_message; then
      echo "$tag: a message box when the sheet was closed" >>"$work/faults.txt"
    fi
    sleep 0.1
  done
  wait "$sheet" || fail "printprefs ended with $?"
  sheet=""
}

# A message box (caption "Printer Settings") is shown: answers it with
# Return and says so.
answered_message() {
  if xdotool search --onlyvisible --name "^Printer Settings$" >/dev/null 2>&1; then
    xdotool key Return
    sleep 0.5
    return 0
  fi
  return 1
}

# Whether the system colour dialog (which the layout report does not show)
# is open.
colour_dialog_open() {
  xdotool search --onlyvisible --name "^Color$" >/dev/null 2>&1
}

# Snapshot NAME of page TAB after clicking its tab; then every sub-dialog
# its "..." buttons open, each closed again with Escape.
visit_page() {
  [ "$2" -eq 0 ] || click "$last" "$2" tab
  sleep 0.4
  snapshot "$1"
  last=$1
  for button in $(awk -F '\t' '$1 == "control" && $4 == "button" && $5 == 1 && $10 ~ /\.\.\.$/ { print $3 }' \
    "$work/$1.layout"); do
    click "$1" "$button" button
    sleep 0.8
    snapshot "$1-$button"
    tries=0
    while [ "$(windows "$1-$button")" -gt 1 ] || colour_dialog_open || answered_message; do
      tries=$((tries + 1))
      [ $tries -le 3 ] || fail "the dialog of button $button did not close"
      xdotool key Escape
      sleep 0.4
      snapshot "$1-$button" noshot
    done
  done
}

# Picks the next (or, on the last line, the previous) line of the first
# list of snapshot NAME that a person may change and that is no paper or
# source list, and notes the line shown afterwards in $work/expected.txt.
pick_line() {
  line=$(awk -F '\t' '$1 == "control" && $4 == "combo" && $5 == 1 && $3 !~ /^(1006|1008|1016|1017|1699|1529|1062)$/ {
      split($9, l, " "); split($6, p, " "); if (l[1] >= 2 && (best == "" || p[2] < top)) { top = p[2]; best = $3 " " l[1] " " l[2] } }
      END { print best }' "$work/$1.layout")
  [ -n "$line" ] || return 0
  # shellcheck disable=SC2086
  set -- "$1" $line
  before=$(field "$1" "$2" 10)
  click "$1" "$2" combo
  sleep 0.4
  if [ "$4" -lt $(($3 - 1)) ]; then xdotool key Down Return; else xdotool key Up Return; fi
  # The line shown once the choice has reached the settings (or a message
  # box answered it).
  tries=0
  while :; do
    sleep 0.4
    answered_message || true
    snapshot "$1-picked" noshot
    [ "$(field "$1-picked" "$2" 10)" = "$before" ] || break
    tries=$((tries + 1))
    [ $tries -le 10 ] || break
  done
  echo "$1 $2 $(field "$1-picked" "$2" 10)" >>"$work/expected.txt"
}

# Types TEXT into edit ID of snapshot NAME and leaves it with Tab.
type_into() {
  click "$1" "$2" entry
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
  xdotool key Tab
  sleep 0.5
}

# The pages of the sheet: their number, from its tabs.
pages() { awk -F '\t' '$4 == "tab"' "$work/$1.layout" | wc -l; }

check_sheet() {
  printer=$1
  mode=${2:-}
  tag=$printer${mode:+-device}
  : >"$work/expected.txt"
  open_sheet "$printer" "$mode"
  snapshot "$tag-opened" noshot
  last=$tag-opened
  count=$(pages "$tag-opened")
  [ "$count" -ge 1 ] || fail "$tag shows no pages"
  p=0
  while [ $p -lt "$count" ]; do
    visit_page "$tag-page$p" $p
    if [ -z "$mode" ] && [ $p -eq 0 ]; then
      # Copies from the keyboard and the arrows; a number beyond the range
      # gets the range message and leaves the field as it was.
      type_into "$tag-page0" 1011 7
      snapshot "$tag-copies" noshot
      [ "$(field "$tag-copies" 1011 10)" = 7 ] || fail "$tag: copies typed as 7 show \"$(field "$tag-copies" 1011 10)\""
      type_into "$tag-page0" 1011 99999
      answered_message || fail "$tag: no range message for 99999 copies"
      snapshot "$tag-copies-refused" noshot
      [ "$(field "$tag-copies-refused" 1011 10)" = 7 ] ||
        fail "$tag: refused copies show \"$(field "$tag-copies-refused" 1011 10)\""
      # shellcheck disable=SC2046
      set -- $(field "$tag-page0" 1029 7)
      xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 4)) click 1
      sleep 0.5
      snapshot "$tag-copies-stepped" noshot
      [ "$(field "$tag-copies-stepped" 1011 10)" = 8 ] ||
        fail "$tag: copies stepped up from 7 show \"$(field "$tag-copies-stepped" 1011 10)\""
      echo "$tag-page0 1011 8" >>"$work/expected.txt"
      # The zoom by hand, in percent.
      [ "$(field "$tag-page0" 1010 10)" = 100 ] ||
        fail "$tag: the zoom of 100 % shows \"$(field "$tag-page0" 1010 10)\""
      click "$tag-page0" 1184 check
      sleep 0.5
      type_into "$tag-page0" 1010 150
      snapshot "$tag-zoom"
      [ "$(field "$tag-zoom" 1010 10)" = 150 ] || fail "$tag: zoom typed as 150 shows \"$(field "$tag-zoom" 1010 10)\""
      echo "$tag-page0 1010 150" >>"$work/expected.txt"
      snapshot "$tag-page0"
    fi
    pick_line "$tag-page$p"
    p=$((p + 1))
  done
  close_sheet
  grep -q "stored" "$work/prefs.txt" || fail "$tag: OK stored nothing"
  # Opened again: every value as the person left it.
  open_sheet "$printer" "$mode"
  snapshot "$tag-again0" noshot
  p=1
  while [ $p -lt "$count" ]; do
    click "$tag-again$((p - 1))" $p tab
    sleep 0.4
    snapshot "$tag-again$p" noshot
    p=$((p + 1))
  done
  while read -r name id want; do
    page=$(echo "$name" | sed 's/.*page\([0-9]*\).*/\1/')
    shown=$(field "$tag-again$page" "$id" 10)
    [ "$shown" = "$want" ] || echo "$tag: control $id of page $page shows \"$shown\" after OK, not \"$want\"" >>"$work/faults.txt"
  done <"$work/expected.txt"
  close_sheet 2
}

for printer in KRT-M35 KRT-C55F; do
  check_sheet "$printer"
  check_sheet "$printer" --device
done

if [ -s "$work/faults.txt" ]; then
  cat "$work/faults.txt" >&2
  fail "the settings windows show $(wc -l <"$work/faults.txt") faults"
fi
echo "settings windows of both printers checked on the display"
