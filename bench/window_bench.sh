#!/usr/bin/env bash
# The window's split (build/bin/window_split: the run controller with its worker thread and
# queued progress, no dialogs) against "talvosplit /split" of the same file, in alternating
# runs; prints both medians and the ratio window / command line.
#   bench/window_bench.sh [build/bin] [size in MiB] [runs] [block size]
# The file lives in /dev/shm when it exists, so the disk's noise stays out of the figures.
set -euo pipefail

bin=${1:-build/bin}
mib=${2:-1024}
runs=${3:-7}
block=${4:-1457664}

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/talvo-window-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

src="$work/source.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$src"

now() { date +%s.%N; }
clean() { rm -rf "$work/out"; mkdir -p "$work/out"; }
median() { sort -g "$work/$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

for ((i = 0; i < runs; i++)); do
  clean
  t0=$(now); "$bin/talvosplit" /split "$src" "$work/out" "$block" >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' >> "$work/cli"
  clean
  t0=$(now); QT_QPA_PLATFORM=offscreen "$bin/window_split" "$src" "$work/out" "$block" >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' >> "$work/window"
done

cli=$(median cli)
window=$(median window)
echo "split of $mib MiB in blocks of $block bytes, median of $runs runs"
echo "talvosplit /split:  $cli s"
echo "window (controller): $window s"
awk -v a="$window" -v b="$cli" 'BEGIN { printf "ratio window / command line: %.3f\n", a / b }'
