#!/bin/sh
# The warning of the check made as the printing preferences open, on a
# virtual X display. Secure Print is stored on with a user name and no pass
# code (a scripted run); the printing preferences of KRT-M35 then open on
# the display, and one message box "Printer Settings" shows over the sheet
# (screenshot "warning"), the sheet drawn under it. Answered with Return, it
# goes and shows no more while the other pages are shown (screenshot
# "pages"); OK closes the sheet.
# The caller reads the printer's devmode back from ROOT afterwards.
# Usage: printprefs_warning_test.sh PRINTPREFS ROOT [FOLDER-TO-KEEP-SCREENSHOTS]
set -eu
. "$(dirname "$0")/display_test_start.sh"

warnings() { visible_windows "^Printer Settings\$"; }

cat >"$work/secure.steps" <<'EOF'
dialog "KRT-M35 Printing Preferences"
  choose 1699 "On"
  click 1
end
dialog "Secure Print"
  set 1791 "kept"
  click 1092
end
EOF
KRT_UI_HEADLESS=1 "$program" --root "$root" --script "$work/secure.steps" KRT-M35 \
  >"$work/secure.txt" 2>&1 || fail "Secure Print was not stored"

"$program" --root "$root" KRT-M35 >"$work/prefs.txt" 2>"$work/prefs.err" &
sheet=$!
await_window "KRT-M35 Printing Preferences" >/dev/null
await_window "^Printer Settings\$" >/dev/null
# The box and the sheet under it a moment later, painted: the sheet's OK
# button shows its frame and its text.
snapshot opening noshot
sleep 0.5
import-im6.q16 -window root "$work/warning.png"
[ "$(warnings)" -eq 1 ] || fail "$(warnings) warning boxes at opening"
# shellcheck disable=SC2046
set -- $(at opening 1 button)
[ "$(convert-im6.q16 "$work/warning.png" -crop "40x12+$(($1 - 20))+$(($2 - 6))" +repage \
  -format "%k" info:)" -ge 3 ] || fail "the sheet under the warning is not drawn"
xdotool key Return
await_no_window "^Printer Settings\$"

# Each other page shown draws for the first time: no warning again.
snapshot basic noshot
tab basic "Tray/Output"
snapshot tray noshot
tab tray Graphics
snapshot graphics noshot
tab graphics Advanced
snapshot pages
[ "$(warnings)" -eq 0 ] || fail "the warning showed again when the pages were shown"
click pages 1 button
await_exit "the printing preferences did not close after OK"
[ "$status" -eq 0 ] || fail "printprefs ended with $status"
grep -q "stored" "$work/prefs.txt" || fail "the accepted preferences were not stored"
echo "the opening warning was shown once"
