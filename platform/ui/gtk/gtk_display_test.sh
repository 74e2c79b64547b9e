#!/bin/sh
# The display backend on a virtual X display. The test sheet runs once
# headless from a user-agent script and once on Xvfb worked by xdotool with
# the same steps: click a check box, type into an entry, pick a drop-down
# line, double-click a list line, switch the page, check "keep this page"
# (the page then refuses to be left), click the first tab (refused: the page
# stays), uncheck, click OK.
# Both runs must print the same messages and values. Screenshots show each
# page's self-painted swatch in its colour at its mapped place, also after
# the refused tab click, the white caption the first swatch draws into the
# painted static over it, and the line the page draws in its owner-drawn
# list; the owner-drawn mark the page invalidates and paints at once when
# the second page's entry changes turns from grey to green as text is
# typed there, while its drawing, which invalidates it again, is not
# repeated over and over. A dialog that a page opens leaves the page
# enabled as it ends. A program window with a menu bar, toolbar, status
# bar and a self-painted view is worked the same way. Last, a display that
# goes away under an open sheet ends it as Cancel instead of hanging.
# Usage: gtk_display_test.sh DISPLAY_SHEET_PROGRAM
set -eu
program=$1
. "$(dirname "$0")/testing/display_test_common.sh"
export KRT_ROOT="$work/root"

cat >"$work/steps" <<'EOF'
dialog "Display test sheet"
  click 101
  type 102 "Hello"
  choose 103 #1
  choose 105 #1
  dblclick 105 #1
  choose 0x3020 #1
  type 202 "ab"
  click 201
  choose 0x3020 #0
  click 201
  click 1
end
EOF
KRT_UI_HEADLESS=1 "$program" --script "$work/steps" >"$work/headless.txt" 2>"$work/headless.err" ||
  fail "the headless run failed"

start_xvfb
unset KRT_UI_HEADLESS

# The screen rectangle of a control ("id left top right bottom" lines; the
# last one for the id) and its centre.
centre() {
  awk -v id="$1" '$1 == id { x = int(($2 + $4) / 2); y = int(($3 + $5) / 2) } END { print x, y }' \
    "$work/places.txt"
}
rect() { awk -v id="$1" '$1 == id { r = $2 " " $3 " " $4 " " $5 } END { print r }' "$work/places.txt"; }
click() {
  # shellcheck disable=SC2046
  xdotool mousemove $(centre "$1") click 1
}
# Waits until the display run has printed a line `count` times: the program
# has taken the action.
wait_for() {
  i=0
  while [ "$(grep -cx "$1" "$work/display.txt" || true)" -lt "$2" ]; do
    i=$((i + 1))
    [ $i -le $((patience * 20)) ] || fail "no \"$1\" (x$2) from the display run"
    sleep 0.05
  done
}
# The colour at the centre of a control on a screenshot of the whole screen.
# Waits until the centre of a control shows the colour: a busy machine may
# paint late.
expect_colour() {
  i=0
  while [ "$(colour_at "$1" "$2")" != "$3" ]; do
    i=$((i + 1))
    [ $i -le $((patience * 2)) ] || fail "$4 at $(rect "$1"): $(colour_at "$1" "$2")"
    sleep 0.5
  done
}
colour_at() {
  import-im6.q16 -window root "$work/$2.png"
  # shellcheck disable=SC2046
  set -- $(centre "$1") "$work/$2.png"
  convert-im6.q16 "$3" -format "%[pixel:p{$1,$2}]" info:
}
# Waits for the program to end by itself (fails with $1 when it does not)
# and for a good exit status (fails with $2 otherwise).
wait_end() {
  await_exit "$1"
  [ "$status" -eq 0 ] || fail "$2"
}

"$program" --places "$work/places.txt" >"$work/display.txt" 2>"$work/display.err" &
sheet=$!
await_window "Display test sheet" >/dev/null
expect_colour 104 page1 "srgb(200,40,40)" "the first page's swatch is not red"
# The caption the swatch draws into static 106 shows in white over the red:
# a static that paints nothing itself keeps what is drawn into it.
set -- $(rect 106)
i=0
while [ "$(convert-im6.q16 "$work/page1.png" -crop "$(($3 - $1))x$(($4 - $2))+$1+$2" +repage \
  -fill black +opaque white -format "%[fx:mean > 0.02 && mean < 0.6]" info:)" != 1 ]; do
  i=$((i + 1))
  [ $i -le $((patience * 2)) ] || fail "the swatch's white caption is not shown at $(rect 106)"
  sleep 0.5
  import-im6.q16 -window root "$work/page1.png"
done
click 101
wait_for "page 1: command 101 0" 1
click 102
xdotool type --delay 30 "Hello"
wait_for "page 1: command 102 768" 5
# The drop-down list's rectangle holds its list: its field is at the top.
set -- $(rect 103)
pick_in_popup $((($1 + $3) / 2)) $(($2 + 10)) Down Return
wait_for "page 1: command 103 8" 1
# A double click on the second line of the list (lines are 21 pixels).
set -- $(rect 105)
xdotool mousemove $(($1 + 20)) $(($2 + 32)) click --repeat 2 --delay 80 1
wait_for "page 1: command 105 2" 1
# The tabs lie along the top of the tab control: the second one starts
# about 80 pixels in.
set -- $(rect 12320)
xdotool mousemove $(($1 + 110)) $(($2 + 12)) click 1
wait_for "page 2: notify -200" 1
# The page is told it becomes active before the toolkit has laid it out: a
# click before it shows would find nothing there. Its swatch painted blue
# shows it laid out.
expect_colour 204 page2 "srgb(40,90,200)" "the second page's swatch is not shown"
# The mark is drawn grey as the focus leaves the tabs (the toolkit draws
# the whole page again then); typed text turns it green. The keys are typed
# once the entry has the focus.
click 202
wait_for "page 2: command 202 256" 1
expect_colour 206 empty "srgb(128,128,128)" "the mark is not grey while the entry is empty"
xdotool type --delay 30 "ab"
wait_for "page 2: command 202 768" 2
expect_colour 206 typed "srgb(64,176,48)" "the mark is not green once text is typed"
click 201
wait_for "page 2: command 201 0" 1
xdotool mousemove $(($1 + 30)) $(($2 + 12)) click 1
wait_for "page 2: notify -201" 1
sleep 0.3
expect_colour 204 refused "srgb(40,90,200)" "after the refused tab click the second page's swatch is not shown"
# The first line of the owner-drawn list, 8 pixels into it.
set -- $(rect 203)
[ "$(convert-im6.q16 "$work/refused.png" -format "%[pixel:p{$(($1 + 20)),$(($2 + 8))}]" info:)" = \
  "srgb(240,150,30)" ] || fail "the owner-drawn list's first line is not orange"
click 201
wait_for "page 2: command 201 0" 2
click 1
wait_end "the sheet did not close after OK" "the display run failed"
# A few drawings of the mark (the page shown, the text typed), not one a
# frame.
drawings=$(sed -n 's/^mark drawn \([0-9]*\) times$/\1/p' "$work/display.err")
[ -n "$drawings" ] || fail "the display run did not say how often the mark was drawn"
[ "$drawings" -le 40 ] || fail "the mark was drawn $drawings times: its drawing draws it again"
diff "$work/headless.txt" "$work/display.txt" >"$work/diff.txt" ||
  fail "the display run differs from the headless run"

# Waits until COMMAND... holds (`await_that MESSAGE COMMAND...`); fails with
# MESSAGE when the patience ends first.
await_that() {
  that=$1
  shift
  i=0
  until "$@"; do
    i=$((i + 1))
    [ $i -le $((patience * 10)) ] || fail "$that"
    sleep 0.1
  done
}
placed() { [ -n "$(rect "$1")" ]; }
# The dialog's OK is the second place written for id 1 (the sheet's first).
dialog_placed() { [ "$(grep -c "^1 " "$work/places.txt" || true)" -ge 2 ]; }
reported() { [ -f "$work/layout.txt" ] && grep -q '^end$' "$work/layout.txt"; }

# A dialog opened from a page ends: the page shows enabled again before the
# toolkit draws anything more (the page was disabled under the dialog). The
# dialog asks for the layout report as it ends, which the toolkit writes on
# its next turn: that report shows the sheet alone, its page enabled.
rm -f "$work/places.txt"
KRT_UI_LAYOUT="$work/layout.txt" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" --places "$work/places.txt" >"$work/more.txt" 2>"$work/more.err" &
sheet=$!
await_window "Display test sheet" >/dev/null
await_that "the first page's places were not written" placed 107
expect_colour 104 more-page1 "srgb(200,40,40)" "the first page's swatch is not red"
click 107
await_window "^More\$" >/dev/null
await_that "the place of the dialog's OK was not written" dialog_placed
click 1
await_no_window "^More\$"
await_that "no layout report when the dialog ended" reported
awk -F '\t' '$0 == "end" { exit } $1 == "window" || $4 == "page"' "$work/layout.txt" >"$work/ended.txt"
[ "$(grep -c '^window' "$work/ended.txt")" -eq 1 ] ||
  fail "the report as the dialog ended shows other windows than the sheet: $(cat "$work/ended.txt")"
awk -F '\t' '$4 == "page" && $10 == "General" && $5 == 1 { found = 1 } END { exit !found }' \
  "$work/ended.txt" || fail "the page shows disabled once its dialog has ended: $(cat "$work/ended.txt")"
click 2
wait_end "the sheet did not close after Cancel" "the run with the dialog failed"
grep -qx "more: 1" "$work/more.txt" || fail "the dialog did not end by its OK"

# A program window: its menu bar goes above the client area, which keeps
# the model's place; a key, a toolbar button and a menu command reach the
# program as they do headless.
cat >"$work/frame-steps" <<'EOF'
window "Display test frame"
  key NEXT
  button 300
  command 301
end
EOF
KRT_UI_HEADLESS=1 "$program" --frame --script "$work/frame-steps" >"$work/frame-headless.txt" \
  2>"$work/frame-headless.err" || fail "the headless frame run failed"
# The leak check of a process that ran the toolkit takes seconds: the sheet
# run has it, the frame and the lost display runs do without.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" --frame --places "$work/places.txt" >"$work/display.txt" 2>"$work/frame.err" &
sheet=$!
await_window "Display test frame" >/dev/null
expect_colour 312 frame "srgb(40,160,80)" "the frame's view is not green"
xdotool key Next
wait_for "frame: command 300" 1
click 300
wait_for "frame: command 300 toolbar" 1
menus_shown=$(visible_windows)
xdotool key alt+p
await_windows -gt "$menus_shown" || fail "the menu did not open"
sleep 0.2
xdotool key q
wait_end "the frame did not close on its Quit command" "the display frame run failed"
diff "$work/frame-headless.txt" "$work/display.txt" >"$work/diff.txt" ||
  fail "the display frame run differs from the headless run"

# The display goes away under an open sheet: it ends as Cancel.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" >"$work/lost.txt" 2>"$work/lost.err" &
sheet=$!
await_window "Display test sheet" >/dev/null
kill "$xvfb"
xvfb=""
wait_end "the sheet hangs after its display went away" "the sheet failed after its display went away"
grep -qx "page 1: notify -203" "$work/lost.txt" || fail "the sheet was not cancelled (PSN_RESET)"
grep -qx "result 0" "$work/lost.txt" || fail "the sheet did not end as Cancel"
echo "ok"
