#!/bin/sh
# The user-details prompt of a KRT-C55F printer that asks before each
# document, on a virtual X display as a person sees it: printhost shows the
# prompt (kept as a screenshot), the person types a user id and presses OK,
# and the document goes on to the driver, which refuses user authentication
# on a printer that prints to a file (its message box, answered with OK).
# printhost then ends with 1, naming the driver's message as the cause, without aborting at
# its exit, and leaves no output.
# Usage: printhost_prompt_display_test.sh PRINTHOST [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
host=$1
keep=${2:-${KRT_KEEP_SCREENSHOTS:-}}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"

printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 100 400 moveto (Asked) show showpage\n' \
  >"$work/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$work/doc.pdf" "$work/doc.ps"

start_xvfb
unset KRT_UI_HEADLESS
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
"$host" --root "$work/root" --model KRT-C55F --set 1326=0 --set 4644=1 --set 4616=1 \
  --set 4656=1 -o "$work/asked.pjl" "$work/doc.pdf" >"$work/host.txt" 2>&1 &
sheet=$!

prompt=$(await_window "Enter User Details")
sleep 0.5
import-im6.q16 -window root "$work/prompt.png"
# The user id (the first field), then OK.
xdotool mousemove --window "$prompt" 300 25 click 1
xdotool type --delay 30 alice
sleep 0.3
xdotool mousemove --window "$prompt" 144 194 click 1
await_no_window "Enter User Details"

box=$(await_window "Printer Settings")
sleep 0.5
import-im6.q16 -window root "$work/refused.png"
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 8)) click 1
await_exit "printhost did not end after the driver's message"
[ "$status" = 1 ] || fail "printhost ended with $status"
grep -q -F "printhost: the driver ended the job, saying \"User authentication cannot be used while the printer prints to the FILE: port.\"" \
  "$work/host.txt" || fail "the failed start not told by its cause: $(cat "$work/host.txt")"
! grep -q "Assertion" "$work/host.txt" || fail "printhost aborted at its exit"
[ ! -e "$work/asked.pjl" ] || fail "output left behind"
echo "printhost prompt on the display: 1 passed, 0 failed"
