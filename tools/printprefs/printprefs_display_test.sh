#!/bin/sh
# Printing preferences on a virtual X display, worked by xdotool as a user
# works them: the sample printers are installed under ROOT, the printing
# preferences of KRT-M35 open on the Basic page, "A5" is picked in the
# paper box and OK is clicked. A screenshot taken before OK must show the
# Basic page with its layout picture drawn. The caller reads the printer's
# devmode back from ROOT afterwards.
# Then the windows are worked by hand (see below) on both printers. Every
# layout taken is judged (layout_faults.awk, or the judge that
# KRT_UI_LAYOUT_JUDGE names): a fault it finds fails the test.
# Usage: printprefs_display_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
. "$(dirname "$0")/display_test_start.sh"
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
await_window "KRT-M35 Printing Preferences" >/dev/null
i=0
until [ -s "$work/places.txt" ] && [ -n "$(rect 1006)" ] && [ -n "$(rect 1)" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the Basic page's places were not written"
  sleep 0.1
done
await_layout opened page_shown Basic || fail "the Basic page was not shown laid out: $(unplaced opened | head -n 5)"
shot opened

# The paper box: its field lies at the top of its rectangle. "A5" is the
# fourth paper of the sample model (A4, Letter, A3, A5).
set -- $(rect 1006)
pick_in_popup $((($1 + $3) / 2)) $(($2 + 10)) Down Down Down Return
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
await_exit "the printing preferences did not close after OK"
[ "$status" -eq 0 ] || fail "printprefs ended with $status"
grep -q "stored" "$work/prefs.txt" || fail "the accepted preferences were not stored"
echo "printing preferences accepted on the display"

# ------------------------------------------------------------ worked by hand
# The windows as a person works them: fields typed into and left, arrows
# pressed both ways, a bar clicked, OK reached with Tab. The layout report
# (SIGUSR1) gives the places and the texts shown.
# Every snapshot from here on is judged; a fault fails the test.
layout_faults_fail=1

# Opens a sheet of printer $1 (with --device, the printer properties) and
# waits for its window.
open_sheet() {
  case "${2:-}" in
    --device) title="$1 Properties" ;;
    *) title="$1 Printing Preferences" ;;
  esac
  : >"$work/prefs.txt"
  # shellcheck disable=SC2086
  "$program" --root "$root" ${2:-} "$1" >"$work/prefs.txt" 2>"$work/prefs.err" &
  sheet=$!
  await_window "$title" >/dev/null
}
# Waits for the sheet's program to end (after OK), and for "stored".
sheet_closed() {
  await_exit "$1: the sheet did not close"
  [ "$status" -eq 0 ] || fail "$1: printprefs ended with $status"
  grep -q "stored" "$work/prefs.txt" || fail "$1: nothing was stored"
}
# Waits for a window of caption $1.
window_shown() {
  await_window "^$1\$" >/dev/null
}
# Takes a new snapshot $1 (without a screenshot) and puts the text control
# $2 shows in $value. In the test's own shell: a judge's failure there ends
# the test.
shown() {
  snapshot "$1" noshot
  value=$(field "$1" "$2" 10)
}
# Clicks the upper (up) or lower (down) half of spin $2 of snapshot $1, $4
# times.
arrow() {
  # shellcheck disable=SC2046
  set -- "$1" "$2" "$3" "$4" $(control_line "$1" "$2" spin | cut -f 7)
  [ $# -eq 8 ] || fail "no spin $2 in $1"
  x=$(($5 + $7 / 2))
  if [ "$3" = up ]; then y=$(($6 + $8 / 4)); else y=$(($6 + $8 * 3 / 4)); fi
  n=0
  while [ $n -lt "$4" ]; do
    xdotool mousemove "$x" "$y" click 1
    sleep 0.4
    n=$((n + 1))
  done
}
# Types $3 into entry $2 of snapshot $1, all of its text replaced, and
# leaves it with Tab.
type_into() {
  click "$1" "$2" entry
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
  xdotool key Tab
  sleep 0.6
}
expect() {
  [ "$2" = "$3" ] || fail "$1: shows \"$2\", not \"$3\""
}
# Waits until text control $2 shows $3, then takes snapshot $1 (judged; with
# a screenshot when $5 is "shot"); fails with $4 and what the control shows
# when the patience ends first. The keys and clicks before reach the program
# in their order, but a busy machine may handle them late.
shows() {
  await_layout "$1" column_is "$2" 10 "$3" || fail "$4: shows \"$(field "$1" "$2" 10)\", not \"$3\""
  snapshot "$1" "${5:-noshot}"
}
# Check for await_layout: the text control ID of layout NAME starts with
# TEXT (`text_starts NAME ID TEXT`).
text_starts() {
  case "$(field "$1" "$2" 10)" in
    "$3"*) return 0 ;;
    *) return 1 ;;
  esac
}

# The printer properties: the login name field clicked, then OK stores the
# Banner Page picked before; Tab leaves the field with the name still in it.
for how in ok tab; do
  open_sheet KRT-M35 --device
  snapshot "device-$how" noshot
  xy=$(at "device-$how" 5390 combo) || fail "no list 5390 in device-$how"
  # shellcheck disable=SC2086
  pick_in_popup $xy Down Return
  click "device-$how" 1343 entry
  sleep 0.3
  shown "device-$how-clicked" 1343
  name=$value
  [ -n "$name" ] || fail "the login name field is empty"
  if [ $how = ok ]; then
    click "device-$how" 1 button
  else
    # Tab walks the page from the field to OK: the ten controls after it,
    # then OK, which Space presses.
    xdotool key Tab
    sleep 0.4
    shown device-tabbed 1343
    expect "login name after Tab" "$value" "$name"
    xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
    sleep 0.4
    snapshot device-on-ok
    xdotool key space
  fi
  sheet_closed "printer properties, $how after the login name"
done

# Copies on the Basic page of both printers, from the keyboard: 5 typed,
# then Up three times and Down once give 7. The first step puts the focus
# on the field's arrows while the entry keeps the toolkit's: the keys go on
# stepping Copies and never reach another control (each shows what it
# showed before). Then the Tray/Output page's Paper Output Size dialog opens
# with one unit (mm or inch) checked; Cancel closes it, and OK stores the
# sheet.
# The id, kind, lines and text of every control in snapshot $1 but Copies.
others() {
  awk -F '\t' '$1 == "control" && $3 != 1011 { print $3, $4, $9, $10 }' "$work/$1.layout"
}
for printer in KRT-M35 KRT-C55F; do
  open_sheet "$printer"
  snapshot "copies-before-$printer" noshot
  click "copies-before-$printer" 1011 entry
  xdotool key ctrl+a
  xdotool type 5
  shows "copies-typed-$printer" 1011 5 "$printer: Copies typed as 5"
  for up in 6 7 8; do
    xdotool key Up
    shows "copies-up-$printer" 1011 "$up" "$printer: Copies stepped up to $up"
  done
  xdotool key Down
  shows "copies-$printer" 1011 7 "$printer: Copies 5 stepped up three times and down once" shot
  others "copies-before-$printer" >"$work/others-before.txt"
  others "copies-$printer" >"$work/others-after.txt"
  diff "$work/others-before.txt" "$work/others-after.txt" >"$work/others.diff" ||
    fail "$printer: the arrow keys in Copies changed other controls: $(cat "$work/others.diff")"
  tab "copies-$printer" Tray/Output
  snapshot "tray-$printer" noshot
  click "tray-$printer" 1002 button
  window_shown "Paper Output Size"
  snapshot "paper-output-$printer"
  units=$(awk -F '\t' '$1 == "control" && $2 == "Paper Output Size" && $4 == "radio" {
      split($9, c, " "); checked += c[2] } END { print checked + 0 }' \
    "$work/paper-output-$printer.layout")
  [ "$units" -eq 1 ] || fail "$printer: Paper Output Size opens with $units units checked"
  click "paper-output-$printer" 1091 button
  await_no_window "^Paper Output Size\$"
  snapshot "tray-closed-$printer" noshot
  click "tray-closed-$printer" 1 button
  sheet_closed "$printer: Copies stepped by the keys"
done

# The printing preferences of KRT-M35: the margin dialog's millimetre field
# typed and stepped both ways, Sharpness stepped both ways and its bar
# clicked, the scale typed and stepped, then Tab from the scale on to OK.
open_sheet KRT-M35
snapshot basic noshot
click basic 5167 button
window_shown "Margin and Print Position"
snapshot margin noshot
click margin 5168 check
sleep 0.4
type_into margin 5170 12.5
shows margin-typed 5170 12.5 "12.5 typed"
arrow margin 5171 up 2
shows margin-up 5170 12.7 "two steps up"
arrow margin 5171 down 3
shows margin-down 5170 12.4 "three steps down" shot
click margin 1092 button
await_no_window "^Margin and Print Position\$"
snapshot after-margin noshot
[ "$(windows after-margin)" -eq 1 ] || fail "the margin dialog did not close with OK"

tab after-margin Graphics
snapshot graphics noshot
before=$(field graphics 1103 10)
expect "sharpness at first" "$before" 0
arrow graphics 5159 up 2
shows graphics-up 1103 2 "sharpness two up"
arrow graphics 5159 down 3
shows graphics-down 1103 -1 "sharpness three down"
# The bar: a click near its right end moves the thumb there.
# shellcheck disable=SC2046
set -- $(control_line graphics 1104 scrollbar | cut -f 7)
xdotool mousemove $(($1 + $3 - 6)) $(($2 + $4 / 2)) click 1
await_layout graphics-bar column_is_not 1103 10 -1 || fail "the sharpness bar did not move"
snapshot graphics-bar
bar=$(field graphics-bar 1103 10)
[ "$bar" -gt -1 ] || fail "the sharpness bar did not move: $bar"

tab graphics-bar Advanced
snapshot advanced noshot
click advanced 1032 list
# The fourth line of the list is Print Scale.
xdotool key Home Down Down Down
await_layout advanced-line text_starts 1032 "Print Scale" ||
  fail "the line picked is $(field advanced-line 1032 10), not Print Scale"
snapshot advanced-line
xy=$(at advanced 1061 combo) || fail "no list 1061 in advanced"
# shellcheck disable=SC2086
pick_in_popup $xy Up Return
await_layout advanced-on column_is 5373 5 1 || fail "the scale field is not enabled with Print Scale On"
snapshot advanced-on
type_into advanced-on 5373 80
shows advanced-typed 5373 80 "scale typed"
arrow advanced-on 5374 up 2
arrow advanced-on 5374 down 1
shows advanced-stepped 5373 81 "scale stepped"
# From the scale field: About, Restore Defaults, then OK.
click advanced-on 5373 entry
xdotool key Tab Tab Tab
sleep 0.4
snapshot advanced-on-ok
xdotool key space
sheet_closed "printing preferences, Tab to OK"

# The Color page of KRT-C55F: the saturation bar stands upright, its top
# the highest level: a click near its top raises the level.
open_sheet KRT-C55F
snapshot colour-opened noshot
tab colour-opened Color
snapshot colour noshot
level=$(field colour 5227 10)
# shellcheck disable=SC2046
set -- $(control_line colour 5350 scrollbar | cut -f 7)
[ "$4" -gt "$3" ] || fail "the saturation bar does not stand upright: $3 x $4"
xdotool mousemove $(($1 + $3 / 2)) $(($2 + 6)) click 1
await_layout colour-bar column_is_not 5227 10 "$level" ||
  fail "the saturation bar did not move the level from $level"
snapshot colour-bar
raised=$(field colour-bar 5227 10)
[ "$raised" -gt "$level" ] || fail "the saturation bar moved the level from $level to $raised"
click colour-bar 1 button
sheet_closed "the Color page"
echo "the settings windows work by hand"
