#!/usr/bin/env bash
# The stub's windows under an X server of the test's own, used as a person would with xdotool:
# the launcher's question, the uniting window (typing goes to the destination at once),
# Unite, the verdict; a missing block refused in the next-disk dialog, and SIGTERM there; a
# blank, a relative destination and a file to replace.
#   stub_window.sh talvostub.exe make_stub_set
# With "root" as a third argument, the uniting window runs instead in a root that holds only
# the libraries the stub needs, the font configuration and one font: no Qt, no GTK, no C++
# runtime library, no shell.
# Ends with 77 (skipped) when no X server can be started here, or (root) without chroot.
set -euo pipefail
stub=$1
make_set=$2
mode=${3:-desktop}

if [ "$mode" = root ] && [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: entering a root of its own needs chroot, which needs root"
  exit 77
fi

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: by default the server resets when its last client leaves, and a client that
# connects meanwhile is refused. The launcher ends right after starting its copy, so without
# it the copy (or xdotool) can find no display when the copy is slower to connect than the
# launcher to end, as under load. A desktop session never loses its last client like that.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 30 -u "$displayfd" number; then
  echo "SKIPPED: Xvfb could not start: $(head -c 300 "$work/xvfb.log")"
  exit 77
fi
export DISPLAY=:$number
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache
unset XDG_RUNTIME_DIR WAYLAND_DISPLAY
mkdir -p "$HOME"

fail() { echo "FAILED: $*"; exit 1; }
# The one window of that exact title, once it is shown.
window() { timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1; }
press() { xdotool windowfocus --sync "$1" && xdotool key --clearmodifiers "$2"; }
gone() { for _ in $(seq 300); do xdotool search --onlyvisible --name "^$1\$" >/dev/null || return 0; sleep 0.1; done; return 1; }

head -c 300000 /dev/urandom >"$work/report.doc"
mkdir "$work/set"
first=$("$make_set" "$work/report.doc" "$work/set" 1000000 "$stub" "Grüße")

if [ "$mode" = root ]; then
  root=$work/root
  for library in $(ldd "$stub" | grep -oE '/[^ ]+'); do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
  if find "$root" -name '*Qt*' -o -name 'libstdc++*' -o -name 'libgcc_s*' -o -name '*gtk*' | grep -q .; then
    fail "the root would hold more than the stub's libraries"
  fi
  mkdir -p "$root/etc" "$root/usr/share/fonts" "$root/home"
  cp -r /etc/fonts "$root/etc/"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$root/usr/share/fonts/"
  cp -r "$work/set" "$root/home/set"
  if ! chroot "$root" /lib64/ld-linux-x86-64.so.2 --version >/dev/null 2>&1; then
    echo "SKIPPED: chroot into $root was refused"
    exit 77
  fi
  env -i DISPLAY="$DISPLAY" HOME=/home "$(command -v chroot)" "$root" /home/set/report.exe /home/set/report.exe &
  stub_pid=$!
  unite=$(window "report.doc") || fail "no uniting window in the root"
  xdotool windowfocus --sync "$unite"
  xdotool type --delay 30 "/home/out"
  press "$unite" alt+u
  verdict=$(window "Uniting is completed") || fail "no completed message in the root"
  press "$verdict" Return
  wait "$stub_pid" || fail "the stub in the root ended with status $?"
  cmp "$work/report.doc" "$root/home/out/report.doc" || fail "the united file differs"
  echo "passed in a root of $(find "$root" -name '*.so*' | wc -l) libraries"
  exit 0
fi

# Started as the first block: the launcher asks, the copy it starts shows the uniting window.
"$first" &
question=$(window "Talvo unite") || fail "no launcher question"
press "$question" Return
unite=$(window "report.doc") || fail "no uniting window after Yes"
xdotool windowfocus --sync "$unite"
xdotool type --delay 30 "$work/out"
press "$unite" alt+u
verdict=$(window "Uniting is completed") || fail "no completed message"
press "$verdict" Return
gone "report.doc" || fail "the uniting window stays after the unite"
cmp "$work/report.doc" "$work/out/report.doc" || fail "the united file differs"

# A missing block refused: the verdict says aborted, nothing is left, the status says so.
mv "$work/set/report.001" "$work/report.001"
"$stub" "$first" &
stub_pid=$!
unite=$(window "report.doc") || fail "no uniting window"
xdotool windowfocus --sync "$unite"
xdotool type --delay 30 "$work/out2"
press "$unite" alt+u
disk=$(window "Insert next disk") || fail "no next-disk dialog"
press "$disk" alt+a
verdict=$(window "Uniting is aborted") || fail "no aborted message"
press "$verdict" Return
status=0
wait "$stub_pid" || status=$?
[ "$status" -ne 0 ] || fail "an aborted unite ended with status 0"
[ -z "$(ls -A "$work/out2" 2>/dev/null)" ] || fail "an aborted unite left files: $(ls -A "$work/out2")"

# SIGTERM while the next-disk dialog waits: the unite ends as aborted, its partial file goes,
# and the program ends by the signal.
"$stub" "$first" &
stub_pid=$!
unite=$(window "report.doc") || fail "no uniting window"
xdotool windowfocus --sync "$unite"
xdotool type --delay 30 "$work/out3"
press "$unite" alt+u
window "Insert next disk" >/dev/null || fail "no next-disk dialog"
# The partial file may have no name (O_TMPFILE): the stub holds it open in the folder.
ls -l "/proc/$stub_pid/fd" | grep -qF "$work/out3/" || fail "no partial file while the dialog waits"
kill -TERM "$stub_pid"
status=0
wait "$stub_pid" || status=$?
[ "$status" -eq 143 ] || fail "SIGTERM at the next-disk dialog ended the stub with status $status"
[ -z "$(ls -A "$work/out3")" ] || fail "SIGTERM left files: $(ls -A "$work/out3")"
mv "$work/report.001" "$work/set/report.001"

# Unite with no destination says why nothing happens and leaves the window open; a relative
# destination lands in the set's folder; a file of the united name is replaced only on Yes.
"$stub" "$first" &
stub_pid=$!
unite=$(window "report.doc") || fail "no uniting window"
press "$unite" alt+u
note=$(window "Talvo unite") || fail "no message for a blank destination"
press "$note" Return
gone "Talvo unite" || fail "the message stays"
xdotool windowfocus --sync "$unite"
xdotool type --delay 30 "restored"
press "$unite" alt+u
verdict=$(window "Uniting is completed") || fail "no completed message for a relative destination"
press "$verdict" Return
wait "$stub_pid" || fail "the stub ended with status $?"
cmp "$work/report.doc" "$work/set/restored/report.doc" || fail "the relative destination was not the set's folder"

printf 'precious' >"$work/set/restored/report.doc"
"$stub" "$first" &
stub_pid=$!
unite=$(window "report.doc") || fail "no uniting window"
xdotool windowfocus --sync "$unite"
xdotool type --delay 30 "restored"
press "$unite" alt+u
question=$(window "Talvo unite") || fail "no question before replacing a file"
press "$question" alt+n
gone "Talvo unite" || fail "the question stays"
[ "$(cat "$work/set/restored/report.doc")" = precious ] || fail "the file was replaced after No"
press "$unite" alt+u
question=$(window "Talvo unite") || fail "no question the second time"
press "$question" alt+y
verdict=$(window "Uniting is completed") || fail "no completed message after Yes"
press "$verdict" Return
wait "$stub_pid" || fail "the stub ended with status $?"
cmp "$work/report.doc" "$work/set/restored/report.doc" || fail "the file was not replaced after Yes"
echo "passed"
