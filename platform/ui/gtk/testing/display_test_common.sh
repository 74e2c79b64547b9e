# What the display tests share, sourced after `set -eu`: a work folder
# removed at exit together with the program ($sheet) and the virtual display
# ($xvfb) the test started (the screenshots are copied first into $keep when
# it names a folder), the failure report with the work folder's logs, the
# tools they need, the toolkit's leak suppressions, the patience of one wait,
# start_xvfb, which starts one virtual display and exports DISPLAY, and the
# waits for windows by their appearance: `await_window NAME` prints the id of
# the first shown window whose name matches NAME once there is one,
# `await_no_window NAME` returns once none is shown;
# each fails the test when the patience ends first. `visible_windows [NAME]`
# counts the windows shown (a list's or menu's popup among them), or those
# whose name matches NAME; `await_windows OP COUNT [NAME]` returns once that
# count compares to COUNT by OP (-gt: a popup has opened, -le: it has gone
# again), false when the patience ends first;
# `pick_in_popup X Y KEY...` clicks a drop-down list at X Y, presses the
# keys in its popup once that shows (keys pressed before would reach the
# window under it) and waits for the popup to go again.
# `await_exit MESSAGE` waits for the program ($sheet) to end, puts its exit
# status in $status and clears $sheet; it fails the test with MESSAGE when
# the patience ends first.
work=$(mktemp -d)
xvfb=""
sheet=""
keep=${keep:-}
cleanup() {
  if [ -n "$sheet" ]; then kill "$sheet" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.png "$keep"/ 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.txt "$work"/*.err; do
    [ -f "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }
  done
  exit 1
}
for tool in Xvfb xdotool import-im6.q16 convert-im6.q16; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
# The toolkit's own allocations live as long as the process.
printf 'leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2\nleak:libgobject-2\nleak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libX11\nleak:libatk\nleak:libgio-2\nleak:libharfbuzz\nleak:libepoxy\nleak:librsvg\nleak:libgdk_pixbuf\nleak:libdbus-1\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"
# No accessibility bus on the virtual display.
export NO_AT_BRIDGE=1
# Seconds any one wait may last. A sanitizer build of a toolkit program on a
# machine busy with other tests can take tens of seconds to map its first
# window; a wait only ends early when what it waits for has come.
patience=120

# One virtual display; -displayfd says its number once it takes clients.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
  xvfb=$!
  i=0
  while [ ! -s "$work/display" ]; do
    i=$((i + 1))
    [ $i -le $((patience * 10)) ] || fail "Xvfb did not start"
    sleep 0.1
  done
  export DISPLAY=":$(cat "$work/display")"
}

await_window() {
  found=$(timeout "$patience" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1) ||
    true
  [ -n "$found" ] || fail "no window \"$1\" appeared"
  echo "$found"
}
await_no_window() {
  gone_wait=0
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    gone_wait=$((gone_wait + 1))
    [ $gone_wait -le $((patience * 10)) ] || fail "the window \"$1\" did not go away"
    sleep 0.1
  done
}

# `await_true COMMAND...` runs the command every tenth of a second until it
# succeeds; false when the patience ends first.
await_true() {
  true_wait=0
  until "$@"; do
    true_wait=$((true_wait + 1))
    [ $true_wait -le $((patience * 10)) ] || return 1
    sleep 0.1
  done
}
visible_windows() { xdotool search --onlyvisible --name "${1:-}" 2>/dev/null | wc -l; }
windows_compare() { test "$(visible_windows "${3:-}")" "$1" "$2"; }
await_windows() { await_true windows_compare "$@"; }
pick_in_popup() {
  popup_under=$(visible_windows)
  xdotool mousemove "$1" "$2" click 1
  await_windows -gt "$popup_under" || fail "the list at $1 $2 opened no popup"
  # The popup shows a moment before it takes the keys.
  sleep 0.2
  shift 2
  xdotool key "$@"
  await_windows -le "$popup_under" || fail "the popup of the list at $1 $2 did not go away"
}

await_exit() {
  exit_wait=0
  while kill -0 "$sheet" 2>/dev/null; do
    exit_wait=$((exit_wait + 1))
    [ $exit_wait -le $((patience * 10)) ] || fail "$1"
    sleep 0.1
  done
  status=0
  wait "$sheet" || status=$?
  sheet=""
}
