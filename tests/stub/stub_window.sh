#!/usr/bin/env bash
# The stub's windows under an X server of the test's own, used as a person would with xdotool:
# the launcher's question, the uniting window (typing goes to the destination at once),
# Unite, the verdict; and a missing block refused in the next-disk dialog.
#   stub_window.sh talvostub.exe make_stub_set
# Ends with 77 (skipped) when no X server can be started here.
set -euo pipefail
stub=$1
make_set=$2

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

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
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
echo "passed"
