#!/bin/sh
# The settings windows of both sample printers as a person sees them on a
# virtual X display: every page of the printing preferences and of the
# printer properties, and every sub-dialog its buttons open, is checked by
# the layout the toolkit gives it (labels that say what a row is, lists with
# lines, no overlapping controls, no text wider than its control; see
# layout_faults.awk) and kept as a screenshot (a "..." button that opens no
# window is noted). A person then types and steps Copies, sets the zoom by
# hand, picks another line in one list of every page (each value typed,
# stepped or picked must show), presses OK, opens the window again and finds
# every value kept. Windows are waited for until they show, laid out.
# Usage: printprefs_layout_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
. "$(dirname "$0")/display_test_start.sh"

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
  await_window "$title" >/dev/null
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

# Whether a message box (caption "Printer Settings") is shown.
message_shown() {
  xdotool search --onlyvisible --name "^Printer Settings$" >/dev/null 2>&1
}

# A message box is shown: answers it with Return, waits for it to go and
# says so.
answered_message() {
  if message_shown; then
    xdotool key Return
    await_no_window "^Printer Settings$"
    return 0
  fi
  return 1
}

# Whether the system colour dialog (which the layout report does not show)
# is open.
colour_dialog_open() {
  xdotool search --onlyvisible --name "^Color$" >/dev/null 2>&1
}

# Checks for await_layout: a window over the sheet in layout NAME (a dialog,
# the colour dialog or a message box), and none.
over_sheet() { windows_over "$1" 1 || colour_dialog_open || message_shown; }
sheet_alone() { ! over_sheet "$1"; }

# Clicks tab INDEX of snapshot NAME (`page_tab NAME INDEX`) and waits until
# the sheet shows its page, laid out.
page_tab() { tab "$1" "$(control_line "$1" "$2" tab | cut -f 10)"; }

# Snapshot NAME of page TAB after clicking its tab; then every sub-dialog
# its "..." buttons open, each closed again with Escape.
visit_page() {
  answered_message || true
  [ "$2" -eq 0 ] || page_tab "$last" "$2"
  snapshot "$1"
  last=$1
  for button in $(awk -F '\t' '$1 == "control" && $4 == "button" && $5 == 1 && $10 ~ /\.\.\.$/ { print $3 }' \
    "$work/$1.layout"); do
    click "$1" "$button" button
    # A button may rightly open nothing in some states (Secure Print...
    # while secure printing is off): noted, and the wait is shorter.
    layout_patience=$((patience / 4))
    if ! await_layout "$1-$button" over_sheet; then
      layout_patience=""
      echo "$1: button $button (\"$(field "$1" "$button" 10)\") opened no window" >>"$work/quiet.txt"
      continue
    fi
    layout_patience=""
    snapshot "$1-$button"
    seen=$1-$button
    tries=0
    while over_sheet "$seen"; do
      tries=$((tries + 1))
      [ $tries -le 3 ] || fail "the dialog of button $button did not close"
      answered_message || xdotool key Escape
      seen=$1-$button-closed
      await_layout "$seen" sheet_alone || true
    done
  done
}

# Picks the next (or, on the last line, the previous) line of the first
# list of snapshot NAME that a person may change and that is no paper or
# source list, checks that the list then shows that line, and notes it in
# $work/expected.txt.
pick_line() {
  line=$(awk -F '\t' '$1 == "control" && $4 == "combo" && $5 == 1 && $3 !~ /^(1006|1008|1016|1017|1699|1529|1062)$/ {
      split($9, l, " "); split($6, p, " "); if (l[1] >= 2 && (best == "" || p[2] < top)) { top = p[2]; best = $3 " " l[1] " " l[2] } }
      END { print best }' "$work/$1.layout")
  [ -n "$line" ] || return 0
  # shellcheck disable=SC2086
  set -- "$1" $line
  before=$(field "$1" "$2" 10)
  # The keys go to the list's popup only once it shows: a Return pressed
  # before would press the sheet's default button instead.
  shown=$(visible_windows)
  click "$1" "$2" combo
  if ! await_windows -gt "$shown"; then
    echo "$1: list $2 opened no lines to pick from" >>"$work/faults.txt"
    return 0
  fi
  sleep 0.2
  if [ "$4" -lt $(($3 - 1)) ]; then
    xdotool key Down Return
    want=$(($4 + 1))
  else
    xdotool key Up Return
    want=$(($4 - 1))
  fi
  # The line shown once the choice has reached the settings.
  if ! await_layout "$1-picked" column_is "$2" 9 "$3 $want"; then
    echo "$1: list $2 shows line $(field "$1-picked" "$2" 9 | cut -d ' ' -f 2) \"$(field "$1-picked" "$2" 10)\" after line $want was picked from line $4 \"$before\"" >>"$work/faults.txt"
    answered_message || true
    return 0
  fi
  # A pick that conflicts with another setting asks whether to go on: the
  # person goes on.
  answered_message || true
  [ "$(field "$1-picked" "$2" 10)" != "$before" ] ||
    echo "$1: list $2 shows \"$before\" for lines $4 and $want" >>"$work/faults.txt"
  echo "$1 $2 $(field "$1-picked" "$2" 10)" >>"$work/expected.txt"
}

# Types TEXT into edit ID of snapshot NAME and leaves it with Tab.
type_into() {
  click "$1" "$2" entry
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
  xdotool key Tab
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
      await_layout "$tag-copies" column_is 1011 10 7 ||
        fail "$tag: copies typed as 7 show \"$(field "$tag-copies" 1011 10)\""
      type_into "$tag-page0" 1011 99999
      await_layout "$tag-refusing" message_shown || fail "$tag: no range message for 99999 copies"
      answered_message
      snapshot "$tag-copies-refused" noshot
      [ "$(field "$tag-copies-refused" 1011 10)" = 7 ] ||
        fail "$tag: refused copies show \"$(field "$tag-copies-refused" 1011 10)\""
      # shellcheck disable=SC2046
      set -- $(field "$tag-page0" 1029 7)
      xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 4)) click 1
      await_layout "$tag-copies-stepped" column_is 1011 10 8 ||
        fail "$tag: copies stepped up from 7 show \"$(field "$tag-copies-stepped" 1011 10)\""
      echo "$tag-page0 1011 8" >>"$work/expected.txt"
      # The zoom by hand, in percent: its field opens to typing once the
      # check box is set.
      [ "$(field "$tag-page0" 1010 10)" = 100 ] ||
        fail "$tag: the zoom of 100 % shows \"$(field "$tag-page0" 1010 10)\""
      click "$tag-page0" 1184 check
      await_layout "$tag-by-hand" column_is 1010 5 1 ||
        fail "$tag: the zoom field stays disabled after Set Zoom by Hand was clicked"
      type_into "$tag-page0" 1010 150
      await_layout "$tag-zoom" column_is 1010 10 150 ||
        fail "$tag: zoom typed as 150 shows \"$(field "$tag-zoom" 1010 10)\""
      snapshot "$tag-zoom"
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
    page_tab "$tag-again$((p - 1))" $p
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

if [ -s "$work/quiet.txt" ]; then cat "$work/quiet.txt"; fi
if [ -s "$work/faults.txt" ]; then
  cat "$work/faults.txt" >&2
  fail "the settings windows show $(wc -l <"$work/faults.txt") faults"
fi
echo "settings windows of both printers checked on the display"
