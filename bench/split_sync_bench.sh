#!/usr/bin/env bash
# What flushing a split costs on a real disk: talvosplit /split (which flushes the whole set
# before it reports done) beside GNU split followed by sync of its pieces, in alternating runs
# on the same file system; and, when window_split is built beside talvosplit, the window's
# split, which forces each block to the disk before it asks for the next one. Prints the
# median wall times and their ratios (and the ratio of the best runs).
#   bench/split_sync_bench.sh [path/to/talvosplit] [size in MiB] [runs] [block size] [folder]
# The folder (by default one made in the current folder) must be on a disk, not in memory:
# tmpfs has nothing to flush, so the script refuses it.
set -euo pipefail

bin=$(realpath "${1:-build/bin/talvosplit}")
mib=${2:-512}
runs=${3:-5}
block=${4:-1457664}
base=${5:-.}

fstype=$(df --output=fstype "$base" | tail -1)
case "$fstype" in
  tmpfs|ramfs) echo "$base is on $fstype; give a folder on a disk" >&2; exit 2 ;;
esac
work=$(mktemp -d "$base/talvo-sync-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

src="$work/source.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$src"
sync "$src"

now() { date +%s.%N; }
# run NAME COMMAND...: times one run into an empty, synced folder and appends the seconds to
# $work/NAME.
run() {
  local name=$1; shift
  rm -rf "$work/out"; mkdir "$work/out"; sync -f "$work"
  local t0 t1
  t0=$(now); "$@" >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' >> "$work/$name"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
median() { sort -g "$work/$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
best() { sort -g "$work/$1" | head -1; }

window=$(dirname "$bin")/window_split
for ((i = 0; i < runs; i++)); do
  run talvo "$bin" /split "$src" "$work/out" "$block" /dos /quiet
  run split sh -c 'split -b "$1" -a 4 "$2" "$3/x." && sync "$3"/x.*' sh "$block" "$src" "$work/out"
  if [ -x "$window" ]; then run window "$window" "$src" "$work/out" "$block"; fi
done

t_talvo=$(median talvo); t_split=$(median split)
printf 'file: %d MiB on %s (%s), block size %d, %d runs each (median wall time)\n' "$mib" "$base" "$fstype" "$block" "$runs"
printf '  talvosplit /split /dos      %8.3f s\n' "$t_talvo"
printf '  split -b, then sync pieces  %8.3f s\n' "$t_split"
printf '  talvosplit / split+sync     %8.2f   (best against best %.2f)\n' "$(ratio "$t_talvo" "$t_split")" \
  "$(ratio "$(best talvo)" "$(best split)")"
if [ -s "$work/window" ]; then
  t_window=$(median window)
  printf '  window, each block flushed  %8.3f s\n' "$t_window"
  printf '  window / split+sync         %8.2f   (best against best %.2f)\n' "$(ratio "$t_window" "$t_split")" \
    "$(ratio "$(best window)" "$(best split)")"
fi
