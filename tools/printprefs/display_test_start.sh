# What the display tests of the printer settings command share, sourced
# after `set -eu` with the script's arguments PRINTPREFS ROOT
# [FOLDER-TO-KEEP-SCREENSHOTS]: the sample printers installed under ROOT, a
# virtual display of its own, the layout reports (SIGUSR1) asked for, and
# the layout checks of layout_test_common.sh, told which controls the
# templates give no label, and `type_into NAME ID TEXT`, which types TEXT
# into entry ID of snapshot NAME, all of its text replaced, and leaves it
# with Tab. With KRT_PRINTPREFS_DRIVERS set the printers are installed from
# the driver folders of that folder instead of the build's.
program=$1
root=$2
keep=${3:-}
. "$(dirname "$0")/../../platform/ui/gtk/testing/display_test_common.sh"

KRT_UI_HEADLESS=1 "$program" --root "$root" ${KRT_PRINTPREFS_DRIVERS:+--drivers "$KRT_PRINTPREFS_DRIVERS"} \
  --install >"$work/install.txt" 2>&1 ||
  fail "the sample printers were not installed"

start_xvfb
unset KRT_UI_HEADLESS
export KRT_UI_LAYOUT="$work/layout.txt"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
. "$(dirname "$0")/../../platform/ui/gtk/testing/layout_test_common.sh"
# The controls whose templates give them no label (kind:id): the Advanced
# page's list of settings (one line per setting, each line naming its own
# setting) and the Header/Footer page's edit that shows the line the page's
# settings compose.
layout_unlabelled="list:1032 entry:1551"

type_into() {
  click "$1" "$2" entry
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
  xdotool key Tab
  sleep 0.4
}
