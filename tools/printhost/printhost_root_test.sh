#!/bin/sh
# The system root is the user's own: printhost refuses a root, or a folder in
# it, that another user owns or others may write, naming the folder; a fresh
# root holds only 0700 folders and 0600 files while the output keeps the
# umask; the work files of a job killed with SIGKILL are gone after the next
# job; a damaged printer store is kept aside and the printer installed again
# (by printhost and by printprefs --install). A root whose name holds
# characters beyond ASCII prints.
# The folders of another user are made by giving folders away where this user
# may (as root), else in a user namespace; where neither works those cases are
# skipped, which the summary says and exit code 77 tells ctest.
# Usage: printhost_root_test.sh <printhost> <printprefs>
set -eu
host=$1
prefs=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
umask 022
fail() { echo "$1"; exit 1; }
passed=0
skipped=""
# The print host as the refusals run it: directly, or in a namespace.
job() { "$host" "$@"; }

printf '%%!PS\n0 setgray 72 72 144 144 rectfill showpage\n' > "$dir/one.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/one.pdf" "$dir/one.ps"

# Refusals: the message names the folder and what is wrong; nothing printed.
refused() {  # root, folder named, problem
  if job --root "$1" --dpi 100 -o "$dir/refused.pbm" "$dir/one.pdf" 2> "$dir/err"; then
    fail "a root with $2 $3 was used"
  fi
  grep -q "$2 .*$3" "$dir/err" || fail "no message naming $2 ($3): $(cat "$dir/err")"
  [ ! -e "$dir/refused.pbm" ] || fail "printed into a refused root"
}
mkdir -m 777 "$dir/shared"
for f in registry printers spooler tmp; do mkdir -m 777 "$dir/shared/$f"; done
refused "$dir/shared" "$dir/shared" "is writable by others (mode 0777)"
chmod 700 "$dir/shared"
refused "$dir/shared" "$dir/shared/[a-z]*" "is writable by others (mode 0777)"
chmod 700 "$dir/shared"/*
chmod 770 "$dir/shared/tmp"
refused "$dir/shared" "$dir/shared/tmp" "is writable by its group (mode 0770)"
chmod 700 "$dir/shared/tmp"
passed=$((passed + 1))

# Folders of another user. Where folders cannot be given away, a user and
# mount namespace binds a system folder closed to others (another user's) over
# the folder: there its owner shows as the overflow uid and this user as root.
foreign=""
for f in /usr/bin /usr /etc /; do
  if [ "$(stat -c %u "$f")" != "$(id -u)" ] && [ $((0$(stat -c %a "$f") & 022)) = 0 ]; then
    foreign=$f
    break
  fi
done
in_namespace() {  # folder to cover, command...
  unshare --user --map-root-user --mount sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
    "$foreign" "$@"
}
mkdir "$dir/probe"
give=65534
[ "$(id -u)" != $give ] || give=65533
if chown $give "$dir/shared/registry" 2> /dev/null; then
  refused "$dir/shared" "$dir/shared/registry" "belongs to another user (uid $give)"
  chown "$(id -u)" "$dir/shared/registry"
  chown $give "$dir/shared"
  refused "$dir/shared" "$dir/shared" "belongs to another user (uid $give)"
  chown "$(id -u)" "$dir/shared"
  passed=$((passed + 1))
elif [ -n "$foreign" ] && other=$(in_namespace "$dir/probe" stat -c %u "$dir/probe" 2> /dev/null) &&
  [ "$other" != 0 ]; then
  for over in "$dir/shared/registry" "$dir/shared"; do
    job() { in_namespace "$over" "$host" "$@"; }
    refused "$dir/shared" "$over" "belongs to another user (uid $other)"
  done
  job() { "$host" "$@"; }
  passed=$((passed + 1))
else
  skipped="folders of another user: not root, and no user namespace here"
fi

# A fresh root: 0700 folders, 0600 files; the output follows the umask.
root="$dir/root"
"$host" --root "$root" --model KRT-M35 -o "$dir/out.tif" "$dir/one.pdf" > /dev/null 2> "$dir/err" ||
  fail "a fresh root does not print: $(cat "$dir/err")"
[ "$(find "$root" -type d ! -perm 700 | wc -l)" = 0 ] ||
  fail "folders of the root open to others: $(find "$root" -type d ! -perm 700)"
[ "$(find "$root" -type f ! -perm 600 | wc -l)" = 0 ] ||
  fail "files of the root open to others: $(find "$root" -type f ! -perm 600)"
[ "$(stat -c %a "$dir/out.tif")" = 644 ] || fail "the output does not follow the umask"
passed=$((passed + 1))

# A root whose name the driver's code page cannot spell (é), or spells with
# its own double-byte codes (a kanji name; one whose codes end in a
# backslash byte): jobs print as in a plain root, the page file as well, and
# nothing is made beside the root or left in its temporary folder.
"$host" --root "$root" --model KRT-C55F -o "$dir/out.znm" "$dir/one.pdf" > /dev/null 2> "$dir/err" ||
  fail "KRT-C55F does not print: $(cat "$dir/err")"
for name in "rooté" "印刷ルート" "表ソ"; do
  for model in KRT-M35 KRT-C55F; do
    out=$dir/named.tif
    [ $model = KRT-M35 ] || out=$dir/named.znm
    "$host" --root "$dir/$name" --model $model -o "$out" "$dir/one.pdf" > /dev/null 2> "$dir/err" ||
      fail "a root named $name does not print on $model: $(cat "$dir/err")"
    cmp -s "$out" "$dir/out.${out##*.}" || fail "a root named $name prints otherwise on $model"
    rm -f "$out"
  done
  [ "$(find "$dir/$name/tmp" -type f | wc -l)" = 0 ] ||
    fail "files left in the temporary folder of $name: $(find "$dir/$name/tmp" -type f)"
done
[ "$(ls "$dir" | grep -c '?')" = 0 ] || fail "folders made beside the root: $(ls "$dir")"
passed=$((passed + 1))

# A job killed with SIGKILL while it renders: the next job leaves none of its
# work files.
i=0
: > "$dir/many.ps"
while [ $i -lt 60 ]; do
  printf '0 setgray %d 72 200 300 rectfill showpage\n' $((72 + i)) >> "$dir/many.ps"
  i=$((i + 1))
done
gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o "$dir/many.pdf" "$dir/many.ps"
"$host" --root "$root" --model KRT-M35 -o "$dir/killed.tif" "$dir/many.pdf" > /dev/null 2>&1 &
job=$!
tries=0
until [ -n "$(find "$root/tmp" -name 'MLT*.tmp' -size +0 2> /dev/null)" ]; do
  tries=$((tries + 1))
  [ $tries -lt 600 ] || { kill -9 $job; fail "the job made no work file"; }
  sleep 0.1
done
kill -9 $job
wait $job 2> /dev/null || true
find "$root/tmp" -type f ! -path "$root/tmp/jobs/*" > "$dir/dead"
[ -s "$dir/dead" ] || fail "the killed job left no work file to reclaim"
"$host" --root "$root" --model KRT-M35 -o "$dir/next.tif" "$dir/one.pdf" > /dev/null 2>&1 ||
  fail "the next job does not print"
while read -r f; do
  [ ! -e "$f" ] || fail "work file of the killed job left: $f"
done < "$dir/dead"
[ "$(find "$root/tmp" -type f | wc -l)" = 0 ] ||
  fail "files left in the temporary folder: $(find "$root/tmp" -type f)"
cmp -s "$dir/out.tif" "$dir/next.tif" || fail "the next job prints otherwise"
passed=$((passed + 1))

# A damaged printer store: named, kept aside, the printer installed again.
damage() {
  store=$(grep -l . "$root"/printers/krtm35-*/printer.hive | head -n 1)
  [ -n "$store" ] || fail "no printer store of KRT-M35"
  printf 'garbage\001\377' > "$store"
  rm -f "$store.~disk" "$store.damaged"
}
damage
"$host" --root "$root" --model KRT-M35 -o "$dir/again.tif" "$dir/one.pdf" > /dev/null 2> "$dir/err" ||
  fail "a damaged printer store is not recovered: $(cat "$dir/err")"
grep -q "$store" "$dir/err" || fail "the message does not name the damaged store"
[ "$(cat "$store.damaged")" = "$(printf 'garbage\001\377')" ] || fail "the damaged store is not kept"
cmp -s "$dir/out.tif" "$dir/again.tif" || fail "the reinstalled printer prints otherwise"
passed=$((passed + 1))
damage
KRT_UI_HEADLESS=1 "$prefs" --root "$root" --install > /dev/null 2> "$dir/err" ||
  fail "printprefs --install does not recover a damaged store: $(cat "$dir/err")"
grep -q "$store" "$dir/err" || fail "printprefs does not name the damaged store"
[ -s "$store.damaged" ] || fail "printprefs does not keep the damaged store"
"$host" --root "$root" --model KRT-M35 -o "$dir/last.tif" "$dir/one.pdf" > /dev/null 2>&1 ||
  fail "the printer printprefs installed again does not print"
passed=$((passed + 1))
if [ -n "$skipped" ]; then
  echo "printhost root: $passed passed, 1 skipped ($skipped), 0 failed"
  exit 77
fi
echo "printhost root: $passed passed, 0 failed"
