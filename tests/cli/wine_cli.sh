#!/usr/bin/env bash
# talvosplit.exe under Wine against the Linux talvosplit: for every kind of set, the set the
# Windows program splits from a file with a name outside ASCII is the Linux program's set of
# that file byte for byte; each program unites and verifies the other's set; standard input
# through a pipe of Wine's cmd; a damaged block named with exit status 1; a set naming a
# device; the console's messages and progress line; a lost block rebuilt from recovery data; a
# system file's attribute; paths past 260 characters through a drive letter and a UNC share; a
# split and a unite stopped by Ctrl+C; --help. Starts its own Wine prefix; exits 77 (skipped)
# only when Wine cannot start.
#   wine_cli.sh talvosplit talvosplit.exe
# (the stubs talvostub.exe and talvostub-win64.exe beside both programs)
set -uo pipefail

linux=$1
windows=$2
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
. "$(dirname "$0")/../wine_start.sh"

wine_work winecli
wine_boot
win() { timeout 300 wine "$windows" "$@"; }

name="Grüße an Zoë.doc"
stem=${name%.*}
mkdir -p src
# Three whole blocks of 100,000 and a short one, for every kind, with or without a header.
head -c 345678 /dev/urandom >"src/$name"
# Headers keep times to two seconds. Wine gives no file its creation time (it shows the time of
# the last change instead) where Linux gives it: the file is changed last at an even second
# of the one it was made in, so both say the same. Its last access is put at an even second
# after its last status change, which relatime then keeps: the first read of a file accessed
# before that change would move it, and the split that read it would record another time.
born=$(stat -c %W "src/$name")
[ "$born" -gt 0 ] 2>/dev/null || born=$(date +%s)
touch -m -d "@$((born - born % 2))" "src/$name"
now=$(date +%s)
touch -a -d "@$((now + 4 - now % 2))" "src/$name"

# folder | switches (the size first)
kinds=(
  "plain|100000"
  "crc|100000 /crc"
  "rec|100000 /rec:30"
  "dos|100000 /dos /bat"
  "ver100|100000 /ver100"
  "pieces|pieces:4 /crc"
  "sub|100000 /sub"
  "subwin|100000 /sub:windows"
)

for entry in "${kinds[@]}"; do
  IFS='|' read -r kind switches <<<"$entry"
  read -r -a sw <<<"$switches"
  mkdir -p "L/$kind" "W/$kind" "LW/$kind" "WL/$kind"
  "$linux" /split "src/$name" "L/$kind" "${sw[@]}" /quiet || { fail "$kind: the Linux split failed"; continue; }
  # A Windows path with "\" for the source, "/" for the folder: both are separators there.
  win /split "src\\$name" "W/$kind" "${sw[@]}" /quiet || { fail "$kind: the Windows split failed ($?)"; continue; }
  diff -r "L/$kind" "W/$kind" >/dev/null || fail "$kind: the sets differ: $(diff -r "L/$kind" "W/$kind" | head -3)"

  first=$(cd "L/$kind" && ls -- "$stem".tvo "$stem".exe "$stem".dos 2>/dev/null | head -1)
  # Windows unites the Linux set, Linux the Windows one: the original, with its time.
  win /unite "L\\$kind\\$first" "LW/$kind" /quiet || fail "$kind: Windows did not unite the Linux set ($?)"
  "$linux" /unite "W/$kind/$first" "WL/$kind" /quiet || fail "$kind: Linux did not unite the Windows set"
  for united in "LW/$kind/$name" "WL/$kind/$name"; do
    cmp -s "src/$name" "$united" || { fail "$kind: $united is not the original"; continue; }
    # A DOS-compatible set and one for version 1.0 record no time.
    [ "$kind" = dos ] || [ "$kind" = ver100 ] || [ "$(stat -c %Y "$united")" = "$(stat -c %Y "src/$name")" ] \
      || fail "$kind: $united has not the original's time"
  done
  case $switches in
    *crc*|*rec*)
      win /verify "L/$kind/$first" /quiet >/dev/null || fail "$kind: Windows did not verify the Linux set ($?)"
      "$linux" /verify "W/$kind/$first" /quiet >/dev/null || fail "$kind: Linux did not verify the Windows set" ;;
  esac
done

# A set whose checksum file names one of Windows' devices, as a set made elsewhere may: refused
# with the reason, nothing written (Windows would have taken the name for the port).
mkdir -p device/set device/united
head -c 5000 /dev/urandom >device/x.bin
"$linux" /split device/x.bin device/set 2000 /dos /crc /quiet || fail "the Linux split of device/x.bin failed"
sed -i '1s/.*/filename=com1.txt/' device/set/x.crc
win /unite 'device\set\x.dos' 'device\united' /quiet 2>device.log
status=$?
[ "$status" -eq 1 ] && grep -q "the name 'com1.txt' is not a plain file name" device.log \
  || fail "a set naming a device: status $status, $(cat device.log)"
[ -z "$(ls -A device/united)" ] || fail "a set naming a device left: $(ls -A device/united)"

# In a console (Wine's, on a pseudo-terminal through script): a message with a name outside
# ASCII reaches it as UTF-16 and comes out whole, and a split draws its progress line.
if command -v script >/dev/null; then
  console() { timeout 120 script -qec "$(printf '%q ' "$@")" /dev/null </dev/null; }
  console wine "$windows" /verify "missing $name" >console.log 2>&1
  grep -q "input file 'missing $name' does not exist" console.log \
    || fail "a message in the console: $(head -c 300 console.log | cat -v)"
  mkdir -p console
  console wine "$windows" /split "src\\$name" console 100000 >console.log 2>&1
  tr '\r' '\n' <console.log | grep -q '^100%.* block 4 of 4' || fail "no progress line in the console: $(tail -c 300 console.log | cat -v)"
  cmp -s "L/plain/$stem.003" "console/$stem.003" || fail "the split in the console is not the Linux set"
fi

# Recovery data on Windows: a lost block rebuilt in place by /repair, byte for byte the one
# lost, and a unite that rebuilds another on its way.
rm "W/rec/$stem.002"
win /repair "W\\rec\\$stem.tvo" /quiet || fail "/repair of a lost block ended with $?"
cmp -s "L/rec/$stem.002" "W/rec/$stem.002" || fail "/repair did not bring the lost block back as it was"
rm "W/rec/$stem.001"
mkdir -p rebuilt
win /unite "W\\rec\\$stem.tvo" rebuilt /quiet || fail "a unite with a lost block and recovery data ended with $?"
cmp -s "src/$name" "rebuilt/$name" || fail "the unite with a lost block is not the original"

# Attributes as the header records them: a system file split on Windows comes back a system
# file there. (Wine, run as root here, shows neither read-only nor hidden for such a file.)
mkdir -p attr/set attr/united
head -c 5000 /dev/urandom >attr/a.bin
timeout 60 wine cmd /c 'attrib +s attr\a.bin' >/dev/null 2>&1
attributes() { timeout 60 wine cmd /c "attrib $1" 2>/dev/null | tr -d '\r' | cut -c1-11; }
[[ $(attributes 'attr\a.bin') == *S* ]] || fail "attrib did not make a system file: $(attributes 'attr\a.bin')"
win /split 'attr\a.bin' attr/set 2000 /quiet || fail "the split of a system file failed ($?)"
win /unite 'attr\set\a.tvo' attr/united /quiet || fail "the unite of a system file failed ($?)"
[[ $(attributes 'attr\united\a.bin') == *S* ]] \
  || fail "the system attribute did not come back: $(attributes 'attr\united\a.bin')"

# A file alone, as a file dropped on the program: there is no window to open it in.
win "src\\$name" 2>alone.log
status=$?
[ "$status" -eq 2 ] && grep -q 'no window' alone.log || fail "a file alone: status $status, $(cat alone.log)"

# To standard output, and from standard input through a pipe and a redirection of Wine's cmd.
win /unite "L/crc/$stem.tvo" - >stdout.bin || fail "unite to standard output: status $?"
cmp -s "src/$name" stdout.bin || fail "unite to standard output: not the original"
# Wine's type passes text through its code page, so what the pipe carries is text.
head -c 150000 "src/$name" | base64 | sed 's/$/\r/' >src/piped.bin
mkdir -p Lpipe Wpipe
"$linux" /split - Lpipe 100000 /dos /crc /name:"$name" /quiet <src/piped.bin || fail "the Linux split of a pipe failed"
# Any byte comes through cmd's redirection of a file to standard input.
mkdir -p Lstdin Wstdin
"$linux" /split - Lstdin 100000 /dos /crc /name:"$name" /quiet <"src/$name" || fail "the Linux split of standard input failed"
# The batch file is ASCII; the program and the name outside ASCII come from the environment.
{
  printf '@type src\\piped.bin | "%%TALVO_EXE%%" /split - Wpipe 100000 /dos /crc "/name:%%TALVO_NAME%%" /quiet\r\n'
  printf '@if errorlevel 1 exit /b 1\r\n'
  printf '@"%%TALVO_EXE%%" /split - Wstdin 100000 /dos /crc "/name:%%TALVO_NAME%%" /quiet < "src\\%%TALVO_NAME%%"\r\n'
} >pipe.bat
TALVO_EXE=$(winepath -w "$windows") TALVO_NAME=$name timeout 300 wine cmd /c pipe.bat </dev/null >pipe.log 2>&1 \
  || fail "the split of cmd's pipe or redirection failed: $(tail -c 300 pipe.log)"
diff -r Lpipe Wpipe >/dev/null || fail "the sets of a pipe differ: $(diff -r Lpipe Wpipe | head -3)"
diff -r Lstdin Wstdin >/dev/null || fail "the sets of a redirected file differ: $(diff -r Lstdin Wstdin | head -3)"

# A damaged block: named, exit status 1, for each program on the other's set.
printf 'X' | dd of="W/crc/$stem.002" bs=1 seek=777 conv=notrunc status=none
cp "W/crc/$stem.002" "L/crc/$stem.002"
win /verify "L/crc/$stem.tvo" /quiet >/dev/null 2>damaged.log
status=$?
[ "$status" -eq 1 ] || fail "a damaged block: Windows /verify ended with $status"
grep -q "'$stem.002'" damaged.log || fail "a damaged block: not named by Windows: $(cat damaged.log)"
"$linux" /verify "W/crc/$stem.tvo" /quiet >/dev/null 2>damaged.log
status=$?
[ "$status" -eq 1 ] || fail "a damaged block: Linux /verify ended with $status"
grep -q "'$stem.002'" damaged.log || fail "a damaged block: not named by Linux: $(cat damaged.log)"
mkdir -p damaged
win /unite "L/crc/$stem.tvo" damaged /quiet 2>damaged.log
status=$?
[ "$status" -eq 1 ] || fail "a damaged block: Windows /unite ended with $status"
grep -q "'$stem.002'" damaged.log || fail "a damaged block: not named by the Windows unite: $(cat damaged.log)"

# A folder whose path is past 260 characters, through a drive letter and through a UNC share
# (Wine serves \\talvohost\work from its prefix's dosdevices/unc): split there and united
# there. Wine itself takes such paths in any form; its trace shows that each reaches the system
# in the extended form (\\?\Z:\..., \\?\UNC\...) that Windows needs.
part=folder-$(printf '%040d' 0)
deep=$part/$part/$part/$part/$part/$part
mkdir -p "$WINEPREFIX/dosdevices/unc/talvohost"
ln -s "$work" "$WINEPREFIX/dosdevices/unc/talvohost/work"
# Wine's own drive Z: is the root; winepath cuts paths at 260 characters.
for root in "Z:$work" '//talvohost/work'; do
  full="$root/$deep"
  full=${full//\//\\}
  rm -rf "$part"
  mkdir -p "$deep/united"
  [ ${#full} -gt 260 ] || fail "the deep folder's path has only ${#full} characters"
  WINEDEBUG=trace+file win /split "src\\$name" "$full" 100000 /crc /quiet 2>trace.log \
    || fail "a split into $root, past 260 characters, failed ($?)"
  win /unite "$full\\$stem.tvo" "$full\\united" /quiet || fail "a unite in $root, past 260 characters, failed ($?)"
  cmp -s "src/$name" "$deep/united/$name" || fail "the unite in $root, past 260 characters, is not the original"
  grep -a "trace:file:CreateFileW L\".*$part" trace.log >opened.log
  [ -s opened.log ] || fail "no file was opened in $root's deep folder, says Wine's trace"
  plain=$(grep -av 'CreateFileW L"\\\\\\\\?\\\\' opened.log | head -1)
  [ -z "$plain" ] || fail "a path past 260 characters went to the system as it was: ${plain:0:160}"
done
rm -rf "$part"
# A short UNC path needs no extended form.
mkdir -p W/unc
win /split '\\talvohost\work\src\'"$name" '\\talvohost\work\W\unc' 100000 /quiet \
  || fail "a split from and to a UNC path failed ($?)"
diff -r L/plain W/unc >/dev/null || fail "the set split through a UNC path differs: $(diff -r L/plain W/unc | head -3)"

# Ctrl+C (Wine turns SIGINT into it) stops a split and a unite at work: nothing is left, the
# message names it and the program ends with 0xC000013A, of which a Linux parent sees the last
# byte. Caught at work: the folder the run writes into has an entry. A run that ended first is
# tried again.
head -c $((96 << 20)) /dev/urandom >src/big.bin
mkdir -p bigset
"$linux" /split src/big.bin bigset 8M /quiet || fail "the Linux split of big.bin failed"
interrupted() {
  local folder=$1 attempt pid status
  shift
  for attempt in 1 2 3 4 5; do
    rm -rf "$folder" && mkdir -p "$folder"
    # wine becomes the process of talvosplit.exe itself (by exec), so $! is the one to signal.
    wine "$windows" "$@" 2>ctrlc.log &
    pid=$!
    for _ in $(seq 1 400); do
      [ -n "$(ls -A "$folder")" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -INT "$pid" 2>/dev/null
    for _ in $(seq 1 1200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || return "$status"
  done
  return 0
}
interrupted ctrlc /split src/big.bin ctrlc 8M /crc /rec:10 /quiet
status=$?
[ "$status" -eq $((0xC000013A & 255)) ] || fail "a split stopped by Ctrl+C ended with $status: $(cat ctrlc.log)"
grep -q '^talvosplit: stopped by Ctrl+C; the split was not finished; what it wrote was removed' ctrlc.log \
  || fail "a split stopped by Ctrl+C said: $(cat ctrlc.log)"
[ -z "$(ls -A ctrlc)" ] || fail "a split stopped by Ctrl+C left: $(ls -A ctrlc | head -3)"
interrupted ctrlc /unite bigset/big.tvo ctrlc /quiet
status=$?
[ "$status" -eq $((0xC000013A & 255)) ] || fail "a unite stopped by Ctrl+C ended with $status: $(cat ctrlc.log)"
[ "$(cat ctrlc.log)" = "talvosplit: stopped by Ctrl+C; nothing was united." ] \
  || fail "a unite stopped by Ctrl+C said: $(cat ctrlc.log)"
[ -z "$(ls -A ctrlc)" ] || fail "a unite stopped by Ctrl+C left: $(ls -A ctrlc | head -3)"

# --help: status 0, within 80 columns, and Windows' own: no window, no Linux paths or signals.
win --help >help.crlf || fail "--help ended with $?"
# Text on Windows ends its lines in CR LF.
grep -qv $'\r$' help.crlf && fail "--help has a line that does not end in CR LF"
tr -d '\r' <help.crlf >help.win
grep -q '^  talvosplit /split SOURCE FOLDER SIZE \[SWITCHES\]$' help.win || fail "--help has no usage: $(head -3 help.win)"
long=$(awk 'length > 80' help.win | head -1)
[ -z "$long" ] || fail "a line of --help is wider than 80 columns: $long"
linuxish=$(grep -E 'open the window|/media/|SIGTERM|SIGHUP|root folder /' help.win | head -1)
[ -z "$linuxish" ] || fail "--help on Windows says what holds on Linux: $linuxish"

[ "$failures" -eq 0 ] || exit 1
echo "ok: ${#kinds[@]} kinds, a pipe, a damaged block, /repair, attributes, paths past 260 characters, UNC, Ctrl+C, --help"
