#!/bin/sh
# A custom paper size picked on a virtual X display stays picked: on each
# sample printer a person sets one custom size in the printer properties'
# Custom Paper Sizes dialog, picks it in the Basic page's paper list of the
# printing preferences and presses OK, then opens the printing preferences
# again and presses OK twice over. Each time they open, the paper list
# shows the custom size; screenshots of the dialog with the size set
# (sizes-set-SIZE-PRINTER.png) and of the Basic page after the second round
# (custom-size-SIZE-PRINTER.png) are kept. The caller reads the printers'
# devmodes back from ROOT afterwards.
# KRT_CUSTOM_SIZE names the size: "flyer" (200 x 300 mm named Flyer: no
# standard paper has that size) or "a3" (297 x 420 mm, A3's size, with the
# slot's own name).
# Usage: KRT_CUSTOM_SIZE=SIZE printprefs_custom_size_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
size=${KRT_CUSTOM_SIZE:-}
. "$(dirname "$0")/display_test_start.sh"

# Per printer: the slot's line in the Custom Paper Sizes list, its width
# and height in millimetres, the name typed for it (- for none), and the
# keys that reach its line from the end of the paper list.
slot_of() {
  case "$size $1" in
    "flyer KRT-M35") echo "1 200 300 Flyer End" ;;
    "flyer KRT-C55F") echo "0 200 300 Flyer End Up" ;;
    "a3 KRT-M35") echo "0 297 420 - End Up" ;;
    "a3 KRT-C55F") echo "2 297 420 - End" ;;
    *) fail "no custom size $size for $1" ;;
  esac
}

# Opens the sheet of printer $1 (with $2 --device, the printer
# properties) and waits for its window of caption $3.
open_sheet() {
  # shellcheck disable=SC2086
  "$program" --root "$root" ${2:-} "$1" >"$work/prefs.txt" 2>"$work/prefs.err" &
  sheet=$!
  await_window "$3" >/dev/null
}
# Presses button $2 of snapshot $1 and waits for the program's end.
close_sheet() {
  click "$1" "$2" button
  await_exit "$1: the sheet did not close"
  [ "$status" -eq 0 ] || fail "$1: printprefs ended with $status"
}
# Whether the paper list of snapshot $1 shows the custom size: its name
# (or the slot's own name) and its size in millimetres.
shows_custom_size() {
  case "$(field "$1" 1006 10)" in
    "$name"*"($width x $height mm)") return 0 ;;
    *) return 1 ;;
  esac
}

for printer in KRT-M35 KRT-C55F; do
  # shellcheck disable=SC2046
  set -- $(slot_of "$printer")
  line=$1 width=$2 height=$3 name=$4
  shift 4
  keys=$*
  [ "$name" != - ] || name="Custom Size$((line + 1))"

  # The printer properties: Configuration, Custom Sizes..., the slot's line
  # (Home in the list, then Down to it), its size and its name.
  open_sheet "$printer" --device "$printer Properties"
  snapshot "device-$printer" noshot
  tab "device-$printer" Configuration
  snapshot "configuration-$printer" noshot
  click "configuration-$printer" 5448 button
  await_window "^Custom Paper Sizes\$" >/dev/null
  await_layout "sizes-$printer" windows_over 1 || fail "$printer: the Custom Paper Sizes dialog is not laid out"
  click "sizes-$printer" 1286 list
  xdotool key Home
  n=0
  while [ $n -lt "$line" ]; do
    xdotool key Down
    n=$((n + 1))
  done
  sleep 0.4
  type_into "sizes-$printer" 1010 "$width"
  type_into "sizes-$printer" 1011 "$height"
  [ "$name" = "Custom Size$((line + 1))" ] || type_into "sizes-$printer" 1204 "$name"
  snapshot "sizes-set-$size-$printer"
  case "$(field "sizes-set-$size-$printer" 1286 9)" in
    *" $line") ;;
    *) fail "$printer: the Custom Paper Sizes list has line $(field "sizes-set-$size-$printer" 1286 9) selected, not $line" ;;
  esac
  click "sizes-set-$size-$printer" 1306 button
  await_no_window "^Custom Paper Sizes\$"
  snapshot "configuration-set-$printer" noshot
  close_sheet "configuration-set-$printer" 1

  # The printing preferences: the custom size picked, then opened and
  # closed with OK twice; then opened once more to be seen.
  round=0
  while [ $round -le 3 ]; do
    tag=$printer-$round
    open_sheet "$printer" "" "$printer Printing Preferences"
    snapshot "prefs-$tag" noshot
    if [ $round -eq 0 ]; then
      xy=$(at "prefs-$tag" 1006 combo) || fail "$tag: no paper list"
      # shellcheck disable=SC2086
      pick_in_popup $xy $keys Return
      await_layout "picked-$tag" shows_custom_size ||
        fail "$tag: the paper list shows \"$(field "picked-$tag" 1006 10)\" after the custom size was picked"
    else
      layout_patience=10
      await_layout "picked-$tag" shows_custom_size ||
        fail "$tag: the paper list shows \"$(field "picked-$tag" 1006 10)\" when opened again, not the custom size ${width} x ${height} mm"
      layout_patience=""
    fi
    if [ $round -eq 3 ]; then
      sleep 0.5
      import-im6.q16 -window root "$work/custom-size-$size-$printer.png"
      close_sheet "picked-$tag" 2
    else
      close_sheet "picked-$tag" 1
      grep -q "stored" "$work/prefs.txt" || fail "$tag: OK stored nothing"
    fi
    round=$((round + 1))
  done
done
echo "custom sizes kept on the display: $size"
