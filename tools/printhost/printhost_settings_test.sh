#!/bin/sh
# Settings chosen in the printing preferences are those the job prints with:
# scripted runs of printprefs store them on a root of the test's own, then
# printhost prints on the same printer and root, and the pages and the job
# header are read.
# - KRT-M35 with 1200 dpi, Copies 2 and Collate off stored: without --dpi and
#   --copies the job prints at 1200 dpi (the TIFF's XResolution) two copies
#   uncollated (pages 1, 1, 2, 2); --dpi 600 --copies 3 still win (600 dpi,
#   1, 2, 1, 2, 1, 2); with PJL framing the header asks for the two copies
#   and no collation.
# - KRT-M35 with PJL framing: output tray 2 given by item id (--set 381=2),
#   then each output tray and media type picked by its name on the
#   Tray/Output page: the job header names that tray and media type, and
#   none for the printer's default.
# - Four pages per sheet, on both models, with each page order the Basic
#   page offers: the quadrant each numbered page lands in (page k carries an
#   ink bar k units long) is the order the line names.
# - Every tray of the Tray/Output page, on both models: the job header (PJL
#   framing, --set 4616=1) names it; KRT-M35 feeds from Tray 3 in a job
#   that installs it (a device setting, given by --set for that job).
# - KRT-M35: Envelope #10 on the Basic page moves the tray to the bypass
#   tray, as the box asks and the user accepts; the job is fed from there,
#   also after the preferences are opened again and closed with OK. A3, then
#   Tray 1 chosen: a box tells the conflict and the tray stays as it was.
# - The closing line names the pages the TIFF holds: a plain job, four
#   pages on a sheet, and with the job stamp on.
# - A device item given by --set is the job's alone: after a job that
#   printed, one refused for its output's name, one whose document is
#   damaged, one cancelled, and one ended by SIGTERM, the next job on the
#   printer prints without it (PJL framing, --set 4616=1: a framed page file
#   is not said to be shown by pivlen; an unframed one is).
# Usage: printhost_settings_test.sh <printhost> <printprefs>
set -eu
host=$1
prefs=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  exit 1
}
passed=0
export KRT_UI_HEADLESS=1

# A fresh root with the sample printers installed: its folder.
fresh_root() {
  n=$((${n:-0} + 1))
  "$prefs" --root "$dir/root$n" --install >"$dir/install.txt" 2>&1 ||
    fail "the printers were not installed: $(cat "$dir/install.txt")"
  root=$dir/root$n
}

# Runs the steps (one a line) on the printing preferences of printer $1 in
# the current root, then OK; the settings must be stored. A step "answer ..."
# is the answer of a message box the steps must bring up.
preferences() {
  printer=$1
  shift
  {
    for step in "$@"; do case $step in answer\ *) echo "$step" ;; esac; done
    echo "dialog \"$printer Printing Preferences\""
    for step in "$@"; do case $step in answer\ *) ;; *) echo "  $step" ;; esac; done
    echo "  click 1"
    echo "end"
  } >"$dir/steps.txt"
  "$prefs" --root "$root" --script "$dir/steps.txt" "$printer" </dev/null >"$dir/prefs.txt" 2>&1 ||
    fail "$printer: the steps failed: $(cat "$dir/prefs.txt")"
  grep -q "stored" "$dir/prefs.txt" || fail "$printer: nothing stored: $(cat "$dir/prefs.txt")"
}

# Numbered pages on A5 paper: pages N.
. "$(dirname "$0")/numbered_pages.sh"
pages 2
pages 3
pages 4

# The closing line of the last run ($dir/said) names the pages TIFF $1 holds.
said_pages_match() {
  said=$(sed -n 's/.*; output in .* (\([0-9]*\) pages\{0,1\}[,)].*/\1/p' "$dir/said")
  held=$(tiffinfo "$1" 2>/dev/null | grep -c 'TIFF Directory')
  [ "$said" = "$held" ] || fail "$2: printhost says \"$said\" pages, the TIFF holds $held"
}

# The pages of TIFF $1, one checksum of the decoded page a line.
page_sums() {
  rm -f "$dir"/split-*
  tiffsplit "$1" "$dir/split-"
  for page in "$dir"/split-*; do tifftopnm "$page" 2>/dev/null | md5sum | cut -d ' ' -f 1; done
}

# --------------------------------------------------- resolution, copies, collate
fresh_root
preferences KRT-M35 'type 1011 "2"' 'tab' 'choose 12320 "Tray/Output"' 'click 1031' \
  'choose 12320 "Graphics"' 'choose 1081 "1200 dpi"'
# The two pages once, each at both resolutions, as the references.
"$host" --root "$root" --model KRT-M35 --dpi 1200 --copies 1 -o "$dir/once1200.tif" \
  "$dir/pages2.pdf" >"$dir/said" 2>&1 || fail "no reference print: $(cat "$dir/said")"
"$host" --root "$root" --model KRT-M35 --dpi 600 --copies 1 -o "$dir/once600.tif" \
  "$dir/pages2.pdf" >"$dir/said" 2>&1 || fail "no reference print: $(cat "$dir/said")"
page_sums "$dir/once1200.tif" >"$dir/once1200.sums"
page_sums "$dir/once600.tif" >"$dir/once600.sums"
[ "$(sort -u "$dir/once1200.sums" | wc -l)" = 2 ] || fail "the two pages print alike"

# Prints on KRT-M35 with the options given ($2...) and checks the TIFF's
# resolution ($1) and its pages, by their numbers ($3).
check_copies() {
  want_dpi=$1
  options=$2
  order=$3
  # shellcheck disable=SC2086
  "$host" --root "$root" --model KRT-M35 $options -o "$dir/copies.tif" "$dir/pages2.pdf" \
    >"$dir/said" 2>&1 || fail "printhost $options failed: $(cat "$dir/said")"
  said_pages_match "$dir/copies.tif" "printhost $options"
  tiffinfo "$dir/copies.tif" >"$dir/info" 2>&1
  resolutions=$(sed -n 's/.*Resolution: \([0-9]*\), .*/\1/p' "$dir/info" | sort -u)
  [ "$resolutions" = "$want_dpi" ] ||
    fail "printhost $options printed at \"$resolutions\" dpi, not $want_dpi"
  got=""
  for sum in $(page_sums "$dir/copies.tif"); do
    got="$got $(grep -n "$sum" "$dir/once$want_dpi.sums" | cut -d : -f 1)"
  done
  [ "$got" = " $order" ] || fail "printhost $options printed the pages$got, not $order"
}
check_copies 1200 "" "1 1 2 2"
check_copies 600 "--dpi 600 --copies 3" "1 2 1 2 1 2"
# The printer asked for the stored copies, uncollated, by the job header.
"$host" --root "$root" --model KRT-M35 --set 4616=1 -o "$dir/framed.pjl" "$dir/pages2.pdf" \
  >"$dir/said" 2>&1 || fail "printhost with PJL framing failed: $(cat "$dir/said")"
grep -a -q "^@PJL DEFAULT COPIES = 2\$" "$dir/framed.pjl" || fail "the header asks for no 2 copies"
if grep -a -q "COLLATIONENABLE" "$dir/framed.pjl"; then fail "the header asks for collation"; fi
passed=$((passed + 1))

# --------------------------------------------------- output tray and media type
fresh_root
"$host" --root "$root" --model KRT-M35 --set 4616=1 --set 381=2 -o "$dir/job.pjl" \
  "$dir/pages2.pdf" </dev/null >"$dir/said" 2>&1 || fail "printhost failed: $(cat "$dir/said")"
tray=$(grep -a "OUTPUTTRAY" "$dir/job.pjl" || true)
[ "$tray" = "@PJL DEFAULT OUTPUTTRAY = TRAY2" ] || fail "item 381 at 2, the job header says \"$tray\""
# List on the Tray/Output page | value picked | keyword | the header's line.
cat >"$dir/picks" <<'END'
1021|Tray 1|OUTPUTTRAY|@PJL DEFAULT OUTPUTTRAY = TRAY1
1021|Tray 2|OUTPUTTRAY|@PJL DEFAULT OUTPUTTRAY = TRAY2
1021|Printer Default|OUTPUTTRAY|
1017|Ordinary|MEDIATYPE|@PJL DEFAULT MEDIATYPE = ORDINARY
1017|Tracing|MEDIATYPE|@PJL DEFAULT MEDIATYPE = TRACING
1017|Film|MEDIATYPE|@PJL DEFAULT MEDIATYPE = FILM
1017|Printer Default|MEDIATYPE|
END
while IFS='|' read -r list value keyword want; do
  preferences KRT-M35 'choose 12320 "Tray/Output"' "choose $list \"$value\""
  "$host" --root "$root" --model KRT-M35 --set 4616=1 -o "$dir/job.pjl" "$dir/pages2.pdf" \
    </dev/null >"$dir/said" 2>&1 || fail "printhost failed: $(cat "$dir/said")"
  got=$(grep -a "$keyword" "$dir/job.pjl" || true)
  [ "$got" = "$want" ] ||
    fail "\"$value\" picked in list $list, the job header says \"$got\", not \"$want\""
done <"$dir/picks"
passed=$((passed + 1))

# --------------------------------------------------- page orders of 4 pages a sheet
# The quadrants of the sheet in TIFF $1 from the least ink to the most: 0
# top left, 1 top right, 2 bottom left, 3 bottom right.
quadrants_by_ink() {
  convert-im6.q16 "$1" -crop 50%x50% +repage -format '%[fx:mean]\n' info: |
    awk '{ print $1, NR - 1 }' | sort -r -g | awk '{ printf "%s%s", sep, $2; sep = " " }'
}
for printer in KRT-M35 KRT-C55F; do
  fresh_root
  for line in "Left to Right, Then Down:0 1 2 3" "Top to Bottom, Then Right:0 2 1 3"; do
    name=${line%%:*}
    preferences "$printer" 'choose 1351 "4"' "choose 1007 \"$name\""
    "$host" --root "$root" --model "$printer" --set 1326=0 -o "$dir/sheet.tif" \
      "$dir/pages4.pdf" >"$dir/said" 2>&1 || fail "$printer: 4-up failed: $(cat "$dir/said")"
    [ "$(tiffinfo "$dir/sheet.tif" 2>/dev/null | grep -c 'TIFF Directory')" = 1 ] ||
      fail "$printer: the four pages are not on one sheet"
    said_pages_match "$dir/sheet.tif" "$printer: 4-up"
    got=$(quadrants_by_ink "$dir/sheet.tif")
    [ "$got" = "${line#*:}" ] ||
      fail "$printer: \"$name\" puts pages 1-4 in quadrants $got, not ${line#*:}"
  done
done
# Three pages on a sheet of four, with the job stamp (Print the Text) on.
preferences KRT-C55F 'choose 12320 "Header/Footer"' 'click 1547'
"$host" --root "$root" --model KRT-C55F --set 1326=0 --set 299= -o "$dir/stamp.tif" \
  "$dir/pages3.pdf" >"$dir/said" 2>&1 || fail "KRT-C55F: 4-up with the stamp failed: $(cat "$dir/said")"
said_pages_match "$dir/stamp.tif" "KRT-C55F: 4-up of 3 pages with the job stamp"
passed=$((passed + 1))

# --------------------------------------------------- a job's device settings are its own
fresh_root
# A job without --set on KRT-C55F writes an unframed page file, which the
# closing line says pivlen shows.
unframed_after() {
  "$host" --root "$root" --model KRT-C55F -o "$dir/plain.znm" "$dir/pages2.pdf" >"$dir/said" 2>&1 ||
    fail "the job after $1 failed: $(cat "$dir/said")"
  if head -c 9 "$dir/plain.znm" | grep -a -q '%-12345X'; then
    fail "after $1 the printer keeps the job's PJL framing"
  fi
  grep -q "(2 pages, the driver's page file: pivlen shows it)" "$dir/said" ||
    fail "after $1: $(cat "$dir/said")"
}
framed="--model KRT-C55F --set 4616=1"
# shellcheck disable=SC2086
"$host" --root "$root" $framed -o "$dir/framed.znm" "$dir/pages2.pdf" >"$dir/said" 2>&1 ||
  fail "the framed job failed: $(cat "$dir/said")"
head -c 9 "$dir/framed.znm" | grep -a -q '%-12345X' || fail "the job is not in PJL framing"
grep -q "(2 pages, the driver's page file in PJL job framing)" "$dir/said" ||
  fail "the framed job says: $(cat "$dir/said")"
unframed_after "a framed job"
head -c 600 "$dir/pages2.pdf" >"$dir/cut.pdf"
for case in "a refused output name:-o $dir/bad.tif $dir/pages2.pdf" \
  "a damaged document:-o $dir/bad.znm $dir/cut.pdf" \
  "a cancelled job:--cancel-after 1 -o $dir/bad.znm $dir/pages2.pdf"; do
  # shellcheck disable=SC2086
  if "$host" --root "$root" $framed ${case#*:} >"$dir/said" 2>&1; then
    fail "${case%%:*} printed: $(cat "$dir/said")"
  fi
  unframed_after "${case%%:*}"
done
# Ended by SIGTERM while it reads its document, a pipe that a writer of the
# test opens (and so knows the job to be there) but never writes.
mkfifo "$dir/wait.pdf"
# shellcheck disable=SC2086
"$host" --root "$root" $framed -o "$dir/bad.znm" "$dir/wait.pdf" >"$dir/said" 2>&1 &
job=$!
sh -c 'exec 3>"$1"; : >"$2"; exec sleep 600' sh "$dir/wait.pdf" "$dir/opened" &
writer=$!
while [ ! -e "$dir/opened" ] && kill -0 "$job" 2>/dev/null; do sleep 0.1; done
kill -TERM "$job" 2>/dev/null || true
rc=0
wait "$job" || rc=$?
kill "$writer" 2>/dev/null || true
wait "$writer" || true
[ "$rc" = 143 ] || fail "exit code $rc for SIGTERM: $(cat "$dir/said")"
unframed_after "SIGTERM"
passed=$((passed + 1))

# --------------------------------------------------- the trays in the job header
# Prints on printer $1 with PJL framing, the options $4 added; the job
# header must name the media source $2 ($3 tells what was done).
media_source() {
  # shellcheck disable=SC2086
  "$host" --root "$root" --model "$1" --set 4616=1 --set 1326=0 ${4:-} -o "$dir/job.pjl" \
    "$dir/pages2.pdf" </dev/null >"$dir/said" 2>&1 || fail "$1: printhost failed: $(cat "$dir/said")"
  source=$(grep -a "MEDIASOURCE" "$dir/job.pjl" || true)
  [ "$source" = "@PJL DEFAULT MEDIASOURCE = $2" ] || fail "$1: $3, the job header says \"$source\""
}
for printer in KRT-M35 KRT-C55F; do
  fresh_root
  printf '%s\n' "Automatically Select:AUTO" "Tray 1:TRAY1" "Tray 2:TRAY2" "Tray 3:TRAY3" \
    "Bypass Tray:MANUAL_FD" >"$dir/trays"
  # KRT-M35's tray 3 is an installed option, a device setting that --set
  # gives one job only: the job that installs it feeds from it.
  if [ "$printer" = KRT-M35 ]; then
    media_source KRT-M35 TRAY3 "tray 3 installed and chosen" "--set 4098=1 --set 13=2"
    sed -i '/^Tray 3:/d' "$dir/trays"
  fi
  while IFS=: read -r tray keyword; do
    preferences "$printer" 'choose 12320 "Tray/Output"' "choose 1016 \"$tray\""
    media_source "$printer" "$keyword" "\"$tray\" chosen"
  done <"$dir/trays"
done
passed=$((passed + 1))

# --------------------------------------------------- a tray the paper moves or refuses
fresh_root
preferences KRT-M35 'answer IDOK' 'choose 1006 "Envelope #10"'
media_source KRT-M35 MANUAL_FD "Envelope #10 chosen and the box answered OK"
preferences KRT-M35
media_source KRT-M35 MANUAL_FD "the preferences with Envelope #10 opened again and OK"
fresh_root
preferences KRT-M35 'answer IDOK' 'choose 1006 "A3"' 'choose 12320 "Tray/Output"' \
  'choose 1016 "Tray 1"'
media_source KRT-M35 AUTO "A3, then Tray 1 refused"
passed=$((passed + 1))
echo "printhost settings: $passed passed, 0 failed"
