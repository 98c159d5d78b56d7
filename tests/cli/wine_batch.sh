#!/usr/bin/env bash
# The batch file of a DOS-compatible set, run by Wine's cmd as a person on Windows would run it
# in the set's folder: the original must come back byte for byte, every block must stay as it
# was, and nothing but the original may be left behind. Sets of 1,500 blocks make copy lines
# that no cmd reads in one piece. Starts its own Wine prefix; exits 77 (skipped) only when Wine
# cannot start here.
#   wine_batch.sh talvosplit
set -euo pipefail

talvosplit=$1
fail() { echo "FAILED: $*"; exit 1; }
. "$(dirname "$0")/../wine_start.sh"

# cmd needs no display.
wine_work winebat
wine_boot

long="A set of blocks & a name of sixty-four characters (in all) 1.bin"
[ ${#long} -eq 64 ] || fail "the long name has ${#long} characters"

# name | original size | block size
sets=(
  "data.bin|1500|1"
  "$long|3000|2"
  "Grüße.doc|5000|2000"
)

n=0
for entry in "${sets[@]}"; do
  IFS='|' read -r name size block <<<"$entry"
  n=$((n + 1))
  dir=$work/set$n
  mkdir -p "$dir/out"
  head -c "$size" /dev/urandom >"$dir/$name"
  "$talvosplit" /split "$dir/$name" "$dir/out" "$block" /dos /bat /quiet || fail "$name: the split failed"
  stem=${name%.*}
  blocks=$(find "$dir/out" -name "$stem.*" ! -name "$stem.bat" | wc -l)
  (cd "$dir/out" && sha256sum -- "$stem".* >"$dir/sums")

  # cmd /c would cut a name with "&" at it: the batch file is called from one of our own, in
  # the code page Wine's cmd reads.
  printf '@call "%s.bat"\r\n' "$stem" | iconv -f UTF-8 -t CP850 >"$dir/run.bat"
  (cd "$dir/out" && timeout 600 wine cmd /c ..\\run.bat </dev/null >"$dir/log" 2>&1) \
    || fail "$name: cmd ended with status $? ($(tail -c 300 "$dir/log"))"
  [ -f "$dir/out/$name" ] || fail "$name: no united file ($(tail -c 300 "$dir/log"))"
  cmp "$dir/$name" "$dir/out/$name" || fail "$name: the united file differs from the original"
  (cd "$dir/out" && sha256sum --quiet -c "$dir/sums") || fail "$name: the batch file changed a block"
  left=$(find "$dir/out" -type f ! -name "$stem.*" | wc -l)
  others=$(find "$dir/out" -type f -name "$stem.*" ! -name "$stem.bat" ! -name "$name" | wc -l)
  [ "$left" -eq 0 ] && [ "$others" -eq "$blocks" ] || fail "$name: files were left behind: $(ls "$dir/out" | grep -v '\.[0-9][0-9][0-9]*$' | head)"
  echo "ok: $name ($size bytes, $blocks blocks, $(grep -c '^@copy' "$dir/out/$stem.bat") copy lines)"
done

# A block missing: the batch file names it, ends with status 1 and writes nothing (copy /b would
# join around it without a word). The 1,500-block set also meets a file of its own at the step
# file's name, which it must not overwrite.
dir=$work/set1
rm -f "$dir/out/data.bin"
mv "$dir/out/data.700" "$dir/data.700"
status=0
(cd "$dir/out" && timeout 600 wine cmd /c data.bat </dev/null >"$dir/log" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "a batch file with a block missing ended with status $status"
grep -q 'Block data.700 is missing; nothing was united.' "$dir/log" || fail "the missing block was not named: $(tail -c 300 "$dir/log")"
[ ! -e "$dir/out/data.bin" ] && [ ! -e "$dir/out/data.\$\$\$" ] || fail "a batch file with a block missing wrote: $(ls "$dir/out" | grep -v '\.[0-9]*$')"
mv "$dir/data.700" "$dir/out/data.700"
printf 'my own notes' >"$dir/out/data.\$\$\$"
status=0
(cd "$dir/out" && timeout 600 wine cmd /c data.bat </dev/null >"$dir/log" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "a batch file that met a file at its step file's name ended with status $status"
[ "$(cat "$dir/out/data.\$\$\$")" = "my own notes" ] || fail "the batch file overwrote a file of the user's own"
[ ! -e "$dir/out/data.bin" ] || fail "a batch file that met a file at its step file's name wrote data.bin"
echo "ok: a block missing and a file in the step file's way stop the batch file with status 1"

