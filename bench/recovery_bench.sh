#!/usr/bin/env bash
# What recovery data costs, side by side in one run on the same file and file system:
#   - a plain talvosplit /split, the same split with /rec:P, and cp / split -b of the file;
#   - the recovery data alone (split with /rec minus the plain split) against
#     par2 create -rP over the same blocks;
#   - a /unite with two blocks lost (rebuilt on the way) against par2 repair of the same loss,
#     and a plain /unite and cat of the whole set;
#   - the peak memory (maximum resident set) of each talvosplit run.
# The quick runs go in rounds, one of each in turn, and the best of each counts: a shared
# machine's noise then falls on all of them alike. par2 runs once.
# Prints the wall times and the ratios.
#   bench/recovery_bench.sh [path/to/talvosplit] [size in MiB] [blocks] [percent] [folder] [rounds]
set -euo pipefail

bin=$(realpath "${1:-build/bin/talvosplit}")
mib=${2:-1024}
blocks=${3:-20}
percent=${4:-10}
base=${5:-.}
rounds=${6:-3}
command -v par2 >/dev/null || { echo "par2 is not installed (apt install par2)" >&2; exit 2; }

work=$(mktemp -d "$base/talvo-rec-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
src="$work/source.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$src"
size=$(stat -c %s "$src")
block=$(( (size + 100 + blocks - 1) / blocks ))

now() { date +%s.%N; }
declare -A took rss
# run NAME COMMAND...: the wall time and peak memory of one run; the best time of a name's runs
# is kept, and the largest peak.
run() {
  local name=$1; shift
  sync -f "$work"
  local t0 t1
  t0=$(now)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  t1=$(now)
  took[$name]=$(awk -v a="$t0" -v b="$t1" -v best="${took[$name]:-}" \
    'BEGIN { t = b - a; print (best != "" && best < t) ? best : t }')
  local peak; peak=$(tail -1 "$work/rss")
  rss[$name]=$(( peak > ${rss[$name]:-0} ? peak : ${rss[$name]:-0} ))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
fresh() { rm -rf "$work/$1"; mkdir "$work/$1"; }

for ((r = 0; r < rounds; r++)); do
  fresh cp; run cp cp "$src" "$work/cp/"
  fresh split; run split split -b "$block" -a 3 "$src" "$work/split/x."
  fresh plain; run plain "$bin" /split "$src" "$work/plain" "$block" /quiet
  fresh rec; run rec "$bin" /split "$src" "$work/rec" "$block" "/rec:$percent" /quiet
done
rm -rf "$work/cp" "$work/split"
# par2 over the plain split's blocks: the same files the recovery data protects.
run par2create sh -c 'cd "$1" && par2 create -q -q -r"$2" source.par2 source.tvo source.0*' sh "$work/plain" "$percent"

# Two blocks lost.
rm "$work/rec/source.003" "$work/rec/source.011"
for ((r = 0; r < rounds; r++)); do
  fresh unite; run unite "$bin" /unite "$work/plain/source.tvo" "$work/unite" /quiet
  fresh cat; run cat sh -c 'cat "$1"/source.tvo "$1"/source.0* > "$2/all"' sh "$work/plain" "$work/cat"
  rm -rf "$work/unite" "$work/cat"
  fresh rebuilt; run rebuild "$bin" /unite "$work/rec/source.tvo" "$work/rebuilt" /quiet
  cmp -s "$work/rebuilt/source.bin" "$src" || { echo "the rebuilt unite differs from the original" >&2; exit 1; }
  rm -rf "$work/rebuilt"
done
rm "$work/plain/source.003" "$work/plain/source.011"
run par2repair sh -c 'cd "$1" && par2 repair -q -q source.par2' sh "$work/plain"

printf 'file: %d MiB in %d blocks of %d bytes, recovery data %d %%, on %s (%s); best of %d rounds\n' "$mib" \
  "$blocks" "$block" "$percent" "$base" "$(df --output=fstype "$base" | tail -1)" "$rounds"
printf '  %-34s %9.3f s\n' "cp" "${took[cp]}" "split -b" "${took[split]}" "talvosplit /split" "${took[plain]}" \
  "talvosplit /split /rec:$percent" "${took[rec]}" "par2 create -r$percent (same blocks)" "${took[par2create]}" \
  "cat of the set" "${took[cat]}" "talvosplit /unite" "${took[unite]}" \
  "talvosplit /unite, 2 blocks lost" "${took[rebuild]}" "par2 repair, 2 blocks lost" "${took[par2repair]}"
extra=$(awk -v a="${took[rec]}" -v b="${took[plain]}" 'BEGIN { print (a - b > 0.001 ? a - b : 0.001) }')
printf 'ratios:\n'
printf '  split /rec:%d / plain split            %s\n' "$percent" "$(ratio "${took[rec]}" "${took[plain]}")"
printf '  plain split / cp                       %s\n' "$(ratio "${took[plain]}" "${took[cp]}")"
printf '  recovery data alone / par2 create      %s\n' "$(ratio "$extra" "${took[par2create]}")"
printf '  unite with 2 lost / par2 repair        %s\n' "$(ratio "${took[rebuild]}" "${took[par2repair]}")"
printf '  unite with 2 lost / plain unite        %s\n' "$(ratio "${took[rebuild]}" "${took[unite]}")"
printf 'peak memory (maximum resident set):\n'
printf '  %-34s %8d KiB\n' "talvosplit /split" "${rss[plain]}" "talvosplit /split /rec:$percent" "${rss[rec]}" \
  "talvosplit /unite, 2 blocks lost" "${rss[rebuild]}" "par2 create" "${rss[par2create]}" "par2 repair" "${rss[par2repair]}"
