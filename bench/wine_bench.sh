#!/usr/bin/env bash
# The Windows program under Wine, side by side with Wine's own copy in one run on the same file:
#   - talvosplit.exe /split of the file into a DOS-compatible set against cmd's copy /b of it;
#   - talvosplit.exe /unite of a default set against copy /b joining the same pieces (a+b+...).
# Both go through Wine's file layer alike, so the ratios tell the program's own cost there.
# Runs alternate in rounds and the best of each counts. Prints the wall times and the ratios.
#   bench/wine_bench.sh [path/to/talvosplit.exe] [size in MiB] [blocks] [rounds] [folder]
set -euo pipefail

exe=$(realpath "${1:-build/bin/talvosplit.exe}")
mib=${2:-1024}
blocks=${3:-10}
rounds=${4:-3}
base=${5:-/dev/shm}
command -v wine >/dev/null || { echo "wine is not installed" >&2; exit 2; }

work=$(mktemp -d "$base/talvo-wine-bench-XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
# The server wineboot started ends a few seconds after it; a program that reached it then would
# fail ("wine client error"). A server of its own, kept for the whole run, once that one is gone.
wineserver -w
wineserver -p 600 >/dev/null 2>&1 || true

src="$work/source.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$src"
size=$(stat -c %s "$src")
block=$(( (size + 100 + blocks - 1) / blocks ))
w() { winepath -w "$1"; }

now() { date +%s.%N; }
best=()
declare -A bestOf
time_it() {
  local name=$1; shift
  rm -rf "$work/out" && mkdir -p "$work/out"
  local t0 t1 t
  t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
  t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  if [ -z "${bestOf[$name]:-}" ] || awk -v a="$t" -v b="${bestOf[$name]}" 'BEGIN { exit !(a < b) }'; then
    bestOf[$name]=$t
  fi
}

# The set to unite, and the same bytes as plain pieces for copy /b.
mkdir -p "$work/set" "$work/pieces"
wine "$exe" /split "$(w "$src")" "$(w "$work/set")" "$block" >/dev/null
split -b "$block" -a 3 -d "$src" "$work/pieces/p."
joined=
for piece in "$work/pieces"/p.*; do joined+=${joined:++}$(w "$piece"); done
cmp <(cat "$work/pieces"/p.*) "$src"

for ((i = 0; i < rounds; i++)); do
  time_it split wine "$exe" /split "$(w "$src")" "$(w "$work/out")" "$block" /dos
  time_it copy wine cmd /c copy /b "$(w "$src")" "$(w "$work/out/copy.bin")"
  time_it unite wine "$exe" /unite "$(w "$work/set/source.tvo")" "$(w "$work/out")"
  time_it join wine cmd /c copy /b "$joined" "$(w "$work/out/joined.bin")"
done

# The last round's results are the file.
cmp "$work/out/joined.bin" "$src"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "file: $mib MiB in $blocks blocks under $(wine --version), best of $rounds, folder $base"
printf '%-40s %8.3f s\n' "talvosplit.exe /split (DOS set)" "${bestOf[split]}" \
  "copy /b of the file" "${bestOf[copy]}" \
  "talvosplit.exe /unite (default set)" "${bestOf[unite]}" \
  "copy /b a+b+... of the pieces" "${bestOf[join]}"
echo "split / copy: $(ratio "${bestOf[split]}" "${bestOf[copy]}")"
echo "unite / join: $(ratio "${bestOf[unite]}" "${bestOf[join]}")"
