#!/bin/sh
# Sizes typed into the Custom Paper Sizes dialog on a virtual X display are
# shown formatted once the field is left, whether the text gives a new size
# or writes the size the field shows without its decimals. On KRT-M35's
# first slot (297 x 420 mm: no form written yet) the width typed "297"
# shows "297.0" and the height typed "420" shows "420.0" (screenshot
# "kept-millimetres"); a new width "254" shows "254.0". In inches that width
# shows "10.00"; typed "10" it shows "10.00" again (screenshot
# "kept-inches"), and "10.5" shows "10.50". Cancel then closes the dialog
# and the sheet.
# Usage: printprefs_size_shown_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
. "$(dirname "$0")/display_test_start.sh"

# Snapshot $1 once entry $2 shows $3; fails the test with what it shows
# when it does not come to show it.
expect_shown() {
  layout_patience=10
  await_layout "$1" column_is "$2" 10 "$3" ||
    fail "$1: the field $2 shows \"$(field "$1" "$2" 10)\", not \"$3\""
  layout_patience=""
}

"$program" --root "$root" --device KRT-M35 >"$work/prefs.txt" 2>"$work/prefs.err" &
sheet=$!
await_window "KRT-M35 Properties" >/dev/null
snapshot device noshot
tab device Configuration
snapshot configuration noshot
click configuration 5448 button
await_window "^Custom Paper Sizes\$" >/dev/null
await_layout sizes windows_over 1 || fail "the Custom Paper Sizes dialog is not laid out"
click sizes 1286 list
xdotool key Home
sleep 0.4
expect_shown sizes 1010 "297.0"

# Millimetres: the sizes the fields show, typed without their decimals.
type_into sizes 1010 297
expect_shown kept-width 1010 "297.0"
type_into kept-width 1011 420
expect_shown kept-height 1011 "420.0"
snapshot kept-millimetres
type_into kept-height 1010 254
expect_shown new-width 1010 "254.0"

# Inches: 254 mm is 10 inches.
click new-width 1566 radio
expect_shown inches 1010 "10.00"
type_into inches 1010 10
expect_shown kept-inches 1010 "10.00"
snapshot kept-inches
type_into kept-inches 1010 10.5
expect_shown new-inches 1010 "10.50"

click new-inches 1305 button
await_no_window "^Custom Paper Sizes\$"
snapshot closing noshot
click closing 2 button
await_exit "the printer properties did not close after Cancel"
[ "$status" -eq 0 ] || fail "printprefs ended with $status"
echo "typed sizes were shown formatted in millimetres and inches"
