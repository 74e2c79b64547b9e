#!/bin/sh
# What printhost writes to is harmed by nothing it does, and what it leaves:
# - An output that exists and is no regular file is written in place: a
#   character device (made by mknod, c 1 3) stays that device; a FIFO stays
#   a FIFO, its reader getting the TIFF whole. A symbolic link stays a link,
#   its target (existing, or not yet) written as an output is, nothing left
#   beside either. Links in a loop are refused.
# - The document itself named as the output, by any spelling (its own name,
#   another path to it, a hard link, a symbolic link, the default name of a
#   document named .tif), is refused before anything prints, exit 1, the
#   document unchanged.
# - Print to file onto a file that exists, with the question to replace it
#   asked (overwrite mode 0) and no display to ask it on: exit 1, the file
#   unchanged, and the closing line names it.
# - A job killed outright (SIGKILL) leaves its hidden partial files; the
#   next job writing to that folder removes them, never those of a job
#   still running there, which then ends well. One killed while it waits for
#   the reader of a FIFO leaves its finished output in the system root's
#   temporary folder: the next job to start removes it.
# Usage: printhost_output_files_test.sh <printhost>
set -eu
host=$1
dir=$(mktemp -d)
job=
reader=
trap '[ -z "$job" ] || kill -9 "$job" 2>/dev/null; [ -z "$reader" ] || kill "$reader" 2>/dev/null;
  rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  exit 1
}
passed=0
export KRT_UI_HEADLESS=1
root=$dir/root

. "$(dirname "$0")/numbered_pages.sh"
pages 2
pages 40

# Hidden partial files in folder $1.
partials() { find "$1" -maxdepth 1 -name '.*.part' | wc -l; }
# The pages of TIFF file $1.
tiff_pages() { tiffinfo "$1" 2>/dev/null | grep -c 'TIFF Directory' || true; }
# Prints pages2.pdf on the test driver to -o $1; its exit code in $rc.
print_to() {
  rc=0
  "$host" --root "$root" --dpi 100 -o "$1" "$dir/pages2.pdf" >"$dir/said" 2>&1 || rc=$?
}

# --------------------------------------------------- devices, FIFOs, links
mkdir -p "$dir/dev" "$dir/sub"
if mknod "$dir/dev/null.tif" c 1 3 2>/dev/null; then
  print_to "$dir/dev/null.tif"
  [ "$rc" = 0 ] || fail "-o a character device: exit $rc: $(cat "$dir/said")"
  [ -c "$dir/dev/null.tif" ] || fail "the character device was replaced: $(ls -l "$dir/dev")"
  grep -q -F "output in $dir/dev/null.tif (2 pages, MMR TIFF)" "$dir/said" ||
    fail "-o a character device: $(cat "$dir/said")"
  [ "$(ls -A "$dir/dev")" = null.tif ] || fail "left beside the device: $(ls -A "$dir/dev")"
else
  echo "skipped the character device: mknod is not permitted here"
fi
mkfifo "$dir/dev/pipe.tif"
cat "$dir/dev/pipe.tif" >"$dir/got.tif" &
reader=$!
print_to "$dir/dev/pipe.tif"
wait "$reader"
reader=
[ "$rc" = 0 ] || fail "-o a FIFO: exit $rc: $(cat "$dir/said")"
[ -p "$dir/dev/pipe.tif" ] || fail "the FIFO was replaced"
[ "$(tiff_pages "$dir/got.tif")" = 2 ] || fail "the FIFO's reader got no TIFF of 2 pages"
printf 'old' >"$dir/sub/target.tif"
ln -s sub/target.tif "$dir/link.tif"
ln -s "$dir/sub/new.tif" "$dir/dangling.tif"
for link in link dangling; do
  print_to "$dir/$link.tif"
  [ "$rc" = 0 ] || fail "-o a link ($link): exit $rc: $(cat "$dir/said")"
  [ -L "$dir/$link.tif" ] || fail "the link $link.tif was replaced"
done
for target in target new; do
  [ -f "$dir/sub/$target.tif" ] && [ "$(tiff_pages "$dir/sub/$target.tif")" = 2 ] ||
    fail "the link's target $target.tif holds no TIFF of 2 pages"
done
[ "$(partials "$dir")" = 0 ] && [ "$(partials "$dir/sub")" = 0 ] && [ "$(partials "$root/tmp")" = 0 ] ||
  fail "partial files left: $(ls -A "$dir" "$dir/sub" "$root/tmp")"
ln -s loop-b.tif "$dir/loop-a.tif"
ln -s loop-a.tif "$dir/loop-b.tif"
print_to "$dir/loop-a.tif"
[ "$rc" = 1 ] && grep -q "symbolic link that leads round in a loop; nothing printed" "$dir/said" ||
  fail "-o links in a loop: exit $rc: $(cat "$dir/said")"
passed=$((passed + 1))

# --------------------------------------------------- the document itself
cp "$dir/pages2.pdf" "$dir/doc.pdf"
cp "$dir/pages2.pdf" "$dir/doc.tif"
ln "$dir/doc.pdf" "$dir/hard.pdf"
ln -s doc.pdf "$dir/soft.pdf"
sum=$(md5sum <"$dir/doc.pdf")
for case in "$dir/doc.pdf:-o $dir/doc.pdf" "$dir/doc.pdf:-o $dir/sub/../doc.pdf" \
  "$dir/doc.pdf:-o $dir/hard.pdf" "$dir/doc.pdf:-o $dir/soft.pdf" "$dir/doc.tif:"; do
  document=${case%%:*}
  options=${case#*:}
  rc=0
  # shellcheck disable=SC2086
  (cd "$dir" && "$host" --root "$root" --dpi 100 $options "$document") >"$dir/said" 2>&1 || rc=$?
  [ "$rc" = 1 ] || fail "$options $document: exit $rc: $(cat "$dir/said")"
  grep -q "is the document itself; name another output (-o FILE), the document stays as it is; nothing printed" \
    "$dir/said" || fail "$options $document: $(cat "$dir/said")"
  [ "$(md5sum <"$document")" = "$sum" ] || fail "$options $document: the document changed"
done
[ -f "$dir/doc.pdf" ] && [ -L "$dir/soft.pdf" ] || fail "the document's names changed"
passed=$((passed + 1))

# --------------------------------------------------- print to file's question
mkdir -p "$root/saved"
printf 'keep me' >"$root/saved/pages2.tif"
rc=0
"$host" --root "$root" --model KRT-M35 --dpi 600 --set 1303=1 --set 4623=0 --set 4624=0 \
  --set 4635="$root/saved" -o "$dir/port.tif" "$dir/pages2.pdf" >"$dir/said" 2>&1 || rc=$?
[ "$rc" = 1 ] || fail "print to file onto a file without a display: exit $rc: $(cat "$dir/said")"
[ "$(cat "$root/saved/pages2.tif")" = "keep me" ] || fail "print to file replaced the file"
grep -q -F "and $root/saved/pages2.tif exists already; the driver asks whether to replace it, and without a display nobody can answer: the file is kept as it was; nothing printed" \
  "$dir/said" || fail "print to file onto a file: $(cat "$dir/said")"
[ "$(ls -A "$root/saved")" = pages2.tif ] && [ ! -e "$dir/port.tif" ] ||
  fail "print to file left files: $(ls -A "$root/saved" "$dir")"
passed=$((passed + 1))

# --------------------------------------------------- jobs killed outright
# The hidden files of output $1 in its folder.
hidden_of() { find "$(dirname "$1")" -maxdepth 1 -name ".$(basename "$1").*"; }
# printhost in the background on the long document into $1; returns once
# its partial file is in the output's folder.
start_long_job() {
  mkdir -p "$(dirname "$1")"
  "$host" --root "$root" --model KRT-C55F --dpi 1200 -o "$1" "$dir/pages40.pdf" \
    >"$dir/long.said" 2>&1 &
  job=$!
  while [ -z "$(hidden_of "$1")" ] && kill -0 "$job" 2>/dev/null; do sleep 0.02; done
  [ -n "$(hidden_of "$1")" ] || fail "the long job ended early: $(cat "$dir/long.said")"
}
start_long_job "$dir/out/killed.znm"
kill -9 "$job"
wait "$job" || true
job=
[ -n "$(hidden_of "$dir/out/killed.znm")" ] || fail "the killed job left nothing to remove"
# A job writing into a FIFO that nobody reads keeps its output in the
# system root's temporary folder, waiting: killed there, it leaves it.
mkfifo "$dir/dev/unread.tif"
"$host" --root "$root" --dpi 100 -o "$dir/dev/unread.tif" "$dir/pages2.pdf" >"$dir/said" 2>&1 &
job=$!
while [ "$(partials "$root/tmp")" = 0 ] && kill -0 "$job" 2>/dev/null; do sleep 0.02; done
kill -9 "$job"
wait "$job" || true
job=
[ "$(partials "$root/tmp")" != 0 ] || fail "the job killed at its FIFO left nothing to remove"
start_long_job "$dir/out/running.znm"
kill -STOP "$job"
running=$(hidden_of "$dir/out/running.znm")
"$host" --root "$root" --model KRT-C55F -o "$dir/out/next.znm" "$dir/pages2.pdf" >"$dir/said" 2>&1 ||
  fail "the next job failed: $(cat "$dir/said")"
[ -z "$(hidden_of "$dir/out/killed.znm")" ] ||
  fail "the killed job's files stay: $(ls -A "$dir/out")"
[ "$(partials "$root/tmp")" = 0 ] || fail "the killed job's files stay: $(ls -A "$root/tmp")"
for file in $running; do
  [ -e "$file" ] || fail "the running job's partial file $file was removed"
done
kill -CONT "$job"
rc=0
wait "$job" || rc=$?
job=
[ "$rc" = 0 ] || fail "the running job failed ($rc): $(cat "$dir/long.said")"
[ "$(ls -A "$dir/out" | sort | tr '\n' ' ')" = "next.znm running.znm " ] ||
  fail "left in the output folder: $(ls -A "$dir/out")"
passed=$((passed + 1))
echo "printhost output files: $passed passed, 0 failed"
