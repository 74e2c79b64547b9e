#!/bin/sh
# Tests of run-benchmark.cmake over stand-in benchmark programs made here,
# each writing the JSON report it is given: the script passes a report that
# lists benchmarks that ran, and fails, naming the program, on one that lists
# none, on a benchmark that could not run, on a program that fails or writes
# no report.
set -u
cmake=${1:?cmake}
here="$(cd "$(dirname "$0")" && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect <name> <0|1> <text the output must hold, or ""> <exit code> <report, "-" for none>
# Makes a program <name> that writes the report (none for "-") and ends with
# the exit code, runs the script on it and compares the outcome.
expect() {
  name=$1 want=$2 text=$3 code=$4 report=$5
  program="$tmp/$name"
  copy=""
  if [ "$report" != "-" ]; then
    printf '%s' "$report" >"$tmp/$name.want.json"
    copy="cp '$tmp/$name.want.json' \"\$out\""
  fi
  cat >"$program" <<PROGRAM
#!/bin/sh
for a in "\$@"; do
  case "\$a" in --benchmark_out=*) out=\${a#--benchmark_out=} ;; esac
done
$copy
exit $code
PROGRAM
  chmod +x "$program"
  out=$("$cmake" -D "BENCHMARK=$program" -D "REPORT=$tmp/runs/$name.json" \
    -P "$here/run-benchmark.cmake" 2>&1)
  rc=$?
  # CMake wraps its messages: compare with every run of white space as one.
  out=$(printf '%s' "$out" | tr -s ' \n' '  ')
  text=$(printf '%s' "$text" | tr -s ' \n' '  ')
  if [ "$want" = 0 ] && [ "$rc" != 0 ]; then fail "$name: refused: $out"; fi
  if [ "$want" = 1 ] && [ "$rc" = 0 ]; then fail "$name: passed"; fi
  if [ -n "$text" ]; then
    case "$out" in *"$text"*) ;; *) fail "$name: output lacks '$text': $out" ;; esac
  fi
}

ran='{"name": "BM_Ran/1", "run_type": "iteration", "iterations": 1}'
expect ran 0 "" 0 "{\"context\": {}, \"benchmarks\": [$ran, $ran]}"
expect empty-list 1 "$tmp/empty-list: the report $tmp/runs/empty-list.json lists no benchmark" \
  0 '{"context": {}, "benchmarks": []}'
expect no-list 1 "$tmp/no-list: the report" 0 '{"context": {}}'
expect could-not-run 1 "$tmp/could-not-run: benchmarks that could not run:
  BM_Broken: no pages" 0 \
  "{\"benchmarks\": [$ran, {\"name\": \"BM_Broken\", \"error_occurred\": true, \"error_message\": \"no pages\"}]}"
expect program-fails 1 "$tmp/program-fails ended with 3" 3 "{\"benchmarks\": [$ran]}"
expect no-report 1 "$tmp/no-report wrote no report" 0 -

[ "$failures" = 0 ] || exit 1
echo "run-benchmark.cmake: all cases pass"
