#!/usr/bin/env bash
# Splits one file with talvosplit and with GNU split, copies it with cp, and unites its default
# set with talvosplit beside cat joining the same data, in alternating runs; then splits with
# checksums beside split -b and verifies that set beside cksfv and rhash (when installed);
# then splits standard input beside split -b reading the same pipe, and unites to standard
# output beside cat writing the same pieces into a pipe;
# prints the median wall times, their ratios (and, where the machine's noise is largest, the
# ratio of the best runs too) and talvosplit's peak memory.
#   bench/split_bench.sh [path/to/talvosplit] [size in MiB] [runs]
# The file lives in /dev/shm when it exists, so the disk's noise stays out of the figures.
set -euo pipefail

bin=${1:-build/bin/talvosplit}
mib=${2:-1024}
runs=${3:-5}
block=1457664

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/talvo-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

src="$work/source.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$src"
mkdir -p "$work/out"

now() { date +%s.%N; }
clean() { rm -rf "$work/out"; mkdir -p "$work/out"; }

# run NAME COMMAND...: times one run and appends the seconds to $work/NAME.
run() {
  local name=$1; shift
  clean
  local t0 t1
  t0=$(now); "$@" >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' >> "$work/$name"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
median() { sort -g "$work/$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
best() { sort -g "$work/$1" | head -1; }

for ((i = 0; i < runs; i++)); do
  run talvo "$bin" /split "$src" "$work/out" "$block" /dos
  run split split -b "$block" -a 4 "$src" "$work/out/x."
  run cp cp "$src" "$work/out/copy.bin"
done

# The default set to unite, and the same data as plain pieces for cat.
mkdir -p "$work/set" "$work/pieces"
"$bin" /split "$src" "$work/set" "$block"
split -b "$block" -a 4 "$src" "$work/pieces/x."
for ((i = 0; i < runs; i++)); do
  run unite "$bin" /unite "$work/set/source.tvo" "$work/out"
  run cat sh -c 'cat "$1"/x.* > "$2"' sh "$work/pieces" "$work/out/source.bin"
done

# Checksums: a split that writes them against one that does not, and /verify against the
# usual tools reading the same .sfv.
mkdir -p "$work/crcset"
"$bin" /split "$src" "$work/crcset" "$block" /crc
for ((i = 0; i < runs; i++)); do
  run crcsplit "$bin" /split "$src" "$work/out" "$block" /dos /crc
  run split2 split -b "$block" -a 4 "$src" "$work/out/x."
  run verify "$bin" /verify "$work/crcset/source.tvo"
  if command -v cksfv >/dev/null; then run cksfv cksfv -q -g "$work/crcset/source.sfv"; fi
  if command -v rhash >/dev/null; then run rhash sh -c 'cd "$1" && rhash --skip-ok -c source.sfv' sh "$work/crcset"; fi
done

# Pipes: the same data through cat into each splitter, and each joiner's output through cat.
for ((i = 0; i < runs; i++)); do
  run pipesplit sh -c 'cat "$1" | "$2" /split - "$3" "$4" /dos /name:source.bin' sh "$src" "$bin" "$work/out" "$block"
  run pipesplit2 sh -c 'cat "$1" | split -b "$3" -a 4 - "$2/x."' sh "$src" "$work/out" "$block"
  run pipeunite sh -c '"$1" /unite "$2" - | cat > /dev/null' sh "$bin" "$work/set/source.tvo"
  run pipecat sh -c 'cat "$1"/x.* | cat > /dev/null' sh "$work/pieces"
done

peak_split="n/a"
peak_unite="n/a"
if [ -x /usr/bin/time ]; then
  clean
  peak_split="$(/usr/bin/time -f %M "$bin" /split "$src" "$work/out" "$block" /dos 2>&1 >/dev/null | tail -1) KiB"
  clean
  peak_unite="$(/usr/bin/time -f %M "$bin" /unite "$work/set/source.tvo" "$work/out" 2>&1 >/dev/null | tail -1) KiB"
fi

t_talvo=$(median talvo); t_split=$(median split); t_cp=$(median cp)
t_unite=$(median unite); t_cat=$(median cat)
printf 'file: %d MiB in %s, block size %d, %d runs each (median wall time)\n' "$mib" "$base" "$block" "$runs"
printf '  talvosplit /split /dos  %8.3f s\n' "$t_talvo"
printf '  split -b                %8.3f s\n' "$t_split"
printf '  cp                      %8.3f s\n' "$t_cp"
printf '  talvosplit / split      %8.2f\n' "$(ratio "$t_talvo" "$t_split")"
printf '  talvosplit / cp         %8.2f\n' "$(ratio "$t_talvo" "$t_cp")"
printf '  talvosplit /unite       %8.3f s\n' "$t_unite"
printf '  cat                     %8.3f s\n' "$t_cat"
printf '  talvosplit / cat        %8.2f   (best against best %.2f)\n' "$(ratio "$t_unite" "$t_cat")" \
  "$(ratio "$(best unite)" "$(best cat)")"
printf '  peak memory: split %s, unite %s\n' "$peak_split" "$peak_unite"
t_crcsplit=$(median crcsplit); t_split2=$(median split2); t_verify=$(median verify)
printf '  talvosplit /split /crc  %8.3f s\n' "$t_crcsplit"
printf '  split -b                %8.3f s\n' "$t_split2"
printf '  /crc / split            %8.2f   (best against best %.2f)\n' "$(ratio "$t_crcsplit" "$t_split2")" \
  "$(ratio "$(best crcsplit)" "$(best split2)")"
printf '  talvosplit /verify      %8.3f s\n' "$t_verify"
for tool in cksfv rhash; do
  if [ -s "$work/$tool" ]; then
    t_tool=$(median "$tool")
    printf '  %-23s %8.3f s\n' "$tool" "$t_tool"
    printf '  /verify / %-13s %8.2f\n' "$tool" "$(ratio "$t_verify" "$t_tool")"
  fi
done
t_pipesplit=$(median pipesplit); t_pipesplit2=$(median pipesplit2)
t_pipeunite=$(median pipeunite); t_pipecat=$(median pipecat)
printf '  cat | talvosplit /split -  %5.3f s\n' "$t_pipesplit"
printf '  cat | split -b -           %5.3f s\n' "$t_pipesplit2"
printf '  pipe: talvosplit / split %8.2f   (best against best %.2f)\n' "$(ratio "$t_pipesplit" "$t_pipesplit2")" \
  "$(ratio "$(best pipesplit)" "$(best pipesplit2)")"
printf '  talvosplit /unite - | cat  %5.3f s\n' "$t_pipeunite"
printf '  cat pieces | cat           %5.3f s\n' "$t_pipecat"
printf '  pipe: talvosplit / cat   %8.2f   (best against best %.2f)\n' "$(ratio "$t_pipeunite" "$t_pipecat")" \
  "$(ratio "$(best pipeunite)" "$(best pipecat)")"
