#!/bin/sh
# What the sample printers' windows offer is what the job does: settings
# stored by scripted runs of printprefs on a root of the test's own, then
# printed by printhost on the same printer, the pages and the job header
# (PJL framing, --set 4616=1) read.
# - Check boxes: a fresh KRT-M35 collates (Collate ticked: the header's
#   COLLATIONENABLE line, two copies as pages 1, 2, 1, 2); a fresh KRT-C55F
#   writes its page file (Page File Output ticked) and, the box cleared, a
#   multi-page TIFF; Job User Details, clear on a fresh printer, asks for the
#   user details before the document once it is ticked.
# - Finishers: each finisher of the Configuration page and a setting of the
#   Tray/Output page that acts for it give the job header's line, on both
#   models.
# - A printer installed by printprefs, named by --printer, prints as --model
#   does.
# - Grey Halftoning: a fresh KRT-C55F halftones a grey, and prints it solid
#   once the Graphics page's box is cleared.
# - KRT-M35: Output Size A3 chosen, Tray 1 refused (the box tells it, and
#   its text goes to the output as nobody answers it): the job prints A3
#   from the automatic tray.
# Usage: printhost_offers_test.sh <printhost> <printprefs>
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

fresh_root() {
  n=$((${n:-0} + 1))
  root=$dir/root$n
  "$prefs" --root "$root" --install >"$dir/install.txt" 2>&1 ||
    fail "the printers were not installed: $(cat "$dir/install.txt")"
}

# Runs the steps ($3...) on page $2 of the sheet of printer $1 ("--device
# NAME" for its printer properties), then OK; the settings must be stored.
sheet() {
  who=$1
  page=$2
  shift 2
  case $who in
  --device\ *) caption="${who#--device } Properties" ;;
  *) caption="$who Printing Preferences" ;;
  esac
  {
    echo "dialog \"$caption\""
    echo "  choose 12320 \"$page\""
    for step in "$@"; do echo "  $step"; done
    echo "  click 1"
    echo "end"
  } >"$dir/steps.txt"
  # shellcheck disable=SC2086
  "$prefs" --root "$root" --script "$dir/steps.txt" $who </dev/null >"$dir/prefs.txt" 2>&1 ||
    fail "$who: the steps failed: $(cat "$dir/prefs.txt")"
  grep -q "stored" "$dir/prefs.txt" || fail "$who: nothing stored: $(cat "$dir/prefs.txt")"
}

# Two numbered A5 pages.
{
  echo '%!PS'
  echo '1 1 2 { /k exch def /Helvetica findfont 90 scalefont setfont'
  echo '  60 220 moveto k 3 string cvs show 20 20 k 60 mul 100 rectfill showpage } for'
} >"$dir/pages.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a5 -dFIXEDMEDIA -sDEVICE=pdfwrite \
  -o "$dir/pages.pdf" "$dir/pages.ps"

# Prints on printer $1 with the options $2 into $3; it must succeed.
job() {
  # shellcheck disable=SC2086
  "$host" --root "$root" --model "$1" $2 -o "$3" "$dir/pages.pdf" </dev/null >"$dir/said" 2>&1 ||
    fail "$1: printhost $2 failed: $(cat "$dir/said")"
}

# The pages of TIFF $1 by their numbers, as the reference $dir/once.sums
# (one checksum of the decoded page a line) gives them.
page_numbers() {
  rm -f "$dir"/split-*
  tiffsplit "$1" "$dir/split-"
  for page in "$dir"/split-*; do
    sum=$(tifftopnm "$page" 2>/dev/null | md5sum | cut -d ' ' -f 1)
    printf ' %s' "$(grep -n "$sum" "$dir/once.sums" | cut -d : -f 1)"
  done
}

# --------------------------------------------------- check boxes
fresh_root
job KRT-M35 "--copies 1" "$dir/once.tif"
rm -f "$dir"/split-*
tiffsplit "$dir/once.tif" "$dir/split-"
for page in "$dir"/split-*; do tifftopnm "$page" 2>/dev/null | md5sum | cut -d ' ' -f 1; done \
  >"$dir/once.sums"
sheet KRT-M35 Basic 'type 1011 "2"' 'tab'
job KRT-M35 "" "$dir/copies.tif"
[ "$(page_numbers "$dir/copies.tif")" = " 1 2 1 2" ] ||
  fail "a fresh KRT-M35 printed two copies as pages$(page_numbers "$dir/copies.tif")"
job KRT-M35 "--set 4616=1" "$dir/framed.pjl"
grep -a -q "^@PJL DEFAULT COLLATIONENABLE = ON\$" "$dir/framed.pjl" ||
  fail "a fresh KRT-M35's job header asks for no collation"
sheet KRT-M35 Tray/Output 'click 1031'
job KRT-M35 "" "$dir/copies.tif"
[ "$(page_numbers "$dir/copies.tif")" = " 1 1 2 2" ] ||
  fail "Collate cleared, KRT-M35 printed two copies as pages$(page_numbers "$dir/copies.tif")"
job KRT-M35 "--set 4616=1" "$dir/framed.pjl"
if grep -a -q "COLLATIONENABLE" "$dir/framed.pjl"; then
  fail "Collate cleared, the job header asks for collation"
fi

# Whether file $1 is a TIFF.
is_tiff() { [ "$(head -c 4 "$1" | od -A n -t x1 | tr -d ' ')" = 49492a00 ]; }
job KRT-C55F "" "$dir/fresh.out"
if is_tiff "$dir/fresh.out"; then fail "a fresh KRT-C55F wrote a TIFF, not its page file"; fi
grep -q "the driver's page file" "$dir/said" || fail "a fresh KRT-C55F: $(cat "$dir/said")"
sheet KRT-C55F Color 'click 5219'
job KRT-C55F "" "$dir/cleared.out"
is_tiff "$dir/cleared.out" || fail "Page File Output cleared, KRT-C55F wrote no TIFF"

# The set of details that asks when printing (set 1, item 4656), with PJL
# framing: the job asks only while Job User Details is ticked.
asks="--set 1326=0 --set 4616=1 --set 4656=1"
job KRT-C55F "$asks" "$dir/unasked.pjl"
sheet "--device KRT-C55F" Configuration 'click 5378'
# shellcheck disable=SC2086
if "$host" --root "$root" --model KRT-C55F $asks -o "$dir/asked.pjl" "$dir/pages.pdf" \
  </dev/null >"$dir/said" 2>&1; then
  fail "Job User Details ticked, the job asked for no user details"
fi
grep -q -i "user details" "$dir/said" || fail "Job User Details ticked: $(cat "$dir/said")"
passed=$((passed + 1))

# --------------------------------------------------- printed by name
# A sample printer installed by printprefs and named by --printer prints as
# --model does: KRT-M35 its MMR TIFF, told so; KRT-C55F refuses a .tif name
# before anything prints.
fresh_root
"$host" --root "$root" --printer KRT-M35 -o "$dir/named.tif" "$dir/pages.pdf" </dev/null \
  >"$dir/said" 2>&1 || fail "--printer KRT-M35 failed: $(cat "$dir/said")"
grep -q -F "output in $dir/named.tif (2 pages, MMR TIFF)" "$dir/said" ||
  fail "--printer KRT-M35: $(cat "$dir/said")"
[ "$(tiffinfo "$dir/named.tif" 2>/dev/null | grep -c 'CCITT Group 4')" = 2 ] ||
  fail "--printer KRT-M35 wrote no two MMR pages"
if "$host" --root "$root" --printer KRT-C55F -o "$dir/named55.tif" "$dir/pages.pdf" </dev/null \
  >"$dir/said" 2>&1; then
  fail "--printer KRT-C55F printed into a .tif"
fi
grep -q "writes the driver's page file, not a TIFF file" "$dir/said" ||
  fail "--printer KRT-C55F -o .tif: $(cat "$dir/said")"
[ ! -e "$dir/named55.tif" ] || fail "--printer KRT-C55F left $dir/named55.tif"
passed=$((passed + 1))

# --------------------------------------------------- grey halftoning
# A fresh KRT-C55F halftones greys (Grey Halftoning, on the Graphics page,
# ticked): a 50 % grey square in TIFF mode takes 30 % to 70 % ink; the box
# cleared, the square is solid.
printf '%%!PS\n0.5 setgray 100 300 300 300 rectfill showpage\n' >"$dir/grey.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pdfwrite \
  -o "$dir/grey.pdf" "$dir/grey.ps"
# The ink of the square's middle (a 1200-pixel square at 600 dpi), in
# percent.
ink() {
  tifftopnm "$1" 2>/dev/null | pamcut -left 1100 -top 3100 -width 1000 -height 1000 |
    pamsumm -mean -brief | awk '{ printf "%d", 100 - $1 * 100 + 0.5 }'
}
fresh_root
"$host" --root "$root" --model KRT-C55F --dpi 600 --set 1326=0 -o "$dir/grey.tif" \
  "$dir/grey.pdf" </dev/null >"$dir/said" 2>&1 || fail "KRT-C55F grey: $(cat "$dir/said")"
share=$(ink "$dir/grey.tif")
[ "$share" -ge 30 ] && [ "$share" -le 70 ] ||
  fail "a 50 % grey on a fresh KRT-C55F took $share % ink"
sheet KRT-C55F Graphics 'click 1765'
"$host" --root "$root" --model KRT-C55F --dpi 600 --set 1326=0 -o "$dir/solid.tif" \
  "$dir/grey.pdf" </dev/null >"$dir/said" 2>&1 || fail "KRT-C55F solid: $(cat "$dir/said")"
share=$(ink "$dir/solid.tif")
[ "$share" -ge 99 ] || fail "Grey Halftoning cleared, the grey took $share % ink"
passed=$((passed + 1))

# --------------------------------------------------- finishers
# Printer | finisher | steps on the Tray/Output page | keyword | the header's line.
cat >"$dir/finishers" <<'END'
KRT-M35|Folder|choose 1015 "Fan Fold"|FOLDER|@PJL DEFAULT FOLDER = FAN
KRT-M35|Folder|choose 1015 "Fan Fold";click 1033|FOLDROTATE|@PJL DEFAULT FOLDROTATE = ON
KRT-M35|Folder|choose 1015 "Fan Fold";choose 1023 "Smaller"|FOLDSIZE|@PJL DEFAULT FOLDSIZE = SMALLER
KRT-M35|Second Folder|choose 5432 "Cross Fold"|FOLDER|@PJL DEFAULT FOLDER = CROSS
KRT-M35|Second Folder|choose 5432 "Cross Fold";choose 1022 "25"|FOLDMARGIN|@PJL DEFAULT FOLDMARGIN = 25
KRT-M35|Stacker|choose 5428 "Bin 2"|STACKER|@PJL DEFAULT STACKER = BIN2
KRT-M35|Folding Stacker|choose 1018 "Mixed Sizes"|STACKER|@PJL DEFAULT STACKER = MIX
KRT-M35|Baler|choose 1019 "On"|BALER|@PJL DEFAULT BALER = ON
KRT-M35|Unit Output Tray|choose 5430 "Tray 2"|OUTPUTTRAY|@PJL DEFAULT OUTPUTTRAY = TRAY2
KRT-C55F|Folder|choose 1015 "Fan Fold"|FINISHPROGID|@PJL DEFAULT FINISHPROGID=FAN
KRT-C55F|Folder|choose 1015 "Fan Fold";click 1035|FINISHCORNER|@PJL DEFAULT FINISHCORNER = ON
KRT-C55F|Folder|choose 1015 "Fan Fold";choose 1022 "30"|FINISHMARGINS|@PJL DEFAULT FINISHMARGINS  = 30
KRT-C55F|Stacker|choose 5428 "Bin 2"|FINISHBIN|@PJL DEFAULT FINISHBIN = BIN_2
KRT-C55F|Folding Stacker|choose 1018 "By Size"|FINISHSTACKMODE|@PJL DEFAULT FINISHSTACKMODE = SIZE
KRT-C55F|Baler|choose 1019 "Off"|FINISHBALE|@PJL DEFAULT FINISHBALE = OFF
KRT-C55F|Unit Output Tray|choose 5430 "Tray 1"|OUTPUTTRAY|@PJL DEFAULT OUTPUTTRAY = TRAY1
END
while IFS='|' read -r printer finisher steps keyword want; do
  fresh_root
  sheet "--device $printer" Configuration "choose 5393 \"$finisher\""
  # The setting's line is not there before it is chosen.
  job "$printer" "--set 4616=1 --set 1326=0" "$dir/before.pjl"
  if grep -a -q -x -F "$want" "$dir/before.pjl"; then
    fail "$printer, $finisher: \"$want\" before $steps"
  fi
  old_ifs=$IFS
  IFS=';'
  # shellcheck disable=SC2086
  set -- $steps
  IFS=$old_ifs
  sheet "$printer" Tray/Output "$@"
  job "$printer" "--set 4616=1 --set 1326=0" "$dir/after.pjl"
  got=$(grep -a "$keyword" "$dir/after.pjl" || true)
  printf '%s\n' "$got" | grep -q -x -F "$want" ||
    fail "$printer, $finisher, $steps: the job header says \"$got\", not \"$want\""
done <"$dir/finishers"
passed=$((passed + 1))

# --------------------------------------------------- output size and tray 1
fresh_root
sheet KRT-M35 Basic 'choose 1008 "A3"' 'choose 12320 "Tray/Output"' \
  'choose 1016 "Tray 1"'
grep -q "^Output Size: A3\$" "$dir/prefs.txt" ||
  fail "Output Size A3, then Tray 1: not told: $(cat "$dir/prefs.txt")"
job KRT-M35 "--set 4616=1" "$dir/large.pjl"
grep -a -q "^@PJL DEFAULT MEDIASOURCE = AUTO\$" "$dir/large.pjl" ||
  fail "Output Size A3, then Tray 1: $(grep -a MEDIASOURCE "$dir/large.pjl")"
grep -a -q "^@PJL DEFAULT OUTPUTMODE = JIS_A3\$" "$dir/large.pjl" ||
  fail "Output Size A3: $(grep -a OUTPUTMODE "$dir/large.pjl")"
passed=$((passed + 1))
echo "printhost offers: $passed passed, 0 failed"
