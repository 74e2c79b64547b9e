#!/bin/sh
# What printhost refuses is told before anything prints: a value an option
# does not take, a setting item's value outside the printer's value list or
# limits (or a combination the job's settings refuse), copies beyond the
# printer's own limit, an output that cannot be a file, a TIFF name for a
# page file or for TIFF pages in PJL job framing (in any case). Each is told
# in one line naming the option or item and what it takes, the exit code is
# 1 and no output file is left. What the printers do take is taken, and a
# value given unchecked (--set-unchecked) reaches the driver.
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
    grep -q -F -e "$word" "$dir/said" ||
      fail "printhost $options: \"$word\" not told: $(cat "$dir/said")"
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
END
echo "printhost refusals: $passed passed, 0 failed"
