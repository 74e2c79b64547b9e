#!/bin/sh
# The settings windows of the sample printers worked from the keyboard on a
# virtual X display. On KRT-M35's Basic page, Alt and the letter a row
# label underlines moves the focus to the control the label names: Alt+C
# to Copies, where 7 typed replaces the count; Alt+P to the paper list,
# where Down picks the next paper; the toolkit warns of no letter without a
# target. The Advanced page's list, one line longer than it shows, shows its
# scroll bar from the start. On KRT-C55F's Header/Footer page, a text the code page cannot
# hold ("Grüße") typed and Cancel pressed once: the sheet closes and
# nothing is stored.
# Usage: printprefs_keys_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
. "$(dirname "$0")/display_test_start.sh"

open_sheet() {
  "$program" --root "$root" "$1" >"$work/prefs.txt" 2>"$work/prefs.err" &
  sheet=$!
  await_window "$1 Printing Preferences" >/dev/null
}
# Waits until control $2 shows $3, then takes snapshot $1 with a screenshot.
shows() {
  await_layout "$1" column_is "$2" 10 "$3" || fail "$4: shows \"$(field "$1" "$2" 10)\", not \"$3\""
  snapshot "$1"
}

open_sheet KRT-M35
snapshot letters
paper=$(field letters 1006 10)
[ "$(field letters 1011 10)" = 1 ] || fail "Copies does not start at 1"
xdotool key alt+c
sleep 0.4
xdotool type 7
shows letters-copies 1011 7 "Copies after Alt+C and 7"
xdotool key alt+p
sleep 0.4
xdotool key Down
await_layout letters-paper column_is_not 1006 10 "$paper" ||
  fail "the paper list did not take Down after Alt+P: it shows \"$paper\""
snapshot letters-paper
# Nothing else took the keys: the Copies count stays as typed.
[ "$(field letters-paper 1011 10)" = 7 ] || fail "Copies changed after Alt+P"
# The Advanced page's list holds more lines than it shows: its scroll bar
# stands at its right edge from the start, before any pointer moves over it
# (the strip holds the bar's trough and slider, not only the list's white).
tab letters-paper Advanced
snapshot letters-advanced
# shellcheck disable=SC2046
set -- $(field letters-advanced 1032 7)
[ $# -eq 4 ] || fail "no list 1032 on the Advanced page"
strip=$(convert-im6.q16 "$work/letters-advanced.png" -crop "12x$(($4 - 8))+$(($1 + $3 - 14))+$(($2 + 4))" \
  +repage -format %k info:)
[ "$strip" -ge 3 ] || fail "the Advanced list shows no scroll bar for its hidden lines ($strip colours at its edge)"
click letters-advanced 2 button
await_exit "KRT-M35: the sheet did not close on Cancel"
if grep -q "Couldn't find a target for a mnemonic" "$work/prefs.err"; then
  fail "a label's letter has no target: $(grep -m 1 mnemonic "$work/prefs.err")"
fi
echo "label letters move the focus to their controls"

# A keyboard that has "ü" and "ß" keys of its own, rather than keys the
# typing tool maps for the moment.
setxkbmap -layout de || fail "the German keyboard layout could not be set"
open_sheet KRT-C55F
snapshot refused-opened noshot
tab refused-opened Header/Footer
snapshot refused-page noshot
[ "$(field refused-page 1547 9 | cut -d ' ' -f 2)" = 1 ] || click refused-page 1547 check
await_layout refused-ticked column_is 1548 5 1 || fail "the header/footer text is not enabled"
click refused-ticked 1548 entry
# Typed again when a key was lost on the way (the typing tool's keys, not
# the field, may drop one on a busy machine).
typed=0
while [ $typed -lt 4 ]; do
  xdotool key ctrl+a
  xdotool key --delay 60 G r udiaeresis ssharp e
  layout_patience=10 await_layout refused-typed column_is 1548 10 "Grüße" && break
  typed=$((typed + 1))
done
shows refused-typed 1548 "Grüße" "the typed header/footer text"
click refused-typed 2 button
await_exit "KRT-C55F: one Cancel with a refused text did not close the sheet"
[ "$status" -eq 0 ] || fail "KRT-C55F: printprefs ended with $status after Cancel"
! grep -q "stored" "$work/prefs.txt" || fail "Cancel stored the sheet: $(cat "$work/prefs.txt")"
echo "one Cancel closes the sheet with a refused text, storing nothing"
