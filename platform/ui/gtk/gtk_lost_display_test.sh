#!/bin/sh
# The toolkit works on after the display went away without crashing: the
# program kills the virtual display under an open connection, then asks the
# toolkit where the pointer is, with stale values on the stack, and draws far
# more than the connection's buffer holds, plainly and through the drawing
# library.
# Usage: gtk_lost_display_test.sh LOST_DISPLAY_PROGRAM BACKEND_MODULE
set -eu
program=$1
module=$2
. "$(dirname "$0")/testing/display_test_common.sh"
export KRT_ROOT="$work/root"
start_xvfb
unset KRT_UI_HEADLESS
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$program" "$xvfb" "$module" \
  >"$work/lost.txt" 2>"$work/lost.err" || fail "the program failed after its display went away"
xvfb=""
grep -qx "pointer after the display went away: 0 0 0" "$work/lost.txt" ||
  fail "the pointer query gave no empty answer"
grep -qx "drawn after the display went away: 8001 calls" "$work/lost.txt" ||
  fail "the drawing after the display went away did not end"
echo "ok"
