#!/bin/sh
# What printhost refuses is told before anything prints: a value an option
# does not take, a setting item's value outside the printer's value list or
# limits (or a combination the job's settings refuse), copies beyond the
# printer's own limit, an output that cannot be a file, a TIFF name for a
# page file or for TIFF pages in PJL job framing (in any case). Each is told
# in one line naming the option or item and what it takes, the exit code is
# 1 and no output file is left. A number is checked as written, before it
# is stored in its item's field, which would cut it to another. What the
# printers do take is taken, and a value given unchecked (--set-unchecked)
# reaches the driver, when its item's field holds it. Without -o the output
# is named as what the printer writes, and the closing line says what it is.
# Usage: printhost_refusals_test.sh <printhost>
set -eu
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  exit 1
}
export KRT_UI_HEADLESS=1
printf '%%!PS\n0 setgray 72 72 144 144 rectfill showpage\n' >"$dir/doc.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/doc.pdf" "$dir/doc.ps"
: >"$dir/file.pdf"
root="$dir/root"
passed=0

# Refused: options | the words the one line must hold, '|'-separated. The
# output is $dir/out.* unless the options name another.
while IFS=';' read -r options words; do
  [ -n "$options" ] || continue
  rm -f "$dir"/out.*
  # shellcheck disable=SC2086
  if (cd "$dir" && "$host" --root "$root" $options doc.pdf >"$dir/said" 2>&1); then
    fail "printhost $options printed: $(cat "$dir/said")"
  else
    rc=$?
  fi
  [ "$rc" = 1 ] || fail "printhost $options: exit code $rc: $(cat "$dir/said")"
  [ "$(wc -l <"$dir/said")" = 1 ] || fail "printhost $options: not one line: $(cat "$dir/said")"
  rest=$words
  while [ -n "$rest" ]; do
    word=${rest%%|*}
    [ "$rest" = "$word" ] && rest="" || rest=${rest#*|}
    case $word in
    !*)
      if grep -q -F -e "${word#!}" "$dir/said"; then
        fail "printhost $options: \"${word#!}\" told: $(cat "$dir/said")"
      fi
      ;;
    *)
      grep -q -F -e "$word" "$dir/said" ||
        fail "printhost $options: \"$word\" not told: $(cat "$dir/said")"
      ;;
    esac
  done
  left=$(ls -A "$dir" | grep -v -e '^doc\.' -e '^said$' -e '^root$' -e '^file\.pdf$' || true)
  [ -z "$left" ] || fail "printhost $options left: $left"
  passed=$((passed + 1))
done <<'END'
--model KRT-M35 --set 12=1000 -o out.tif;setting item 12|Copies|1 to 999|not 1000
--model KRT-M35 --set 295=3 -o out.tif;setting item 295|Pages per Sheet|1, 2, 4 or 8|not 3
--model KRT-M35 --set 270=4 -o out.tif;setting item 270|not 4
--model KRT-M35 --set 321=1 -o out.tif;setting item 321|item 296|0x202, 0x303 or 0x404
--model KRT-M35 --set 321=3 -o out.tif;setting item 321|0 (none), 1 (poster) or 2 (booklet)
--model KRT-M35 --copies 1000 -o out.tif;--copies takes 1 to 999|KRT-M35|not 1000
--model KRT-M35 --dpi abc -o out.tif;--dpi takes|dots per inch|not "abc"
--model KRT-M35 --dpi 0 -o out.tif;--dpi takes|50 to 4800|not "0"
--model KRT-M35 --copies 0 -o out.tif;--copies takes|not "0"
--model KRT-M35 --pages 3-1 -o out.tif;--pages takes|FIRST-LAST|not "3-1"
--model FOO -o out.tif;--model takes|KRT-M35 or KRT-C55F|not "FOO"
--model KRT-M35 --set 99999=1 -o out.tif;--set takes|1 to 65535|not "99999=1"
--model KRT-M35 --frobnicate -o out.tif;unknown option "--frobnicate"
--model KRT-M35 -o .;is a folder
--model KRT-M35 -o file.pdf/x.tif;file.pdf is a file, not a folder
--model KRT-M35 -o missing/x.tif;missing does not exist
--model KRT-C55F -o out.tif;writes the driver's page file, not a TIFF file|out.znm
--model KRT-C55F -o out.TIF;writes the driver's page file, not a TIFF file
--model KRT-C55F -o out.Tiff;writes the driver's page file, not a TIFF file
--model KRT-M35 --set 4616=1 -o out.tif;TIFF pages in PJL job framing, not a TIFF file|out.pjl
--model KRT-M35 --set 4616=1 -o out.TIFF;TIFF pages in PJL job framing, not a TIFF file
--model KRT-C55F --set 4616=1 -o out.tif;page file in PJL job framing, not a TIFF file|out.pjl
--model KRT-M35 --set 12=65537 -o out.tif;setting item 12|Copies|1 to 999|not 65537
--model KRT-M35 --set 12=-65535 -o out.tif;setting item 12|1 to 999|not -65535
--model KRT-M35 --set 12=99999999999999999999 -o out.tif;setting item 12|whole number|not 99999999999999999999
--model KRT-M35 --set-unchecked 12=0x10000000000000000 -o out.tif;setting item 12|whole number
--model KRT-M35 --set 7=65537 -o out.tif;setting item 7|1 (Portrait) or 2 (Landscape)|not 65537
--model KRT-M35 --set 295=65540 -o out.tif;setting item 295|1, 2, 4 or 8|not 65540
--model KRT-M35 --set 1311=2 -o out.tif;setting item 1311|Grey Halftoning|not 2
--model KRT-M35 --set-unchecked 1311=2 -o out.tif;setting item 1311|0 or 1|not 2
--model KRT-M35 --set 306=4294967320 -o out.tif;setting item 306|-2147483648 to 2147483647|not 4294967320
--model KRT-M35 --set 8=99 -o out.tif;setting item 8|Paper Size|not 99
--model KRT-M35 --set 8=-3 -o out.tif;setting item 8|not -3
--model KRT-C55F --set 445=-1 -o out.znm;setting item 445|0 to 4294967295 on this printer|not -1
--model KRT-C55F --set 445=4294967296 -o out.znm;setting item 445|0 to 4294967295|not 4294967296
--model KRT-M35 --dpi 300 -o out.tif;--dpi takes 600 or 1200 on "KRT-M35"|not 300
--model KRT-C55F --dpi 150 -o out.znm;--dpi takes 600 or 1200 on "KRT-C55F"|not 150
--model KRT-C55F --paper a6 -o out.znm;--paper takes|a4|letter|on "KRT-C55F"|not "a6"|!Envelope|!Custom|!statement|!a6,
--model KRT-M35 --set 1825=11 -o out.tif;setting item 1825|Darkness|-10 to 10|not 11
--model KRT-M35 --set 1303=1 -o out.tif;print to file is on (item 1303)|item 4635|no folder is set
--model KRT-M35 --set 1303=1 --set 4635=/tmp -o out.tif;item 4635|"/tmp"|outside the system root|--set 4635=FOLDER
END

# Taken: the printers' own limits and values. KRT-C55F allows 9999 copies,
# which with PJL framing its job header asks of the printer.
while IFS=';' read -r options want; do
  [ -n "$options" ] || continue
  rm -f "$dir"/out.*
  # shellcheck disable=SC2086
  (cd "$dir" && "$host" --root "$root" $options doc.pdf >"$dir/said" 2>&1) ||
    fail "printhost $options refused: $(cat "$dir/said")"
  [ -z "$want" ] || grep -a -q -F -e "$want" "$dir"/out.* ||
    fail "printhost $options: the output lacks \"$want\""
  passed=$((passed + 1))
done <<'END'
--model KRT-C55F --set 4616=1 --copies 9999 -o out.znm;@PJL DEFAULT COPIES = 9999
--model KRT-M35 --copies 999 --set 4616=1 -o out.pjl;@PJL DEFAULT COPIES = 999
--model KRT-M35 --set 12=999 --set 4616=1 -o out.pjl;@PJL DEFAULT COPIES = 999
--model KRT-M35 --set 295=4 --set 270=1 -o out.tif;
--model KRT-M35 --set 321=1 --set 296=0x202 -o out.tif;
--model KRT-M35 --set-unchecked 270=0 -o out.tif;
--model KRT-C55F --set 445=16711680 -o out.znm;
--model KRT-C55F --set 452=0xFFFFFFFF -o out.znm;
--model KRT-M35 --set 12=0x3E7 --set 4616=1 -o out.pjl;@PJL DEFAULT COPIES = 999
--model KRT-M35 --set 1825=-10 -o out.tif;
END
# The job file that handed a job its non-device settings (item 1825) is gone.
[ -z "$(ls "$root"/tmp/MARLET/ZNF* 2>/dev/null)" ] ||
  fail "a job file was left: $(ls "$root"/tmp/MARLET)"

# Named as what it is: without -o the output takes the document's name
# with the ending of what the printer writes, which the closing line tells.
while IFS=';' read -r options name words; do
  [ -n "$options" ] || continue
  rm -f "$dir"/doc.tif "$dir"/doc.znm "$dir"/doc.pjl
  # shellcheck disable=SC2086
  (cd "$dir" && "$host" --root "$root" $options doc.pdf >"$dir/said" 2>&1) ||
    fail "printhost $options refused: $(cat "$dir/said")"
  [ -s "$dir/$name" ] || fail "printhost $options: no $name: $(ls "$dir")"
  grep -q -F -e "output in $dir/$name ($words" "$dir/said" ||
    fail "printhost $options: the closing line does not say \"$words\": $(cat "$dir/said")"
  passed=$((passed + 1))
done <<'END'
--model KRT-M35;doc.tif;1 page, MMR TIFF
--model KRT-M35 --set 4616=1;doc.pjl;1 page, TIFF pages in PJL job framing
--model KRT-C55F;doc.znm;1 page, the driver's page file: pivlen shows it
--model KRT-C55F --set 4616=1;doc.pjl;1 page, the driver's page file in PJL job framing
--model KRT-C55F --set 1326=0;doc.tif;1 page, MMR TIFF
END
# Failures of the job named by their cause, not by the driver's call that
# failed: a system root whose path leaves the driver's work files no room;
# held printing, which the driver refuses on the FILE: port printhost
# prints to (its own message told); a full disk under the system root (a
# small file system of a private mount namespace, where one can be made).
long=$dir/$(printf 'l%.0s' $(seq 1 100))/$(printf 'm%.0s' $(seq 1 100))
long=$long/$(printf 'r%.0s' $(seq 1 $((246 - ${#long} - 1))))
pages=""
i=0
while [ $i -lt 12 ]; do
  pages="$pages 0 setgray 0.5 setlinewidth 50 2 550 { dup 50 moveto 800 lineto stroke } for showpage"
  i=$((i + 1))
done
printf '%%!PS\n%s\n' "$pages" >"$dir/stripes.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/stripes.pdf" \
  "$dir/stripes.ps"
mkdir "$dir/mnt"
while IFS=';' read -r what command words; do
  [ -n "$what" ] || continue
  rm -f "$dir"/out.*
  if [ "$what" = "full disk" ] && ! unshare -rm true >/dev/null 2>&1; then
    echo "printhost refusals: $what skipped (no mount namespace can be made here)"
    continue
  fi
  rc=0
  (cd "$dir" && eval "$command") >"$dir/said" 2>&1 || rc=$?
  [ "$rc" = 1 ] || fail "$what: exit code $rc: $(cat "$dir/said")"
  grep -q -F -e "$words" "$dir/said" || fail "$what: not told as \"$words\": $(cat "$dir/said")"
  if grep -q "Drv[A-Za-z]* failed\$" "$dir/said"; then fail "$what: $(cat "$dir/said")"; fi
  [ -z "$(ls "$dir"/out.* 2>/dev/null)" ] || fail "$what: output left"
  passed=$((passed + 1))
done <<'END'
long root;"$host" --root "$long" --model KRT-M35 -o out.tif doc.pdf;is too long (246 characters)
held printing;"$host" --root "$root" --model KRT-M35 --set 4616=1 --set 334=1 -o out.pjl doc.pdf;the driver ended the job, saying "Held printing cannot be used while the printer prints to the FILE: port."
full disk;unshare -rm sh -c 'mount -t tmpfs -o size=2m tmpfs mnt && "$0" --root mnt/root --model KRT-M35 --dpi 600 -o out.tif stripes.pdf' "$host";the disk is full: the driver's work files in the system root
END
echo "printhost refusals: $passed passed, 0 failed"
