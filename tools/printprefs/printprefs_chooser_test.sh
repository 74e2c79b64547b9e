#!/bin/sh
# The choosers close without a word on the error output, on a virtual X
# display: the colour dialog of KRT-C55F's Color page (Choose... of colour
# slot 1) is closed by Escape, then opened again and closed by choosing its
# first colour; the folder chooser of KRT-M35's Print to File settings
# (Browse...) is closed by Escape, by Cancel and by Select (the home
# folder chosen shows in the folder field). Each time the chooser goes and
# the window under it stays (screenshots "colour-chooser", "folder-chooser"
# and after each Escape). A file name typed with a refused character
# ("a*b") gives its message over the dialog at OK (screenshot
# "file-name-refused"); answered, the dialog stays with the name taken
# before the "*" ("a"), and Cancel closes it without another message. At
# the end the program's error output holds no warning or critical of the
# toolkit or its libraries (the settings store's complaints about a
# missing session bus aside).
# Usage: printprefs_chooser_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
. "$(dirname "$0")/display_test_start.sh"

# Opens the sheet of printer $1 (with $2 --device, the printer properties)
# and waits for its window of caption $3; its error output goes to
# $work/$4.err.
open_sheet() {
  # shellcheck disable=SC2086
  "$program" --root "$root" ${2:-} "$1" >"$work/$4.txt" 2>"$work/$4.err" &
  sheet=$!
  await_window "$3" >/dev/null
}
# Waits for the chooser of title $1 to go and checks that window $2 is
# still shown.
chooser_gone() {
  await_no_window "$1"
  sleep 0.3
  [ "$(visible_windows "$2")" -ge 1 ] || fail "the window \"$2\" went with the chooser"
}
# Fails the test when error output $1 holds a warning or a critical.
quiet() {
  said=$(grep -v dconf "$work/$1.err" | grep -E "WARNING|CRITICAL|Gtk-|GLib" || true)
  [ -z "$said" ] || fail "$1: the program wrote to its error output: $said"
}

# The colour dialog, by Escape and by OK.
open_sheet KRT-C55F "" "KRT-C55F Printing Preferences" colour
snapshot colour-opened noshot
tab colour-opened Color
await_layout colour column_is 5243 9 "0 0" || fail "the Color page did not show"
click colour 5243 check
await_layout switched column_is 5243 9 "0 1" || fail "colour slot 1 did not switch on"
click switched 5245 button
await_window "^Color\$" >/dev/null
sleep 0.5
import-im6.q16 -window root "$work/colour-chooser.png"
xdotool key Escape
chooser_gone "^Color\$" "KRT-C55F Printing Preferences"
import-im6.q16 -window root "$work/colour-escaped.png"
click switched 5245 button
await_window "^Color\$" >/dev/null
sleep 0.5
xdotool key Return
sleep 0.3
xdotool key Return
chooser_gone "^Color\$" "KRT-C55F Printing Preferences"
snapshot colour-closing noshot
click colour-closing 2 button
await_exit "the printing preferences did not close after Cancel"
[ "$status" -eq 0 ] || fail "printprefs ended with $status"
quiet colour

# The folder chooser, by Escape, by Cancel and by Select.
open_sheet KRT-M35 --device "KRT-M35 Properties" folder
snapshot device noshot
tab device Configuration
snapshot configuration noshot
click configuration 1065 button
await_window "^Print to File\$" >/dev/null
await_layout print-to-file windows_over 1 || fail "the Print to File dialog is not laid out"
browse="Choose the folder for the printed files."
# Escape; Cancel (Alt+C); the home folder (Alt+Home) and Select (Alt+S).
for close in Escape alt+c "alt+Home alt+s"; do
  click print-to-file 1342 button
  await_window "^$browse\$" >/dev/null
  sleep 0.5
  [ "$close" != Escape ] || import-im6.q16 -window root "$work/folder-chooser.png"
  for key in $close; do
    xdotool key "$key"
    sleep 0.5
  done
  chooser_gone "^$browse\$" "^Print to File\$"
  [ "$close" != Escape ] || import-im6.q16 -window root "$work/folder-escaped.png"
done
layout_patience=10
await_layout print-to-file-closing column_is 1767 10 "$HOME" ||
  fail "the folder chosen shows as \"$(field print-to-file-closing 1767 10)\", not \"$HOME\""
layout_patience=""
# A file name with a refused character: its message at OK, over the dialog.
type_into print-to-file-closing 1554 "a*b"
click print-to-file-closing 1306 button
await_window "^Printer Settings\$" >/dev/null
sleep 0.5
import-im6.q16 -window root "$work/file-name-refused.png"
xdotool key Return
await_no_window "^Printer Settings\$"
await_layout file-name-refused column_is 1554 10 a ||
  fail "after the message the file name shows \"$(field file-name-refused 1554 10)\", not \"a\""
click file-name-refused 1091 button
await_no_window "^Print to File\$"
[ "$(visible_windows "^Printer Settings\$")" -eq 0 ] || fail "Cancel gave a message"
snapshot device-closing noshot
click device-closing 2 button
await_exit "the printer properties did not close after Cancel"
[ "$status" -eq 0 ] || fail "printprefs ended with $status"
quiet folder
echo "the colour dialog and the folder chooser closed quietly"
