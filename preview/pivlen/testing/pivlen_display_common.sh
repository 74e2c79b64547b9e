# What the preview's display tests share, sourced after
# display_test_common.sh: `rect ID` the last place KRT_UI_PLACES noted for
# a control (left top right bottom on the screen), `shot NAME [screen]` a
# screenshot of the preview's window ($window) on a screen-sized canvas (or
# of the whole screen), `view_area NAME W H` the view's top-left W x H on
# it as a PPM, `expected NAME PAGE [COMMAND...]` page $work/pPAGE.tif as
# tifftopnm reads it through netpbm commands, `drawn NAME` the extent of
# what is not light grey in a view area, `differs A B`, and `await_same
# NAME W H EXPECTED`, which takes screenshots until the view shows EXPECTED.
rect() { awk -v id="$1" '$1 == id { r = $2 " " $3 " " $4 " " $5 } END { print r }' "$work/places.txt"; }
# A screenshot of the preview's window ($window), laid on a screen-sized
# canvas at the window's place, so that screen coordinates address it; with
# "screen", of the whole screen (a message box is a window of its own).
shot() {
  if [ "${2:-}" = screen ]; then
    import-im6.q16 -window root "$work/$1.png"
    return
  fi
  import-im6.q16 -window "$window" "$work/$1.window.png"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  convert-im6.q16 -size 1024x768 xc:black "$work/$1.window.png" -geometry "+$X+$Y" -composite \
    "$work/$1.png"
  rm -f "$work/$1.window.png"
}
# The top-left W x H pixels of the view on a screenshot, as a PPM.
view_area() {
  # shellcheck disable=SC2046
  set -- $(rect 59648) "$1" "$2" "$3"
  convert-im6.q16 "$work/$5.png" -crop "$6x$7+$1+$2" +repage -depth 8 "$work/$5.ppm"
}
# The page as libtiff's tifftopnm reads it, as a PPM, through the netpbm
# commands that follow (turned, enlarged): expected NAME PAGE [COMMAND...].
expected() {
  name=$1 page=$2
  shift 2
  tifftopnm "$work/p$page.tif" 2>/dev/null >"$work/$name.pnm"
  for step in "$@"; do
    # shellcheck disable=SC2086
    $step "$work/$name.pnm" >"$work/$name.next" && mv "$work/$name.next" "$work/$name.pnm"
  done
  convert-im6.q16 "$work/$name.pnm" -depth 8 "$work/$name.ppm"
}
# The extent of what is not light grey in a view area: "WxH+X+Y".
drawn() { convert-im6.q16 "$work/$1.ppm" -format "%@" info: 2>/dev/null; }
differs() { [ "$(compare-im6.q16 -metric AE "$work/$1.ppm" "$work/$2.ppm" null: 2>&1)" != "0" ]; }
# Screenshots of step NAME until the view's top-left W x H equal EXPECTED
# (a busy machine may take a while to draw), or the test's patience ends.
await_same() {
  tries=0
  while :; do
    shot "$1"
    view_area "$1" "$2" "$3"
    differs "$1" "$4" || return 0
    tries=$((tries + 1))
    [ $tries -le $((patience * 2)) ] || fail "$1 differs from $4 (view at $(rect 59648))"
    sleep 0.5
  done
}
