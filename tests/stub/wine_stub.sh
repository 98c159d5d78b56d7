#!/usr/bin/env bash
# The Windows stub under Wine, used as a person on Windows would: a self-uniting set written by
# our splitter engine with talvostub-win64.exe in front, its first block opened, the launcher's
# question answered, the destination typed into the uniting window (absolute, or relative to
# the set's folder), Unite pressed. The original must come back byte for byte; a stray file
# named like the block after the last is never appended; a file of the original's name is
# replaced only after a question. Starts its own virtual X server and Wine prefix; exits 77 (skipped) only when Wine
# cannot start there.
#   wine_stub.sh talvostub-win64.exe make_stub_set
set -euo pipefail

stub=$1
make_set=$2
# A failure also tells the windows open and the Windows programs running, which is what a
# person at the screen would look at first.
fail() {
  echo "FAILED: $*"
  if [ -n "${DISPLAY:-}" ]; then
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      echo "  window: '$(xdotool getwindowname "$id" 2>/dev/null)'"
    done
  fi
  ps -eo pid,etimes,stat,args | grep -i '[.]exe' | sed 's/^/  process: /'
  exit 1
}
. "$(dirname "$0")/../wine_start.sh"

# A destination typed wrong would land relative to the current folder, which is $work.
wine_work wine Xvfb xdotool
xvfb_pid=
wine_test_cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; }

Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || skip "Xvfb did not start"

export DISPLAY=:$(head -n1 "$work/display")
# A new prefix takes a while; it is made once for every set below.
wine_boot

# The first window on the screen whose title matches, waited for up to the given seconds. Wine
# names a window before it maps it, and a key sent then is lost.
window() {
  local pattern=$1 seconds=${2:-60} id
  for _ in $(seq 1 $((seconds * 4))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.25
  done
  return 1
}

gone() {
  local pattern=$1
  for _ in $(seq 1 120); do
    xdotool search --name "$pattern" >/dev/null 2>&1 || return 0
    sleep 0.25
  done
  return 1
}

# The input focus given to a window (there is no window manager to give it), waited for.
focus() { timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null || true; }

# Keys typed into a window as a keyboard would, once it has the focus.
press() {
  focus "$1"
  sleep 0.3
  xdotool key "$2" 2>/dev/null || true
}

# The Wine path of a file here: the Z: drive is the root of this file system.
winpath() { echo "Z:${1//\//\\}"; }

temp_copy() { find "$WINEPREFIX/drive_c/users" -maxdepth 4 -name talvostub.exe -path '*Temp*' | head -n1; }

# The plain stub, started by itself, carries no set: it ends at once, with no window.
timeout 120 wine "$stub" >/dev/null 2>&1 || fail "the plain stub did not end with status 0"
[ -z "$(temp_copy)" ] || fail "the plain stub wrote a copy of itself"

# name | original size | block size | comment | a stray file after the last block | the
# destination typed: absolute, relative (taken in the set's folder) or home (~\restored, in
# the user's profile folder)
sets=(
  "report.doc|5000|1048576|For you, with love|no|absolute"
  "movie.avi|1000000|500000||yes|relative"
  "Ünïcode naam.txt|70000|300000|Grüße|no|home"
)

n=0
for entry in "${sets[@]}"; do
  IFS='|' read -r name size block comment stray destination <<<"$entry"
  n=$((n + 1))
  dir=$work/set$n
  mkdir -p "$dir/set"
  head -c "$size" /dev/urandom >"$dir/$name"
  first=$("$make_set" "$dir/$name" "$dir/set" "$block" "$stub" "$comment")
  stem=${name%.*}
  count=$(find "$dir/set" -name "$stem.*" | wc -l)
  if [ "$stray" = yes ]; then
    printf 'stray' >"$dir/set/$stem.$(printf '%03d' "$count")"
  fi

  wine "$first" >/dev/null 2>&1 &
  question=$(window '^Talvo unite$' 120) || fail "$name: the launcher asked nothing"
  press "$question" Return
  form=$(window "^$name\$" 120) || fail "$name: no uniting window captioned '$name'"
  cmp -s "$stub" "$(temp_copy)" || fail "$name: the copy in the temporary folder is not the stub"

  # The input focus starts in the destination box: the typed text lands there.
  focus "$form"
  sleep 0.5
  if [ "$destination" = relative ]; then
    out=$dir/set/out/deeper
    xdotool type --delay 30 'out\deeper' 2>/dev/null
  elif [ "$destination" = home ]; then
    out=
    xdotool type --delay 30 '~\restored' 2>/dev/null
  else
    out=$dir/out/deeper
    xdotool type --delay 30 "$(winpath "$out")" 2>/dev/null
  fi
  press "$form" alt+u
  verdict=$(window '^Uniting is ' 120) || fail "$name: no verdict after Unite"
  caption=$(xdotool getwindowname "$verdict")
  press "$verdict" Return
  gone "^$name\$" || fail "$name: the uniting window stayed open"

  [ "$caption" = "Uniting is completed" ] || fail "$name: the verdict was '$caption'"
  if [ "$destination" = home ]; then
    out=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name restored -type d | head -n1)
    [ -n "$out" ] || fail "$name: nothing in the profile folder's restored"
  fi
  cmp "$dir/$name" "$out/$name" || fail "$name: the united file differs from the original"
  note=
  [ "$stray" = yes ] && note=", past a stray block"
  [ "$destination" = relative ] && note="$note, into a folder relative to the set's"
  [ "$destination" = home ] && note="$note, into ~\\restored"
  echo "ok: $name ($size bytes, $count blocks${comment:+, with a comment}$note)"
done

# Uniting again over a file of the same name asks first; Yes replaces it.
dir=$work/set1
printf 'precious' >"$dir/out/deeper/report.doc"
wine "$dir/set/report.exe" >/dev/null 2>&1 &
question=$(window '^Talvo unite$' 120) || fail "again: the launcher asked nothing"
press "$question" Return
form=$(window '^report.doc$' 120) || fail "again: no uniting window"
focus "$form"
sleep 0.5
xdotool type --delay 30 "$(winpath "$dir/out/deeper")" 2>/dev/null
press "$form" alt+u
question=$(window '^Talvo unite$' 120) || fail "again: no question before replacing report.doc"
press "$question" Return
verdict=$(window '^Uniting is ' 120) || fail "again: no verdict after Yes"
caption=$(xdotool getwindowname "$verdict")
press "$verdict" Return
gone '^report.doc$' || fail "again: the uniting window stayed open"
[ "$caption" = "Uniting is completed" ] || fail "again: the verdict was '$caption'"
cmp "$dir/report.doc" "$dir/out/deeper/report.doc" || fail "again: report.doc was not replaced"
echo "ok: report.doc again, replacing the file there after the question"
