#!/bin/sh
# The preview's window as the desktop treats it, on a virtual X display
# worked by xdotool.
# Files dropped: another program (krt_drag_source) drags files named
# "é.tif" and "lat\351.tif" (Latin-1, not UTF-8) onto the view, which shows
# each in place of the job; the Latin-1 name opens from the command line
# too. A dropped TIFF cut short is refused: page 2 of the job stays shown
# and the next page follows it.
# Scrolling: a page with an 8-pixel black border at 200 % (16 pixels) is
# larger than the view; scrolled to its top-left and to its bottom-right
# ends, the whole border shows on all four sides, inside the scroll bars.
# Prompts: the pointer on the toolbar's Start printing button, then off it, and
# the menu walked by its keys, show the prompts in the status bar's first
# pane (read from the window's layout report).
# A page 6000 mm long at 200 % (34016 pixels on the screen) shows its ink
# at its top and, scrolled to its end, at its foot.
# Ends from outside: a window destroyed from outside (xdotool windowclose),
# SIGTERM, SIGINT and SIGHUP end the program as a close does, from the main
# window, the message box of a file it cannot show at start, the zoom
# dialog and the message of a page too large: exit code 0, no work file
# ("MLT....tmp", made for the page file PAGE-FILE) left, and no toolkit
# criticals. A box or dialog closed from outside counts as its OK or Cancel:
# the main window works on.
# Last, under a window manager (openbox): the window maximised by its title
# bar and closed is remembered as maximised ("WINDOWFLAG" 3) with its
# restored rectangle; the next run opens maximised, and the title bar
# restores it to that rectangle, which its closing keeps ("WINDOWFLAG" 5).
# Moved by the window manager, maximised and restored, it stands where it
# was moved, and opened again too; "XPOINT" and "YPOINT" hold that place.
# Usage: pivlen_window_display_test.sh PIVLEN DRAG-SOURCE ROOT PAGE-FILE
#        [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
program=$1
drag_source=$2
root=$3
page_file=$4
keep=${5:-}
case $program in /*) ;; *) program=$PWD/$program ;; esac
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"
for tool in tifftopnm tiffcp pamenlarge pbmmake pnmcat pamtotiff openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
. "$(dirname "$0")/testing/pivlen_display_common.sh"

mkdir -p "$root/jobs" "$root/drop"
for i in 1 2 3 9; do
  convert-im6.q16 -size 160x120 xc:white -fill black \
    -draw "rectangle $((i * 10)),10 $((i * 10 + 40)),60" -draw "line 0,119 159,0" \
    -monochrome -density 72 -units PixelsPerInch -compress Group4 "$work/p$i.tif"
done
tiffcp "$work/p1.tif" "$work/p2.tif" "$work/p3.tif" "$root/jobs/three.tif"
dropped="$root/drop/é.tif"
cp "$work/p9.tif" "$dropped"
# 500 x 400 at 72 dpi, white, with an 8-pixel black border.
convert-im6.q16 -size 484x384 xc:white -bordercolor black -border 8 -monochrome -density 72 \
  -units PixelsPerInch -compress Group4 "$root/jobs/border.tif"

start_xvfb
unset KRT_UI_HEADLESS
export KRT_ROOT="$root" KRT_UI_PLACES="$work/places.txt" KRT_UI_COMMANDS="$work/commands.txt"
export KRT_UI_LAYOUT="$work/layout.txt"
. "$(dirname "$0")/../../platform/ui/gtk/testing/layout_test_common.sh"
# The window wholly on the 1024 x 768 screen, its view smaller than a page
# of 500 x 400 pixels at 200 %.
mkdir -p "$root/tmp/Marlet"
ini="$root/tmp/Marlet/Marlet.ini"
printf '[WINDOWINFO]\nXPOINT=40\nYPOINT=60\nXSIZE_WINDOW=720\nYSIZE_WINDOW=640\n' >"$ini"

# Starts the preview on $1 (output in $work/$2.txt and .err) and waits for
# its window ($window) and the view's place.
start_preview() {
  : >"$work/places.txt"
  : >"$work/commands.txt"
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" "$1" >"$work/$2.txt" 2>"$work/$2.err" &
  sheet=$!
  window=$(await_window "^Output preview$")
  await_true view_placed || fail "the view's place was not written"
  sleep 1
}
view_placed() { [ -s "$work/places.txt" ] && [ -n "$(rect 59648)" ] && [ -n "$(rect 32781)" ]; }
await_exit_code() {
  await_exit "the preview did not end ($2)"
  [ "$status" -eq "$1" ] || fail "pivlen ended with $status, not $1 ($2)"
}
# The preview's messages to its user on standard error hold no criticals
# or errors of the toolkit.
no_criticals() {
  if grep -E "CRITICAL|-ERROR|AddressSanitizer|runtime error" "$work/$1.err"; then
    fail "the toolkit complained ($1)"
  fi
}

# --- Files dropped by another program --------------------------------------
# krt_drag_source drags file $1 from (880, 300) onto the middle of the view;
# end_drag ends it once the drop was taken.
drag_file() {
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$drag_source" 880 300 "$1" \
    >"$work/drag.txt" 2>"$work/drag.err" &
  dragger=$!
  source_window=$(await_window "^krt drag source$")
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$source_window")"
  from_x=$((X + 30)) from_y=$((Y + 30))
  # shellcheck disable=SC2046
  set -- $(rect 59648)
  to_x=$((($1 + $3) / 2)) to_y=$((($2 + $4) / 2))
  xdotool mousemove "$from_x" "$from_y" mousedown 1
  sleep 0.3
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((from_x + (to_x - from_x) * step / 8)) $((from_y + (to_y - from_y) * step / 8))
    sleep 0.2
  done
  xdotool mousemove $((to_x + 3)) $((to_y + 3))
  sleep 0.5
  xdotool mouseup 1
}
end_drag() {
  kill "$dragger" 2>/dev/null || true
  wait "$dragger" 2>/dev/null || true
  xdotool mousemove $((to_x + 100)) $((to_y + 100)) click 1
  sleep 0.5
}
# The preview's message box: the window named as the preview whose type is
# a dialog's.
box_of() {
  for w in $(xdotool search --onlyvisible --name "^Output preview$" 2>/dev/null); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q DIALOG; then
      echo "$w"
      return
    fi
  done
}
box_up() { box=$(box_of) && [ -n "$box" ]; }
box_gone() { [ -z "$(box_of)" ]; }
# A name that is not UTF-8 (Latin-1 "lat" e-acute) and one that is.
latin="$root/drop/$(printf 'lat\351.tif')"
cp "$work/p2.tif" "$latin"
start_preview "$root/jobs/three.tif" drop
for dropped_page in 9 2; do
  if [ "$dropped_page" = 9 ]; then drag_file "$dropped"; else drag_file "$latin"; fi
  expected "expected_dropped_$dropped_page" "$dropped_page" "pamenlarge 2"
  await_same "dropped_$dropped_page" 320 240 "expected_dropped_$dropped_page"
  end_drag
done
xdotool key ctrl+p
await_exit_code 1 "after the drops, Start printing"
no_criticals drop
# A file refused by its reader (a TIFF cut short) leaves the one shown as it
# was, paging on: page 2 of the three-page file shown, the refused drop's
# message answered, page 3 follows.
start_preview "$root/jobs/three.tif" refused
head -c 8 "$root/jobs/three.tif" >"$root/drop/cut.tif"
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($1 + 100)) $(($2 + 100)) click 1
sleep 0.5
xdotool key Next
expected expected_second 2 "pamenlarge 2"
await_same second 320 240 expected_second
drag_file "$root/drop/cut.tif"
await_true box_up || fail "no message for a refused drop"
sleep 0.5
xdotool key Return
await_true box_gone || fail "the refused drop's message did not go away"
kill "$dragger" 2>/dev/null || true
wait "$dragger" 2>/dev/null || true
await_same still_second 320 240 expected_second
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($1 + 100)) $(($2 + 100)) click 1
sleep 0.5
xdotool key Next
expected expected_third 3 "pamenlarge 2"
await_same third_after_refused 320 240 expected_third
xdotool key ctrl+p
await_exit_code 1 "after the refused drop, Start printing"
no_criticals refused
# The name that is not UTF-8 opens from the command line too.
start_preview "$latin" latin
await_same latin 320 240 expected_dropped_2
xdotool key ctrl+p
await_exit_code 1 "after the Latin-1 name, Start printing"
no_criticals latin
echo "files dropped from another program opened in the preview, named in UTF-8 or not; a refused one left the shown file working"

# --- Scrolling to every edge of a page larger than the view ---------------
start_preview "$root/jobs/border.tif" border
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($1 + 100)) $(($2 + 100)) click 1
sleep 0.5
# 200 % (a command no menu item, key or button carries), brought by a key
# without a meaning to the preview.
echo 32810 >>"$work/commands.txt"
xdotool key F5
# Black pixels in a line of the view's inner area on screenshot $1: "row
# Y" or "column X" relative to the inner area; prints the first and last
# black positions and the count.
black_run() {
  # shellcheck disable=SC2046
  set -- "$1" "$2" "$3" $(rect inner)
  if [ "$2" = row ]; then
    geometry="$(($6 - $4))x1+$4+$(($5 + $3))"
  else
    geometry="1x$(($7 - $5))+$(($4 + $3))+$5"
  fi
  convert-im6.q16 "$work/$1.png" -crop "$geometry" +repage -depth 8 txt:- |
    awk -v along="$2" 'NR > 1 && /#000000/ {
        split($1, p, /[,:]/); at = along == "row" ? p[1] : p[2]
        if (n == 0) first = at; last = at; n++ }
      END { print (n ? first : -1), (n ? last : -1), n + 0 }'
}
# Waits until the inner area, along line $2 $3, shows black from $4 to $5
# (one run of exactly that many pixels); screenshot $1.
await_border() {
  tries=0
  while :; do
    shot "$1"
    found=$(black_run "$1" "$2" "$3")
    [ "$found" != "$4 $5 $(($5 - $4 + 1))" ] || return 0
    tries=$((tries + 1))
    [ $tries -le $((patience * 2)) ] || fail "$1: black at $found along $2 $3, not $4 to $5"
    sleep 0.5
  done
}
i=0
until set -- $(rect inner) && [ -n "${4:-}" ] && [ $(($3 - $1)) -lt 1000 ] &&
  [ "$(rect 59648 | cut -d' ' -f3)" -gt "$3" ] &&
  [ "$(rect 59648 | cut -d' ' -f4)" -gt "$4" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the view shows no scroll bars at 200 %: $(rect inner)"
  xdotool key F5
  sleep 0.2
done
# shellcheck disable=SC2046
set -- $(rect inner)
inner_w=$(($3 - $1)) inner_h=$(($4 - $2))
[ "$inner_w" -lt 1000 ] && [ "$inner_h" -lt 800 ] || fail "the page at 200 % fits the view"
# At the top-left: the left and top borders, 16 pixels each.
await_border top_left row $((inner_h / 2)) 0 15
await_border top_left column $((inner_w / 2)) 0 15
# The bars pulled to their ends (a click at the end of the trough takes the
# slider there).
# shellcheck disable=SC2046
set -- $(rect inner) $(rect 59648)
xdotool mousemove $(($3 - 2)) $((($4 + $8) / 2)) click 1
sleep 0.5
xdotool mousemove $((($3 + $7) / 2)) $(($4 - 2)) click 1
sleep 0.5
xdotool mousemove $(($1 + 50)) $(($2 + 50))
await_border bottom_right row $((inner_h / 2)) $((inner_w - 16)) $((inner_w - 1))
await_border bottom_right column $((inner_w / 2)) $((inner_h - 16)) $((inner_h - 1))
echo "the border of a page at 200 % was scrolled into view on all four sides"

# --- Prompts in the status bar's first pane -------------------------------
# The status bar's first pane in the layout NAME taken now.
first_pane() {
  take_layout "$1"
  field "$1" 59393 10 | cut -d'|' -f1
}
await_pane() {
  tries=0
  while :; do
    pane=$(first_pane "$1")
    [ "$pane" != "$2" ] || return 0
    tries=$((tries + 1))
    [ $tries -le $((patience * 2)) ] || fail "$1: the first pane shows \"$pane\", not \"$2\""
    sleep 0.5
  done
}
# shellcheck disable=SC2046
set -- $(rect 57607)
xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
await_pane print_button "Closes output preview and starts printing."
# shellcheck disable=SC2046
set -- $(rect inner)
xdotool mousemove $(($1 + 50)) $(($2 + 50))
await_pane off_the_buttons " "
# The Display menu opened by its key: its first item is selected.
xdotool key alt+v
await_pane toolbar_item "Shows or hides the toolbar."
# Down skips the page items, disabled on a page of its own.
xdotool key Down
await_pane specified_page_item "Goes to the specified page."
xdotool key Escape
sleep 0.3
xdotool key Escape
await_pane menus_closed " "
xdotool key ctrl+p
await_exit_code 1 "after the prompts, Start printing"
no_criticals border
echo "the prompts of a toolbar button and of menu items showed in the first pane"

# --- A page longer than the largest bitmap --------------------------------
# 6000 mm at 200 dpi, its size limit lifted (/M), at 200 %: 34016 pixels
# long on the screen. Ink 100 pixels deep (72 on the screen) at its top and
# its foot shows at either end of the scroll.
# (Made by netpbm: ImageMagick's policy refuses a side that long.)
pbmmake -black 1654 100 >"$work/ink.pbm"
pbmmake -white 1654 47044 >"$work/paper.pbm"
pnmcat -tb "$work/ink.pbm" "$work/paper.pbm" "$work/ink.pbm" |
  pamtotiff -g4 -xresolution 200 -yresolution 200 -resolutionunit inch >"$root/jobs/6000mm.tif"
: >"$work/places.txt"
: >"$work/commands.txt"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" "$root/jobs/6000mm.tif" /M \
  >"$work/long.txt" 2>"$work/long.err" &
sheet=$!
window=$(await_window "^Output preview$")
await_true view_placed || fail "the view's place was not written"
sleep 1
# shellcheck disable=SC2046
set -- $(rect 59648)
xdotool mousemove $(($1 + 100)) $(($2 + 100)) click 1
sleep 0.5
echo 32810 >>"$work/commands.txt"
xdotool key F5
i=0
until set -- $(rect inner) && [ -n "${4:-}" ] && [ "$(rect 59648 | cut -d' ' -f3)" -gt "$3" ]; do
  i=$((i + 1))
  [ $i -le $((patience * 10)) ] || fail "the long page shows no scroll bars at 200 %: $(rect inner)"
  sleep 0.2
done
# shellcheck disable=SC2046
set -- $(rect inner)
inner_w=$(($3 - $1)) inner_h=$(($4 - $2))
# Whether screenshot $1 shows the page's ink at the view's edge $2 (top,
# foot) down the middle column: at least 60 black pixels, reaching that edge.
ink_at() {
  # shellcheck disable=SC2046
  set -- "$1" "$2" $(black_run "$1" column $((inner_w / 2)))
  [ "$5" -ge 60 ] || return 1
  if [ "$2" = top ]; then [ "$3" -eq 0 ]; else [ "$4" -eq $((inner_h - 1)) ]; fi
}
await_ink() {
  tries=0
  while :; do
    shot "$1"
    ! ink_at "$1" "$2" || return 0
    tries=$((tries + 1))
    [ $tries -le $((patience * 2)) ] ||
      fail "$1: no ink at the $2 (black down the middle: $(black_run "$1" column $((inner_w / 2))))"
    sleep 0.5
  done
}
await_ink long_top top
# The vertical bar pulled to its end.
# shellcheck disable=SC2046
set -- $(rect inner) $(rect 59648)
xdotool mousemove $((($3 + $7) / 2)) $(($4 - 2)) click 1
sleep 0.5
xdotool mousemove $(($1 + 50)) $(($2 + 50))
await_ink long_foot foot
kill -TERM "$sheet"
await_exit_code 0 "the long page, ended by SIGTERM"
no_criticals long
echo "a page 34016 pixels long on the screen showed its ink at its top and its foot"

# --- Ended from outside, whatever is up ------------------------------------
jobs="$(dirname "$page_file")"
work_files() { find "$jobs" -maxdepth 1 -name 'MLT*.tmp' | wc -l; }
[ "$(work_files)" -eq 0 ] || fail "a work file lies beside the job before the preview runs"
# Ends the preview by $1: a signal's name, or "windowclose" of window $2.
end_by() {
  if [ "$1" = windowclose ]; then
    xdotool windowclose "$2"
  else
    kill -"$1" "$sheet"
  fi
}
# The main window.
for way in windowclose TERM INT HUP; do
  start_preview "$page_file" "ended-$way"
  [ "$(work_files)" -eq 1 ] || fail "no work file beside the page file while it is shown"
  end_by "$way" "$window"
  await_exit_code 0 "ended by $way"
  [ "$(work_files)" -eq 0 ] || fail "the work file was left after $way"
  no_criticals "ended-$way"
done
# The message box of a file it cannot show, at start: closed from outside,
# it counts as its OK.
printf 'no image here' >"$root/jobs/nothing.tif"
for way in TERM INT HUP windowclose; do
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" "$root/jobs/nothing.tif" \
    >"$work/start-box-$way.txt" 2>"$work/start-box-$way.err" &
  sheet=$!
  await_true box_up || fail "no message box for a file it cannot show"
  sleep 0.5
  end_by "$way" "$box"
  await_exit_code 0 "the start-up message box, ended by $way"
  no_criticals "start-box-$way"
done
# The zoom dialog over a page file: a signal ends the program; closed from
# outside, the dialog counts as its Cancel and the main window works on
# (the dialog opens again by its key).
for way in TERM INT HUP windowclose; do
  start_preview "$page_file" "zoom-$way"
  # shellcheck disable=SC2046
  set -- $(rect 59648)
  xdotool mousemove $(($1 + 100)) $(($2 + 100)) click 1
  sleep 0.5
  xdotool key ctrl+m
  dialog=$(await_window "^Zoom setting$")
  sleep 0.5
  end_by "$way" "$dialog"
  if [ "$way" = windowclose ]; then
    await_no_window "^Zoom setting$"
    sleep 0.5
    xdotool mousemove $(($1 + 100)) $(($2 + 100)) click 1
    sleep 0.5
    xdotool key ctrl+m
    dialog=$(await_window "^Zoom setting$")
    sleep 0.5
    xdotool key Escape
    await_no_window "^Zoom setting$"
    end_by TERM
  fi
  await_exit_code 0 "the zoom dialog, ended by $way"
  [ "$(work_files)" -eq 0 ] || fail "the work file was left after the zoom dialog's $way"
  no_criticals "zoom-$way"
done
# The message of a page too large to show (1245 mm long), over the main
# window: closed from outside it counts as its OK, the window stays.
convert-im6.q16 -size 100x9800 xc:white -fill black -draw "rectangle 10,10 90,90" -monochrome \
  -density 200 -units PixelsPerInch -compress Group4 "$root/jobs/long.tif"
for way in TERM INT HUP windowclose; do
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" "$root/jobs/long.tif" \
    >"$work/size-box-$way.txt" 2>"$work/size-box-$way.err" &
  sheet=$!
  await_true box_up || fail "no message for a page too large"
  sleep 0.5
  end_by "$way" "$box"
  if [ "$way" = windowclose ]; then
    await_true box_gone || fail "the message closed from outside stayed"
    sleep 1
    kill -0 "$sheet" || fail "closing the message ended the preview"
    end_by TERM
  fi
  await_exit_code 0 "the size message, ended by $way"
  no_criticals "size-box-$way"
done
echo "from a message box, a dialog or the main window, signals and closes from outside ended the preview with 0 and no work file"

# --- Maximised and restored by the window manager -------------------------
openbox >"$work/openbox.txt" 2>&1 &
wm=$!
sleep 1
# A first run: the window at its place by default (80, 80, 768 x 768).
rm -f "$ini"
setting() { sed -n "s/^$1=//p" "$ini" | tr -d '\r'; }
maximised() { xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED_HORZ; }
width() { xwininfo -id "$window" | sed -n 's/^ *Width: //p'; }
# A double click on the title bar: the window manager maximises or
# restores the window.
title_double_click() {
  top=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left Y: *//p')
  left=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left X: *//p')
  title=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //' | cut -d, -f3 | tr -d ' ')
  xdotool mousemove $((left + 200)) $((top - title / 2)) click --repeat 2 --delay 80 1
}
in_state() { { [ "$1" = maximised ] && maximised; } || { [ "$1" = restored ] && ! maximised; }; }
await_state() {
  await_true in_state "$1" || fail "the window was not $1"
  sleep 1
}
# The window manager changes the state before the size: waits until the
# window's width compares to $2 by $1 (-gt, -eq), false when the patience
# ends first.
width_compares() { [ "$(width)" "$1" "$2" ]; }
await_width() { await_true width_compares "$@"; }
# Alt+F4 to the active window: the window manager closes it.
close_by_frame() {
  xdotool windowactivate --sync "$window"
  sleep 0.5
  xdotool key alt+F4
  await_exit_code 0 "closed by the window manager"
}
start_preview "$root/jobs/three.tif" wm-first
! maximised || fail "the window opened maximised without a setting"
restored=$(width)
title_double_click
await_state maximised
await_width -gt "$restored" || fail "the maximised window is no wider than before"
close_by_frame
[ "$(setting WINDOWFLAG)" = 3 ] || fail "maximised and closed, WINDOWFLAG is $(setting WINDOWFLAG)"
[ "$(setting XPOINT)" = 80 ] && [ "$(setting XSIZE_WINDOW)" = 768 ] ||
  fail "the restored rectangle was not kept: $(cat "$ini")"
start_preview "$root/jobs/three.tif" wm-second
await_state maximised
title_double_click
await_state restored
await_width -eq "$restored" || fail "restored to $(width) pixels wide, not $restored"
close_by_frame
[ "$(setting WINDOWFLAG)" = 5 ] || fail "restored and closed, WINDOWFLAG is $(setting WINDOWFLAG)"
[ "$(setting XSIZE_WINDOW)" = 768 ] || fail "the restored width was not kept: $(cat "$ini")"
echo "maximised by the window manager, closed and opened again: maximised, and restored as before"
# Moved by the window manager (at another program's request), then
# maximised and restored: the window stands where it was moved, and opened
# again, it stands there too; the settings file holds that place.
frame_place() {
  eval "$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left \([XY]\): *\(-*[0-9]*\)/\1=\2/p')"
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //' | tr -d ' ')
  echo "$((X - $(echo "$extents" | cut -d, -f1))) $((Y - $(echo "$extents" | cut -d, -f3)))"
}
placed_at() { [ "$(frame_place)" = "$1 $2" ]; }
# A window that fits on the screen at that place.
printf '[WINDOWINFO]\nXPOINT=80\nYPOINT=80\nXSIZE_WINDOW=500\nYSIZE_WINDOW=400\n' >"$ini"
start_preview "$root/jobs/three.tif" wm-move
await_state restored
xdotool windowmove "$window" 300 200
await_true placed_at 300 200 || fail "the window was not moved: at $(frame_place)"
sleep 1
title_double_click
await_state maximised
title_double_click
await_state restored
await_true placed_at 300 200 || fail "restored at $(frame_place), not where it was moved"
close_by_frame
[ "$(setting XPOINT)" = 300 ] || fail "the moved place was not kept: $(cat "$ini")"
top_kept=$(setting YPOINT)
[ "$top_kept" -ge 200 ] && [ "$top_kept" -lt 260 ] ||
  fail "the moved place (under the menu bar) was not kept: $(cat "$ini")"
[ "$(setting WINDOWFLAG)" = 5 ] || fail "moved and closed, WINDOWFLAG is $(setting WINDOWFLAG)"
start_preview "$root/jobs/three.tif" wm-moved
await_true placed_at 300 200 || fail "opened again at $(frame_place), not where it was moved"
close_by_frame
[ "$(setting XPOINT)" = 300 ] && [ "$(setting YPOINT)" = "$top_kept" ] ||
  fail "the place changed by opening and closing: $(cat "$ini")"
kill "$wm" 2>/dev/null || true
echo "moved by the window manager, maximised and restored, closed and opened again: where it was moved"
