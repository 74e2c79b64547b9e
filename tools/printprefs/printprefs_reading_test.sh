#!/bin/sh
# What a person reads in the settings windows of the sample printers on a
# virtual X display: the layout picture of the monochrome KRT-M35 carries no
# colour mark and that of the colour KRT-C55F does; Widest Thin Line is
# greyed while Thin-Line Emphasis is off and can be typed into once it is
# on; the Advanced page's list shows its lines whole, the line the model
# keeps at its top standing at the top, when the page opens, after the list was
# moved to its end and after it was filled again. Each check reads the
# screenshot: the colours inside the picture, and the selected line's band
# in the list, which starts a whole number of lines below the list's top
# and is one line high. On the Color page of KRT-C55F, colour slot 1's
# swatch shows the colour chosen for it in the colour dialog while its
# switch is on, and the button face while the switch is off, each time at
# once (no other page shown in between): inside its one-pixel edge the
# swatch is of that one colour on the screenshot.
# Usage: printprefs_reading_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
. "$(dirname "$0")/display_test_start.sh"

# Opens the printing preferences of printer $1 and waits for them.
open_sheet() {
  "$program" --root "$root" "$1" >"$work/prefs.txt" 2>"$work/prefs.err" &
  sheet=$!
  await_window "$1 Printing Preferences" >/dev/null
}
# Cancels the sheet and waits for the program to end.
close_sheet() {
  click "$1" 2 button
  await_exit "$1: the sheet did not close"
  [ "$status" -eq 0 ] || fail "$1: printprefs ended with $status"
}

# How many of the colour mark's three colours the screenshot of snapshot $1
# shows inside the shown place of control $2.
mark_colours() {
  # shellcheck disable=SC2046
  set -- $(field "$1" "$2" 7) "$work/$1.png"
  [ $# -eq 5 ] || fail "no control $2 shown"
  convert-im6.q16 "$5" -crop "$3x$4+$1+$2" +repage -format %c histogram:info:- |
    grep -ciE '#(00A0E0|E0007F|F0E000)' || true
}
# Whether the Basic page's layout picture (1186) is drawn (more than its
# background) on the screenshot of snapshot $1.
picture_drawn() {
  # shellcheck disable=SC2046
  set -- "$1" $(field "$1" 1186 7) "$work/$1.png"
  [ $# -eq 6 ] &&
    [ "$(convert-im6.q16 "$6" -crop "$4x$5+$2+$3" +repage -format %k info:)" -ge 3 ]
}
# The number of the colour mark's colours in the Basic page's layout
# picture, in $marks: snapshot $1 with its screenshot, taken once the
# picture is drawn.
picture_marks() {
  await_layout "$1" laid_out || fail "$1: the sheet was not laid out"
  tries=0
  while :; do
    sleep 0.3
    import-im6.q16 -window root "$work/$1.png"
    ! picture_drawn "$1" || break
    tries=$((tries + 1))
    [ $tries -le $((patience * 2)) ] || fail "$1: the layout picture is not drawn"
    sleep 0.5
  done
  marks=$(mark_colours "$1" 1186)
}

# The selected line of list 1032 in snapshot $1 against its screenshot: the
# band of the selection's colour down the list's left edge, inside its
# frame, must start (current - top) whole lines below the frame and be one
# line high, where top is the line the model keeps at the list's top.
list_lines_whole() {
  # shellcheck disable=SC2046
  set -- "$1" $(field "$1" 1032 7) $(field "$1" 1032 9) $(field "$1" 1032 11)
  [ $# -eq 9 ] || fail "$1: no list 1032 with its top line"
  name=$1 x=$(($2 + 2)) y=$3 h=$5 current=$7 top=$8 line=$9
  [ "$current" -ge "$top" ] || fail "$name: line $current is above the top line $top"
  convert-im6.q16 "$work/$name.png" -crop "1x$h+$x+$y" +repage txt:- |
    awk -v current="$current" -v top="$top" -v line="$line" -v name="$name" '
      # The selection colour: neither white nor the colour of the frame.
      function selected(y) { return colour[y] != "#FFFFFF" && colour[y] != colour[0] }
      NR > 1 { split($1, p, /[,:]/); colour[p[2]] = $3; n = p[2] + 1 }
      END {
        frame = 0
        while (frame < n && colour[frame] == colour[0]) frame++
        want = frame + (current - top) * line
        middle = want + int(line / 2)
        if (!selected(middle)) {
          printf "%s: no selected line at %d lines below the top\n", name, current - top; exit 1
        }
        first = middle; while (first > 0 && selected(first - 1)) first--
        last = middle; while (last + 1 < n && selected(last + 1)) last++
        if (first != want || last - first + 1 != line) {
          printf "%s: the selected line shows at pixels %d-%d of the list, not %d-%d (top line %d, line %d, %d pixels a line)\n",
            name, first, last, want, want + line - 1, top, current, line
          exit 1
        }
      }' >>"$work/faults.txt" || true
}

# ------------------------------------------------------------ KRT-M35
open_sheet KRT-M35
snapshot m35-basic noshot
picture_marks m35-basic-drawn
[ "$marks" -eq 0 ] ||
  echo "KRT-M35: the layout picture shows $marks of the colour mark's 3 colours" >>"$work/faults.txt"

# Thin-Line Emphasis (list 5161) and the widest thin line (entry 5164) on
# the Graphics page.
tab m35-basic Graphics
await_layout m35-graphics column_is 5161 10 Off || fail "the Graphics page did not show"
snapshot m35-graphics
[ "$(field m35-graphics 5164 5)" = 0 ] ||
  echo "KRT-M35: Widest Thin Line can be changed while Thin-Line Emphasis is off" >>"$work/faults.txt"
for step in "Down Solid 1" "Up Off 0"; do
  # shellcheck disable=SC2086
  set -- $step
  # shellcheck disable=SC2046
  pick_in_popup $(at m35-graphics 5161 combo) "$1" Return
  await_layout "m35-emphasis-$2" column_is 5161 10 "$2" || fail "Thin-Line Emphasis did not turn $2"
  if ! await_layout "m35-emphasis-$2" column_is 5164 5 "$3"; then
    echo "KRT-M35: with Thin-Line Emphasis $2 the widest thin line's field is $(field "m35-emphasis-$2" 5164 5) for enabled" >>"$work/faults.txt"
  fi
  snapshot "m35-emphasis-$2"
done

# The Advanced page's list as it opens; moved to its last line; filled
# again once another value of that line's setting is picked.
tab m35-emphasis-Off Advanced
await_layout m35-advanced column_is 1032 5 1 || fail "the Advanced page did not show"
snapshot m35-advanced
list_lines_whole m35-advanced
lines=$(field m35-advanced 1032 9 | cut -d ' ' -f 1)
click m35-advanced 1032 list
xdotool key End
await_layout m35-advanced-end column_is 1032 9 "$lines $((lines - 1))" ||
  fail "End did not select the list's last line"
snapshot m35-advanced-end
[ "$(field m35-advanced-end 1032 11 | cut -d ' ' -f 1)" -gt 0 ] ||
  fail "the list's last line is shown with the first line at the top: nothing to keep"
list_lines_whole m35-advanced-end
before=$(field m35-advanced-end 1061 10)
# shellcheck disable=SC2046
pick_in_popup $(at m35-advanced-end 1061 combo) Down Return
await_layout m35-advanced-refilled column_is_not 1061 10 "$before" || fail "no other value was picked"
snapshot m35-advanced-refilled
[ "$(field m35-advanced-refilled 1032 11 | cut -d ' ' -f 1)" = "$(field m35-advanced-end 1032 11 | cut -d ' ' -f 1)" ] ||
  echo "the list's top line moved from $(field m35-advanced-end 1032 11) to $(field m35-advanced-refilled 1032 11) when it was filled again" >>"$work/faults.txt"
list_lines_whole m35-advanced-refilled
close_sheet m35-advanced-refilled

# ------------------------------------------------------------ KRT-C55F
open_sheet KRT-C55F
picture_marks c55f-basic-drawn
[ "$marks" -eq 3 ] ||
  echo "KRT-C55F: the layout picture shows $marks of the colour mark's 3 colours" >>"$work/faults.txt"

# The colours inside the shown place of control $2 on the screenshot of
# snapshot $1, less a pixel on every side (the swatch's edge), one a line.
inner_colours() {
  # shellcheck disable=SC2046
  set -- $(field "$1" "$2" 7) "$work/$1.png"
  [ $# -eq 5 ] || fail "no control $2 shown"
  convert-im6.q16 "$5" -crop "$(($3 - 2))x$(($4 - 2))+$(($1 + 1))+$(($2 + 1))" +repage \
    -format %c histogram:info:- | sed -n 's/.* \(#[0-9A-F]\{6\}\) .*/\1/p'
}
# Takes snapshot $1 until colour slot 1's swatch (5244) shows one colour
# for which `$2 COLOUR` holds (a busy machine may draw late); false when
# the patience ends first. The colour shown is in $swatch.
swatch_until() {
  tries=0
  while :; do
    snapshot "$1"
    swatch=$(inner_colours "$1" 5244)
    [ "$(echo "$swatch" | wc -l)" -ne 1 ] || ! "$2" "$swatch" || return 0
    tries=$((tries + 1))
    [ $tries -le $((patience / 4)) ] || return 1
    sleep 0.5
  done
}
not_face() { [ "$1" != "$face" ]; }
is_face() { [ "$1" = "$face" ]; }
is_chosen() { [ "$1" = "$chosen" ]; }

tab c55f-basic-drawn Color
await_layout c55f-colour column_is 5243 9 "0 0" || fail "the Color page did not show"
snapshot c55f-colour
face=$(inner_colours c55f-colour 5244)
[ "$(echo "$face" | wc -l)" -eq 1 ] || fail "the swatch of a slot switched off shows $face"
click c55f-colour 5243 check
await_layout c55f-switched column_is 5243 9 "0 1" || fail "colour slot 1 did not switch on"
# The colour dialog, moved below the swatch (its closing would show what is
# under it anew), opens with the focus on its first colour: the first
# Return picks it, the second chooses it.
click c55f-switched 5245 button
dialog=$(await_window "^Color\$")
# shellcheck disable=SC2046
set -- $(field c55f-switched 5244 7)
xdotool windowmove "$dialog" 0 $(($2 + $4 + 8))
# The dialog's colours are read off the screen once it is drawn whole at
# its new place: a busy machine paints it late, so the picture is taken
# until two in a row are the same.
settled=0
# (Pixels only, so that the pictures of one screen compare equal.)
import-im6.q16 -window root -depth 8 "ppm:$work/c55f-dialog.ppm"
while :; do
  sleep 0.5
  import-im6.q16 -window root -depth 8 "ppm:$work/c55f-dialog-next.ppm"
  if cmp -s "$work/c55f-dialog.ppm" "$work/c55f-dialog-next.ppm"; then break; fi
  mv "$work/c55f-dialog-next.ppm" "$work/c55f-dialog.ppm"
  settled=$((settled + 1))
  [ $settled -le $((patience * 2)) ] || fail "the colour dialog did not settle on the screen"
done
convert-im6.q16 "$work/c55f-dialog.ppm" "$work/c55f-dialog.png"
xdotool key Return
sleep 0.3
xdotool key Return
await_no_window "^Color\$"
if swatch_until c55f-chosen not_face; then
  chosen=$swatch
  convert-im6.q16 "$work/c55f-dialog.ppm" -format %c histogram:info:- | grep -q " $chosen " ||
    echo "KRT-C55F: the swatch shows $chosen, a colour the colour dialog did not offer" >>"$work/faults.txt"
else
  chosen=none
  echo "KRT-C55F: after a colour was chosen its swatch shows $(echo "$swatch" | paste -sd " "), not the colour alone" >>"$work/faults.txt"
fi
# The switch off and on again: the button face, then the colour.
click c55f-chosen 5243 check
await_layout c55f-off column_is 5243 9 "0 0" || fail "colour slot 1 did not switch off"
swatch_until c55f-off is_face ||
  echo "KRT-C55F: with its switch off the swatch shows $(echo "$swatch" | paste -sd " "), not the button face $face" >>"$work/faults.txt"
click c55f-off 5243 check
await_layout c55f-on column_is 5243 9 "0 1" || fail "colour slot 1 did not switch on again"
swatch_until c55f-on is_chosen ||
  echo "KRT-C55F: with its switch on again the swatch shows $(echo "$swatch" | paste -sd " "), not the colour chosen ($chosen) alone" >>"$work/faults.txt"
close_sheet c55f-on

if [ -s "$work/faults.txt" ]; then
  cat "$work/faults.txt" >&2
  fail "the settings windows show $(wc -l <"$work/faults.txt") faults"
fi
echo "what the settings windows say was read on the display"
