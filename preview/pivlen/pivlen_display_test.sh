#!/bin/sh
# The preview on a virtual X display, worked by xdotool as a user works it.
# Started without a file, it ends with 0 and shows no window. Then
# pivlen opens a three-page 1-bit TIFF of small 72-dpi pages; the user
# takes unscaled 100 %, pages to page 2 with PageDown, turns the page right
# (the two commands no menu, key or button carries go through
# KRT_UI_COMMANDS, a command to the frame at its next idle time, which a key
# without a meaning to the preview, F5, brings), chooses 50 % in the zoom
# dialog and then types zooms into the toolbar's zoom box, which the user
# has first docked at the window's left edge by dragging its gripper. After each step a screenshot of the view's
# area must equal tifftopnm of the page shown, turned with pamflip -cw and
# enlarged with pamenlarge where the view turns and enlarges it; at 50 % the
# page is drawn at its display size on the light grey background. A typed
# zoom over the largest gives the range message and leaves the page as it
# was; Ctrl+P then ends the program with 1.
# Then pages larger than the window at 100 %: the wheel over the view moves
# the page three lines (48 pixels) a notch down and up, a click low in the
# vertical scroll bar moves it down to its end, and the next page opens at
# its top; each step's view equals the page's part that pamcut cuts.
# Then the files a user names: the same job copied to a folder outside the
# system root and named by a relative path opens, fitted whole into the
# window, with its first page drawn as libtiff reads it, and Ctrl+P ends with
# 1; a missing file, a file of another kind and a TIFF cut short each show
# only a message box naming the file and the reason (read off the screen by
# tesseract), and the program ends with 0 once the user answers it.
# Last, a page the preview cannot render (16 bits of grey a pixel) is told
# by one message box, however often the view is painted while it is up.
# Usage: pivlen_display_test.sh PIVLEN ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
program=$1
case $program in /*) ;; *) program=$PWD/$program ;; esac
root=$2
keep=${3:-}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"
for tool in tifftopnm tiffcp pamflip pamenlarge pamcut tesseract; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Three 160 x 120 pages at 72 dpi, each with its own marks.
mkdir -p "$root/jobs"
for i in 1 2 3; do
  convert-im6.q16 -size 160x120 xc:white -fill black \
    -draw "rectangle $((i * 10)),10 $((i * 10 + 40)),60" -draw "line 0,119 159,0" \
    -draw "rectangle 120,$((i * 20)) 150,$((i * 20 + 8))" \
    -monochrome -density 72 -units PixelsPerInch -compress Group4 "$work/p$i.tif"
done
tiffcp "$work/p1.tif" "$work/p2.tif" "$work/p3.tif" "$root/jobs/three.tif"

start_xvfb
unset KRT_UI_HEADLESS
export KRT_ROOT="$root" KRT_UI_PLACES="$work/places.txt" KRT_UI_COMMANDS="$work/commands.txt"
: >"$work/commands.txt"

# Started without a file, the preview says how to start it and ends with 0
# (a closed preview) at once, and no window of it shows on the display
# while it runs, nor after (screenshot "no-file"): the display shows no
# more windows than before it (its root window).
shown_before=$(visible_windows)
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" >"$work/no-file.txt" 2>"$work/no-file.err" &
sheet=$!
i=0
while kill -0 "$sheet" 2>/dev/null && [ $i -le $((patience * 10)) ]; do
  [ "$(visible_windows)" -le "$shown_before" ] || fail "the preview started without a file shows a window"
  i=$((i + 1))
  sleep 0.05
done
await_exit "the preview started without a file did not end"
[ "$status" -eq 0 ] || fail "the preview started without a file ended with $status, not 0"
grep -q "usage: pivlen JOB-FILE" "$work/no-file.err" ||
  fail "the preview started without a file did not say how to start it"
[ "$(visible_windows)" -le "$shown_before" ] ||
  fail "a window is shown after the preview started without a file ended"
import-im6.q16 -window root "$work/no-file.png"
echo "the preview started without a file ended with 0 and showed no window"

. "$(dirname "$0")/testing/pivlen_display_common.sh"
# The zoom dialog by its key (Ctrl+M), a zoom chosen by its mnemonic
# (Alt+2: "50%(&2)") and OK.
zoom_to() {
  xdotool key ctrl+m
  await_window "Zoom setting" >/dev/null
  xdotool key "alt+$1" Return
  await_no_window "Zoom setting"
}

ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" "$root/jobs/three.tif" >"$work/pivlen.txt" 2>"$work/pivlen.err" &
sheet=$!
window=$(await_window "Output preview")
i=0
until [ -s "$work/places.txt" ] && [ -n "$(rect 59648)" ] && [ -n "$(rect 32826)" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the view's place was not written"
  sleep 0.1
done
sleep 1
shot opened
# The zoom box keeps to its 110-pixel slot: just right of it, at its field's
# height, the toolbar shows its own face, as in the separator before it.
pixel() { convert-im6.q16 "$work/$1.png" -format "%[pixel:p{$2,$3}]" info:; }
# shellcheck disable=SC2046
set -- $(rect 32826)
face=$(pixel opened $(($1 - 3)) $(($2 + 10)))
for x in $(($3 + 3)) $(($3 + 4)); do
  [ "$(pixel opened "$x" $(($2 + 10)))" = "$face" ] ||
    fail "the zoom box reaches over its slot's right edge at x $x ($(pixel opened "$x" $(($2 + 10))), not $face)"
done
# The toolbar's page buttons follow the page the user reaches, by a key or
# by the buttons themselves (a click is handled as it comes, and the program
# goes idle after it as after any input). The pages open fitted into the
# view: twice their size. The toolbar's Next shows page 2, its Previous
# takes it back to page 1, and Last on to page 3. A button shows
# disabled when it cannot page: First and Previous on page 1, Next and Last
# on page 3, so each looks different there than on page 2, where all four
# page.
# The button $2 (its command id) on screenshot $1, as a PPM.
button_area() {
  # shellcheck disable=SC2046
  set -- "$1" "$2" $(rect "$2")
  convert-im6.q16 "$work/$1.png" -crop "$(($5 - $3))x$(($6 - $4))+$3+$4" +repage -depth 8 \
    "$work/$1-$2.ppm"
}
# Screenshots $1 until button $2 on it looks different than on screenshot
# $3 (the toolbar may be drawn a moment after the view), or the test's
# patience ends.
await_button_change() {
  tries=0
  while :; do
    shot "$1"
    button_area "$1" "$2"
    ! differs "$1-$2" "$3-$2" || return 0
    tries=$((tries + 1))
    [ $tries -le $((patience * 2)) ] || fail "button $2 looks on $1 as on $3"
    sleep 0.5
  done
}
# Clicks the toolbar button $1, then moves the pointer off the toolbar, so
# that no tool tip or hover lies over the buttons.
tool_click() {
  # shellcheck disable=SC2046
  set -- $(rect "$1")
  xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) click 1
  sleep 0.3
  # shellcheck disable=SC2046
  set -- $(rect 59648)
  xdotool mousemove $(($3 - 30)) $(($4 - 30))
  sleep 1
}
i=0
until [ -n "$(rect 32784)" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the page buttons' places were not written"
  sleep 0.1
done
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($3 - 30)) $(($4 - 30)) click 1
sleep 0.5
expected fitted1 1 "pamenlarge 2"
await_same buttons1 320 240 fitted1
button_area buttons1 32783
tool_click 32781
expected fitted2 2 "pamenlarge 2"
await_same buttons2 320 240 fitted2
await_button_change buttons2 32783 buttons1
tool_click 32782
await_same previous 320 240 fitted1
tool_click 32784
expected fitted3 3 "pamenlarge 2"
await_same buttons3 320 240 fitted3
button_area buttons2 32781
await_button_change buttons3 32781 buttons2
for id in 32783 32782 32781 32784; do
  for page in 1 2 3; do button_area "buttons$page" $id; done
done
for id in 32783 32782; do
  differs buttons1-$id buttons2-$id || fail "button $id looks the same on page 1 as on page 2"
  if differs buttons3-$id buttons2-$id; then fail "button $id looks different on page 3 than on page 2"; fi
done
for id in 32781 32784; do
  differs buttons3-$id buttons2-$id || fail "button $id looks the same on page 3 as on page 2"
  if differs buttons1-$id buttons2-$id; then fail "button $id looks different on page 1 than on page 2"; fi
done
# A disabled button takes no click: Next on page 3 leaves it shown.
tool_click 32781
await_same still3 320 240 fitted3

# The zoom box: 100 % picked in it shows the page at its own size, the
# focus stays in the box, and the keyboard table's page keys page from there
# as from the view (PageDown: page 2 at 100 %; Home: page 1) without
# touching the zoom. Its field is at the top of its rectangle, its arrow at
# the right; the popup lists 25 %, 50 %, 75 %, 100 % and the fit: Home
# goes to its first line, three times Down to 100 %.
tool_click 32783
await_same first 320 240 fitted1
# shellcheck disable=SC2046
set -- $(rect 32826)
pick_in_popup $(($3 - 10)) $(($2 + 10)) Home Down Down Down Return
expected expected100 1
await_same picked100 160 120 expected100
button_area picked100 32783
xdotool key Next
expected expected100_2 2
await_same paged100 160 120 expected100_2
await_button_change paged100 32783 picked100
xdotool key Home
await_same home100 160 120 expected100
await_button_change home100 32783 paged100

# The user drags the toolbar's gripper (its first 8 pixels) to the window's
# left edge: the bar docks there as a column 114 pixels wide (the zoom box's
# 110-pixel slot and its padding), the zoom box goes down with its slot and
# the view starts right of the bar.
# shellcheck disable=SC2046
set -- $(rect 59392)
bar_top=$2
xdotool mousemove $(($1 + 4)) $(($2 + 17)) mousedown 1
sleep 0.3
xdotool mousemove $(($1 + 40)) $(($2 + 120))
sleep 0.3
xdotool mousemove $(($1 + 3)) $(($2 + 250))
sleep 0.3
xdotool mouseup 1
# The pointer leaves the bar (no tool tip over it), and a key without a
# meaning to the preview brings the idle time that notes the new places.
sleep 0.3
xdotool mousemove $(($1 + 400)) $(($2 + 400)) key F5
i=0
until set -- $(rect 59392) && [ $(($3 - $1)) -eq 114 ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the toolbar did not dock at the left: $(rect 59392)"
  sleep 0.1
done
# shellcheck disable=SC2046
set -- $(rect 59392) $(rect 59648) $(rect 32826)
[ "$2" -eq "$bar_top" ] || fail "the docked toolbar does not start at the client's top: $*"
[ $(($4 - $2)) -gt 300 ] || fail "the docked toolbar is not a column: $*"
[ "$5" -eq "$3" ] || fail "the view does not start right of the toolbar: $*"
[ "$6" -eq "$bar_top" ] || fail "the view does not reach the client's top: $*"
[ "$9" -eq $(($1 + 2)) ] && [ "${11}" -le "$3" ] ||
  fail "the zoom box is not in its slot of the column: $*"
[ "${10}" -eq $(($2 + 8 + 30 + 5 + 5)) ] || fail "the zoom box is not below the first buttons: $*"
sleep 1
shot docked
# On the screenshot: the 5-pixel gap under the first button (31 x 30 below
# the 8-pixel gripper) and the strip beside the zoom box show the bar's face.
# shellcheck disable=SC2046
set -- $(rect 59392)
for at in "$(($1 + 20)) $(($2 + 8 + 30 + 2))" "$(($1 + 113)) $(($2 + 100))"; do
  # shellcheck disable=SC2086
  [ "$(pixel docked $at)" = "$face" ] ||
    fail "the left toolbar does not show its face at $at: $(pixel docked $at)"
done
# The user clicks into the view: the window has the keyboard.
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($3 - 30)) $(($2 + 300)) click 1
sleep 0.5

# Unscaled 100 % (a command no menu, key or button carries): at 72 dpi the
# page's own pixels.
send_command() {
  echo "$1" >>"$work/commands.txt"
  xdotool key F5
  sleep 1.5
}
send_command 32777
expected expected1 1
await_same page1 160 120 expected1

xdotool key Next
sleep 1.5
expected expected2 2
await_same page2 160 120 expected2

send_command 32799
expected expected_turned 2 "pamflip -cw"
await_same turned 120 160 expected_turned

zoom_to 2
tries=0
while :; do
  shot half
  view_area half 150 150
  [ "$(drawn half)" != "60x80+0+0" ] || break
  tries=$((tries + 1))
  [ $tries -le $((patience * 2)) ] || fail "the half-size page is drawn at $(drawn half), not 60x80+0+0"
  sleep 0.5
done
# The turned page at half its size: 60 x 80 at the origin, light grey beyond
# (the grey is 0xC0C0C0).
corner=$(convert-im6.q16 "$work/half.ppm" -format "%[pixel:p{149,149}]" info:)
[ "$corner" = "srgb(192,192,192)" ] || [ "$corner" = "grey75" ] || [ "$corner" = "gray(192)" ] ||
  fail "no light grey background beyond the half-size page: $corner"
inside=$(convert-im6.q16 "$work/half.ppm" -crop 60x80+0+0 +repage -format "%k" info:)
[ "$inside" -ge 2 ] || fail "the half-size page is not drawn"

# The user types into the zoom box: "200" doubles the turned page.
type_zoom() {
  # The box's rectangle holds its dropped-down list: its field is at the top.
  # shellcheck disable=SC2046
  set -- $(rect 32826) "$1"
  # The caret goes to the text's end by the arrow key (End is the "Last
  # page" key); the old text is rubbed out and the new one typed.
  xdotool mousemove $(($1 + 75)) $(($2 + 10)) click 1
  sleep 0.5
  xdotool key Right Right Right Right Right Right
  sleep 0.3
  xdotool key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
  xdotool type "$5"
  sleep 0.3
  xdotool key Return
  sleep 1.5
}
type_zoom 200
expected expected_typed 2 "pamflip -cw" "pamenlarge 2"
await_same typed 240 320 expected_typed

# "250" is over the largest zoom: the range message, and the page stays.
type_zoom 250
await_windows -ge 2 "Output preview" || fail "no range message for a typed 250"
shot range screen
xdotool key Return
await_windows -le 1 "Output preview" || fail "the range message did not go away"
await_same typed_again 240 320 expected_typed

xdotool key ctrl+p
await_exit "the preview did not end after Start printing"
[ "$status" -eq 1 ] || fail "pivlen ended with $status, not 1 (print)"
echo "the preview showed its pages on the display and ended with 1"

# Two pages larger than the window at 100 %: 1200 x 1600 at 72 dpi, a mark
# near the top and one near the bottom, a diagonal that makes every row its
# own. The wheel over the view moves the page 48 pixels a notch (three
# lines), both ways; a click low in the vertical scroll bar takes the view
# down to the bottom mark; the next page opens at its top.
for i in 4 5; do
  convert-im6.q16 -size 1200x1600 xc:white -fill black -draw "line 0,0 1199,1599" \
    -draw "rectangle $((i * 10)),50 $((i * 10 + 199)),149" -draw "rectangle 50,1450 249,1549" \
    -draw "rectangle $((i * 100)),700 $((i * 100 + 60)),760" \
    -monochrome -density 72 -units PixelsPerInch -compress Group4 "$work/p$i.tif"
done
tiffcp "$work/p4.tif" "$work/p5.tif" "$root/jobs/large.tif"
: >"$work/places.txt"
: >"$work/commands.txt"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" "$root/jobs/large.tif" >"$work/large.txt" 2>"$work/large.err" &
sheet=$!
window=$(await_window "Output preview")
i=0
until [ -s "$work/places.txt" ] && [ -n "$(rect 59648)" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the view's place was not written"
  sleep 0.1
done
# shellcheck disable=SC2046
set -- $(rect 59648)
view_left=$1 view_top=$2 view_right=$3 view_bottom=$4
# The pointer rests on the page, and the window has the keyboard.
xdotool mousemove $((view_left + 300)) $((view_top + 200)) click 1
send_command 32777
expected expected_large_top 4 "pamcut -left 0 -top 0 -width 400 -height 300"
await_same large_top 400 300 expected_large_top
xdotool click --repeat 3 --delay 200 5
expected expected_wheel_down 4 "pamcut -left 0 -top 144 -width 400 -height 300"
await_same wheel_down 400 300 expected_wheel_down
xdotool click 4
expected expected_wheel_up 4 "pamcut -left 0 -top 96 -width 400 -height 300"
await_same wheel_up 400 300 expected_wheel_up
# A click low in the vertical bar, which runs down the view's right edge
# above the horizontal bar: the view goes to (or towards) the page's end,
# where the bottom mark is the only ink in the view's left 300 pixels.
xdotool mousemove $((view_right - 5)) $((view_bottom - 60)) click 1
tries=0
while :; do
  shot scrolled_down
  view_area scrolled_down 300 $((view_bottom - view_top - 40))
  at=$(drawn scrolled_down)
  case $at in 200x100+50+*) break ;; esac
  tries=$((tries + 1))
  [ $tries -le $((patience * 2)) ] || fail "the scroll bar did not take the view down to the bottom mark: ink at $at"
  sleep 0.5
done
offset=$((1450 - ${at##*+}))
[ "$offset" -gt 400 ] || fail "the scroll bar took the view down to row $offset only"
expected expected_scrolled 4 "pamcut -left 0 -top $offset -width 400 -height 300"
await_same scrolled_down_page 400 300 expected_scrolled
# The next page by its key opens at its top.
xdotool mousemove $((view_left + 300)) $((view_top + 200)) click 1 key Next
expected expected_next_top 5 "pamcut -left 0 -top 0 -width 400 -height 300"
await_same next_page_top 400 300 expected_next_top
xdotool key ctrl+p
await_exit "the preview of the large pages did not end"
[ "$status" -eq 1 ] || fail "pivlen ended with $status, not 1 (print), after the large pages"
echo "the wheel and the scroll bar moved a large page, and the next page opened at its top"

# The user's own folder, outside the system root, with the job, a cut-short
# copy (libtiff writes the directory after the image data: half the file
# holds none), a text file and no "missing.tif".
user="$work/user"
mkdir -p "$user/docs"
case "$user" in "$root"/*) fail "the user's folder lies in the system root" ;; esac
cp "$root/jobs/three.tif" "$user/docs/three.tif"
tiffcp "$work/p1.tif" "$user/docs/one.tif"
size=$(wc -c <"$user/docs/one.tif")
head -c $((size / 2)) "$user/docs/one.tif" >"$user/docs/cut.tif"
echo "a shopping list, not an image" >"$user/docs/notes.txt"

# Waits for pivlen ($sheet) to end; its exit code must be $1.
await_exit_code() {
  await_exit "the preview did not end ($2)"
  [ "$status" -eq "$1" ] || fail "pivlen ended with $status, not $1 ($2)"
}
# The text of a window on the screen, read by OCR from its screenshot
# enlarged three times, on one line. One thread: on a busy machine the
# reader's threads wait on each other for a minute a page.
screen_text() {
  import-im6.q16 -window "$1" "$work/$2.png"
  convert-im6.q16 "$work/$2.png" -resize 300% "$work/$2.big.png"
  OMP_THREAD_LIMIT=1 tesseract "$work/$2.big.png" - 2>/dev/null | tr '\n' ' ' | tr -s ' '
}

# A relative name from the user's folder: the first page at the fit zoom
# (160 x 120 at 72 dpi fits the first box at the largest zoom, 200 %). The
# new run starts with no places noted and no test commands to take.
: >"$work/places.txt"
: >"$work/commands.txt"
(cd "$user" && ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  exec "$program" docs/three.tif >"$work/outside.txt" 2>"$work/outside.err") &
sheet=$!
window=$(await_window "Output preview")
i=0
until [ -s "$work/places.txt" ] && [ -n "$(rect 59648)" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the view's place was not written"
  sleep 0.1
done
expected expected_outside 1 "pamenlarge 2"
await_same outside 320 240 expected_outside
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($3 - 30)) $(($4 - 30)) click 1
sleep 0.5
xdotool key ctrl+p
await_exit_code 1 "the file outside the root, after Start printing"
echo "a file outside the system root named by a relative path opened and printed"

# Files that cannot be shown: the message box alone (no main window), its
# text on the screen, and exit code 0 after OK.
for case in "missing.tif|does not exist" \
  "notes.txt|neither a TIFF file nor a page file" \
  "cut.tif|damaged or cut short"; do
  name=${case%%|*} reason=${case#*|}
  (cd "$user" && ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    exec "$program" "docs/$name" >"$work/$name.txt" 2>"$work/$name.err") &
  sheet=$!
  box=$(await_window "Output preview")
  sleep 1
  [ "$(xdotool search --onlyvisible --name "Output preview" | wc -l)" -eq 1 ] ||
    fail "more than the message is shown for $name"
  import-im6.q16 -window root "$work/message-${name%.*}.png"
  tries=0
  while :; do
    said=$(screen_text "$box" "box-${name%.*}")
    # Compared without spaces: the reader may split a word ("missing .tif").
    flat=$(echo "$said" | tr -d ' ')
    echo "$flat" | grep -qF "Cannotshowthefile" && echo "$flat" | grep -qF "$name" &&
      echo "$flat" | grep -qF "$(echo "$reason" | tr -d ' ')" && break
    tries=$((tries + 1))
    [ $tries -le 10 ] || fail "the message for $name reads: $said"
    sleep 1
  done
  echo "$name: $said"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  await_exit_code 0 "$name"
done
echo "each file that cannot be shown was named with its reason, and the preview ended with 0"

# A page the preview cannot render: a 16-bit grey TIFF (the scaler takes 1
# and 8 bits). The failure is told once by its message, however often the
# view is painted while the message is up (the message's own loop paints the
# main window beneath it). Each message box shown over the run is counted by
# its window (the main window is the tallest of the program's name). The
# user answers each box with Return and then starts printing (Ctrl+P),
# which ends the program with 1 once no box holds it.
command -v tiffinfo >/dev/null || fail "tiffinfo is not installed"
convert-im6.q16 -size 160x120 gradient: -colorspace Gray -depth 16 -density 72 \
  -units PixelsPerInch "$root/jobs/grey16.tif"
[ "$(tiffinfo "$root/jobs/grey16.tif" 2>/dev/null | sed -n 's/.*Bits\/Sample: //p')" = 16 ] ||
  fail "the grey test page is not 16 bits a sample"
: >"$work/places.txt"
: >"$work/commands.txt"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  "$program" "$root/jobs/grey16.tif" >"$work/grey16.txt" 2>"$work/grey16.err" &
sheet=$!
await_windows -ge 2 "^Output preview$" || fail "no message for the page that cannot be rendered"
# Each round looks at the windows shown and counts the boxes among them;
# the first box is read before any is answered, so that a box it brings
# is counted too; then the last box is answered, and once none is left the
# user starts printing.
boxes=""
looked=""
tries=0
while kill -0 "$sheet" 2>/dev/null; do
  shown=$(xdotool search --onlyvisible --name "^Output preview$" 2>/dev/null || true)
  main="" tallest=0
  for id in $shown; do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null || echo HEIGHT=0)"
    [ "$HEIGHT" -le "$tallest" ] || { main=$id tallest=$HEIGHT; }
  done
  box=""
  for id in $shown; do
    [ "$id" != "$main" ] || continue
    case " $boxes " in *" $id "*) ;; *) boxes="$boxes $id" ;; esac
    box=$id
  done
  if [ -z "$looked" ] && [ -n "$box" ]; then
    looked=yes
    read_tries=0
    until said=$(screen_text root render-message) &&
      echo "$said" | grep -q "Cannot display output preview"; do
      read_tries=$((read_tries + 1))
      [ $read_tries -le 10 ] || fail "the message for the page that cannot be rendered reads: $said"
      sleep 1
    done
  elif [ -n "$box" ]; then
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
  elif [ -n "$main" ]; then
    [ -f "$work/render-answered.png" ] || import-im6.q16 -window root "$work/render-answered.png"
    xdotool windowfocus --sync "$main" 2>/dev/null || true
    xdotool key ctrl+p
  fi
  tries=$((tries + 1))
  [ $tries -le $((patience * 2)) ] || fail "the preview of the page that cannot be rendered did not end"
  sleep 0.5
done
await_exit_code 1 "the page that cannot be rendered, after its message and Start printing"
# shellcheck disable=SC2086
set -- $boxes
[ $# -eq 1 ] || fail "the render message was shown $# times for one failure, not once"
echo "the page that cannot be rendered was told once by its message, and the preview went on"
