#!/bin/sh
# Copies printhost makes (no PJL framing) are copies of the sheets the job
# prints, and the closing line names the file the job wrote.
# - KRT-M35, three pages: collated copies each start a sheet of their own on
#   its front side (pages per sheet 2 and 4, two-sided), the last sheet's
#   empty cells and back side blank; uncollated copies repeat each sheet,
#   both sides, in a row. Each sheet is compared with the sheets of the
#   same job printed once.
# - Print to file on (item 1303): the closing line names the file in the
#   save folder, and no file is left at -o; output to a folder names its
#   file, or tells that it wrote none.
# - KRT-M35 with PJL framing: the default name is not .tif, and the closing
#   line says PJL job framing.
# - A page file under a name that is not ASCII is read back with its pages.
# Usage: printhost_sheets_test.sh <printhost>
set -eu
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  exit 1
}
export KRT_UI_HEADLESS=1
root="$dir/root"
passed=0
# Three A4 pages: page k carries k bars.
{
  echo '%!PS'
  echo '1 1 3 { /k exch def 1 1 k { 60 mul 100 exch 300 30 rectfill } for showpage } for'
} >"$dir/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc.pdf" "$dir/doc.ps"
# Documents of pages of several papers, page k carrying k bars: "six" A4,
# A4 landscape, Letter, Legal, A5, A3; "four" A4, Letter, Legal, Legal.
while read -r name sizes; do
  echo '%!PS' >"$dir/$name.ps"
  k=0
  for size in $sizes; do
    k=$((k + 1))
    printf '<< /PageSize [%s] >> setpagedevice 1 1 %s { 60 mul 100 exch 300 30 rectfill } for showpage\n' \
      "$(echo "$size" | tr x ' ')" "$k" >>"$dir/$name.ps"
  done
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$dir/$name.pdf" "$dir/$name.ps"
done <<'END'
six 595x842 842x595 612x792 612x1008 420x595 842x1191
four 595x842 612x792 612x1008 612x1008
END

# Prints document $document (doc unless set) on KRT-M35 into $1 with the
# options that follow.
print() {
  out=$1
  shift
  # shellcheck disable=SC2068
  "$host" --root "$root" --model KRT-M35 --dpi 600 $@ -o "$out" "$dir/${document:-doc}.pdf" \
    >"$dir/said" 2>&1 || fail "printhost $*: $(cat "$dir/said")"
}
# The sides of TIFF $1 as PBM files $1-1.pbm, $1-2.pbm, ...; their count.
sides() {
  rm -f "$1"-*.pbm "$1".split-*
  tiffsplit "$1" "$1.split-" >/dev/null
  n=0
  for part in "$1".split-*.tif; do
    n=$((n + 1))
    tifftopnm "$part" 2>/dev/null >"$1-$n.pbm"
  done
  echo "$n"
}
# Whether PBM $1 is blank.
blank() { [ "$(pamsumm -min -brief "$1")" = 1 ]; }

# Options | the sides of the job's copies as the sides of the job printed
# once ("b" a blank side) | the document (doc unless given). With the job
# stamp (its date, item 1300) the half-filled last sheet of every copy
# carries it as the job printed once does; uncollated copies of pages of
# several papers repeat each sheet of the job printed once.
while IFS=';' read -r options want document; do
  [ -n "$options" ] || continue
  set_options=$(echo "$options" | sed 's/--copies [0-9]*//; s/--set 12=[0-9]* --set 18=0//')
  # shellcheck disable=SC2086
  print "$dir/once.tif" $set_options
  once=$(sides "$dir/once.tif")
  # shellcheck disable=SC2086
  print "$dir/copies.tif" $options
  got_sides=$(sides "$dir/copies.tif")
  got=""
  k=1
  while [ "$k" -le "$got_sides" ]; do
    side="$dir/copies.tif-$k.pbm"
    match=""
    j=1
    while [ "$j" -le "$once" ]; do
      if cmp -s "$side" "$dir/once.tif-$j.pbm"; then
        match=$j
        break
      fi
      j=$((j + 1))
    done
    if [ -z "$match" ]; then
      blank "$side" && match=b || match=x
    fi
    got="$got $match"
    k=$((k + 1))
  done
  [ "$got" = " $want" ] || fail "printhost $options ${document:-doc} printed the sides$got, not $want"
  passed=$((passed + 1))
done <<'END'
--copies 2;1 2 3 1 2 3
--copies 2 --set 295=4;1 1
--copies 2 --set 295=2;1 2 1 2
--copies 2 --set 16=2;1 2 3 b 1 2 3
--copies 2 --set 295=2 --set 16=2;1 2 1 2
--set 12=2 --set 18=0 --set 295=2;1 1 2 2
--set 12=2 --set 18=0 --set 16=2;1 2 1 2 3 b 3
--set 12=3 --set 18=0;1 1 1 2 2 2 3 3 3
--copies 2 --set 295=2 --set 1300=1;1 2 1 2
--copies 3 --set 295=2 --set 1300=1;1 2 1 2 1 2
--set 12=2 --set 18=0 --set 295=4 --set 16=2 --set 1300=1;1 b 1
--set 12=2 --set 18=0 --set 295=2;1 1 2 2 3 3;six
--set 12=2 --set 18=0 --set 295=2 --set 16=2;1 2 1 2 3 b 3;six
--set 12=2 --set 18=0 --set 16=2;1 2 1 2 3 4 3 4;four
END
document=""

# Print to file: the closing line names the save folder's file; nothing at
# -o.
mkdir -p "$root/saved"
print "$dir/port.tif" --set 1303=1 --set 4623=1 --set 4624=0 --set 4635="$root/saved"
[ -s "$root/saved/doc.tif" ] || fail "print to file wrote no $root/saved/doc.tif: $(ls "$root/saved")"
grep -q -F "output in $root/saved/doc.tif" "$dir/said" || fail "print to file: $(cat "$dir/said")"
grep -q -F "(3 pages, MMR TIFF)" "$dir/said" || fail "print to file: no pages told: $(cat "$dir/said")"
[ ! -e "$dir/port.tif" ] || fail "print to file left a file at -o"
passed=$((passed + 1))
# Output to a folder: its file is named besides the port's pages; a folder
# outside the system root gets no file, which is told with that reason.
mkdir -p "$root/outf" "$dir/elsewhere"
print "$dir/port.tif" --set 336=1 --set 337="$root/outf" --set 338=base
grep -q -F "output in $dir/port.tif (3 pages, MMR TIFF), and output to a folder made $root/outf/base.kfd" \
  "$dir/said" || fail "output to a folder: $(cat "$dir/said")"
print "$dir/port.tif" --set 336=1 --set 337="$dir/elsewhere" --set 338=base
grep -q "warning: output to a folder is on (item 336), and the job wrote no file" "$dir/said" ||
  fail "output to a folder outside the root: $(cat "$dir/said")"
grep -q -F "(it lies outside the system root $root, the one place" "$dir/said" ||
  fail "output to a folder outside the root, no reason told: $(cat "$dir/said")"
[ -z "$(ls -A "$dir/elsewhere")" ] || fail "a file outside the root: $(ls "$dir/elsewhere")"
passed=$((passed + 1))

# PJL framing: named .pjl, told as framed.
(cd "$dir" && "$host" --root "$root" --model KRT-M35 --dpi 600 --set 4616=1 doc.pdf \
  >"$dir/said" 2>&1) || fail "framed job: $(cat "$dir/said")"
[ -s "$dir/doc.pjl" ] && [ ! -e "$dir/doc.tif" ] || fail "the framed job's name: $(ls "$dir")"
grep -q -F "output in $dir/doc.pjl (3 pages, TIFF pages in PJL job framing" "$dir/said" ||
  fail "framed job: $(cat "$dir/said")"
passed=$((passed + 1))

# A page file under a name that is not ASCII.
"$host" --root "$root" --model KRT-C55F --dpi 600 -o "$dir/out é.znm" "$dir/doc.pdf" \
  >"$dir/said" 2>&1 || fail "page file: $(cat "$dir/said")"
grep -q -F "(3 pages, the driver's page file" "$dir/said" || fail "page file: $(cat "$dir/said")"
passed=$((passed + 1))
echo "printhost sheets: $passed passed, 0 failed"
