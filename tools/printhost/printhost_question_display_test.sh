#!/bin/sh
# Print to file onto a file that exists, on a virtual X display as a person
# sees it: the driver's question whether to replace the file shows (kept as
# a screenshot), the person chooses OK, and the file is replaced by the job's
# TIFF, exit 0. (Without a display the file is kept:
# printhost_output_files_test.sh.)
# Usage: printhost_question_display_test.sh PRINTHOST [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
host=$1
keep=${2:-${KRT_KEEP_SCREENSHOTS:-}}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"

printf '%%!PS\n/Helvetica findfont 24 scalefont setfont 100 400 moveto (Asked) show showpage\n' \
  >"$work/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$work/doc.pdf" "$work/doc.ps"
mkdir -p "$work/root/saved"
printf 'replace me' >"$work/root/saved/doc.tif"

start_xvfb
unset KRT_UI_HEADLESS
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
"$host" --root "$work/root" --model KRT-M35 --dpi 600 --set 1303=1 --set 4623=0 --set 4624=0 \
  --set 4635="$work/root/saved" -o "$work/port.tif" "$work/doc.pdf" >"$work/host.txt" 2>&1 &
sheet=$!

box=$(await_window "Print to File")
sleep 0.5
import-im6.q16 -window root "$work/question.png"
# OK, the left of the two buttons along the box's foot.
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --window "$box" $((WIDTH / 4)) $((HEIGHT - 8)) click 1
await_exit "printhost did not end after the question was answered"
[ "$status" = 0 ] || fail "printhost ended with $status"
[ "$(tiffinfo "$work/root/saved/doc.tif" 2>/dev/null | grep -c 'TIFF Directory')" = 1 ] ||
  fail "the file was not replaced by the job's TIFF"
grep -q -F "output in $work/root/saved/doc.tif (1 page" "$work/host.txt" ||
  fail "the closing line does not name the file"
echo "printhost question on the display: 1 passed, 0 failed"
