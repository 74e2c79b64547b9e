#!/bin/sh
# However a job ends and whatever runs beside it, it leaves nothing behind:
# - A device item given by --set (PJL framing, --set 4616=1) is the job's
#   alone. Killed outright (SIGKILL) while it prints, the job leaves the
#   printer's stored settings byte for byte as they were, and the next plain
#   job is not framed. A plain job run while a framed job prints is not
#   framed; a third job with another device item (--set 4103=1) run then
#   is not framed either; the framed job, let go on, is framed; and after
#   them all the store is as it was and a plain job is not framed.
# - A job ended by SIGTERM, SIGHUP or SIGINT leaves no partial output (the
#   hidden ".NAME.<tag>.part" files) in the output folder, and ends by that
#   signal: while the test driver's job waits for its document, and while a
#   KRT-C55F job writes its page file.
# A job waits for its document where the document is a pipe that a writer
# of the test opens (so the job is known to be there) but never writes; a
# long job is caught while it prints by its partial file in the output
# folder.
# Usage: printhost_job_end_test.sh <printhost>
set -eu
host=$1
dir=$(mktemp -d)
writer=
job=
trap '[ -z "$job" ] || kill -9 "$job" 2>/dev/null; [ -z "$writer" ] || kill "$writer" 2>/dev/null;
  rm -rf "$dir"' EXIT
fail() {
  echo "$1"
  exit 1
}
passed=0
export KRT_UI_HEADLESS=1
root=$dir/root

# Numbered pages on A5 paper: pages N.
. "$(dirname "$0")/numbered_pages.sh"
pages 2
pages 40

# printhost in the background, with SIGINT not ignored (a shell starts its
# background commands ignoring it).
run_host() { exec env --default-signal=INT "$host" "$@"; }

# Starts printhost (options $2...) in the background on the pipe $1, never
# written; returns when the job has its settings and waits for the
# document. Sets $job and $writer.
start_waiting_job() {
  pipe=$1
  shift
  rm -f "$pipe" "$pipe.opened"
  mkfifo "$pipe"
  run_host --root "$root" "$@" "$pipe" >"$pipe.said" 2>&1 &
  job=$!
  sh -c 'exec 3>"$1"; : >"$1.opened"; exec sleep 600' sh "$pipe" &
  writer=$!
  while [ ! -e "$pipe.opened" ] && kill -0 "$job" 2>/dev/null; do sleep 0.05; done
  [ -e "$pipe.opened" ] || fail "printhost $* ended before reading its document: $(cat "$pipe.said")"
}

# The exit code of the job $job; the writer ended.
end_job() {
  rc=0
  wait "$job" || rc=$?
  if [ -n "$writer" ]; then
    kill "$writer" 2>/dev/null || true
    wait "$writer" || true
  fi
  job=
  writer=
}

# Whether page file $1 is PJL-framed.
framed() { head -c 9 "$1" | grep -a -q '%-12345X'; }

# A plain job on KRT-C55F must write an unframed page file ($1 tells when).
plain_unframed() {
  "$host" --root "$root" --model KRT-C55F -o "$dir/plain.znm" "$dir/pages2.pdf" \
    >"$dir/said" 2>&1 || fail "the plain job $1 failed: $(cat "$dir/said")"
  if framed "$dir/plain.znm"; then fail "the plain job $1 is PJL-framed"; fi
}

# Partial output files in folder $1.
partials() { find "$1" -maxdepth 1 -name '.*.part' | wc -l; }

# The printer's store, as checksums of its files.
store_sums() { (cd "$root/printers" && find . -type f -name '*.hive' | sort | xargs md5sum); }

# --------------------------------------------------- killed outright
plain_unframed "on a fresh printer"
stored=$(store_sums)
start_waiting_job "$dir/doc.pdf" --model KRT-C55F --set 4616=1 -o "$dir/killed.znm"
kill -9 "$job"
end_job
[ "$rc" = 137 ] || fail "exit code $rc for SIGKILL"
[ "$(store_sums)" = "$stored" ] || fail "the killed job changed the printer's stored settings"
plain_unframed "after a framed job killed outright"
passed=$((passed + 1))

# --------------------------------------------------- jobs side by side
# The framed job, a long one, is stopped while it prints, and let go on once
# the other jobs are done.
mkdir -p "$dir/out"
run_host --root "$root" --model KRT-C55F --set 4616=1 --dpi 1200 -o "$dir/out/framed.znm" \
  "$dir/pages40.pdf" >"$dir/framed.said" 2>&1 &
job=$!
while [ "$(partials "$dir/out")" = 0 ] && kill -0 "$job" 2>/dev/null; do sleep 0.02; done
kill -STOP "$job" 2>/dev/null || true
case $(ps -o stat= -p "$job" 2>/dev/null) in
  T*) ;;
  *) fail "the framed job ended before the others: $(cat "$dir/framed.said")" ;;
esac
plain_unframed "run while a framed job prints"
"$host" --root "$root" --model KRT-C55F --set 4103=1 -o "$dir/third.znm" "$dir/pages2.pdf" \
  >"$dir/said" 2>&1 || fail "the third job failed: $(cat "$dir/said")"
if framed "$dir/third.znm"; then fail "the third job, run while a framed job prints, is framed"; fi
kill -CONT "$job"
end_job
[ "$rc" = 0 ] || fail "the framed job failed ($rc): $(cat "$dir/framed.said")"
framed "$dir/out/framed.znm" || fail "the framed job, with other jobs beside it, is not framed"
[ "$(store_sums)" = "$stored" ] || fail "the jobs side by side changed the printer's stored settings"
plain_unframed "after the framed job and the jobs beside it"
passed=$((passed + 1))

# --------------------------------------------------- signals
for case in TERM:15 HUP:1 INT:2; do
  signal=${case%:*}
  number=${case#*:}
  # The test driver's job, packing a TIFF, waits for its document with its
  # partial files made.
  mkdir -p "$dir/out-$signal"
  start_waiting_job "$dir/doc.pdf" -o "$dir/out-$signal/waiting.tif"
  [ "$(partials "$dir/out-$signal")" != 0 ] || fail "SIG$signal: the job made no partial file"
  kill "-$signal" "$job"
  end_job
  [ "$rc" = $((128 + number)) ] || fail "SIG$signal: exit code $rc"
  [ "$(partials "$dir/out-$signal")" = 0 ] ||
    fail "SIG$signal left partial output: $(ls -a "$dir/out-$signal")"
  # A KRT-C55F job of many pages, while it writes its page file.
  rm -rf "$dir/out-$signal"
  mkdir -p "$dir/out-$signal"
  run_host --root "$root" --model KRT-C55F --dpi 1200 -o "$dir/out-$signal/long.znm" \
    "$dir/pages40.pdf" >"$dir/said" 2>&1 &
  job=$!
  while [ "$(partials "$dir/out-$signal")" = 0 ] && kill -0 "$job" 2>/dev/null; do sleep 0.02; done
  kill "-$signal" "$job" 2>/dev/null || true
  end_job
  [ "$rc" = $((128 + number)) ] ||
    fail "SIG$signal: exit code $rc for the printing job: $(cat "$dir/said")"
  [ "$(partials "$dir/out-$signal")" = 0 ] ||
    fail "SIG$signal left partial output: $(ls -a "$dir/out-$signal")"
  [ ! -e "$dir/out-$signal/long.znm" ] || fail "SIG$signal left an output file"
done
passed=$((passed + 1))
echo "printhost job end: $passed passed, 0 failed"
