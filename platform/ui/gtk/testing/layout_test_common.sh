# What the layout checks of the display tests share, sourced after
# display_test_common.sh with $sheet naming the program on the display and
# KRT_UI_LAYOUT exported: `snapshot NAME` asks the program for the layout of
# its shown windows (SIGUSR1) once every shown window is laid out (fails the
# test, naming the controls still without a place, when the patience ends
# first), keeps it in $work/NAME.layout with a screenshot $work/NAME.png
# (none with `snapshot NAME noshot`), and adds the faults a person would see
# to $work/faults.txt (`judge NAME`: layout_faults.awk; a judge that cannot
# run, or a layout with nothing in it to judge, fails the test, and so does
# a fault when $layout_faults_fail is set).
# `await_layout NAME CHECK [ARGUMENT...]` takes layouts (unjudged) until
# `CHECK NAME ARGUMENT...` holds, false when $layout_patience seconds (the
# test's patience unless set) end first.
# `field NAME ID COLUMN` reads a column of a control's line (5 enabled,
# 6 place, 7 shown place, 9 lines and current line, for a check box or
# radio button 0 and whether it is checked, 10 text, 11 a list view's top
# line and line height); `at NAME ID [KIND]` is the centre of a control's
# shown place on the screen, `windows NAME` the number of windows shown
# (`windows_over NAME N` and `windows_at_most NAME N` compare it, as checks
# for await_layout; `column_is` and `column_is_not` compare a column);
# `click NAME ID [KIND]` clicks a control; `tab NAME TEXT` clicks a tab and
# waits until the sheet shows its page, laid out (`page_shown NAME TEXT`).
# KRT_UI_LAYOUT_JUDGE names another judge (for the tests of a test's
# judging).
layout_awk=${KRT_UI_LAYOUT_JUDGE:-"$(dirname "$0")/../../platform/ui/gtk/testing/layout_faults.awk"}
: >"$work/faults.txt"

reports() {
  if [ -f "$KRT_UI_LAYOUT" ]; then grep -c '^end$' "$KRT_UI_LAYOUT" || true; else echo 0; fi
}

# The layout of the shown windows now, in $work/NAME.layout.
take_layout() {
  reports_before=$(reports)
  kill -USR1 "$sheet"
  layout_wait=0
  until [ "$(reports)" -gt "$reports_before" ]; do
    layout_wait=$((layout_wait + 1))
    [ $layout_wait -le $((patience * 10)) ] || fail "no layout of $1"
    sleep 0.1
  done
  awk -v want="$reports_before" '$0 == "end" { n++; next } n == want' "$KRT_UI_LAYOUT" >"$work/$1.layout"
}

# The controls of layout NAME that the toolkit has not given their place
# yet, one line each. A widget just shown (a page just switched to, the
# controls of a window just mapped) has no place until the toolkit's next
# layout pass, which comes before that frame is painted: until then it is
# listed at most 1x1. A control whose own place is at most 1x1 is not waited
# for.
unplaced() {
  awk -F '\t' '$1 == "control" && $4 != "tab" {
      split($6, m, " "); split($7, a, " ")
      if (m[3] > 1 && m[4] > 1 && (a[3] <= 1 || a[4] <= 1)) print $2 ": control " $3 " (" $4 " \"" $10 "\")"
    }' "$work/$1.layout"
}

# Whether layout NAME shows a window and every control of it has its place.
laid_out() {
  grep -q '^window' "$work/$1.layout" && [ -z "$(unplaced "$1")" ]
}

await_layout() {
  layout_name=$1 layout_check=$2
  shift 2
  layout_tries=0
  while :; do
    take_layout "$layout_name"
    "$layout_check" "$layout_name" "$@" && return 0
    layout_tries=$((layout_tries + 1))
    [ $layout_tries -le $((${layout_patience:-$patience} * 4)) ] || return 1
    sleep 0.25
  done
}

snapshot() {
  if ! await_layout "$1" laid_out; then
    grep -q '^window' "$work/$1.layout" || fail "$1: no window is shown"
    fail "$1: not laid out within ${layout_patience:-$patience} s; without a place: $(unplaced "$1" | head -n 5)"
  fi
  # The screen a moment later: the toolkit paints after it lays out.
  [ "${2:-}" = noshot ] || { sleep 0.3; import-im6.q16 -window root "$work/$1.png"; }
  judge "$1"
}

# Adds the faults layout_faults.awk finds in $work/NAME.layout to
# $work/faults.txt; fails the test when the judge does not run to its
# verdict (a missing or broken judge) or finds nothing to judge, or with
# $layout_faults_fail set when it finds a fault.
judge() {
  verdict=0
  awk -v unlabelled="${layout_unlabelled:-}" -f "$layout_awk" "$work/$1.layout" \
    >"$work/$1.faults" 2>"$work/$1.judge.err" || verdict=$?
  case $verdict in
    0) ;;
    1)
      [ -s "$work/$1.faults" ] ||
        fail "the judge of $1 ended with 1 and named no fault: $(cat "$work/$1.judge.err")"
      sed "s/^/$1: /" "$work/$1.faults" >>"$work/faults.txt"
      [ -z "${layout_faults_fail:-}" ] || fail "$1 shows faults: $(cat "$work/$1.faults")"
      ;;
    *) fail "the judge could not judge $1 (exit $verdict): $(cat "$work/$1.faults" "$work/$1.judge.err")" ;;
  esac
}

# The line of control ID (of kind KIND, when given) in the innermost window.
control_line() {
  awk -F '\t' -v id="$2" -v kind="${3:-}" '
    $1 == "window" { w = $2 }
    $1 == "control" && $3 == id && (kind == "" ? $4 != "tab" : $4 == kind) { line[w] = $0; last = w }
    END { if (last != "") print line[last] }' "$work/$1.layout"
}
field() { control_line "$1" "$2" | cut -f "$3"; }
at() {
  # shellcheck disable=SC2046
  set -- $(control_line "$1" "$2" "${3:-}" | cut -f 7)
  [ $# -eq 4 ] || return 1
  echo $(($1 + $3 / 2)) $(($2 + $4 / 2))
}
windows() { grep -c '^window' "$work/$1.layout" || true; }
# Checks for await_layout: more than N windows shown, at most N.
windows_over() { [ "$(windows "$1")" -gt "$2" ]; }
windows_at_most() { [ "$(windows "$1")" -le "$2" ]; }

# Clicks control ID of snapshot NAME (of kind KIND, when given).
click() {
  xy=$(at "$1" "$2" "${3:-}") || fail "no control $2 in $1"
  # shellcheck disable=SC2086
  xdotool mousemove $xy click 1
}

# Check for await_layout: layout NAME shows the page whose tab reads TEXT
# (its caption without its mnemonic marks), laid out.
page_shown() {
  awk -F '\t' -v t="$2" '$1 == "control" && $4 == "page" {
      s = $10; gsub(/&&/, "\001", s); gsub(/&/, "", s); gsub(/\001/, "\\&", s); if (s == t) found = 1
    }
    END { exit !found }' "$work/$1.layout" && laid_out "$1"
}

# Clicks the tab whose text is TEXT in snapshot NAME (`tab NAME TEXT`) and
# waits until the sheet shows its page, laid out (a page that refuses to be
# left keeps the sheet where it is: that fails the test).
tab() {
  index=$(awk -F '\t' -v t="$2" '$1 == "control" && $4 == "tab" && $10 == t { print $3 }' \
    "$work/$1.layout")
  [ -n "$index" ] || fail "no tab $2 in $1"
  click "$1" "$index" tab
  await_layout "$1-tab" page_shown "$2" || fail "$1: the page $2 did not show when its tab was clicked"
}

# Checks for await_layout: column COLUMN of control ID in layout NAME is
# WANT (`column_is NAME ID COLUMN WANT`), or is not.
column_is() { [ "$(field "$1" "$2" "$3")" = "$4" ]; }
column_is_not() { [ "$(field "$1" "$2" "$3")" != "$4" ]; }
