#!/bin/sh
# What the printer's user-interface library draws at the end of each page
# reaches every page of a KRT-C55F job printed as TIFF (--set 1326=0). The
# settings come from a scripted run of the printing preferences on a root of
# the test's own: on the Header/Footer page the text "HELLO" at the top left
# with Print the Text on, which also puts the sheet number into the job
# stamp. What was added to the pages (the pixels that differ from those of a
# printer without these settings) is read by tesseract: the sheet number of
# each page at its bottom centre (the job stamp), and "HELLO" in its top left
# corner (the header/footer line), the rest of the page as without them. A
# printer that asks for user details before each document, with no display
# to show the question on, ends printhost with 1, a message that says so,
# and no output.
# Usage: printhost_annotations_test.sh <printhost> <printprefs>
set -eu
host=$1
prefs=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "printhost annotations: $*"
  exit 1
}
# No window may show here: without a display the prompt is refused.
run_host() { env -u DISPLAY KRT_UI_HEADLESS=1 "$host" "$@"; }

printf '%%!PS\n/Helvetica findfont 24 scalefont setfont\n100 400 moveto (Page one) show showpage\n100 400 moveto (Page two) show showpage\n' \
  >"$dir/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc.pdf" "$dir/doc.ps"

# The pages of TIFF $1 as PBM files $1-1.pbm, $1-2.pbm; fails unless there
# are two.
pages() {
  tiffsplit "$dir/$1.tif" "$dir/$1-"
  [ -e "$dir/$1-aab.tif" ] && [ ! -e "$dir/$1-aac.tif" ] || fail "$1.tif does not hold 2 pages"
  tifftopnm "$dir/$1-aaa.tif" >"$dir/$1-1.pbm" 2>/dev/null
  tifftopnm "$dir/$1-aab.tif" >"$dir/$1-2.pbm" 2>/dev/null
}
# Whether the part of page files $1 and $2 at x $3, y $4, $5 wide and $6
# high (0: to the edge) is the same.
same_part() {
  pnmcut "$3" "$4" "$5" "$6" "$1" >"$dir/a.pbm"
  pnmcut "$3" "$4" "$5" "$6" "$2" >"$dir/b.pbm"
  cmp -s "$dir/a.pbm" "$dir/b.pbm"
}
# The text tesseract reads in what page file $2 adds to page file $1 (the
# pixels that differ) in the part at x $3, y $4, $5 wide and $6 high, with a
# white border round it (pamarith gives PBM samples, white 1: their
# exclusive or is white where the pages differ); tesseract options follow.
read_added() {
  pamarith -xor "$1" "$2" | pnminvert >"$dir/added.pbm"
  pnmcut "$3" "$4" "$5" "$6" "$dir/added.pbm" |
    pnmpad -white -left 40 -right 40 -top 40 -bottom 40 >"$dir/part.pbm"
  shift 6
  tesseract "$dir/part.pbm" - "$@" 2>/dev/null | tr -d ' \n\f'
}

run_host --root "$dir/plain" --model KRT-C55F --set 1326=0 -o "$dir/plain.tif" "$dir/doc.pdf" \
  >/dev/null || fail "the printer without annotations did not print"
pages plain

"$prefs" --root "$dir/prefs" --install >/dev/null
cat >"$dir/steps.txt" <<'EOF'
dialog "KRT-C55F Printing Preferences"
  choose 12320 "Header/Footer"
  choose 1764 "Top Left"
  click 1547
  type 1548 "HELLO"
  click 1
end
EOF
"$prefs" --root "$dir/prefs" --script "$dir/steps.txt" KRT-C55F >"$dir/said" 2>&1 ||
  fail "printprefs failed: $(cat "$dir/said")"

set -- $(pamfile -size "$dir/plain-1.pbm")
width=$1 height=$2

# The job stamp alone (the text emptied, so no line; Print the Text still
# on): the sheet number at the bottom centre of each page, the rest of the
# page as without it.
run_host --root "$dir/prefs" --model KRT-C55F --set 1326=0 --set 299= -o "$dir/stamp.tif" \
  "$dir/doc.pdf" >/dev/null || fail "the printer with the job stamp did not print"
pages stamp
foot=$((height - 300))
for n in 1 2; do
  ! cmp -s "$dir/plain-$n.pbm" "$dir/stamp-$n.pbm" || fail "page $n has no job stamp"
  same_part "$dir/plain-$n.pbm" "$dir/stamp-$n.pbm" 0 0 0 "$foot" ||
    fail "page $n differs above its job stamp"
  got=$(read_added "$dir/plain-$n.pbm" "$dir/stamp-$n.pbm" $((width / 2 - 300)) "$foot" 600 0 \
    --psm 10 -c tessedit_char_whitelist=0123456789)
  [ "$got" = "$n" ] || fail "the job stamp of page $n reads \"$got\""
done

# The header/footer line as the preferences stored it, with the job stamp:
# beyond the job stamp, "HELLO" in the top left corner.
run_host --root "$dir/prefs" --model KRT-C55F --set 1326=0 -o "$dir/line.tif" "$dir/doc.pdf" \
  >/dev/null || fail "the printer with the line did not print"
pages line
for n in 1 2; do
  ! cmp -s "$dir/stamp-$n.pbm" "$dir/line-$n.pbm" || fail "page $n has no header/footer line"
  same_part "$dir/stamp-$n.pbm" "$dir/line-$n.pbm" 0 400 0 0 ||
    fail "page $n differs below its header/footer line"
  got=$(read_added "$dir/stamp-$n.pbm" "$dir/line-$n.pbm" 0 0 1500 400 --psm 7)
  [ "$got" = HELLO ] || fail "the header/footer line of page $n reads \"$got\""
done

# The user-details prompt with no display: the document is not started.
if run_host --root "$dir/ask" --model KRT-C55F --set 1326=0 --set 4644=1 --set 4616=1 \
  --set 4656=1 -o "$dir/asked.pjl" "$dir/doc.pdf" >"$dir/said" 2>&1; then
  fail "a document asking for user details printed without a display"
else
  rc=$?
fi
[ "$rc" = 1 ] || fail "exit code $rc for the refused prompt"
grep -q 'asks "Enter User Details" before each document, and there is no display' "$dir/said" ||
  fail "the message does not say why: $(cat "$dir/said")"
[ -z "$(ls -A "$dir" | grep asked)" ] || fail "output left behind: $(ls -A "$dir" | grep asked)"
echo "printhost annotations: 3 passed, 0 failed"
