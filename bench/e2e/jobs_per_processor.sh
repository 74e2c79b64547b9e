#!/bin/bash
# Compares eight print jobs at once with one job on each processor.
#
# On a virtual machine the processors do not run equally fast (the host shares
# them out), so one job's speed depends on where it lands: on one machine one
# job printed 62 pages a second on one processor and 86 on another. Eight jobs
# use all eight processors, so they are measured here against the sum of one
# job's speed pinned to each processor in turn, taken in the same minute.
#
#   bench/e2e/jobs_per_processor.sh [release build dir]
set -euo pipefail
build=${1:-build/release}
bench="$build/bench/e2e/print_e2e_benchmark"
one='BM_FenmoraTextPages600Dpi/10/min_time:2.000/real_time$'
eight='BM_FenmoraTextPages600Dpi/10/min_time:2.000/real_time/threads:8$'
speed() { grep -oP 'pages_per_second=\K[0-9.]+' | head -n 1; }

uptime
cpus=$(nproc)
sum=0
for ((c = 0; c < cpus; ++c)); do
  p=$(taskset -c "$c" "$bench" --benchmark_filter="$one" 2>/dev/null | speed)
  printf 'processor %d: one job %.1f pages/s\n' "$c" "$p"
  sum=$(awk -v a="$sum" -v b="$p" 'BEGIN { print a + b }')
done
p8=$("$bench" --benchmark_filter="$eight" 2>/dev/null | speed)
awk -v s="$sum" -v n="$cpus" -v p8="$p8" 'BEGIN {
  printf "one job: %.1f pages/s on average over %d processors\n", s / n, n
  printf "8 jobs: %.1f pages/s = %.2f x 8 x the average one job\n", p8, p8 * n / 8 / s
}'
uptime
