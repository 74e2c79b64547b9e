#!/bin/sh
# The judge of the layout reports (layout_faults.awk) on reports made by
# hand: each case is a report, the fault it must name (or none) and its exit
# code; then the judging step the layout tests share (layout_test_common.sh)
# must fail the test when the judge cannot run or finds nothing to judge.
# Usage: layout_faults_test.sh FOLDER-OF-THE-JUDGE
set -eu
here=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# window TITLE [ROLE]: a modal window unless ROLE says "program"; with ROLE
# "none" the line has no role (as reports before roles were written).
window() {
  case ${2:-modal} in
    none) printf 'window\t%s\t100 100\t300 200\n' "$1" ;;
    *) printf 'window\t%s\t100 100\t300 200\t%s\n' "$1" "${2:-modal}" ;;
  esac
}
# control TITLE ID KIND ENABLED "X Y W H" [TEXT [LINES]]: model and shown
# places alike, a need that fits.
control() {
  set -- "$1" "$2" "$3" "$4" "$5" "${6:-}" "${7:-0}"
  printf 'control\t%s\t%s\t%s\t%s\t%s\t%s\t10 10\t%s -1\t%s\n' "$1" "$2" "$3" "$4" "$5" "$5" "$7" "$6"
}
# The same control before the toolkit has given it its place: shown 1x1.
unplaced_control() {
  control "$@" | awk -F '\t' -v OFS='\t' '{ $7 = "99 99 1 1"; print }'
}
ok_cancel() {
  control "$1" 1 button 1 "150 170 60 24" OK
  control "$1" 2 button 1 "220 170 60 24" Cancel
}

# Each case: its name, the report (a shell function), the exit code and a
# text the judge's output must hold ("" when it must say nothing).
case_labelled() {
  window "Copies"
  control "Copies" 1001 label 1 "10 10 60 20" "&Copies:"
  control "Copies" 1000 entry 1 "80 10 60 20" "3"
  ok_cancel "Copies"
}
case_unlabelled_entry() {
  window "Copies"
  control "Copies" 1000 entry 1 "80 10 60 20" "3"
  ok_cancel "Copies"
}
case_labelled_on_the_right() {
  window "Specified page"
  control "Specified page" 1080 entry 1 "10 10 80 23" "1"
  control "Specified page" 1081 label 1 "100 14 140 19" "/Total 2 pages (&P)"
  ok_cancel "Specified page"
}
case_label_far_on_the_right() {
  window "Specified page"
  control "Specified page" 1080 entry 1 "10 10 80 23" "1"
  control "Specified page" 1081 label 1 "120 14 140 19" "/Total 2 pages (&P)"
  ok_cancel "Specified page"
}
case_unlabelled_list() {
  window "Paper"
  control "Paper" 1001 label 1 "10 10 60 20" "Size:"
  control "Paper" 1000 combo 1 "80 10 100 20" "A4" 3
  control "Paper" 1002 list 0 "80 100 100 60" "" 0
  ok_cancel "Paper"
}
case_label_without_words() {
  window "Copies"
  control "Copies" 1001 label 1 "10 10 60 20" "(&C):"
  control "Copies" 1000 entry 1 "80 10 60 20" "3"
  ok_cancel "Copies"
}
case_only_ok_cancel() {
  window "Margin"
  ok_cancel "Margin"
}
case_disabled_fields_and_cancel() {
  window "Margin"
  control "Margin" 1001 label 1 "10 10 60 20" "Top:"
  control "Margin" 1000 entry 0 "80 10 60 20" "0.0"
  ok_cancel "Margin"
}
case_window_to_read() {
  window "About"
  control "About" 1001 label 1 "10 10 200 20" "Version 1.0"
  control "About" 1 button 1 "150 170 60 24" OK
}
case_blank_window_to_read() {
  window "Version"
  control "Version" 1001 label 1 "10 10 200 20" ""
  control "Version" 1 button 1 "150 170 60 24" OK
}
# The version dialog: its texts drawn on pictures, which carry them as
# their text; pictures without words leave nothing to read.
case_pictures_to_read() {
  window "Version Information"
  control "Version Information" 1217 picture 1 "10 10 280 150"
  control "Version Information" 5150 picture 1 "20 20 200 40" "KRT-M35 Version 1.8.8"
  control "Version Information" 1092 button 1 "150 170 60 24" OK
}
case_blank_pictures() {
  window "Version Information"
  control "Version Information" 1217 picture 1 "10 10 280 150"
  control "Version Information" 5150 picture 1 "20 20 200 40"
  control "Version Information" 1092 button 1 "150 170 60 24" OK
}
case_empty_window() {
  window "Copies"
  control "Copies" 1001 label 1 "10 10 60 20" "&Copies:"
  control "Copies" 1000 entry 1 "80 10 60 20" "3"
  ok_cancel "Copies"
  window "Output Note"
}
case_toolbar_box() {
  window "Preview"
  control "Preview" 59392 toolbar 1 "0 0 300 30"
  control "Preview" 32826 combo 1 "40 3 110 24" "100%" 5
}
case_box_outside_toolbar() {
  window "Preview"
  control "Preview" 59392 toolbar 1 "0 0 300 30"
  control "Preview" 32826 combo 1 "40 40 110 24" "100%" 5
}
case_sub_dialog_not_laid_out() {
  window "Copies"
  control "Copies" 1001 label 1 "10 10 60 20" "&Copies:"
  control "Copies" 1000 entry 1 "80 10 60 20" "3"
  ok_cancel "Copies"
  window "Paper"
  control "Paper" 1 button 1 "0 0 1 1" OK
  control "Paper" 2 button 1 "0 0 1 1" Cancel
}
# A sheet whose page is disabled under the dialog it opened; its own
# buttons stay enabled.
sheet_under() {
  window "Preferences"
  control "Preferences" 1001 label 1 "10 10 60 20" "&Copies:"
  control "Preferences" 1000 entry 0 "80 10 60 20" "3"
  ok_cancel "Preferences"
}
case_sheet_under_its_dialog() {
  sheet_under
  window "Margin"
  control "Margin" 1001 label 1 "10 10 60 20" "Top:"
  control "Margin" 1000 entry 1 "80 10 60 20" "0.0"
  ok_cancel "Margin"
}
case_sheet_under_a_dead_dialog() {
  sheet_under
  window "Margin"
  control "Margin" 1001 label 1 "10 10 60 20" "Top:"
  control "Margin" 1000 entry 0 "80 10 60 20" "0.0"
  ok_cancel "Margin"
}
case_sheet_alone_disabled() {
  sheet_under
}
case_sheet_without_roles_under_its_dialog() {
  window "Preferences" none
  control "Preferences" 1001 label 1 "10 10 60 20" "&Copies:"
  control "Preferences" 1000 entry 0 "80 10 60 20" "3"
  ok_cancel "Preferences"
  window "Margin" none
  control "Margin" 1001 label 1 "10 10 60 20" "Top:"
  control "Margin" 1000 entry 1 "80 10 60 20" "0.0"
  ok_cancel "Margin"
}
# The backend's own order: the modal windows first, then the program
# windows. A program window whose zoom box can be used is no dialog that the
# modal window above it opened: an empty dialog is named wherever it stands.
preview_frame() {
  window "Output preview" program
  control "Output preview" 59392 toolbar 1 "0 0 300 30"
  control "Output preview" 32826 combo "$1" "40 3 110 24" "100%" 5
}
case_empty_dialog_over_the_program() {
  window "Zoom setting" modal
  control "Zoom setting" 1001 label 1 "10 10 60 20" "Zoom(&P):"
  control "Zoom setting" 1000 entry 0 "80 10 60 20" "100"
  ok_cancel "Zoom setting"
  preview_frame 1
}
case_dialog_over_the_program() {
  window "Zoom setting" modal
  control "Zoom setting" 1001 label 1 "10 10 60 20" "Zoom(&P):"
  control "Zoom setting" 1000 entry 1 "80 10 60 20" "100"
  ok_cancel "Zoom setting"
  preview_frame 0
}
case_program_disabled_alone() {
  preview_frame 0
}
case_no_control() {
  window "Copies"
}
case_nothing_laid_out() {
  window "Copies"
  control "Copies" 1000 entry 1 "0 0 1 1" "3"
}
case_no_window() { :; }

for c in \
  "labelled|0|" \
  "unlabelled_entry|1|Copies: control 1000 (entry \"3\"): no label says what it is" \
  "labelled_on_the_right|0|" \
  "label_far_on_the_right|1|control 1080 (entry \"1\"): no label says what it is" \
  "unlabelled_list|1|Paper: control 1002 (list \"\"): no label says what it is" \
  "unlabelled_list|0||list:1002" \
  "unlabelled_list|1|Paper: control 1002 (list \"\"): no label says what it is|entry:1002 list:1003" \
  "label_without_words|1|its label \"(&C):\" (control 1001) does not say what it is" \
  "only_ok_cancel|1|Margin: a window with no control a person can set" \
  "disabled_fields_and_cancel|1|Margin: a window with no control a person can set" \
  "window_to_read|0|" \
  "blank_window_to_read|1|Version: a window with no control a person can set" \
  "pictures_to_read|0|" \
  "blank_pictures|1|Version Information: a window with no control a person can set" \
  "empty_window|1|Output Note: a window with no control a person can set" \
  "toolbar_box|0|" \
  "box_outside_toolbar|1|control 32826 (combo \"100%\"): no label says what it is" \
  "sub_dialog_not_laid_out|0|" \
  "sheet_under_its_dialog|0|" \
  "sheet_under_a_dead_dialog|1|Margin: a window with no control a person can set" \
  "sheet_alone_disabled|1|Preferences: a window with no control a person can set" \
  "sheet_without_roles_under_its_dialog|0|" \
  "empty_dialog_over_the_program|1|Zoom setting: a window with no control a person can set" \
  "dialog_over_the_program|0|" \
  "program_disabled_alone|1|Output preview: a window with no control a person can set" \
  "no_control|2|nothing to judge" \
  "nothing_laid_out|2|nothing to judge" \
  "no_window|2|nothing to judge"; do
  # name|exit code|fault|controls named as given no label (optional)
  name=${c%%|*} rest=${c#*|}
  want_code=${rest%%|*} rest=${rest#*|}
  want=${rest%%|*} unlabelled=
  case $rest in *"|"*) unlabelled=${rest#*|} ;; esac
  "case_$name" >"$work/$name.layout"
  code=0
  awk -v unlabelled="$unlabelled" -f "$here/layout_faults.awk" "$work/$name.layout" \
    >"$work/$name.out" 2>&1 || code=$?
  if [ "$code" -ne "$want_code" ]; then
    echo "$name: exit $code, not $want_code: $(cat "$work/$name.out")" >&2
    failures=$((failures + 1))
  elif [ -z "$want" ] && [ -s "$work/$name.out" ]; then
    echo "$name: faults where none are: $(cat "$work/$name.out")" >&2
    failures=$((failures + 1))
  elif [ -n "$want" ] && ! grep -qF "$want" "$work/$name.out"; then
    echo "$name: no \"$want\" in: $(cat "$work/$name.out")" >&2
    failures=$((failures + 1))
  elif [ "$want_code" -eq 1 ] && [ "$(wc -l <"$work/$name.out")" -ne 1 ]; then
    echo "$name: more than the one fault: $(cat "$work/$name.out")" >&2
    failures=$((failures + 1))
  fi
done

# The shared judging step: faults go to faults.txt; a judge that cannot run
# or a layout with nothing to judge ends the test with a failure.
. "$here/layout_test_common.sh"
layout_awk="$here/layout_faults.awk"
case_labelled >"$work/good.layout"
case_only_ok_cancel >"$work/bad.layout"
case_no_window >"$work/blank.layout"
for c in "good|$here/layout_faults.awk|0|" \
  "bad|$here/layout_faults.awk|0|bad: Margin: a window with no control a person can set" \
  "blank|$here/layout_faults.awk|1|" \
  "good|$work/missing.awk|1|" \
  "good|$work/broken.awk|1|"; do
  IFS='|' read -r name judge_file want_code want <<EOF
$c
EOF
  echo 'END { print "a judge that breaks" > "/dev/stderr"; exit 3 }' >"$work/broken.awk"
  : >"$work/faults.txt"
  code=0
  (layout_awk=$judge_file && judge "$name") >"$work/judged.out" 2>&1 || code=$?
  if [ "$code" -ne "$want_code" ]; then
    echo "judging $name with $judge_file: exit $code, not $want_code: $(cat "$work/judged.out")" >&2
    failures=$((failures + 1))
  elif [ "$(cat "$work/faults.txt")" != "$want" ]; then
    echo "judging $name with $judge_file: faults \"$(cat "$work/faults.txt")\", not \"$want\"" >&2
    failures=$((failures + 1))
  fi
done

# With $layout_faults_fail set a fault the judge names fails the test at
# once, naming the fault.
: >"$work/faults.txt"
code=0
(layout_awk="$here/layout_faults.awk" && layout_faults_fail=1 && judge bad) >"$work/judged.out" 2>&1 ||
  code=$?
if [ "$code" -ne 1 ] || ! grep -qF "Margin: a window with no control a person can set" "$work/judged.out"; then
  echo "judging bad with faults failing: exit $code: $(cat "$work/judged.out")" >&2
  failures=$((failures + 1))
fi

# The waits for a layout: a window is laid out once every control it
# shows has its place (a control whose own place is at most 1x1 is not
# waited for), and a tab's page is shown once the sheet shows that page,
# laid out; a tab's text has no mnemonic mark where the page's caption has.
# A sheet with page $1 (caption $2) shown, its controls placed unless $3 is
# "unplaced".
sheet_page() {
  window "Preferences"
  control "Preferences" 100 tabs 1 "5 5 290 160"
  printf 'control\tPreferences\t0\ttab\t1\t0 0 0 0\t10 8 50 20\t0 0\t0 -1\t%s\n' "$1"
  printf 'control\tPreferences\t1\ttab\t1\t0 0 0 0\t70 8 50 20\t0 0\t0 -1\tBasic\n'
  if [ "${3:-}" = unplaced ]; then made=unplaced_control; else made=control; fi
  $made "Preferences" 0 page 1 "10 30 280 130" "$2"
  $made "Preferences" 1001 label 1 "20 40 60 20" "&Tray:"
  $made "Preferences" 1000 combo 1 "90 40 100 20" "Tray 1" 3
  ok_cancel "Preferences"
}
case_sheet_placed() { sheet_page "Tray/Output" "Tray/Output"; }
case_page_just_shown() { sheet_page "Tray/Output" "Tray/Output" unplaced; }
case_page_with_mnemonic() { sheet_page "Tray/Output" "&Tray/Output"; }
case_line_unplaced() {
  case_labelled
  unplaced_control "Copies" 1050 picture 1 "10 50 280 1"
}
case_dialog_over_placed_sheet() {
  case_sheet_placed
  window "Paper"
  unplaced_control "Paper" 1 button 1 "150 170 60 24" OK
  unplaced_control "Paper" 2 button 1 "220 170 60 24" Cancel
}
for c in "sheet_placed|laid_out|0|" \
  "page_just_shown|laid_out|1|" \
  "line_unplaced|laid_out|0|" \
  "dialog_over_placed_sheet|laid_out|1|" \
  "no_window|laid_out|1|" \
  "sheet_placed|page_shown|0|Tray/Output" \
  "sheet_placed|page_shown|1|Basic" \
  "page_just_shown|page_shown|1|Tray/Output" \
  "page_with_mnemonic|page_shown|0|Tray/Output"; do
  IFS='|' read -r name check want_code page <<EOF
$c
EOF
  "case_$name" >"$work/$name.layout"
  code=0
  # shellcheck disable=SC2086
  "$check" "$name" $page || code=$?
  if [ "$code" -ne "$want_code" ]; then
    echo "$check${page:+ $page} on $name: exit $code, not $want_code" >&2
    failures=$((failures + 1))
  fi
done

# A snapshot of windows never laid out fails the test, naming the controls
# without a place, and judges nothing. The program is stood in for by a
# process that answers each request for a report (SIGUSR1) with the report
# of a page just shown.
KRT_UI_LAYOUT=$work/reports.txt
case_page_just_shown >"$work/report.txt"
: >"$KRT_UI_LAYOUT"
sh -c 'trap "cat \"$1\" >>\"$2\"; echo end >>\"$2\"" USR1; : >"$3"; while :; do sleep 0.1; done' \
  stand-in "$work/report.txt" "$KRT_UI_LAYOUT" "$work/ready" &
sheet=$!
while [ ! -e "$work/ready" ]; do sleep 0.1; done
: >"$work/faults.txt"
code=0
(layout_awk="$here/layout_faults.awk" && patience=10 && layout_patience=1 && snapshot half noshot) >"$work/snapshot.out" 2>&1 ||
  code=$?
kill "$sheet"
if [ "$code" -ne 1 ] || ! grep -qF 'half: not laid out' "$work/snapshot.out" ||
  ! grep -qF 'Preferences: control 1000 (combo "Tray 1")' "$work/snapshot.out" || [ -s "$work/faults.txt" ]; then
  echo "a snapshot of a page never laid out: exit $code, faults \"$(cat "$work/faults.txt")\": $(cat "$work/snapshot.out")" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || fail "$failures cases of the layout judge went wrong"
echo "the layout judge names each fault and its failures fail the layout tests"
