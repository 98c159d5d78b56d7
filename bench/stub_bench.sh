#!/usr/bin/env bash
# Unites a self-uniting set with the stub in its terminal mode beside cat joining the same
# blocks, in alternating runs; prints the median wall times and their ratio, and the stub's
# file size.
#   bench/stub_bench.sh [path/to/talvostub.exe] [path/to/make_stub_set] [size in MiB] [runs]
# The stub wants a terminal: script(1) gives it one. The files live in /dev/shm when it
# exists, so the disk's noise stays out of the figures.
set -euo pipefail

stub=${1:-build/bin/talvostub.exe}
make_set=${2:-build/bin/make_stub_set}
mib=${3:-1024}
runs=${4:-5}
block=104857600

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/talvo-stub-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/source.bin"
mkdir -p "$work/set"
first=$("$make_set" "$work/source.bin" "$work/set" "$block" "$stub")
rm "$work/source.bin"
blocks=("$first" "$work"/set/source.[0-9]*)

now() { date +%s.%N; }
clean() { rm -rf "$work/out"; mkdir -p "$work/out"; }
run() {
  local name=$1; shift
  clean
  local t0 t1
  t0=$(now); "$@" >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' >> "$work/$name"
}
median() { sort -g "$work/$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

for ((i = 0; i < runs; i++)); do
  run stub sh -c 'echo "$1" | DISPLAY= WAYLAND_DISPLAY= script -qec "\"$2\" --text \"$3\"" /dev/null' sh \
    "$work/out" "$stub" "$first"
  run cat sh -c 'cat "$@" > "$0"' "$work/out/source.bin" "${blocks[@]}"
done

t_stub=$(median stub); t_cat=$(median cat)
printf 'set: %d MiB in %d blocks in %s, %d runs each (median wall time)\n' "$mib" "${#blocks[@]}" "$base" "$runs"
printf '  talvostub.exe --text   %8.3f s   (first run %.3f s)\n' "$t_stub" "$(head -1 "$work/stub")"
printf '  cat                    %8.3f s   (first run %.3f s)\n' "$t_cat" "$(head -1 "$work/cat")"
printf '  talvostub / cat        %8.2f\n' "$(awk -v a="$t_stub" -v b="$t_cat" 'BEGIN { print a / b }')"
printf '  stub file              %8d bytes\n' "$(stat -c %s "$stub")"
